/*
 * Tests TAdkDatabase. They cover the connect and disconnect cycle and its events, the choice of
 * open entry point per library version, and how open errors are raised or handed to
 * OnConnectError. They also cover how a missing installation is explained through the dialog
 * service, company settings read from Ftg.ini, required-module checks, and article and price
 * services. Tests build databases on the fixture's owner, point them at library copies stamped
 * with chosen file versions, and use inject to make an entry point fail. env reads the diagnostic
 * lines from foundation::GetEnvInfoList that loading and connecting fill in.
 */
#include "tests/adklink/AdkCompanyFixture.h"

#include "platform/DialogService.h"
#include "platform/IniFile.h"

#include <QFileInfo>

using namespace adk;
using adktest::raised;
using platform::FileVersion;

namespace {

class AdkDatabaseTest : public adktest::AdkCompany {
protected:
    QString env(const QString& name) const
    {
        for (const QString& line : foundation::GetEnvInfoList())
            if (line.startsWith(name + QLatin1Char('='), Qt::CaseInsensitive))
                return line.mid(name.size() + 1);
        return QStringLiteral("<none>");
    }
    // The events of the database, in the order they came.
    QStringList events;
    // Installs handlers that append each connect and disconnect event to events in arrival order.
    void record(TAdkDatabase& d)
    {
        d.BeforeConnect = [this](TAdkDatabase&) { events << "BeforeConnect"; };
        d.AfterConnect = [this](TAdkDatabase&) { events << "AfterConnect"; };
        d.BeforeDisconnect = [this](TAdkDatabase&) { events << "BeforeDisconnect"; };
        d.AfterDisonnect = [this](TAdkDatabase&) { events << "AfterDisonnect"; };
    }
};

TEST_F(AdkDatabaseTest, ConnectsTheCompanyTheInstallationNamesAndClosesItsDataSetsOnDisconnect)
{
    // The fixture's database is not yet connected; its AdkInfo already names the installation,
    // common files and company.
    TAdkDatabase& d = database();
    record(d);
    EXPECT_EQ(d.AdkInfo().AdkDll(), installation());
    EXPECT_EQ(d.AdkInfo().CommonFiles(), commonFiles());
    EXPECT_EQ(d.AdkInfo().LastCompany(), company());

    // A connect fires BeforeConnect then AfterConnect, and fills in program, version, company
    // name, modules and the env lines.
    d.SetConnected(true);
    ASSERT_TRUE(d.Connected());
    EXPECT_EQ(events, QStringList({"BeforeConnect", "AfterConnect"}));
    EXPECT_EQ(d.AdkProgram(), apAdmin2000);
    EXPECT_EQ(d.AdkProgramName(), "Visma Administration 2000");
    EXPECT_EQ(d.AdkVersion(), "19.00.0");
    EXPECT_EQ(d.AdkProductVersion(), "19.0");
    EXPECT_EQ(d.CompanyDisplayName(), "Demoföretaget AB");
    EXPECT_TRUE(d.ActivatedModules().contains(amBarcode));
    EXPECT_TRUE(d.ActivatedModules().contains(amTaxReduction));
    EXPECT_FALSE(d.ActivatedModules().contains(amSubAccounts));
    EXPECT_EQ(env("Adk / System Path"), commonFiles());
    EXPECT_EQ(env("Adk / Company Path"), company());
    EXPECT_EQ(env("Admin / Program"), "Visma Administration 2000");
    EXPECT_EQ(env("AdkVCL version"), "16.2.24");

    // Asking again changes nothing.
    d.SetConnected(true);
    EXPECT_EQ(events.size(), 2);

    auto customers = opened(atKunder);
    ASSERT_TRUE(customers->AdkNavFirst(false));
    // A disconnect closes the open data set, unloads the library and fires both disconnect events;
    // repeating it changes nothing.
    d.SetConnected(false);
    EXPECT_FALSE(d.Connected());
    EXPECT_FALSE(AdkDllLoaded());
    EXPECT_FALSE(customers->Active());
    EXPECT_EQ(events, QStringList({"BeforeConnect", "AfterConnect", "BeforeDisconnect", "AfterDisonnect"}));
    d.SetConnected(false);
    EXPECT_EQ(events.size(), 4);

    // The data set reconnects the company when it opens again.
    ASSERT_TRUE(customers->MakeOpen());
    EXPECT_TRUE(d.Connected());
    ASSERT_TRUE(customers->MatchOnKeyField("1003"));
    EXPECT_EQ(customers->FieldByAdkIndex(0)->AsString(), "1003");
}

TEST_F(AdkDatabaseTest, AFailureWhileClosingTheDataSetsEndsTheDisconnect)
{
    TAdkDatabase& d = connected();
    auto customers = opened(atKunder);
    // A data set that throws while closing aborts the disconnect: the error is wrapped with the
    // database's name and it stays connected.
    customers->AfterClose = [](platform::TDataSet&) { throw platform::Exception("stängning misslyckades"); };
    EXPECT_EQ(raised([&] { d.SetConnected(false); }),
              "Ett fel uppstod när AdkDatabase \"AdkDatabase1\" skulle stänga ner sina tabeller.\r\n\r\n"
              "stängning misslyckades");
    EXPECT_TRUE(d.Connected());
    // With the throwing handler gone, the same disconnect goes through.
    customers->AfterClose = nullptr;
    d.SetConnected(false);
    EXPECT_FALSE(d.Connected());
}

// Which open function and system folder each version of the library gets, and whether
// the company's modules are read.
TEST_F(AdkDatabaseTest, EveryLibraryVersionOpensTheCompanyThroughItsOwnEntryPoints)
{
    // Per library version and user name: the entry point expected to open the company, whether
    // modules are read, and the product version reported. In these cases 4.1 opens with AdkOpen,
    // 19 with a user with AdkOpen2, the rest with AdkOpenEx; only 4.x skips the modules.
    const struct {
        FileVersion version;
        const char* user;
        const char* openedBy;
        bool modulesRead;
        const char* productVersion;
    } cases[] = {
        {{4, 2, 0, 0}, "", "AdkOpenEx", false, "4.20"},
        {{4, 3, 0, 0}, "", "AdkOpenEx", false, "4.30"},
        {{4, 1, 0, 0}, "", "AdkOpen", false, "4.10"},
        {{5, 1, 0, 0}, "", "AdkOpenEx", true, "5.10"},
        {{19, 0, 0, 0}, "", "AdkOpenEx", true, "19.0"},
        {{19, 0, 0, 0}, "Kalle", "AdkOpen2", true, "19.0"},
        {{17, 0, 0, 0}, "Kalle", "AdkOpenEx", true, "17.0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.text().toStdString() + " " + c.user);
        // n gives each case its own library folder, lib0, lib1 and so on.
        const QString folder = libraryCopy(QStringLiteral("lib%1").arg(n++), c.version);
        useLibraryIn(folder);
        TAdkDatabase d(&owner);
        d.SetAdkPath(folder);
        d.SetAdminRoot(commonFiles());
        d.SetCompanyPath(company());
        d.SetUsername(QString::fromUtf8(c.user));
        ASSERT_TRUE(d.LoadAdk());

        // The entry point that opens answers the injected code.
        inject(c.openedBy, 113);
        EXPECT_TRUE(raised([&] { d.SetConnected(true); }).startsWith("Visma Integration felkod 113:"));
        EXPECT_FALSE(d.Connected());
        d.SetConnected(true);
        ASSERT_TRUE(d.Connected());
        EXPECT_EQ(d.AdkProgram(), apAdmin2000);
        EXPECT_EQ(d.ActivatedModules().contains(amBarcode), c.modulesRead);
        EXPECT_EQ(d.AdkProductVersion(), c.productVersion);
        d.SetConnected(false);
    }
}

TEST_F(AdkDatabaseTest, BelowVersionFourThreeTheSystemFolderIsTheAdminRootOrTheLibrarysFolder)
{
    // A 4.2 library takes its own folder as system path until an admin root is set and the library
    // is loaded again.
    const QString folder = libraryCopy(QStringLiteral("old"), FileVersion{4, 2, 0, 0});
    TAdkDatabase d(&owner);
    d.SetAdkPath(folder);
    ASSERT_TRUE(d.LoadAdk());
    EXPECT_EQ(env("Adk / System Path"), folder);
    d.SetAdminRoot(commonFiles());
    ASSERT_TRUE(d.LoadAdk());
    EXPECT_EQ(env("Adk / System Path"), commonFiles());
}

TEST_F(AdkDatabaseTest, OpenErrorsAreReportedWithTheirOwnLines)
{
    // A case's injected code goes to AdkOpenEx (0 injects nothing); code is what should be
    // reported (0 for nothing), and tail is the line its message should end with.
    const QString versionLine = "\r\n\r\nVisma Integration version: 19.00.0";
    const QString wrongFolder = path("Företag/Finns inte");
    const struct {
        const char* name;
        std::int32_t injected;   // 0: none
        QString companyPath;
        std::int32_t code;       // 0: nothing reported
        QString tail;
    } cases[] = {
        {"version", 76, company(), 76, versionLine},
        {"version 2", 77, company(), 77, versionLine},
        {"already open", 113, company(), 113, ""},
        {"wrong company folder", 0, wrongFolder, 116, "\r\n\r\nNuvarande sökväg till företag: " + wrongFolder},
        {"no company folder", 0, "", 116, "\r\n\r\nNuvarande sökväg till företag: "},
        {"no company folder, other code", 113, "", 0, ""},
    };
    for (const auto& c : cases) {
        // Each case runs once raised and once through OnConnectError.
        for (const bool handled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (handled ? " (event)" : ""));
            TAdkDatabase d(&owner);
            d.SetCompanyPath(c.companyPath);
            QStringList told;
            if (handled)
                d.OnConnectError = [&](QObject&, const QString& msg, bool& doRaise) {
                    told << msg;
                    EXPECT_FALSE(doRaise);
                };
            ASSERT_TRUE(d.LoadAdk());
            if (c.injected)
                inject("AdkOpenEx", c.injected);
            const QString message = raised([&] { d.SetConnected(true); });
            EXPECT_FALSE(d.Connected());
            const QString expected = c.code ? QStringLiteral("Visma Integration felkod %1:").arg(c.code) : QString();
            // Handled or unreported, nothing is raised and the library is unloaded; raised errors
            // leave it loaded.
            if (!c.code || handled) {
                EXPECT_EQ(message, "no exception");
                EXPECT_EQ(told.size(), c.code && handled ? 1 : 0);
                // Without the company the library is let go.
                EXPECT_FALSE(AdkDllLoaded());
            } else {
                EXPECT_TRUE(message.startsWith(expected)) << message.toStdString();
                EXPECT_TRUE(message.endsWith(c.tail)) << message.toStdString();
                EXPECT_TRUE(AdkDllLoaded());
            }
            if (!told.isEmpty()) {
                EXPECT_TRUE(told.front().startsWith(expected));
                EXPECT_TRUE(told.front().endsWith(c.tail));
            }
            // Unloads a library left loaded so the next run starts from scratch.
            if (AdkDllLoaded())
                UnloadAdkDll();
        }
    }
}

TEST_F(AdkDatabaseTest, AFailedEditionReadClosesTheCompanyItHadOpened)
{
    TAdkDatabase& d = database();
    record(d);
    ASSERT_TRUE(d.LoadAdk());
    // AdkGetVariant answers 124 while the edition is read after the open, so the connect fails
    // with the program still unknown and only BeforeConnect fired.
    inject("AdkGetVariant", 124);
    EXPECT_TRUE(raised([&] { d.SetConnected(true); }).startsWith("Visma Integration felkod 124:"));
    EXPECT_FALSE(d.Connected());
    EXPECT_EQ(d.AdkProgram(), apUnknown);
    EXPECT_EQ(events, QStringList({"BeforeConnect"}));
    // Had the company stayed open, the library would refuse a second open (113).
    d.SetConnected(true);
    EXPECT_TRUE(d.Connected());
    EXPECT_EQ(d.AdkProgram(), apAdmin2000);
}

TEST_F(AdkDatabaseTest, AMissingLibraryIsExplainedByWhatTheFolderHolds)
{
    // Three install folders: one missing, one holding only spcsadm.exe, and one empty; each gets
    // its own dialog text under the same raised message.
    const QString empty = path("tom");
    const QString admin = path("admin");
    QDir().mkpath(empty);
    QDir().mkpath(admin);
    QFile exe(admin + "/spcsadm.exe");
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    const struct {
        QString folder;
        QString start;
    } cases[] = {
        {path("borta"), "Sökvägen till Visma Administrations gemensamma filer \"" + path("borta") + "\" finns inte."},
        {admin, "Visma Administration hittades i mappen \"" + admin + "\" men inte Visma Integration."},
        {empty, "Sökvägen till Visma Administrations gemensamma filer \"" + empty + "\" innehåller varken"},
    };
    // The scripted dialog service records each message box instead of showing it, until it is
    // reset to null at the end.
    auto service = std::make_shared<platform::ScriptedDialogService>();
    platform::ScriptedDialogService& dialogs = *service;
    platform::setDialogService(service);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        TAdkDatabase d(&owner);
        d.SetAdkPath(c.folder);
        d.SetCompanyPath(company());
        EXPECT_EQ(raised([&] { d.SetConnected(true); }),
                  "Det går inte att ansluta till Visma Integration. Kontrollera så att Visma Administration med Visma "
                  "Integration är installerat på datorn eller att det finns åtkomligt i nätverket.");
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_TRUE(dialogs.messages.back().text.startsWith(c.start)) << dialogs.messages.back().text.toStdString();
        EXPECT_EQ(dialogs.messages.back().type, platform::MsgDlgType::mtError);
    }
    // Nothing installed at all; with OnConnectError the failure is silent after the box.
    qputenv("AGX_REGISTRY_DIR", QFile::encodeName(empty));
    TAdkDatabase none(&owner);
    bool told = false;
    none.OnConnectError = [&](QObject&, const QString&, bool&) { told = true; };
    none.SetConnected(true);
    EXPECT_FALSE(none.Connected());
    EXPECT_FALSE(told);
    EXPECT_TRUE(dialogs.messages.back().text.startsWith("Programmet kunde inte hitta någon sökväg till Visma "
                                                        "Administration."));
    platform::setDialogService(nullptr);
}

TEST_F(AdkDatabaseTest, CompanySettingsComeFromFtgIni)
{
    // The settings are written before database() reads them.
    platform::IniFile ini(company() + "/Ftg.ini");
    ini.WriteString("Company", "Exclusive", "1");
    ini.WriteString("Company", "CurrencyClient", "1");
    ini.WriteString("Company", "CurrencySupplier", "2");
    ini.WriteString("Byggtjanst", "Active", "x");
    ini.WriteString("DataSource", "DBInstance", ":(LOCAL)\\SQL2019");
    ini.WriteString("DataSource", "DBName", "Ftg1");
    ini.WriteString("DataSource", "DisplayVariant", "Byrå");

    TAdkDatabase& d = database();
    EXPECT_TRUE(d.CompanyExclusive());
    // Reading Exclusive as set leaves the file holding "0" afterwards.
    EXPECT_EQ(ini.ReadString("Company", "Exclusive", ""), "0");
    EXPECT_TRUE(d.CurrencyClientActive());
    EXPECT_TRUE(d.CurrencySupplierActive());
    // An Active value of "x" does not count as on.
    EXPECT_FALSE(d.BuildServiceActive());
    // The leading colon is dropped from the instance, and a named instance also means an SQL
    // database with Windows authentication.
    EXPECT_EQ(d.SQLServerName(), "(LOCAL)\\SQL2019");
    EXPECT_TRUE(d.IsSQLDb());
    EXPECT_TRUE(d.SQLWinAuth());
    EXPECT_EQ(d.SQLDbName(), "Ftg1");
    EXPECT_EQ(d.CompanyDisplayVariant(), "Byrå");
    EXPECT_EQ(env("Admin / Exdlusivt"), "True");
    EXPECT_EQ(env("Admin / SQL Server"), "(LOCAL)\\SQL2019");
    EXPECT_EQ(env("Admin / Valuta/Språk aktivt"), "True");

    // AdkSqlServerName replaces (LOCAL), in any case, with the host of a UNC path in either slash
    // style and drops the leading colon. For example, ":(LOCAL)\SQL2019" with
    // "\\srv01\admin\ftg\Ftg.ini" gives "srv01\SQL2019". A local path or a named server is left as
    // given, and an empty instance stays empty.
    const struct {
        const char* instance;
        const char* file;
        const char* server;
    } names[] = {
        {":(LOCAL)\\SQL2019", "\\\\srv01\\admin\\ftg\\Ftg.ini", "srv01\\SQL2019"},
        {":(local)\\SQL2019", "//srv01/admin/ftg/Ftg.ini", "srv01\\SQL2019"},
        {"(Local)", "\\\\srv02\\x\\Ftg.ini", "srv02"},
        {":(LOCAL)\\SQL2019", "/data/ftg/Ftg.ini", "(LOCAL)\\SQL2019"},
        {"sqlsrv\\INST", "\\\\srv01\\admin\\Ftg.ini", "sqlsrv\\INST"},
        {"", "\\\\srv01\\admin\\Ftg.ini", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(AdkSqlServerName(n.instance, n.file), n.server) << n.instance << " " << n.file;
}

TEST_F(AdkDatabaseTest, RequiredModulesThatAreSwitchedOffAreNamedAndTheCompanyStaysOpen)
{
    // Barcode on and tax reduction off: the connect raises naming only the missing module, yet the
    // company stays connected.
    exec("UPDATE prm SET mod_skattered = 0, mod_streckkod = 1");
    TAdkDatabase& d = database();
    d.SetRequiredActiveModules({amBarcode, amTaxReduction});
    EXPECT_EQ(raised([&] { d.SetConnected(true); }),
              "Följande moduler måste aktiveras i Visma Administration för att det här programmet skall fungera "
              "korrekt:\r\n\r\nSkattereduktion på husarbete");
    EXPECT_TRUE(d.Connected());
    EXPECT_TRUE(d.ActivatedModules().contains(amBarcode));
    EXPECT_FALSE(d.ActivatedModules().contains(amTaxReduction));
    // The temporary data set went away with its handle.
    EXPECT_TRUE(d.DataSets().empty());
}

TEST_F(AdkDatabaseTest, CompanyServicesAnswerFromTheRegisters)
{
    // Article decimals come from the article's unit; 100 gives 2, 300 gives 3, and an unknown
    // article returns false.
    TAdkDatabase& d = connected();
    int decimals = -1;
    ASSERT_TRUE(d.GetArticleDecimals("100", decimals));
    EXPECT_EQ(decimals, 2);
    ASSERT_TRUE(d.GetArticleDecimals("300", decimals));
    EXPECT_EQ(decimals, 3);
    EXPECT_FALSE(d.GetArticleDecimals("999", decimals));
    // Cached: a changed unit is not asked again until the cache is emptied.
    exec("UPDATE enhet SET decimaler = 1 WHERE enhetskod = 'tim'");
    ASSERT_TRUE(d.GetArticleDecimals("100", decimals));
    EXPECT_EQ(decimals, 2);
    d.ClearArtDecimalsCache();
    ASSERT_TRUE(d.GetArticleDecimals("100", decimals));
    EXPECT_EQ(decimals, 1);

    EXPECT_DOUBLE_EQ(d.AdkCheckPrice("1001", "100", 2, acDomestic, true, false, false), 950 * 1.25);
    EXPECT_DOUBLE_EQ(d.AdkVATOnArticle("500"), 6);
    // An unknown customer makes the price check raise API code 115.
    EXPECT_EQ(raised([&] { d.AdkCheckPrice("9999", "100", 1, acDomestic, false, false, false); })
                  .left(29),
              "Visma Integration felkod 115:");
    // Two decimals, a comma separator and no grouping.
    EXPECT_EQ(TAdkDatabase::FormatCurrency(1234.5), "1234,50");
}

} // namespace
