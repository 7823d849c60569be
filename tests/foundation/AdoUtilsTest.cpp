/*
 * Tests the foundation connection-string helpers: the fixed template texts, key replacement inside
 * connection strings, building SQL Server and admin strings, and turning provider strings into Qt
 * SQL parameters that open a SQLite company database read-only. It also tests the installer runner
 * and the directory check. Each test makes its files in QTemporaryDir folders, so nothing outlives
 * it. The company-database test builds its SQLite file through a "setup" connection and removes
 * that connection before reopening the file, because Qt keeps a named connection until
 * removeDatabase is called.
 */
#include "foundation/AdoUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace foundation;

namespace {

// Expected template texts, written out literally so that any change to the library's templates
// fails TemplatesAreTheTextsUsersKnow.
const QString kVfp = QStringLiteral(
    "Provider=VFPOLEDB.1;Data Source=;Password=\"\";Collating Sequence=SWEFIN;VARCHARMAPPING=True");
const QString kOdbc = QStringLiteral(
    "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Visual FoxPro Tables;UID=;SourceDB=;"
    "SourceType=DBF;Exclusive=No;BackgroundFetch=Yes;Collate=SWEFIN;Null=Yes;Deleted=Yes;VARCHARMAPPING=True;\"");
const QString kSspi = QStringLiteral(
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=;Data Source=");
const QString kLogin = QStringLiteral(
    "Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=;Initial Catalog=;Data Source=");

// ASSERT_TRUE inside a void helper only returns from the helper, so a failed open lets the calling
// test go on with the file missing.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(AdoUtils, TemplatesAreTheTextsUsersKnow)
{
    EXPECT_EQ(kConnStrVfpOleDb, kVfp);
    EXPECT_EQ(kConnStrVfpOdbc, kOdbc);
    EXPECT_EQ(kConnStrSqlServerIntegrated, kSspi);
    EXPECT_EQ(kConnStrSqlServerLogin, kLogin);
    EXPECT_EQ(kCompanyDatabaseFile, "company.db");
}

TEST(AdoUtils, SetConnStrValue)
{
    const QString folder = QString::fromUtf8("/data/Företag/Ftg1");
    struct Case { QString conn, key, value, expected; };
    // The cases fix the matching rules. Keys ignore case only for A-Z, and "Source" reaches the
    // "Data Source" entry. A key inside the quoted Extended Properties is found too. An absent key
    // or an empty string leaves the input unchanged, and an empty value leaves "A=".
    const std::vector<Case> cases = {
        {kVfp, "Data Source", folder,
         "Provider=VFPOLEDB.1;Data Source=" + folder + ";Password=\"\";Collating Sequence=SWEFIN;VARCHARMAPPING=True"},
        {kVfp, "data source", folder,
         "Provider=VFPOLEDB.1;Data Source=" + folder + ";Password=\"\";Collating Sequence=SWEFIN;VARCHARMAPPING=True"},
        {kVfp, "Source", "x", "Provider=VFPOLEDB.1;Data Source=x;Password=\"\";Collating Sequence=SWEFIN;VARCHARMAPPING=True"},
        {kVfp, "Initial Catalog", "x", kVfp},
        {kSspi, "Data Source", "srv\\SQL", kSspi + "srv\\SQL"},
        {kOdbc, "SourceDB", folder,
         "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Visual FoxPro Tables;UID=;SourceDB="
             + folder + ";SourceType=DBF;Exclusive=No;BackgroundFetch=Yes;Collate=SWEFIN;Null=Yes;Deleted=Yes;"
             "VARCHARMAPPING=True;\""},
        {"A=old;B=2", "a", "new value", "A=new value;B=2"},
        {"A=old", "A", "", "A="},
        {QString::fromUtf8("Ä=1;a=2"), QString::fromUtf8("ä"), "x", QString::fromUtf8("Ä=1;a=2")},   // only A-Z fold
        {"", "A", "x", ""},
    };
    // Streaming the connection string and key makes a failing case name itself.
    for (const Case& c : cases)
        EXPECT_EQ(SetConnStrValue(c.conn, c.key, c.value), c.expected) << c.conn.toStdString() << " / " << c.key.toStdString();
}

TEST(AdoUtils, BuildSqlServerConnStr)
{
    // With an empty first argument, a true last flag picks the SSPI template and false picks the
    // login template, filling in their empty catalog, source, user and password fields.
    EXPECT_EQ(BuildSqlServerConnStr("", "srv", "ftg1", "", "", true),
              "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=ftg1;Data Source=srv");
    EXPECT_EQ(BuildSqlServerConnStr("", "srv", "ftg1", "ftg1_anna", "hemligt", false),
              "Provider=SQLOLEDB.1;Password=hemligt;Persist Security Info=False;User ID=ftg1_anna;Initial Catalog=ftg1;"
              "Data Source=srv");
    // A given string is used as it is; integrated security leaves user and password alone.
    EXPECT_EQ(BuildSqlServerConnStr("Data Source=a;Initial Catalog=b;User ID=u", "s", "d", "x", "y", true),
              "Data Source=s;Initial Catalog=d;User ID=u");
}

TEST(AdoUtils, BuildAdminConnStr)
{
    QTemporaryDir dir;
    // The INI uses CRLF line endings; mode 2 takes DBInstance as Data Source and DBName as Initial
    // Catalog from the [DataSource] section.
    writeFile(dir.filePath("FTG.INI"), "[DataSource]\r\nDBInstance=SRV01\\SPCS\r\nDBName=ftg7\r\n");
    const QString folder = dir.path();
    // Mode 0 yields the VFPOLEDB template and mode 1 the MSDASQL one with SourceDB set, each
    // pointing at the folder; mode 3 is unknown and yields an empty string.
    EXPECT_EQ(BuildAdminConnStr("", folder, 0),
              "Provider=VFPOLEDB.1;Data Source=" + folder + ";Password=\"\";Collating Sequence=SWEFIN;VARCHARMAPPING=True");
    EXPECT_TRUE(BuildAdminConnStr("", folder, 1).contains("SourceDB=" + folder + ";SourceType=DBF;"));
    EXPECT_EQ(BuildAdminConnStr("", folder, 2),
              "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=ftg7;"
              "Data Source=SRV01\\SPCS");
    EXPECT_EQ(BuildAdminConnStr("", dir.filePath("none"), 2), kSspi);   // no Ftg.ini: empty server and database
    // A supplied string keeps its other keys, such as Mode, and only its Data Source is replaced.
    EXPECT_EQ(BuildAdminConnStr("Data Source=old;Mode=Read", "/new", 0), "Data Source=/new;Mode=Read");
    EXPECT_EQ(BuildAdminConnStr("", folder, 3), "");
}

TEST(AdoUtils, FoxProStringsOpenTheCompanyDatabaseReadOnly)
{
    QTemporaryDir dir;
    const QString dbFile = dir.filePath("company.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(dbFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table kund (kundnr text, namn text)"));
        ASSERT_TRUE(q.exec("insert into kund values ('1', 'Anna')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");

    // The mode 1 string gets a trailing slash, so its databaseName may hold a doubled separator;
    // QDir::cleanPath removes it before the comparison with folder/company.db.
    for (const QString& conn : {BuildAdminConnStr("", dir.path(), 0), BuildAdminConnStr("", dir.path() + "/", 1)}) {
        const SqlConnectionParams p = SqlParamsFromConnStr(conn);
        ASSERT_TRUE(p.isValid()) << p.error.toStdString();
        EXPECT_EQ(p.driverName, "QSQLITE");
        EXPECT_EQ(QDir::cleanPath(p.databaseName), dbFile);
        EXPECT_TRUE(p.readOnly);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(p.driverName, "company");
            db.setDatabaseName(p.databaseName);
            // The options from the parameters must make this open read-only, which the failed
            // insert below confirms.
            db.setConnectOptions(p.connectOptions);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("select namn from kund") && q.next());
            EXPECT_EQ(q.value(0).toString(), "Anna");
            EXPECT_FALSE(q.exec("insert into kund values ('2', 'Bo')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("company");
    }

    // A folder without a database opens nothing and leaves no empty database behind.
    const SqlConnectionParams wrong = SqlParamsFromConnStr(BuildAdminConnStr("", dir.filePath("Ftg2"), 0));
    ASSERT_TRUE(wrong.isValid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(wrong.driverName, "wrong");
        db.setDatabaseName(wrong.databaseName);
        db.setConnectOptions(wrong.connectOptions);
        EXPECT_FALSE(db.open());
    }
    QSqlDatabase::removeDatabase("wrong");
    EXPECT_FALSE(QFile::exists(wrong.databaseName));

    // Each of these must be rejected with an error text: a SQL Server string, a VFPOLEDB string
    // with an empty Data Source, an unknown provider, and a null string.
    for (const QString& conn : {BuildSqlServerConnStr("", "srv", "db", "", "", true), QString("Provider=VFPOLEDB.1;Data Source=;"),
                                QString("Provider=Other;Data Source=/x"), QString()}) {
        const SqlConnectionParams p = SqlParamsFromConnStr(conn);
        EXPECT_FALSE(p.isValid()) << conn.toStdString();
        EXPECT_FALSE(p.error.isEmpty());
    }
}

TEST(AdoUtils, ProviderIsQtsSqliteDriver)
{
    // IsVfpOleDbRegistered is expected to report exactly whether Qt's SQLite driver is available.
    EXPECT_EQ(IsVfpOleDbRegistered(), QSqlDatabase::isDriverAvailable("QSQLITE"));
    EXPECT_TRUE(IsVfpOleDbRegistered());   // the build installs it
}

TEST(AdoUtils, InstallerRunsFromTheFolderAndIsWaitedFor)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("ran.txt");
    // The script sleeps 0.3 s, writes its arguments to the marker and exits with 3; Ran is still
    // expected, so the exit code does not change the result.
    writeFile(dir.filePath("VFPOLEDBSetup.sh"),
              ("sleep 0.3\necho \"$@\" > '" + marker + "'\nexit 3\n").toUtf8());
    bool pumped = false;
    QObject guard;
    // This 50 ms timer can only fire if events are processed while InstallVfpOleDbDriver waits for
    // the script.
    QTimer::singleShot(50, &guard, [&] { pumped = true; });
    EXPECT_EQ(InstallVfpOleDbDriver(dir.path()), TInstallerRun::Ran);
    EXPECT_TRUE(pumped);   // the event loop ran while waiting
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The installer receives "/passive" as its only argument.
    EXPECT_EQ(f.readAll(), "/passive\n");

    QTemporaryDir empty;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(InstallVfpOleDbDriver(empty.path()), TInstallerRun::Missing);   // nothing there: nothing happens
    // With no script in the folder, the call must return Missing at once rather than wait.
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(AdoUtils, IsDirAccessibleLeavesTheCurrentDirectory)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file.txt"), "x");
    // The nested path contains a space and a non-ASCII name to test both in folder paths.
    QDir().mkpath(dir.filePath("sub dir/Företag"));
    const QString cwd = QDir::currentPath();
    struct Case { QString folder; bool expected; };
    const std::vector<Case> cases = {
        {dir.path(), true},
        {dir.filePath("sub dir/Företag/"), true},
        {dir.filePath("missing"), false},
        {dir.filePath("file.txt"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDirAccessible(c.folder), c.expected) << c.folder.toStdString();
        // Every call, whether it succeeds or fails, must leave the process's current directory as
        // it was.
        EXPECT_EQ(QDir::currentPath(), cwd);
    }
    // Root ignores permission bits, so the no-execute check is skipped when running as root.
    if (::geteuid() != 0) {
        // Without the execute bit the directory cannot be entered, so it must count as
        // inaccessible even though it exists.
        QFile::setPermissions(dir.filePath("sub dir"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_FALSE(IsDirAccessible(dir.filePath("sub dir")));
        // Restores the execute bit so that QTemporaryDir can delete the tree afterwards.
        QFile::setPermissions(dir.filePath("sub dir"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
