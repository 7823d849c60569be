// TData: the mandate processes: the request file ("Begär autogiro"), Bankgirot's answers
// ("Läs in medgivandesvar") and internet-bank mandates (imported as XML,
// dmMainXmlMedgivanden.cpp).
#include "app/data/dmMain.h"
#include "app/data/AnswerJournal.h"
#include "app/data/CompanyIdentity.h"
#include "app/data/PayeeCheck.h"
#include "app/data/ReadMandateFiles.h"
#include "app/data/UnfinishedFile.h"
#include "platform/SaveFile.h"

#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCLayouts.h"
#include "engine/BGCRecords.h"
#include "engine/BGCXmlDocument.h"
#include "foundation/AppStartup.h"
#include "foundation/BreatheUnit.h"
#include "foundation/DataSetIE.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/OrgNoUtil.h"
#include "foundation/StrUtil.h"
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace app {

using platform::TClientDataSet;
using platform::TField;
using platform::Trim;

namespace {

// API fields of the customer table.
constexpr int kKundNr = 0;
constexpr int kKundBetvillk = 30;

const QString kBetalningsVillkor = QStringLiteral("BetalningsVillkor");

QStringList kunderMedgivandenSql()
{
    return {QStringLiteral("select"),
            QStringLiteral("  k.kundnr, k.namn, k.bgiro, k.pgiro, k.anm1, k.anm2, k.eanloc,"),
            QStringLiteral("  k.leveanloc, k.levtel, k.levtel2, k.levtel3, k.epost, k.tel, k.tel2, "),
            QStringLiteral("  k.tel3, k.fax, k.levfax, k.orgnr, k.betvillk"),
            QStringLiteral("from"),
            QStringLiteral("  kund k"),
            QStringLiteral("where"),
            QStringLiteral("  k.betvillk = :BetalningsVillkor"),
            QStringLiteral("order by"),
            QStringLiteral("  k.kundnr")};
}

const QStringList kBetalarnrKundSql = {QStringLiteral("select"),
                                       QStringLiteral("  k.kundnr, k.namn, k.orgnr, k.bgiro, k.pgiro as betalarnr"),
                                       QStringLiteral("from"),
                                       QStringLiteral("  kund k"),
                                       QStringLiteral("order by"),
                                       QStringLiteral("  k.pgiro"),
                                       QString()};

} // namespace

struct TData::TMandateComponents {
    TADOQuery kunderMedgivanden;
    TADOQuery betalarnrKund;
    TADOQuery fakturanrKundLookup;
    TClientDataSet xmlMedgivandenCD;
};

TData::TMandateComponents& TData::mandates()
{
    if (FMandates)
        return *FMandates;
    FMandates = std::make_shared<TMandateComponents>();
    TMandateComponents& m = *FMandates;
    m.kunderMedgivanden.SetName(QStringLiteral("KunderMedgivanden"));
    m.kunderMedgivanden.SetConnection(&FOdbcDb);
    m.kunderMedgivanden.SetSQL(kunderMedgivandenSql());
    m.betalarnrKund.SetName(QStringLiteral("BetalarnrKund"));
    m.betalarnrKund.SetConnection(&FOdbcDb);
    m.betalarnrKund.SetSQL(kBetalarnrKundSql);
    m.fakturanrKundLookup.SetName(QStringLiteral("FakturanrKundLookup"));
    m.fakturanrKundLookup.SetConnection(&FOdbcDb);
    m.fakturanrKundLookup.SetSQL({QStringLiteral("select"), QStringLiteral("  kundnr"), QString(),
                                  QStringLiteral("from"), QStringLiteral("  oof"), QString(), QStringLiteral("where"),
                                  QStringLiteral("  doktyp = 'F' and"), QStringLiteral("  doknr = :Fakturanr"),
                                  QString()});

    TClientDataSet& cd = m.xmlMedgivandenCD;
    cd.SetName(QStringLiteral("XmlMedgivandenCD"));
    const struct {
        const char* name;
        platform::TFieldType type;
        int size;
    } fields[] = {
        {"NodeIdx", platform::ftInteger, 0},      {"Kundnr", platform::ftWideString, 20},
        {"PersOrgnr", platform::ftWideString, 13}, {"PersOrgnr_Las", platform::ftBoolean, 0},
        {"Betalarnr", platform::ftWideString, 20}, {"Betalarnr_Las", platform::ftBoolean, 0},
        {"NamnAdress1", platform::ftWideString, 50}, {"Namn_Las", platform::ftBoolean, 0},
        {"NamnAdress2", platform::ftWideString, 50}, {"Adress1_Las", platform::ftBoolean, 0},
        {"NamnAdress3", platform::ftWideString, 50}, {"Adress2_Las", platform::ftBoolean, 0},
        {"NamnAdress4", platform::ftWideString, 50}, {"Postnr", platform::ftWideString, 20},
        {"Postnr_Las", platform::ftBoolean, 0},    {"Ort", platform::ftWideString, 40},
        {"Ort_Las", platform::ftBoolean, 0},       {"Kontonr", platform::ftWideString, 40},
        {"Kontonr_Las", platform::ftBoolean, 0},   {"Information", platform::ftWideMemo, 0},
        {"Status", platform::ftInteger, 0},        {"Godkand", platform::ftBoolean, 0},
    };
    for (const auto& f : fields)
        cd.AddField(QString::fromLatin1(f.name), f.type, f.size);
    cd.CreateDataSet();
    cd.FieldByName(QStringLiteral("Information"))->SetDisplayLabel(QStringLiteral("Information från kund"));
    return m;
}

TADOQuery* TData::KunderMedgivanden() { return &mandates().kunderMedgivanden; }
TADOQuery* TData::BetalarnrKund() { return &mandates().betalarnrKund; }
TADOQuery* TData::FakturanrKundLookup() { return &mandates().fakturanrKundLookup; }
TClientDataSet* TData::XmlMedgivandenCD() { return &mandates().xmlMedgivandenCD; }

// ---- The request file --------------------------------------------------------------------
//
// The customers waiting for an answer are exactly those in published request files,
// whatever stops a run (UnfinishedFile.h): a customer is requested once.

namespace {

using TRequested = bgc::TAdkBankGiro::TRequested;

const QString kBAG = QStringLiteral("BAG");
const QString kMAG = QStringLiteral("MAG");

// The code a requested customer waits under: "BAG-V", "MAG-V".
QString waitingCode(const QString& aCode) { return aCode + QStringLiteral("-V"); }

// Moves each customer to the waiting code of the code it was requested under. Returns the
// indices into aRequested whose move failed, each logged with its reason. Stops while the
// log file lacks rows (TData::CheckLogFile, aLeft).
std::vector<size_t> moveToWaiting(TData& aData, const std::vector<TRequested>& aRequested, const QString& aLeft)
{
    adk::TAdkDataSet& kunder = *aData.AdkKunder();
    if (!kunder.Active())
        kunder.MakeOpen();
    TMarkCounter marks;
    std::vector<size_t> failed;
    for (size_t i = 0; i < aRequested.size(); ++i) {
        const TRequested& r = aRequested[i];
        // No customer moves while the log file lacks rows.
        aData.CheckLogFile(aLeft);
        try {
            // Only the customer found stands in the data set, so that no other is moved.
            kunder.EmptyDataSet();
            if (!kunder.AdkNavFind(r.kundnr, true, true)
                || kunder.FieldByAdkIndex(kKundNr)->AsString().compare(r.kundnr, Qt::CaseInsensitive) != 0)
                throw platform::Exception(platform::Format(
                    QStringLiteral("Det gick inte att hitta kunden med kundnr \"%s\" med Visma Integration."),
                    {r.kundnr}));
            kunder.Edit();
            kunder.FieldByAdkIndex(kKundBetvillk)->SetAsString(waitingCode(r.betvillk));
            kunder.Post();
        } catch (const platform::Exception& e) {
            kunder.Cancel();
            aData.DoLogMessage(kLogError, false,
                               QStringLiteral("Det gick inte att markera kunden \"%s\" som väntande på svar på grund av "
                                              "följande fel:"),
                               {r.kundnr});
            aData.DoLogMessage(kLogError, false, QStringLiteral("%s"), {e.message()});
            failed.push_back(i);
            continue;
        }
        marks.Marked();
        foundation::Breathe();
    }
    return failed;
}

// Moves the requested customers, takes the records of those whose move failed out of the
// unfinished file (aLines: its opening record, then the records aRequested points at) and
// publishes it. Returns the name it was published under, empty when it was removed; the
// customers left out are added to aLeftOut.
QString finishRequestFile(TData& aData, const QString& aUnfinished, QStringList& aLines,
                          const std::vector<TRequested>& aRequested, QSet<int> aTakenOut, QStringList& aLeftOut)
{
    // The moves made stay when the log file stops the run: the file is finished by the
    // next run.
    const QString left = platform::Format(
        QStringLiteral("Medgivandefilen \"%s\" har inte slutförts. Nästa \"Begär autogiro\" slutför den."),
        {QFileInfo(aUnfinished.chopped(kUnfinishedSuffix.size())).fileName()});
    const std::vector<size_t> failed = moveToWaiting(aData, aRequested, left);
    aData.CheckLogFile(left);
    for (const size_t i : failed) {
        aTakenOut.insert(aRequested[i].line + 1);
        aLeftOut << aRequested[i].kundnr;
    }
    if (!aTakenOut.isEmpty()) {
        QStringList kept;
        kept.reserve(aLines.size());
        for (int i = 0; i < aLines.size(); ++i)
            if (!aTakenOut.contains(i))
                kept << aLines.at(i);
        aLines = std::move(kept);
    }
    try {
        return PublishUnfinished(aData, aUnfinished, aLines, !aTakenOut.isEmpty());
    } catch (const platform::Exception& e) {
        // The moves made stay: the file is finished by the next run.
        aData.RapporteraFel(QStringLiteral("%s\r\n%d kunder har redan markerats som väntande på svar. Nästa \"Begär "
                                           "autogiro\" slutför medgivandefilen \"%s\"."),
                            {e.message(), int(aRequested.size() - failed.size()),
                             QFileInfo(aUnfinished.chopped(kUnfinishedSuffix.size())).fileName()});
    }
}

// The payer number as a request record carries it; empty when it can carry none.
QString requestPayer(const bgc::TAdkBankGiro& aBG, const platform::TDataSet& aKund)
{
    const QString payer = aBG.GetBetalarnummer(aKund, false);
    return bgc::IsDigitsOrHyphens(payer) && bgc::FitsPayerNumber(payer) ? bgc::PadBetalarnummer(payer) : QString();
}

// Finishes the request files an interrupted run left in the folder: each is published
// once the customers of its records wait for an answer. A record names a payer number,
// not a customer: it stands for the customer with that payer number still requesting
// under the record's code (BAG for a new mandate, MAG for a cancellation), who is moved
// now, else for one already waiting under it, moved before the interruption. A record
// that stands for no customer, or whose customer cannot be moved, is taken out.
void finishInterruptedRequests(TData& aData, bgc::TAdkBankGiro& aBG, TADOQuery& aQuery, const QString& aFolder,
                               QStringList& aLeftOut)
{
    const QStringList names = UnfinishedFiles(aData, aFolder, QStringLiteral("MEDG_"));
    if (names.isEmpty())
        return;
    struct Payer {
        QStringList requesting;   // customer numbers, in number order
        qsizetype next = 0;
        bool waiting = false;
    };
    QHash<QString, Payer> payers;   // by code and payer number
    const auto key = [](const QString& aCode, const QString& aPayer) { return aCode + QLatin1Char('/') + aPayer; };
    for (const QString& code : {kBAG, kMAG})
        for (const QString& terms : {code, waitingCode(code)}) {
            aQuery.Close();
            aQuery.SetParam(kBetalningsVillkor, terms, platform::ftString);
            aQuery.Open();
            // Without the customers every record would look like one nobody asks for.
            if (!aQuery.Active())
                aData.RapporteraFel(QStringLiteral("Det gick inte att öppna sql-frågan \"%s\"."),
                                    {QStringLiteral("KunderMedgivanden")});
            for (aQuery.First(); !aQuery.Eof(); aQuery.Next()) {
                const QString payer = requestPayer(aBG, aQuery);
                if (payer.isEmpty())
                    continue;
                Payer& p = payers[key(code, payer)];
                if (terms == code)
                    p.requesting << Trim(aQuery.FieldByName(QStringLiteral("kundnr"))->AsString());
                else
                    p.waiting = true;
            }
        }
    aQuery.Close();

    using New = bgc::layout::InlaggMedgivande;
    using Cancel = bgc::layout::MakuleraMedgivande;
    static_assert(New::betalarnummer.first == Cancel::betalarnummer.first
                  && New::betalarnummer.width() == Cancel::betalarnummer.width());
    for (const QString& name : names) {
        const QString file = aFolder + name;
        QStringList lines = LoadUnfinished(aData, file);
        // The file is judged by its own records: an opening record, then new mandates and
        // cancellations with a payer number each. Anything else was not written here.
        bool ours = !lines.isEmpty() && bgc::GetTextPart(lines.first(), 1, 2) == QLatin1String("01");
        std::vector<TRequested> requested;
        QSet<int> takenOut;
        for (int i = 1; ours && i < lines.size(); ++i) {
            const QString tk = bgc::GetTextPart(lines.at(i), New::tk);
            const QString code = tk == QLatin1String("04") ? kBAG : tk == QLatin1String("03") ? kMAG : QString();
            const QString payer = bgc::GetTextPart(lines.at(i), New::betalarnummer);
            ours = !code.isEmpty() && payer.size() == New::betalarnummer.width()
                   && bgc::DigitsOnly(payer).size() == payer.size();
            if (!ours)
                break;
            const auto p = payers.find(key(code, payer));
            if (p != payers.end() && p->next < p->requesting.size()) {
                requested.push_back({p->requesting.at(p->next++), code, i - 1});
            } else if (p == payers.end() || !p->waiting) {
                takenOut.insert(i);
                aData.DoLogMessage(kLogWarning, false,
                                   QStringLiteral("Medgivandet för betalarnummer \"%s\" togs bort ur \"%s\": ingen kund "
                                                  "med det betalarnumret begär eller väntar på det."),
                                   {payer, name});
            }
        }
        if (!ours)
            aData.RapporteraFel(QStringLiteral("Filen \"%s\" i mappen \"%s\" är ingen medgivandefil som kan slutföras. "
                                               "Kontrollera den och ta bort den innan du begär medgivanden igen."),
                                {name, kFolderToBGC});

        const QString published = finishRequestFile(aData, file, lines, requested, takenOut, aLeftOut);
        const QString finalName =
            published.isEmpty() ? name.chopped(kUnfinishedSuffix.size()) : QFileInfo(published).fileName();
        if (!published.isEmpty())
            aData.DoLogMessage(kLogWarning, false,
                               QStringLiteral("Medgivandefilen \"%s\" från en avbruten körning har slutförts med %d "
                                              "medgivanden och ligger i mappen \"%s\"."),
                               {finalName, int(lines.size() - 1), kFolderToBGC});
        else
            aData.DoLogMessage(kLogWarning, false,
                               QStringLiteral("Medgivandefilen \"%s\" från en avbruten körning togs bort: ingen av dess "
                                              "kunder kunde markeras som väntande på svar."),
                               {finalName});
    }
}

} // namespace

int TData::SkapaMedgivandefil()
{
    DoLogMessage(kLogHeading, false, QStringLiteral("--- Skapa underlag för begäran om medgivande för AutoGiro ---"));
    // Every request carries the payee's number; nothing is changed before it is known good.
    CheckBankgiroSetting();
    if (!CheckPaymentTerms() || foundation::FindCmdLineSwitch(QStringLiteral("updatepaymentterms")))
        UpdatePaymentTermsInAdmin();

    if (!FOdbcDb.Connected())
        FOdbcDb.Open();
    if (!FOdbcDb.Connected())
        DoLogMessage(kLogError, false,
                     QStringLiteral("Kopplingen till Visma Administrationdatabasen via sql är inte öppen."));

    bgc::TAdkBankGiro& bg = *FBG;
    TADOQuery& q = mandates().kunderMedgivanden;
    struct CloseQuery {
        TADOQuery& q;
        ~CloseQuery() { q.Close(); }
    } closeQuery{q};
    const QString folder = FilesRootDir() + kFolderToBGC + QLatin1Char('/');
    // Customers whose move failed: in no file, not waiting, and the run fails at its end.
    QStringList leftOut;
    RemoveLeftovers(*this, folder, QStringLiteral("MEDG_"));
    // Selected after it: a customer it holds waits for an answer and is not selected again.
    finishInterruptedRequests(*this, bg, q, folder, leftOut);

    bg.setKunder(&q);
    bg.TMedgivanden().clear();
    bg.TMedgivandenForetag().clear();
    bg.MedgivandeKunder().clear();

    int count = 0;
    for (const QString& code : {kBAG, kMAG}) {
        q.Close();
        q.SetParam(kBetalningsVillkor, code, platform::ftString);
        q.Open();
        if (!q.Active())
            DoLogMessage(kLogError, false, QStringLiteral("Det gick inte att öppna sql-frågan \"%s\"."),
                         {QStringLiteral("KunderMedgivanden")});
        if (foundation::FindCmdLineSwitch(QStringLiteral("debug"))) {
            const QString programFolder = platform::IncludeTrailingPathDelimiter(
                QFileInfo(foundation::ApplicationExeName()).absolutePath());
            platform::SaveLinesToFile(programFolder + QStringLiteral("KunderMedgivande info.txt"),
                                      {QStringLiteral("Betalningsvillkor = ") + code});
            foundation::SaveDataSetToTextFile(q, programFolder + QStringLiteral("KunderMedgivande.txt"),
                                              QLatin1Char('\t'), false);
        }
        count += bg.TSkapaMedgivanden(code);
    }

    QStringList& logg = bg.Logg();
    while (!logg.isEmpty())
        DoLogMessage(kLogWarning, false, QStringLiteral("%s"), {logg.takeFirst()});

    QStringList& lines = bg.TMedgivanden();
    QStringList& companyLines = bg.TMedgivandenForetag();
    const QString ready =
        QStringLiteral("Medgivanden för Autogiro: \"%s\" ligger i mappen \"%s\" och kan nu skickas till banken.");
    if (!lines.isEmpty()) {
        if (bg.BGCCustNo() == 0) {
            DoLogMessage(kLogError, false,
                         QStringLiteral("För att kunna debitera PlusGiro eller bankkonton måste kundnummer för "
                                        "Autogiro Privat vara ifyllt i inställningarna."));
        } else {
            lines.insert(0, bg.TOppningspost(false));
            const QString unfinished = SaveUnfinished(*this, folder, QStringLiteral("MEDG_"), lines,
                                                      QStringLiteral("Ingen kund har markerats som väntande på svar."));
            const std::vector<TRequested>& requested = bg.MedgivandeKunder();
            QStringList failed;
            const QString name = finishRequestFile(*this, unfinished, lines, requested, {}, failed);
            if (!name.isEmpty())
                DoLogMessage(kLogDone, false, ready, {QFileInfo(name).fileName(), kFolderToBGC});
            // A customer taken out of a finished file that this run requested and moved
            // is in a file after all.
            if (!leftOut.isEmpty()) {
                QSet<QString> moved;
                for (const TRequested& r : requested)
                    moved.insert(r.kundnr);
                for (const QString& nr : failed)
                    moved.remove(nr);
                leftOut.removeIf([&](const QString& nr) { return moved.contains(nr); });
            }
            leftOut += failed;
        }
    } else if (!companyLines.isEmpty()) {
        companyLines.insert(0, bg.TOppningspost(false));
        const QString name = CheckFileName(folder, QStringLiteral("MEDG_F_"), QString(), QStringLiteral(".txt"));
        platform::SaveLinesToFile(name, companyLines);
        DoLogMessage(kLogDone, false, ready, {QFileInfo(name).fileName(), kFolderToBGC});
    }
    if (lines.isEmpty() && companyLines.isEmpty())
        DoLogMessage(kLogNothingToDo, false, QStringLiteral("Inga nya eller makulerade medgivanden fanns att behandla."));

    if (leftOut.size() == 1)
        RapporteraFel(QStringLiteral("Kunden %s kunde inte markeras som väntande på svar och togs inte med i någon "
                                     "medgivandefil."),
                      {leftOut.front()});
    if (!leftOut.isEmpty())
        RapporteraFel(QStringLiteral("Kunderna %s kunde inte markeras som väntande på svar och togs inte med i någon "
                                     "medgivandefil."),
                      {foundation::ListText(leftOut)});
    return count;
}

// ---- Answers -----------------------------------------------------------------------------

void TData::PrepareBetalarnrKund()
{
    const auto column = [this](const char* setting) -> QString {
        const TField* id = FAutoGiroInstallningar.FieldByName(QString::fromUtf8(setting));
        if (id->IsNull() || !FKontonrFalt.Locate(QStringLiteral("ID"), id->AsInteger()))
            return {};
        return Trim(FKontonrFalt.FieldByName(QStringLiteral("OdbcFieldName"))->AsString());
    };
    QString name = column("Betalarnrfält");
    if (name.isEmpty())
        name = column("Kontonrfält");
    if (name.isEmpty())
        name = QStringLiteral("bgiro");
    QStringList text;
    for (QString line : kBetalarnrKundSql)
        text << line.replace(QLatin1String("pgiro"), name);
    TADOQuery& q = mandates().betalarnrKund;
    q.Close();
    q.SetSQL(text);
    q.Open();
}

// The file in "Behandlade" beside it under its own name, with a blank and the time stamp
// when that name is taken (and " (2)", " (3)"... after the stamp when that is taken too);
// never replacing a file there.
void TData::moveAnswerFile(const QString& aFile, const QString& aTag)
{
    foundation::Breathe(true);
    QString processed;
    if (!renameIntoProcessed(aFile, true, aTag, processed))
        RapporteraFel(QStringLiteral("%s(): Kunde inte döpa om filen \"%s\" till \"%s\""), {aTag, aFile, processed});
}

namespace {

const char* const kKillAfterAnswers = "AGX_FAULT_KILL_AFTER_ANSWERS";   // n: answers written, the n-th not recorded
const char* const kKillAfterAnswerFileMove = "AGX_FAULT_KILL_AFTER_ANSWER_FILE_MOVE";   // "1": moved, journal kept

// The folder of aFile, where a killed read of this company may have left side copies of
// its journal's saves, and the journal of a file read whole and moved.
QString answerFolder(const QString& aFile) { return QFileInfo(aFile).absolutePath() + QLatin1Char('/'); }

// The journal a stopped read of aFile left, to be finished; none when there is none, or
// when another file of the name left one whose records are all written (it is removed).
// Raises when the journal cannot be finished here.
std::optional<TAnswerJournal> unfinishedAnswers(TData& aData, const QString& aFile, const TMandateContent& aContent)
{
    const QString journalFile = TAnswerJournal::FileFor(aFile);
    if (!QFileInfo::exists(journalFile))
        return std::nullopt;
    std::optional<TAnswerJournal> journal;
    try {
        journal = TAnswerJournal::Load(aFile);
    } catch (const platform::Exception& e) {
        aData.RapporteraFel(QStringLiteral("%s"), {e.message()});
    }
    if (!aContent.Is(journal->FileIdentity())) {
        if (journal->UnwrittenCount() > 0)
            aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" har ändrats sedan en inläsning av den avbröts, och %d "
                                                  "av posterna från den inläsningen har inte förts in. Kunderna de "
                                                  "gäller finns i \"%s\". Ingen kund har uppdaterats."),
                                {aFile, int(journal->UnwrittenCount()), journalFile});
        if (!TAnswerJournal::Remove(aFile))
            aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" kunde inte tas bort."), {journalFile});
        return std::nullopt;
    }
    if (!aData.IsCompanyFolder(journal->Company()))
        aData.RapporteraFel(QString::fromUtf8("Inläsningen av medgivandesvaren i filen \"%s\" avbröts i företaget i "
                                              "mappen \"%s\". Läs in filen i det företaget så att inläsningen "
                                              "slutförs. Ingen kund har uppdaterats."),
                            {QFileInfo(aFile).fileName(), CompanyRecordText(journal->Company())});
    return journal;
}

// What this company did with aContent before this read of aFile, which the user is asked
// about; none when there is nothing to ask.
std::optional<TEarlierRead> earlierRead(TData& aData, const QString& aList, const QString& aFile,
                                        const TMandateContent& aContent, const std::optional<TAnswerJournal>& aResumed)
{
    // Finishing a read that has nothing left to write undoes nothing.
    if (aResumed && aResumed->UnwrittenCount() == 0)
        return std::nullopt;
    try {
        return EarlierMandateRead(aData, aList, aContent, aFile, aResumed.has_value(),
                                  {QFileInfo(aFile).absolutePath(), aData.FilesRootDir() + kFolderFromBGC});
    } catch (const platform::Exception& e) {
        aData.RapporteraFel(QString::fromUtf8("%s\r\nIngen kund har uppdaterats."), {e.message()});
    }
}

// A file whose content this company has read before is read only when the user says so
// (no by default, and without a display): its answers would undo what has been changed
// on the customers since. So is a file whose content another file's stopped read began:
// that read, finished, would write its rest once more. A read finishing the file's own
// stopped read is asked about when the content has also been read otherwise since.
void readAgainOnlyWhenAsked(TData& aData, const QString& aFile, const std::optional<TEarlierRead>& aEarlier,
                            const std::optional<TAnswerJournal>& aResumed)
{
    if (!aEarlier)
        return;
    const QString name = QFileInfo(aFile).fileName();
    const QString risk = QString::fromUtf8(" förs dess medgivanden in på kunderna en gång till, och det som har "
                                           "ändrats på dem sedan dess kan gå förlorat.");
    QString question, yes, no;
    platform::FmtArgs args;
    if (aResumed) {
        const QString also =
            aEarlier->kind == TEarlierRead::Stopped
                ? platform::Format(QString::fromUtf8("börjat läsas in som \"%s\", vars inläsning också avbröts (med %d "
                                                     "av dess %d poster införda)"),
                                   {aEarlier->file, qint64(aEarlier->applied), qint64(aEarlier->records)})
                : platform::Format(QString::fromUtf8("lästs in helt %s (som \"%s\")"), {aEarlier->when, aEarlier->name});
        question = platform::Format(
            QString::fromUtf8("Inläsningen av filen \"%s\" avbröts med %d av dess %d poster införda, och filens "
                              "innehåll har också %s. Slutförs inläsningen")
                + risk + QString::fromUtf8("\r\n\r\nVill du ändå slutföra inläsningen?"),
            {aFile, qint64(aResumed->AppliedCount()), qint64(aResumed->Choices().size()), also});
        yes = QString::fromUtf8("Inläsningen av filen \"%s\" slutförs trots att filens innehåll också har %s.");
        no = QString::fromUtf8("Inläsningen av filen \"%s\" har inte slutförts: filens innehåll har också %s. Ingen "
                               "kund har uppdaterats, och filen ligger kvar.");
        args = {name, also};
    } else if (aEarlier->kind == TEarlierRead::Stopped) {
        question = platform::Format(
            QString::fromUtf8("Filen \"%s\" har samma innehåll som \"%s\", vars inläsning avbröts med %d av dess %d "
                              "poster införda. Läs in den filen i stället, så förs bara de övriga posterna in. Läses "
                              "den här filen in")
                + risk + QString::fromUtf8("\r\n\r\nVill du ändå läsa in filen?"),
            {aFile, aEarlier->file, qint64(aEarlier->applied), qint64(aEarlier->records)});
        yes = QString::fromUtf8("Filen \"%s\" läses in trots att den har samma innehåll som \"%s\", vars inläsning "
                                "avbröts.");
        no = QString::fromUtf8("Filen \"%s\" har samma innehåll som \"%s\", vars inläsning avbröts, och har inte "
                               "lästs in. Läs in den filen så slutförs den inläsningen. Ingen kund har uppdaterats, och "
                               "filen ligger kvar.");
        args = {name, aEarlier->file};
    } else {
        // When and as what; or where its copy is, which any company sharing the folder may
        // have read.
        const QString read =
            aEarlier->kind == TEarlierRead::Whole
                ? platform::Format(QString::fromUtf8("%s (som \"%s\")"), {aEarlier->when, aEarlier->name})
                : platform::Format(QString::fromUtf8("(\"%s\" i mappen \"%s\"; i vilket företag går inte att "
                                                     "avgöra)"),
                                   {aEarlier->name, aEarlier->folder});
        question = platform::Format(QString::fromUtf8("Filen \"%s\" har redan lästs in %s. Läses den in igen") + risk
                                        + QString::fromUtf8("\r\n\r\nVill du ändå läsa in filen?"),
                                    {aFile, read});
        yes = QString::fromUtf8("Filen \"%s\" läses in igen trots att den redan har lästs in %s.");
        no = QString::fromUtf8("Filen \"%s\" har redan lästs in %s och har inte lästs in igen. Ingen kund har "
                               "uppdaterats, och filen ligger kvar.");
        args = {name, read};
    }
    if (foundation::SvMessageDlgDefButton(question, platform::MsgDlgType::mtWarning,
                                          platform::Buttons(platform::mbYes, platform::mbNo), 0, platform::mbNo)
        == platform::mrYes) {
        aData.DoLogMessage(kLogWarning, false, yes, args);
        return;
    }
    aData.RapporteraFel(no, args);
}

} // namespace

int TData::BearbetaMedgivandesvar(const QString& aFile, const std::function<void(int)>& DisplayProgress)
{
    Q_UNUSED(DisplayProgress);
    DoLogMessage(kLogHeading, false, QStringLiteral("--- Inläsning av medgivandesvar från BGC ---"));
    // Without our own number another payee's answers could not be told from ours.
    CheckBankgiroSetting();
    bgc::TAdkBankGiro& bg = *FBG;
    FLastAnswerFileComplete = false;
    RemoveLeftovers(*this, answerFolder(aFile), QString());
    TMandateContent content;
    try {
        content = ReadMandateContent(aFile);
    } catch (const platform::Exception& e) {
        RapporteraFel(QStringLiteral("ConvertFile(): Fel uppstod: %s"), {e.message()});
    }
    QStringList lines = content.lines;
    // The records an earlier read of this file chose customers for, and wrote, before it
    // stopped; that read was asked about the payee already.
    std::optional<TAnswerJournal> journal = unfinishedAnswers(*this, aFile, content);
    const QString readList = ReadMandateFilesList(FilesRootDir());
    const std::optional<TEarlierRead> earlier = earlierRead(*this, readList, aFile, content, journal);
    // Seen by the search first: a read whole whose journal is left tells when it was read.
    RemoveFinishedAnswers(*this, answerFolder(aFile));
    readAgainOnlyWhenAsked(*this, aFile, earlier, journal);
    if (journal)
        DoLogMessage(kLogWarning, false,
                     QString::fromUtf8("Inläsningen av filen \"%s\" avbröts tidigare med %d av dess %d poster "
                                       "införda. De övriga förs in nu på de kunder som valdes då."),
                     {QFileInfo(aFile).fileName(), int(journal->AppliedCount()), int(journal->Choices().size())});
    else
        CheckMandateFilePayee(*this, aFile, lines, false);
    if (journal) {
        // The records written while the log file could not take their rows, named once.
        if (const std::vector<std::size_t> notLogged = journal->NotLogged(); !notLogged.empty()) {
            QStringList customers;
            for (const std::size_t i : notLogged)
                customers << journal->Choices()[i].kundnr;
            DoLogMessage(kLogWarning, false,
                         notLogged.size() == 1
                             ? QString::fromUtf8("Medgivandesvaret i filen \"%s\" för kunden %s fördes in när loggfilen "
                                                 "inte kunde skrivas, och dess rader kan saknas i loggfilen.")
                             : QString::fromUtf8("Medgivandesvaren i filen \"%s\" för kunderna %s fördes in när "
                                                 "loggfilen inte kunde skrivas, och deras rader kan saknas i loggfilen."),
                         {QFileInfo(aFile).fileName(), foundation::ListText(customers)});
            try {
                CheckLogFile();
                for (const std::size_t i : notLogged)
                    journal->RecordLogged(i);
            } catch (const platform::Exception& e) {
                RapporteraFel(QString::fromUtf8("%s\r\nIngen kund har uppdaterats."), {e.message()});
            }
        }
    }
    struct Unhook {
        bgc::TAdkBankGiro& bg;
        ~Unhook()
        {
            bg.setAnswerJournal({}, {});
            bg.setResumedChoices(std::nullopt);
        }
    } unhook{bg};
    if (journal)
        bg.setResumedChoices(journal->Choices());
    const TKillSwitch kill(kKillAfterAnswers);
    qint64 written = 0;
    // No customer changes while the log file lacks rows: the file stays, and its next
    // read writes the records left.
    const QString left = platform::Format(
        QString::fromUtf8("Inläsningen av filen \"%s\" avbröts. När filen läses in igen förs de poster in som saknas."),
        {QFileInfo(aFile).fileName()});
    // Kept before the first customer changes; each record recorded once written.
    bg.setAnswerJournal(
        [&](const std::vector<TAnswerJournal::TChoice>& aChoices) {
            if (!journal) {
                // Listed before the journal is kept: a copy in another folder finds it by the list.
                RecordMandateReadBegun(*this, readList, content, aFile);
                journal = TAnswerJournal::Begin(aFile, content.records, CompanyRecord(), aChoices);
                journal->Save();
            }
            CheckLogFile(left);
        },
        [&](std::size_t aIndex) {
            kill.Reached(++written);
            journal->RecordApplied(aIndex, !LogLacksRows());
            CheckLogFile(left);
        });
    try {
        bg.setStandardBetvillk(Trim(FOdbcPrm.FieldByName(QStringLiteral("l_betvillk"))->AsString()));
        bg.setStandardBetvillkAG(FAutoGiroInstallningar.FieldByName(QStringLiteral("Standard betvillk AG"))->AsString());
        bg.setAutogiroBetvillk(FAutoGiroInstallningar.FieldByName(QStringLiteral("Betalningsvillkor"))->AsString());
        bg.setKundInbetBetKod(FAutoGiroInstallningar.FieldByName(QStringLiteral("Betalsatt"))->AsString());
        PrepareBetalarnrKund();
        bg.setHittaBetnr(&mandates().betalarnrKund);
        const int result = bg.FLasInMedgivandesvar(lines);
        // Recorded before the file leaves: a stop in between leaves the journal, whose
        // next read finishes without asking.
        RecordMandateRead(*this, readList, content, aFile);
        // Only a file read to its end goes to "Behandlade". A record no customer took is
        // named in the log and would find none the next time either: an answer sets a
        // state, so moving the file loses nothing, but the run says what it left undone.
        // The journal goes after the file: a stop between the two leaves a journal whose
        // records are all written, which the company's next read in the folder removes.
        moveAnswerFile(aFile, QStringLiteral("BearbetaMedgivandesvar"));
        TKillSwitch(kKillAfterAnswerFileMove).Reached(1);
        if (!TAnswerJournal::Remove(aFile))
            DoLogMessage(kLogWarning, false, QString::fromUtf8("Filen \"%s\" kunde inte tas bort."),
                         {TAnswerJournal::FileFor(aFile)});
        const bgc::TAdkBankGiro::TAnswerOutcome& outcome = bg.LastAnswerOutcome();
        FLastAnswerFileComplete = outcome.noCustomer == 0 && outcome.severalCustomers == 0 && outcome.otherPayee == 0;
        if (!FLastAnswerFileComplete) {
            QString text = QString::fromUtf8("Filen \"%s\" har lästs in i Mirelkovand AutoGiro, men inte alla poster i den "
                                             "har förts in på en kund. Införda poster: %d.");
            platform::FmtArgs args = {QFileInfo(aFile).fileName(), outcome.applied};
            if (outcome.noCustomer > 0) {
                text += QString::fromUtf8(" Poster utan kund: %d.");
                args.push_back(outcome.noCustomer);
            }
            if (outcome.severalCustomers > 0) {
                text += QString::fromUtf8(" Poster med flera möjliga kunder: %d.");
                args.push_back(outcome.severalCustomers);
            }
            if (outcome.otherPayee > 0) {
                text += QString::fromUtf8(" Poster för ett annat bankgironummer: %d.");
                args.push_back(outcome.otherPayee);
            }
            DoLogMessage(kLogWarning, false, text, args);
        }
        return result;
    } catch (const platform::Exception& e) {
        RapporteraFelOm(QStringLiteral("ConvertFile(): Fel uppstod: %s"), e);
    }
}

// ---- Internet-bank and XML mandates -----------------------------------------------------------

QStringList TData::CheckMedgivandeViaInternetbank(const QString& aFile)
{
    CheckBankgiroSetting();
    const QStringList lines = platform::LoadLinesFromFile(aFile);
    FBG->CheckMedgivandeViaInternetbank(lines);
    CheckMandateFilePayee(*this, aFile, lines, true);
    return lines;
}

int TData::LasInMedgivandeViaInternetbank(const QString& aFile, bool aApprovedOnBGCOnline)
{
    return LasInMedgivandeViaInternetbank(aFile, CheckMedgivandeViaInternetbank(aFile), aApprovedOnBGCOnline);
}

int TData::LasInMedgivandeViaInternetbank(const QString& aFile, const QStringList& aChecked, bool aApprovedOnBGCOnline)
{
    QDomDocument& doc = FXmlMedgivDok->Document();
    doc.clear();
    try {
        FBG->LasInMedgivandeViaInternetbank(aChecked);
        // Nothing is kept or moved while the log file lacks rows: the bank's file stays.
        CheckLogFile(platform::Format(QString::fromUtf8("Filen \"%s\" har inte lästs in och ligger kvar."),
                                      {QFileInfo(aFile).fileName()}));
    } catch (...) {
        doc.clear();
        throw;
    }
    // Logged by the engine; a run without a window must say it too.
    const QStringList leftOut = FBG->InetbankLeftOut();
    for (const QString& text : leftOut)
        qWarning().noquote() << text;
    // What a killed save of this company left is removed before its next save there.
    RemoveLeftovers(*this, XmlMedgivandeFolder(), QStringLiteral("MEDGINETB_"));
    const QString name =
        SaveNewNumberedFile(*this, XmlMedgivandeFolder(), QStringLiteral("MEDGINETB_"), QStringLiteral(".xml"),
                            doc.toByteArray(2));
    doc.clear();
    // The bank's file is done with once its mandates are kept as XML; the XML file goes
    // to "Behandlade" when it has been imported.
    moveAnswerFile(aFile, QStringLiteral("LasInMedgivandeViaInternetbank"));
    importXmlFile(name, aApprovedOnBGCOnline);
    return int(leftOut.size());
}

bool TData::KundFranFakturanr(const QString& aFakturanr, QString& aKundnr)
{
    aKundnr.clear();
    TADOQuery& q = mandates().fakturanrKundLookup;
    struct CloseQuery {
        TADOQuery& q;
        ~CloseQuery() { q.Close(); }
    } closeQuery{q};
    q.Close();
    q.SetParam(QStringLiteral("Fakturanr"), platform::StrToIntDef(Trim(aFakturanr), 0), platform::ftInteger);
    q.Open();
    if (q.IsEmpty())
        return false;
    aKundnr = Trim(q.FieldByName(QStringLiteral("kundnr"))->AsString());
    return true;
}

} // namespace app
