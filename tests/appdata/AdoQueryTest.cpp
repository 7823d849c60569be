/*
 * Tests the query and connection wrappers against a SQLite company database in a temporary folder.
 * It covers parameter names scanned from SQL text, field types taken from the result or from added
 * field definitions, and date parameters. It also covers failures raised as EDatabaseError and the
 * Swedish message for each cause. The fixture fills table t through a separate Qt connection and
 * removes that connection before the wrapper's own connection opens through the admin connection
 * string. Each rerun follows the same order: Close, SetParam, Open.
 */
#include "app/data/AdoQuery.h"

#include "foundation/AdoUtils.h"
#include "platform/DateTime.h"
#include "tests/FileTestUtil.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using app::SqlParamNames;
using app::TADOConnection;
using app::TADOQuery;

// The cases show that names match case-insensitively and are kept once, in the spelling of their
// first use, so ":X" after ":x" adds nothing. Text inside single or double quotes, including a
// doubled quote, is skipped. A "::" cast, a time such as '10:30' and a bare trailing colon give no
// name, and a name may start with an underscore.
TEST(SqlParamNames, NamesOutsideQuotesInOrderOfFirstUse)
{
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"select * from oof where betvillk like :BetalningsVillkor and doknr >= :FktnrStart",
         {"BetalningsVillkor", "FktnrStart"}},
        {"where a = :x or b = :X or c = :y", {"x", "y"}},
        {"where a = ':no' and b = \"also :no\" and c = 'it''s :no' and d = :yes", {"yes"}},
        {"select '10:30', x::text, :_p1 from t where y = :", {"_p1"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlParamNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

class AdoQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        {
            // The handle and its query live in their own scope so that both are gone before
            // removeDatabase runs; Qt warns when a connection is removed while a handle to it
            // still exists.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "adoquerytest");
            db.setDatabaseName(dir.filePath("company.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("create table t (n INTEGER, s TEXT, d TEXT, r REAL, b INTEGER)"));
            // Row 2 has a null r and row 3 has null s, d and b; the typed query's last row and the
            // null checks below depend on these.
            ASSERT_TRUE(q.exec("insert into t values (1, 'ett', '2024-03-15', 1.5, 1), (2, 'två', '2024-03-16', NULL, "
                               "0), (3, NULL, NULL, -2.25, NULL)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("adoquerytest");
        conn.SetConnectionString(foundation::BuildAdminConnStr(QString(), dir.path(), 0));
        conn.Open();
        ASSERT_TRUE(conn.Connected()) << conn.LastError().toStdString();
        query.SetName("Q");
        query.SetConnection(&conn);
    }

    QTemporaryDir dir;
    // Declared before query, so it is destroyed after the query that points at it.
    TADOConnection conn{"Test"};
    TADOQuery query;
};

TEST_F(AdoQueryTest, FieldsComeFromTheResultOrFromTheirDefinitions)
{
    query.SetSQL({"select n, s, d, r", "from t", "order by n"});
    query.Open();
    ASSERT_EQ(query.FieldCount(), 4);
    // With no field definitions, the types come from the values in the SQLite result.
    EXPECT_TRUE(platform::IsIntegerType(query.FieldByName("n")->DataType()));
    EXPECT_TRUE(platform::IsStringType(query.FieldByName("s")->DataType()));
    EXPECT_TRUE(platform::IsFloatType(query.FieldByName("r")->DataType()));
    EXPECT_EQ(query.RecordCount(), 3);
    // RecNo counts from 1, so an opened non-empty result stands on record 1.
    EXPECT_EQ(query.RecNo(), 1);
    query.Next();
    EXPECT_EQ(query.FieldByName("s")->AsString(), QString::fromUtf8("två"));
    EXPECT_TRUE(query.FieldByName("r")->IsNull());

    TADOQuery typed;
    typed.SetName("Typed");
    typed.SetConnection(&conn);
    typed.SetSQL({"select n, d, b from t order by n"});
    // "N" is defined for column n, and the query still opens; together with the missing-field case
    // below, this shows definitions are matched without regard to case.
    typed.AddFieldDef("N", platform::ftInteger);
    typed.AddFieldDef("d", platform::ftDate);
    typed.AddFieldDef("b", platform::ftBoolean);
    typed.Open();
    // The text '2024-03-15' is read through the ftDate definition as a TDateTime, and the integer
    // 1 is read as true.
    EXPECT_EQ(typed.FieldByName("d")->AsDateTime(), platform::EncodeDate(2024, 3, 15));
    EXPECT_TRUE(typed.FieldByName("b")->AsBoolean());
    typed.Last();
    EXPECT_TRUE(typed.FieldByName("d")->IsNull());
    EXPECT_TRUE(typed.FieldByName("b")->IsNull());

    // A defined field the result lacks: the query does not open.
    TADOQuery missing;
    missing.SetName("Missing");
    missing.SetConnection(&conn);
    missing.SetSQL({"select n from t"});
    missing.AddFieldDef("n", platform::ftInteger);
    missing.AddFieldDef("x", platform::ftString, 10);
    // Open throws and leaves the query inactive.
    EXPECT_THROW(missing.Open(), platform::EDatabaseError);
    EXPECT_FALSE(missing.Active());
}

TEST_F(AdoQueryTest, DateParametersAreBoundAsDates)
{
    // ParamNames keeps the spelling from the SQL, while SetParam below finds "start" and "SLUT" in
    // any case.
    query.SetSQL({"select n from t where d >= :Start and d <= :Slut order by n"});
    EXPECT_EQ(query.ParamNames(), QStringList({"Start", "Slut"}));
    const platform::TDateTime day = platform::EncodeDate(2024, 3, 15);
    // Worked cases: noon to noon on 15 March still matches row 1, because only the date is bound.
    // 15 March 10:00 to 16 March matches rows 1 and 2. 16 March to 14 April matches only row 2,
    // because row 3's null d matches no comparison.
    const struct {
        QVariant start, end;
        int rows;
    } cases[] = {
        {day + 0.5, day + 0.5, 1},                       // a time of day counts for nothing
        {QDateTime(QDate(2024, 3, 15), QTime(10, 0)), QDate(2024, 3, 16), 2},
        {day + 1, day + 30, 1},
    };
    for (const auto& c : cases) {
        query.Close();
        query.SetParam("start", c.start, platform::ftDateTime);
        query.SetParam("SLUT", c.end, platform::ftDateTime);
        query.Open();
        EXPECT_EQ(query.RecordCount(), c.rows);
    }
    // The values stay when the text changes and keeps the name.
    query.SetSQL({"select n from t where d = :Start"});
    EXPECT_EQ(query.ParamNames(), QStringList({"Start"}));
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    // Slut is no longer in the text, so setting it throws.
    EXPECT_THROW(query.SetParam("Slut", 1), platform::EDatabaseError);
}

TEST_F(AdoQueryTest, FailuresAndTheConnectionsEnd)
{
    // An unknown table makes Open throw and leaves the query inactive.
    query.SetSQL({"select nothing from nowhere"});
    EXPECT_THROW(query.Open(), platform::EDatabaseError);
    EXPECT_FALSE(query.Active());

    // Read-only: the accounting data change through the API only.
    query.SetSQL({"update t set n = 9"});
    EXPECT_THROW(query.Open(), platform::EDatabaseError);

    query.SetSQL({"select n from t"});
    query.Open();
    // Closing the connection deactivates its open query, and a later Open throws rather than
    // reconnecting.
    conn.Close();
    EXPECT_FALSE(query.Active());
    EXPECT_THROW(query.Open(), platform::EDatabaseError);

    // A folder without a database: not opened, and no empty database made there.
    const QString empty = dir.filePath("empty");
    QDir().mkpath(empty);
    TADOConnection other("Other");
    other.SetConnectionString(foundation::BuildAdminConnStr(QString(), empty, 0));
    other.Open();
    EXPECT_FALSE(other.Connected());
    EXPECT_FALSE(other.LastError().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(empty + "/company.db"));

    TADOConnection server("Server");
    // Only the base platform::Exception is required when opening a SQL Server connection string.
    server.SetConnectionString(foundation::BuildSqlServerConnStr(QString(), "srv", "db", "", "", true));
    EXPECT_THROW(server.Open(), platform::Exception);
}

// A text run again is bound anew and sees what another connection wrote in between, also
// after its own connection was closed and opened again.
TEST_F(AdoQueryTest, ATextRunAgainSeesNewValuesAndNewRows)
{
    query.SetSQL({"select s from t where n = :n"});
    const auto run = [&](int n) {
        query.Close();
        query.SetParam("n", n, platform::ftInteger);
        query.Open();
        // "-" marks an empty result, so a missing row compares like any text.
        return query.IsEmpty() ? QString("-") : query.FieldByName("s")->AsString();
    };
    EXPECT_EQ(run(1), "ett");
    EXPECT_EQ(run(2), QString::fromUtf8("två"));
    EXPECT_EQ(run(4), "-");
    {
        // A second Qt connection writes row 4 while conn stays open, so the rerun has to see data
        // written outside its own connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(dir.filePath("company.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("insert into t (n, s) values (4, 'fyra')")) << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("writer");
    EXPECT_EQ(run(4), "fyra");
    conn.Close();
    // After closing and reopening the connection, the same query text runs again without a new
    // SetSQL.
    conn.Open();
    EXPECT_EQ(run(1), "ett");
}

namespace {

// What a query on the company database in aFolder raises when it opens; "no exception"
// when it opens.
QString failureOf(const QString& aFolder, const QStringList& aSql = {"select n from t"})
{
    // Whether Open succeeds is not checked here; a failed connection shows up when q.Open throws,
    // and its message is returned.
    TADOConnection conn("Fel");
    conn.SetConnectionString(foundation::BuildAdminConnStr(QString(), aFolder, 0));
    conn.Open();
    TADOQuery q;
    q.SetName("ValutorQ");
    q.SetConnection(&conn);
    q.SetSQL(aSql);
    try {
        q.Open();
    } catch (const platform::EDatabaseError& e) {
        return e.message();
    }
    return "no exception";
}

} // namespace

// SQLite's failures on the program's own connections are told by their cause in Swedish,
// naming the database file where the file is what failed: neither the query's name, Qt's
// words ("Kunde inte köra frågesats") nor SQLite's English ("disk I/O error").
TEST_F(AdoQueryTest, AFailureIsToldByItsCauseInSwedish)
{
    const QString db = dir.filePath("company.db");
    const auto folder = [&](const char* name) {
        const QString f = dir.filePath(name);
        QDir().mkpath(f);
        return f;
    };
    const QString garbage = folder("skrap");
    // 4096 bytes of 'x': a file exists under the database name, but its content is not SQLite.
    testenv::WriteBytes(garbage + "/company.db", QByteArray(4096, 'x'));
    const QString missing = folder("tom");

    const struct {
        const char* what;
        QString folder;
        QStringList sql;
        QString expected;
    } cases[] = {
        {"a statement that does not fit the database", dir.path(), {"select saknas from t"},
         QString::fromUtf8("Frågan passar inte databasen (no such column: saknas).")},
        {"no database file", missing, {"select n from t"},
         QString::fromUtf8("Databasen \"%1/company.db\" kan inte öppnas: Databasfilen finns inte.").arg(missing)},
        {"a file that is no database", garbage, {"select n from t"},
         QString::fromUtf8("Databasen \"%1/company.db\" kan inte läsas: Filen är ingen databas.").arg(garbage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing as std::string makes gtest print both messages as readable text.
        EXPECT_EQ(failureOf(c.folder, c.sql).toStdString(), c.expected.toStdString());
    }

    // Another program holds the database: the read waits for it (the connection's busy
    // timeout, five seconds) and gives up.
    {
        // While this exclusive transaction with a pending update stays open, failureOf's read
        // cannot proceed; it waits out the busy timeout, so this case takes about five seconds.
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
        locker.setDatabaseName(db);
        ASSERT_TRUE(locker.open());
        QSqlQuery lock(locker);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE")) << lock.lastError().text().toStdString();
        ASSERT_TRUE(lock.exec("UPDATE t SET n = n"));
        EXPECT_EQ(failureOf(dir.path()).toStdString(),
                  QString::fromUtf8("Databasen \"%1\" kan inte läsas: Databasen används av ett annat program.")
                      .arg(db)
                      .toStdString());
        // The lock is rolled back and the handles are finished and closed before removeDatabase,
        // so that the later steps can open the file.
        lock.exec("ROLLBACK");
        lock.finish();
        locker.close();
    }
    QSqlDatabase::removeDatabase("locker");

    // A full disk: the database in write-ahead-log mode, as the accounting program keeps
    // it, whose readers need room for the log's index beside it.
    {
        QSqlDatabase wal = QSqlDatabase::addDatabase("QSQLITE", "wal");
        wal.setDatabaseName(db);
        ASSERT_TRUE(wal.open());
        QSqlQuery q(wal);
        // The journal mode is stored in the file itself, so the bytes copied below carry WAL mode
        // into the small disk.
        ASSERT_TRUE(q.exec("PRAGMA journal_mode=WAL"));
        q.finish();
        wal.close();
    }
    QSqlDatabase::removeDatabase("wal");
    const QByteArray bytes = testenv::ReadBytes(db);
    const QString small = folder("liten");
    const QString told = dir.filePath("told.txt");
    // The mount happens in a child process, which reports its outcome through an exit code; the
    // child's message comes back through told.txt, and code 20 means no mount was possible, which
    // skips the test.
    const int verdict = testenv::RunInChild([] { return true; }, [&] {
        if (!testenv::MountSmallDiskOver(small))
            return 20;
        testenv::WriteBytes(small + "/company.db", bytes);
        testenv::FillDisk(small);
        testenv::WriteBytes(told, failureOf(small).toUtf8());
        return 0;
    });
    if (verdict == 20)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    ASSERT_EQ(verdict, 0);
    EXPECT_EQ(testenv::ReadBytes(told).toStdString(),
              QString::fromUtf8("Databasen \"%1/company.db\" kan inte läsas: Disken är full.").arg(small).toStdString());
}
