/*
 * Exercises the application's data module against a demo company: connecting through the
 * accounting API and its SQL side, the company list and its settings file, connect failures and
 * how they are logged and shown, SQL Server sign-in modes, folder-mismatch warnings and
 * payment-term upkeep. Each DemoTest gets the module from d(), usually calls ConnectToAdmin, and
 * checks the outcome through the fixture's log, dialog list and query helpers (exec, value,
 * strings, texts). Errors are injected into the API library by call name and code before the call
 * that should hit them. The SettingsTest cases check how output file names are numbered and how
 * processed files are moved under a time stamp without overwriting anything.
 */
#include "tests/appdata/AppFixture.h"

#include "platform/Ansi.h"

#include <QFileInfo>
#include <sys/stat.h>

using namespace apptest;
using platform::TClientDataSet;

namespace {

// Error text with one placeholder; the tests compare against arg(QString()) to match only the
// prefix, or against a full inner message.
const QString kConnectError = u("Ett fel uppstod när programmet skulle ansluta till Visma Integration: %1");

} // namespace

TEST_F(DemoTest, TheConfiguredCompanyConnectsThroughTheApiAndSql)
{
    // Pads the stored payment code with spaces: the settings field reads back trimmed, while the
    // SQL parameter query still shows the spaces.
    exec("UPDATE prm SET aki_bgbets = ' PG '");
    app::TData& data = d();
    // The payment method nobody set comes from the company's parameters.
    EXPECT_EQ(data.AutoGiroInstallningar()->FieldByName("Betalsatt")->AsString(), "PG");
    // Loading connected the base company for the company list, then let it go.
    EXPECT_FALSE(data.AdkDatabase()->Connected());
    // Neither the API link nor the SQL connection stays open after loading, although the base org
    // number and the company list were read.
    EXPECT_FALSE(data.OdbcDb()->Connected());
    EXPECT_EQ(data.BaseOrgNo(), value("select orgnr from prm").toString());
    QStringList names;
    data.GetForetagslista(names);
    EXPECT_EQ(names, QStringList({u("Demoföretaget AB")}));
    EXPECT_TRUE(data.ValidSettings());
    EXPECT_TRUE(env->dialogs->messages.empty());

    // Empty arguments connect to the configured company folder, which CompanyAdminFolder then
    // reports.
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    EXPECT_EQ(data.CompanyName(), u("Demoföretaget AB"));
    EXPECT_EQ(data.CompanyAdminFolder(), company());
    EXPECT_TRUE(data.OdbcDb()->Connected());
    EXPECT_TRUE(data.GemensammaFilerDb()->Connected());
    ASSERT_TRUE(data.OdbcPrm()->Active());
    EXPECT_EQ(data.OdbcPrm()->FieldByName("aki_bgbets")->AsString(), " PG ");
    // Every listed API data set must be open after a connect; the streamed name tells which one
    // was not.
    for (adk::TAdkDataSet* ds : {data.AdkKunder(), data.AdkFakturor(), data.AdkFtgInstallningar(),
                                 data.AdkBetvillk(), data.AdkBetalsatt()})
        EXPECT_TRUE(ds->Active()) << ds->Name().toStdString();
    // Checks the sixth SQL line of the customer lookup, so any change to the query's line layout
    // breaks this check.
    EXPECT_EQ(data.KundLookup()->SQL().at(5), "  anm2 = :betalarnr or");
    // A successful connect writes nothing to the log; on failure all logged texts are printed.
    EXPECT_TRUE(log.empty()) << allTexts().join('\n').toStdString();

    // The common files hold the currencies.
    app::TADOQuery valutor;
    // The common-files connection can be used directly by a plain query with a named parameter.
    valutor.SetConnection(data.GemensammaFilerDb());
    valutor.SetSQL({"select", "  valutakod", "from", "  valuta", "where", "  valutakod = :kod"});
    valutor.SetParam("kod", "EUR");
    valutor.Open();
    EXPECT_EQ(valutor.RecordCount(), 1);

    // Disconnecting the company closes the SQL connection and its queries.
    data.AdkDatabase()->SetConnected(false);
    EXPECT_FALSE(data.OdbcDb()->Connected());
    EXPECT_FALSE(data.OdbcPrm()->Active());
}

TEST_F(DemoTest, TheBaseCompanyHeadsTheListButIsNeverSaved)
{
    // Points the Ftg1 instance at the demo company folder and at its own files root, so
    // SetInstance can connect it later.
    writeIni("Folders", "Admin Foretag", company(), "Ftg1");
    writeIni("Folders", "Filer", filesRoot() + "ftg1", "Ftg1");
    app::TData& data = d();
    TClientDataSet* list = data.Foretagslista();
    // Values are name, index (left null) and instance, matching the header columns written to the
    // settings file.
    list->AppendRecord({u("Ödeshög AB"), QVariant(), "Ftg2"});
    list->AppendRecord({u("Filial"), QVariant(), "Ftg1"});
    data.SaveSettings();
    // The saved file is tab-separated with a header row, sorted by name, and leaves out the base
    // company that GetForetagslista puts first.
    EXPECT_EQ(platform::LoadLinesFromFile(workFolder() + "foretag.dat"),
              QStringList({"Namn\tIdx\tInstans", "Filial\t\tFtg1", u("Ödeshög AB\t\tFtg2")}));
    QStringList names;
    data.GetForetagslista(names);
    EXPECT_EQ(names, QStringList({u("Demoföretaget AB"), "Filial", u("Ödeshög AB")}));

    // An instance that names a company folder connects it.
    data.SetInstance("Ftg1");
    EXPECT_TRUE(data.AdkDatabase()->Connected());
    EXPECT_EQ(data.CompanyName(), u("Demoföretaget AB"));
    // The files root comes from the instance's ini entry and gains a trailing slash.
    EXPECT_EQ(data.FilesRootDir(), filesRoot() + "ftg1/");
    data.GetForetagslista(names);
    // Connecting the instance adds no duplicate: the base company plus the two saved entries.
    EXPECT_EQ(names.size(), 3);
}

TEST_F(DemoTest, AnotherFolderIsUsedUntilTheNextLoad)
{
    app::TData& data = d();
    // Copying the company database and its ini makes a second folder that connects as a company.
    const QString copy = path("copy");
    ASSERT_TRUE(QDir().mkpath(copy));
    ASSERT_TRUE(QFile::copy(company() + "/company.db", copy + "/company.db"));
    ASSERT_TRUE(QFile::copy(company() + "/Ftg.ini", copy + "/Ftg.ini"));

    ASSERT_TRUE(data.ConnectToAdmin(copy, {}, {}));
    EXPECT_EQ(data.CompanyAdminFolder(), copy);
    // Connecting elsewhere changes the active folder but not the stored folder setting.
    EXPECT_EQ(data.Sokvagar()->FieldByName("Admin Foretag")->AsString(), company());
    // An empty folder argument reuses the folder last connected, not the setting, until
    // LoadSettings reads the setting back.
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    EXPECT_EQ(data.CompanyAdminFolder(), copy);
    data.LoadSettings();
    EXPECT_EQ(data.CompanyAdminFolder(), company());
    EXPECT_EQ(data.AdkDatabase()->CompanyPath(), company());
}

TEST_F(DemoTest, ConnectionFailures)
{
    app::TData& data = d();
    const QString empty = path("empty");
    ASSERT_TRUE(QDir().mkpath(empty));

    // Unreachable: no message, no log, not connected.
    EXPECT_FALSE(data.ConnectToAdmin(path("missing"), {}, {}));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(env->dialogs->messages.empty());
    EXPECT_EQ(data.CompanyAdminFolder(), path("missing"));

    // A folder without a company: the API's refusal is logged and shown.
    EXPECT_FALSE(data.ConnectToAdmin(empty, {}, {}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].icon, app::kLogError);
    EXPECT_TRUE(log[0].text.startsWith(kConnectError.arg(QString()))) << log[0].text.toStdString();
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(env->dialogs->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(env->dialogs->messages[0].text, log[0].text);

    // A company file that is damaged is told as such, not as a folder without a company.
    log.clear();
    env->dialogs->messages.clear();
    const QString damaged = path("damaged");
    ASSERT_TRUE(QDir().mkpath(damaged));
    // One text line in place of the database makes it unreadable, which must be reported as a read
    // error of company.db rather than as a folder without a company.
    platform::SaveLinesToFile(damaged + "/company.db", {"inte en databas"});
    EXPECT_FALSE(data.ConnectToAdmin(damaged, {}, {}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].text.endsWith(u("company.db kan inte läsas: Filen är ingen databas."))) << log[0].text.toStdString();
    EXPECT_FALSE(log[0].text.contains(u("inget företag")));

    // The company opens but a data set does not: shown, and the company stays connected.
    // (Held open here, the library keeps the fault across the module's reloading.)
    log.clear();
    env->dialogs->messages.clear();
    // The library is opened here so the injected error survives while the module loads and unloads
    // it during the connect; it is closed after the call.
    void* lib = dlopen(QFile::encodeName(installation() + "/Adk.dll").constData(), RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto hook = reinterpret_cast<PFN_AdkStandinInjectError>(dlsym(lib, "AdkStandinInjectError"));
    ASSERT_NE(hook, nullptr);
    // Makes the API's first-record call fail with code 112; the connect still returns true, with
    // exactly one error logged and one dialog shown.
    hook("AdkFirst", 112);
    EXPECT_TRUE(data.ConnectToAdmin(company(), {}, {}));
    dlclose(lib);
    ASSERT_EQ(texts(app::kLogError).size(), 1u);
    EXPECT_TRUE(texts(app::kLogError)[0].startsWith(kConnectError.arg(QString()))) << allTexts().join('\n').toStdString();
    EXPECT_EQ(env->dialogs->messages.size(), 1u);
}

TEST_F(DemoTest, ASqlServerCompanySignsInAsTheSettingsSay)
{
    app::TData& data = d();
    platform::IniFile ftg(company() + "/Ftg.ini");
    // Marks the company as SQL Server based, with an instance and a database name that the
    // connection string must carry.
    ftg.WriteString("DataSource", "DBInstance", "sqlsrv\\ADMIN");
    ftg.WriteString("DataSource", "DBName", "ftg1");
    TClientDataSet* user = data.IntegrationSqlUserInfo();
    // Mode 1 signs in as the SQL user; mode 2 uses the company user prefixed with the database
    // name (ftg1 and anna give ftg1_anna) and the company password; mode 3 and null use Windows
    // authentication.
    const struct {
        QVariant mode;
        const char* expectedUser;   // empty: Windows authentication
        const char* expectedPassword;
    } cases[] = {
        {1, "sa", "sqlpw"}, {2, "ftg1_anna", "integrationpw"}, {3, "", ""}, {QVariant(), "", ""},
    };
    // Every field is rewritten on each pass, so only the mode differs between cases.
    for (const auto& c : cases) {
        user->Edit();
        user->FieldByName("CompanySqlUserName")->SetAsString("sa");
        user->FieldByName("CompanySqlPassword")->SetAsString("sqlpw");
        user->FieldByName("CompanyUserName")->SetAsString("anna");
        user->FieldByName("CompanyPassword")->SetAsString("integrationpw");
        user->FieldByName("CompanySqlAuthMode")->SetAsVariant(c.mode);
        user->Post();
        log.clear();
        env->dialogs->messages.clear();

        // The company itself connects; its SQL Server cannot be reached from here.
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        const QString conn = data.OdbcDb()->ConnectionString();
        EXPECT_TRUE(conn.contains("Data Source=sqlsrv")) << conn.toStdString();
        EXPECT_TRUE(conn.contains("Initial Catalog=ftg1")) << conn.toStdString();
        // An empty expected user selects the Windows authentication check.
        if (*c.expectedUser) {
            EXPECT_TRUE(conn.contains(QStringLiteral("User ID=%1;").arg(c.expectedUser))) << conn.toStdString();
            EXPECT_TRUE(conn.contains(QStringLiteral("Password=%1;").arg(c.expectedPassword))) << conn.toStdString();
        } else {
            EXPECT_TRUE(conn.contains("Integrated Security=SSPI")) << conn.toStdString();
        }
        ASSERT_EQ(env->dialogs->messages.size(), 1u);
        EXPECT_EQ(env->dialogs->messages[0].text,
                  kConnectError.arg(u("Företag i SQL Server kan inte öppnas i den här versionen av programmet.")));
    }
}

TEST_F(DemoTest, AnotherCompanyLastUsedInTheAccountingProgramIsWarnedAbout)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    // After the connect, the accounting program's last-used company is the demo folder, so each
    // configured folder is compared against it.
    const QString last = adk::TAdkInfo().LastCompany();
    ASSERT_EQ(last, company());
    // One company however its folder is written; a name in other letters is another
    // folder on this disk.
    const QString link = path("Länk");
    // A symbolic link resolves to the same folder and must not warn, like the trailing slash and
    // the ../ form.
    ASSERT_TRUE(QFile::link(company(), link));
    const struct {
        QString configured;
        bool warned;
    } cases[] = {
        {company(), false},
        {company() + "/", false},
        {company() + "/../" + QFileInfo(company()).fileName(), false},
        {link, false},
        {company().toUpper(), true},
        {path("Annat"), true},
    };
    for (const auto& c : cases) {
        TClientDataSet* folders = data.Sokvagar();
        folders->Edit();
        folders->FieldByName("Admin Foretag")->SetAsString(c.configured);
        folders->Post();
        log.clear();
        // In each case the company heading is logged first; only a mismatch adds warning lines
        // after it.
        data.CheckAdminFolderMissmatch();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].icon, app::kLogHeading);
        EXPECT_EQ(log[0].text, u("*** Demoföretaget AB ***"));
        // A matching folder leaves the heading as the only log entry.
        if (!c.warned) {
            EXPECT_EQ(log.size(), 1u) << c.configured.toStdString();
            continue;
        }
        // The warning names the last-used folder and the configured one, each with its folder
        // name; the upper-cased path counts as another folder on a case-sensitive disk.
        EXPECT_EQ(texts(app::kLogWarning),
                  QStringList({"--- Olika företagsmappar används ---",
                               u("Senast använd i Visma Administration: \"Demoföretaget\" (%1)").arg(last),
                               u("Inställd i Mirelkovand AutoGiro: \"%1\" (%2)")
                                   .arg(QFileInfo(c.configured).fileName(), c.configured)}));
    }
}

TEST_F(DemoTest, MissingAutogiroTermsAreAddedAtConnect)
{
    // Each term reads as code|text|days, so a term without days ends in a bare separator.
    const auto terms = [this] {
        return strings("SELECT kod || '|' || text || '|' || dagar FROM betvillk WHERE kod IN ('PAG', 'AG10', 'AG20', "
                       "'AG30') ORDER BY kod");
    };
    // The demo company lacks AG10, AG20 and AG30, which the check does not require.
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    // The check requires only PAG, so it passes while the AG terms are missing.
    EXPECT_TRUE(data.CheckPaymentTerms());
    EXPECT_EQ(terms(), QStringList({u("PAG|Problem Autogiro|")}));
    // Adds AG10, AG20 and AG30 with their day counts and leaves PAG as it was.
    data.UpdatePaymentTermsInAdmin();
    EXPECT_EQ(terms(), QStringList({"AG10|Autogiro 10 dagar|10", "AG20|Autogiro 20 dagar|20",
                                    "AG30|Autogiro 30 dagar|30", u("PAG|Problem Autogiro|")}));

    // A required one missing: the connect adds it, without days, and nothing else.
    exec("DELETE FROM betvillk WHERE kod = 'PAG'");
    // The count taken after PAG is removed; the next connect must add exactly one row.
    const int before = value("SELECT count(*) FROM betvillk").toInt();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    EXPECT_EQ(terms().last(), u("PAG|Problem Autogiro|"));
    EXPECT_EQ(value("SELECT count(*) FROM betvillk").toInt(), before + 1);
    EXPECT_TRUE(data.CheckPaymentTerms());

    // Codes in another case are there all the same.
    exec("UPDATE betvillk SET kod = lower(kod)");
    // Lower-cased codes still match, so neither the connect nor the update adds rows.
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    EXPECT_TRUE(data.CheckPaymentTerms());
    data.UpdatePaymentTermsInAdmin();
    EXPECT_EQ(value("SELECT count(*) FROM betvillk").toInt(), before + 1);

    data.AdkDatabase()->SetConnected(false);
    exec("DELETE FROM betvillk WHERE kod = 'bag'");
    // With the API disconnected the check returns true without looking at the table.
    EXPECT_TRUE(data.CheckPaymentTerms());   // not connected: not looked at
}

TEST_F(DemoTest, AddingATermThatIsTakenGoesOnAndOtherFailuresStop)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    // Code 1014 on the first add is passed over and AG20 and AG30 are still added; code 112 raises
    // and nothing is added. Either way the terms data set ends in browse state.
    const struct {
        int code;
        bool raises;
        QStringList added;   // of AG10, AG20, AG30
    } cases[] = {
        {1014, false, {"AG20", "AG30"}},
        {112, true, {}},
    };
    for (const auto& c : cases) {
        // Removes the AG terms and reconnects so each case starts with all three missing.
        exec("DELETE FROM betvillk WHERE kod IN ('AG10', 'AG20', 'AG30')");
        ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
        // The injected error hits the first add call, which is AG10.
        inject("AdkAdd", c.code);   // the first term added: AG10
        if (c.raises)
            EXPECT_THROW(data.UpdatePaymentTermsInAdmin(), platform::Exception);
        else
            EXPECT_NO_THROW(data.UpdatePaymentTermsInAdmin());
        EXPECT_EQ(strings("SELECT kod FROM betvillk WHERE kod IN ('AG10', 'AG20', 'AG30') ORDER BY kod"), c.added)
            << c.code;
        EXPECT_EQ(data.AdkBetvillk()->State(), platform::dsBrowse);
    }
}

// ---- Folders and file names -------------------------------------------------------------

TEST_F(SettingsTest, NewFileNamesTakeTheLowestFreeNumberOfTheDay)
{
    app::TData& data = d();
    const QString folder = path("ut");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Creates an empty file, enough to occupy a name.
    const auto touch = [&](const QString& name) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // In an empty folder the number starts at 1.
    EXPECT_EQ(data.CheckFileName(folder, "BET_", "", ".txt"), folder + "/BET_240315_1.txt");
    touch("BET_240315_1.txt");
    touch("BET_240315_3.txt");
    touch("BET_240314_2.txt");
    touch("MEDG_240315_2.txt");
    // Only names with the same prefix, day and suffix count: with _1 and _3 taken, 2 is the lowest
    // free, while the other day's _2 and MEDG's _2 are ignored. A trailing slash on the folder is
    // not doubled.
    EXPECT_EQ(data.CheckFileName(folder + "/", "BET_", "", ".txt"), folder + "/BET_240315_2.txt");
    EXPECT_EQ(data.CheckFileName(folder, "MEDG_", "", ".txt"), folder + "/MEDG_240315_1.txt");
    // The suffix follows the number, and with it the name ending in 1 is still free.
    EXPECT_EQ(data.CheckFileName(folder, "BET_", "_F", ".txt"), folder + "/BET_240315_1_F.txt");
    // A dangling link takes its name too.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(folder + "/BET_240315_2.txt").constData()), 0);
    // The dangling link occupies 2, so with 1, 2 and 3 taken the next free is 4.
    EXPECT_EQ(data.CheckFileName(folder, "BET_", "", ".txt"), folder + "/BET_240315_4.txt");
}

TEST_F(SettingsTest, ProcessedFilesGoToBehandladeWithATimeStamp)
{
    // A fixed clock makes the stamp in the expected names predictable.
    platform::SetClock([] { return platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(14, 7, 9, 0); });
    app::TData& data = d();
    const QString from = path(u("Från BGC"));
    const struct {
        const char* name;
        const char* processed;
    } cases[] = {
        {"rapport.txt", "rapport 20240305_140709.txt"},
        {"rapport", "rapport 20240305_140709"},
        {"bg.2024.ut", "bg.2024 20240305_140709.ut"},
    };
    // The stamp goes after a space before the last extension; with no extension it is appended,
    // and only the final dot counts, as bg.2024.ut shows.
    for (const auto& c : cases)
        EXPECT_EQ(data.GetProcessedFileName(from + "/" + c.name), from + "/Behandlade/" + c.processed) << c.name;
    // Working out a processed name creates the Behandlade folder.
    EXPECT_TRUE(QFileInfo(from + "/Behandlade").isDir());
}

// A processed file never replaces one in "Behandlade": a name taken gets the next free
// " (n)" after the stamp.
TEST_F(SettingsTest, AMoveNeverReplacesAFile)
{
    platform::SetClock([] { return platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(14, 7, 9, 0); });
    app::TData& data = d();
    const QString from = path(u("Från BGC"));
    ASSERT_TRUE(QDir().mkpath(from));
    const auto write = [](const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    write(from + "/rapport.txt", "first");
    data.MoveProcessedFile(from + "/rapport.txt");
    const QString moved = from + "/Behandlade/rapport 20240305_140709.txt";
    EXPECT_FALSE(QFileInfo::exists(from + "/rapport.txt"));
    ASSERT_TRUE(QFileInfo::exists(moved));
    EXPECT_TRUE(log.empty());

    // The same name within the same second: the next free number, what is there kept. A
    // folder takes its name as a file would.
    ASSERT_TRUE(QDir().mkpath(from + "/Behandlade/rapport 20240305_140709 (2).txt"));
    // (2) is already a folder, so the second file goes to (3) and the third to (4).
    for (const char* content : {"second", "third"}) {
        write(from + "/rapport.txt", content);
        data.MoveProcessedFile(from + "/rapport.txt");
        EXPECT_FALSE(QFileInfo::exists(from + "/rapport.txt")) << content;
    }
    EXPECT_TRUE(log.empty());
    const auto contentOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(contentOf(moved), "first");
    EXPECT_TRUE(QFileInfo(from + "/Behandlade/rapport 20240305_140709 (2).txt").isDir());
    EXPECT_EQ(contentOf(from + "/Behandlade/rapport 20240305_140709 (3).txt"), "second");
    EXPECT_EQ(contentOf(from + "/Behandlade/rapport 20240305_140709 (4).txt"), "third");
    // Without an extension the number follows the stamp directly: the plain stamped name is taken,
    // so the file becomes (2).
    const QString noExt = from + "/rapport";
    write(noExt, "x");
    write(from + "/Behandlade/rapport 20240305_140709", "taken");
    data.MoveProcessedFile(noExt);
    EXPECT_EQ(contentOf(from + "/Behandlade/rapport 20240305_140709 (2)"), "x");

    // A file that is not there cannot be moved: the error, logged once.
    log.clear();
    // Moving a missing file throws, the rename error wrapped in the method's prefix, while only
    // the inner message is logged as an error.
    const QString missing = from + "/saknas.txt";
    try {
        data.MoveProcessedFile(missing);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        const QString inner = u("Kunde inte döpa om filen \"%1\" till \"%2\"")
                                  .arg(missing, from + "/Behandlade/saknas 20240305_140709.txt");
        EXPECT_EQ(e.message(), "MoveProcessedFile(): Fel uppstod: " + inner);
        EXPECT_EQ(texts(app::kLogError), QStringList{inner});
    }
}
