// The SQL behind the record buffers: reading rows and fields, stepping orders, keys.
#include "standin/adk/src/AdkApiPrivate.h"

#include "standin/adk/src/AdkDates.h"

#include <algorithm>

namespace adkstandin::api::detail {

// ---- SQL ----------------------------------------------------------------------------

std::string quoted(const std::string& name)
{
    // Wraps the identifier in double quotes; the name is used as it stands.
    return "\"" + name + "\"";
}

namespace {

// Lists the columns in field order and skips fields without a column. readCells and the insert
// bindings walk the fields in this same order, so positions line up.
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
    // Holds one slot per catalogue table, indexed by table number. A slot is filled on first use
    // and kept for the process, so t.number must be below the catalogue's table count.
    static std::vector<std::unique_ptr<TableSql>> all(TheCatalogue().tables.size());
    auto& slot = all[std::size_t(t.number)];
    if (!slot) {
        slot = std::make_unique<TableSql>();
        // byId puts id in column 0, which is why load and materialize read cells from column 1.
        slot->byId = "SELECT id, " + columnList(t) + " FROM " + quoted(t.sqlTable) + " WHERE id = ?";
        for (const auto& f : t.fields)
            slot->column.push_back(f.hasColumn() ? "SELECT " + quoted(f.column) + " FROM " + quoted(t.sqlTable)
                                                       + " WHERE id = ?"
                                                 : std::string());
        if (t.hasRows()) {
            const TableDef& rt = *TheCatalogue().table(t.rowTable);
            // ORDER BY pos returns rows in the order writeRows numbered them.
            slot->rows = "SELECT " + columnList(rt) + " FROM " + quoted(rt.sqlTable) + " WHERE huvud_id = ? ORDER BY pos";
            slot->rowCount = "SELECT COUNT(*) FROM " + quoted(rt.sqlTable) + " WHERE huvud_id = ?";
        }
    }
    return *slot;
}


} // namespace

std::string baseWhere(const TableDef& t)
{
    // " WHERE 1" lets every caller append " AND …" the same way, and document tables are narrowed
    // to their own type.
    return t.docType.empty() ? " WHERE 1" : " WHERE doktyp = '" + t.docType + "'";
}

namespace {

void readCell(const Stmt& st, int col, const FieldDef& f, Cell& c)
{
    switch (f.kind) {
    case FieldKind::Char:
    case FieldKind::String: st.textInto(col, c.s); break;
    case FieldKind::Bool:
    case FieldKind::Integer:
    case FieldKind::Whole: c.i = st.int64(col); break;
    case FieldKind::Float: c.d = st.real(col); break;
    // Only the leading 10 characters are parsed. NULL or unparsable text becomes 0, the value for
    // no date.
    case FieldKind::Date: c.i = st.isNull(col) ? 0 : ParseDate(st.textView(col).substr(0, 10)).value_or(0); break;
    case FieldKind::DateTime: {
        const auto v = st.isNull(col) ? std::nullopt : ParseDateTime(st.textView(col).substr(0, 19));
        // A date-time that does not fit the number kept in i also becomes 0.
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
        // With a mask, which is the cursor's have, fields already read or set by the caller are
        // skipped, so those values are not overwritten.
        if (!missing || !(*missing)[std::size_t(f.number)])
            readCell(st, col, f, r.cells[std::size_t(f.number)]);
        // col advances for every column field, read or skipped, to stay aligned with columnList.
        ++col;
    }
}

} // namespace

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
        // A zero date is bound as NULL, matching readCell, which reads NULL back as 0.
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
    // For Last every ascending part becomes descending, and a descending secondary field becomes
    // ascending.
    const char* up = reverse ? " DESC" : "";
    const char* down = reverse ? "" : " DESC";
    const TableDef& t = *c.table;
    // Row tables are ordered by document, then position, then id.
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
    // id always ends the order, so ties fall the same way every time and LIMIT 1 returns the same
    // row.
    return s + "id" + up;
}

std::string filterClause(const Cursor& c)
{
    if (!c.filter)
        return {};
    const FieldDef& f = c.table->fields[std::size_t(c.filter->field)];
    // An IS NULL filter adds no placeholder, which is why bindFilter binds nothing for it.
    return " AND " + quoted(f.column) + (c.filter->isNull ? " IS NULL" : " = ?");
}

void bindFilter(Stmt& st, const Cursor& c)
{
    // The filter value is always placeholder 1, since statements built with filterClause have no
    // earlier parameter.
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
    // A filter that can match nothing gives an empty keyset that is still marked valid, so
    // stepping ends at once.
    if (!filterExcludesAll(c)) {
        const TableDef& t = *c.table;
        Stmt st = db().prepare("SELECT id FROM " + quoted(t.sqlTable) + baseWhere(t) + filterClause(c) + orderBy(c, false));
        bindFilter(st, c);
        while (st.step()) {
            // where maps each id to its index, so placeCurrent finds the current row without
            // scanning.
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
    // Only documents have a row-count field; for other tables only the pending flag clears.
    if (t.hasRows())
        setNumber(c.cells[std::size_t(t.rowCountField)], t.fields[std::size_t(t.rowCountField)], double(n));
    c.rowCountPending = false;
}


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
        // The field is marked as read even when the row is gone, so it is not queried again and
        // keeps its cleared value.
        c.have[std::size_t(field)] = 1;
    }
    if (field == r.table->rowCountField) {
        // Once the rows are loaded, their in-memory count is used, which includes rows the caller
        // added or removed. Otherwise the rows are counted in the database.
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
    // Loaded rows stay until dropRows clears the flag, so a second call does not discard the
    // caller's edits.
    if (c.rowsLoaded)
        return;
    forgetRows(c.rows);
    // With no current row, the document is marked loaded with no rows.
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
    // Clearing comes first, because clearCells resets lazy and the row-count flag, which are set
    // after it.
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
    // If the row has vanished, the buffer keeps what it had, but lazy is still cleared.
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
        // A missing row leaves the buffer untouched, so navigate can pass over it.
        if (!st.step())
            return false;
        // position empties the buffer, then the full read fills every column field, so lazy can be
        // cleared.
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
std::int64_t idByValue(const Cursor& c, const FieldDef& f, const Cell& v, std::int64_t except)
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
    // Returns max+1 within the table's document type, or 1 when there are no rows. For example, a
    // highest value of 41 gives 42.
    Stmt st = db().prepare("SELECT COALESCE(MAX(" + quoted(f.column) + "), 0) + 1 FROM " + quoted(t.sqlTable) + baseWhere(t));
    return st.step() ? st.int64(0) : 1;
}

void writeRows(Cursor& c, std::int64_t masterId)
{
    const TableDef& rt = rowTableOf(*c.table);
    {
        // All the document's rows are deleted and written again, so rows the buffer removed or
        // reordered are stored exactly as the buffer holds them.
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
        // Positions are numbered from 1 in buffer order, so the third row gets pos 3.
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
    // Uses the table's key field, not the sort's; add and update call this only when keyField >=
    // 0.
    const FieldDef& k = t.fields[std::size_t(t.keyField)];
    const Cell& v = c.cells[std::size_t(k.number)];
    if (isEmptyKey(k, v))
        throw ApiError{kKeyMissing, t.number, k.number};
    // Another row holding the same value, other than except, means a duplicate.
    if (idByValue(c, k, v, except))
        throw ApiError{kDuplicate, t.number, k.number};
}

} // namespace adkstandin::api::detail
