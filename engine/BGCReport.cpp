// Reading a payment report line by line: the record dispatcher, and the debit and payout
// readers that count, ask for the reference's invoice number, sum the approved amounts
// and report every refused payment. A descendant that books payments overrides the two
// readers, calls these first and books a record that comes back approved.
#include "engine/BGCUtil.h"

#include "foundation/BreatheUnit.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace bgc {

namespace {

const QString kAmountPattern = QStringLiteral("# ##0.00");

// Columns of the amount, for the messages on a line whose amount cannot be read.
QString AmountText(const QString& Rad) { return platform::Trim(GetTextPart(Rad, layout::Betalningspost::belopp)); }

// Counts a debit or payout read, lets the event turn its reference into an invoice number
// and adds an approved amount to the total. A payout's amount is negative: the total is the
// net of what the report moves, signed as the reconciliation file's end record is.
template <class Record>
void Tally(Record& r, TFSlutpostTK09& counters, const TAGConvertRefNoEvent& convertRefNo, TAGSrcFileType filtyp)
{
    ++counters.antal;
    if (!r.betalningsreferens.isEmpty() && convertRefNo)
        convertRefNo(filtyp, r.betalningsreferens, r.refno_status);
    if (r.ok)
        counters.total += r.belopp;
}

} // namespace

void TBankGiroObject::FLasInBGCRapport(QStringList& Rader, TAGReadOptions Options)
{
    RunFileLines(
        Rader, std::move(Options), [this](const QString& Rad) { LasRad(Rad); }, TReportUse::Reading);
}

void TBankGiroObject::RunFileLines(QStringList& aLines, TAGReadOptions Options,
                                   const std::function<void(const QString&)>& PerLine, TReportUse Use)
{
    FOnLog = std::move(Options.LogMsgProc);
    FOnAskForDate = std::move(Options.AskForDateProc);
    FOnProgress = std::move(Options.ProgressProc);
    FOnConvertRefNo = std::move(Options.ConvertRefNoProc);
    const qsizetype title = aLines.size();
    FFiltyp = DetermineFileFormat(aLines);
    // Lines ahead of a Dibs header went in detection; the file's own numbers count them.
    const qsizetype firstLine = title - aLines.size() + 1;
    // Judged whole before any record reaches a reader: a report that does not add up is
    // neither booked nor converted.
    const std::vector<qsizetype> passOver =
        FFiltyp == sftAutoGiro ? CheckReport(aLines, Use, FOnLog) : std::vector<qsizetype>();
    FDateAdjustment = {Options.AdjustPayDate, Options.AdjustPayDateWith, 0};
    // An export read for booking must not book a payment of an amount it cannot read as 0,
    // nor on a date it cannot read.
    if (Use == TReportUse::Reading)
        CheckCsvPayments(aLines, firstLine);
    FInteBokfort = {};
    FInteBokfort.olasta = qint64(passOver.size());
    FFOppningspost.inlast = false;
    FFSlutpost.inlast = false;
    FFSlutpost.antal = 0;
    FFSlutpost.total = TOre();

    Dest = std::make_unique<QStringList>();
    struct DestGuard {
        std::unique_ptr<QStringList>& dest;
        ~DestGuard() { dest.reset(); }
    } guard{Dest};

    const int count = int(aLines.size());
    Dest->reserve(count + 1);
    auto next = passOver.begin();
    for (int i = 0; i < count; ++i) {
        if (foundation::Breathe(false) && FOnProgress)
            FOnProgress(i + 1, count);
        if (next != passOver.end() && *next == i) {
            ++next;
            continue;
        }
        PerLine(std::as_const(aLines).at(i));
        // An end record was written, or a Dibs or Klarna reader met the end of its data.
        if (FFSlutpost.inlast)
            break;
    }
    if (!FFSlutpost.inlast)
        Dest->append(AvprickSlutpost());
    if (Use == TReportUse::Converting && FOnConvertedToAvprick)
        FOnConvertedToAvprick(this, *Dest);
    aLines = std::move(*Dest);
}

void TBankGiroObject::LasRad(const QString& Rad)
{
    switch (FFiltyp) {
    case sftDibs:
        FDibs(Rad);
        return;
    case sftKlarna:
        FKlarna(Rad);
        return;
    case sftHandelsbanken:
        FHandelsbanken(Rad);
        return;
    case sftAutoGiro:
        break;
    default:
        return;
    }
    const QStringView code = QStringView(Rad).left(2);
    switch (TryReadInteger(QString::fromRawData(code.data(), code.size())).value_or(0)) {
    case 1:
        FOppningspost(Rad);
        break;
    case 9:
        FSlutpost(Rad);
        break;
    case 32:
        FUtbetalning(Rad);
        break;
    case 51:
        FOppningspostMedgivInetbank(Rad);
        break;
    case 52:
        FMedgivInetbankPost1(Rad);
        break;
    case 53:
        FMedgivInetbankInfo(Rad);
        break;
    case 54:
        FMedgivInetbankNamnAdr1(Rad);
        break;
    case 55:
        FMedgivInetbankNamnAdr2(Rad);
        break;
    case 56:
        FMedgivInetbankNamnAdr3(Rad);
        break;
    case 59:
        FSlutpostMedgivInetbank(Rad);
        break;
    case 82:
        FInbetalning(Rad);
        break;
    default:
        break;
    }
}

TFInbetalningspostTK82 TBankGiroObject::FInbetalning(const QString& Rad)
{
    TFInbetalningspostTK82 r = ReadInbetalningspost(Rad);
    Tally(r, FFSlutpost, FOnConvertRefNo, FFiltyp);
    if (r.ok || !FOnLog)
        return r;

    // An amount that cannot be read is shown as it stands, never as 0,00.
    const QString amount =
        r.beloppok ? platform::Trim(r.belopp.Format(kAmountPattern)) : AmountText(Rad);
    if (r.status.isEmpty() || r.status == QLatin1String("0"))
        FOnLog(kLogError, false,
               QStringLiteral("Beloppet \"%s\" för betalarnummer \"%s\" kan inte läsas. Betalningen har inte "
                              "lästs in."),
               {amount, r.betalarnummer});
    else
        LogRefusedDebit(FOnLog, r.status, r.betalarnummer, amount);
    return r;
}

TFUtbetalningspostTK32 TBankGiroObject::FUtbetalning(const QString& Rad)
{
    TFUtbetalningspostTK32 r = ReadUtbetalningspost(Rad);
    Tally(r, FFSlutpost, FOnConvertRefNo, FFiltyp);
    if (r.ok || !FOnLog)
        return r;

    // Untrimmed, so that the amount keeps its minus sign where the pattern puts it.
    const QString amount = r.beloppok ? r.belopp.Format(kAmountPattern) : AmountText(Rad);
    if (r.status.isEmpty() || r.status == QLatin1String("0"))
        FOnLog(kLogError, false,
               QStringLiteral("Beloppet \"%s\" för betalarnummer \"%s\" kan inte läsas. Utbetalningen har inte "
                              "lästs in."),
               {amount, r.betalarnummer});
    else if (r.status == QLatin1String("1"))
        FOnLog(kLogError, false, QStringLiteral("Täckning saknas för \"%s\", %s."), {r.betalarnummer, amount});
    else if (r.status == QLatin1String("2"))
        FOnLog(kLogError, false, QStringLiteral("AutoGirokoppling för \"%s\" saknas. Belopp %s."),
               {r.betalarnummer, amount});
    else if (r.status == QLatin1String("9"))
        FOnLog(kLogWarning, false,
               QStringLiteral("Ingen täckning för \"%s\", %s. Ytterligare försök kommer att göras."),
               {r.betalarnummer, amount});
    else
        // Refused like the others; the user must hear of it.
        FOnLog(kLogWarning, false, QStringLiteral("Okänd status \"%s\", betalarnummer \"%s\", belopp: %s."),
               {r.status, r.betalarnummer, amount});
    return r;
}

} // namespace bgc
