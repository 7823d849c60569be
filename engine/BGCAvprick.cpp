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

// Columns first to last of a line, without a copy; a short line gives what it has.
QStringView Cols(const QString& line, int first, int last)
{
    const qsizetype n = line.size();
    if (first > n)
        return {};
    return QStringView(line).mid(first - 1, std::min<qsizetype>(last, n) - first + 1);
}

std::optional<qint64> ReadInt(QStringView v)
{
    // The one integer rule of the bank columns, on the line's own characters.
    return TryReadInteger(QString::fromRawData(v.data(), v.size()));
}

// Writes at most the field's width of v from column first on.
void Put(QChar* record, int first, int last, QStringView v)
{
    const qsizetype n = std::min<qsizetype>(v.size(), last - first + 1);
    std::copy_n(v.data(), n, record + first - 1);
}

void Put(QChar* record, int first, int last, QLatin1String v)
{
    const qsizetype n = std::min<qsizetype>(v.size(), last - first + 1);
    for (qsizetype i = 0; i < n; ++i)
        record[first - 1 + i] = QLatin1Char(v[i]);
}

// A payer number in decimal, zeros in front up to ten characters; a longer number keeps
// its first ten.
void PutPayerNumber(QChar* record, int first, qint64 number)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, number);
    const int len = int(res.ptr - buf);
    const int zeros = std::max(0, 10 - len);
    for (int i = 0; i < zeros; ++i)
        record[first - 1 + i] = QLatin1Char('0');
    for (int i = 0; i < 10 - zeros; ++i)
        record[first - 1 + zeros + i] = QLatin1Char(buf[i]);
}

} // namespace

void TBankGiroObject::ConvertToAvprick(QStringList& aLines, const QString& aBGNo, bool AdjustPayDate,
                                       TDateTime AdjustPayDateWith, TAskDateEvent AskForDateProc,
                                       TAGLogEvent LogMsgProc, TAGProgressEvent ProgressProc,
                                       TAGConvertRefNoEvent ConvertRefNoProc)
{
    setBGNo(aBGNo);
    RunFileLines(aLines, AdjustPayDate, AdjustPayDateWith, std::move(AskForDateProc), std::move(LogMsgProc),
                 std::move(ProgressProc), std::move(ConvertRefNoProc),
                 [this](const QString& Line) {
                     QString converted = ConvertLineToAvprick(Line, int(Dest->size()));
                     if (!converted.isEmpty())
                         Dest->append(std::move(converted));
                 },
                 true);
}

QString TBankGiroObject::ConvertLineToAvprick(const QString& Line, int DestLineNo)
{
    switch (FFiltyp) {
    case sftAutoGiro:
        switch (ReadInt(Cols(Line, 1, 2)).value_or(0)) {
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

QString TBankGiroObject::AvprickOppningspost(const QString& Line)
{
    FFOppningspost.tk = 1;
    FFOppningspost.inlast = true;
    FFOppningspost.mottagarensbg = GetTextPart(Line, 69, 78);

    QString record = BlankRecord();
    QChar* r = record.data();
    Put(r, 1, 2, QLatin1String("11"));
    Put(r, 3, 12, FFOppningspost.mottagarensbg);
    Put(r, 13, 18, Cols(Line, 5, 10));  // the report's date without its century
    Put(r, 19, 40, QLatin1String("BLANKETTBETALNINGAR"));
    Put(r, 47, 47, QLatin1String("4"));
    Put(r, 60, 62, FValuta);
    return record;
}

QString TBankGiroObject::AvprickBetalning(const QString& Line)
{
    // Every payment record read counts; only the converted ones add to the total.
    ++FFSlutpost.antal;

    const QStringView datum = Cols(Line, 5, 10);
    const QStringView betalarnummer = Cols(Line, 16, 31);
    const QStringView belopp = Cols(Line, 32, 43);
    const QStringView mottagarensbg = Cols(Line, 44, 53);
    const QStringView referens = Cols(Line, 54, 69);
    const QStringView status = Cols(Line, 80, 80).trimmed();
    // Twelve characters or nothing: a cut line must not pass for a smaller amount.
    std::optional<qint64> ore;
    if (belopp.size() == 12)
        ore = ReadInt(belopp);
    const bool payout = ReadInt(Cols(Line, 1, 2)) == 32;

    if (!status.isEmpty() && status != QLatin1String("0")) {
        if (FOnLog) {
            const QString payer = QString::number(ReadInt(betalarnummer).value_or(0));
            const QString amount = ore ? platform::FormatFloat(QStringLiteral("0.00"), double(*ore) / 100.0)
                                       : platform::Trim(belopp.toString());
            LogRefusedDebit(FOnLog, status.toString(), payer, amount);
        }
        return {};
    }

    if (!ore)
        throw platform::Exception(platform::Format(
            QStringLiteral("Beloppet \"%s\" för betalarnummer \"%s\" är inget belopp i öre. Filen har inte "
                           "konverterats."),
            {belopp.toString(), betalarnummer.toString()}));

    QString record = BlankRecord();
    QChar* r = record.data();
    Put(r, 1, 2, QLatin1String("01"));
    Put(r, 3, 12, mottagarensbg);
    PutPayerNumber(r, 13, ReadInt(betalarnummer).value_or(0));
    Put(r, 23, 28, datum);
    Put(r, 29, 53, referens);
    Put(r, 54, 65, belopp);
    if (payout)
        r[65] = QLatin1Char('-');
    const qint64 amount = ore.value_or(0);
    FFSlutpost.total += payout ? -amount : amount;
    return record;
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
    if (ZeroPad(8, end.antal).size() > 8 || ZeroPad(12, end.total).size() > 12)
        throw platform::Exception(platform::Format(
            QStringLiteral("Antalet betalningar (%d) eller summan (%d öre) ryms inte i slutposten. Filen har "
                           "inte konverterats."),
            {end.antal, end.total}));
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
