// The payment exports of Dibs and Klarna and the account export of Handelsbanken, line by
// line to automatic-reconciliation records. Columns are found by name in the export's
// header line, which the engine keeps from one file to the next.
#include "engine/BGCUtil.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace bgc {

namespace {

// The fields of a line split at one delimiter, without quoting.
void SplitFields(QStringView line, QChar delimiter, std::vector<QStringView>& fields)
{
    fields.clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype pos = line.indexOf(delimiter, start);
        if (pos < 0) {
            fields.push_back(line.mid(start));
            return;
        }
        fields.push_back(line.mid(start, pos - start));
        start = pos + 1;
        // A closing delimiter opens no empty field.
        if (start >= line.size())
            return;
    }
}

QStringView Field(const std::vector<QStringView>& fields, int index)
{
    return index >= 0 && size_t(index) < fields.size() ? fields[size_t(index)] : QStringView();
}

QString YYMMDD(TDateTime date)
{
    int y = 0, m = 0, d = 0;
    platform::DecodeDate(date, y, m, d);
    return QString::asprintf("%02d%02d%02d", y % 100, m, d);
}

int ReadDatePart(const QString& s, int first, int count)
{
    return int(ReadInteger(platform::Copy(s, first, count), 0));
}

} // namespace

int TBankGiroObject::CsvFieldIndex(const QString& aHeader, const QString& aFieldName, QChar aDelimiter)
{
    std::vector<QStringView> fields;
    SplitFields(aHeader, aDelimiter, fields);
    const QString name = aFieldName.toLower();
    for (size_t i = 0;; ++i) {
        const QString field = platform::Trim(Field(fields, int(i)).toString());
        // The search ends at the first empty header field.
        if (field.isEmpty())
            return -1;
        if (field.toLower().startsWith(name))
            return int(i);
    }
}

TDateTime TBankGiroObject::DibsStrToDate(const QString& S)
{
    if (S.size() <= 10)
        return platform::kZeroDate;
    // The year number is taken as written.
    return platform::TryEncodeDate(ReadDatePart(S, 9, 2), ReadDatePart(S, 4, 2), ReadDatePart(S, 1, 2))
        .value_or(platform::kZeroDate);
}

TDateTime TBankGiroObject::KlarnaStrToDate(const QString& S)
{
    if (S.size() != 10)
        return platform::kZeroDate;
    return platform::TryEncodeDate(ReadDatePart(S, 1, 4), ReadDatePart(S, 6, 2), ReadDatePart(S, 9, 2))
        .value_or(platform::kZeroDate);
}

const TBankGiroObject::TCsvColumns& TBankGiroObject::CsvColumns(TCsvColumns& aCache, const QString& aHeader,
                                                                QChar aDelimiter, const char16_t* aReference,
                                                                const char16_t* aAmount, const char16_t* aDate,
                                                                const char16_t* aDate2, const char16_t* aRefund)
{
    // The header is looked at once, not for every line.
    if (aCache.valid && (aCache.header.constData() == aHeader.constData() || aCache.header == aHeader))
        return aCache;
    const auto index = [&](const char16_t* name) {
        return name ? CsvFieldIndex(aHeader, QString::fromUtf16(name), aDelimiter) : -1;
    };
    aCache.header = aHeader;
    aCache.reference = index(aReference);
    aCache.amount = index(aAmount);
    aCache.date = index(aDate);
    aCache.date2 = index(aDate2);
    aCache.refund = index(aRefund);
    aCache.valid = true;
    return aCache;
}

// The data ended: the end record goes straight to the converted lines.
void TBankGiroObject::AppendEndRecord()
{
    QString end = AvprickSlutpost();
    if (Dest)
        Dest->append(std::move(end));
}

// An amount of an export in kronor, times the exchange rate, as whole öre. Dibs and
// Klarna write a decimal point whatever the locale. An empty field is no amount (0); a
// field that holds something else than a number stops the conversion rather than go into
// the file as 0.
static TOre CsvAmountToOre(const QString& aAmount, bool aDecimalPoint, const QString& aReference, double aRate)
{
    const platform::FormatSettings& fs = platform::formatSettings();
    QString text = aAmount;
    if (aDecimalPoint)
        text.replace(QLatin1Char('.'), fs.decimalSeparator);
    text.remove(QLatin1Char(' '));
    text.remove(fs.thousandSeparator);
    if (text.isEmpty())
        return {};
    const auto value = platform::TryStrToFloat(text, fs);
    if (!value)
        throw platform::Exception(platform::Format(
            QStringLiteral("Beloppet \"%s\" för referens \"%s\" är inget tal. Filen har inte konverterats."),
            {aAmount, aReference}));
    return TOre::FromKronor(*value * aRate);
}

QString TBankGiroObject::CsvAvprickRecord(bool aOpening, const QString& aRef, TOre aBelopp, QChar aSign,
                                          const QString& aDate)
{
    const QString bg = ZeroPadStr(FBGNo, layout::AvprickOppningspost::bankgironummer.width());
    if (aOpening)
        return AvprickOpeningRecord(bg, aDate);
    const QString amount = QString::number(aBelopp.Ore());
    if (amount.size() > layout::AvprickBetalning::belopp.width())
        throw platform::Exception(platform::Format(
            QStringLiteral("Beloppet för referens \"%s\" är för stort för avprickningsfilen."), {aRef}));
    const bool out = aSign == QLatin1Char('-');
    FFSlutpost.total += out ? -aBelopp : aBelopp;
    // No payer number: ten zeros.
    return AvprickPaymentRecord(bg, 0, aDate, aRef, amount, out);
}

// The opening record of an export carries the day of the conversion: its header row
// has no date of its own.
QString TBankGiroObject::DibsLineToAvprick(const QString& Line, int DestLineNo)
{
    if (Line.startsWith(QLatin1String("Ordernr,")))
        FDibsFields = Line;
    const TCsvColumns& c = CsvColumns(FDibsColumns, FDibsFields, QLatin1Char(','), u"Ordernr", u"Belopp",
                                      u"Tidpunkt för auktorisation", u"Debiteringstidpunkt",
                                      u"Tidpunkt för återbetalning");
    SplitFields(Line, QLatin1Char(','), FCsvFields);
    QString reference = Field(FCsvFields, c.reference).toString();

    if (!reference.isEmpty() && QStringView(u"Ordernr,").startsWith(reference)) {
        FFOppningspost.inlast = true;
        return CsvAvprickRecord(true, {}, TOre(), QLatin1Char(' '), YYMMDD(platform::Date()));
    }
    if (FFOppningspost.inlast && Line.isEmpty()) {
        FFSlutpost.inlast = true;
        AppendEndRecord();
        return {};
    }
    // Nothing above the header is a payment.
    if (!FFOppningspost.inlast)
        return {};

    ++FFSlutpost.antal;
    QStringView dateText = Field(FCsvFields, c.date);
    if (dateText.isEmpty())
        dateText = Field(FCsvFields, c.date2);
    const bool refund = !Field(FCsvFields, c.refund).isEmpty();
    const QString amount = Field(FCsvFields, c.amount).toString();
    const QString date = YYMMDD(AdjustPaymentDate(DibsStrToDate(dateText.toString())));
    if (!reference.isEmpty() && FOnConvertRefNo) {
        TAGConvertResult result = crRefNo;
        FOnConvertRefNo(FFiltyp, reference, result);
    }
    TOre belopp = CsvAmountToOre(amount, true, reference, FValutakurs);
    QChar sign = refund ? QLatin1Char('-') : QLatin1Char(' ');
    // A refund written as a negative amount is money in.
    if (refund && belopp < TOre()) {
        sign = QLatin1Char(' ');
        belopp = -belopp;
    }
    return CsvAvprickRecord(false, reference, belopp, sign, date);
}

QString TBankGiroObject::KlarnaLineToAvprick(const QString& Line, int DestLineNo)
{
    const bool header = Line.startsWith(QLatin1String("Ordernummer, "));
    if (header)
        FKlarnaFields = platform::Trim(Line);
    const TCsvColumns& c = CsvColumns(FKlarnaColumns, FKlarnaFields, QLatin1Char(','), u"Fakturanummer", u"Belopp",
                                      u"Datum", nullptr, nullptr);
    if (header) {
        FFOppningspost.inlast = true;
        return CsvAvprickRecord(true, {}, TOre(), QLatin1Char(' '), YYMMDD(platform::Date()));
    }
    if (FFOppningspost.inlast && platform::Trim(Line).isEmpty()) {
        FFSlutpost.inlast = true;
        AppendEndRecord();
        return {};
    }
    if (!FFOppningspost.inlast)
        return {};

    SplitFields(Line, QLatin1Char(','), FCsvFields);
    QString reference = platform::Trim(Field(FCsvFields, c.reference).toString());
    const QString amount = platform::Trim(Field(FCsvFields, c.amount).toString());
    const QString dateText = platform::Trim(Field(FCsvFields, c.date).toString());

    ++FFSlutpost.antal;
    const QString date = YYMMDD(AdjustPaymentDate(KlarnaStrToDate(dateText)));
    if (!reference.isEmpty() && FOnConvertRefNo) {
        TAGConvertResult result = crRefNo;
        FOnConvertRefNo(FFiltyp, reference, result);
    }
    return CsvAvprickRecord(false, reference, CsvAmountToOre(amount, true, reference, FValutakurs),
                            QLatin1Char(' '), date);
}

QString TBankGiroObject::HandelsbankenLineToAvprick(const QString& Line, int DestLineNo)
{
    if (Line.startsWith(QLatin1String("Kontohavare;Konto;BIC/IBAN;Valuta;")))
        FHandelsbankenFields = Line;
    const TCsvColumns& c = CsvColumns(FHandelsbankenColumns, FHandelsbankenFields, QLatin1Char(';'), u"Referens",
                                      u"Insättning", u"Bokföringsdag", u"Valutadag", nullptr);
    SplitFields(Line, QLatin1Char(';'), FCsvFields);
    // Only deposits are payments; a withdrawal or an empty line has no deposit.
    const QString amount = Field(FCsvFields, c.amount).toString();
    if (amount.isEmpty())
        return {};
    QString reference = Field(FCsvFields, c.reference).toString();

    if (!reference.isEmpty() && QStringView(u"Referens").startsWith(reference)) {
        FFOppningspost.inlast = true;
        return CsvAvprickRecord(true, {}, TOre(), QLatin1Char(' '), YYMMDD(platform::Date()));
    }
    if (!FFOppningspost.inlast)
        return {};

    QStringView dateText = Field(FCsvFields, c.date);
    if (dateText.isEmpty())
        dateText = Field(FCsvFields, c.date2);
    const QString date =
        YYMMDD(platform::TryStrToDate(dateText.toString()).value_or(platform::kZeroDate));
    ++FFSlutpost.antal;
    if (FOnCleanupHandelsbankenRef)
        FOnCleanupHandelsbankenRef(this, reference, amount, date, DestLineNo);
    return CsvAvprickRecord(false, reference, CsvAmountToOre(amount, false, reference, FValutakurs),
                            QLatin1Char(' '), date);
}

} // namespace bgc
