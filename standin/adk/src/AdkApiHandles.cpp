// The handles a caller holds (tables, rows, row sets) and their record buffers.
#include "standin/adk/src/AdkApiPrivate.h"

namespace adkstandin::api::detail {

// ---- handles ------------------------------------------------------------------------

Company& company()
{
    // Every handle-level helper reaches the database through here, so any call made while no
    // company is open fails with kNotOpen before any SQL runs.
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
    // A pointer is valid only while it is in the session's live set. forgetRows erases rows from
    // that set, so a pointer the caller still holds is refused here and never dereferenced.
    if (!p || !S().live.count(h))
        throw ApiError{kBadHandle};
    return *h;
}

Record& record(AdkPtr p)
{
    Handle& h = handle(p);
    // Tables and document rows both carry cells. A row set has none, so it is the only kind
    // refused.
    if (h.kind == Kind::RowSet)
        throw ApiError{kBadHandle, h.table->number};
    return static_cast<Record&>(h);
}

Cursor& cursor(AdkPtr p)
{
    Handle& h = handle(p);
    // Only Kind::Table handles are Cursors, so this check is what makes the downcast below sound.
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
    // Pointers are erased from live before the rows are freed, so a later handle() call on them
    // fails instead of reading freed memory.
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
    // Resizing to the field count also covers a buffer whose dirty vector was never filled.
    r.dirty.assign(r.table->fields.size(), 0);
    if (r.kind == Kind::Table) {
        auto& c = static_cast<Cursor&>(r);
        c.rowCountPending = false;
        c.lazy = false;
    }
}

void setNumber(Cell& c, const FieldDef& f, double v)
{
    // Non-float fields truncate toward zero: 2.9 becomes 2.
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
        // A row count set by the caller stands, and valueOf will no longer count the rows itself.
        if (n == r.table->rowCountField)
            c.rowCountPending = false;
    }
    // Marks the document so that its next add or update rewrites its rows.
    if (r.owner)
        r.owner->rowsDirty = true;
}

} // namespace adkstandin::api::detail
