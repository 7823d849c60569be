// Moving, finding, adding, updating and deleting the rows of a table handle.
#include "standin/adk/src/AdkApiPrivate.h"

#include "standin/adk/src/AdkDates.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace adkstandin::api::detail {

// ---- operations ---------------------------------------------------------------------

int32_t navigate(Cursor& c, Move m, bool withRows)
{
    // First and Last ask the database for a single id rather than building the keyset. They leave
    // keysetValid false, so the next Next or Previous takes a fresh keyset around the new row.
    if (m == Move::First || m == Move::Last) {
        const TableDef& t = *c.table;
        std::int64_t id = 0;
        if (!filterExcludesAll(c)) {
            // Composed once for the sort order and the kind of filter.
            Cursor::EndSql& q = c.endSql[m == Move::Last ? 1 : 0];
            const int filterField = c.filter ? c.filter->field : -1;
            const bool isNull = c.filter && c.filter->isNull;
            // The filter's value is bound, not written into the text. A new value therefore reuses
            // the cached SQL, and only a change of sort, filter field or null test composes it
            // again.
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
        // id stays 0 when the filter can match nothing or the query returns no row.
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
    // The keyset is taken at the first step after a move. If the current row is not in it,
    // stepping stops as if at an end.
    if (!c.keysetValid) {
        buildKeyset(c);
        if (!placeCurrent(c))
            return forward ? kEndOfTable : kNoFirstRecord;
    }
    for (;;) {
        // Example: with 3 ids and pos 2, a forward step tests 3 >= 3 and returns kEndOfTable. A
        // backward step at pos 0 returns kNoFirstRecord.
        if (forward ? c.pos + 1 >= c.keyset.size() : c.pos == 0)
            return forward ? kEndOfTable : kNoFirstRecord;
        c.pos = forward ? c.pos + 1 : c.pos - 1;
        // load returns false for a row deleted since the keyset was taken, so the loop moves on in
        // the same direction.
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
    // valueOf may fetch the key column from the database if the buffer has not read it yet.
    const Cell v = valueOf(c, key.number);
    // An empty text or date key is never searched for. A numeric key is always searched, even when
    // it is 0.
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

namespace {

constexpr int kPaymentsTable = 62, kInvoicesTable = 6;

double toOre(double kronor)
{
    // Rounds to two decimals, for example 10.126 to 10.13. Halfway cases follow the current
    // rounding mode.
    return std::nearbyint(kronor * 100) / 100;
}

// The accounting program completes a customer payment from its invoice: the customer, the
// amount in kronor from the amount in the invoice's currency and the rate (or the other
// way round), and the invoice's balance goes down by it. A payment for an invoice that
// does not exist is refused.
void bookOnInvoice(Cursor& c)
{
    const TableDef& t = *c.table;
    const TableDef& inv = *TheCatalogue().table(kInvoicesTable);
    // Finds the payment field by its catalogue name. A table without that name throws
    // kNoSuchField.
    auto cell = [&](const char* name) -> Cell& {
        for (const auto& f : t.fields)
            if (f.name == name)
                return c.cells[std::size_t(f.number)];
        throw ApiError{kNoSuchField, t.number};
    };
    auto fieldNo = [&](const char* name) {
        for (const auto& f : t.fields)
            if (f.name == name)
                return f.number;
        return int(kNoField);
    };
    Cell& invoice = cell("FAKTNR");
    Stmt st = db().prepare("SELECT id, kundnr, valkurs, saldoinh FROM " + quoted(inv.sqlTable)
                           + baseWhere(inv) + " AND doknr = ?");
    st.bind(1, invoice.i);
    // Invoice number 0 is refused without stepping the statement, because || short-circuits.
    if (invoice.i == 0 || !st.step())
        throw ApiError{kNoSuchInvoice, t.number, fieldNo("FAKTNR")};
    const std::int64_t invoiceId = st.int64(0);
    const std::string customer = st.text(1);
    const double invoiceRate = st.real(2);
    // A non-zero own-currency balance decides whether that balance is reduced as well.
    const bool keepsOwnBalance = st.real(3) != 0;

    Cell& kundnr = cell("KUNDNR");
    if (trim(kundnr.s).empty())
        kundnr.s = customer;
    const double given = cell("VALKURS").d;
    // The rate comes from the payment's own positive VALKURS, else the invoice's rate, else 1.
    const double rate = given > 0 ? given : invoiceRate > 0 ? invoiceRate : 1.0;
    Cell& kronor = cell("BELOPP");
    Cell& own = cell("BELOPPINH");
    // Only a missing amount is derived. Own 100 at rate 10.5 gives kronor 1050.00, and kronor 1050
    // at that rate gives own 100.00. When both amounts are set, or both are zero, neither changes.
    if (kronor.d == 0 && own.d != 0)
        kronor.d = toOre(own.d * rate);
    else if (own.d == 0 && kronor.d != 0)
        own.d = toOre(kronor.d / rate);

    std::string sets = "saldo = round(saldo - ?, 2)";
    if (keepsOwnBalance)
        sets += ", saldoinh = round(saldoinh - ?, 2)";
    const FieldDef* stamp = inv.field(inv.timestampField);
    // The invoice's timestamp column is refreshed in the same UPDATE when the table has one.
    if (stamp && stamp->hasColumn())
        sets += ", " + quoted(stamp->column) + " = ?";
    Stmt up = db().prepare("UPDATE " + quoted(inv.sqlTable) + " SET " + sets + " WHERE id = ?");
    // Placeholders are bound in the order the SET parts were appended, and the id comes last.
    int i = 1;
    up.bind(i++, kronor.d);
    if (keepsOwnBalance)
        up.bind(i++, own.d);
    if (stamp && stamp->hasColumn()) {
        Cell now;
        now.i = NowSeconds();
        bindCell(up, i++, *stamp, now);
    }
    up.bind(i, invoiceId);
    up.run();
}

// A table's INSERT of every column, made once: a report books thousands of payments.
const std::string& insertSql(const TableDef& t)
{
    // Cached by the TableDef's address and kept for the life of the process.
    static std::unordered_map<const TableDef*, std::string> made;
    auto it = made.find(&t);
    if (it != made.end())
        return it->second;
    std::string cols, marks;
    // The doktyp value is written into the statement as a literal. The bound placeholders
    // therefore start with the first field's column, which is how add binds them.
    if (!t.docType.empty()) {
        cols = "doktyp";
        marks = "'" + t.docType + "'";
    }
    for (const auto& f : t.fields)
        if (f.hasColumn()) {
            cols += (cols.empty() ? "" : ", ") + quoted(f.column);
            marks += marks.empty() ? "?" : ", ?";
        }
    return made.emplace(&t, "INSERT INTO " + quoted(t.sqlTable) + " (" + cols + ") VALUES (" + marks + ")").first->second;
}

} // namespace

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
        // A zero numeric key gets max+1 within the document type: if the highest existing key is
        // 41, the new row gets 42. checkKey then refuses an empty key or one another row already
        // holds.
        if ((k.kind == FieldKind::Whole || k.kind == FieldKind::Integer) && v.i == 0)
            v.i = nextNumber(t, k);
        checkKey(c, 0);
    }
    for (const auto& f : t.fields)
        if (f.autoNumber)
            setNumber(c.cells[std::size_t(f.number)], f, double(nextNumber(t, f)));
    if (t.timestampField >= 0)
        c.cells[std::size_t(t.timestampField)].i = NowSeconds();
    // A payment for a missing invoice throws here, before the insert, and tx is never committed.
    if (t.number == kPaymentsTable)
        bookOnInvoice(c);
    {
        Stmt st = d.prepare(insertSql(t));
        int i = 1;
        for (const auto& f : t.fields)
            if (f.hasColumn())
                bindCell(st, i++, f, c.cells[std::size_t(f.number)]);
        st.run();
    }
    // The id is read before writeRows, because its inserts would change lastInsertId.
    const std::int64_t id = d.lastInsertId();
    if (t.hasRows() && c.rowsDirty)
        writeRows(c, id);
    tx.commit();
    // The buffer now stands lazily on the new row. The keyset is dropped because the new id is not
    // in it.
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
    // With no current row, for example after resetCursor, the row is found by the buffer's
    // sort-key value.
    const std::int64_t id = c.current ? c.current : locateByKey(c);
    if (!id || !rowExists(t, id))
        throw ApiError{kRecordMissing, t.number};
    // The key is checked only when the caller changed it, and the row itself is excluded from the
    // duplicate test.
    if (t.keyField >= 0 && c.dirty[std::size_t(t.keyField)])
        checkKey(c, id);
    if (t.timestampField >= 0) {
        c.cells[std::size_t(t.timestampField)].i = NowSeconds();
        // Marked dirty so that the timestamp is part of every UPDATE.
        c.dirty[std::size_t(t.timestampField)] = 1;
    }
    std::string sets;
    std::vector<const FieldDef*> written;
    // Only fields set since the read are written. A lazily positioned buffer therefore needs no
    // materialize here.
    for (const auto& f : t.fields)
        if (f.hasColumn() && c.dirty[std::size_t(f.number)]) {
            sets += (sets.empty() ? "" : ", ") + quoted(f.column) + " = ?";
            written.push_back(&f);
        }
    // With nothing dirty the head row is left alone, but the document's rows may still be
    // rewritten below.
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
    // The document's rows are deleted before its head row, in the same transaction, so either both
    // go or neither does.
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
    // The keyset keeps the deleted id. A later step passes over it, because load fails for it.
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

} // namespace adkstandin::api::detail
