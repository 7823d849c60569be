/*
 * Tests how the settings module loads defaults, saves its data sets to an INI file and reads them
 * back, and how it passes them on to the bankgiro engine. A fixture module comes from d(), and
 * each create() builds a fresh module that loads from the files written so far. readIni and
 * writeIni work on the INI file, or on an instance's file when an instance name is given. A
 * warning dialog is only recorded in env->dialogs, never shown. The tests check the stored text,
 * the encryption of the web service password, the validity rule, the lookup tables and
 * per-instance settings that share one company list.
 */
#include "tests/appdata/AppFixture.h"

#include "platform/Ansi.h"
#include "engine/BGCAdkBankGiro.h"
#include "app/data/PasswordUtil.h"

#include <QFileInfo>

using namespace apptest;
using platform::TClientDataSet;

namespace {

// Reads any field as text by name, so numbers, null and strings can all be compared as QString.
QString field(TClientDataSet* ds, const QString& name) { return ds->FieldByName(name)->AsString(); }

} // namespace

TEST_F(SettingsTest, FirstStartHoldsTheDefaultsAndAsksForTheSettings)
{
    app::TData& data = d();
    TClientDataSet* ag = data.AutoGiroInstallningar();
    EXPECT_EQ(field(ag, "Betalningsvillkor"), "AG*");
    EXPECT_EQ(field(ag, "Standard betvillk AG"), "AG");
    // 14 and 1 are lookup IDs rather than column names; by the lookup test, 14 maps to "kundnr"
    // and 1 maps to "anm1".
    EXPECT_EQ(ag->FieldByName(u("Betalarnrfält"))->AsInteger(), 14);
    EXPECT_EQ(ag->FieldByName(u("Kontonrfält"))->AsInteger(), 1);
    EXPECT_TRUE(ag->FieldByName("Markera utskriven")->AsBoolean());
    EXPECT_EQ(ag->FieldByName("Ag layout")->AsInteger(), 1);
    EXPECT_TRUE(ag->FieldByName("BG kan vara betalarnr")->AsBoolean());
    EXPECT_EQ(field(ag, "Betalsatt"), "BG");   // no company is connected to ask
    EXPECT_TRUE(ag->FieldByName("BankGironr")->IsNull());
    EXPECT_TRUE(ag->FieldByName(u("Kundnr Företag"))->IsNull());
    EXPECT_EQ(data.DibsInstallningar()->FieldByName("Ordernrfalt")->AsInteger(), 1);
    EXPECT_FALSE(data.KlarnaInstallningar()->FieldByName("Justera betdag")->AsBoolean());
    EXPECT_TRUE(data.HandelsbankenInstallningar()->FieldByName("Ordernrfalt")->IsNull());

    // The files folder defaults to the shared documents and is made with its sub-folders.
    const QString files = field(data.Sokvagar(), "Filer");
    // Each sub-folder is appended directly to this path, so the path must end with a separator for
    // the isDir checks to pass.
    EXPECT_EQ(files, foundation::GetDocumentsAppFolder(false));
    EXPECT_EQ(data.FilesRootDir(), files);
    for (const QString& sub : {u("Från BGC"), u("Till BGC"), u("Till Admin"), u("e-aviseringar"), u("Mallar")})
        EXPECT_TRUE(QFileInfo(files + sub).isDir()) << sub.toStdString();
    EXPECT_EQ(data.OpenAutoGiroDialogInitialDir(), files + u("Från BGC"));
    EXPECT_TRUE(data.Foretagslista()->IsEmpty());
    // The settings are still incomplete, which is why exactly one warning is recorded during the
    // load.
    EXPECT_FALSE(data.ValidSettings());

    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(env->dialogs->messages[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_EQ(env->dialogs->messages[0].text, u("Inställningarna är inte kompletta. Gå in under Alternativ, "
                                                "Inställningar och se till så att allt är korrekt ifyllt."));
    EXPECT_EQ(data.IniFileName(), workFolder() + "AutoGiro.ini");
    // A load only reads, so on first start no INI file exists yet.
    EXPECT_FALSE(QFileInfo::exists(data.IniFileName()));   // loading writes nothing
}

TEST_F(SettingsTest, EverySectionSurvivesASaveAndALoad)
{
    {
        app::TData& data = create();
        // Writes several fields in one Edit/Post pair; each name goes through u() so that names
        // with å, ä or ö match the fields.
        const auto set = [](TClientDataSet* ds, std::initializer_list<std::pair<const char*, QVariant>> values) {
            ds->Edit();
            for (const auto& [name, v] : values)
                ds->FieldByName(u(name))->SetAsVariant(v);
            ds->Post();
        };
        set(data.IntegrationSqlUserInfo(), {{"CompanySqlUserName", "sa"}, {"CompanySqlPassword", "hemligt"},
                                            {"CompanySqlAuthMode", 1}, {"CompanyUserName", u("Åsa")},
                                            {"CompanyPassword", u("lösen; = [x]")}});
        set(data.Sokvagar(), {{"Admin Foretag", path("Företag/Ftg1")}, {"Adk", path("Program")},
                              {"Filer", path("Filer/")}, {"BankWeb", "https://bank.example.se/?a=1&b=2"}});
        set(data.AutoGiroInstallningar(),
            {{"BankGironr", "5050-1055"}, {"Kundnr Företag", QVariant()}, {"Kundnr Privat", 123456},
             {"Betalningsvillkor", "AG_*"}, {"Markera utskriven", false}, {"Kontonrfält", 2}, {"Betalarnrfält", 15},
             {"Standard betvillk AG", "AGX"}, {"Webservice Pw", u("Lösen ÅÄÖ")}, {"Ag layout", 1},
             {"BG kan vara betalarnr", false}, {"Betalsatt", "PG"}});
        set(data.DibsInstallningar(), {{"Ordernrfalt", 2}, {"Ordernr RegExp", "^W(\\d+)$"}, {"Justera betdag", true},
                                       {"Flytta betdag", -2}});
        set(data.KlarnaInstallningar(), {{"Ordernrfalt", 6}, {"Justera betdag", true}, {"Flytta betdag", 3}});
        set(data.BGMAXInstallningar(), {{"Ordernr RegExp", "[0-9]+"}});
        set(data.HandelsbankenInstallningar(), {{"Ordernrfalt", 3}, {"Ordernr RegExp", "^SHB"},
                                                {"Justera betdag", false}, {"Flytta betdag", 1}});
        set(data.WebUpdatePrefs(), {{"Senaste URL", "http://u.example/a.inf"}, {"Tvingande URL", QVariant()},
                                    {"Senaste kontroll", platform::EncodeDate(2024, 2, 29) + platform::EncodeTime(13, 5, 0, 0)},
                                    {"OLEDB", true}});
        // Everything is written here and the module goes out of scope, so the checks below see
        // only what reached the file.
        data.SaveSettings();
    }

    // Keys are the field names; Booleans 1/0; a null field an empty value; only the
    // password is stored encrypted.
    EXPECT_EQ(readIni("General", "CompanyUserName"), u("Åsa"));
    // The company password is kept as plain text even with ';', '=' and brackets in it, which
    // shows that such INI-special characters survive unescaped.
    EXPECT_EQ(readIni("General", "CompanyPassword"), u("lösen; = [x]"));
    // A null customer number is written as an empty value, not as 0.
    EXPECT_EQ(readIni("AutoGiro", u("Kundnr Företag")), "");
    EXPECT_EQ(readIni("AutoGiro", "Markera utskriven"), "0");
    EXPECT_EQ(readIni("AutoGiro", "Webservice Pw"), app::EncryptPassword(u("Lösen ÅÄÖ")));
    EXPECT_EQ(readIni("Dibs", "Justera betdag"), "1");
    EXPECT_EQ(readIni("Webbuppdatering", "Tvingande URL"), "");
    // Date-times are stored as "yyyy-MM-dd hh:mm:ss" text; the 2024-02-29 leap day checks that the
    // date is not shifted.
    EXPECT_EQ(readIni("Webbuppdatering", "Senaste kontroll"), "2024-02-29 13:05:00");

    // A new module that reads only from the file, so every value below proves the round trip.
    app::TData& data = create();
    EXPECT_EQ(field(data.IntegrationSqlUserInfo(), "CompanySqlAuthMode"), "1");
    EXPECT_EQ(field(data.IntegrationSqlUserInfo(), "CompanyPassword"), u("lösen; = [x]"));
    // The database connection takes its user and password from the General fields, not from the
    // SQL ones.
    EXPECT_EQ(data.AdkDatabase()->Username(), u("Åsa"));
    EXPECT_EQ(data.AdkDatabase()->Password(), u("lösen; = [x]"));
    EXPECT_EQ(field(data.Sokvagar(), "Admin Foretag"), path("Företag/Ftg1"));
    EXPECT_EQ(data.CompanyAdminFolder(), path("Företag/Ftg1"));
    EXPECT_EQ(data.AdkDatabase()->CompanyPath(), path("Företag/Ftg1"));
    EXPECT_EQ(data.AdkDatabase()->AdkPath(), path("Program"));
    EXPECT_EQ(field(data.Sokvagar(), "BankWeb"), "https://bank.example.se/?a=1&b=2");
    // The base INI file's folders are kept apart, and never written by a save.
    EXPECT_EQ(field(data.GrundSokvagar(), "Admin Foretag"), path("Företag/Ftg1"));

    TClientDataSet* ag = data.AutoGiroInstallningar();
    EXPECT_EQ(field(ag, "Webservice Pw"), u("Lösen ÅÄÖ"));
    EXPECT_EQ(field(ag, "Betalningsvillkor"), "AG_*");
    EXPECT_FALSE(ag->FieldByName("Markera utskriven")->AsBoolean());
    EXPECT_FALSE(ag->FieldByName("BG kan vara betalarnr")->AsBoolean());
    EXPECT_EQ(field(ag, "Betalsatt"), "PG");
    EXPECT_EQ(field(ag, "Standard betvillk AG"), "AGX");
    EXPECT_EQ(field(data.DibsInstallningar(), "Ordernr RegExp"), "^W(\\d+)$");
    EXPECT_EQ(data.DibsInstallningar()->FieldByName("Flytta betdag")->AsInteger(), -2);
    EXPECT_EQ(data.KlarnaInstallningar()->FieldByName("Ordernrfalt")->AsInteger(), 6);
    EXPECT_EQ(field(data.BGMAXInstallningar(), "Ordernr RegExp"), "[0-9]+");
    EXPECT_EQ(field(data.HandelsbankenInstallningar(), "Ordernr RegExp"), "^SHB");
    EXPECT_EQ(data.WebUpdatePrefs()->FieldByName("Senaste kontroll")->AsDateTime(),
              platform::EncodeDate(2024, 2, 29) + platform::EncodeTime(13, 5, 0, 0));
    EXPECT_TRUE(data.WebUpdatePrefs()->FieldByName("OLEDB")->AsBoolean());
    EXPECT_TRUE(data.ValidSettings());

    // The engine gets what it needs of them.
    const bgc::TAdkBankGiro& bg = *data.BG();
    // The engine gets the bankgiro number with the dash removed, so "5050-1055" becomes
    // "50501055".
    EXPECT_EQ(bg.BGNo(), "50501055");
    EXPECT_EQ(bg.BGCCustNo(), 123456);
    // The null company customer number reaches the engine as 0.
    EXPECT_EQ(bg.BGCCustNoCompany(), 0);
    // Layout 1 with no company number gives the 2009 layout; the next test shows a company number
    // forcing the older one.
    EXPECT_EQ(bg.FileLayoutVersion(), bgc::agvAutogiro2009);
    // Betalarnrfält 15 resolves through the lookup table to "orgnr", and the engine receives that
    // column's description and index along with it.
    EXPECT_EQ(bg.BetalarnrFaltnamn(), "orgnr");
    EXPECT_EQ(bg.BetalarnrFaltBeskrivning(), "Kund / Org-/Personnr");
    EXPECT_EQ(bg.BetalarnrFaltAdkIndex(), 25);
    // Kontonrfält 2 maps to "anm2", the same mapping that GetMappedFieldNameByID gives with no
    // data set.
    EXPECT_EQ(bg.KontonrFaltNamn(), "anm2");
    EXPECT_EQ(bg.KontonrFaltAdkIndex(), 47);
    EXPECT_FALSE(bg.TillatBGSomBetnr());
    // The folder for fetched mandates sits under the Filer folder and is created when the engine
    // is set up.
    EXPECT_EQ(bg.XmlFolder(), path("Filer/") + u("Hämtade medgivanden/"));
    EXPECT_TRUE(QFileInfo(bg.XmlFolder()).isDir());
}

TEST_F(SettingsTest, ACustomerNumberOfZeroIsNoneAndACompanyNumberMeansTheOldLayout)
{
    // A company customer number in the file, together with layout 1, sets up the conflict that the
    // layout rule resolves on load.
    writeIni("AutoGiro", u("Kundnr Företag"), "4711");
    writeIni("AutoGiro", "Ag layout", "1");
    app::TData& data = create();
    TClientDataSet* ag = data.AutoGiroInstallningar();
    // The load turns the layout to 0 because a company number is present, and the engine therefore
    // uses the older layout.
    EXPECT_EQ(ag->FieldByName("Ag layout")->AsInteger(), 0);
    EXPECT_EQ(data.BG()->FileLayoutVersion(), bgc::agvAutogiro);
    EXPECT_EQ(data.BG()->BGCCustNoCompany(), 4711);

    ag->Edit();
    ag->FieldByName(u("Kundnr Företag"))->SetAsInteger(0);
    ag->FieldByName("Kundnr Privat")->SetAsInteger(0);
    ag->Post();
    // Setting a customer number to 0 makes the field null, so 0 means "no number" and is saved as
    // an empty value.
    EXPECT_TRUE(ag->FieldByName(u("Kundnr Företag"))->IsNull());
    EXPECT_TRUE(ag->FieldByName("Kundnr Privat")->IsNull());
    data.SaveSettings();
    EXPECT_EQ(readIni("AutoGiro", u("Kundnr Företag")), "");
    EXPECT_EQ(readIni("AutoGiro", "Kundnr Privat"), "");
    // Saved as 0 by the earlier run of the layout rule; the company number is gone now.
    EXPECT_EQ(data.BG()->FileLayoutVersion(), bgc::agvAutogiro);
}

TEST_F(SettingsTest, TheWebServicePasswordIsStoredEncryptedAndReadBackAsWritten)
{
    const struct {
        QString plain;
        // The expected length of the encrypted text, checked only where it is known; for "abcde"
        // the encrypted text is 16 characters long.
        int storedLength;   // -1: any
    } cases[] = {
        {QString(), 0},
        {u("abcde"), 16},
        {u("Lösenord åäö ÅÄÖ"), -1},
        {QString(45, QLatin1Char('x')), -1},   // longer encrypted than the field is wide
    };
    // Each case uses its own fresh module, so a password from one case cannot carry over into the
    // next.
    for (const auto& c : cases) {
        app::TData& data = create();
        TClientDataSet* ag = data.AutoGiroInstallningar();
        ag->Edit();
        ag->FieldByName("Webservice Pw")->SetAsString(c.plain);
        ag->Post();
        data.SaveSettings();
        const QString stored = readIni("AutoGiro", "Webservice Pw");
        if (c.storedLength >= 0) {
            EXPECT_EQ(stored.size(), c.storedLength) << c.plain.toStdString();
        }
        // Whatever its length, the stored text must decrypt back to exactly the plain text,
        // including the empty string.
        EXPECT_EQ(app::DecryptPassword(stored), c.plain);
        // The save loads again: the record holds the readable text, in this module and
        // in the next.
        EXPECT_EQ(field(ag, "Webservice Pw"), c.plain);
        // A second fresh module reads the file written by this case's save.
        EXPECT_EQ(field(create().AutoGiroInstallningar(), "Webservice Pw"), c.plain);
    }
}

TEST_F(SettingsTest, ASaveThatFailsLeavesThePasswordReadable)
{
    app::TData& data = d();
    TClientDataSet* ag = data.AutoGiroInstallningar();
    ag->Edit();
    ag->FieldByName("Webservice Pw")->SetAsString(u("hemlig"));
    // A value the INI file cannot hold: the save fails at the section of the password,
    // after the sections before it were written.
    ag->FieldByName("Betalsatt")->SetAsString("B\nG");
    ag->Post();
    // Run twice, so that a failed save cannot leave the record holding encrypted text that a
    // second failing attempt would encrypt again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(data.SaveSettings(), platform::Exception);
        EXPECT_EQ(field(ag, "Webservice Pw"), u("hemlig"));
    }
    // Nothing was stored for the password, because the save stopped before reaching that key.
    EXPECT_EQ(readIni("AutoGiro", "Webservice Pw"), "<none>");

    ag->Edit();
    ag->FieldByName("Betalsatt")->SetAsString("BG");
    ag->Post();
    // After the bad value is corrected, the same unsaved password is encrypted exactly once.
    data.SaveSettings();
    EXPECT_EQ(readIni("AutoGiro", "Webservice Pw"), app::EncryptPassword(u("hemlig")));
    EXPECT_EQ(field(create().AutoGiroInstallningar(), "Webservice Pw"), u("hemlig"));
}

TEST_F(SettingsTest, APasswordTypedButNotSavedIsNotDecryptedByTheNextLoad)
{
    app::TData& data = d();
    TClientDataSet* ag = data.AutoGiroInstallningar();
    ag->Edit();
    ag->FieldByName("Webservice Pw")->SetAsString(u("otypad"));
    ag->Post();
    // Reloading throws away the edit. The field ends up null, as in the file, and the typed text
    // is not run through decryption.
    data.LoadSettings();   // as after a cancelled settings dialog
    EXPECT_TRUE(ag->FieldByName("Webservice Pw")->IsNull());
}

TEST_F(SettingsTest, ValidSettingsNeedsFoldersAndAWayToTheBankgiro)
{
    struct Case {
        const char* bankgiro;
        QVariant foretag, privat, betalarnr;
        const char* admin;
        const char* filer;
        bool valid;
    };
    // A bankgiro number needs a company or private customer number. Without a bankgiro number, a
    // payer number field alone is enough, but customer numbers alone are not. Both folders must be
    // non-empty in every case.
    const Case cases[] = {
        {"5050-1055", QVariant(), 1, QVariant(), "/a", "/f", true},
        {"5050-1055", 2, QVariant(), QVariant(), "/a", "/f", true},
        {"5050-1055", QVariant(), QVariant(), QVariant(), "/a", "/f", false},
        {"", 1, 1, QVariant(), "/a", "/f", false},
        {"", QVariant(), QVariant(), 14, "/a", "/f", true},
        {"5050-1055", 1, 1, 14, "", "/f", false},
        {"5050-1055", 1, 1, 14, "/a", "", false},
    };
    app::TData& data = d();
    TClientDataSet* ag = data.AutoGiroInstallningar();
    TClientDataSet* folders = data.Sokvagar();
    // The same module is edited for each row, so every field that the rule reads is set again each
    // time.
    for (const Case& c : cases) {
        ag->Edit();
        ag->FieldByName("BankGironr")->SetAsString(c.bankgiro);
        ag->FieldByName(u("Kundnr Företag"))->SetAsVariant(c.foretag);
        ag->FieldByName("Kundnr Privat")->SetAsVariant(c.privat);
        ag->FieldByName(u("Betalarnrfält"))->SetAsVariant(c.betalarnr);
        ag->Post();
        folders->Edit();
        folders->FieldByName("Admin Foretag")->SetAsString(c.admin);
        folders->FieldByName("Filer")->SetAsString(c.filer);
        folders->Post();
        // Prints the case so that a failing row can be identified.
        EXPECT_EQ(data.ValidSettings(), c.valid) << c.bankgiro << " " << c.admin << " " << c.filer;
    }
}

TEST_F(SettingsTest, LookupTablesGiveTheFieldsTheirColumns)
{
    app::TData& data = d();
    TClientDataSet customers;
    customers.AddField("kundnr", platform::ftString, 16);
    customers.AddField("anm1", platform::ftString, 60);
    customers.CreateDataSet();
    const struct {
        int id;
        const TClientDataSet* ds;
        const char* column;
    } cases[] = {
        {14, &customers, "kundnr"}, {14, nullptr, "kundnr"}, {1, &customers, "anm1"},  {2, &customers, ""},
        {2, nullptr, "anm2"},       {15, nullptr, "orgnr"},  {0, nullptr, ""},         {99, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data.GetMappedFieldNameByID(c.id, c.ds), c.column) << c.id;

    EXPECT_EQ(data.KontonrFalt()->RecordCount(), 16);
    EXPECT_EQ(data.DibsOrdernrfalt()->Lookup("ID", 2, "OdbcFieldName").toString(), "erorder");
    EXPECT_EQ(data.DibsOrdernrfalt()->Lookup("ID", 6, "DataType").toInt(), 3);
    TClientDataSet* terms = data.Betalningsvillkor();
    EXPECT_EQ(terms->RecordCount(), 15);
    // The data set's own filter, once switched on, leaves only the five codes listed below.
    terms->SetFiltered(true);
    QStringList required;
    for (terms->First(); !terms->Eof(); terms->Next())
        required << terms->FieldByName("Kod")->AsString();
    // Turned off again so that the shared data set is left showing all its rows.
    terms->SetFiltered(false);
    EXPECT_EQ(required, QStringList({"BAG", "BAG-V", "MAG", "MAG-V", "PAG"}));
}

TEST_F(SettingsTest, InstancesKeepTheirOwnFileAndShareTheCompanyList)
{
    writeIni("BGMAX", "Ordernr RegExp", "^BAS");
    writeIni("AutoGiro", "Betalningsvillkor", "AGB*");
    writeIni("Folders", "Filer", path("filer/bas"));
    // A fourth argument writes to that instance's own INI file rather than the base file.
    writeIni("AutoGiro", "Betalningsvillkor", "AG1*", "Ftg1");
    writeIni("Folders", "Filer", path("filer/ftg1"), "Ftg1");
    // Ftg2 has an INI file, but neither an "AutoGiro" nor a "BGMAX" section.
    writeIni("Folders", "Filer", path("filer/ftg2"), "Ftg2");

    app::TData& data = d();
    TClientDataSet* list = data.Foretagslista();
    // The record values are the name, an empty index and the instance name, matching the columns
    // of foretag.dat.
    list->AppendRecord({u("Östra Bolaget"), QVariant(), "Ftg2"});
    list->AppendRecord({u("Alfa AB"), QVariant(), "Ftg1"});
    list->AppendRecord({u("Bas AB"), QVariant(), QString()});   // the base company's row is never saved
    data.SaveSettings();

    QStringList lines = platform::LoadLinesFromFile(workFolder() + "foretag.dat");
    // The file is tab-separated with a header line; the row with an empty instance is left out,
    // and the empty index is stored as nothing between the tabs.
    EXPECT_EQ(lines, QStringList({"Namn\tIdx\tInstans", u("Alfa AB\t\tFtg1"), u("Östra Bolaget\t\tFtg2")}));

    // Switching the instance moves the module to that instance's INI file in a sub-folder and
    // reloads the settings from it.
    data.SetInstance("Ftg1");
    EXPECT_EQ(data.IniFileName(), workFolder() + "Ftg1/AutoGiro.ini");
    EXPECT_EQ(foundation::GetInstanceName(false), "Ftg1");
    EXPECT_EQ(field(data.AutoGiroInstallningar(), "Betalningsvillkor"), "AG1*");
    EXPECT_EQ(field(data.Sokvagar(), "Filer"), path("filer/ftg1"));
    // The base file's folders are still loaded alongside the instance's own.
    EXPECT_EQ(field(data.GrundSokvagar(), "Filer"), path("filer/bas"));
    EXPECT_EQ(field(data.BGMAXInstallningar(), "Ordernr RegExp"), "^BAS");   // kept from the base
    EXPECT_EQ(data.CompanyName(), "Alfa AB");   // no company folder: the list's name
    QStringList names;
    // The names come from the shared list and exclude the base company's unsaved row.
    data.GetForetagslista(names);
    EXPECT_EQ(names, QStringList({"Alfa AB", u("Östra Bolaget")}));

    // Saving with an instance active writes its own file and the list beside the base one.
    TClientDataSet* bgmax = data.BGMAXInstallningar();
    bgmax->Edit();
    bgmax->FieldByName("Ordernr RegExp")->SetAsString("^FTG1");
    bgmax->Post();
    // The save goes to Ftg1's file only; the base file keeps "^BAS".
    data.SaveSettings();
    EXPECT_EQ(readIni("BGMAX", "Ordernr RegExp", "Ftg1"), "^FTG1");
    EXPECT_EQ(readIni("BGMAX", "Ordernr RegExp"), "^BAS");
    EXPECT_EQ(platform::LoadLinesFromFile(workFolder() + "foretag.dat"), lines);
    // The company list is written only beside the base file, whichever instance is active.
    EXPECT_FALSE(QFileInfo::exists(workFolder() + "Ftg1/foretag.dat"));

    // Empty sections: the AutoGiro defaults come back, the BGMAX expression stays.
    data.SetInstance("Ftg2");
    EXPECT_EQ(field(data.AutoGiroInstallningar(), "Betalningsvillkor"), "AG*");
    // "^FTG1" is the value already held in memory, which is kept because Ftg2's file has no BGMAX
    // section.
    EXPECT_EQ(field(data.BGMAXInstallningar(), "Ordernr RegExp"), "^FTG1");
    EXPECT_EQ(data.CompanyName(), u("Östra Bolaget"));

    // An empty name returns to the base file, and its values are loaded again.
    data.SetInstance(QString());
    EXPECT_EQ(data.IniFileName(), workFolder() + "AutoGiro.ini");
    EXPECT_EQ(field(data.AutoGiroInstallningar(), "Betalningsvillkor"), "AGB*");
    data.GetForetagslista(names);
    EXPECT_EQ(names, QStringList({"Alfa AB", u("Östra Bolaget")}));
}
