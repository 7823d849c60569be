/*
 * Checks the demo installation that the fixture builds under dir/"demo". Its company database must
 * hold the customers, invoices, payment terms and special cases the processes need. Its registry
 * INI, override INI, SPCSAdm.ini and Ftg.ini must point at one another through the paths in demo.
 * BuildDemoInstallation must refuse a folder that already holds one, and bad options, with a
 * readable message. Data is read through Sql on companyDb(), and files through ReadIniValue and
 * QFile.
 */
#include "standin/adk/src/AdkIni.h"
#include "tests/standin/StandinFixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace standintest;

class StandinDemo : public StandinTest {};

TEST_F(StandinDemo, TheCompanyHoldsWhatTheProcessesNeed)
{
    // The demo is sized at 12 customers and 40 rows of oof with doktyp 'F', which the later tests
    // count on.
    Sql sql(companyDb());
    EXPECT_EQ(sql.value("select count(*) from kund").toInt(), 12);
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F'").toInt(), 40);
    // Every Autogiro term has invoices, and the company knows every term.
    for (const char* term : {"AG", "AG_M", "AG_K", "AG_H", "AG_MS", "AG_KS", "AG_HS"}) {
        // Each Autogiro code must be used by at least one invoice and defined exactly once in
        // betvillk; the streamed term names the code that failed.
        EXPECT_GT(sql.value("select count(*) from oof where doktyp = 'F' and betvillk = ?", {term}).toInt(), 0) << term;
        EXPECT_EQ(sql.value("select count(*) from betvillk where kod = ?", {term}).toInt(), 1) << term;
    }
    // These codes only need to be defined; no invoice has to use them.
    for (const char* term : {"BAG", "BAG-V", "MAG", "MAG-V", "PAG"})
        EXPECT_EQ(sql.value("select count(*) from betvillk where kod = ?", {term}).toInt(), 1) << term;
    // Each query must count above zero, so the demo has at least one row of every case; what
    // labels the failure.
    const struct {
        const char* what;
        const char* query;
    } present[] = {
        {"credit invoices", "select count(*) from oof where doktyp = 'F' and fkttyp = 'K' and saldo < 0"},
        {"printed invoices", "select count(*) from oof where doktyp = 'F' and utsk = 1"},
        {"unprinted invoices", "select count(*) from oof where doktyp = 'F' and utsk = 0"},
        {"customers without a payer number", "select count(*) from kund where anm2 = ''"},
        {"invoices of such customers", "select count(*) from oof f join kund k on k.kundnr = f.kundnr where f.doktyp = 'F' and k.anm2 = ''"},
        {"customers without an account", "select count(*) from kund where anm1 = ''"},
        {"customers who ask for a mandate", "select count(*) from kund where betvillk = 'BAG'"},
        {"customers with e-mail", "select count(*) from kund where epost <> ''"},
        {"invoice rows", "select count(*) from oor where doktyp = 'F'"},
        {"text rows", "select count(*) from oor where radtyp = 'T'"},
        {"paid invoices", "select count(*) from kundinbet k join oof f on f.doknr = k.faktnr and f.doktyp = 'F' where f.saldo = 0"},
        {"invoices with tax reduction", "select count(*) from oof where h_skvhus = 1 and h_skattred > 0"},
        {"invoiced orders", "select count(*) from oof o join oof f on f.doknr = o.koppl_dok2 and f.doktyp = 'F' where o.doktyp = 'O'"},
    };
    for (const auto& p : present)
        EXPECT_GT(sql.value(p.query).toInt(), 0) << p.what;
    // Recurring terms are due far enough ahead for their periods.
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F' and betvillk in ('AG_H', 'AG_HS') and datum2 < '2025-03-15'").toInt(), 0);
    // A recurring invoice due before the cut-off would fall inside its period, so none may exist.
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F' and betvillk in ('AG_M', 'AG_MS') and datum2 < '2024-09-15'").toInt(), 0);
    // Each invoice's total is its rows' sum with VAT.
    EXPECT_EQ(sql.value("select count(*) from oof f where doktyp = 'F' and abs(totexmoms - "
                        "(select sum(summa) from oor r where r.huvud_id = f.id)) > 0.005")
                  .toInt(),
              0);
}

TEST_F(StandinDemo, TheInstallationIsFoundThroughItsFiles)
{
    using adkstandin::ReadIniValue;
    // encodeName gives the local 8-bit file name, which is the form the demo paths are compared in
    // below.
    const std::string root = QFile::encodeName(dir.filePath("demo")).toStdString();
    // The registry is kept as INI files per hive, with the key path used as the section name.
    const std::string appPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SpcsAdm.exe";
    const struct {
        std::string file, section, key, value;
    } cases[] = {
        {demo.registryFolder + "/HKEY_LOCAL_MACHINE.ini", appPaths, "AdkDll", demo.installation},
        {demo.registryFolder + "/HKEY_LOCAL_MACHINE.ini", appPaths, "CommonFiles", demo.commonFiles},
        {demo.registryFolder + "/HKEY_LOCAL_MACHINE.ini", appPaths, "@", demo.installation + "/SPCSAdm.exe"},
        {demo.overrideIni, "SpcsAdm.exe", "AdkDll", demo.installation},
        {demo.overrideIni, "SpcsAdm.exe", "DefaultCompanyPath", demo.companies},
        {demo.overrideIni, "SpcsAdm.exe", "AdmIni", demo.commonFiles},
        {demo.overrideIni, "Adk", "Path", demo.installation},
        {demo.commonFiles + "/SPCSAdm.ini", "Prog", "ADMPath", demo.installation},
        {demo.commonFiles + "/SPCSAdm.ini", "Company", "Path", demo.company},
        {demo.company + "/Ftg.ini", "DataSource", "DisplayName", "Demoföretaget AB"},
        {demo.company + "/Ftg.ini", "DataSource", "DBInstance", ""},
        {demo.company + "/Ftg.ini", "Company", "Exclusive", "0"},
    };
    // An empty expected value is compared with the default "?", so the DBInstance case passes only
    // when ReadIniValue falls back to its default.
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, "?"), c.value.empty() ? "?" : c.value) << c.file << " " << c.key;
    // Ties the installation folder to root, so the other paths in demo are known to lie under the
    // test's own directory.
    EXPECT_EQ(demo.installation, root + "/Program");
    // INI files are Windows-1252 with CR LF.
    QFile ftg(QFile::decodeName((demo.company + "/Ftg.ini").c_str()));
    // ASSERT ends the test here, since the byte checks below mean nothing without the file.
    ASSERT_TRUE(ftg.open(QIODevice::ReadOnly));
    const QByteArray bytes = ftg.readAll();
    // Reads raw bytes, so this checks the on-disk form that ReadIniValue turned into the text
    // compared above.
    EXPECT_TRUE(bytes.contains("DisplayName=Demof\xF6retaget AB\r\n"));
    // The library file must carry execute permission, not just exist.
    EXPECT_TRUE(QFileInfo(QFile::decodeName((demo.installation + "/Adk.dll").c_str())).isExecutable());
}

// Each case leaves exactly one thing wrong. The first reuses the fixture's folder. The rest use a
// fresh "2" folder, so only the bad count, library or empty target can be the cause.
TEST_F(StandinDemo, AnExistingInstallationIsNotReplacedAndBadCountsAreRefused)
{
    adkstandin::DemoOptions o;
    o.target = QFile::encodeName(dir.filePath("demo")).toStdString();
    // AGX_ADK_DLL is the library path that the build supplies.
    o.library = AGX_ADK_DLL;
    const struct {
        std::string target, library;
        int invoices, customers;
        const char* needle;
    } cases[] = {{o.target, o.library, 10, 5, "innehåller redan"},
                 {o.target + "2", o.library, -1, 5, "fakturor"},
                 {o.target + "2", o.library, 10, 0, "kunder"},
                 {o.target + "2", o.target + "/saknas.dll", 10, 5, "Hittar inte"},
                 {"", o.library, 10, 5, "Ange mappen"}};
    for (const auto& c : cases) {
        // One options object is reused, so every field a case relies on is set again here.
        o.target = c.target;
        o.library = c.library;
        o.invoices = c.invoices;
        o.customers = c.customers;
        try {
            adkstandin::BuildDemoInstallation(o);
            // Reached only if no exception was thrown, which fails the case with its expected
            // fragment.
            ADD_FAILURE() << "built: " << c.needle;
        } catch (const std::runtime_error& e) {
            // Only a fragment of the message must appear, so wording around it can change.
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
    Sql sql(companyDb());
    // The refused builds must not touch the existing company, which still has its 40 invoices.
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F'").toInt(), 40) << "the first company is untouched";
}
