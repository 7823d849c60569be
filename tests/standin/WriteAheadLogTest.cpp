// The stand-in's connection writes the write-ahead log through a VFS of its own, while the
// application, a second run or a tool write the same log through SQLite's default VFS.
// Each case plays one path of a transaction against such a connection and checks that
// neither side, nor a connection opened afresh after both closed, finds a damaged log.
#include "standin/adk/src/AdkDb.h"
#include "tests/FileTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each row is marked with the connection that wrote it (writer() is 'A' or 'B'): a page
// of a rolled-back transaction that lands over another's commit shows as rows of the
// wrong writer, where the two write pages alike. 300 rows of 200 bytes are some 70 pages
// of 1 KB: ten pages of cache make SQLite spill most of them into the log before the
// transaction ends.
const char* const kInsert300 =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
    "INSERT INTO t(v) SELECT writer() || printf('%0199d', i) FROM n";
const char* const kInsert100 =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
    "INSERT INTO t(v) SELECT writer() || printf('%0199d', i) FROM n";
const char* const kInsert50 =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
    "INSERT INTO t(v) SELECT writer() || printf('%0199d', i) FROM n";
const char* const kInsert1 = "INSERT INTO t(v) VALUES (writer())";
// The rows by writer: "300 A, 100 B".
const char* const kRows = "SELECT ifnull(group_concat(n || ' ' || w, ', '), '') FROM "
                          "(SELECT substr(v, 1, 1) w, count(*) n FROM t GROUP BY w ORDER BY w)";

void writerOf(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_text(context, static_cast<const char*>(sqlite3_user_data(context)), -1, SQLITE_STATIC);
}

// The first column of the first row as text, or the failure.
std::string value(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return std::string("error ") + sqlite3_errmsg(db);
    const int rc = sqlite3_step(st);
    std::string out;
    if (rc == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else if (rc != SQLITE_DONE)
        out = std::string("error ") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

std::string exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    std::string out = rc == SQLITE_OK ? "" : "error " + std::to_string(rc) + " " + (err ? err : "");
    sqlite3_free(err);
    return out;
}

int cacheSpills(sqlite3* db)
{
    int spills = 0;
    int high = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_SPILL, &spills, &high, 0);
    return spills;
}

// A database of 1 KB pages in WAL mode with one empty table.
std::string newDatabase(const QTemporaryDir& dir)
{
    const std::string file = QFile::encodeName(dir.filePath("company.db")).toStdString();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    EXPECT_EQ(exec(db, "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)"),
              "");
    sqlite3_close(db);
    return file;
}

// The stand-in's connection to a database ('A': its own VFS, as the library opens it,
// with a ten-page cache) and a connection on SQLite's default VFS ('B'), each opened when
// first used.
class Connections {
public:
    explicit Connections(std::string file) : file_(std::move(file)) {}
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections()
    {
        close('A');
        close('B');
    }

    // Null (and why in failure()) when the stand-in's connection cannot be made.
    sqlite3* conn(char who)
    {
        if (who == 'A') {
            if (!standin_) {
                try {
                    standin_ = std::make_unique<adkstandin::Database>(file_, false);
                    standin_->exec("PRAGMA synchronous=NORMAL");
                    standin_->exec("PRAGMA cache_size=10");
                } catch (const adkstandin::DbError& e) {
                    standin_.reset();
                    failure_ = e.what();
                    return nullptr;
                }
                mark(standin_->handle(), "A");
            }
            return standin_->handle();
        }
        if (!plain_) {
            sqlite3_open_v2(file_.c_str(), &plain_, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(plain_, 5000);
            mark(plain_, "B");
        }
        return plain_;
    }
    bool open(char who) const { return who == 'A' ? standin_ != nullptr : plain_ != nullptr; }
    void close(char who)
    {
        if (who == 'A')
            standin_.reset();
        else {
            sqlite3_close(plain_);
            plain_ = nullptr;
        }
    }
    const std::string& file() const { return file_; }
    const std::string& failure() const { return failure_; }

private:
    static void mark(sqlite3* db, const char* who)
    {
        sqlite3_create_function(db, "writer", 0, SQLITE_UTF8, const_cast<char*>(who), writerOf, nullptr, nullptr);
    }

    std::string file_;
    std::string failure_;
    std::unique_ptr<adkstandin::Database> standin_;
    sqlite3* plain_ = nullptr;
};

// A step runs its SQL on its connection, 'A' or 'B' (opened again after a "close"). With
// `expect` it is a query whose first value that is, or, with kFails, a statement that the
// full disk must refuse; without it a statement that must succeed. `spills` says that the
// stand-in's cache must spill into the log in that step. "full" lets no file grow past
// the log's present size, "room" lets them grow again.
struct Step {
    char who;
    const char* sql;
    const char* expect = nullptr;
    bool spills = false;
};
const char* const kFails = "(refused: the disk is full)";

// A path played by the steps, and the rows by writer that it leaves.
struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* rows;
};

// What went otherwise than the steps say, or nothing.
std::string play(Connections& w, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        const std::string step = std::string(1, s.who) + ": " + s.sql + ": ";
        const std::string sql = s.sql;
        if (sql == "close") {
            w.close(s.who);
            continue;
        }
        if (sql == "full" || sql == "room") {
            struct stat st {};
            const rlim_t size = ::stat((w.file() + "-wal").c_str(), &st) == 0 ? rlim_t(st.st_size) : 0;
            rlimit rl{};
            ::getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = sql == "full" ? size : rl.rlim_max;
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                return step + "setrlimit";
            continue;
        }
        sqlite3* db = w.conn(s.who);
        if (!db)
            return step + "not opened: " + w.failure();
        const int spilled = cacheSpills(db);
        if (s.expect == kFails) {
            const int rc = sqlite3_exec(db, s.sql, nullptr, nullptr, nullptr) & 0xff;
            if (rc != SQLITE_FULL && rc != SQLITE_IOERR)
                return step + "answered " + std::to_string(rc) + ", not a full disk";
            // SQLite may have rolled the transaction back itself.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            const std::string got = s.expect ? value(db, s.sql) : exec(db, s.sql);
            const std::string want = s.expect ? s.expect : "";
            if (got != want)
                return step + "got \"" + got + "\", expected \"" + want + "\"";
        }
        if (s.spills && cacheSpills(db) <= spilled)
            return step + "the cache did not spill";
    }
    return {};
}

// Both connections, then one opened afresh after both closed, find the database whole
// and `rows` in it (as kRows tells them).
void expectWhole(Connections& w, const char* rows)
{
    for (const char who : {'A', 'B'}) {
        SCOPED_TRACE(std::string(1, who));
        sqlite3* db = w.conn(who);
        if (!db) {
            ADD_FAILURE() << "not opened: " << w.failure();
            continue;
        }
        EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(value(db, kRows), rows);
    }
    // The one closed last copies the log into the database file.
    w.close('A');
    w.close('B');
    sqlite3* fresh = nullptr;
    ASSERT_EQ(sqlite3_open_v2(w.file().c_str(), &fresh, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(value(fresh, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(value(fresh, kRows), rows);
    sqlite3_close(fresh);
}

} // namespace

// What a transaction of the stand-in's connection wrote into the log and did not commit
// never lands over what another connection committed there since: whichever way the
// transaction ended, and whatever the other did to the log meanwhile.
TEST(StandinWriteAheadLog, EveryEndOfATransactionLeavesTheOtherConnectionsCommitsWhole)
{
    const Case cases[] = {
        {"a transaction that spilled rolled back, then another connection's commit, then a read",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"}, {'B', kInsert100}, {'A', kRows, "100 B"}},
         "100 B"},
        {"the same, the other connection's commit read first",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"}, {'B', kInsert100}, {'B', kRows, "100 B"},
          {'A', kInsert50}, {'B', kRows, "50 A, 100 B"}},
         "50 A, 100 B"},
        {"a transaction that spilled and then committed",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "COMMIT"}, {'B', kInsert100},
          {'A', kRows, "300 A, 100 B"}},
         "300 A, 100 B"},
        {"a savepoint that spilled rolled back, the transaction committed",
         {{'A', "BEGIN"}, {'A', kInsert1}, {'A', "SAVEPOINT s"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK TO s"},
          {'A', "RELEASE s"}, {'A', "COMMIT"}, {'B', kInsert100}, {'A', kRows, "1 A, 100 B"}},
         "1 A, 100 B"},
        {"a savepoint that spilled rolled back, then the whole transaction",
         {{'A', "BEGIN"}, {'A', "SAVEPOINT s"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK TO s"}, {'A', "ROLLBACK"},
          {'B', kInsert100}, {'A', kRows, "100 B"}},
         "100 B"},
        {"a transaction that spilled rolled back, the connection closed after another's commit",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"}, {'B', kInsert100}, {'A', "close"},
          {'B', kRows, "100 B"}},
         "100 B"},
        {"the connection closed in the middle of a transaction that spilled",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "close"}, {'B', kInsert100}, {'A', kRows, "100 B"}},
         "100 B"},
        {"a transaction that spilled rolled back, the log then checkpointed and begun anew by another connection",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"}, {'B', "PRAGMA wal_checkpoint(TRUNCATE)", "0"},
          {'B', kInsert100}, {'A', kRows, "100 B"}},
         "100 B"},
        {"a long log of the connection's own, begun anew by another connection, then a commit of each",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "COMMIT"}, {'B', "PRAGMA wal_checkpoint(TRUNCATE)", "0"},
          {'B', kInsert100}, {'A', kInsert50}, {'B', kRows, "350 A, 100 B"}, {'B', "PRAGMA wal_checkpoint(TRUNCATE)", "0"},
          {'A', kInsert50}, {'B', kInsert50}, {'A', kRows, "400 A, 150 B"}},
         "400 A, 150 B"},
        {"the log begun anew by the connection itself, then a transaction that spilled rolled back",
         {{'A', kInsert50}, {'B', "PRAGMA wal_checkpoint(PASSIVE)", "0"}, {'A', kInsert50}, {'A', "BEGIN"},
          {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"}, {'B', kInsert100}, {'A', kRows, "100 A, 100 B"}},
         "100 A, 100 B"},
        {"another connection reading while the spilled transaction is open, which then commits",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'B', kRows, ""}, {'A', "COMMIT"}, {'B', kRows, "300 A"},
          {'B', kInsert100}, {'A', kRows, "300 A, 100 B"}},
         "300 A, 100 B"},
        {"a transaction that spilled rolled back in exclusive locking mode, which is then left for another's commit",
         {{'A', "PRAGMA locking_mode=EXCLUSIVE", "exclusive"}, {'A', "BEGIN"}, {'A', kInsert300, nullptr, true},
          {'A', "ROLLBACK"}, {'A', "PRAGMA locking_mode=NORMAL", "normal"}, {'A', kRows, ""}, {'B', kInsert100},
          {'A', kRows, "100 B"}},
         "100 B"},
        {"another connection's read transaction held across the rollback",
         {{'B', "BEGIN"}, {'B', kRows, ""}, {'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"},
          {'B', kRows, ""}, {'B', "COMMIT"}, {'B', kInsert100}, {'A', kRows, "100 B"}},
         "100 B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        Connections w(newDatabase(dir));
        EXPECT_EQ(play(w, c.steps), "");
        expectWhole(w, c.rows);
    }
}

// A write the disk cannot take fails the statement that made it (the commit, or the
// statement whose page had to go to the log), never a later read; what reached the log of
// a failed commit does not count, and the next commit is made whole.
TEST(StandinWriteAheadLog, AFullDiskFailsOnlyTheTransactionThatWrites)
{
    const Case cases[] = {
        {"a commit of a few pages",
         {{'A', kRows, "100 B"}, {'A', "full"}, {'A', "BEGIN"}, {'A', kInsert1}, {'A', kInsert1}, {'A', kInsert1},
          {'A', "COMMIT", kFails}, {'A', kRows, "100 B"}, {'A', "room"}, {'A', kInsert1}, {'A', kRows, "1 A, 100 B"}},
         "1 A, 100 B"},
        {"the commit of a transaction that spilled",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "full"}, {'A', "COMMIT", kFails}, {'A', kRows, "100 B"},
          {'A', "room"}, {'A', kInsert50}, {'A', kRows, "50 A, 100 B"}},
         "50 A, 100 B"},
        {"a transaction that spilled rolled back, another connection's commit, then the disk full",
         {{'A', "BEGIN"}, {'A', kInsert300, nullptr, true}, {'A', "ROLLBACK"}, {'B', kInsert1}, {'A', "full"},
          {'A', kRows, "101 B"}, {'A', kInsert1, kFails}, {'A', kRows, "101 B"}, {'A', "room"}, {'A', kInsert1},
          {'A', kRows, "1 A, 101 B"}},
         "1 A, 101 B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string file = newDatabase(dir);
        {
            Connections w(file);
            ASSERT_EQ(play(w, {{'B', kInsert100}}), "");
        }
        // No connection crosses the fork: the child opens its own.
        const QString report = dir.filePath("report");
        const int code = testenv::RunInChild([] { return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; },
                                             [&] {
                                                 Connections w(file);
                                                 const std::string failed = play(w, c.steps);
                                                 QFile out(report);
                                                 if (!out.open(QIODevice::WriteOnly))
                                                     return 2;
                                                 out.write(failed.c_str());
                                                 return failed.empty() ? 0 : 1;
                                             });
        EXPECT_EQ(code, 0) << testenv::ReadBytes(report).toStdString();
        Connections w(file);
        expectWhole(w, c.rows);
    }
}
