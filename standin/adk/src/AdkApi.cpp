#include "standin/adk/src/AdkApi.h"

#include "standin/adk/src/AdkCatalogue.h"
#include "standin/adk/src/AdkCodepage.h"
#include "standin/adk/src/AdkDates.h"
#include "standin/adk/src/AdkDb.h"
#include "standin/adk/src/AdkIni.h"
#include "standin/adk/src/AdkSchema.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace adkstandin::api {

namespace {

namespace fs = std::filesystem;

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

Session& S()
{
    static Session session;
    return session;
}

// ---- names, texts, numbers ----------------------------------------------------------

std::string plainName(const char* name)
{
    std::string s = name ? name : "";
    if (!s.empty() && s.front() == '_')
        s.erase(0, 1);
    if (auto at = s.find('@'); at != std::string::npos)
        s.resize(at);
    return s;
}

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<int32_t> takeInjection(const char* function)
{
    Session& s = S();
    if (s.injectedFunction.empty() || !sameText(s.injectedFunction, function))
        return std::nullopt;
    s.injectedFunction.clear();
    return s.injectedCode;
}

std::string trim(std::string_view v)
{
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front())))
        v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())))
        v.remove_suffix(1);
    return std::string(v);
}

// Decimal point or comma, independent of the process locale.
std::optional<double> parseNumber(std::string_view text)
{
    std::string s = trim(text);
    std::replace(s.begin(), s.end(), ',', '.');
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> wholeNumber(double v)
{
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15)
        return std::nullopt;
    return std::int64_t(v);
}

std::optional<bool> parseBool(std::string_view text)
{
    const std::string s = trim(text);
    if (s == "1" || sameText(s, "true") || sameText(s, "J"))
        return true;
    if (s == "0" || sameText(s, "false") || sameText(s, "N"))
        return false;
    return std::nullopt;
}

std::string numberText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Copies an ANSI text into the caller's buffer of length + 1 bytes.
void putText(char** buffer, int32_t length, const std::string& ansi)
{
    if (!buffer || !*buffer || length < 0)
        throw ApiError{kBadValue};
    const std::size_t n = std::min(ansi.size(), std::size_t(length));
    std::memcpy(*buffer, ansi.data(), n);
    (*buffer)[n] = '\0';
}

std::string message(int32_t code)
{
    switch (code) {
    case kOk: return "";
    case kNoFirstRecord: return "Det finns ingen post att läsa.";
    case kEndOfTable: return "Slut på tabellen.";
    case kNotOpen: return "Inget företag är öppnat.";
    case kBadHandle: return "Ogiltig datastruktur.";
    case kNothingToRead: return "Det finns inget att läsa.";
    case kNoSuchField: return "Fältet finns inte i tabellen.";
    case kWrongType: return "Fältet har en annan typ.";
    case kReadOnly: return "Fältet får inte ändras.";
    case kTooLong: return "Texten är för lång för fältet.";
    case kBadSortOrder: return "Sorteringsordningen kan inte användas på tabellen.";
    case kKeyMissing: return "Nyckelfältet saknar värde.";
    case kDatabase: return "Databasfel: " + S().lastDbError;
    case kAlreadyOpen: return "Ett företag är redan öppnat.";
    case kBadFilter: return "Filtret kan inte tolkas.";
    case kNotFound: return "Posten hittades inte.";
    case kBadCompanyFolder: return "Företagsmappen innehåller inget företag.";
    case kBadSystemFolder: return "Systemmappen finns inte.";
    case kNoSuchTable: return "Tabellen finns inte.";
    case kNoSuchRow: return "Raden finns inte.";
    case kBadValue: return "Värdet kan inte lagras i fältet.";
    case kRecordMissing: return "Posten finns inte längre.";
    case kNotSupported: return "Funktionen stöds inte.";
    case kUnnamedField: return "Fältet saknar namn.";
    case kBadDate: return "Datumet kunde inte tolkas.";
    case kNoTimestamp: return "Tabellen saknar tidsstämpel.";
    case kDuplicate: return "Det finns redan en post med samma nyckel.";
    default: return "Fel " + std::to_string(code) + ".";
    }
}

std::string defaultProgramName(int32_t edition)
{
    switch (edition) {
    case 2: return "Visma Administration 1000";
    case 3: return "Visma Administration 500";
    case 4: return "Visma Förening";
    default: return "Visma Administration 2000";
    }
}

// ---- handles ------------------------------------------------------------------------

Company& company()
{
    if (!S().company)
        throw ApiError{kNotOpen};
    return *S().company;
}

Database& db()
{
    return *company().db;
}

Handle& handle(AdkPtr p)
{
    auto* h = static_cast<Handle*>(p);
    if (!p || !S().live.count(h))
        throw ApiError{kBadHandle};
    return *h;
}

Record& record(AdkPtr p)
{
    Handle& h = handle(p);
    if (h.kind == Kind::RowSet)
        throw ApiError{kBadHandle, h.table->number};
    return static_cast<Record&>(h);
}

Cursor& cursor(AdkPtr p)
{
    Handle& h = handle(p);
    if (h.kind != Kind::Table)
        throw ApiError{kBadHandle, h.table->number};
    return static_cast<Cursor&>(h);
}

const FieldDef& fieldOf(const Record& r, int32_t n)
{
    const FieldDef* f = r.table->field(n);
    if (!f)
        throw ApiError{kNoSuchField, r.table->number, n};
    return *f;
}

std::unique_ptr<Record> newRow(const TableDef* t, Cursor* owner)
{
    auto r = std::make_unique<Record>(Kind::Row, t);
    r->owner = owner;
    S().live.insert(r.get());
    return r;
}

void forgetRows(std::vector<std::unique_ptr<Record>>& rows)
{
    for (auto& r : rows)
        S().live.erase(r.get());
    rows.clear();
}

void dropRows(Cursor& c)
{
    forgetRows(c.rows);
    c.rowsLoaded = false;
    c.rowsDirty = false;
}

void clearCells(Record& r)
{
    // In place: the texts keep their buffers for the next row read into the record.
    for (Cell& c : r.cells) {
        c.i = 0;
        c.d = 0;
        c.s.clear();
    }
    r.dirty.assign(r.table->fields.size(), 0);
    if (r.kind == Kind::Table) {
        auto& c = static_cast<Cursor&>(r);
        c.rowCountPending = false;
        c.lazy = false;
    }
}

void setNumber(Cell& c, const FieldDef& f, double v)
{
    if (f.kind == FieldKind::Float)
        c.d = v;
    else
        c.i = std::int64_t(v);
}

void touched(Record& r, int n)
{
    r.dirty[std::size_t(n)] = 1;
    if (r.kind == Kind::Table) {
        auto& c = static_cast<Cursor&>(r);
        c.have[std::size_t(n)] = 1;
        if (n == r.table->rowCountField)
            c.rowCountPending = false;
    }
    if (r.owner)
        r.owner->rowsDirty = true;
}

// ---- SQL ----------------------------------------------------------------------------

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string columnList(const TableDef& t)
{
    std::string s;
    for (const auto& f : t.fields)
        if (f.hasColumn())
            s += (s.empty() ? "" : ", ") + quoted(f.column);
    return s;
}

// The statements every row read uses, composed once per table.
struct TableSql {
    std::string byId, rows, rowCount;
    std::vector<std::string> column; // one field's column of row id, by field number
};

const TableSql& tableSql(const TableDef& t)
{
    static std::vector<std::unique_ptr<TableSql>> all(TheCatalogue().tables.size());
    auto& slot = all[std::size_t(t.number)];
    if (!slot) {
        slot = std::make_unique<TableSql>();
        slot->byId = "SELECT id, " + columnList(t) + " FROM " + quoted(t.sqlTable) + " WHERE id = ?";
        for (const auto& f : t.fields)
            slot->column.push_back(f.hasColumn() ? "SELECT " + quoted(f.column) + " FROM " + quoted(t.sqlTable)
                                                       + " WHERE id = ?"
                                                 : std::string());
        if (t.hasRows()) {
            const TableDef& rt = *TheCatalogue().table(t.rowTable);
            slot->rows = "SELECT " + columnList(rt) + " FROM " + quoted(rt.sqlTable) + " WHERE huvud_id = ? ORDER BY pos";
            slot->rowCount = "SELECT COUNT(*) FROM " + quoted(rt.sqlTable) + " WHERE huvud_id = ?";
        }
    }
    return *slot;
}

std::string baseWhere(const TableDef& t)
{
    return t.docType.empty() ? " WHERE 1" : " WHERE doktyp = '" + t.docType + "'";
}

void readCell(const Stmt& st, int col, const FieldDef& f, Cell& c)
{
    switch (f.kind) {
    case FieldKind::Char:
    case FieldKind::String: st.textInto(col, c.s); break;
    case FieldKind::Bool:
    case FieldKind::Integer:
    case FieldKind::Whole: c.i = st.int64(col); break;
    case FieldKind::Float: c.d = st.real(col); break;
    case FieldKind::Date: c.i = st.isNull(col) ? 0 : ParseDate(st.textView(col).substr(0, 10)).value_or(0); break;
    case FieldKind::DateTime: {
        const auto v = st.isNull(col) ? std::nullopt : ParseDateTime(st.textView(col).substr(0, 19));
        c.i = v && FitsDateTimeNumber(*v) ? *v : 0;
        break;
    }
    case FieldKind::None: break;
    }
}

// The table's columns from column `col` on, into the fields they belong to; with
// `missing` only the fields it marks 0.
void readCells(const Stmt& st, int col, const TableDef& t, Record& r, const std::vector<char>* missing = nullptr)
{
    for (const auto& f : t.fields) {
        if (!f.hasColumn())
            continue;
        if (!missing || !(*missing)[std::size_t(f.number)])
            readCell(st, col, f, r.cells[std::size_t(f.number)]);
        ++col;
    }
}

void bindCell(Stmt& st, int i, const FieldDef& f, const Cell& c)
{
    switch (f.kind) {
    case FieldKind::Char:
    case FieldKind::String: st.bind(i, c.s); break;
    case FieldKind::Bool:
    case FieldKind::Integer:
    case FieldKind::Whole: st.bind(i, c.i); break;
    case FieldKind::Float: st.bind(i, c.d); break;
    case FieldKind::Date:
        if (c.i)
            st.bind(i, DateText(int32_t(c.i)));
        else
            st.bindNull(i);
        break;
    case FieldKind::DateTime:
        if (c.i)
            st.bind(i, DateTimeText(c.i));
        else
            st.bindNull(i);
        break;
    case FieldKind::None: st.bindNull(i); break;
    }
}

const TableDef& rowTableOf(const TableDef& t)
{
    return *TheCatalogue().table(t.rowTable);
}

int keyFieldOf(const Cursor& c)
{
    if (c.sort)
        return c.sort->keyField;
    return c.table->keyField >= 0 ? c.table->keyField : 0;
}

std::string orderBy(const Cursor& c, bool reverse)
{
    const char* up = reverse ? " DESC" : "";
    const char* down = reverse ? "" : " DESC";
    const TableDef& t = *c.table;
    if (t.isRowTable())
        return std::string(" ORDER BY huvud_id") + up + ", pos" + up + ", id" + up;
    std::string s = " ORDER BY ";
    if (c.sort) {
        const FieldDef& k = t.fields[std::size_t(c.sort->keyField)];
        if (k.hasColumn())
            s += quoted(k.column) + up + ", ";
        if (c.sort->nextField >= 0) {
            const FieldDef& n = t.fields[std::size_t(c.sort->nextField)];
            if (n.hasColumn())
                s += quoted(n.column) + (c.sort->nextDescending ? down : up) + ", ";
        }
    }
    return s + "id" + up;
}

std::string filterClause(const Cursor& c)
{
    if (!c.filter)
        return {};
    const FieldDef& f = c.table->fields[std::size_t(c.filter->field)];
    return " AND " + quoted(f.column) + (c.filter->isNull ? " IS NULL" : " = ?");
}

void bindFilter(Stmt& st, const Cursor& c)
{
    if (c.filter && !c.filter->isNull)
        bindCell(st, 1, c.table->fields[std::size_t(c.filter->field)], c.filter->value);
}

bool filterExcludesAll(const Cursor& c)
{
    return c.filter && c.filter->never;
}



void buildKeyset(Cursor& c)
{
    c.keyset.clear();
    c.where.clear();
    if (!filterExcludesAll(c)) {
        const TableDef& t = *c.table;
        Stmt st = db().prepare("SELECT id FROM " + quoted(t.sqlTable) + baseWhere(t) + filterClause(c) + orderBy(c, false));
        bindFilter(st, c);
        while (st.step()) {
            c.where.emplace(st.int64(0), c.keyset.size());
            c.keyset.push_back(st.int64(0));
        }
    }
    c.keysetValid = true;
}

// Puts the stepping place on the current row; false when the row is not among the ids.
bool placeCurrent(Cursor& c)
{
    const auto it = c.where.find(c.current);
    if (it == c.where.end())
        return false;
    c.pos = it->second;
    return true;
}

void setRowCount(Cursor& c, std::size_t n)
{
    const TableDef& t = *c.table;
    if (t.hasRows())
        setNumber(c.cells[std::size_t(t.rowCountField)], t.fields[std::size_t(t.rowCountField)], double(n));
    c.rowCountPending = false;
}

void materialize(Cursor& c);

// A field's value for reading: read from the row when the buffer has not read it yet; a
// document's row count is counted on first demand.
const Cell& valueOf(Record& r, int32_t field)
{
    if (r.kind != Kind::Table)
        return r.cells[std::size_t(field)];
    auto& c = static_cast<Cursor&>(r);
    const FieldDef& f = c.table->fields[std::size_t(field)];
    // A caller that reads more than a few fields gets the rest of the row in one go.
    if (c.lazy && !c.have[std::size_t(field)] && f.hasColumn() && ++c.lazyReads > 3)
        materialize(c);
    if (c.lazy && !c.have[std::size_t(field)] && f.hasColumn()) {
        Stmt st = db().prepare(tableSql(*c.table).column[std::size_t(field)]);
        st.bind(1, c.current);
        if (st.step())
            readCell(st, 0, f, c.cells[std::size_t(field)]);
        c.have[std::size_t(field)] = 1;
    }
    if (field == r.table->rowCountField) {
        if (c.rowCountPending) {
            std::size_t n = c.rows.size();
            if (!c.rowsLoaded) {
                Stmt st = db().prepare(tableSql(*c.table).rowCount);
                st.bind(1, c.current);
                n = st.step() ? std::size_t(st.int64(0)) : 0;
            }
            setRowCount(c, n);
        }
    }
    return r.cells[std::size_t(field)];
}

void loadRows(Cursor& c)
{
    if (c.rowsLoaded)
        return;
    forgetRows(c.rows);
    if (c.current) {
        const TableDef& rt = rowTableOf(*c.table);
        Stmt st = db().prepare(tableSql(*c.table).rows);
        st.bind(1, c.current);
        while (st.step()) {
            auto r = newRow(&rt, &c);
            readCells(st, 0, rt, *r);
            c.rows.push_back(std::move(r));
        }
    }
    c.rowsLoaded = true;
    c.rowsDirty = false;
}

// The buffer stands on row `id`; its fields are read when asked for.
void position(Cursor& c, std::int64_t id)
{
    dropRows(c);
    clearCells(c);
    c.current = id;
    c.lazy = true;
    c.lazyReads = 0;
    std::fill(c.have.begin(), c.have.end(), 0);
    c.rowCountPending = c.table->hasRows();
}

// Reads every field not yet read, for an operation that takes the whole buffer.
void materialize(Cursor& c)
{
    if (!c.lazy)
        return;
    Stmt st = db().prepare(tableSql(*c.table).byId);
    st.bind(1, c.current);
    if (st.step())
        readCells(st, 1, *c.table, c, &c.have);
    c.lazy = false;
}

// Reads row `id` whole into the buffer, as a caller stepping through a table reads every
// field; false when the row is gone.
bool load(Cursor& c, std::int64_t id, bool withRows)
{
    const TableDef& t = *c.table;
    {
        Stmt st = db().prepare(tableSql(t).byId);
        st.bind(1, id);
        if (!st.step())
            return false;
        position(c, id);
        readCells(st, 1, t, c);
        c.lazy = false;
    }
    if (withRows && t.hasRows())
        loadRows(c);
    return true;
}

bool isEmptyKey(const FieldDef& f, const Cell& v)
{
    if (f.isText())
        return trim(v.s).empty();
    if (f.kind == FieldKind::Date || f.kind == FieldKind::DateTime)
        return v.i == 0;
    return false;
}

// The first row, in the cursor's order, whose field equals the value; 0 when none.
std::int64_t idByValue(const Cursor& c, const FieldDef& f, const Cell& v, std::int64_t except = 0)
{
    const TableDef& t = *c.table;
    Stmt st = db().prepare("SELECT id FROM " + quoted(t.sqlTable) + baseWhere(t) + " AND " + quoted(f.column)
                           + " = ? AND id <> ?" + orderBy(c, false) + " LIMIT 1");
    bindCell(st, 1, f, v);
    st.bind(2, except);
    return st.step() ? st.int64(0) : 0;
}

// The row that the buffer's key names (the key field of the current sort order).
std::int64_t locateByKey(const Cursor& c)
{
    const FieldDef& key = c.table->fields[std::size_t(keyFieldOf(c))];
    const Cell& v = c.cells[std::size_t(key.number)];
    if (!key.hasColumn() || isEmptyKey(key, v))
        return 0;
    return idByValue(c, key, v);
}

bool rowExists(const TableDef& t, std::int64_t id)
{
    Stmt st = db().prepare("SELECT 1 FROM " + quoted(t.sqlTable) + " WHERE id = ?");
    st.bind(1, id);
    return st.step();
}

std::int64_t nextNumber(const TableDef& t, const FieldDef& f)
{
    Stmt st = db().prepare("SELECT COALESCE(MAX(" + quoted(f.column) + "), 0) + 1 FROM " + quoted(t.sqlTable) + baseWhere(t));
    return st.step() ? st.int64(0) : 1;
}

void writeRows(Cursor& c, std::int64_t masterId)
{
    const TableDef& rt = rowTableOf(*c.table);
    {
        Stmt del = db().prepare("DELETE FROM " + quoted(rt.sqlTable) + " WHERE huvud_id = ?");
        del.bind(1, masterId);
        del.run();
    }
    std::string cols = "huvud_id, pos", marks = "?, ?";
    if (!rt.docType.empty()) {
        cols = "doktyp, " + cols;
        marks = "'" + rt.docType + "', " + marks;
    }
    for (const auto& f : rt.fields)
        if (f.hasColumn()) {
            cols += ", " + quoted(f.column);
            marks += ", ?";
        }
    const std::string sql = "INSERT INTO " + quoted(rt.sqlTable) + " (" + cols + ") VALUES (" + marks + ")";
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
        Stmt st = db().prepare(sql);
        st.bind(1, masterId);
        st.bind(2, std::int64_t(k + 1));
        int i = 3;
        for (const auto& f : rt.fields)
            if (f.hasColumn())
                bindCell(st, i++, f, c.rows[k]->cells[std::size_t(f.number)]);
        st.run();
    }
}

void checkKey(const Cursor& c, std::int64_t except)
{
    const TableDef& t = *c.table;
    const FieldDef& k = t.fields[std::size_t(t.keyField)];
    const Cell& v = c.cells[std::size_t(k.number)];
    if (isEmptyKey(k, v))
        throw ApiError{kKeyMissing, t.number, k.number};
    if (idByValue(c, k, v, except))
        throw ApiError{kDuplicate, t.number, k.number};
}

// ---- operations ---------------------------------------------------------------------

enum class Move { First, Last, Next, Previous };

int32_t navigate(Cursor& c, Move m, bool withRows)
{
    if (m == Move::First || m == Move::Last) {
        const TableDef& t = *c.table;
        std::int64_t id = 0;
        if (!filterExcludesAll(c)) {
            // Composed once for the sort order and the kind of filter.
            Cursor::EndSql& q = c.endSql[m == Move::Last ? 1 : 0];
            const int filterField = c.filter ? c.filter->field : -1;
            const bool isNull = c.filter && c.filter->isNull;
            if (q.sql.empty() || q.sort != c.sort || q.filterField != filterField || q.isNull != isNull) {
                q.sql = "SELECT id FROM " + quoted(t.sqlTable) + baseWhere(t) + filterClause(c)
                        + orderBy(c, m == Move::Last) + " LIMIT 1";
                q.sort = c.sort;
                q.filterField = filterField;
                q.isNull = isNull;
            }
            Stmt st = db().prepare(q.sql);
            bindFilter(st, c);
            if (st.step())
                id = st.int64(0);
        }
        if (!id)
            return m == Move::First ? kNoFirstRecord : kEndOfTable;
        position(c, id);
        if (withRows && t.hasRows())
            loadRows(c);
        c.keysetValid = false;
        return kOk;
    }
    const bool forward = m == Move::Next;
    if (!c.current)
        return kNothingToRead;
    if (!c.keysetValid) {
        buildKeyset(c);
        if (!placeCurrent(c))
            return forward ? kEndOfTable : kNoFirstRecord;
    }
    for (;;) {
        if (forward ? c.pos + 1 >= c.keyset.size() : c.pos == 0)
            return forward ? kEndOfTable : kNoFirstRecord;
        c.pos = forward ? c.pos + 1 : c.pos - 1;
        if (load(c, c.keyset[c.pos], withRows))
            return kOk;
        // deleted since the stepping began: pass over it
    }
}

int32_t find(Cursor& c, bool withRows)
{
    const FieldDef& key = c.table->fields[std::size_t(keyFieldOf(c))];
    if (!key.hasColumn())
        return kNotFound;
    const Cell v = valueOf(c, key.number);
    if (isEmptyKey(key, v))
        return kNotFound;
    const std::int64_t id = idByValue(c, key, v);
    if (!id)
        return kNotFound;
    position(c, id);
    if (withRows && c.table->hasRows())
        loadRows(c);
    // A document found again (as before each post) keeps its place for further steps.
    if (c.keysetValid && !placeCurrent(c))
        c.keysetValid = false;
    return kOk;
}

void add(Cursor& c)
{
    const TableDef& t = *c.table;
    if (t.isRowTable())
        throw ApiError{kNotSupported, t.number};
    Database& d = db();
    Transaction tx(d);
    // The new row takes every field of the buffer.
    materialize(c);
    if (t.keyField >= 0) {
        const FieldDef& k = t.fields[std::size_t(t.keyField)];
        Cell& v = c.cells[std::size_t(k.number)];
        if ((k.kind == FieldKind::Whole || k.kind == FieldKind::Integer) && v.i == 0)
            v.i = nextNumber(t, k);
        checkKey(c, 0);
    }
    for (const auto& f : t.fields)
        if (f.autoNumber)
            setNumber(c.cells[std::size_t(f.number)], f, double(nextNumber(t, f)));
    if (t.timestampField >= 0)
        c.cells[std::size_t(t.timestampField)].i = NowSeconds();
    std::string cols, marks;
    if (!t.docType.empty()) {
        cols = "doktyp";
        marks = "'" + t.docType + "'";
    }
    for (const auto& f : t.fields)
        if (f.hasColumn()) {
            cols += (cols.empty() ? "" : ", ") + quoted(f.column);
            marks += marks.empty() ? "?" : ", ?";
        }
    {
        Stmt st = d.prepare("INSERT INTO " + quoted(t.sqlTable) + " (" + cols + ") VALUES (" + marks + ")");
        int i = 1;
        for (const auto& f : t.fields)
            if (f.hasColumn())
                bindCell(st, i++, f, c.cells[std::size_t(f.number)]);
        st.run();
    }
    const std::int64_t id = d.lastInsertId();
    if (t.hasRows() && c.rowsDirty)
        writeRows(c, id);
    tx.commit();
    position(c, id);
    c.keysetValid = false;
}

void update(Cursor& c)
{
    const TableDef& t = *c.table;
    if (t.isRowTable())
        throw ApiError{kNotSupported, t.number};
    Database& d = db();
    Transaction tx(d);
    const std::int64_t id = c.current ? c.current : locateByKey(c);
    if (!id || !rowExists(t, id))
        throw ApiError{kRecordMissing, t.number};
    if (t.keyField >= 0 && c.dirty[std::size_t(t.keyField)])
        checkKey(c, id);
    if (t.timestampField >= 0) {
        c.cells[std::size_t(t.timestampField)].i = NowSeconds();
        c.dirty[std::size_t(t.timestampField)] = 1;
    }
    std::string sets;
    std::vector<const FieldDef*> written;
    for (const auto& f : t.fields)
        if (f.hasColumn() && c.dirty[std::size_t(f.number)]) {
            sets += (sets.empty() ? "" : ", ") + quoted(f.column) + " = ?";
            written.push_back(&f);
        }
    if (!written.empty()) {
        Stmt st = d.prepare("UPDATE " + quoted(t.sqlTable) + " SET " + sets + " WHERE id = ?");
        int i = 1;
        for (const FieldDef* f : written)
            bindCell(st, i++, *f, c.cells[std::size_t(f->number)]);
        st.bind(i, id);
        st.run();
    }
    if (t.hasRows() && c.rowsDirty)
        writeRows(c, id);
    tx.commit();
    position(c, id);
}

void remove(Cursor& c)
{
    const TableDef& t = *c.table;
    if (t.isRowTable())
        throw ApiError{kNotSupported, t.number};
    Database& d = db();
    Transaction tx(d);
    const std::int64_t id = c.current ? c.current : locateByKey(c);
    if (!id || !rowExists(t, id))
        throw ApiError{kRecordMissing, t.number};
    if (t.hasRows()) {
        Stmt st = d.prepare("DELETE FROM " + quoted(rowTableOf(t).sqlTable) + " WHERE huvud_id = ?");
        st.bind(1, id);
        st.run();
    }
    {
        Stmt st = d.prepare("DELETE FROM " + quoted(t.sqlTable) + " WHERE id = ?");
        st.bind(1, id);
        st.run();
    }
    tx.commit();
    dropRows(c);
    clearCells(c);
    c.current = 0;
}

// The buffer, its rows and the position go; sort order, filter and the stepping ids stay,
// so that a row found again after a reset steps on among the same rows.
void resetCursor(Cursor& c)
{
    dropRows(c);
    clearCells(c);
    c.current = 0;
}

// ---- field values -------------------------------------------------------------------

std::string cellText(const FieldDef& f, const Cell& c)
{
    switch (f.kind) {
    case FieldKind::Char:
    case FieldKind::String: return c.s;
    case FieldKind::Bool: return c.i ? "1" : "0";
    case FieldKind::Integer:
    case FieldKind::Whole: return std::to_string(c.i);
    case FieldKind::Float: return numberText(c.d);
    case FieldKind::Date: return c.i ? DateText(int32_t(c.i)) : "";
    case FieldKind::DateTime: return c.i ? DateTimeText(c.i) : "";
    case FieldKind::None: break;
    }
    return {};
}

// A text for a field: the value to store, or the error it causes.
Cell cellFromText(const Record& r, const FieldDef& f, const std::string& utf8)
{
    const ApiError bad{kBadValue, r.table->number, f.number};
    Cell c;
    switch (f.kind) {
    case FieldKind::Char:
    case FieldKind::String:
        if (AnsiLength(utf8) > std::size_t(f.length))
            throw ApiError{kTooLong, r.table->number, f.number};
        c.s = utf8;
        break;
    case FieldKind::Bool: {
        const auto b = parseBool(utf8);
        if (!b)
            throw bad;
        c.i = *b;
        break;
    }
    case FieldKind::Integer:
    case FieldKind::Whole: {
        const auto v = parseNumber(utf8);
        const auto w = v ? wholeNumber(*v) : std::nullopt;
        if (!w)
            throw bad;
        c.i = *w;
        break;
    }
    case FieldKind::Float: {
        const auto v = parseNumber(utf8);
        if (!v)
            throw bad;
        c.d = *v;
        break;
    }
    case FieldKind::Date:
        if (!trim(utf8).empty()) {
            const auto v = ParseDate(utf8);
            if (!v)
                throw ApiError{kBadDate, r.table->number, f.number};
            c.i = *v;
        }
        break;
    case FieldKind::DateTime:
        if (!trim(utf8).empty()) {
            const auto v = ParseDateTime(utf8);
            if (!v || !FitsDateTimeNumber(*v))
                throw ApiError{kBadDate, r.table->number, f.number};
            c.i = *v;
        }
        break;
    case FieldKind::None: throw ApiError{kWrongType, r.table->number, f.number};
    }
    return c;
}

const FieldDef& writable(Record& r, int32_t field)
{
    const FieldDef& f = fieldOf(r, field);
    if (f.readOnly)
        throw ApiError{kReadOnly, r.table->number, field};
    return f;
}

[[noreturn]] void wrongType(const Record& r, int32_t field)
{
    throw ApiError{kWrongType, r.table->number, field};
}

// A lookup of one field of the row whose key field equals a text (articles, customers).
std::optional<Cell> lookup(int tableNo, const char* fieldName, const std::string& keyUtf8)
{
    const TableDef& t = *TheCatalogue().table(tableNo);
    Cursor probe(&t);
    probe.sort = nullptr;
    const FieldDef& k = t.fields[std::size_t(t.keyField)];
    probe.cells[std::size_t(k.number)].s = keyUtf8;
    const std::int64_t id = isEmptyKey(k, probe.cells[std::size_t(k.number)]) ? 0 : idByValue(probe, k, probe.cells[std::size_t(k.number)]);
    if (!id)
        return std::nullopt;
    const FieldDef* wanted = nullptr;
    for (const auto& f : t.fields)
        if (f.name == fieldName)
            wanted = &f;
    if (!wanted)
        return Cell{};
    Stmt st = db().prepare("SELECT " + quoted(wanted->column) + " FROM " + quoted(t.sqlTable) + " WHERE id = ?");
    st.bind(1, id);
    Cell c;
    if (st.step())
        c.d = st.real(0);
    return c;
}

// ---- call frames ----------------------------------------------------------------------

template <class Body>
void run(AdkErrorRec* e, const char* name, Body&& body)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    AdkErrorRec r{kOk, kNoTable, kNoField, 0, 0};
    if (const auto code = takeInjection(name)) {
        r.lRc = *code;
    } else {
        try {
            body(r);
        } catch (const ApiError& x) {
            r.lRc = x.code;
            r.lDbTable = x.table;
            r.lField = x.field;
        } catch (const DbError& x) {
            s.lastDbError = x.what();
            r.lRc = x.code() == SQLITE_CONSTRAINT_UNIQUE || x.code() == SQLITE_CONSTRAINT_PRIMARYKEY ? kDuplicate : kDatabase;
        } catch (const std::exception& x) {
            s.lastDbError = x.what();
            r.lRc = kDatabase;
        } catch (...) {
            s.lastDbError = "okänt fel";
            r.lRc = kDatabase;
        }
    }
    if (e)
        *e = r;
}

// Calls without an error record answer `fallback` on any failure or an injected code.
template <class T, class Body>
T runPlain(const char* name, T fallback, Body&& body)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeInjection(name))
        return fallback;
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

void navigateCall(AdkErrorRec* e, const char* name, AdkPtr data, Move m, bool withRows)
{
    run(e, name, [&](AdkErrorRec& r) {
        Cursor& c = cursor(data);
        r.lRc = navigate(c, m, withRows);
        if (r.lRc != kOk)
            r.lDbTable = c.table->number;
    });
}

void findCall(AdkErrorRec* e, const char* name, AdkPtr data, bool withRows)
{
    run(e, name, [&](AdkErrorRec& r) {
        Cursor& c = cursor(data);
        r.lRc = find(c, withRows);
        if (r.lRc != kOk)
            r.lDbTable = c.table->number;
    });
}

void openCall(AdkErrorRec* e, const char* name, const char* systemFolder, const char* companyFolder)
{
    run(e, name, [&](AdkErrorRec&) {
        Session& s = S();
        if (s.company)
            throw ApiError{kAlreadyOpen};
        const std::string sys = AnsiToUtf8(systemFolder ? systemFolder : "");
        const std::string folder = AnsiToUtf8(companyFolder ? companyFolder : "");
        std::error_code ec;
        if (sys.empty() || !fs::is_directory(sys, ec))
            throw ApiError{kBadSystemFolder};
        if (folder.empty() || !fs::is_directory(folder, ec))
            throw ApiError{kBadCompanyFolder};
        const std::string file = (fs::path(folder) / kCompanyDatabase).string();
        // A folder without the file holds no company; a file that cannot be read is
        // reported as what it is.
        const auto unreadable = [&](const std::string& why) {
            // The API's error texts are short: the folder is the caller's to tell.
            s.lastDbError = std::string(kCompanyDatabase) + " kan inte läsas: " + why;
            return ApiError{kDatabase};
        };
        if (!fs::exists(fs::symlink_status(file, ec)))
            throw ApiError{kBadCompanyFolder};
        if (!fs::is_regular_file(file, ec))
            throw unreadable("det är ingen fil");
        auto c = std::make_unique<Company>();
        try {
            c->db = std::make_unique<Database>(file, false);
            c->db->exec("SELECT count(*) FROM sqlite_master");
        } catch (const DbError& x) {
            throw unreadable(x.what());
        }
        // The application reads and writes the file beside us. A database that cannot
        // switch now (another connection has it open) stays in its mode; the busy timeout
        // still serialises the two.
        try {
            c->db->exec("PRAGMA journal_mode=WAL");
        } catch (const DbError&) {
        }
        // Each call is its own transaction; in WAL mode a commit need not wait for the
        // disk (a crash of the process loses nothing, only a power cut may lose the last).
        c->db->exec("PRAGMA synchronous=NORMAL");
        // Tables a company lacks (an older database) are added, so that every table opens.
        Transaction schema(*c->db);
        for (const auto& sql : SchemaStatements(TheCatalogue()))
            c->db->exec(sql);
        schema.commit();
        const std::string ftg = (fs::path(folder) / "Ftg.ini").string();
        const auto edition = parseNumber(ReadIniValue(ftg, "Standin", "Edition", "1"));
        c->edition = edition && *edition >= 1 && *edition <= 4 ? int32_t(*edition) : 1;
        c->programName = ReadIniValue(ftg, "Standin", "ProgramName", defaultProgramName(c->edition));
        s.company = std::move(c);
    });
}

void editionCall(AdkErrorRec* e, const char* name, int32_t* edition, char** programName, int32_t length)
{
    run(e, name, [&](AdkErrorRec&) {
        const Company& c = company();
        putText(programName, length, Utf8ToAnsi(c.programName));
        if (edition)
            *edition = c.edition;
    });
}

} // namespace

// ---- entry points -------------------------------------------------------------------

void Open(AdkErrorRec* e, const char* systemFolder, const char* companyFolder)
{
    openCall(e, "AdkOpen", systemFolder, companyFolder);
}

void OpenEx(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, int32_t /*logging: no call log*/)
{
    openCall(e, "AdkOpenEx", systemFolder, companyFolder);
}

void Open2(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, const char* /*user*/,
           const char* /*password*/)
{
    // The stand-in keeps no users: every name and password is let in.
    openCall(e, "AdkOpen2", systemFolder, companyFolder);
}

int32_t Close()
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto code = takeInjection("AdkClose"))
        return *code;
    if (!s.company)
        return kNotOpen;
    s.live.clear();
    s.owned.clear();
    s.company.reset();
    return kOk;
}

AdkPtr CreateData(int32_t table)
{
    return runPlain<AdkPtr>("AdkCreateData", nullptr, [&]() -> AdkPtr {
        const TableDef* t = TheCatalogue().table(table);
        if (!S().company || !t)
            return nullptr;
        auto c = std::make_unique<Cursor>(t);
        Handle* h = c.get();
        S().live.insert(h);
        S().owned.emplace(h, std::move(c));
        return h;
    });
}

AdkPtr CreateDataRow(int32_t table, int32_t rowCount)
{
    return runPlain<AdkPtr>("AdkCreateDataRow", nullptr, [&]() -> AdkPtr {
        const TableDef* t = TheCatalogue().table(table);
        if (!S().company || !t || rowCount < 0 || rowCount > 1000000)
            return nullptr;
        auto set = std::make_unique<RowSet>(t);
        for (int32_t k = 0; k < rowCount; ++k)
            set->rows.push_back(newRow(t, nullptr));
        Handle* h = set.get();
        S().live.insert(h);
        S().owned.emplace(h, std::move(set));
        return h;
    });
}

AdkPtr GetDataRow(AdkPtr rows, int32_t index)
{
    return runPlain<AdkPtr>("AdkGetDataRow", nullptr, [&]() -> AdkPtr {
        Handle& h = handle(rows);
        if (h.kind != Kind::RowSet)
            return nullptr;
        auto& set = static_cast<RowSet&>(h);
        return index >= 0 && std::size_t(index) < set.rows.size() ? set.rows[std::size_t(index)].get() : nullptr;
    });
}

void ResetStruct(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkResetStruct", [&](AdkErrorRec&) {
        Handle& h = handle(data);
        if (h.kind == Kind::Table) {
            resetCursor(static_cast<Cursor&>(h));
        } else if (h.kind == Kind::Row) {
            auto& r = static_cast<Record&>(h);
            clearCells(r);
            if (r.owner)
                r.owner->rowsDirty = true;
        } else {
            for (auto& r : static_cast<RowSet&>(h).rows)
                clearCells(*r);
        }
    });
}

void DeleteStruct(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkDeleteStruct", [&](AdkErrorRec&) {
        Handle& h = handle(data);
        if (h.kind == Kind::Row)
            throw ApiError{kBadHandle, h.table->number}; // belongs to its document or row set
        if (h.kind == Kind::Table)
            dropRows(static_cast<Cursor&>(h));
        else
            forgetRows(static_cast<RowSet&>(h).rows);
        S().live.erase(&h);
        S().owned.erase(&h);
    });
}

void LongToDate(AdkErrorRec* e, int32_t date, char** buffer, int32_t length)
{
    run(e, "AdkLongToDate", [&](AdkErrorRec&) {
        if (date != 0 && !IsValidDateNumber(date))
            throw ApiError{kBadDate};
        putText(buffer, length, date ? DateText(date) : "");
    });
}

void DateToLong(AdkErrorRec* e, const char* text, int32_t* date)
{
    run(e, "AdkDateToLong", [&](AdkErrorRec&) {
        if (date)
            *date = 0;
        const std::string t = trim(text ? text : "");
        if (t.empty())
            return;
        const auto v = ParseDate(t);
        if (!v)
            throw ApiError{kBadDate};
        if (date)
            *date = *v;
    });
}

void LongToDateTime(AdkErrorRec* e, int32_t dateTime, char** buffer, int32_t length)
{
    run(e, "AdkLongToDateTime", [&](AdkErrorRec&) { putText(buffer, length, dateTime ? DateTimeText(dateTime) : ""); });
}

void DateTimeToLong(AdkErrorRec* e, const char* text, int32_t* dateTime)
{
    run(e, "AdkDateTimeToLong", [&](AdkErrorRec&) {
        if (dateTime)
            *dateTime = 0;
        const std::string t = trim(text ? text : "");
        if (t.empty())
            return;
        const auto v = ParseDateTime(t);
        if (!v || !FitsDateTimeNumber(*v))
            throw ApiError{kBadDate};
        if (dateTime)
            *dateTime = int32_t(*v);
    });
}

void GetStr(AdkErrorRec* e, AdkPtr data, int32_t field, char** buffer, int32_t length)
{
    run(e, "AdkGetStr", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = fieldOf(r, field);
        if (f.kind == FieldKind::None)
            wrongType(r, field);
        putText(buffer, length, Utf8ToAnsi(cellText(f, valueOf(r, field))));
    });
}

void GetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value)
{
    run(e, "AdkGetBool", [&](AdkErrorRec&) {
        Record& r = record(data);
        if (fieldOf(r, field).kind != FieldKind::Bool)
            wrongType(r, field);
        if (value)
            *value = valueOf(r, field).i ? 1 : 0;
    });
}

void GetData(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t element, AdkPtr* value)
{
    run(e, "AdkGetData", [&](AdkErrorRec&) {
        if (value)
            *value = nullptr;
        Record& r = record(data);
        fieldOf(r, field);
        if (r.kind != Kind::Table || field != r.table->rowsField)
            wrongType(r, field);
        auto& c = static_cast<Cursor&>(r);
        if (!c.current && !c.rowsLoaded)
            throw ApiError{kNothingToRead, r.table->number, field};
        loadRows(c);
        if (element < 0 || std::size_t(element) >= c.rows.size())
            throw ApiError{kNothingToRead, r.table->number, field};
        if (value)
            *value = c.rows[std::size_t(element)].get();
    });
}

void GetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double* value)
{
    run(e, "AdkGetDouble", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = fieldOf(r, field);
        const Cell& c = valueOf(r, field);
        double v = 0;
        if (f.kind == FieldKind::Float)
            v = c.d;
        else if (f.kind == FieldKind::Whole || f.kind == FieldKind::Integer)
            v = double(c.i);
        else
            wrongType(r, field);
        if (value)
            *value = v;
    });
}

void GetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value)
{
    run(e, "AdkGetDate", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = fieldOf(r, field);
        if (f.kind != FieldKind::Date && f.kind != FieldKind::DateTime)
            wrongType(r, field);
        if (value)
            *value = int32_t(valueOf(r, field).i);
    });
}

void SetStr(AdkErrorRec* e, AdkPtr data, int32_t field, const char* value)
{
    run(e, "AdkSetStr", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = writable(r, field);
        r.cells[std::size_t(field)] = cellFromText(r, f, AnsiToUtf8(value ? value : ""));
        touched(r, field);
    });
}

void SetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value)
{
    run(e, "AdkSetBool", [&](AdkErrorRec&) {
        Record& r = record(data);
        if (writable(r, field).kind != FieldKind::Bool)
            wrongType(r, field);
        r.cells[std::size_t(field)].i = value != 0;
        touched(r, field);
    });
}

void SetData(AdkErrorRec* e, AdkPtr data, int32_t field, AdkPtr value)
{
    run(e, "AdkSetData", [&](AdkErrorRec&) {
        Record& r = record(data);
        fieldOf(r, field);
        if (r.kind != Kind::Table || field != r.table->rowsField)
            wrongType(r, field);
        auto& c = static_cast<Cursor&>(r);
        Handle& h = handle(value);
        if (h.kind != Kind::RowSet || h.table->number != c.table->rowTable)
            wrongType(r, field);
        auto& set = static_cast<RowSet&>(h);
        loadRows(c);
        // Row k takes what was set in the row set's row k and keeps its other values.
        for (std::size_t k = 0; k < set.rows.size(); ++k) {
            const Record& src = *set.rows[k];
            if (k < c.rows.size()) {
                Record& dst = *c.rows[k];
                for (std::size_t n = 0; n < src.cells.size(); ++n)
                    if (src.dirty[n]) {
                        dst.cells[n] = src.cells[n];
                        dst.dirty[n] = 1;
                    }
            } else {
                auto row = newRow(src.table, &c);
                row->cells = src.cells;
                row->dirty = src.dirty;
                c.rows.push_back(std::move(row));
            }
        }
        while (c.rows.size() > set.rows.size()) {
            S().live.erase(c.rows.back().get());
            c.rows.pop_back();
        }
        c.rowsDirty = true;
        setRowCount(c, c.rows.size());
    });
}

void SetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double value)
{
    run(e, "AdkSetDouble", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = writable(r, field);
        Cell& c = r.cells[std::size_t(field)];
        if (f.kind == FieldKind::Float) {
            if (!std::isfinite(value))
                throw ApiError{kBadValue, r.table->number, field};
            c.d = value;
        } else if (f.kind == FieldKind::Whole || f.kind == FieldKind::Integer) {
            const auto w = wholeNumber(value);
            if (!w)
                throw ApiError{kBadValue, r.table->number, field};
            c.i = *w;
        } else {
            wrongType(r, field);
        }
        touched(r, field);
    });
}

void SetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value)
{
    run(e, "AdkSetDate", [&](AdkErrorRec&) {
        Record& r = record(data);
        if (writable(r, field).kind != FieldKind::Date)
            wrongType(r, field);
        if (value != 0 && !IsValidDateNumber(value))
            throw ApiError{kBadDate, r.table->number, field};
        r.cells[std::size_t(field)].i = value;
        touched(r, field);
    });
}

void GetType(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* type)
{
    run(e, "AdkGetType", [&](AdkErrorRec&) {
        const FieldDef& f = fieldOf(record(data), field);
        if (type)
            *type = f.apiType();
    });
}

void GetLength(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* length)
{
    run(e, "AdkGetLength", [&](AdkErrorRec&) {
        const FieldDef& f = fieldOf(record(data), field);
        int32_t n = 0;
        switch (f.kind) {
        case FieldKind::Char:
        case FieldKind::String: n = f.length; break;
        case FieldKind::Bool: n = 1; break;
        case FieldKind::Integer: n = 10; break;
        case FieldKind::Float:
        case FieldKind::Whole: n = 15; break;
        case FieldKind::Date: n = 10; break;
        case FieldKind::DateTime: n = 19; break;
        case FieldKind::None: n = 0; break;
        }
        if (length)
            *length = n;
    });
}

void GetDecimals(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* decimals)
{
    run(e, "AdkGetDecimals", [&](AdkErrorRec&) {
        const FieldDef& f = fieldOf(record(data), field);
        if (decimals)
            *decimals = f.kind == FieldKind::Float ? 2 : 0;
    });
}

int32_t IsReadWrite(AdkPtr data, int32_t field)
{
    return runPlain<int32_t>("AdkIsReadWrite", 0, [&]() -> int32_t {
        const FieldDef* f = record(data).table->field(field);
        return f && !f->readOnly ? 1 : 0;
    });
}

void Add(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkAdd", [&](AdkErrorRec&) { add(cursor(data)); });
}

void Update(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkUpdate", [&](AdkErrorRec&) { update(cursor(data)); });
}

void Delete(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkDelete", [&](AdkErrorRec&) { remove(cursor(data)); });
}

void First(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkFirst", data, Move::First, false); }
void Last(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkLast", data, Move::Last, false); }
void Next(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkNext", data, Move::Next, false); }
void Previous(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkPrevious", data, Move::Previous, false); }
void Find(AdkErrorRec* e, AdkPtr data) { findCall(e, "AdkFind", data, false); }
void FirstEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { navigateCall(e, "AdkFirstEx", data, Move::First, rows != 0); }
void LastEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { navigateCall(e, "AdkLastEx", data, Move::Last, rows != 0); }
void NextEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { navigateCall(e, "AdkNextEx", data, Move::Next, rows != 0); }
void PreviousEx(AdkErrorRec* e, AdkPtr data, int32_t rows)
{
    navigateCall(e, "AdkPreviousEx", data, Move::Previous, rows != 0);
}
void FindEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { findCall(e, "AdkFindEx", data, rows != 0); }
void Find2(AdkErrorRec* e, AdkPtr data, int32_t rows) { findCall(e, "AdkFind2", data, rows != 0); }

void DeleteRow(AdkErrorRec* e, AdkPtr data, int32_t row)
{
    run(e, "AdkDeleteRow", [&](AdkErrorRec&) {
        Cursor& c = cursor(data);
        if (!c.table->hasRows())
            throw ApiError{kNotSupported, c.table->number};
        loadRows(c);
        if (row < 0 || std::size_t(row) >= c.rows.size())
            throw ApiError{kNoSuchRow, c.table->number, c.table->rowsField};
        S().live.erase(c.rows[std::size_t(row)].get());
        c.rows.erase(c.rows.begin() + row);
        c.rowsDirty = true;
        setRowCount(c, c.rows.size());
    });
}

void GetErrorText(AdkErrorRec* e, int32_t kind, char** buffer, int32_t length)
{
    // The record is the one to describe; this call reports nothing into it.
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeInjection("AdkGetErrorText"))
        return;
    const AdkErrorRec r = e ? *e : AdkErrorRec{kOk, kNoTable, kNoField, 0, 0};
    std::string text;
    if (kind == ADK_ERRTEXT_MESSAGE)
        text = message(r.lRc);
    else if (kind == ADK_ERRTEXT_TABLE && r.lDbTable != kNoTable && TheCatalogue().table(r.lDbTable))
        text = TheCatalogue().table(r.lDbTable)->errorName();
    else if (kind == ADK_ERRTEXT_FIELD && r.lField != kNoField)
        text = std::to_string(r.lField);
    try {
        putText(buffer, length, Utf8ToAnsi(text));
    } catch (const ApiError&) {
        // no buffer: nothing to write into
    }
}

void SetSortOrder(AdkErrorRec* e, AdkPtr data, int32_t sortOrder)
{
    run(e, "AdkSetSortOrder", [&](AdkErrorRec&) {
        Cursor& c = cursor(data);
        const SortDef* s = c.table->sort(sortOrder);
        if (!s)
            throw ApiError{kBadSortOrder, c.table->number};
        if (s != c.sort) {
            c.sort = s;
            c.keysetValid = false;
        }
    });
}

void GetFieldName(AdkErrorRec* e, int32_t table, int32_t field, char** buffer, int32_t length)
{
    run(e, "AdkGetFieldName", [&](AdkErrorRec&) {
        const TableDef* t = TheCatalogue().table(table);
        if (!t)
            throw ApiError{kNoSuchTable};
        const FieldDef* f = t->field(field);
        if (!f)
            throw ApiError{kNoSuchField, table, field};
        putText(buffer, length, f->unnamed ? "" : Utf8ToAnsi(f->name));
        if (f->unnamed)
            throw ApiError{kUnnamedField, table, field};
    });
}

void GetAdmSize(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length)
{
    editionCall(e, "AdkGetAdmSize", edition, programName, length);
}

void GetAdmSizeEx(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length)
{
    editionCall(e, "AdkGetAdmSizeEx", edition, programName, length);
}

void GetVatpercentOnArticle(AdkErrorRec* e, const char* article, double* percent)
{
    run(e, "AdkGetVatpercentOnArticle", [&](AdkErrorRec&) {
        if (percent)
            *percent = 0;
        const auto vat = lookup(1, "MOMSPROC", AnsiToUtf8(article ? article : ""));
        if (!vat)
            throw ApiError{kNotFound, 1};
        if (percent)
            *percent = vat->d;
    });
}

void GetCustomerPrice(AdkErrorRec* e, const char* customer, const char* article, double /*quantity*/,
                      int32_t /*useInvoiceDiscount*/, int32_t /*useRowDiscount*/, int32_t includingVat,
                      int32_t /*currency*/, double* price)
{
    // The article's price list price; the stand-in keeps no customer prices or discounts.
    run(e, "AdkGetCustomerPrice", [&](AdkErrorRec&) {
        if (price)
            *price = 0;
        if (!lookup(0, "KUNDNR", AnsiToUtf8(customer ? customer : "")))
            throw ApiError{kNotFound, 0};
        const std::string art = AnsiToUtf8(article ? article : "");
        const auto p = lookup(1, "PRIS", art);
        if (!p)
            throw ApiError{kNotFound, 1};
        double v = p->d;
        if (includingVat)
            v *= 1.0 + lookup(1, "MOMSPROC", art).value_or(Cell{}).d / 100.0;
        if (price)
            *price = v;
    });
}

void GetVariant(AdkErrorRec* e, int32_t* edition, int32_t* unused, char** programName, int32_t length,
                char** /*commonFilesFolder: given by the caller, not read*/, int32_t /*commonLength*/)
{
    if (unused)
        *unused = 0;
    editionCall(e, "AdkGetVariant", edition, programName, length);
}

void GetSie(AdkErrorRec* e, const char*, const char*, int32_t)
{
    run(e, "AdkGetSie", [&](AdkErrorRec&) { throw ApiError{kNotSupported}; });
}

void GetTimestampField(AdkErrorRec* e, AdkPtr data, int32_t* field)
{
    run(e, "AdkGetTimestampField", [&](AdkErrorRec&) {
        if (field)
            *field = -1;
        const TableDef& t = *record(data).table;
        if (t.timestampField < 0)
            throw ApiError{kNoTimestamp, t.number};
        if (field)
            *field = t.timestampField;
    });
}

void GetBookingYearId(AdkErrorRec* e, AdkPtr, int32_t, int32_t* id)
{
    if (id)
        *id = 0;
    run(e, "AdkGetBookingYearId", [&](AdkErrorRec&) { throw ApiError{kNotSupported}; });
}

void GetVersion(int32_t* major, int32_t* minor, int32_t fileMajor, int32_t fileMinor)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = takeInjection("AdkGetVersion").has_value();
    if (major)
        *major = injected ? 0 : fileMajor;
    if (minor)
        *minor = injected ? 0 : fileMinor;
}

void SetFilter(AdkErrorRec* e, AdkPtr data, int32_t field, const char* filter, int32_t /*flags*/)
{
    run(e, "AdkSetFilter", [&](AdkErrorRec&) {
        Cursor& c = cursor(data);
        const std::string text = AnsiToUtf8(filter ? filter : "");
        c.keysetValid = false;
        if (text.empty()) {
            c.filter.reset();
            return;
        }
        const FieldDef& f = fieldOf(c, field);
        if (text.front() != '=')
            throw ApiError{kBadFilter, c.table->number, field};
        if (!f.hasColumn())
            wrongType(c, field);
        Filter flt;
        flt.field = field;
        try {
            flt.value = cellFromText(c, f, text.substr(1));
        } catch (const ApiError&) {
            flt.never = true; // no row can hold such a value
        }
        flt.isNull = (f.kind == FieldKind::Date || f.kind == FieldKind::DateTime) && flt.value.i == 0 && !flt.never;
        c.filter = flt;
    });
}

void InjectError(const char* function, int32_t code)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.injectedFunction = plainName(function);
    s.injectedCode = code;
}

} // namespace adkstandin::api
