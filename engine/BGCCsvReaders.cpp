// The Dibs and Klarna exports read as payment reports: each payment line becomes a
// debit record whose reference the application turns into an invoice number, for the
// accounting program's binding to book. The converters to the reconciliation file read
// the same columns (BGCCsvToAvprick.cpp).
#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCCsv.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace bgc {

// Each field is a view into the caller's line, so the line must outlive the vector. Consecutive
// delimiters give an empty field: "a,,b" gives "a", "", "b". An empty line gives one empty field.
void SplitCsvFields(QStringView line, QChar delimiter, std::vector<QStringView>& fields)
{
    // Callers pass one member vector for every line, so the fields of the previous line are
    // dropped here.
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
        // Stopping when the delimiter was the last character keeps "a,b," at two fields.
        if (start >= line.size())
            return;
    }
}

QStringView CsvField(const std::vector<QStringView>& fields, int index)
{
    // A negative index (a column the header lacks) or one past the last field reads as an empty
    // field.
    return index >= 0 && size_t(index) < fields.size() ? fields[size_t(index)] : QStringView();
}

namespace {

// The text of an amount without blanks and thousand separators, with the locale's decimal
// separator.
QString AmountText(const QString& aAmount, bool aDecimalPoint)
{
    const platform::FormatSettings& fs = platform::formatSettings();
    QString text = aAmount;
    // The point becomes the decimal separator before the thousand separator is removed. With a
    // comma decimal and blank thousands, "1 234.50" becomes "1 234,50" and then "1234,50".
    if (aDecimalPoint)
        text.replace(QLatin1Char('.'), fs.decimalSeparator);
    text.remove(QLatin1Char(' '));
    text.remove(fs.thousandSeparator);
    return text;
}

// The payment date of a Dibs time stamp "dd-mm-yyyy hh:nn": the engine's date form takes
// the last two digits of the year, which a booked payment must carry in its century.
TDateTime DibsPaymentDate(const QString& S)
{
    const TDateTime d = TBankGiroObject::DibsStrToDate(S);
    int y = 0, m = 0, day = 0;
    platform::DecodeDate(d, y, m, day);
    // A zero date marks an unreadable stamp and passes through unchanged. A year of 100 or more
    // already has its century.
    if (d == platform::kZeroDate || y >= 100)
        return d;
    // Year 24, month 3, day 5 gives 2024-03-05. A combination that is no calendar day becomes the
    // zero date, so it is treated like an unreadable one.
    return platform::TryEncodeDate(2000 + y, m, day).value_or(platform::kZeroDate);
}

} // namespace

std::optional<TOre> TryCsvAmount(const QString& aAmount, bool aDecimalPoint, double aRate)
{
    const QString text = AmountText(aAmount, aDecimalPoint);
    // An empty field and a non-number both give nothing here. CsvAmountToOre tells them apart by
    // stripping the text a second time.
    if (text.isEmpty())
        return std::nullopt;
    const auto value = platform::TryStrToFloat(text, platform::formatSettings());
    if (!value)
        return std::nullopt;
    // The rate is applied in kronor before the conversion to öre. With rate 1.0, "1 234.50" is
    // 1234.50 kronor, or 123450 öre.
    return TOre::FromKronor(*value * aRate);
}

TOre CsvAmountToOre(const QString& aAmount, bool aDecimalPoint, const QString& aReference, double aRate)
{
    if (const std::optional<TOre> value = TryCsvAmount(aAmount, aDecimalPoint, aRate))
        return *value;
    // Only after the read has failed: an empty field is 0 öre, and anything else raises.
    if (AmountText(aAmount, aDecimalPoint).isEmpty())
        return {};
    throw platform::Exception(platform::Format(
        QStringLiteral("Beloppet \"%s\" för referens \"%s\" är inget tal. Filen har inte behandlats."),
        {aAmount, aReference}));
}

// Raises on the first payment line whose amount or date would not read, and names that line. The
// check covers only Dibs and Klarna files and returns at once for every other type.
void TBankGiroObject::CheckCsvPayments(const QStringList& aLines, qsizetype aFirstLine)
{
    const bool dibs = FFiltyp == sftDibs;
    if (!dibs && FFiltyp != sftKlarna)
        return;
    // One date the user chooses replaces every date of the file: then none is read.
    const bool datesRead = !FDateAdjustment.adjust || FDateAdjustment.displacement <= -0.5
                           || FDateAdjustment.displacement >= 0.5;
    // The lines the readers book: after the header, up to the empty line that ends the data.
    bool afterHeader = false;
    for (qsizetype i = 0; i < aLines.size(); ++i) {
        const QString& line = aLines.at(i);
        QString reference, amount, dateText;
        TDateTime date = platform::kZeroDate;
        if (dibs) {
            const TCsvColumns& c = DibsLine(line);
            reference = CsvField(FCsvFields, c.reference).toString();
            // On the header line, the reference column holds "Ordernr", a prefix of the literal.
            // The non-empty test matters because an empty field would be a prefix too.
            if (!reference.isEmpty() && QStringView(u"Ordernr,").startsWith(reference)) {
                afterHeader = true;
                continue;
            }
            // Unlike Klarna, a Dibs file ends only at a truly empty line, not at one of blanks.
            if (afterHeader && line.isEmpty())
                return;
            amount = CsvField(FCsvFields, c.amount).toString();
            QStringView d = CsvField(FCsvFields, c.date);
            // When the first date column is empty, the second one is used, as in FDibs.
            if (d.isEmpty())
                d = CsvField(FCsvFields, c.date2);
            dateText = d.toString();
            date = DibsPaymentDate(dateText);
        } else {
            bool header = false;
            const TCsvColumns& c = KlarnaHeader(line, header);
            if (header) {
                afterHeader = true;
                continue;
            }
            if (afterHeader && platform::Trim(line).isEmpty())
                return;
            // KlarnaHeader does not split the line, unlike DibsLine, so the split is done here.
            SplitCsvFields(line, QLatin1Char(','), FCsvFields);
            reference = platform::Trim(CsvField(FCsvFields, c.reference).toString());
            amount = platform::Trim(CsvField(FCsvFields, c.amount).toString());
            dateText = platform::Trim(CsvField(FCsvFields, c.date).toString());
            date = KlarnaStrToDate(dateText);
            // The check skips a line with no reference, because FKlarna logs it instead of
            // raising.
            if (reference.isEmpty())
                continue;  // not booked: its reader tells the user
        }
        if (!afterHeader)
            continue;
        const qint64 lineNo = aFirstLine + i;
        // The amount is tested with a decimal point and rate 1.0, as ReadCsvPayment reads it. An
        // empty amount is refused here, although CsvAmountToOre would book it as 0.
        if (!TryCsvAmount(amount, true, 1.0)) {
            if (AmountText(amount, true).isEmpty())
                throw platform::Exception(platform::Format(
                    QStringLiteral("Beloppet saknas för referens \"%s\" på rad %d. Filen har inte lästs in."),
                    {reference, lineNo}));
            throw platform::Exception(platform::Format(
                QStringLiteral("Beloppet \"%s\" för referens \"%s\" på rad %d är inget tal. Filen har inte lästs in."),
                {amount, reference, lineNo}));
        }
        // A zero date is the only sign that the date text could not be read.
        if (!datesRead || date != platform::kZeroDate)
            continue;
        if (dateText.isEmpty())
            throw platform::Exception(platform::Format(
                QStringLiteral("Datum saknas för referens \"%s\" på rad %d. Filen har inte lästs in."),
                {reference, lineNo}));
        throw platform::Exception(platform::Format(
            QStringLiteral("Datumet \"%s\" för referens \"%s\" på rad %d kan inte läsas. Filen har inte lästs in."),
            {dateText, reference, lineNo}));
    }
}

const TBankGiroObject::TCsvColumns& TBankGiroObject::DibsLine(const QString& Line)
{
    // The latest header line is kept. Every following line has its column positions looked up
    // against it.
    if (Line.startsWith(QLatin1String("Ordernr,")))
        FDibsFields = Line;
    const TCsvColumns& c = CsvColumns(FDibsColumns, FDibsFields, QLatin1Char(','), u"Ordernr", u"Belopp",
                                      u"Tidpunkt för auktorisation", u"Debiteringstidpunkt",
                                      u"Tidpunkt för återbetalning");
    // The split fills the shared FCsvFields member, which callers read right after this call. The
    // next call overwrites it.
    SplitCsvFields(Line, QLatin1Char(','), FCsvFields);
    return c;
}

const TBankGiroObject::TCsvColumns& TBankGiroObject::KlarnaHeader(const QString& Line, bool& aHeader)
{
    // The Klarna header is recognised by its first name followed by a comma and a blank. It is
    // trimmed before it is kept.
    aHeader = Line.startsWith(QLatin1String("Ordernummer, "));
    if (aHeader)
        FKlarnaFields = platform::Trim(Line);
    return CsvColumns(FKlarnaColumns, FKlarnaFields, QLatin1Char(','), u"Fakturanummer", u"Belopp", u"Datum", nullptr,
                      nullptr);
}


TFInbetalningspostTK82 TBankGiroObject::ReadCsvPayment(const QString& aReference, const QString& aAmount, bool aRefund,
                                                       TDateTime aDate)
{
    // The steps run in a fixed order. The date may prompt the user or raise. The count then grows
    // even if the amount later raises. The converter may change the status away from crRefNo.
    TFInbetalningspostTK82 r;
    r.tk = 82;
    r.betalningsreferens = aReference;
    r.refno_status = crRefNo;
    r.forfallodag = AdjustPaymentDate(aDate);
    ++FFSlutpost.antal;
    // An empty reference is never offered to the converter, so its status stays crRefNo.
    if (!r.betalningsreferens.isEmpty() && FOnConvertRefNo)
        FOnConvertRefNo(FFiltyp, r.betalningsreferens, r.refno_status);
    // Read after the reference, so that a refused amount names the payment's reference.
    TOre belopp = CsvAmountToOre(aAmount, true, aReference, 1.0);
    if (aRefund)
        belopp = -belopp;
    r.belopp = belopp;
    r.beloppok = true;
    r.ok = true;
    FFSlutpost.total = CheckedSum(FFSlutpost.total, belopp);
    return r;
}

TFInbetalningspostTK82 TBankGiroObject::FDibs(const QString& Rad)
{
    const TCsvColumns& c = DibsLine(Rad);
    const QString reference = CsvField(FCsvFields, c.reference).toString();

    // The default record has no payment code, so the TAdkBankGiro overrides never queue it. Code 1
    // marks the header.
    TFInbetalningspostTK82 none;
    if (!reference.isEmpty() && QStringView(u"Ordernr,").startsWith(reference)) {
        FFOppningspost.inlast = true;
        none.tk = 1;
        return none;
    }
    // An empty line after the header ends the data and marks the end record as read.
    if (FFOppningspost.inlast && Rad.isEmpty()) {
        FFSlutpost.inlast = true;
        return none;
    }
    // Nothing above the header is a payment.
    if (!FFOppningspost.inlast)
        return none;

    QStringView dateText = CsvField(FCsvFields, c.date);
    if (dateText.isEmpty())
        dateText = CsvField(FCsvFields, c.date2);
    // Any text in the refund-time column makes the line a refund.
    const bool refund = !CsvField(FCsvFields, c.refund).isEmpty();
    return ReadCsvPayment(reference, CsvField(FCsvFields, c.amount).toString(), refund,
                          DibsPaymentDate(dateText.toString()));
}

TFInbetalningspostTK82 TBankGiroObject::FKlarna(const QString& Rad)
{
    bool header = false;
    const TCsvColumns& c = KlarnaHeader(Rad, header);
    TFInbetalningspostTK82 none;
    if (header) {
        FFOppningspost.inlast = true;
        none.tk = 1;
        return none;
    }
    if (FFOppningspost.inlast && platform::Trim(Rad).isEmpty()) {
        FFSlutpost.inlast = true;
        return none;
    }
    if (!FFOppningspost.inlast)
        return none;

    SplitCsvFields(Rad, QLatin1Char(','), FCsvFields);
    const QString reference = platform::Trim(CsvField(FCsvFields, c.reference).toString());
    const QString amount = platform::Trim(CsvField(FCsvFields, c.amount).toString());
    if (reference.isEmpty()) {
        // Without an invoice number there is nothing to book it on: the user must hear of it.
        ++FFSlutpost.antal;
        NotBooked(TryCsvAmount(amount, true, 1.0).value_or(TOre()), kLogWarning,
                  QStringLiteral("En betalning på %s saknar fakturanummer och har inte lästs in."), {amount});
        return none;
    }
    return ReadCsvPayment(reference, amount, false,
                          KlarnaStrToDate(platform::Trim(CsvField(FCsvFields, c.date).toString())));
}

TFInbetalningspostTK82 TAdkBankGiro::FDibs(const QString& Rad)
{
    TFInbetalningspostTK82 r = TBankGiroObject::FDibs(Rad);
    // Only payment records with code 10 or more are handed on, which excludes the header (code 1)
    // and skipped lines. AddInbetalning queues them or logs why they were not booked.
    if (r.tk >= 10)
        AddInbetalning(r);
    return r;
}

TFInbetalningspostTK82 TAdkBankGiro::FKlarna(const QString& Rad)
{
    TFInbetalningspostTK82 r = TBankGiroObject::FKlarna(Rad);
    if (r.tk >= 10)
        AddInbetalning(r);
    return r;
}

} // namespace bgc
