#pragma once
// The library's state and the helpers its source files share; not for callers of the
// library (they use AdkApi.h). Every name lives in adkstandin::api::detail.
#include "standin/adk/src/AdkApi.h"
#include "standin/adk/src/AdkCatalogue.h"
#include "standin/adk/src/AdkCheckpointer.h"
#include "standin/adk/src/AdkDb.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace adkstandin::api::detail {

struct ApiError {
    int32_t code;
    int32_t table = kNoTable;
    int32_t field = kNoField;
};

enum class Kind { Table, Row, RowSet };

// One field's value; the field's kind tells which member holds it. Dates and date-times
// keep their numbers in `i` (0 = none).
struct Cell {
    std::int64_t i = 0;
    double d = 0;
    std::string s; // UTF-8
};

struct Cursor;

struct Handle {
    Kind kind;
    const TableDef* table;
    Handle(Kind k, const TableDef* t) : kind(k), table(t) {}
    virtual ~Handle() = default;
};

// A record buffer: a table's current record, or one row of a document or of a row set.
struct Record : Handle {
    std::vector<Cell> cells;
    std::vector<char> dirty; // set since the record was read or reset
    Cursor* owner = nullptr; // the document whose rows this belongs to
    Record(Kind k, const TableDef* t) : Handle(k, t), cells(t->fields.size()), dirty(t->fields.size()) {}
};

struct Filter {
    int field = -1;
    Cell value;
    bool isNull = false; // an empty date
    bool never = false;  // a value the field cannot hold
};

struct Cursor : Record {
    const SortDef* sort = nullptr;
    std::optional<Filter> filter;
    std::int64_t current = 0; // id of the row the buffer was read from, 0 = none
    // Ids in the order of sort and filter, taken when stepping begins; stepping moves in it.
    std::vector<std::int64_t> keyset;
    std::unordered_map<std::int64_t, std::size_t> where; // id -> its place in the keyset
    std::size_t pos = 0;
    bool keysetValid = false;
    std::vector<std::unique_ptr<Record>> rows; // the document's rows, read on demand
    bool rowsLoaded = false;
    bool rowsDirty = false; // to be written by the next add or update
    bool rowCountPending = false; // the row-count field is counted when first read
    // A row reached by a move or a find is read field by field when a field is first
    // asked for (most callers want a few of a document's ~150 fields); `have` marks the
    // fields read or set since.
    bool lazy = false;
    std::vector<char> have;
    int lazyReads = 0; // fields read one by one since the move
    // The statement that finds the first and the last row, for the sort order and filter
    // it was composed for.
    struct EndSql {
        const SortDef* sort = nullptr;
        int filterField = -2;
        bool isNull = false;
        std::string sql;
    } endSql[2];
    explicit Cursor(const TableDef* t) : Record(Kind::Table, t), have(t->fields.size())
    {
        if (!t->sorts.empty())
            sort = &t->sorts.front();
    }
};

struct RowSet : Handle {
    std::vector<std::unique_ptr<Record>> rows;
    explicit RowSet(const TableDef* t) : Handle(Kind::RowSet, t) {}
};

struct Company {
    std::unique_ptr<Database> db;
    std::unique_ptr<Checkpointer> checkpointer; // gone before the connection it watches
    int32_t edition = 1;
    std::string programName;
};

struct Session {
    std::mutex mutex;
    std::unique_ptr<Company> company;
    std::unordered_map<Handle*, std::unique_ptr<Handle>> owned; // tables and row sets
    std::unordered_set<const Handle*> live;                     // every handle a caller may hold
    std::string lastDbError;
    std::string injectedFunction;
    int32_t injectedCode = 0;

    ~Session()
    {
        live.clear();
        owned.clear();
        company.reset();
    }
};

// The one session of the process (every call is serialised on its mutex).
Session& S();

// ---- names, texts, numbers (AdkApiText.cpp)

// "_AdkOpen@8" -> "AdkOpen".
std::string plainName(const char* name);
// The code injected for the next call of `function`, once.
std::optional<int32_t> takeInjection(const char* function);
std::string trim(std::string_view v);
std::optional<double> parseNumber(std::string_view text);
std::optional<std::int64_t> wholeNumber(double v);
std::optional<bool> parseBool(std::string_view text);
std::string numberText(double v);
void putText(char** buffer, int32_t length, const std::string& ansi);
std::string message(int32_t code);
std::string defaultProgramName(int32_t edition);

// ---- handles (AdkApiHandles.cpp)

Company& company();
Database& db();
Handle& handle(AdkPtr p);
Record& record(AdkPtr p);
Cursor& cursor(AdkPtr p);
const FieldDef& fieldOf(const Record& r, int32_t n);
std::unique_ptr<Record> newRow(const TableDef* t, Cursor* owner);
void forgetRows(std::vector<std::unique_ptr<Record>>& rows);
void dropRows(Cursor& c);
void clearCells(Record& r);
void setNumber(Cell& c, const FieldDef& f, double v);
void touched(Record& r, int n);

// ---- SQL (AdkApiSql.cpp)

std::string quoted(const std::string& name);
std::string baseWhere(const TableDef& t);
void bindCell(Stmt& st, int i, const FieldDef& f, const Cell& c);
const TableDef& rowTableOf(const TableDef& t);
int keyFieldOf(const Cursor& c);
std::string orderBy(const Cursor& c, bool reverse);
std::string filterClause(const Cursor& c);
void bindFilter(Stmt& st, const Cursor& c);
bool filterExcludesAll(const Cursor& c);
void buildKeyset(Cursor& c);
bool placeCurrent(Cursor& c);
void setRowCount(Cursor& c, std::size_t n);
const Cell& valueOf(Record& r, int32_t field);
void loadRows(Cursor& c);
void position(Cursor& c, std::int64_t id);
void materialize(Cursor& c);
bool load(Cursor& c, std::int64_t id, bool withRows);
bool isEmptyKey(const FieldDef& f, const Cell& v);
std::int64_t idByValue(const Cursor& c, const FieldDef& f, const Cell& v, std::int64_t except = 0);
std::int64_t locateByKey(const Cursor& c);
bool rowExists(const TableDef& t, std::int64_t id);
std::int64_t nextNumber(const TableDef& t, const FieldDef& f);
void writeRows(Cursor& c, std::int64_t masterId);
void checkKey(const Cursor& c, std::int64_t except);

// ---- operations (AdkApiOperations.cpp)

enum class Move { First, Last, Next, Previous };

int32_t navigate(Cursor& c, Move m, bool withRows);
int32_t find(Cursor& c, bool withRows);
void add(Cursor& c);
void update(Cursor& c);
void remove(Cursor& c);
void resetCursor(Cursor& c);

// ---- field values (AdkApiFields.cpp)

std::string cellText(const FieldDef& f, const Cell& c);
Cell cellFromText(const Record& r, const FieldDef& f, const std::string& utf8);
const FieldDef& writable(Record& r, int32_t field);
[[noreturn]] void wrongType(const Record& r, int32_t field);
std::optional<Cell> lookup(int tableNo, const char* fieldName, const std::string& keyUtf8);

} // namespace adkstandin::api::detail
