#include "engine/BGCRecords.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace bgc {

using platform::Trim;

const std::array<QString, kPeriodkodCount> PeriodkodBetVillk = {
    QString(), QString(), QStringLiteral("AG_M"), QStringLiteral("AG_K"), QStringLiteral("AG_H"),
    QString(), QStringLiteral("AG_MS"), QStringLiteral("AG_KS"), QStringLiteral("AG_HS"), QString(),
};

const std::array<QString, kPeriodkodCount> PeriodkodText = {
    QString(),
    QString(),
    QStringLiteral("Månadsbetalning"),
    QStringLiteral("Kvartalsbetalning"),
    QStringLiteral("Halvårsbetalning"),
    QString(),
    QStringLiteral("Månadsslut"),
    QStringLiteral("Kvartalsslut"),
    QStringLiteral("Halvårsslut"),
    QString(),
};

namespace {

int ReadInt(const QString& s, int def)
{
    const auto v = TryReadInteger(s);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return def;
    return int(*v);
}

TDateTime ReadShortDate(const QString& s)
{
    return platform::TryStrToDate(s).value_or(platform::kZeroDate);
}

// Debit and credit orders share their layout; only the code and the count column differ.
QString PaymentOrderLine(const QString& tk, TDateTime forfallodag, TPeriodkod periodkod, int antaluppdrag,
                         bool padAntal, const QString& betalarnummer, double belopp,
                         const QString& mottagarensbg, const QString& betalningsreferens)
{
    const QString ore = ZeroPad(12, platform::KronorToOre(belopp));
    if (ore.size() > 12)
        throw platform::Exception(platform::Format(
            QStringLiteral("Beloppet %s för betalarnummer \"%s\" är för stort för en autogiropost."),
            {platform::FormatFloat(QStringLiteral("# ##0.00"), belopp), betalarnummer}));

    QString line = BlankRecord();
    line = SetTextPart(line, tk, 1, 2);
    line = SetTextPart(line, platform::FormatDateTime(QStringLiteral("yyyymmdd"), forfallodag), 3, 10);
    line = SetTextPart(line, QString(PeriodkodChar[periodkod]), 11, 11);
    if (periodkod != pkTillsvidare && periodkod != pkEngang)
        line = SetTextPart(line, padAntal ? ZeroPad(3, antaluppdrag) : QString::number(antaluppdrag), 12, 14);
    line = SetTextPart(line, ZeroPadStr(DigitsOnly(betalarnummer), 16), 16, 31);
    line = SetTextPart(line, ore, 32, 43);
    line = SetTextPart(line, ZeroPadStr(mottagarensbg, 10), 44, 53);
    line = SetTextPart(line, betalningsreferens, 54, 69);
    return line;
}

struct ReportPayment {
    int tk;
    TDateTime forfallodag;
    TPeriodkod periodkod;
    int antaluppdragkvar;
    QString betalarnummer;
    std::optional<qint64> ore;
    QString mottagarensbg;
    QString betalningsreferens;
    QString status;
    bool ok;
};

ReportPayment ReadReportPayment(const QString& rad)
{
    ReportPayment p{};
    p.tk = ReadInt(GetTextPart(rad, 1, 2), -1);
    p.forfallodag = DateFromYYYYMMDD(GetTextPart(rad, 3, 10));
    p.periodkod = PeriodkodFromChar(GetTextPart(rad, 11, 11));
    p.antaluppdragkvar = ReadInt(GetTextPart(rad, 12, 14), -1);
    p.betalarnummer = GetTextPart(rad, 16, 31);
    // 64-bit: twelve digits of öre exceed the 32-bit range from 21 474 836,48 kr on. All
    // twelve or nothing: a line cut inside the amount must not pass for a smaller one.
    const QString amount = GetTextPart(rad, 32, 43);
    if (amount.size() == 12)
        p.ore = TryReadInteger(amount);
    p.mottagarensbg = GetTextPart(rad, 44, 53);
    p.betalningsreferens = GetTextPart(rad, 54, 69);
    // A line without column 80 has a blank status and is approved.
    p.status = Trim(GetTextPart(rad, 80, 80));
    p.ok = p.ore.has_value() && (p.status.isEmpty() || p.status == QLatin1String("0"));
    return p;
}

// The debit and the payout record share their fields; only the amount's sign differs.
template <class Record>
Record ToRecord(const ReportPayment& p, double belopp)
{
    Record r;
    r.tk = p.tk;
    r.forfallodag = p.forfallodag;
    r.periodkod = p.periodkod;
    r.antaluppdragkvar = p.antaluppdragkvar;
    r.betalarnummer = p.betalarnummer;
    r.belopp = belopp;
    r.mottagarensbg = p.mottagarensbg;
    r.betalningsreferens = p.betalningsreferens;
    r.status = p.status;
    r.refno_status = crRefNo;
    r.ok = p.ok;
    r.beloppok = p.ore.has_value();
    return r;
}

} // namespace

QString BlankRecord() { return QString(kRecordWidth, QLatin1Char(' ')); }

QString GetTextPart(const QString& Line, int StartIndex, int EndIndex)
{
    return platform::Columns(Line, StartIndex, EndIndex);
}

QString SetTextPart(const QString& Line, const QString& Str, int StartIndex, int EndIndex)
{
    if (EndIndex < StartIndex || Str.isEmpty())
        return Line;
    const qint64 count = std::min<qint64>(Str.size(), qint64(EndIndex) - StartIndex + 1);
    const qint64 skip = StartIndex < 1 ? 1 - qint64(StartIndex) : 0;
    if (skip >= count)
        return Line;
    const qint64 lastColumn = qint64(StartIndex) + count - 1;
    QString result = Line;
    if (result.size() < lastColumn)
        result.append(QString(lastColumn - result.size(), QLatin1Char(' ')));
    for (qint64 i = skip; i < count; ++i)
        result[qsizetype(StartIndex - 1 + i)] = Str[qsizetype(i)];
    return result;
}

QString ZeroPad(int Width, qint64 Value)
{
    QString s = QString::number(Value);
    if (s.size() < Width)
        s.prepend(QString(Width - s.size(), QLatin1Char('0')));
    return s;
}

QString ZeroPadStr(const QString& S, int Width) { return ZeroPad(Width, ReadInteger(S, 0)); }

QString DigitsOnly(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

QString StripLeadingZeros(const QString& S)
{
    qsizetype i = 0;
    while (i < S.size() && S[i] == QLatin1Char('0'))
        ++i;
    return S.mid(i);
}

bool IsDigitsOrHyphens(const QString& S)
{
    // Without the Unicode option \d is the ASCII digits only.
    static const QRegularExpression other(QStringLiteral("[^\\d-]"));
    return !S.isEmpty() && !other.match(S).hasMatch();
}

TDateTime DateFromYYYYMMDD(const QString& S)
{
    const int y = ReadInt(platform::Copy(S, 1, 4), 0);
    const int m = ReadInt(platform::Copy(S, 5, 2), 0);
    const int d = ReadInt(platform::Copy(S, 7, 2), 0);
    return platform::TryEncodeDate(y, m, d).value_or(platform::kZeroDate);
}

std::optional<qint64> TryReadInteger(const QString& S)
{
    qsizetype i = 0;
    while (i < S.size() && S[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == QLatin1Char('-') || S[i] == QLatin1Char('+'))) {
        negative = S[i] == QLatin1Char('-');
        ++i;
    }
    if (i == S.size())
        return std::nullopt;
    // Decimal only, read here: the runtime's parser would take hexadecimal and divides by
    // a variable base at every digit, and large files hold millions of these columns.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 acc = 0;
    for (; i < S.size(); ++i) {
        const unsigned d = unsigned(S[i].unicode()) - u'0';
        if (d > 9)
            return std::nullopt;
        if (acc > (limit - d) / 10)
            return std::nullopt;
        acc = acc * 10 + d;
    }
    if (negative)
        return acc == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                     : -qint64(acc);
    return qint64(acc);
}

qint64 ReadInteger(const QString& S, qint64 Default) { return TryReadInteger(S).value_or(Default); }

TPeriodkod PeriodkodFromBetVillk(const QString& Code)
{
    // Several periods have no code; an empty code must not pick one of them.
    if (Code.isEmpty())
        return pkEngang;
    for (int i = pkArslut; i >= pkEngang; --i)
        if (platform::SameText(Code, PeriodkodBetVillk[i]))
            return TPeriodkod(i);
    return pkEngang;
}

TPeriodkod PeriodkodFromChar(const QString& Ch)
{
    for (int i = pkArslut; i >= pkEngang; --i)
        if (platform::SameText(Ch, QString(PeriodkodChar[i])))
            return TPeriodkod(i);
    return pkTillsvidare;
}

QString OppningspostLine(TDateTime Today, int BGCCustNo, const QString& BGNo)
{
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("01"), 1, 2);
    line = SetTextPart(line, platform::FormatDateTime(QStringLiteral("yyyymmdd"), Today), 3, 10);
    line = SetTextPart(line, QStringLiteral("AUTOGIRO"), 11, 18);
    line = SetTextPart(line, ZeroPad(6, BGCCustNo), 63, 68);
    line = SetTextPart(line, ZeroPadStr(BGNo, 10), 69, 78);
    return line;
}

QString MakuleraMedgivandeLine(const TTMakuleraMedgivandeKT03& Medgiv)
{
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("03"), 1, 2);
    line = SetTextPart(line, ZeroPadStr(Medgiv.mottagarensbg, 10), 3, 12);
    line = SetTextPart(line, Medgiv.betalarnummer, 13, 28);
    return line;
}

QString InlaggMedgivandeLine(const TTInlaggMedgivandeTK04& Medgiv)
{
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("04"), 1, 2);
    line = SetTextPart(line, ZeroPadStr(Medgiv.mottagarensbg, 10), 3, 12);
    line = SetTextPart(line, Medgiv.betalarnummer, 13, 28);
    // A payer with a bankgiro number of its own is identified by it alone.
    if (!Medgiv.harbg) {
        line = SetTextPart(line, Medgiv.kontonr, 29, 44);
        line = SetTextPart(line, DigitsOnly(Medgiv.personorgnr), 45, 56);
    }
    return line;
}

QString AndraBetalarnummerLine(const TTAndraBetalarnummerTK05& Medgiv)
{
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("05"), 1, 2);
    line = SetTextPart(line, ZeroPadStr(Medgiv.mottagarensbg, 10), 3, 12);
    line = SetTextPart(line, Medgiv.betalarnummer, 13, 28);
    line = SetTextPart(line, ZeroPadStr(Medgiv.mottagarensbg, 10), 29, 38);
    // Payer numbers are often written with hyphens (19-123); read whole, such a number is
    // no integer and would go to the bank as sixteen zeros.
    line = SetTextPart(line, ZeroPadStr(DigitsOnly(Medgiv.nyttbetalarnummer), 16), 39, 54);
    return line;
}

QString FaktureraLine(const TTInbetalningTK82& Inbet)
{
    return PaymentOrderLine(QStringLiteral("82"), Inbet.forfallodag, Inbet.periodkod, Inbet.antaluppdrag, true,
                            Inbet.betalarnummer, Inbet.belopp, Inbet.mottagarensbg, Inbet.betalningsreferens);
}

QString KrediteraLine(const TTUtbetalningTK32& Utbet)
{
    return PaymentOrderLine(QStringLiteral("32"), Utbet.forfallodag, Utbet.periodkod, Utbet.antaluppdrag, false,
                            Utbet.betalarnummer, Utbet.belopp, Utbet.mottagarensbg, Utbet.betalningsreferens);
}

QString SlutpostLine(const TTSlutpostTK09& Slutpost)
{
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("29"), 1, 2);
    line = SetTextPart(line, Slutpost.mottagarensbg, 3, 12);
    line = SetTextPart(line, ZeroPad(8, Slutpost.antal), 13, 20);
    line = SetTextPart(line, ZeroPad(12, Slutpost.total), 21, 32);
    return line;
}

TFInbetalningspostTK82 ReadInbetalningspost(const QString& Rad)
{
    const ReportPayment p = ReadReportPayment(Rad);
    return ToRecord<TFInbetalningspostTK82>(p, p.ore ? double(*p.ore) / 100.0 : 0.0);
}

TFUtbetalningspostTK32 ReadUtbetalningspost(const QString& Rad)
{
    const ReportPayment p = ReadReportPayment(Rad);
    // A payout is negative; zero stays a plain zero, not -0.
    return ToRecord<TFUtbetalningspostTK32>(p, p.ore && *p.ore != 0 ? -(double(*p.ore) / 100.0) : 0.0);
}

void LogRefusedDebit(const TAGLogEvent& Log, const QString& Status, const QString& Payer, const QString& Amount)
{
    if (Status == QLatin1String("1"))
        Log(0, false, QStringLiteral("Täckning saknas på kontot för betalarnummer \"%s\", %s."), {Payer, Amount});
    else if (Status == QLatin1String("2"))
        Log(0, false,
            QStringLiteral("Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer \"%s\". "
                           "Belopp %s."),
            {Payer, Amount});
    else if (Status == QLatin1String("9"))
        Log(2, false,
            QStringLiteral("Ingen täckning på kontot för betalarnummer \"%s\", %s. Ytterligare försök kommer "
                           "att göras."),
            {Payer, Amount});
    else
        // Refused like the others; the user must hear of it.
        Log(2, false, QStringLiteral("Okänd status \"%s\", betalarnummer \"%s\", belopp: %s."),
            {Status, Payer, Amount});
}

TFMedgivandesvarTK73 ReadMedgivandesvar(const QString& Rad)
{
    TFMedgivandesvarTK73 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.mottagarensbg = GetTextPart(Rad, 3, 12);
    r.betalarnummer = GetTextPart(Rad, 13, 28);
    r.kontonummer = GetTextPart(Rad, 29, 44);
    r.personorgnr = GetTextPart(Rad, 45, 56);
    r.infokod = GetTextPart(Rad, 62, 63);
    r.kommentarskod = GetTextPart(Rad, 64, 65);
    r.atgardsdatum = DateFromYYYYMMDD(GetTextPart(Rad, 66, 73));
    // Written as yymmdd.
    r.valideringsdatum = DateFromYYYYMMDD(QStringLiteral("20") + GetTextPart(Rad, 74, 79));
    return r;
}

TFMedgivandeutdrag ReadMedgivandeutdrag(const QString& Rad, TAGFileLayoutVersion Layout)
{
    TFMedgivandeutdrag r;
    r.mottagarensbg = GetTextPart(Rad, 1, 10);
    r.personorgnr = GetTextPart(Rad, 11, 22);
    r.betalarnummer = GetTextPart(Rad, 23, 38);
    r.medgivandetyp = GetTextPart(Rad, 39, 39);
    if (Layout == agvAutogiro2009) {
        r.senasteaktivitetsar = GetTextPart(Rad, 40, 41);
        r.datumnyupplagg = DateFromYYYYMMDD(GetTextPart(Rad, 42, 49));
        r.andringsdatum = DateFromYYYYMMDD(GetTextPart(Rad, 50, 57));
        r.status = ReadInt(GetTextPart(Rad, 58, 58), 0);
        r.maxbelopp = 0;
        r.kontonummer = GetTextPart(Rad, 65, 80);
    } else {
        r.senasteaktivitetsar = GetTextPart(Rad, 40, 40);
        r.datumnyupplagg = DateFromYYYYMMDD(GetTextPart(Rad, 41, 48));
        r.andringsdatum = DateFromYYYYMMDD(GetTextPart(Rad, 49, 56));
        r.status = ReadInt(GetTextPart(Rad, 57, 57), 0);
        r.maxbelopp = ReadInt(GetTextPart(Rad, 59, 63), 0);
        r.kontonummer = GetTextPart(Rad, 64, 79);
    }
    return r;
}

TFMedgivandeViaInetbankOppningspostTK51 ReadMedgivInetbankOppningspost(const QString& Rad)
{
    TFMedgivandeViaInetbankOppningspostTK51 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.skrivdag = ReadShortDate(GetTextPart(Rad, 3, 10));
    r.clearingnr = Trim(GetTextPart(Rad, 11, 14));
    r.mottagarensbg = Trim(GetTextPart(Rad, 15, 24));
    r.innehall = Trim(GetTextPart(Rad, 25, 44));
    r.inlast = true;
    return r;
}

TFMedgivandeViaInetbankTK52 ReadMedgivInetbankPost1(const QString& Rad)
{
    TFMedgivandeViaInetbankTK52 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.mottagarensbg = Trim(GetTextPart(Rad, 3, 12));
    r.betalarnr = Trim(GetTextPart(Rad, 13, 28));
    r.bankkontonr = Trim(GetTextPart(Rad, 29, 44));
    r.persorgnr = GetTextPart(Rad, 45, 56);
    r.meddelandetyp = ReadInt(GetTextPart(Rad, 62, 62), -1);
    return r;
}

TFMedgivandeViaInetbankInfoTK53 ReadMedgivInetbankInfo(const QString& Rad)
{
    TFMedgivandeViaInetbankInfoTK53 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.information = GetTextPart(Rad, 3, 38);
    return r;
}

TFMedgivandeViaInetbankNamnAdr1TK54 ReadMedgivInetbankNamnAdr1(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr1TK54 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.namnadress1 = Trim(GetTextPart(Rad, 3, 38));
    r.namnadress2 = Trim(GetTextPart(Rad, 39, 74));
    return r;
}

TFMedgivandeViaInetbankNamnAdr2TK55 ReadMedgivInetbankNamnAdr2(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr2TK55 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.namnadress3 = Trim(GetTextPart(Rad, 3, 38));
    r.namnadress4 = Trim(GetTextPart(Rad, 39, 74));
    return r;
}

TFMedgivandeViaInetbankNamnAdr3TK56 ReadMedgivInetbankNamnAdr3(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr3TK56 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.postnr = Trim(GetTextPart(Rad, 3, 7));
    r.postadress = Trim(GetTextPart(Rad, 8, 38));
    return r;
}

TFMedgivandeViaInetbankSlutpostTK59 ReadMedgivInetbankSlutpost(const QString& Rad)
{
    TFMedgivandeViaInetbankSlutpostTK59 r;
    r.tk = ReadInt(GetTextPart(Rad, 1, 2), 0);
    r.skrivdag = ReadShortDate(GetTextPart(Rad, 3, 10));
    r.bgc_clearingnr = Trim(GetTextPart(Rad, 11, 14));
    r.antalposter = ReadInt(GetTextPart(Rad, 15, 21), 0);
    r.inlast = true;
    return r;
}

} // namespace bgc
