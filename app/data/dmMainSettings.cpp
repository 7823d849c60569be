// TData: the settings records and their INI sections, the lookup tables, the company
// list "foretag.dat", company instances and the stored web-service password.
#include "app/data/dmMain.h"
#include "app/data/dmHtmlMail.h"
#include "app/data/SettingsFields.h"

#include "foundation/AdoUtils.h"
#include "foundation/AppStartup.h"
#include "engine/BGCAdkBankGiro.h"
#include "foundation/DataSetIE.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/OrgNoUtil.h"
#include "platform/Ansi.h"
#include "platform/IniFile.h"
#include "app/data/PasswordUtil.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

using platform::TClientDataSet;
using platform::TDataSet;
using platform::TField;
using platform::TFieldType;

namespace {

// Section names in the INI file. Each settings dataset is read from and written to one of them.
const QString kSectionGeneral = QStringLiteral("General");
const QString kSectionFolders = QStringLiteral("Folders");
const QString kSectionAutoGiro = QStringLiteral("AutoGiro");
const QString kSectionDibs = QStringLiteral("Dibs");
const QString kSectionKlarna = QStringLiteral("Klarna");
const QString kSectionBGMAX = QStringLiteral("BGMAX");
const QString kSectionHandelsbanken = QStringLiteral("Handelsbanken");
const QString kSectionWebUpdate = QStringLiteral("Webbuppdatering");
const QString kSectionMailTemplate = QStringLiteral("Mail Template");
// The company list, kept in the base work folder (see CompanyListFileName).
const QString kCompanyListFile = QStringLiteral("foretag.dat");
// Environment entry that, together with foundation::CurrentInstanceName, names the active company
// instance. BaseInstance empties both and restores them.
const QString kInstanceEntry = QStringLiteral("Instance Name");

// Field names used in code.
const QString kAdminForetag = QStringLiteral("Admin Foretag");
// Each name must equal the one given to DefineFields below, since FieldByName finds fields by
// these strings.
const QString kAdk = QStringLiteral("Adk");
const QString kFiler = QStringLiteral("Filer");
const QString kBankWeb = QStringLiteral("BankWeb");
const QString kBankGironr = QStringLiteral("BankGironr");
// Built from UTF-8 so the "ö" matches the field name defined from a UTF-8 literal in
// createSettingsDataSets.
const QString kKundnrForetag = QString::fromUtf8("Kundnr Företag");
const QString kKundnrPrivat = QStringLiteral("Kundnr Privat");
const QString kMarkeraUtskriven = QStringLiteral("Markera utskriven");
const QString kKontonrfalt = QString::fromUtf8("Kontonrfält");
const QString kBetalarnrfalt = QString::fromUtf8("Betalarnrfält");
const QString kWebservicePw = QStringLiteral("Webservice Pw");
const QString kAgLayout = QStringLiteral("Ag layout");
const QString kBgKanVaraBetalarnr = QStringLiteral("BG kan vara betalarnr");
const QString kBetalsatt = QStringLiteral("Betalsatt");

// Tests the text form, so it also serves integer fields such as the customer numbers.
bool isEmptyText(const TField* f) { return f->AsString().isEmpty(); }

// The company list lives in the base work folder, and the base company's settings in
// the base INI file: for as long as this lives, no instance is active.
class BaseInstance {
public:
    // Saves the current instance name before both places holding it are emptied, so the destructor
    // can put it back.
    BaseInstance() : m_saved(foundation::GetInstanceName(false))
    {
        foundation::SetEnvInfo(kInstanceEntry, QString());
        foundation::CurrentInstanceName.clear();
    }
    // Restores both on any exit from the scope, exceptions included.
    ~BaseInstance()
    {
        foundation::SetEnvInfo(kInstanceEntry, m_saved);
        foundation::CurrentInstanceName = m_saved;
    }
    // Not copyable, since a copy would restore the saved name a second time.
    BaseInstance(const BaseInstance&) = delete;
    BaseInstance& operator=(const BaseInstance&) = delete;

private:
    QString m_saved;
};

// Replaces everything from the last dot with ext, or appends ext when there is no dot: "prog.exe"
// gives "prog.ini" and "a.b.exe" gives "a.b.ini".
QString changeFileExt(const QString& fileName, const QString& ext)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.left(dot)) + ext;
}

} // namespace

// ---- The datasets ---------------------------------------------------------------------

void TData::createSettingsDataSets()
{
    using namespace platform;
    // Connection credentials. LoadSettings hands CompanyUserName and CompanyPassword to
    // FAdkDatabase.
    DefineFields(FIntegrationSqlUserInfo, "IntegrationSqlUserInfo",
                 {{"CompanySqlUserName", ftString, 100, "Användare för SQL"},
                  {"CompanySqlPassword", ftString, 100, "Lösenord"},
                  {"CompanySqlAuthMode", ftInteger, 0, "Behörighetskontroll"},
                  {"CompanyUserName", ftString, 100, "Användare för Integration"},
                  {"CompanyPassword", ftString, 100, "Lösenord"}});

    // Both datasets hold the same folder fields. FGrundSokvagar is read from the base company's
    // INI file and FSokvagar from the active instance's.
    for (TClientDataSet* ds : {&FSokvagar, &FGrundSokvagar}) {
        DefineFields(*ds, ds == &FSokvagar ? "Sokvagar" : "GrundSokvagar",
                     {{"Admin Foretag", ftString, 255, "Mapp för Visma Administrationföretag"},
                      {"Adk", ftString, 255, nullptr},
                      {"Filer", ftString, 255, "Mapp för filer som hanteras"},
                      {"BankWeb", ftWideString, 1024, "Bankens hemsida"}});
        // A new record starts with the documents folder as its files folder.
        ds->OnNewRecord = [](TDataSet& d) {
            d.FieldByName(kFiler)->SetAsString(foundation::GetDocumentsAppFolder(true));
        };
        // An address typed or pasted over several lines is one address: a line break
        // kept would make the settings file unwritable.
        ds->BeforePost = [](TDataSet& d) {
            TField* web = d.FieldByName(kBankWeb);
            const QString address = web->AsString();
            if (!address.contains(QLatin1Char('\r')) && !address.contains(QLatin1Char('\n')))
                return;
            QString joined;
            // Every line is trimmed and the pieces are joined with nothing between them, so
            // "abc\r\n  def" becomes "abcdef".
            for (const QString& line : platform::SplitLines(address))
                joined += line.trimmed();
            web->SetAsString(joined);
        };
    }

    // Webservice Pw holds the readable password in memory. Only the INI file gets the encrypted
    // form (see LoadSettings and SaveSettings).
    DefineFields(FAutoGiroInstallningar, "AutoGiroInstallningar",
                 {{"BankGironr", ftString, 12, "Vårt Bankgironr"},
                  {"Kundnr Företag", ftInteger, 0, "Kundnr Ag Företag"},
                  {"Kundnr Privat", ftInteger, 0, "Kundnr Ag Privat"},
                  {"Betalningsvillkor", ftString, 30, "AutoGiro-fakturor har följande betalningsvillkor"},
                  {"Markera utskriven", ftBoolean, 0, "Markera fakturor som utskrivna"},
                  {"Kontonrfält", ftInteger, 0, "Fält för kundens kontonummer"},
                  {"Betalarnrfält", ftInteger, 0, "Fält för att identifiera kunden hos BankGiro Centralen (betalarnr)"},
                  {"Standard betvillk AG", ftString, 10,
                   "Standard betalningsvillkor för AutoGiro. Sätts när medgivande godkänts."},
                  {"Webservice Pw", ftWideString, 100, "Lösenord för Bankgirots webbtjänst"},
                  {"Ag layout", ftInteger, 0, "Använd filformat för nya autogiro"},
                  {"BG kan vara betalarnr", ftBoolean, 0, nullptr},
                  {"Betalsatt", ftString, 20, "Betalsätt vid återrapportering"}});
    // Defaults for a new record. Kontonrfält 1 and Betalarnrfält 14 are IDs in FKontonrFalt ("Kund
    // / Anmärkning 1" and "Kund / Kundnummer"). Ag layout 1 selects bgc::agvAutogiro2009 in
    // LoadSettings.
    FAutoGiroInstallningar.OnNewRecord = [](TDataSet& d) {
        d.FieldByName(QStringLiteral("Betalningsvillkor"))->SetAsString(QStringLiteral("AG*"));
        d.FieldByName(kMarkeraUtskriven)->SetAsBoolean(true);
        d.FieldByName(kKontonrfalt)->SetAsInteger(1);
        d.FieldByName(kBetalarnrfalt)->SetAsInteger(14);
        d.FieldByName(QStringLiteral("Standard betvillk AG"))->SetAsString(QStringLiteral("AG"));
        d.FieldByName(kAgLayout)->SetAsInteger(1);
        d.FieldByName(kBgKanVaraBetalarnr)->SetAsBoolean(true);
    };
    // A customer number of 0 is no customer number.
    FAutoGiroInstallningar.BeforePost = [](TDataSet& d) {
        for (const QString& name : {kKundnrForetag, kKundnrPrivat}) {
            TField* f = d.FieldByName(name);
            // Only a stored 0 is cleared; a null field is left as it is.
            if (!f->IsNull() && f->AsLargeInt() == 0)
                f->Clear();
        }
    };

    DefineFields(FDibsInstallningar, "DibsInstallningar",
                 {{"Ordernrfalt", ftInteger, 0, "Fält för ordernr"},
                  {"Ordernr RegExp", ftString, 1024, "Reguljärt uttryck som körs på ordernr från Dibs"},
                  {"Justera betdag", ftBoolean, 0, "Justera betalningsdag"},
                  {"Flytta betdag", ftInteger, 0, "Flytta betalningsdag"}});
    FDibsInstallningar.OnNewRecord = [](TDataSet& d) {
        d.FieldByName(QStringLiteral("Ordernrfalt"))->SetAsInteger(1);
        d.FieldByName(QStringLiteral("Justera betdag"))->SetAsBoolean(false);
    };

    DefineFields(FKlarnaInstallningar, "KlarnaInstallningar",
                 {{"Ordernrfalt", ftInteger, 0, "Fält för ordernr"},
                  {"Justera betdag", ftBoolean, 0, "Justera betalningsdag"},
                  {"Flytta betdag", ftInteger, 0, "Flytta betalningsdag"}});
    FKlarnaInstallningar.OnNewRecord = [](TDataSet& d) {
        d.FieldByName(QStringLiteral("Ordernrfalt"))->SetAsInteger(1);
        d.FieldByName(QStringLiteral("Justera betdag"))->SetAsBoolean(false);
    };

    DefineFields(FBGMAXInstallningar, "BGMAXInstallningar",
                 {{"Ordernr RegExp", ftString, 1024, "Reguljärt uttryck som körs på referensen"}});

    // Its "Ordernr RegExp" is the expression CleanupHandelsbankenRef applies to each Handelsbanken
    // reference.
    DefineFields(FHandelsbankenInstallningar, "HandelsbankenInstallningar",
                 {{"Ordernrfalt", ftInteger, 0, "Fält för ordernr"},
                  {"Ordernr RegExp", ftString, 1024, "Reguljärt uttryck som körs på ordernr från Dibs"},
                  {"Justera betdag", ftBoolean, 0, "Justera betalningsdag"},
                  {"Flytta betdag", ftInteger, 0, "Flytta betalningsdag"}});

    DefineFields(FWebUpdatePrefs, "WebUpdatePrefs",
                 {{"Senaste URL", ftWideString, 2048, nullptr},
                  {"Tvingande URL", ftWideString, 2048, nullptr},
                  {"Senaste kontroll", ftDateTime, 0, nullptr},
                  {"OLEDB", ftBoolean, 0, nullptr}});

    // Each dataset is created only after all its fields and events above are set.
    for (TClientDataSet* ds : {&FIntegrationSqlUserInfo, &FSokvagar, &FGrundSokvagar, &FAutoGiroInstallningar,
                               &FDibsInstallningar, &FKlarnaInstallningar, &FBGMAXInstallningar,
                               &FHandelsbankenInstallningar, &FWebUpdatePrefs})
        ds->CreateDataSet();

    // Sorted by name. The filter hides rows with an empty Instans, which is the base company's
    // row, but it acts only while Filtered is on, as when SaveSettings writes the list.
    DefineFields(FForetagslista, "Foretagslista",
                 {{"Namn", ftWideString, 100, nullptr}, {"Idx", ftInteger, 0, nullptr}, {"Instans", ftString, 100, nullptr}});
    FForetagslista.SetIndexFieldNames(QStringLiteral("Namn"));
    FForetagslista.SetFilter(QStringLiteral("Instans <> ''"));
    FForetagslista.CreateDataSet();
}

void TData::createLookupTables()
{
    using namespace platform;
    DefineFields(FKontonrFalt, "KontonrFalt",
                 {{"ID", ftInteger, 0, nullptr},
                  {"Beskrivning", ftString, 50, nullptr},
                  {"OdbcFieldName", ftString, 40, nullptr},
                  {"AdkTable", ftInteger, 0, nullptr},
                  {"AdkField", ftInteger, 0, nullptr}});
    // Sorted by description, so ID 0, with its empty description, comes first.
    FKontonrFalt.SetIndexFieldNames(QStringLiteral("Beskrivning;ID"));
    FKontonrFalt.CreateDataSet();
    struct Kontonr {
        int id;
        const char* beskrivning;
        const char* odbc;
        int adkField;   // -1: none
    };
    // ID is what the settings store in Kontonrfält and Betalarnrfält. OdbcFieldName and AdkField
    // are what handEngineItsSettings passes to the engine for the chosen ID.
    const Kontonr kontonr[] = {
        {0, "", "", -1},
        {1, "Kund / Anmärkning 1", "anm1", 46},
        {2, "Kund / Anmärkning 2", "anm2", 47},
        {3, "Kund / Lev.uppg. telefon 2", "levtel2", 20},
        {4, "Kund / E-post", "epost", 62},
        {5, "Kund / Lev.uppg. EAN lokaliseringskod", "leveanloc", 69},
        {6, "Kund / EAN lokaliseringskod", "eanloc", 68},
        {7, "Kund / Lev.uppg. telefon 3", "levtel3", 75},
        {8, "Kund / Telefon 3", "tel3", 74},
        {9, "Kund / Telefon 2", "tel2", 10},
        {10, "Kund / Telefon", "tel", 9},
        {11, "Kund / Fax", "fax", 11},
        {12, "Kund / Lev.uppg. telefon", "levtel", 19},
        {13, "Kund / Lev.uppg. fax", "levfax", 21},
        {14, "Kund / Kundnummer", "kundnr", 0},
        {15, "Kund / Org-/Personnr", "orgnr", 25},
    };
    // AdkTable is always 0, and an adkField of -1 is stored as null.
    for (const Kontonr& k : kontonr)
        FKontonrFalt.AppendRecord({k.id, QString::fromUtf8(k.beskrivning), QString::fromUtf8(k.odbc), 0,
                                   k.adkField < 0 ? QVariant() : QVariant(k.adkField)});

    DefineFields(FDibsOrdernrfalt, "DibsOrdernrfalt",
                 {{"ID", ftInteger, 0, nullptr},
                  {"Beskrivning", ftString, 50, nullptr},
                  {"OdbcFieldName", ftString, 40, nullptr},
                  {"DataType", ftInteger, 0, nullptr}});
    FDibsOrdernrfalt.SetIndexFieldNames(QStringLiteral("Beskrivning"));
    FDibsOrdernrfalt.CreateDataSet();
    struct Ordernr {
        int id;
        const char* beskrivning;
        const char* odbc;
        int dataType;
    };
    // ID is what the Dibs, Klarna and Handelsbanken records store in Ordernrfalt. Their default of
    // 1 is "Ordernummer/Fakturanr".
    const Ordernr ordernr[] = {
        {1, "Ordernummer/Fakturanr", "doknr", 3}, {2, "Ert ordernummer", "erorder", 1}, {3, "Text 1", "txt1", 1},
        {4, "Text 2", "txt2", 1},                 {5, "Text 3", "txt3", 1},          {6, "Kontraktnr", "kontraktnr", 3},
    };
    for (const Ordernr& o : ordernr)
        FDibsOrdernrfalt.AppendRecord({o.id, QString::fromUtf8(o.beskrivning), QString::fromUtf8(o.odbc), o.dataType});

    DefineFields(FBetalningsvillkor, "Betalningsvillkor",
                 {{"Kod", ftString, 5, nullptr},
                  {"Beskrivning", ftString, 30, nullptr},
                  {"Dagar", ftInteger, 0, nullptr},
                  {"Obligatorisk", ftBoolean, 0, nullptr}});
    // The filter keeps rows whose Obligatorisk is true, but only while CheckPaymentTerms has
    // Filtered on.
    FBetalningsvillkor.SetFilter(QStringLiteral("Obligatorisk"));
    FBetalningsvillkor.CreateDataSet();
    struct Term {
        const char* kod;
        const char* beskrivning;
        int dagar;          // -1: none
        int obligatorisk;   // -1: none
    };
    // For example, "BAG" gives Dagar null and Obligatorisk true, "AG" gives Dagar 30 and
    // Obligatorisk false, and "AG30" gives Dagar 30 with Obligatorisk null.
    const Term terms[] = {
        {"AG", "Autogiro", 30, 0},
        {"AG10", "Autogiro 10 dagar", 10, 0},
        {"AG20", "Autogiro 20 dagar", 20, 0},
        {"AG30", "Autogiro 30 dagar", 30, -1},
        {"BAG", "Begär Autogiro", -1, 1},
        {"BAG-V", "Väntar på svar från BGC", -1, 1},
        {"MAG", "Makulera Autogiro", -1, 1},
        {"MAG-V", "Väntar på svar från BGC", -1, 1},
        {"PAG", "Problem Autogiro", -1, 1},
        {"AG_M", "Autogiro månad", -1, -1},
        {"AG_MS", "Autogiro månadslut", -1, -1},
        {"AG_K", "Autogiro kvartal", -1, -1},
        {"AG_KS", "Autogiro kvartalslut", -1, -1},
        {"AG_H", "Autogiro halvår", -1, -1},
        {"AG_HS", "Autogiro halvårslut", -1, -1},
    };
    // Each -1 is stored as null rather than as a number.
    for (const Term& t : terms)
        FBetalningsvillkor.AppendRecord({QString::fromUtf8(t.kod), QString::fromUtf8(t.beskrivning),
                                         t.dagar < 0 ? QVariant() : QVariant(t.dagar),
                                         t.obligatorisk < 0 ? QVariant() : QVariant(t.obligatorisk != 0)});
    // Leaves the cursor on the first row.
    FBetalningsvillkor.First();
}

// ---- Files ----------------------------------------------------------------------------

QString TData::IniFileName() const
{
    // Named after the program ("prog.exe" gives "prog.ini") and placed in the work folder
    // GetWorkFolder returns for that name. BaseWorkFolder wraps this call in BaseInstance to get
    // the base folder.
    const QString name = changeFileExt(QFileInfo(foundation::ApplicationExeName()).fileName(), QStringLiteral(".ini"));
    return foundation::GetWorkFolder(name) + name;
}

// Resolved with no instance active, so this is the base work folder whichever instance is current.
// It ends in a path delimiter.
QString TData::BaseWorkFolder() const
{
    BaseInstance base;
    return platform::IncludeTrailingPathDelimiter(foundation::GetWorkFolder(QFileInfo(IniFileName()).fileName()));
}

// Always in the base work folder, since the one list names every instance.
QString TData::CompanyListFileName() const
{
    BaseInstance base;
    return foundation::GetWorkFolder(kCompanyListFile) + kCompanyListFile;
}

// ---- Loading and saving ---------------------------------------------------------------

// The settings file holds passwords: one that others may read (written by hand, or by a
// copy) is made the owner's alone as soon as it is read, and the log says so once.
void TData::protectSettingsFile(const QString& aFile)
{
    // Any read, write or execute bit for group or others makes the file count as readable by
    // others.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(aFile);
    // A missing file, or one only its owner can use, is left alone and nothing is logged.
    if (!info.isFile() || !(info.permissions() & others))
        return;
    QString notice;
    // Sets exactly owner read and write, dropping every other bit, the owner's execute bit
    // included.
    if (QFile::setPermissions(aFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        notice = platform::Format(QString::fromUtf8("Inställningsfilen \"%s\" kunde läsas av andra än du. Den "
                                                    "innehåller lösenord, så nu kan bara du läsa och ändra den."),
                                  {aFile});
    else
        notice = platform::Format(QString::fromUtf8("Inställningsfilen \"%s\" kan läsas av andra än du, och det gick "
                                                    "inte att ändra. Den innehåller lösenord: se till att bara du kan "
                                                    "läsa den."),
                                  {aFile});
    // With no log handler yet, the notice is kept in FHeldNotices rather than dropped.
    if (FOnLogMsg)
        FOnLogMsg(this, kLogInfo, false, notice);
    else
        FHeldNotices << notice;
}

// Reads settings in two passes. First, with no instance active, it reads the base INI file's
// credentials and folders and reloads the company list, adding the base company to it. Then it
// reads the active instance's INI file into every settings record, derives defaults, points
// FAdkDatabase at the instance's company and hands the engine its settings.
void TData::LoadSettings()
{
    {
        BaseInstance base;
        protectSettingsFile(IniFileName());
        // The base credentials go to FAdkDatabase before AddBaseCompanyToList, which connects with
        // them.
        foundation::ReadRecordFromIni(FIntegrationSqlUserInfo, IniFileName(), kSectionGeneral);
        FAdkDatabase.SetUsername(FIntegrationSqlUserInfo.FieldByName(QStringLiteral("CompanyUserName"))->AsString());
        FAdkDatabase.SetPassword(FIntegrationSqlUserInfo.FieldByName(QStringLiteral("CompanyPassword"))->AsString());
        foundation::ReadRecordFromIni(FGrundSokvagar, IniFileName(), kSectionFolders);

        // The list is reset (edit cancelled, unfiltered, filter restored, rows removed) so loading
        // the file replaces its rows rather than adding to them.
        FForetagslista.CancelEditing();
        FForetagslista.SetFiltered(false);
        FForetagslista.SetFilter(QStringLiteral("Instans <> ''"));
        FForetagslista.EmptyDataSet();
        foundation::LoadDataSetFromTextFile(&FForetagslista, CompanyListFileName(), QLatin1Char('\t'), true);

        // Adds or renames the row with an empty Instans for the base company. Nothing is added
        // when the base folder is unset or cannot be opened.
        AddBaseCompanyToList();
    }

    const QString ini = IniFileName();
    protectSettingsFile(ini);
    // Read again from the instance's file, overwriting the base values read above.
    foundation::ReadRecordFromIni(FIntegrationSqlUserInfo, ini, kSectionGeneral);
    foundation::ReadRecordFromIni(FSokvagar, ini, kSectionFolders);
    FCompanyAdminFolder = FSokvagar.FieldByName(kAdminForetag)->AsString();

    foundation::ReadRecordFromIni(FAutoGiroInstallningar, ini, kSectionAutoGiro);
    // The password comes from what the file holds, never from what the record held
    // before (a readable text decrypted again would turn to noise), and not through the
    // field's width, which its encrypted form may exceed.
    {
        const platform::IniFile file(ini, platform::IniFile::Mode::Buffered);
        const QString stored = file.ReadString(kSectionAutoGiro, kWebservicePw, QString());
        FAutoGiroInstallningar.Edit();
        TField* pw = FAutoGiroInstallningar.FieldByName(kWebservicePw);
        // An empty or missing entry leaves the field null.
        if (stored.isEmpty())
            pw->Clear();
        else
            pw->SetAsString(DecryptPassword(stored));
        FAutoGiroInstallningar.Post();
        // Read from the same buffered file as the password.
        FInvoiceSendMail = file.ReadBool(kSectionMailTemplate, QStringLiteral("Invoice Send Mail"), false);
    }

    // A company customer number forces layout 0 whatever the file said: with Kundnr Företag set,
    // the engine gets bgc::agvAutogiro even if Ag layout was 1.
    if (!isEmptyText(FAutoGiroInstallningar.FieldByName(kKundnrForetag))) {
        FAutoGiroInstallningar.Edit();
        FAutoGiroInstallningar.FieldByName(kAgLayout)->SetAsInteger(0);
        FAutoGiroInstallningar.Post();
    }
    // A layout of 0 gives bgc::agvAutogiro; any other value gives bgc::agvAutogiro2009.
    FBG->setFileLayoutVersion(FAutoGiroInstallningar.FieldByName(kAgLayout)->AsInteger() == 0 ? bgc::agvAutogiro
                                                                                               : bgc::agvAutogiro2009);

    // An unset Betalsatt takes the trimmed aki_bgbets value from FOdbcPrm when that dataset is
    // open and has the field, and "BG" otherwise.
    if (isEmptyText(FAutoGiroInstallningar.FieldByName(kBetalsatt))) {
        QString betalsatt;
        if (FOdbcPrm.Active())
            if (const TField* f = FOdbcPrm.FindField(QStringLiteral("aki_bgbets")))
                betalsatt = platform::Trim(f->AsString());
        if (betalsatt.isEmpty())
            betalsatt = QStringLiteral("BG");
        FAutoGiroInstallningar.Edit();
        FAutoGiroInstallningar.FieldByName(kBetalsatt)->SetAsString(betalsatt);
        FAutoGiroInstallningar.Post();
    }

    foundation::ReadRecordFromIni(FDibsInstallningar, ini, kSectionDibs);
    foundation::ReadRecordFromIni(FKlarnaInstallningar, ini, kSectionKlarna);
    foundation::ReadRecordFromIni(FBGMAXInstallningar, ini, kSectionBGMAX);
    foundation::ReadRecordFromIni(FHandelsbankenInstallningar, ini, kSectionHandelsbanken);
    foundation::ReadRecordFromIni(FWebUpdatePrefs, ini, kSectionWebUpdate);

    FOpenAutoGiroDialogDir = FilesRootDir() + kFolderFromBGC;

    // The database is disconnected before its paths and credentials change, so the next connection
    // uses the instance's values.
    FAdkDatabase.SetConnected(false);
    FAdkDatabase.SetAdkPath(FSokvagar.FieldByName(kAdk)->AsString());
    FAdkDatabase.SetCompanyPath(FCompanyAdminFolder);
    FAdkDatabase.SetUsername(FIntegrationSqlUserInfo.FieldByName(QStringLiteral("CompanyUserName"))->AsString());
    FAdkDatabase.SetPassword(FIntegrationSqlUserInfo.FieldByName(QStringLiteral("CompanyPassword"))->AsString());

    // The warning appears only for the base company with an empty company list. Once instances are
    // listed, it is not shown.
    if (!ValidSettings() && foundation::CurrentInstanceName.isEmpty() && FForetagslista.RecordCount() == 0)
        foundation::SvMessageDlg(QString::fromUtf8("Inställningarna är inte kompletta. Gå in under Alternativ, "
                                                   "Inställningar och se till så att allt är korrekt ifyllt."),
                                 platform::MsgDlgType::mtWarning, platform::Buttons(platform::mbOK), 0);

    // handEngineItsSettings reads the records loaded above, so it comes after them.
    CreateFileFolders();
    handEngineItsSettings();
}

// Copies the AutoGiro settings into the engine. For the payer-number field and the account-number
// field alike, the names are cleared first and set again only when the stored ID is found in
// FKontonrFalt. For example, Betalarnrfält 14 gives "kundnr", "Kund / Kundnummer" and ADK index 0,
// while a null or unknown ID leaves both names empty.
void TData::handEngineItsSettings()
{
    bgc::TAdkBankGiro& bg = *FBG;
    const TClientDataSet& ag = FAutoGiroInstallningar;

    bg.setBetalarnrFaltnamn(QString());
    bg.setBetalarnrFaltBeskrivning(QString());
    if (const TField* id = ag.FieldByName(kBetalarnrfalt); !id->IsNull()
        && FKontonrFalt.Locate(QStringLiteral("ID"), id->AsInteger())) {
        bg.setBetalarnrFaltnamn(FKontonrFalt.FieldByName(QStringLiteral("OdbcFieldName"))->AsString());
        bg.setBetalarnrFaltBeskrivning(FKontonrFalt.FieldByName(QStringLiteral("Beskrivning"))->AsString());
        bg.setBetalarnrFaltAdkIndex(FKontonrFalt.FieldByName(QStringLiteral("AdkField"))->AsInteger());
    }
    bg.setKontonrFaltNamn(QString());
    bg.setKontonrFaltBeskrivning(QString());
    if (const TField* id = ag.FieldByName(kKontonrfalt); !id->IsNull()
        && FKontonrFalt.Locate(QStringLiteral("ID"), id->AsInteger())) {
        bg.setKontonrFaltNamn(FKontonrFalt.FieldByName(QStringLiteral("OdbcFieldName"))->AsString());
        bg.setKontonrFaltBeskrivning(FKontonrFalt.FieldByName(QStringLiteral("Beskrivning"))->AsString());
        bg.setKontonrFaltAdkIndex(FKontonrFalt.FieldByName(QStringLiteral("AdkField"))->AsInteger());
    }
    bg.setBGCCustNoCompany(ag.FieldByName(kKundnrForetag)->AsInteger());
    bg.setBGCCustNo(ag.FieldByName(kKundnrPrivat)->AsInteger());
    bg.setBGNo(ag.FieldByName(kBankGironr)->AsString());
    // The folder is both given to the engine and published as the environment entry "Medgivanden i
    // Xml-format".
    const QString xmlFolder = XmlMedgivandeFolder();
    bg.setXmlFolder(xmlFolder);
    foundation::SetEnvInfo(QStringLiteral("Medgivanden i Xml-format"), xmlFolder);
    bg.setTillatBGSomBetnr(ag.FieldByName(kBgKanVaraBetalarnr)->AsBoolean());
}

// A pending edit is posted first so the written record holds it. The file is written owner-only
// because it holds passwords.
void TData::SaveSettingsSection(TDataSet& aDataSet, const QString& aSection)
{
    if (aDataSet.Editing())
        aDataSet.Post();
    // The file holds the company's passwords.
    foundation::WriteRecordToIni(aDataSet, IniFileName(), aSection, false, platform::FileAccess::OwnerOnly);
}

// Writes every settings record to the active instance's INI file and the company list to the base
// folder. It then reloads everything, so the records, the engine and the database settings reflect
// what was saved.
void TData::SaveSettings()
{
    const QString folder = QFileInfo(IniFileName()).absolutePath();
    // A folder that cannot be made is only logged; the writes below are still tried.
    if (!QDir().mkpath(folder))
        DoLogMessage(kLogError, false, QStringLiteral("%s: Problem uppstod när mappen \"%s\" skulle skapas."),
                     {QStringLiteral("SaveSettings/IniFileName"), folder});

    SaveSettingsSection(FIntegrationSqlUserInfo, kSectionGeneral);
    SaveSettingsSection(FSokvagar, kSectionFolders);

    // The password is encrypted in what is written only: the record keeps the readable
    // text, so a save that fails half-way cannot leave it encrypted twice.
    if (FAutoGiroInstallningar.Editing())
        FAutoGiroInstallningar.Post();
    {
        // A one-row copy of the record is written instead. Its password field gets size 0 rather
        // than its width of 100, since the encrypted text may be longer.
        TClientDataSet stored;
        stored.SetName(FAutoGiroInstallningar.Name());
        for (const TField* f : FAutoGiroInstallningar.FieldList())
            stored.AddField(f->FieldName(), f->DataType(), f->FieldName() == kWebservicePw ? 0 : f->Size());
        stored.CreateDataSet();
        stored.Append();
        // Values are copied field by field, by name.
        for (const TField* f : FAutoGiroInstallningar.FieldList())
            stored.FieldByName(f->FieldName())->SetAsVariant(f->AsVariant());
        TField* pw = stored.FieldByName(kWebservicePw);
        // A null password stays null, so LoadSettings reads an empty entry and clears the field.
        if (!pw->IsNull())
            pw->SetAsString(EncryptPassword(pw->AsString()));
        stored.Post();
        foundation::WriteRecordToIni(stored, IniFileName(), kSectionAutoGiro, false, platform::FileAccess::OwnerOnly);
    }

    SaveSettingsSection(FDibsInstallningar, kSectionDibs);
    SaveSettingsSection(FKlarnaInstallningar, kSectionKlarna);
    SaveSettingsSection(FBGMAXInstallningar, kSectionBGMAX);
    SaveSettingsSection(FHandelsbankenInstallningar, kSectionHandelsbanken);
    SaveSettingsSection(FWebUpdatePrefs, kSectionWebUpdate);

    {
        // The list is written to the base work folder with the filter on. The base company's row
        // has an empty Instans and is re-added on every load, so it stays out of the file.
        BaseInstance base;
        FForetagslista.CheckBrowseMode();
        FForetagslista.SetFiltered(true);
        struct FilterOff {
            TClientDataSet& ds;
            ~FilterOff() { ds.SetFiltered(false); }
        } off{FForetagslista};
        foundation::SaveDataSetToTextFile(FForetagslista, CompanyListFileName(), QLatin1Char('\t'), true);
    }

    // Reloading replaces the in-memory password with the one decrypted from what was just written.
    LoadSettings();
}

// Discards pending edits, empties the instance's folder, AutoGiro, Dibs, Klarna and web-update
// records, and forgets the company folder and name. FGrundSokvagar, the SQL user info and the
// BGMAX and Handelsbanken records are not touched here.
void TData::ClearSettings()
{
    for (TClientDataSet* ds :
         {&FSokvagar, &FAutoGiroInstallningar, &FDibsInstallningar, &FKlarnaInstallningar, &FWebUpdatePrefs}) {
        ds->CancelEditing();
        ds->EmptyDataSet();
    }
    FCompanyAdminFolder.clear();
    FCompanyName.clear();
}

// Switches to another company instance. The environment entry is set before ClearSettings and the
// current name after it; then the instance's INI folder is made and the settings are loaded. The
// mail module gets the instance too: the global MailModule when this object owns it, otherwise
// this object's own module, if any.
void TData::SetInstance(const QString& aInstance)
{
    foundation::SetEnvInfo(kInstanceEntry, aInstance);
    ClearSettings();
    foundation::CurrentInstanceName = aInstance;
    QDir().mkpath(QFileInfo(IniFileName()).absolutePath());
    LoadSettings();
    // The mail settings are the company's too: its account, sender and template. A mail
    // module not made yet reads them when it is.
    if (TMailModule* mail = MailModule && &MailModule->Owner() == this ? MailModule : FMailModule.get())
        mail->SetInstance(aInstance);
    // With a company folder, ConnectToAdmin is called with empty arguments. Without one,
    // FCompanyName is taken from the list row whose Instans matches, compared case-insensitively.
    if (!FCompanyAdminFolder.isEmpty()) {
        ConnectToAdmin(QString(), QString(), QString());
    } else if (FForetagslista.Locate(QStringLiteral("Instans"), aInstance, platform::loCaseInsensitive)) {
        FCompanyName = FForetagslista.FieldByName(QStringLiteral("Namn"))->AsString();
    }
}

// A payee counts as known when there is a bankgiro number with at least one customer number, or
// when Betalarnrfält is set. The admin and files folders must also be set. A new record already
// has Betalarnrfält 14, so for it the folders decide.
bool TData::ValidSettings() const
{
    const TClientDataSet& ag = FAutoGiroInstallningar;
    const bool payee = (!isEmptyText(ag.FieldByName(kBankGironr))
                        && (!isEmptyText(ag.FieldByName(kKundnrForetag)) || !isEmptyText(ag.FieldByName(kKundnrPrivat))))
                       || !ag.FieldByName(kBetalarnrfalt)->IsNull();
    return payee && !isEmptyText(FSokvagar.FieldByName(kAdminForetag)) && !isEmptyText(FSokvagar.FieldByName(kFiler));
}

// Returns a message for a number that is unset (all blanks count as unset) or that
// BankgiroNoDigits rejects, and an empty string when the number is usable.
QString TData::BankgiroSettingProblem() const
{
    const QString number = FAutoGiroInstallningar.FieldByName(kBankGironr)->AsString();
    if (platform::Trim(number).isEmpty())
        return QString::fromUtf8("Vårt Bankgironr är inte ifyllt i inställningarna. Fyll i det under Alternativ, "
                                 "Inställningar.");
    if (foundation::BankgiroNoDigits(number).isEmpty())
        return platform::Format(QString::fromUtf8("Vårt Bankgironr \"%s\" i inställningarna är inget bankgironummer: "
                                                  "det ska ha 7 eller 8 siffror. Rätta det under Alternativ, "
                                                  "Inställningar."),
                                {number});
    return {};
}

// Reports any problem through RapporteraFel, then returns the number's digits from
// BankgiroNoDigits.
QString TData::CheckBankgiroSetting()
{
    if (const QString problem = BankgiroSettingProblem(); !problem.isEmpty())
        RapporteraFel(QStringLiteral("%s"), {problem});
    return foundation::BankgiroNoDigits(FAutoGiroInstallningar.FieldByName(kBankGironr)->AsString());
}

// Returns true only when the Visual FoxPro OLE DB driver is registered. Otherwise it warns, and
// when the installer is found in the program folder (its name matched case-insensitively) it runs
// it. It returns false even after installing.
bool TData::CheckDbDriver()
{
    if (foundation::IsVfpOleDbRegistered())
        return true;
    const QString programFolder = QFileInfo(foundation::ApplicationExeName()).absolutePath();
    const bool installer = QFileInfo(platform::FindFileNoCase(programFolder, foundation::kVfpOleDbInstaller)).isFile();
    QString msg = QString::fromUtf8("Databasdrivrutinen för Microsoft Visual FoxPro verkar inte vara installerad. Den "
                                    "behövs för att programmet skall kunna hämta information från Visma Administration.");
    if (installer)
        msg += QStringLiteral("\r\n\r\n")
               + QString::fromUtf8("Databasdrivrutinen för Microsoft Visual FoxPro kommer nu att installeras.");
    foundation::SvMessageDlg(msg, platform::MsgDlgType::mtWarning, platform::Buttons(platform::mbOK), 0);
    if (installer)
        foundation::InstallVfpOleDbDriver(programFolder);
    return false;
}

// Maps an FKontonrFalt ID to its ODBC field name. An unknown ID, ID 0 (whose name is empty) or a
// name that aDataSet lacks gives an empty string. The const_cast lets this const method call
// Lookup.
QString TData::GetMappedFieldNameByID(int aID, const TDataSet* aDataSet) const
{
    const QVariant v = const_cast<TClientDataSet&>(FKontonrFalt)
                           .Lookup(QStringLiteral("ID"), aID, QStringLiteral("OdbcFieldName"));
    const QString name = v.isValid() ? v.toString() : QString();
    if (name.isEmpty() || (aDataSet && !aDataSet->FindField(name)))
        return QString();
    return name;
}

// Fills aStrs with names in Namn order and, when asked, aObjects with each row's Idx at the same
// positions. Rows with an empty Instans are left out only while Filtered is on.
void TData::GetForetagslista(QStringList& aStrs, QList<int>* aObjects)
{
    aStrs.clear();
    if (aObjects)
        aObjects->clear();
    const TField* namn = FForetagslista.FieldByName(QStringLiteral("Namn"));
    const TField* idx = FForetagslista.FieldByName(QStringLiteral("Idx"));
    for (FForetagslista.First(); !FForetagslista.Eof(); FForetagslista.Next()) {
        aStrs << namn->AsString();
        if (aObjects)
            aObjects->append(idx->AsInteger());
    }
}

// Works on the field's current value, so each call encrypts it once more; DecryptPasswords undoes
// one call.
void TData::EncryptPasswords()
{
    FAutoGiroInstallningar.Edit();
    TField* pw = FAutoGiroInstallningar.FieldByName(kWebservicePw);
    pw->SetAsString(EncryptPassword(pw->AsString()));
    FAutoGiroInstallningar.Post();
}

void TData::DecryptPasswords()
{
    FAutoGiroInstallningar.Edit();
    TField* pw = FAutoGiroInstallningar.FieldByName(kWebservicePw);
    pw->SetAsString(DecryptPassword(pw->AsString()));
    FAutoGiroInstallningar.Post();
}

// Puts the base company's name, read after connecting to its folder, into the first list row with
// an empty Instans. That row is reused when one exists and appended otherwise.
void TData::AddBaseCompanyToList()
{
    const QString folder = FGrundSokvagar.FieldByName(kAdminForetag)->AsString();
    // Only the name is wanted here: a company that cannot be opened is told by the work
    // that opens it (or, at start-up, once the window can log it).
    if (folder.isEmpty() || !ConnectToAdmin(folder, QString(), QString(), false))
        return;
    TClientDataSet& list = FForetagslista;
    TField* instans = list.FieldByName(QStringLiteral("Instans"));
    bool found = false;
    // Runs on the unfiltered list that LoadSettings leaves, so a row with an empty Instans is
    // visible to the search.
    for (list.First(); !list.Eof(); list.Next())
        if (instans->AsString().isEmpty()) {
            found = true;
            break;
        }
    if (found)
        list.Edit();
    else
        list.Append();
    instans->Clear();
    list.FieldByName(QStringLiteral("Namn"))->SetAsString(FAdkFtgInstallningar->FieldByAdkIndex(0)->AsString());
    FBaseOrgNo = FAdkFtgInstallningar->FieldByAdkIndex(11)->AsString();
    list.Post();
}

} // namespace app
