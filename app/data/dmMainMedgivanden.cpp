// TData: the mandate processes: the request file ("Begär autogiro"), Bankgirot's answers
// ("Läs in medgivandesvar"), internet-bank mandates and XML e-mandates imported onto the
// customers.
#include "app/data/dmMain.h"
#include "app/data/UnfinishedFile.h"
#include "platform/SaveFile.h"

#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCLayouts.h"
#include "engine/BGCRecords.h"
#include "engine/BGCXmlDocument.h"
#include "foundation/AppStartup.h"
#include "foundation/BreatheUnit.h"
#include "foundation/DataSetIE.h"
#include "foundation/OrgNoUtil.h"
#include "foundation/StrUtil.h"
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>

namespace app {

using platform::TClientDataSet;
using platform::TField;
using platform::Trim;

namespace {

// API fields of the customer table.
constexpr int kKundNr = 0;
constexpr int kKundNamn = 1;
constexpr int kKundPostadr = 3;
constexpr int kKundPostadr2 = 4;
constexpr int kKundPostnr = 6;
constexpr int kKundOrt = 7;
constexpr int kKundOrgnr = 25;
constexpr int kKundBetvillk = 30;
constexpr int kKundAnteckningar = 91;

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

// The mandates of an XML document: its root's children named as a mandate.
bool isMandate(const QDomElement& e)
{
    return e.tagName().compare(QLatin1String("MedgivandeViaHemsida"), Qt::CaseInsensitive) == 0
           || e.tagName().compare(QLatin1String("MedgivandeViaInternetbank"), Qt::CaseInsensitive) == 0;
}

QString childText(const QDomElement& mandate, const char* name)
{
    return mandate.firstChildElement(QString::fromLatin1(name)).text();
}

// An XML text, or the file of that name when one exists, as a document; raises what is
// wrong with it.
QDomDocument readMandateDocument(const QString& aXml)
{
    QByteArray bytes;
    if (QFileInfo::exists(aXml)) {
        QFile f(aXml);
        if (!f.open(QIODevice::ReadOnly))
            throw platform::Exception(platform::Format(QStringLiteral("Kan inte öppna filen \"%s\": %s"),
                                                       {aXml, f.errorString()}));
        bytes = f.readAll();
    } else {
        bytes = aXml.toUtf8();
    }
    // Refused before a tree is built: a hostile depth would hold the window for minutes.
    if (const std::optional<QString> deep = bgc::XmlNestingProblem(bytes))
        throw platform::Exception(*deep);
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &error, &line, &column))
        throw platform::Exception(platform::Format(QStringLiteral("Xml-dokumentet kunde inte läsas (rad %d, kolumn %d): %s"),
                                                   {line, column, error}));
    return doc;
}

int mandateCount(const QDomDocument& doc)
{
    int n = 0;
    for (QDomElement m = doc.documentElement().firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
        n += isMandate(m) ? 1 : 0;
    return n;
}

// A personal or organisation number as it is looked up: its ten digits, whatever form
// it is written in; a text that is no such number as it stands.
QString orgNoLookupKey(const QString& aNumber)
{
    const QString key = foundation::OrgNoKey(aNumber);
    return key.isEmpty() ? Trim(aNumber) : key;
}

// The mandate's personal or organisation number (aNumber, as the user left it; aFull, the
// text the payer gave) as it is to be written onto a customer whose field holds aHeld:
// in the form the field uses, ten or twelve digits, with or without its dash; empty when
// it fails its check. Into an empty field the ten-digit form goes, as ever.
QString orgNoInFormOf(const QString& aNumber, const QString& aFull, const QString& aHeld)
{
    const QString held = Trim(aHeld);
    const bool twelve = (held.size() == 13 && held.at(8) == QLatin1Char('-')) || held.size() == 12;
    const bool ten = (held.size() == 11 && held.at(6) == QLatin1Char('-')) || held.size() == 10;
    const QString key = foundation::OrgNoKey(aNumber);
    if (foundation::OrgNoKey(held).isEmpty() || (!twelve && !ten) || key.isEmpty())
        return foundation::FormatOrgNo(aNumber, true, false);
    if (!foundation::IsValidOrgNo(key))
        return QString();
    const bool dash = held.contains(QLatin1Char('-'));
    if (ten)
        return dash ? key.left(6) + QLatin1Char('-') + key.mid(6) : key;
    // The century the payer wrote, when it is the same number; else the one its date gives.
    QString full = Trim(aFull);
    full.remove(QLatin1Char('-'));
    const QString century = full.size() == 12 && full.mid(2) == key && foundation::IsValidOrgNo(full)
                                ? full.left(2)
                                : foundation::FormatOrgNoWithCentury(key, 0, false).left(2);
    return dash ? century + key.left(6) + QLatin1Char('-') + key.mid(6) : century + key;
}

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
// indices into aRequested whose move failed, each logged with its reason.
std::vector<size_t> moveToWaiting(TData& aData, const std::vector<TRequested>& aRequested)
{
    adk::TAdkDataSet& kunder = *aData.AdkKunder();
    if (!kunder.Active())
        kunder.MakeOpen();
    TMarkCounter marks;
    std::vector<size_t> failed;
    for (size_t i = 0; i < aRequested.size(); ++i) {
        const TRequested& r = aRequested[i];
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
    const std::vector<size_t> failed = moveToWaiting(aData, aRequested);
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
// when that name is taken; never replacing a file there.
void TData::moveAnswerFile(const QString& aFile, const QString& aTag)
{
    const QFileInfo fi(aFile);
    const QString folder = fi.absolutePath() + QLatin1Char('/') + kFolderProcessed + QLatin1Char('/');
    makeFolder(folder, aTag);
    QString processed = folder + fi.fileName();
    foundation::Breathe(true);
    if (QFileInfo::exists(processed)) {
        const QString suffix = fi.suffix();
        processed = folder + fi.completeBaseName() + QLatin1Char(' ')
                    + platform::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss"), platform::Now())
                    + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    if (!platform::RenameNoReplace(aFile, processed))
        RapporteraFel(QStringLiteral("%s(): Kunde inte döpa om filen \"%s\" till \"%s\""), {aTag, aFile, processed});
}

int TData::BearbetaMedgivandesvar(const QString& aFile, const std::function<void(int)>& DisplayProgress)
{
    Q_UNUSED(DisplayProgress);
    DoLogMessage(kLogHeading, false, QStringLiteral("--- Inläsning av medgivandesvar från BGC ---"));
    bgc::TAdkBankGiro& bg = *FBG;
    try {
        bg.setStandardBetvillk(Trim(FOdbcPrm.FieldByName(QStringLiteral("l_betvillk"))->AsString()));
        bg.setStandardBetvillkAG(FAutoGiroInstallningar.FieldByName(QStringLiteral("Standard betvillk AG"))->AsString());
        bg.setKundInbetBetKod(FAutoGiroInstallningar.FieldByName(QStringLiteral("Betalsatt"))->AsString());
        PrepareBetalarnrKund();
        bg.setHittaBetnr(&mandates().betalarnrKund);
        FLastAnswerFileComplete = false;
        QStringList lines = platform::LoadLinesFromFile(aFile);
        const int result = bg.FLasInMedgivandesvar(lines);
        // Only a file read to its end goes to "Behandlade". A record no customer took is
        // named in the log and would find none the next time either: an answer sets a
        // state, so moving the file loses nothing, but the run says what it left undone.
        moveAnswerFile(aFile, QStringLiteral("BearbetaMedgivandesvar"));
        const bgc::TAdkBankGiro::TAnswerOutcome& outcome = bg.LastAnswerOutcome();
        FLastAnswerFileComplete = outcome.noCustomer == 0 && outcome.severalCustomers == 0;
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
            DoLogMessage(kLogWarning, false, text, args);
        }
        return result;
    } catch (const platform::Exception& e) {
        RapporteraFelOm(QStringLiteral("ConvertFile(): Fel uppstod: %s"), e);
    }
}

// ---- Internet-bank and XML mandates -----------------------------------------------------------

int TData::LasInMedgivandeViaInternetbank(const QString& aFile, bool aApprovedOnBGCOnline)
{
    const QStringList lines = platform::LoadLinesFromFile(aFile);
    QDomDocument& doc = FXmlMedgivDok->Document();
    doc.clear();
    try {
        FBG->LasInMedgivandeViaInternetbank(lines);
    } catch (...) {
        doc.clear();
        throw;
    }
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
    return 0;
}

void TData::ImporteraXmlMedgivanden(const QStringList& aList, bool aApprovedOnBGCOnline)
{
    if (aList.isEmpty())
        return;
    // Every item is read before the first is imported: the count is of mandates, and a
    // document that cannot be read stops the import before anything is written.
    std::vector<QDomDocument> documents;
    int mandates = 0;
    for (const QString& item : aList) {
        documents.push_back(readMandateDocument(item));
        mandates += mandateCount(documents.back());
    }
    DoLogMessage(kLogHeading, false, QStringLiteral("Läser in %d medgivanden i Xml-format."), {mandates});
    for (qsizetype i = 0; i < aList.size(); ++i) {
        importXmlMandates(documents[size_t(i)], aApprovedOnBGCOnline);
        // Read again, the same file would create its new customers a second time.
        if (QFileInfo::exists(aList[i]))
            moveAnswerFile(aList[i], QStringLiteral("ImporteraXmlMedgivande"));
    }
}

int TData::importXmlFile(const QString& aFile, bool aApprovedOnBGCOnline)
{
    ImporteraXmlMedgivande(aFile, aApprovedOnBGCOnline);
    // Read again, the same file would create its new customers a second time.
    moveAnswerFile(aFile, QStringLiteral("ImporteraXmlMedgivande"));
    return 0;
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

TXmlMandateChoices TData::LoadXmlMedgivande(const QDomElement& aMandate)
{
    TClientDataSet& cd = mandates().xmlMedgivandenCD;
    const auto field = [&cd](const char* name) { return cd.FieldByName(QString::fromLatin1(name)); };
    TXmlMandateChoices choices;
    if (cd.State() != platform::dsEdit && cd.State() != platform::dsInsert)
        cd.Edit();
    const auto nameLine = [&](const QString& text, const char* target) {
        choices.names << text;
        if (target)
            field(target)->SetAsString(text);
    };
    for (QDomElement n = aMandate.firstChildElement(); !n.isNull(); n = n.nextSiblingElement()) {
        const QString tag = n.tagName();
        const QString text = Trim(n.text());
        const auto is = [&tag](const char* name) { return tag.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0; };
        if (is("Betalares_x0020_Namn")) {
            nameLine(text, "NamnAdress1");
        } else if (is("Betalares_x0020_Adress_1")) {
            nameLine(text, "NamnAdress2");
        } else if (is("Betalares_x0020_Adress_2")) {
            nameLine(text, "NamnAdress3");
        } else if (is("Betalares_x0020_Adress_3")) {
            nameLine(text, "NamnAdress4");
        } else if (is("Namn_adress")) {
            static const char* const targets[] = {"NamnAdress1", "NamnAdress2", "NamnAdress3", "NamnAdress4"};
            const int id = platform::StrToIntDef(n.attribute(QStringLiteral("ID")), 1);
            nameLine(text, id >= 1 && id <= 4 ? targets[id - 1] : nullptr);
        } else if (is("Betalares_x0020_Postnr")) {
            choices.postnr << text;
            field("Postnr")->SetAsString(text);
        } else if (is("Betalares_x0020_Postort")) {
            choices.ort << text;
            field("Ort")->SetAsString(text);
        } else if (is("Betalarnummer_x002F_Kundnummer")) {
            choices.payer << text;
            field("Betalarnr")->SetAsString(text);
        } else if (is("Clearingnr")) {
            choices.account << text;
            const QString account = foundation::GetDelimitedField(field("Kontonr")->AsString(), QLatin1Char(','), 1);
            field("Kontonr")->SetAsString(text + QLatin1Char(',') + account);
        } else if (is("Kontonr")) {
            QString c = foundation::GetDelimitedField(field("Kontonr")->AsString(), QLatin1Char(','), 0);
            // Beside its clearing number the account number stands as the payer wrote it:
            // a leading zero is part of it. Alone, the text is clearing and account
            // number together, padded with zeros in front.
            QString a = c.isEmpty() ? bgc::StripLeadingZeros(text) : text;
            choices.account << a;
            if (c.isEmpty()) {
                if (a.startsWith(QLatin1String("19")) || a.startsWith(QLatin1String("20"))) {
                    c = QStringLiteral("3300");
                } else {
                    c = a.left(4);
                    a = a.mid(4);
                }
            }
            field("Kontonr")->SetAsString(c + QLatin1Char(',') + a);
        } else if (is("Kontoinnehavarens_x0020_personnr")) {
            const QString p = foundation::FormatOrgNo(text, false, true);
            choices.persnr << p;
            field("PersOrgnr")->SetAsString(p);
        } else if (is("Information")) {
            field("Information")->SetAsString(field("Information")->AsString() + text + QStringLiteral("\r\n"));
        } else if (tag.compare(QString::fromUtf8("Övrig_x0020_info"), Qt::CaseInsensitive) == 0) {
            for (QDomElement c = n.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                const QString line = Trim(platform::Format(QStringLiteral("%s: %s"),
                                                           {c.firstChildElement(QStringLiteral("name")).text(),
                                                            c.firstChildElement(QStringLiteral("value")).text()}));
                field("Information")->SetAsString(field("Information")->AsString() + line + QStringLiteral("\r\n"));
            }
        }
    }
    if (field("Status")->AsInteger() == 1) {
        field("Betalarnr_Las")->SetAsBoolean(true);
        field("PersOrgnr_Las")->SetAsBoolean(true);
    }
    cd.Post();
    return choices;
}

bool TData::ImporteraXmlMedgivande(const QString& aXml, bool aApprovedOnBGCOnline)
{
    return importXmlMandates(readMandateDocument(aXml), aApprovedOnBGCOnline);
}

bool TData::importXmlMandates(const QDomDocument& aDocument, bool aApprovedOnBGCOnline)
{
    adk::TAdkDataSet& kunder = *FAdkKunder;
    if (!kunder.Active())
        kunder.MakeOpen();
    TClientDataSet& cd = mandates().xmlMedgivandenCD;
    const auto field = [&cd](const char* name) { return cd.FieldByName(QString::fromLatin1(name)); };
    cd.CancelEditing();
    cd.EmptyDataSet();

    QDomDocument& doc = FXmlMedgivDok->Document();
    struct Deactivate {
        QDomDocument& doc;
        ~Deactivate() { doc.clear(); }
    } deactivate{doc};
    doc = aDocument;

    // The customers by payer number and by personal number, read once: every mandate
    // finds its customer by a keyed lookup, the first customer in number order winning.
    QString payerColumn = GetMappedFieldNameByID(
        FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Betalarnrfält"))->AsInteger());
    if (payerColumn.isEmpty())
        payerColumn = QStringLiteral("KUNDNR");
    QHash<QString, int> byPayer, byOrgnr, byNumber;
    QStringList numbers;
    qint64 highestNumber = 0;   // new customers are numbered on from the highest number
    {
        TADOQuery all;
        all.SetConnection(&FOdbcDb);
        all.SetSQL({QStringLiteral("select kundnr, orgnr, %1 as betalarnr from kund order by kundnr").arg(payerColumn)});
        all.Open();
        const TField* nr = all.FieldByName(QStringLiteral("kundnr"));
        const TField* org = all.FieldByName(QStringLiteral("orgnr"));
        const TField* payer = all.FieldByName(QStringLiteral("betalarnr"));
        for (all.First(); !all.Eof(); all.Next()) {
            const int row = int(numbers.size());
            numbers << Trim(nr->AsString());
            byNumber.insert(numbers.back(), row);
            highestNumber = std::max(highestNumber, qint64(platform::StrToInt64Def(numbers.back(), 0)));
            // An empty number is nobody's key; the first customer of a key keeps it.
            if (const QString p = payer->AsString(); !p.isEmpty() && !byPayer.contains(p))
                byPayer.insert(p, row);
            // A customer holding "19641223-9391" is the payer who gave 6412239391.
            if (const QString o = orgNoLookupKey(org->AsString()); !o.isEmpty() && !byOrgnr.contains(o))
                byOrgnr.insert(o, row);
        }
    }
    const auto lookup = [&](const QString& payer, const QString& org) {
        int best = -1;
        for (const auto& [hash, key] : {std::pair{&byPayer, payer}, std::pair{&byOrgnr, orgNoLookupKey(org)}}) {
            if (key.isEmpty())
                continue;
            const auto it = hash->constFind(key);
            if (it != hash->constEnd() && (best < 0 || *it < best))
                best = *it;
        }
        return best < 0 ? QString() : numbers.at(best);
    };

    // Matching and the user's decision, one mandate at a time.
    QHash<int, QString> fullOrgNo;   // by NodeIdx: the number as the payer gave it
    const QDomElement root = doc.documentElement();
    int index = 0;
    for (QDomElement m = root.firstChildElement(); !m.isNull(); m = m.nextSiblingElement(), ++index) {
        if (!isMandate(m))
            continue;
        const QString org = foundation::FormatOrgNo(childText(m, "Kontoinnehavarens_x0020_personnr"), false, true);
        const QString orgNoHyphen = QString(org).remove(QLatin1Char('-'));
        QString payer = Trim(childText(m, "Betalarnummer_x002F_Kundnummer"));
        if (payer.isEmpty())
            payer = Trim(childText(m, "Betalarnummer"));
        if (payer.isEmpty())
            payer = orgNoHyphen;
        QString name = childText(m, "Betalares_x0020_Namn");
        if (name.isEmpty())
            name = Trim(childText(m, "Namn_adress"));

        QString kundnr = lookup(payer, org);
        foundation::Breathe(true);
        // A payer number that is an invoice's number: the mandate is that invoice's
        // customer's, found by its customer number.
        QString invoiceCustomer;
        if (kundnr.isEmpty() && !payer.isEmpty() && KundFranFakturanr(payer, invoiceCustomer)
            && byNumber.contains(invoiceCustomer))
            kundnr = invoiceCustomer;
        fullOrgNo.insert(index, childText(m, "Kontoinnehavarens_x0020_personnr"));

        cd.Append();
        field("NodeIdx")->SetAsInteger(index);
        field("Betalarnr")->SetAsString(payer);
        field("Status")->SetAsInteger(kundnr.isEmpty() ? 0 : 1);
        field("Kundnr")->SetAsString(kundnr);
        field("PersOrgnr")->SetAsString(orgNoHyphen);
        field("NamnAdress1")->SetAsString(name);
        for (const char* lock : {"PersOrgnr_Las", "Betalarnr_Las", "Namn_Las", "Adress1_Las", "Adress2_Las",
                                 "Postnr_Las", "Ort_Las", "Kontonr_Las", "Godkand"})
            field(lock)->SetAsBoolean(false);
        cd.Post();

        kunder.EmptyDataSet();
        if (!kundnr.isEmpty())
            kunder.AdkNavFind(kundnr, true, true);
        const bool approved = FCompareXmlMandate && FCompareXmlMandate(m);
        if (cd.State() != platform::dsEdit && cd.State() != platform::dsInsert)
            cd.Edit();
        field("Godkand")->SetAsBoolean(approved);
        cd.Post();
        if (!approved)
            DoLogMessage(kLogInfo, false,
                         QString::fromUtf8("Medgivandet från \"%s\" (betalarnr \"%s\") avvisades och lästes inte in."),
                         {name, payer});
    }

    // Writing the approved mandates.
    const QString payerField = GetMappedFieldNameByID(
        FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Betalarnrfält"))->AsInteger(), &kunder);
    for (cd.First(); !cd.Eof(); cd.Next()) {
        if (!field("Godkand")->AsBoolean())
            continue;
        const QString namn = field("NamnAdress1")->AsString();
        const QString nr = field("Kundnr")->AsString();
        QString closing;
        kunder.EmptyDataSet();
        if (field("Status")->AsInteger() != 0) {
            if (!kunder.AdkNavFind(nr, true, true) || kunder.IsEmpty())
                throw platform::Exception(platform::Format(
                    QStringLiteral("Kunde inte hitta kunden \"%s\" med kundnr \"%s\" via Visma Integration."), {namn, nr}));
            kunder.Edit();
            closing = QStringLiteral("\"%s\" (%s) har uppdaterats.");
            DoLogMessage(kLogHeading, false, QStringLiteral("Uppdaterar information för \"%s\" (%s) i Visma Administration."),
                         {namn, nr});
        } else {
            kunder.Append();
            // The company's API numbers no customer by itself.
            kunder.FieldByAdkIndex(kKundNr)->SetAsString(QString::number(++highestNumber));
            closing = QStringLiteral("\"%s\" (%s) upplagd i Visma Administration.");
            DoLogMessage(kLogHeading, false, QStringLiteral("Lägger upp ny kund \"%s\" i Visma Administration."), {namn});
        }
        foundation::Breathe(true);
        QString keptOrgNo;   // said after the closing line, which takes the place of the last
        try {
            const auto write = [&](const char* lock, const char* value, int adkField) {
                if (!field(lock)->AsBoolean())
                    kunder.FieldByAdkIndex(adkField)->SetAsString(field(value)->AsString());
            };
            write("Namn_Las", "NamnAdress1", kKundNamn);
            write("Adress1_Las", "NamnAdress2", kKundPostadr);
            write("Adress2_Las", "NamnAdress3", kKundPostadr2);
            write("Postnr_Las", "Postnr", kKundPostnr);
            write("Ort_Las", "Ort", kKundOrt);
            if (!field("Betalarnr_Las")->AsBoolean() && !payerField.isEmpty())
                kunder.FieldByName(payerField)->SetAsString(field("Betalarnr")->AsString());
            if (!field("PersOrgnr_Las")->AsBoolean()) {
                // The same person's number stays in the form the customer holds it in;
                // a number that fails its check never replaces one the customer has.
                TField* orgnr = kunder.FieldByAdkIndex(kKundOrgnr);
                const QString held = orgnr->AsString();
                const QString number = field("PersOrgnr")->AsString();
                const QString key = foundation::OrgNoKey(number);
                // A mandate without a number leaves the customer's.
                if (!Trim(number).isEmpty() && (key.isEmpty() || key != foundation::OrgNoKey(held))) {
                    const QString written =
                        orgNoInFormOf(number, fullOrgNo.value(field("NodeIdx")->AsInteger()), held);
                    if (!written.isEmpty() || Trim(held).isEmpty())
                        orgnr->SetAsString(written);
                    else
                        keptOrgNo = platform::Format(
                            QString::fromUtf8("Person- eller organisationsnumret \"%s\" i medgivandet från \"%s\" är "
                                              "inte giltigt: kundens \"%s\" behölls."),
                            {number, namn, held});
                }
            }
            if (!field("Kontonr_Las")->AsBoolean()) {
                const QString accountField = GetMappedFieldNameByID(
                    FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Kontonrfält"))->AsInteger(), &kunder);
                if (accountField.isEmpty())
                    throw platform::Exception(
                        QStringLiteral("Inget fält har valts för kundens bankkontonummer i inställningarna."));
                kunder.FieldByName(accountField)->SetAsString(field("Kontonr")->AsString());
            }
            if (const QString info = field("Information")->AsString(); !info.isEmpty()) {
                TField* notes = kunder.FieldByAdkIndex(kKundAnteckningar);
                notes->SetAsString(notes->AsString() + QStringLiteral("\r\n") + info);
            }
            kunder.FieldByAdkIndex(kKundBetvillk)->SetAsString(aApprovedOnBGCOnline ? QStringLiteral("AG")
                                                                                    : QStringLiteral("BAG"));
            kunder.Post();
        } catch (...) {
            kunder.Cancel();
            throw;
        }
        kunder.RefreshAdkRow();
        DoLogMessage(kLogInfo, true, closing, {namn, kunder.FieldByAdkIndex(kKundNr)->AsString()});
        if (!keptOrgNo.isEmpty())
            DoLogMessage(kLogWarning, false, QStringLiteral("%s"), {keptOrgNo});
    }
    return true;
}

} // namespace app
