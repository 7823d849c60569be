#include "standin/adk/src/AdkDb.h"

#include "standin/adk/src/AdkWalGather.h"

#include "platform/SqliteErrorText.h"

#include <cerrno>
#include <string>

namespace adkstandin {

// The accounting program tells its database errors in Swedish and by their cause: a full
// disk, or the system error behind a failed read or write. SQLite's English text stays
// only where no cause a user can act on is known.
std::string DbErrorText(sqlite3* db, int code, const std::string& english)
{
    // SQLite keeps the system error only for some failures (not for a commit whose write
    // fails): the call's own errno, read before anything else, is the one behind it then,
    // when it is one a write gives (a lookup that found no file leaves ENOENT behind).
    const int lastErrno = errno;
    const bool writeError =
        lastErrno == ENOSPC || lastErrno == EDQUOT || lastErrno == EFBIG || lastErrno == EIO || lastErrno == EROFS;
    const int kept = db ? sqlite3_system_errno(db) : 0;
    return platform::SwedishSqliteErrorText(code, kept ? kept : writeError ? lastErrno : 0, english);
}

Stmt::~Stmt()
{
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

void Stmt::bind(int i, std::int64_t v)
{
    sqlite3_bind_int64(s_, i, v);
}

void Stmt::bind(int i, double v)
{
    sqlite3_bind_double(s_, i, v);
}

void Stmt::bind(int i, const std::string& v)
{
    sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}

void Stmt::bindNull(int i)
{
    sqlite3_bind_null(s_, i);
}

bool Stmt::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int ext = sqlite3_extended_errcode(db_);
    throw DbError(ext, DbErrorText(db_, ext, sqlite3_errmsg(db_)));
}

void Stmt::run()
{
    while (step()) {
    }
}

std::string Stmt::text(int col) const
{
    const auto* p = sqlite3_column_text(s_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(s_, col))) : std::string();
}

std::string_view Stmt::textView(int col) const
{
    // As a blob: the text of a row read from the page needs no terminating copy. A number
    // stored in a text column still reads as its text.
    if (sqlite3_column_type(s_, col) != SQLITE_TEXT && sqlite3_column_type(s_, col) != SQLITE_BLOB) {
        const auto* p = sqlite3_column_text(s_, col);
        return p ? std::string_view(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(s_, col)))
                 : std::string_view();
    }
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, col));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(s_, col))) : std::string_view();
}

void Stmt::textInto(int col, std::string& out) const
{
    const std::string_view v = textView(col);
    out.assign(v.data(), v.size());
}

Database::Database(const std::string& path, bool create)
{
    // The library's calls are serialised on its own lock: SQLite's per-call one is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, WalGatheringVfs());
    if (rc != SQLITE_OK) {
        const std::string msg = DbErrorText(db_, rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DbError(rc, msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    // The application's own connection may hold the write lock for a moment.
    sqlite3_busy_timeout(db_, 5000);
}

Database::~Database()
{
    for (auto& [sql, s] : cache_)
        sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

void Database::fail(int rc) const
{
    throw DbError(rc, DbErrorText(db_, rc, sqlite3_errmsg(db_)));
}

void Database::exec(const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(db_);
        const std::string msg = DbErrorText(db_, ext, err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(ext, msg);
    }
}

Stmt Database::prepare(const std::string& sql)
{
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            fail(sqlite3_extended_errcode(db_));
        it = cache_.emplace(sql, s).first;
    }
    return Stmt(db_, it->second);
}

// Every call begins and ends one: kept prepared rather than parsed each time.
Transaction::Transaction(Database& db) : db_(db)
{
    db_.prepare("BEGIN IMMEDIATE").run();
}

Transaction::~Transaction()
{
    if (!done_)
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    db_.prepare("COMMIT").run();
    done_ = true;
}

} // namespace adkstandin
