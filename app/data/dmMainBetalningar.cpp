// TData: reading payment reports ("Läs in betalningar") and converting them to the
// accounting program's automatic-reconciliation file, with the currency and payment-date
// questions and the lookup that turns a payment reference into an invoice number.
#include "app/data/dmMain.h"
#include "app/data/CompanyIdentity.h"
#include "app/data/FileJournal.h"
#include "app/data/UnfinishedFile.h"

#include "app/data/PayeeCheck.h"
#include "app/data/PaymentJournal.h"
#include "app/data/ReferenceLookahead.h"
#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCRecords.h"
#include "engine/BGCReportCheck.h"
#include "foundation/BreatheUnit.h"
#include "foundation/DateUtil.h"
#include "foundation/StrUtil.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace app {

using platform::TClientDataSet;
using platform::TField;

namespace {

const QString kOrdernrfalt = QStringLiteral("Ordernrfalt");
const QString kOrdernrRegExp = QStringLiteral("Ordernr RegExp");

// The lookups name a column of the order table from the settings' own list; anything else
// never reaches the SQL text.
bool isColumnName(const QString& s)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(s).hasMatch();
}

QString setting(const TClientDataSet& ds, const QString& name)
{
    return ds.FieldByName(name)->AsString();
}

bool isInteger(const QString& s)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    return integer.match(s).hasMatch();
}

// Files whose payments the accounting program reads itself, after their references have
// been checked here: what the file is, for the message that refuses to read or convert it.
std::optional<QString> paymentFileOfAdmin(bgc::TAGSrcFileType aType)
{
    switch (aType) {
    case bgc::sftBGMAX:
        return QString::fromUtf8("en BGMAX-fil från Bankgirot");
    case bgc::sftTotalIn:
        return QString::fromUtf8("en Total-IN-fil från Nordea");
    case bgc::sftAvprick:
        return QString::fromUtf8("en fil för Automatisk avprickning i Visma Administration");
    default:
        return std::nullopt;
    }
}

// Why a file of this type is neither read nor converted here; none for the types that are.
std::optional<QString> notAPaymentReport(bgc::TAGSrcFileType aType, const QString& aFile)
{
    if (const std::optional<QString> what = paymentFileOfAdmin(aType))
        return platform::Format(
            QString::fromUtf8("Filen \"%s\" är %s. Dess betalningar bokförs inte av AutoGiro utan läses in i Visma "
                              "Administration: kontrollera referenserna i den med \"Kontrollera referenser i fil\" och "
                              "läs sedan in den i Visma Administration. Filen ligger kvar."),
            {aFile, *what});
    if (aType == bgc::sftSQLResult)
        return platform::Format(QString::fromUtf8("Filen \"%s\" innehåller \"%s\", som AutoGiro varken läser in eller "
                                                  "konverterar. Filen ligger kvar."),
                                {aFile, bgc::AGSrcFileTypeText[aType]});
    return std::nullopt;
}

// A report for another bankgiro number than the company's (a bureau's folders hold several
// companies' reports) would book its payments on this company's invoices of the same
// numbers: the user is asked once, and only a yes reads it. A file whose opening record is
// no report's (the whole-file check refuses it) is not asked about; a company without a
// number reads no report (ProcessReportFile).
bool readForAnotherBankgiro(TData& aData, const QStringList& aLines, const QString& aOurs, const QString& aFile,
                            bool aConvert)
{
    const auto first = std::find_if(aLines.begin(), aLines.end(), [](const QString& l) { return !l.trimmed().isEmpty(); });
    if (first == aLines.end())
        return true;
    const bgc::TOpening opening = bgc::ReadOpening(*first);
    if (opening.kind != bgc::TOpeningKind::Report || OtherPayees({opening.bankgiro}, aOurs).isEmpty())
        return true;
    const QString theirs = bgc::BankgiroText(opening.bankgiro);
    const QString ours = bgc::BankgiroText(aOurs);
    const QString question = platform::Format(
        QString::fromUtf8("Filen \"%s\" är en rapport för bankgironummer %s, men \"Vårt Bankgironr\" i inställningarna "
                          "är %s. Rapporten kan höra till ett annat företag, och dess betalningar skulle då bokföras på "
                          "det här företagets fakturor med samma nummer.\r\n\r\nVill du ändå %s filen?"),
        {aFile, theirs, ours, aConvert ? QString::fromUtf8("konvertera") : QString::fromUtf8("läsa in")});
    if (ReadForOtherPayee(aData, question,
                          platform::Format(QString::fromUtf8("Filen \"%s\" för bankgironummer %s läses in trots att "
                                                             "\"Vårt Bankgironr\" är %s."),
                                           {QFileInfo(aFile).fileName(), theirs, ours})))
        return true;
    aData.DoLogMessage(kLogWarning, false,
                       QString::fromUtf8("Filen \"%s\" är en rapport för bankgironummer %s, inte för \"Vårt "
                                         "Bankgironr\" %s. Den har inte lästs in och ligger kvar."),
                       {QFileInfo(aFile).fileName(), theirs, ours});
    return false;
}

} // namespace

std::unique_ptr<TClientDataSet> CreateValutaOmvCD()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("ValutaOmvCD"));
    ds->AddField(QStringLiteral("Valutakod"), platform::ftString, 10);
    ds->AddField(QStringLiteral("Valuta"), platform::ftString, 50);
    ds->AddField(QStringLiteral("Kurs_Admin"), platform::ftFloat)
        ->SetDisplayLabel(QStringLiteral("Valutakurs i Visma Administration"));
    ds->AddField(QStringLiteral("Kurs"), platform::ftFloat);
    ds->AddField(QStringLiteral("AnvandPaAlla"), platform::ftBoolean)
        ->SetDisplayLabel(QStringLiteral("Använd för alla filer"));
    ds->CreateDataSet();
    return ds;
}

void TData::createReportComponents()
{
    FRefNoLookupQ.SetName(QStringLiteral("RefNoLookupQ"));
    FRefNoLookupQ.SetConnection(&FOdbcDb);
    FKlarnaRefnoLookupQ.SetName(QStringLiteral("KlarnaRefnoLookupQ"));
    FKlarnaRefnoLookupQ.SetConnection(&FOdbcDb);

    FValutorQ.SetName(QStringLiteral("ValutorQ"));
    FValutorQ.SetConnection(&FGemensammaFilerDb);
    FValutorQ.SetSQL({QStringLiteral("select"), QStringLiteral("  valutakod,"), QStringLiteral("  land,"),
                      QStringLiteral("  koep"), QString(), QStringLiteral("from"), QStringLiteral("  valuta"), QString(),
                      QStringLiteral("where"), QStringLiteral("  iso"), QString(), QStringLiteral("order by"),
                      QStringLiteral("  land,"), QStringLiteral("  valutakod")});
    FValutaOmvCD = CreateValutaOmvCD();

    FRefWashing.SetName(QStringLiteral("RefWashing"));
    const struct {
        const char* name;
        platform::TFieldType type;
        int size;
        const char* label;
        int width;   // 0: hidden
    } fields[] = {
        {"OrgRef", platform::ftWideString, 1024, "Originalreferens", 40},
        {"Ref", platform::ftWideString, 100, "Referens", 30},
        {"Belopp", platform::ftWideString, 20, nullptr, 15},
        {"Datum", platform::ftWideString, 20, nullptr, 15},
        {"Ok", platform::ftBoolean, 0, nullptr, 0},
        {"LineNo", platform::ftInteger, 0, nullptr, 0},
    };
    for (const auto& f : fields) {
        TField* field = FRefWashing.AddField(QString::fromLatin1(f.name), f.type, f.size);
        if (f.label)
            field->SetDisplayLabel(QString::fromUtf8(f.label));
        if (f.width)
            field->SetDisplayWidth(f.width);
        else
            field->SetVisible(false);
    }
    FRefWashing.CreateDataSet();
}

// ---- Checks ---------------------------------------------------------------------------

bool TData::CheckFileContents(const QString& aFile, bgc::TAGFileContains aExpects, bool aRaiseOnMissmatch)
{
    const bgc::TAGFileContains contains = FBG->FileContains(aFile);
    if (contains == aExpects && aExpects == bgc::agcBetalningsinformation)
        if (const std::optional<QString> why = notAPaymentReport(FBG->Filtyp(), aFile)) {
            if (aRaiseOnMissmatch)
                throw platform::Exception(*why);
            return false;
        }
    if (contains == aExpects || !aRaiseOnMissmatch)
        return contains == aExpects;
    // A file the detection finds nothing in is no file of another kind: a missing, empty
    // or unknown file is named as what it is.
    QString text = bgc::AGFileContainsText[contains];
    if (contains == bgc::agcOkand)
        text = bgc::AGSrcFileTypeText[FBG->DetermineFileFormat(aFile)];
    if (contains == bgc::agcOkand && FBG->Filtyp() == bgc::sftAutoGiro) {
        if (!QFileInfo(aFile).isFile())
            throw platform::Exception(
                platform::Format(QString::fromUtf8("Filen som valts \"%s\" finns inte."), {aFile}));
        const QStringList lines = platform::LoadLinesFromFile(aFile);
        if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
            throw platform::Exception(platform::Format(QString::fromUtf8("Filen som valts \"%s\" är tom."), {aFile}));
        // An Autogiro record begins with its two-digit transaction code.
        const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const QString& l) { return l.size() >= 2 && digit(l[0]) && digit(l[1]); }))
            throw platform::Exception(platform::Format(
                QString::fromUtf8("Filen som valts \"%s\" innehåller inget som programmet känner igen; programmet "
                                  "förväntade sig \"%s\"."),
                {aFile, bgc::AGFileContainsText[aExpects]}));
    }
    throw platform::Exception(platform::Format(
        QString::fromUtf8("Filen som valts \"%s\" innehåller \"%s\" medan programmet förväntade sig \"%s\""),
        {aFile, text, bgc::AGFileContainsText[aExpects]}));
}

bool TData::CheckInbetPaymentTerms()
{
    adk::TAdkDataSet& ds = *FAdkBetalsatt;
    if (!ds.Active())
        ds.MakeOpen();
    const QString wanted = setting(FAutoGiroInstallningar, QStringLiteral("Betalsatt"));
    const TField* key = ds.Fields(0);
    for (ds.First(); !ds.Eof(); ds.Next())
        if (key->AsString().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- Questions ------------------------------------------------------------------------

bool TData::AskCurrency(const QString& aStdValuta)
{
    TClientDataSet& ds = *FValutaOmvCD;
    if (!ds.IsEmpty() && ds.FieldByName(QStringLiteral("AnvandPaAlla"))->AsBoolean())
        return true;
    return CurrencyDialog && CurrencyDialog(aStdValuta);
}

void TData::PromptPaymentDate(platform::TDateTime& aDate)
{
    platform::InputRequest r;
    r.caption = QStringLiteral("Ange betalningsdag");
    r.prompt = QStringLiteral("Betalningsdag");
    const std::optional<QString> answer = platform::dialogService().input(r);
    // No date given: the engine stops the file rather than book it on any date.
    if (!answer || platform::Trim(*answer).isEmpty()) {
        aDate = 0;
        return;
    }
    aDate = foundation::StringToDateCurrent(platform::Trim(*answer), platform::Now());
}

// ---- One report -------------------------------------------------------------------------

void TData::BeginReportRun()
{
    TClientDataSet& ds = *FValutaOmvCD;
    ds.EmptyDataSet();
    ds.Append();
    ds.Post();
    FRefWashing.EmptyDataSet();
}

void TData::EndReportRun()
{
    FKlarnaRefnoLookupQ.Close();
    FKlarnaIndex.clear();
}

bool TData::ConsumeAGReport(const QString& Src, const QString& Dst, const TProgressFunc& DisplayProgress,
                            bool ConvertToAvpricFile)
{
    if (!CheckInbetPaymentTerms()) {
        DoLogMessage(kLogError, false,
                     QString::fromUtf8("Betalsättet \"%s\" som angetts i \"Betalsätt\" i inställningarna är felaktigt."),
                     {setting(FAutoGiroInstallningar, QStringLiteral("Betalsatt"))});
        DoLogMessage(kLogHeading, false,
                     QString::fromUtf8("Gå till \"Företagsunderhåll\", \"Företagsinställningar\", \"In- och "
                                       "utbetalningar\", \"Inbetalningar\" "));
        DoLogMessage(kLogHeading, false,
                     QString::fromUtf8("och välj ett korrekt betalsätt för \"Betalsätt för återrapportering Bankgiro\"."));
        return false;
    }
    DoLogMessage(kLogHeading, false,
                 ConvertToAvpricFile ? QStringLiteral("--- Konvertering till Automatisk avprickning ---")
                                     : QStringLiteral("--- Läser in kundinbetalningar ---"));
    try {
        QStringList lines = platform::LoadLinesFromFile(Src);
        bgc::TAdkBankGiro& bg = *FBG;
        // Told apart before anything is asked, read or written: a file read by the accounting
        // program itself is refused, a report for another bankgiro number asked about.
        QStringList probe = lines;
        const bgc::TAGSrcFileType type = bg.DetermineFileFormat(probe);
        if (const std::optional<QString> why = notAPaymentReport(type, Src))
            throw platform::Exception(*why);
        if (type == bgc::sftAutoGiro
            && !readForAnotherBankgiro(*this, lines, setting(FAutoGiroInstallningar, QStringLiteral("BankGironr")), Src,
                                       ConvertToAvpricFile))
            return false;
        bg.setKundInbetBetKod(setting(FAutoGiroInstallningar, QStringLiteral("Betalsatt")));
        bg.setValutakurs(1.0);
        if (AskCurrency(QStringLiteral("SEK"))) {
            const double rate = FValutaOmvCD->FieldByName(QStringLiteral("Kurs"))->AsFloat();
            // A rate of nothing would turn every amount into 0.
            if (!(rate > 0))
                throw platform::Exception(platform::Format(
                    QString::fromUtf8("Valutakursen \"%s\" kan inte användas."),
                    {FValutaOmvCD->FieldByName(QStringLiteral("Kurs"))->AsString()}));
            bg.setValutakurs(rate);
        }
        const bool adjust = FDibsInstallningar.FieldByName(QStringLiteral("Justera betdag"))->AsBoolean();
        const platform::TDateTime adjustWith = FDibsInstallningar.FieldByName(QStringLiteral("Flytta betdag"))->AsInteger();
        bgc::TAGReadOptions options;
        options.AdjustPayDate = adjust;
        options.AdjustPayDateWith = adjustWith;
        options.AskForDateProc = [this](platform::TDateTime& aDate) { PromptPaymentDate(aDate); };
        options.LogMsgProc = [this](bgc::TAGLogType MsgType, bool UpdateLastMsg, const QString& Msg,
                                    const platform::FmtArgs& Args) { DoLogMessage(MsgType, UpdateLastMsg, Msg, Args); };
        options.ConvertRefNoProc = [this](bgc::TAGSrcFileType aFileType, QString& aRefNo,
                                          bgc::TAGConvertResult& ConvResult) {
            OnRefNoConvert(aFileType, aRefNo, ConvResult);
        };
        // The lookups run ahead while the file is read, and end with its reading.
        lookAheadForReferences(type, lines);
        struct EndLookahead {
            std::unique_ptr<TReferenceLookahead>& ahead;
            ~EndLookahead() { ahead.reset(); }
        } endLookahead{FRefNoLookahead};
        if (ConvertToAvpricFile) {
            // References recorded by a conversion that failed belong to no file.
            FRefWashing.EmptyDataSet();
            bg.ConvertToAvprick(lines, setting(FAutoGiroInstallningar, QStringLiteral("BankGironr")), std::move(options));
            FLastAdminFile = saveForAdmin(Dst, lines);
        } else {
            bg.FLasInBGCRapport(lines, std::move(options));
        }
        foundation::Breathe(true);
    } catch (const std::exception& e) {
        RapporteraFelOm(QStringLiteral("ConvertFile(): Fel uppstod: %s"), e);
    }
    return true;
}

namespace {

// Test switches: the process is killed once that many payments are booked, before the
// last is recorded (0: the journal saved, nothing booked), once that many payments found
// booked by a killed read have their row, before the last is recorded, after the
// converted file was written to "Till Admin", before the report is moved ("1"), or after
// the report was moved, before its journal is removed ("1"), as a crash would stop it.
const char* const kKillAfterBookings = "AGX_FAULT_KILL_AFTER_BOOKINGS";
const char* const kKillAfterFoundBooked = "AGX_FAULT_KILL_AFTER_FOUND_BOOKED";
const char* const kKillAfterAdminSave = "AGX_FAULT_KILL_AFTER_ADMIN_SAVE";
const char* const kKillAfterReportMove = "AGX_FAULT_KILL_AFTER_REPORT_MOVE";
// Test switch: the run is held before its first booking (UnfinishedFile.h).
const char* const kHoldBeforeBookings = "AGX_FAULT_HOLD_BEFORE_BOOKINGS";

// What a killed run of this company left beside the report and in "Till Admin".
void removeReportLeftovers(TData& aData, const QString& aFile)
{
    const QString folder = QFileInfo(aFile).absolutePath() + QLatin1Char('/');
    RemoveLeftovers(aData, folder, QString());
    RemoveFinishedBookings(aData, folder);
    RemoveLeftovers(aData, aData.FilesRootDir() + kFolderToAdmin + QLatin1Char('/'), QString());
}

// "1001, 1002 och 1003"; a long list names the first ten.
QString invoicesNamed(const std::vector<int>& aInvoices)
{
    QStringList numbers;
    numbers.reserve(qsizetype(aInvoices.size()));
    for (const int nr : aInvoices)
        numbers << QString::number(nr);
    return foundation::ListText(numbers);
}

// Refusals in a row after which the rest of a report is left for its next read: the
// company takes no payments (its database held by another program, say), and every try
// would wait for it in vain.
constexpr int kRefusalsInARow = 3;

const QString kReadingHeading = QStringLiteral("--- Läser in kundinbetalningar ---");

// Payments alike for the company: the same invoice, day and amount in öre.
QString paymentKey(const TJournalPayment& p)
{
    return QStringLiteral("%1 %2 %3").arg(p.Fakturanr).arg(qint64(platform::DateOf(p.Datum))).arg(p.Ore);
}

// A stop can fall between a booking and its record: the company then holds more payments
// alike than were there before the booking began and the journal records. Those are
// recorded now, so that none is booked twice. Each one's row goes first: a stop between
// the two leaves the row written twice at worst, never a booking that no row names.
void recordBookingsNotRecorded(TData& aData, TPaymentJournal& aJournal)
{
    bgc::TAdkBankGiro& bg = *aData.BG();
    const TKillSwitch kill(kKillAfterFoundBooked);
    qint64 found = 0;
    QHash<QString, int> recorded;
    QHash<QString, std::vector<std::size_t>> pending;
    std::vector<QString> keys;   // in the journal's order
    std::vector<TJournalPayment>& payments = aJournal.Payments();
    for (std::size_t i = 0; i < payments.size(); ++i) {
        const QString key = paymentKey(payments[i]);
        if (payments[i].Booked) {
            ++recorded[key];
            continue;
        }
        std::vector<std::size_t>& of = pending[key];
        if (of.empty())
            keys.push_back(key);
        of.push_back(i);
    }
    for (const QString& key : keys) {
        const std::vector<std::size_t>& of = pending[key];
        const TJournalPayment& first = payments[of.front()];
        const int held = bg.BokfordaLika(*first.ToInbetUppg());
        const int notRecorded = held - first.HeldBefore - recorded.value(key);
        for (int k = 0; k < notRecorded && std::size_t(k) < of.size(); ++k) {
            aData.DoLogMessage(kLogWarning, false,
                               QString::fromUtf8("Inbetalningen för \"%d\", belopp: %s, bokfördes innan inläsningen "
                                                 "avbröts och bokförs inte igen."),
                               {first.Fakturanr, bgc::TOre(first.Ore).Format(QStringLiteral("# ##0.00"))});
            kill.Reached(++found);
            aJournal.RecordBooked(of[std::size_t(k)], !aData.LogLacksRows());
        }
    }
}

// The rows of the payments a stopped read booked while the log file could not take
// them, once, as the booking writes them; each recorded as written once the file has
// it (a stop between the two writes a row twice at worst).
void logBookingsNotLogged(TData& aData, TPaymentJournal& aJournal, const QString& aName)
{
    const std::vector<std::size_t> missing = aJournal.NotLogged();
    const std::vector<TJournalPayment>& payments = aJournal.Payments();
    if (missing.empty())
        return;
    aData.DoLogMessage(kLogWarning, false,
                       missing.size() == 1
                           ? QString::fromUtf8("Den här inbetalningen i filen \"%s\" bokfördes när loggfilen inte "
                                               "kunde skrivas, och dess rad kan saknas i loggfilen:")
                           : QString::fromUtf8("De här %d inbetalningarna i filen \"%s\" bokfördes när loggfilen inte "
                                               "kunde skrivas, och deras rader kan saknas i loggfilen:"),
                       missing.size() == 1 ? platform::FmtArgs{aName} : platform::FmtArgs{int(missing.size()), aName});
    for (const std::size_t i : missing) {
        const auto [format, args] =
            bgc::TAdkBankGiro::BookedPaymentMessage(payments[i].Fakturanr, bgc::TOre(payments[i].Ore));
        aData.DoLogMessage(kLogHeading, false, format, args);
    }
    aData.CheckLogFile();
    for (const std::size_t i : missing)
        aJournal.RecordLogged(i);
}

// Books the journal's payments not yet booked, each recorded as soon as its booking is
// made. Raises, naming them, when some are left for the next read.
void bookJournal(TData& aData, TPaymentJournal& aJournal, const QString& aName)
{
    bgc::TAdkBankGiro& bg = *aData.BG();
    bg.setKundInbetBetKod(aJournal.Betalsatt());
    auto& list = bg.KundInbet();
    list.clear();
    std::vector<std::size_t> journalIndex;   // of each payment of the list
    const std::vector<TJournalPayment>& payments = aJournal.Payments();
    for (std::size_t i = 0; i < payments.size(); ++i)
        if (!payments[i].Booked) {
            list.push_back(payments[i].ToInbetUppg());
            journalIndex.push_back(i);
        }

    const TKillSwitch kill(kKillAfterBookings);
    kill.Reached(0);
    if (!list.empty())
        HoldSwitchReached(kHoldBeforeBookings);
    qint64 booked = 0;
    int refusedInARow = 0;
    QStringList causes;   // the company's answers to the payments it refused
    try {
        // A payment is booked only while the log file has every row: each booking's row
        // names it, and one the file could not take is recorded as such, for the next
        // read to write.
        if (!list.empty())
            aData.CheckLogFile();
        bg.SkrivBetalningarTillAdmin([&](std::size_t aAt, bool aBooked) {
            const bool logged = !aData.LogLacksRows();
            if (!aBooked) {
                if (!causes.contains(bg.LastRefusal()))
                    causes << bg.LastRefusal();
                if (!logged)
                    aData.CheckLogFile();
                return ++refusedInARow < kRefusalsInARow;
            }
            refusedInARow = 0;
            kill.Reached(++booked);
            aJournal.RecordBooked(journalIndex[aAt], logged);
            if (!logged)
                aData.CheckLogFile();
            foundation::Breathe();
            return true;
        });
    } catch (const platform::Exception& e) {
        list.clear();
        aData.RapporteraFel(QString::fromUtf8("%s\r\nInläsningen av filen \"%s\" avbröts. När filen läses in igen "
                                              "bokförs de betalningar som saknas."),
                            {e.message(), aName});
    }
    list.clear();

    std::vector<int> left;
    for (const TJournalPayment& p : payments)
        if (!p.Booked)
            left.push_back(p.Fakturanr);
    if (refusedInARow >= kRefusalsInARow)
        aData.DoLogMessage(kLogError, false,
                           QString::fromUtf8("Visma Administration tog inte emot %d inbetalningar i följd. Filens "
                                             "övriga inbetalningar har inte prövats."),
                           {refusedInARow});
    // Why they are left: the one cause the company gave, or the one that stopped the run.
    const QString cause = refusedInARow >= kRefusalsInARow ? bg.LastRefusal()
                          : causes.size() == 1             ? causes.front()
                                                           : QString();
    const QString why = cause.isEmpty() ? QString() : QString::fromUtf8(" Orsak: %1").arg(cause);
    if (left.size() == 1)
        aData.RapporteraFel(QString::fromUtf8("Inbetalningen för faktura %s i filen \"%s\" har inte bokförts.%s Filen "
                                              "ligger kvar, och när den läses in igen bokförs den."),
                            {invoicesNamed(left), aName, why});
    if (!left.empty())
        aData.RapporteraFel(QString::fromUtf8("%d inbetalningar i filen \"%s\" har inte bokförts (fakturorna %s).%s "
                                              "Filen ligger kvar, och när den läses in igen bokförs de."),
                            {int(left.size()), aName, invoicesNamed(left), why});
}

// Where a report's content was read or converted before: the file itself when it lies in
// "Behandlade" or below it (the dialog goes there as readily as anywhere), else a file with
// its very content in "Behandlade" beside it or in the company's "Från BGC/Behandlade", or
// in a folder below either, each folder read once. What the question and the log say of
// it; none when there is none.
std::optional<QString> processedCopyOf(TData& aData, const QString& aFile)
{
    const QFileInfo file(aFile);
    if (InProcessedFolder(aFile, aData.FilesRootDir()))
        return platform::Format(QString::fromUtf8("den ligger i mappen \"%s\""),
                                {QDir::toNativeSeparators(file.absolutePath())});
    for (const QString& folder :
         FoldersWithTheirSubfolders({file.absolutePath() + QLatin1Char('/') + kFolderProcessed,
                                     aData.FilesRootDir() + kFolderFromBGC + QLatin1Char('/') + kFolderProcessed}))
        if (const QString copy = CopyWithContentIn(folder, aFile); !copy.isEmpty())
            return platform::Format(QString::fromUtf8("en fil med samma innehåll finns i mappen \"%s\" (\"%s\")"),
                                    {QDir::toNativeSeparators(QDir::cleanPath(folder)), copy});
    return std::nullopt;
}

// What a report read or converted before is asked and logged when taken again: the
// question ("%s" the file, then where it was read or converted), and what the log says
// on Yes and on No ("%s" its name, then where).
struct TAgainTexts {
    const char* question;
    const char* yes;
    const char* no;
};

// The user is asked (no by default, and without a display), aCopy naming where the file
// was read or converted; true when it is taken again.
bool againWhenAsked(TData& aData, const QString& aFile, const QString& aCopy, const TAgainTexts& aTexts)
{
    const QString name = QFileInfo(aFile).fileName();
    if (foundation::SvMessageDlgDefButton(platform::Format(QString::fromUtf8(aTexts.question), {aFile, aCopy}),
                                          platform::MsgDlgType::mtWarning,
                                          platform::Buttons(platform::mbYes, platform::mbNo), 0, platform::mbNo)
        == platform::mrYes) {
        aData.DoLogMessage(kLogWarning, false, QString::fromUtf8(aTexts.yes), {name, aCopy});
        return true;
    }
    aData.DoLogMessage(kLogWarning, false, QString::fromUtf8(aTexts.no), {name, aCopy});
    return false;
}

// A report converted before has been reconciled by the accounting program once its file
// left "Till Admin": converted again, the same payments would be reconciled twice.
bool convertAgain(TData& aData, const QString& aFile)
{
    const std::optional<QString> copy = processedCopyOf(aData, aFile);
    return !copy
           || againWhenAsked(aData, aFile, *copy,
                             {"Filen \"%s\" har redan lästs in eller konverterats: %s. Om den konverteras igen och "
                              "läses in i Visma Administration prickas samma betalningar av två gånger.\r\n\r\nVill "
                              "du ändå konvertera filen?",
                              "Filen \"%s\" konverteras igen trots att %s.",
                              "Filen \"%s\" har redan konverterats eller lästs in (%s) och har inte konverterats igen. "
                              "Filen ligger kvar."});
}

// A report converted before has its payments in the reconciliation file it left in "Till
// Admin", which the accounting program reconciles; booked as well, each payment would be
// there twice, and the company holds none of them to tell it.
bool bookAgain(TData& aData, const QString& aFile, const QString& aCopy)
{
    return againWhenAsked(aData, aFile, aCopy,
                          {"Filen \"%s\" har redan lästs in eller konverterats: %s. Om den har konverterats till "
                           "Automatisk avprickning prickar Visma Administration av samma betalningar när den "
                           "konverterade filen läses in, och bokförs de nu finns varje betalning där två "
                           "gånger.\r\n\r\nVill du ändå bokföra betalningarna i filen?",
                           "Filen \"%s\" läses in trots att %s.",
                           "Betalningarna i filen \"%s\" har inte bokförts: filen har redan lästs in eller "
                           "konverterats (%s). Filen ligger kvar."});
}

// The journal a stopped read of aFile left, to be finished; none when there is none, or
// when it is one whose payments are all booked but that another file of the name left
// (it is removed). Raises when the journal cannot be finished here.
std::optional<TPaymentJournal> unfinishedBooking(TData& aData, const QString& aFile, bool aConvert)
{
    const QString journalFile = TPaymentJournal::FileFor(aFile);
    if (!QFileInfo::exists(journalFile))
        return std::nullopt;
    const QString name = QFileInfo(aFile).fileName();
    std::optional<TPaymentJournal> journal;
    QByteArray identity;
    try {
        journal = TPaymentJournal::Load(aFile);
        identity = TPaymentJournal::Identity(aFile);
    } catch (const platform::Exception& e) {
        aData.RapporteraFel(QStringLiteral("%s"), {e.message()});
    }
    if (journal->ReportIdentity() != identity) {
        const std::size_t left = journal->Payments().size() - journal->BookedCount();
        if (left > 0)
            aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" har ändrats sedan en inläsning av den avbröts, och %d "
                                                  "av inbetalningarna från den inläsningen har inte bokförts. De finns "
                                                  "i \"%s\". Ingen inbetalning har bokförts."),
                                {aFile, int(left), journalFile});
        if (!TPaymentJournal::Remove(aFile))
            aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" kunde inte tas bort."), {journalFile});
        return std::nullopt;
    }
    if (!aData.IsCompanyFolder(journal->Company()))
        aData.RapporteraFel(QString::fromUtf8("Inläsningen av inbetalningarna i filen \"%s\" avbröts i företaget i "
                                              "mappen \"%s\". Läs in filen i det företaget så att inläsningen "
                                              "slutförs. Ingen inbetalning har bokförts."),
                            {name, CompanyRecordText(journal->Company())});
    // Converted, its payments would be booked again by the import.
    if (aConvert)
        aData.RapporteraFel(QString::fromUtf8("Inläsningen av inbetalningarna i filen \"%s\" avbröts och är inte "
                                              "slutförd. Läs in filen med \"Läs in betalningar\" så att inläsningen "
                                              "slutförs; den konverteras inte."),
                            {name});
    return journal;
}

} // namespace

bool TData::ProcessReportFile(const QString& aFile, bool aConvert)
{
    // Without the company's own number a report for another payee would be read as its own.
    CheckBankgiroSetting();
    removeReportLeftovers(*this, aFile);
    const QString name = QFileInfo(aFile).fileName();
    const QString journalFile = TPaymentJournal::FileFor(aFile);
    std::optional<TPaymentJournal> journal = unfinishedBooking(*this, aFile, aConvert);
    // What a read of the file booked, and what it could not (each named in the log as it
    // was read).
    std::optional<bgc::TInteBokfort> notBooked;
    qint64 booked = 0;
    bgc::TOre bookedSum;
    if (journal) {
        DoLogMessage(kLogHeading, false, kReadingHeading);
        // Bookings made before the stop and not recorded count as made.
        try {
            recordBookingsNotRecorded(*this, *journal);
        } catch (const platform::Exception& e) {
            RapporteraFel(QString::fromUtf8("%s\r\nIngen inbetalning har bokförts."), {e.message()});
        }
        if (journal->BookedCount() == journal->Payments().size())
            DoLogMessage(kLogWarning, false,
                         QString::fromUtf8("Alla inbetalningar i filen \"%s\" bokfördes innan inläsningen avbröts."),
                         {name});
        else
            DoLogMessage(kLogWarning, false,
                         QString::fromUtf8("Inläsningen av filen \"%s\" avbröts tidigare med %d av dess %d "
                                           "inbetalningar bokförda. De övriga bokförs nu."),
                         {name, int(journal->BookedCount()), int(journal->Payments().size())});
        // The rows of bookings that the log file lacks, before anything more is booked.
        try {
            logBookingsNotLogged(*this, *journal, name);
        } catch (const platform::Exception& e) {
            RapporteraFel(QString::fromUtf8("%s\r\nIngen inbetalning har bokförts."), {e.message()});
        }
        // What the read that began the booking left is left now too, and said again.
        notBooked = journal->NotBooked();
        for (const QString& named : notBooked->poster)
            DoLogMessage(kLogError, false, QStringLiteral("%s"), {named});
        for (const TJournalPayment& p : journal->Payments()) {
            ++booked;
            bookedSum += bgc::TOre(p.Ore);
        }
        bookJournal(*this, *journal, name);
    } else {
        const QString dst = FilesRootDir() + kFolderToAdmin + QLatin1Char('/') + name;
        if (aConvert && !convertAgain(*this, aFile))
            return false;
        if (!ConsumeAGReport(aFile, dst, {}, aConvert))
            return false;
        if (aConvert) {
            TKillSwitch(kKillAfterAdminSave).Reached(1);
        } else {
            bgc::TAdkBankGiro& bg = *FBG;
            notBooked = bg.InteBokfort();
            for (const auto& p : bg.KundInbet()) {
                ++booked;
                bookedSum += p->Belopp();
            }
            // Read or converted before, the file's payments may be the company's already, or
            // waiting in "Till Admin" to be reconciled; never booked unasked.
            const std::optional<QString> copy =
                bg.KundInbet().empty() ? std::nullopt : processedCopyOf(*this, aFile);
            const std::vector<int> held = bg.BokfordaLika();
            if (std::any_of(held.begin(), held.end(), [](int n) { return n > 0; })) {
                const QString question = platform::Format(
                    QString::fromUtf8(
                        "Det finns betalningar i den här filen \"%s\" som matchar betalningar i Visma Administration och "
                        "det kanske är så att filen redan lästs in. Om en fil med betalningar läses in flera gånger kommer "
                        "flera inbetalningar att skapas och detta kommer att ställa till bekymmer i systemet så vi avråder "
                        "från att läsa in samma fil flera gånger.%s\r\n\r\nVill du verkligen läsa in den här "
                        "betalningsfilen trots risken för multipla inbetalningar?"),
                    {aFile, copy ? platform::Format(QString::fromUtf8(" Filen har också lästs in eller konverterats "
                                                                      "förut: %s."),
                                                    {*copy})
                                 : QString()});
                if (foundation::SvMessageDlgDefButton(question, platform::MsgDlgType::mtWarning,
                                                      platform::Buttons(platform::mbYes, platform::mbNo), 0,
                                                      platform::mbNo)
                    != platform::mrYes) {
                    DoLogMessage(kLogWarning, false,
                                 QString::fromUtf8("Betalningarna i filen \"%s\" har inte bokförts. Filen ligger kvar."),
                                 {name});
                    return false;
                }
                DoLogMessage(kLogDone, false,
                             QString::fromUtf8("Läser in inbetalningar trots risk för multipla inbetalningar på fakturor."));
            } else if (copy && !bookAgain(*this, aFile, *copy)) {
                return false;
            }
            if (!bg.KundInbet().empty()) {
                // Every payment is recorded before the first is booked: a run stopped part-way
                // is finished by the next read of the file.
                TPaymentJournal started = TPaymentJournal::Begin(aFile, CompanyRecord(), bg.KundInbetBetKod(),
                                                                    bg.KundInbet(), held, *notBooked);
                try {
                    started.Save();
                } catch (const platform::Exception& e) {
                    bg.KundInbet().clear();
                    RapporteraFel(QString::fromUtf8("%s\r\nIngen inbetalning har bokförts."), {e.message()});
                }
                bookJournal(*this, started, name);
            }
        }
    }

    // Only a file fully read and booked, or converted, goes to "Behandlade"; a move that
    // fails is logged and raised there. The journal goes after the file: a stop between
    // the two leaves a journal whose payments are all booked, which the next read of a
    // file of the name removes.
    foundation::Breathe(true);
    MoveProcessedFile(aFile);
    TKillSwitch(kKillAfterReportMove).Reached(1);
    if (!TPaymentJournal::Remove(aFile))
        DoLogMessage(kLogWarning, false, QString::fromUtf8("Filen \"%s\" kunde inte tas bort."), {journalFile});
    if (aConvert)
        DoLogMessage(kLogDone, false,
                     QString::fromUtf8("Filen \"%s\" ligger nu i mappen \"%s\" och kan läsas in i Visma Administration."),
                     {QFileInfo(FLastAdminFile).fileName(), kFolderToAdmin});
    else if (notBooked && (notBooked->antal > 0 || notBooked->olasta > 0)) {
        // The booked ones must not be booked again: the file is moved all the same, and
        // the run says what it left undone.
        const auto amount = [](bgc::TOre v) { return platform::Trim(v.Format(QStringLiteral("# ##0.00"))); };
        QString text = QString::fromUtf8("Filen \"%s\" har lästs in i Mirelkovand AutoGiro, men inte allt i den har "
                                         "bokförts. Bokförda betalningar: %d (%s kr). Ej bokförda betalningar: %d "
                                         "(%s kr).");
        platform::FmtArgs args = {name, booked, amount(bookedSum), notBooked->antal, amount(notBooked->summa)};
        if (notBooked->olasta > 0) {
            text += QString::fromUtf8(" Poster som inte har lästs in: %d.");
            args.push_back(notBooked->olasta);
        }
        DoLogMessage(kLogWarning, false, text, args);
        return false;
    } else
        DoLogMessage(kLogDone, false, QString::fromUtf8("Filen \"%s\" har lästs in i Mirelkovand AutoGiro."), {name});
    return true;
}

// ---- References -------------------------------------------------------------------------

QString TData::cleanedReference(const QString& aExpression, const QString& aReference)
{
    if (aExpression.isEmpty())
        return aReference;
    const QRegularExpression re(aExpression);
    if (!re.isValid())
        throw platform::Exception(platform::Format(
            QString::fromUtf8("Det reguljära uttrycket \"%s\" kan inte användas: %s"), {aExpression, re.errorString()}));
    const QRegularExpressionMatch m = re.match(aReference);
    return m.hasMatch() ? m.captured(1) : aReference;
}

TADOQuery* TData::PrepareKlarnaLookup(const QString& aField, bool aNumeric)
{
    TADOQuery& q = FKlarnaRefnoLookupQ;
    if (q.Active())
        return &q;
    if (!isColumnName(aField))
        throw platform::Exception(platform::Format(QString::fromUtf8("Fältet \"%s\" finns inte."), {aField}));
    q.SetSQL({QStringLiteral("select"), QStringLiteral("  doknr, doktyp, koppl_dok2, %1 as %2").arg(aField, kRefNoLookupColumn),
              QStringLiteral("from"), QStringLiteral("  oof"), QStringLiteral("where"),
              QStringLiteral("  doktyp in ('O', 'F')"), QStringLiteral("order by"), QStringLiteral("  %1,").arg(aField),
              QStringLiteral("  doktyp desc")});
    q.Open();
    // One pass: each reference is then found without walking the rows again. The first
    // row of a text wins, as the query's order puts orders before invoices.
    FKlarnaIndex.clear();
    const TField* column = q.FieldByName(kRefNoLookupColumn);
    int row = 1;
    for (q.First(); !q.Eof(); q.Next(), ++row) {
        const QString key = RefNoLookupKey(column->AsString(), aNumeric);
        if (!FKlarnaIndex.contains(key))
            FKlarnaIndex.insert(key, row);
    }
    return &q;
}

TData::TRefNoRule TData::refNoRule(bgc::TAGSrcFileType aFileType)
{
    TRefNoRule rule;
    const auto orderColumn = [&](const TClientDataSet& settings) {
        const int id = settings.FieldByName(kOrdernrfalt)->AsInteger();
        if (FDibsOrdernrfalt.Locate(QStringLiteral("ID"), id)) {
            rule.column = FDibsOrdernrfalt.FieldByName(QStringLiteral("OdbcFieldName"))->AsString();
            rule.dataType = FDibsOrdernrfalt.FieldByName(QStringLiteral("DataType"))->AsInteger();
        }
    };
    switch (aFileType) {
    case bgc::sftDibs:
        rule.expression = setting(FDibsInstallningar, kOrdernrRegExp);
        orderColumn(FDibsInstallningar);
        break;
    case bgc::sftKlarna:
        orderColumn(FKlarnaInstallningar);
        break;
    case bgc::sftBGMAX:
        rule.expression = setting(FBGMAXInstallningar, kOrdernrRegExp);
        break;
    case bgc::sftXml:
        throw platform::Exception(platform::Format(QStringLiteral("%s - %s: Not implemented yet."),
                                                   {QStringLiteral("TData.OnRefNoConvert()"),
                                                    QStringLiteral("case aFileType of")}));
    default:
        break;
    }
    if (!isColumnName(rule.column))
        throw platform::Exception(platform::Format(QString::fromUtf8("Fältet \"%s\" finns inte."), {rule.column}));
    return rule;
}

void TData::lookAheadForReferences(bgc::TAGSrcFileType aFileType, const QStringList& aLines)
{
    FRefNoLookahead.reset();
    if (aFileType != bgc::sftAutoGiro || !FOdbcDb.Connected())
        return;
    // What cannot be looked up ahead is looked up, and raised, as the reading meets it.
    TRefNoRule rule;
    QStringList references;
    try {
        rule = refNoRule(aFileType);
        if (!rule.expression.isEmpty())
            return;
        // The references the reading will look up, as it will look them up; one it would
        // not (not a number) is not looked up here either.
        for (const QString& line : aLines) {
            const QStringView code = QStringView(line).left(2);
            QString reference;
            if (code == QLatin1String("82"))
                reference = bgc::ReadInbetalningspost(line).betalningsreferens;
            else if (code == QLatin1String("32"))
                reference = bgc::ReadUtbetalningspost(line).betalningsreferens;
            reference = platform::Trim(reference);
            if (!reference.isEmpty() && (rule.dataType != 3 || isInteger(reference)))
                references << reference;
        }
    } catch (const std::exception&) {
        return;
    }
    if (!references.isEmpty())
        FRefNoLookahead = std::make_unique<TReferenceLookahead>(FOdbcDb.ConnectionString(), rule.column,
                                                                rule.dataType == 3, references);
}

void TData::OnRefNoConvert(bgc::TAGSrcFileType aFileType, QString& aRefNo, bgc::TAGConvertResult& ConvResult)
{
    const QString org = aRefNo;
    aRefNo = platform::Trim(aRefNo);
    const TRefNoRule rule = refNoRule(aFileType);
    const QString& column = rule.column;
    const int dataType = rule.dataType;
    const QString& expression = rule.expression;

    if (!expression.isEmpty())
        aRefNo = cleanedReference(expression, aRefNo);
    const QString value = dataType == 1 ? QLatin1Char('\'') + aRefNo + QLatin1Char('\'') : aRefNo;
    if (dataType == 3 && !isInteger(value)) {
        DoLogMessage(kLogWarning, false,
                     QString::fromUtf8("Referensnumret \"%s\" är inte ett nummer och behöver behandlas med ett "
                                       "reguljärt uttryck för att kunna matchas mot order/faktura."),
                     {value});
        aRefNo = org;
        return;
    }
    if (aRefNo.isEmpty()) {
        if (platform::Trim(org).isEmpty())
            DoLogMessage(kLogHeading, false, QString::fromUtf8("Referensen är blank och kommer inte att behandlas."));
        else
            DoLogMessage(kLogHeading, false,
                         QString::fromUtf8("Referensen \"%s\" blev blank efter behandling med det angivna reguljära "
                                           "uttrycket \"%s\"."),
                         {org, expression});
        aRefNo = org;
        return;
    }

    // The reference is bound, never written into the SQL text; only the column, taken
    // from the settings' own list, is.
    TADOQuery* query = &FRefNoLookupQ;
    TRefNoMatch match;
    try {
        DoLogMessage(kLogHeading, false, QString::fromUtf8("Söker efter referens \"%s\"..."), {value});
        // The window is pumped by time, not per reference: a report's thousands of
        // lookups would otherwise spend most of their time drawing it.
        foundation::Breathe();
        if (aFileType == bgc::sftKlarna) {
            query = PrepareKlarnaLookup(column, dataType == 3);
            const auto it = FKlarnaIndex.constFind(RefNoLookupKey(aRefNo, dataType == 3));
            if (it != FKlarnaIndex.constEnd()) {
                query->SetRecNo(it.value());
                match = MatchOfRow(*query);
            }
        } else {
            // Looked up already, most often, by the lookups run ahead of the file's reading.
            std::optional<TRefNoMatch> ahead =
                FRefNoLookahead ? FRefNoLookahead->Take(column, dataType == 3, aRefNo) : std::nullopt;
            match = ahead ? std::move(*ahead) : MatchReference(FRefNoLookupQ, column, dataType == 3, aRefNo);
        }
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const platform::Exception*>(&e);
        const QString sql = query->SQLText();
        FRefNoLookupQ.Close();
        throw platform::Exception(platform::Format(
            QString::fromUtf8("Ett fel uppstod när referensnumret skulle matchas mot en order/faktura i Visma "
                              "Administration:\r\n\r\n%s\r\n--- SQL ---\r\n%s"),
            {pe ? pe->message() : QString::fromUtf8(e.what()), sql}));
    }

    const QString orgTrimmed = platform::Trim(org);
    if (!match.found) {
        aRefNo = org;
        ConvResult = bgc::crNotFound;
        DoLogMessage(kLogHeading, true,
                     QString::fromUtf8("Referens \"%s\" hittades inte och har därför inte ändrats."), {orgTrimmed});
    } else {
        const QString& doknr = match.doknr;
        const qint64 invoice = match.invoice;
        if (match.doktyp == QLatin1String("F")) {
            aRefNo = doknr;
            ConvResult = bgc::crInvoice;
            DoLogMessage(kLogHeading, true, QString::fromUtf8("Referens \"%s\" finns på faktura \"%s\"."),
                         {orgTrimmed, doknr});
        } else if (invoice > 0) {
            aRefNo = QString::number(invoice);
            ConvResult = bgc::crInvoice;
            DoLogMessage(kLogHeading, true,
                         QString::fromUtf8("Referens \"%s\" fanns på order \"%s\" kopplad till faktura \"%s\"."),
                         {orgTrimmed, doknr, aRefNo});
        } else {
            aRefNo = QStringLiteral("Ordernr:") + doknr;
            ConvResult = bgc::crOrderNoNoInvoice;
            DoLogMessage(kLogWarning, true, QString::fromUtf8("Referens \"%s\" fanns på order \"%s\" som saknar faktura."),
                         {orgTrimmed, doknr});
        }
    }
    FRefNoLookupQ.Close();
}

} // namespace app
