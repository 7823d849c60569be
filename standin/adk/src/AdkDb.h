#pragma once
// A thin layer over sqlite3: prepared statements kept per SQL text, always reset after
// use so that no read transaction outlives a call (the application reads and writes the
// same file through its own connection), and failures as exceptions.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace adkstandin {

// A failure's text as the accounting program words it (Swedish, by its cause); `code` is
// the extended result code, read with the system error right after the failure.
std::string DbErrorText(sqlite3* db, int code, const std::string& english);

class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; } // the extended sqlite3 result code
private:
    int code_;
};

class Stmt {
public:
    Stmt(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    void bind(int i, std::int64_t v);
    void bind(int i, double v);
    void bind(int i, const std::string& v);
    void bindNull(int i);
    // True while a row is there; throws DbError on failure.
    bool step();
    void run(); // steps to the end

    std::int64_t int64(int col) const { return sqlite3_column_int64(s_, col); }
    double real(int col) const { return sqlite3_column_double(s_, col); }
    std::string text(int col) const;
    // The column's text without a copy, valid until the next step or reset.
    std::string_view textView(int col) const;
    // The column's text into `out`, reusing its buffer.
    void textInto(int col, std::string& out) const;
    bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

private:
    sqlite3* db_;
    sqlite3_stmt* s_;
};

class Database {
public:
    // Opens an existing file (create = false) or makes a new one; throws DbError.
    Database(const std::string& path, bool create);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    sqlite3* handle() const { return db_; }
    void exec(const std::string& sql);
    Stmt prepare(const std::string& sql); // cached by its text
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    [[noreturn]] void fail(int rc) const;

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

} // namespace adkstandin
