/*
 * Builds and parses Bankgirot's 80-column records one line at a time. A written record starts as
 * BlankRecord, and SetTextPart lays each field into the columns named by a layout table, with
 * numbers zero-filled through ZeroPad or ZeroPadStr. A read record takes each field with
 * GetTextPart and converts it with ReadIntField, ReadDateField or ReadBelopp, which give a
 * default, the zero date or no value instead of throwing. TryReadInteger is the integer parser
 * underneath all of these. Debits and credits share one layout, so a single private helper for
 * each direction serves both transaction codes.
 */
#include "engine/BGCRecords.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace bgc {

using platform::Trim;

// Empty entries are periods without a payment-terms code; PeriodkodFromBetVillk returns before its
// loop for an empty code, so these entries are never matched.
const std::array<QString, kPeriodkodCount> PeriodkodBetVillk = {
    QString(), QString(), QStringLiteral("AG_M"), QStringLiteral("AG_K"), QStringLiteral("AG_H"),
    QString(), QStringLiteral("AG_MS"), QStringLiteral("AG_KS"), QStringLiteral("AG_HS"), QString(),
};

// Display texts by the same index; the periods without a payment-terms code have no text either.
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

// Narrows TryReadInteger's 64-bit result to int: text that is no integer and a number outside
// int's range both give def, so "3000000000" yields def rather than a wrapped negative.
int ReadInt(const QString& s, int def)
{
    const auto v = TryReadInteger(s);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return def;
    return int(*v);
}

// A date column in whatever form platform::TryStrToDate accepts; the zero date when it accepts
// none, so a reader never throws on a bad date.
TDateTime ReadShortDate(const QString& s)
{
    return platform::TryStrToDate(s).value_or(platform::kZeroDate);
}

QString DateText(TDateTime d, const TRecordField& f)
{
    // A six-column field gets a two-digit year and any other field four digits, so the text fills
    // the field exactly.
    return platform::FormatDateTime(f.width() == 6 ? QStringLiteral("yymmdd") : QStringLiteral("yyyymmdd"), d);
}

// Debit and credit orders share their layout; only the code and the count column differ.
QString PaymentOrderLine(const QString& tk, const TTBetalningsuppdrag& p, bool padAntal)
{
    using L = layout::Betalningspost;
    // Formatted before the line is built so that an oversized amount throws first; ZeroPad never
    // cuts, so 1234 öre becomes "000000001234" while a thirteen-digit öre count comes back wider
    // than the field.
    const QString ore = ZeroPad(L::belopp.width(), p.belopp.Ore());
    if (ore.size() > L::belopp.width())
        throw platform::Exception(platform::Format(
            QStringLiteral("Beloppet %s för betalarnummer \"%s\" är för stort för en autogiropost."),
            {p.belopp.Format(QStringLiteral("# ##0.00")), p.betalarnummer}));

    QString line = BlankRecord();
    line = SetTextPart(line, tk, L::tk);
    line = SetTextPart(line, DateText(p.forfallodag, L::betalningsdag), L::betalningsdag);
    line = SetTextPart(line, QString(PeriodkodChar[p.periodkod]), L::periodkod);
    // The count column is written for every period except pkTillsvidare and pkEngang. Debits
    // zero-fill it to the field width; credits write the bare number, which fills only the field's
    // leftmost columns, so 3 becomes "3" followed by blanks.
    if (p.periodkod != pkTillsvidare && p.periodkod != pkEngang)
        line = SetTextPart(line, padAntal ? ZeroPad(L::antal.width(), p.antaluppdrag) : QString::number(p.antaluppdrag),
                           L::antal);
    // Non-digits are dropped before the number is read, so "19-123" goes out as 19123 zero-filled;
    // ZeroPadStr alone would read it as 0.
    line = SetTextPart(line, ZeroPadStr(DigitsOnly(p.betalarnummer), L::betalarnummer.width()), L::betalarnummer);
    line = SetTextPart(line, ore, L::belopp);
    line = SetTextPart(line, ZeroPadStr(p.mottagarensbg, L::bankgironummer.width()), L::bankgironummer);
    // Written as given; SetTextPart stops at the field's last column, so a longer reference is
    // cut.
    line = SetTextPart(line, p.betalningsreferens, L::referens);
    return line;
}

// The debit and the payout record share their fields; only the amount's sign differs.
TFBetalningspost ReadBetalningspost(const QString& rad, bool payout)
{
    using L = layout::Betalningspost;
    TFBetalningspost r;
    // -1 marks a code column that holds no integer.
    r.tk = ReadIntField(rad, L::tk, -1);
    r.forfallodag = ReadDateField(rad, L::betalningsdag);
    r.periodkod = PeriodkodFromChar(GetTextPart(rad, L::periodkod));
    r.antaluppdragkvar = ReadIntField(rad, L::antal, -1);
    r.betalarnummer = GetTextPart(rad, L::betalarnummer);
    const std::optional<TOre> belopp = ReadBelopp(rad);
    // Without a readable amount, belopp keeps its default and beloppok below is false.
    if (belopp)
        r.belopp = payout ? -*belopp : *belopp;
    r.mottagarensbg = GetTextPart(rad, L::bankgironummer);
    r.betalningsreferens = GetTextPart(rad, L::referens);
    // A line without column 80 has a blank status and is approved.
    r.status = Trim(GetTextPart(rad, L::status));
    // Every record read here starts as crRefNo, whatever its reference holds.
    r.refno_status = crRefNo;
    r.beloppok = belopp.has_value();
    // A record needs both a readable amount and a status that is blank or "0": status "1" with a
    // valid amount gives beloppok true and ok false.
    r.ok = r.beloppok && (r.status.isEmpty() || r.status == QLatin1String("0"));
    return r;
}

} // namespace

QString BlankRecord() { return QString(kRecordWidth, QLatin1Char(' ')); }

QString GetTextPart(const QString& Line, int StartIndex, int EndIndex)
{
    return platform::Columns(Line, StartIndex, EndIndex);
}

QString GetTextPart(const QString& Line, const TRecordField& Field)
{
    return GetTextPart(Line, Field.first, Field.last);
}

QString SetTextPart(const QString& Line, const QString& Str, const TRecordField& Field)
{
    return SetTextPart(Line, Str, Field.first, Field.last);
}

QString SetTextPart(const QString& Line, const QString& Str, int StartIndex, int EndIndex)
{
    if (EndIndex < StartIndex || Str.isEmpty())
        return Line;
    // count is the number of characters to write: Str's length, but at most the field's width.
    const qint64 count = std::min<qint64>(Str.size(), qint64(EndIndex) - StartIndex + 1);
    // skip is the number of leading characters that would fall before column 1; with StartIndex
    // -1, two are dropped.
    const qint64 skip = StartIndex < 1 ? 1 - qint64(StartIndex) : 0;
    // When every character would fall before column 1, the line comes back unchanged.
    if (skip >= count)
        return Line;
    const qint64 lastColumn = qint64(StartIndex) + count - 1;
    QString result = Line;
    // Example: a 70-character Line, Str "ABC", columns 69 to 80 gives count 3 and lastColumn 71,
    // so one blank is appended and columns 69 to 71 receive "ABC".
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

// ReadInteger accepts only leading blanks, a sign and digits: " 123" pads as 123, but "123 " and
// "19-123" both pad as 0.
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
    // The emptiness test is needed because a regular expression finds no disallowed character in
    // an empty text.
    return !S.isEmpty() && !other.match(S).hasMatch();
}

bool FitsPayerNumber(const QString& S)
{
    // Counts digits and ignores everything else, so "19-123" has five digits and fits.
    const qsizetype digits = DigitsOnly(S).size();
    return digits >= 1 && digits <= 16;
}

TDateTime DateFromYYYYMMDD(const QString& S)
{
    // platform::Copy takes a 1-based start and a length; a part that is missing or not an integer
    // reads as 0, and any year, month and day the encoder refuses yield the zero date.
    const int y = ReadInt(platform::Copy(S, 1, 4), 0);
    const int m = ReadInt(platform::Copy(S, 5, 2), 0);
    const int d = ReadInt(platform::Copy(S, 7, 2), 0);
    return platform::TryEncodeDate(y, m, d).value_or(platform::kZeroDate);
}

std::optional<qint64> TryReadInteger(const QString& S)
{
    qsizetype i = 0;
    // Only blanks are skipped; a tab or any other leading character fails the digit test below.
    while (i < S.size() && S[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == QLatin1Char('-') || S[i] == QLatin1Char('+'))) {
        negative = S[i] == QLatin1Char('-');
        ++i;
    }
    // Nothing left after the blanks and the sign means no value, so "" and " -" are not read as 0.
    if (i == S.size())
        return std::nullopt;
    // Decimal only, read here: the runtime's parser would take hexadecimal and divides by
    // a variable base at every digit, and large files hold millions of these columns.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 acc = 0;
    for (; i < S.size(); ++i) {
        // The subtraction is unsigned, so a character below '0' wraps to a large value, and the
        // one test d > 9 rejects every non-digit, a trailing blank included.
        const unsigned d = unsigned(S[i].unicode()) - u'0';
        if (d > 9)
            return std::nullopt;
        // Checked before multiplying: acc * 10 + d stays within limit exactly when acc is at most
        // (limit - d) / 10, rounded down.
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

int ReadIntField(const QString& Line, const TRecordField& Field, int Default)
{
    return ReadInt(GetTextPart(Line, Field), Default);
}

TDateTime ReadDateField(const QString& Line, const TRecordField& Field)
{
    const QString text = GetTextPart(Line, Field);
    // "20" is put in front of a six-column date so that DateFromYYYYMMDD finds year, month and day
    // at the same positions as in an eight-column field.
    return DateFromYYYYMMDD(Field.width() == 6 ? QStringLiteral("20") + text : text);
}

std::optional<TOre> ReadBelopp(QStringView Rad)
{
    using L = layout::Betalningspost;
    // 64-bit: twelve digits of öre exceed the 32-bit range from 21 474 836,48 kr on.
    const QStringView amount = Rad.mid(L::belopp.first - 1).left(L::belopp.width());
    if (amount.size() != L::belopp.width())
        return std::nullopt;
    // Digits only: a sign or a blank makes no amount of a bank record.
    qint64 ore = 0;
    // At most twelve digits, which stay far below qint64's maximum, so no overflow check is
    // needed.
    for (QChar c : amount) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ore = ore * 10 + (c.unicode() - u'0');
    }
    return TOre(ore);
}

TPeriodkod PeriodkodFromBetVillk(const QString& Code)
{
    // Several periods have no code; an empty code must not pick one of them.
    if (Code.isEmpty())
        return pkEngang;
    // Searched from pkArslut down to pkEngang, and the first case-insensitive match wins.
    for (int i = pkArslut; i >= pkEngang; --i)
        if (platform::SameText(Code, PeriodkodBetVillk[i]))
            return TPeriodkod(i);
    return pkEngang;
}

TPeriodkod PeriodkodFromChar(const QString& Ch)
{
    // Whole texts are compared, so a text of more than one character matches none of the
    // one-character entries and falls through to pkTillsvidare.
    for (int i = pkArslut; i >= pkEngang; --i)
        if (platform::SameText(Ch, QString(PeriodkodChar[i])))
            return TPeriodkod(i);
    return pkTillsvidare;
}

QString OppningspostLine(TDateTime Today, int BGCCustNo, const QString& BGNo)
{
    using L = layout::Oppningspost;
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("01"), L::tk);
    line = SetTextPart(line, DateText(Today, L::skrivdag), L::skrivdag);
    line = SetTextPart(line, QStringLiteral("AUTOGIRO"), L::layoutnamn);
    // The customer number is zero-filled as given; BGNo is read as an integer first, so text that
    // is no integer goes out as zeros.
    line = SetTextPart(line, ZeroPad(L::kundnummer.width(), BGCCustNo), L::kundnummer);
    line = SetTextPart(line, ZeroPadStr(BGNo, L::bankgironummer.width()), L::bankgironummer);
    return line;
}

QString MakuleraMedgivandeLine(const TTMakuleraMedgivandeKT03& Medgiv)
{
    using L = layout::MakuleraMedgivande;
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("03"), L::tk);
    line = SetTextPart(line, ZeroPadStr(Medgiv.mottagarensbg, L::bankgironummer.width()), L::bankgironummer);
    // The payer number is written as given, not zero-filled as in the payment orders.
    line = SetTextPart(line, Medgiv.betalarnummer, L::betalarnummer);
    return line;
}

QString InlaggMedgivandeLine(const TTInlaggMedgivandeTK04& Medgiv)
{
    using L = layout::InlaggMedgivande;
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("04"), L::tk);
    line = SetTextPart(line, ZeroPadStr(Medgiv.mottagarensbg, L::bankgironummer.width()), L::bankgironummer);
    line = SetTextPart(line, Medgiv.betalarnummer, L::betalarnummer);
    // A payer with a bankgiro number of its own is identified by it alone.
    if (!Medgiv.harbg) {
        line = SetTextPart(line, Medgiv.kontonr, L::kontonummer);
        // Only the digits of the identity number are written, so separators in it are dropped.
        line = SetTextPart(line, DigitsOnly(Medgiv.personorgnr), L::personorgnr);
    }
    return line;
}

QString AndraBetalarnummerLine(const TTAndraBetalarnummerTK05& Medgiv)
{
    using L = layout::AndraBetalarnummer;
    // Computed once and written as both the current and the new bankgiro number, so the record
    // changes only the payer number.
    const QString bg = ZeroPadStr(Medgiv.mottagarensbg, L::bankgironummer.width());
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("05"), L::tk);
    line = SetTextPart(line, bg, L::bankgironummer);
    line = SetTextPart(line, Medgiv.betalarnummer, L::betalarnummer);
    line = SetTextPart(line, bg, L::nyttbankgironummer);
    // Payer numbers are often written with hyphens (19-123); read whole, such a number is
    // no integer and would go to the bank as sixteen zeros.
    line = SetTextPart(line, ZeroPadStr(DigitsOnly(Medgiv.nyttbetalarnummer), L::nyttbetalarnummer.width()),
                       L::nyttbetalarnummer);
    return line;
}

// Debits zero-fill the count column; credits on the next line do not.
QString FaktureraLine(const TTInbetalningTK82& Inbet) { return PaymentOrderLine(QStringLiteral("82"), Inbet, true); }

QString KrediteraLine(const TTUtbetalningTK32& Utbet) { return PaymentOrderLine(QStringLiteral("32"), Utbet, false); }

QString SlutpostLine(const TTSlutpostTK09& Slutpost)
{
    using L = layout::AvprickSlutpost;
    QString line = BlankRecord();
    line = SetTextPart(line, QStringLiteral("29"), L::tk);
    // Unlike the other builders, this one writes the bankgiro number as given, without
    // zero-filling.
    line = SetTextPart(line, Slutpost.mottagarensbg, L::bankgironummer);
    line = SetTextPart(line, ZeroPad(L::antal.width(), Slutpost.antal), L::antal);
    // The total goes out as whole öre zero-filled to the field; ZeroPad never cuts, so a wider
    // total comes back longer than the field.
    line = SetTextPart(line, ZeroPad(L::total.width(), Slutpost.total.Ore()), L::total);
    return line;
}

TFInbetalningspostTK82 ReadInbetalningspost(const QString& Rad)
{
    TFInbetalningspostTK82 r;
    // Assigns only the shared base part; any members of the derived type keep their defaults.
    static_cast<TFBetalningspost&>(r) = ReadBetalningspost(Rad, false);
    return r;
}

TFUtbetalningspostTK32 ReadUtbetalningspost(const QString& Rad)
{
    TFUtbetalningspostTK32 r;
    // The payout variant negates the amount, so payouts enter sums as negative öre.
    static_cast<TFBetalningspost&>(r) = ReadBetalningspost(Rad, true);
    return r;
}

void LogRefusedDebit(const TAGLogEvent& Log, const QString& Status, const QString& Payer, const QString& Amount)
{
    // Statuses "1" and "2" are logged as errors, while "9" and any other status are warnings. The
    // comparison is exact, so " 1" lands in the unknown-status branch.
    if (Status == QLatin1String("1"))
        Log(kLogError, false, QStringLiteral("Täckning saknas på kontot för betalarnummer \"%s\", %s."),
            {Payer, Amount});
    else if (Status == QLatin1String("2"))
        Log(kLogError, false,
            QStringLiteral("Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer \"%s\". "
                           "Belopp %s."),
            {Payer, Amount});
    else if (Status == QLatin1String("9"))
        Log(kLogWarning, false,
            QStringLiteral("Ingen täckning på kontot för betalarnummer \"%s\", %s. Ytterligare försök kommer "
                           "att göras."),
            {Payer, Amount});
    else
        // Refused like the others; the user must hear of it.
        Log(kLogWarning, false, QStringLiteral("Okänd status \"%s\", betalarnummer \"%s\", belopp: %s."),
            {Status, Payer, Amount});
}

TFMedgivandesvarTK73 ReadMedgivandesvar(const QString& Rad)
{
    using L = layout::Medgivandesvar;
    TFMedgivandesvarTK73 r;
    // Default 0 where the payment readers use -1.
    r.tk = ReadIntField(Rad, L::tk, 0);
    r.mottagarensbg = GetTextPart(Rad, L::bankgironummer);
    r.betalarnummer = GetTextPart(Rad, L::betalarnummer);
    r.kontonummer = GetTextPart(Rad, L::kontonummer);
    r.personorgnr = GetTextPart(Rad, L::personorgnr);
    r.infokod = GetTextPart(Rad, L::infokod);
    r.kommentarskod = GetTextPart(Rad, L::kommentarskod);
    r.atgardsdatum = ReadDateField(Rad, L::atgardsdatum);
    r.valideringsdatum = ReadDateField(Rad, L::valideringsdatum);
    return r;
}

namespace {

// The fields both layouts of the mandate extract have; Layout is the table.
template <class Layout>
TFMedgivandeutdrag ReadUtdrag(const QString& Rad)
{
    using L = Layout;
    // Layout must name every field read here; only the shared fields are taken.
    TFMedgivandeutdrag r;
    r.mottagarensbg = GetTextPart(Rad, L::bankgironummer);
    r.personorgnr = GetTextPart(Rad, L::personorgnr);
    r.betalarnummer = GetTextPart(Rad, L::betalarnummer);
    r.medgivandetyp = GetTextPart(Rad, L::medgivandetyp);
    r.senasteaktivitetsar = GetTextPart(Rad, L::senasteaktivitetsar);
    r.datumnyupplagg = ReadDateField(Rad, L::datumnyupplagg);
    r.andringsdatum = ReadDateField(Rad, L::andringsdatum);
    r.status = ReadIntField(Rad, L::status, 0);
    r.kontonummer = GetTextPart(Rad, L::kontonummer);
    return r;
}

// Name and address lines, TK 54 and TK 55.
std::pair<QString, QString> ReadNamnAdr(const QString& Rad)
{
    using L = layout::MedgivInetbankNamnAdr;
    // Both lines are trimmed, so padding blanks do not reach the name and address fields.
    return {Trim(GetTextPart(Rad, L::rad1)), Trim(GetTextPart(Rad, L::rad2))};
}

} // namespace

TFMedgivandeutdrag ReadMedgivandeutdrag(const QString& Rad, TAGFileLayoutVersion Layout)
{
    // status2 and maxbelopp keep their defaults for this layout.
    if (Layout == agvAutogiro2009)
        return ReadUtdrag<layout::Medgivandeutdrag2009>(Rad);  // carries no maximum amount
    TFMedgivandeutdrag r = ReadUtdrag<layout::Medgivandeutdrag>(Rad);
    r.status2 = ReadIntField(Rad, layout::Medgivandeutdrag::status2, 0);
    r.maxbelopp = ReadIntField(Rad, layout::Medgivandeutdrag::maxbelopp, 0);
    return r;
}

TFMedgivandeViaInetbankOppningspostTK51 ReadMedgivInetbankOppningspost(const QString& Rad)
{
    using L = layout::MedgivInetbankOppningspost;
    TFMedgivandeViaInetbankOppningspostTK51 r;
    r.tk = ReadIntField(Rad, L::tk, 0);
    r.skrivdag = ReadShortDate(GetTextPart(Rad, L::skrivdag));
    r.clearingnr = Trim(GetTextPart(Rad, L::clearingnummer));
    r.mottagarensbg = Trim(GetTextPart(Rad, L::bankgironummer));
    r.innehall = Trim(GetTextPart(Rad, L::innehall));
    // Set true for every opening record read this way.
    r.inlast = true;
    return r;
}

TFMedgivandeViaInetbankTK52 ReadMedgivInetbankPost1(const QString& Rad)
{
    using L = layout::MedgivInetbankPost1;
    TFMedgivandeViaInetbankTK52 r;
    r.tk = ReadIntField(Rad, L::tk, 0);
    r.mottagarensbg = Trim(GetTextPart(Rad, L::bankgironummer));
    r.betalarnr = Trim(GetTextPart(Rad, L::betalarnummer));
    r.bankkontonr = Trim(GetTextPart(Rad, L::kontonummer));
    r.persorgnr = GetTextPart(Rad, L::personorgnr);
    // -1 marks a message type column that holds no integer.
    r.meddelandetyp = ReadIntField(Rad, L::meddelandetyp, -1);
    return r;
}

TFMedgivandeViaInetbankInfoTK53 ReadMedgivInetbankInfo(const QString& Rad)
{
    using L = layout::MedgivInetbankInfo;
    TFMedgivandeViaInetbankInfoTK53 r;
    r.tk = ReadIntField(Rad, L::tk, 0);
    r.information = GetTextPart(Rad, L::information);
    return r;
}

TFMedgivandeViaInetbankNamnAdr1TK54 ReadMedgivInetbankNamnAdr1(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr1TK54 r;
    r.tk = ReadIntField(Rad, layout::MedgivInetbankNamnAdr::tk, 0);
    // The pair from ReadNamnAdr is unpacked into the first two name and address fields.
    std::tie(r.namnadress1, r.namnadress2) = ReadNamnAdr(Rad);
    return r;
}

TFMedgivandeViaInetbankNamnAdr2TK55 ReadMedgivInetbankNamnAdr2(const QString& Rad)
{
    TFMedgivandeViaInetbankNamnAdr2TK55 r;
    r.tk = ReadIntField(Rad, layout::MedgivInetbankNamnAdr::tk, 0);
    // The same layout as the record before, but unpacked into the third and fourth fields.
    std::tie(r.namnadress3, r.namnadress4) = ReadNamnAdr(Rad);
    return r;
}

TFMedgivandeViaInetbankNamnAdr3TK56 ReadMedgivInetbankNamnAdr3(const QString& Rad)
{
    using L = layout::MedgivInetbankPostadress;
    TFMedgivandeViaInetbankNamnAdr3TK56 r;
    r.tk = ReadIntField(Rad, L::tk, 0);
    r.postnr = Trim(GetTextPart(Rad, L::postnr));
    r.postadress = Trim(GetTextPart(Rad, L::postadress));
    return r;
}

TFMedgivandeViaInetbankSlutpostTK59 ReadMedgivInetbankSlutpost(const QString& Rad)
{
    using L = layout::MedgivInetbankSlutpost;
    TFMedgivandeViaInetbankSlutpostTK59 r;
    r.tk = ReadIntField(Rad, L::tk, 0);
    // Read like the opening record's date, so both ends of the file parse dates alike.
    r.skrivdag = ReadShortDate(GetTextPart(Rad, L::skrivdag));
    r.bgc_clearingnr = Trim(GetTextPart(Rad, L::clearingnummer));
    r.antalposter = ReadIntField(Rad, L::antalposter, 0);
    // Set true for every end record read this way.
    r.inlast = true;
    return r;
}

} // namespace bgc
