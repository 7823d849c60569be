// Conversion of bank files to the accounting program's automatic-reconciliation file: an
// opening record (code 11), one payment record per payment (code 01) and an end record
// (code 29), each 80 columns.
#include "engine/BGCUtil.h"

#include "foundation/BreatheUnit.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>

namespace bgc {

namespace {

// The columns of a field of a line, without a copy; a short line gives what it has.
QStringView Cols(const QString& line, const TRecordField& f)
{
    const qsizetype n = line.size();
    if (f.first > n)
        return {};
    return QStringView(line).mid(f.first - 1, std::min<qsizetype>(f.last, n) - f.first + 1);
}

std::optional<qint64> ReadInt(QStringView v)
{
    // The one integer rule of the bank columns, on the line's own characters.
    return TryReadInteger(QString::fromRawData(v.data(), v.size()));
}

// Writes at most the field's width of v from its first column on.
void Put(QChar* record, const TRecordField& f, QStringView v)
{
    const qsizetype n = std::min<qsizetype>(v.size(), f.width());
    std::copy_n(v.data(), n, record + f.first - 1);
}

void Put(QChar* record, const TRecordField& f, QLatin1String v)
{
    const qsizetype n = std::min<qsizetype>(v.size(), f.width());
    for (qsizetype i = 0; i < n; ++i)
        record[f.first - 1 + i] = QLatin1Char(v[i]);
}

// A number in decimal, zeros in front up to the field's width; a longer number keeps its
// first digits.
void PutNumber(QChar* record, const TRecordField& f, qint64 number)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, number);
    const int len = int(res.ptr - buf);
    const int width = f.width();
    const int zeros = std::max(0, width - len);
    for (int i = 0; i < zeros; ++i)
        record[f.first - 1 + i] = QLatin1Char('0');
    for (int i = 0; i < width - zeros; ++i)
        record[f.first - 1 + zeros + i] = QLatin1Char(buf[i]);
}

} // namespace

void TBankGiroObject::ConvertToAvprick(QStringList& aLines, const QString& aBGNo, TAGReadOptions Options)
{
    setBGNo(aBGNo);
    RunFileLines(
        aLines, std::move(Options),
        [this](const QString& Line) {
            QString converted = ConvertLineToAvprick(Line, int(Dest->size()));
            if (!converted.isEmpty())
                Dest->append(std::move(converted));
        },
        TReportUse::Converting);
}

QString TBankGiroObject::ConvertLineToAvprick(const QString& Line, int DestLineNo)
{
    switch (FFiltyp) {
    case sftAutoGiro:
        switch (ReadInt(Cols(Line, layout::Betalningspost::tk)).value_or(0)) {
        case 1:
            return AvprickOppningspost(Line);
        case 9:
            // The report's own counts are not used: the end record is built from ours.
            return AvprickSlutpost();
        case 32:
        case 82:
            return AvprickBetalning(Line);
        default:
            return {};
        }
    case sftDibs:
        return DibsLineToAvprick(Line, DestLineNo);
    case sftKlarna:
        return KlarnaLineToAvprick(Line, DestLineNo);
    case sftHandelsbanken:
        return HandelsbankenLineToAvprick(Line, DestLineNo);
    default:
        return {};
    }
}

QString TBankGiroObject::AvprickOpeningRecord(QStringView aBG, QStringView aDate) const
{
    using L = layout::AvprickOppningspost;
    QString record = BlankRecord();
    QChar* r = record.data();
    Put(r, L::tk, QLatin1String("11"));
    Put(r, L::bankgironummer, aBG);
    Put(r, L::datum, aDate);
    Put(r, L::rubrik, QLatin1String("BLANKETTBETALNINGAR"));
    Put(r, L::typ, QLatin1String("4"));
    Put(r, L::valuta, FValuta);
    return record;
}

QString TBankGiroObject::AvprickPaymentRecord(QStringView aBG, qint64 aPayer, QStringView aDate, QStringView aRef,
                                              QStringView aAmount, bool aOut)
{
    using L = layout::AvprickBetalning;
    QString record = BlankRecord();
    QChar* r = record.data();
    Put(r, L::tk, QLatin1String("01"));
    Put(r, L::bankgironummer, aBG);
    PutNumber(r, L::betalarnummer, aPayer);
    Put(r, L::datum, aDate);
    Put(r, L::referens, aRef);
    Put(r, L::belopp, aAmount);
    if (aOut)
        Put(r, L::tecken, QLatin1String("-"));
    return record;
}

QString TBankGiroObject::AvprickOppningspost(const QString& Line)
{
    // The date and the bankgiro number stand where the record's own layout puts them.
    const TOpening opening = ReadOpening(Line);
    FFOppningspost.tk = 1;
    FFOppningspost.inlast = true;
    FFOppningspost.mottagarensbg = opening.bankgiro;
    // The report's date without its century.
    return AvprickOpeningRecord(FFOppningspost.mottagarensbg, QStringView(opening.skrivdag).mid(2));
}

QString TBankGiroObject::AvprickBetalning(const QString& Line)
{
    using L = layout::Betalningspost;
    // Every payment record read counts; only the converted ones add to the total.
    ++FFSlutpost.antal;

    const TRecordField yymmdd{"betalningsdag", L::betalningsdag.first + 2, L::betalningsdag.last, TFieldKind::Date};
    const QStringView betalarnummer = Cols(Line, L::betalarnummer);
    const QStringView belopp = Cols(Line, L::belopp);
    const QStringView status = Cols(Line, L::status).trimmed();
    const std::optional<TOre> ore = ReadBelopp(Line);
    const bool payout = ReadInt(Cols(Line, L::tk)) == 32;

    if (!status.isEmpty() && status != QLatin1String("0")) {
        if (FOnLog) {
            const QString payer = QString::number(ReadInt(betalarnummer).value_or(0));
            const QString amount = ore ? ore->Format(QStringLiteral("0.00")) : platform::Trim(belopp.toString());
            LogRefusedDebit(FOnLog, status.toString(), payer, amount);
        }
        return {};
    }

    if (!ore)
        throw platform::Exception(platform::Format(
            QStringLiteral("Beloppet \"%s\" för betalarnummer \"%s\" är inget belopp i öre. Filen har inte "
                           "konverterats."),
            {belopp.toString(), betalarnummer.toString()}));

    FFSlutpost.total += payout ? -*ore : *ore;
    return AvprickPaymentRecord(Cols(Line, L::bankgironummer), ReadInt(betalarnummer).value_or(0), Cols(Line, yymmdd),
                                Cols(Line, L::referens), belopp, payout);
}

QString TBankGiroObject::AvprickSlutpost()
{
    FFSlutpost.tk = 29;
    FFSlutpost.mottagarensbg = FBGNo;
    FFSlutpost.inlast = true;
    TTSlutpostTK09 end;
    end.tk = 29;
    end.mottagarensbg = FBGNo;
    end.antal = FFSlutpost.antal;
    end.total = FFSlutpost.total;
    // A cut count or total would reconcile against wrong figures.
    using L = layout::AvprickSlutpost;
    if (ZeroPad(L::antal.width(), end.antal).size() > L::antal.width()
        || ZeroPad(L::total.width(), end.total.Ore()).size() > L::total.width())
        throw platform::Exception(platform::Format(
            QStringLiteral("Antalet betalningar (%d) eller summan (%d öre) ryms inte i slutposten. Filen har "
                           "inte konverterats."),
            {end.antal, end.total.Ore()}));
    return SlutpostLine(end);
}

TDateTime TBankGiroObject::AdjustPaymentDate(TDateTime aDate)
{
    if (!FDateAdjustment.adjust)
        return aDate;
    const TDateTime displacement = FDateAdjustment.displacement;
    if (displacement <= -0.5 || displacement >= 0.5)
        return aDate + displacement;
    // No displacement: one date for every payment, asked for once.
    if (FDateAdjustment.newdate < 1.0) {
        if (FOnAskForDate)
            FOnAskForDate(FDateAdjustment.newdate);
        if (FDateAdjustment.newdate < 1.0)
            throw platform::Exception(QStringLiteral(
                "Ingen betalningsdag angavs, så betalningarna kan inte få något datum. Filen har inte behandlats."));
    }
    return FDateAdjustment.newdate;
}

} // namespace bgc
