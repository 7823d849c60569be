/*
 * Turns the catalogue's table definitions into SQLite statements. Several catalogue tables may
 * share one SQL table and are then told apart by doktyp. SchemaStatements groups the definitions
 * by SQL table in the order each name first appears. It takes the columns from the first
 * definition of each group and the indexes from all of its definitions, and a set keeps each
 * column list to one index. Every statement uses IF NOT EXISTS, so the list can be run again on an
 * existing database.
 */
#include "standin/adk/src/AdkSchema.h"

#include <map>
#include <set>

namespace adkstandin {

std::string ColumnDeclaration(const FieldDef& f)
{
    switch (f.kind) {
    case FieldKind::Char:
    // Text compares without regard to case, though SQLite's NOCASE folds only ASCII letters.
    case FieldKind::String: return "\"" + f.column + "\" TEXT DEFAULT '' COLLATE NOCASE";
    case FieldKind::Bool:
    case FieldKind::Integer:
    case FieldKind::Whole: return "\"" + f.column + "\" INTEGER DEFAULT 0";
    case FieldKind::Float: return "\"" + f.column + "\" REAL DEFAULT 0";
    case FieldKind::Date:
    // Dates get no default, so a date never set stays NULL.
    case FieldKind::DateTime: return "\"" + f.column + "\" TEXT";
    case FieldKind::None: break;
    }
    return {};
}

std::vector<std::string> SchemaStatements(const Catalogue& cat, const std::function<bool(const std::string&)>& wanted)
{
    std::vector<std::string> out;
    std::map<std::string, std::vector<const TableDef*>> bySql;
    // The map loses the catalogue's order; this list keeps first appearance, so tables are created
    // in catalogue order.
    std::vector<std::string> order;
    for (const auto& t : cat.tables) {
        if (wanted && !wanted(t.sqlTable))
            continue;
        auto& v = bySql[t.sqlTable];
        if (v.empty())
            order.push_back(t.sqlTable);
        v.push_back(&t);
    }
    for (const auto& name : order) {
        const auto& defs = bySql[name];
        // Only the first definition sharing a table decides the document-type column, the row
        // columns and the field columns.
        const TableDef& t = *defs.front();
        std::string sql = "CREATE TABLE IF NOT EXISTS \"" + name + "\" (id INTEGER PRIMARY KEY";
        if (!t.docType.empty())
            sql += ", doktyp TEXT NOT NULL";
        if (t.isRowTable())
            sql += ", huvud_id INTEGER NOT NULL, pos INTEGER NOT NULL";
        for (const auto& f : t.fields)
            if (f.hasColumn())
                sql += ", " + ColumnDeclaration(f);
        out.push_back(sql + ")");

        // In a shared table doktyp leads every index, so a key is unique per document type. A key
        // "nr" becomes UNIQUE on (doktyp, "nr"), and two document types may both have number 1.
        const std::string prefix = t.docType.empty() ? "" : "doktyp, ";
        std::set<std::string> done;
        auto index = [&](bool unique, const std::string& cols, const std::string& suffix) {
            // The first index made for a column list wins. The unique key comes before the
            // numbering index, so a numbered key field gets only its unique index.
            if (!done.insert(cols).second)
                return;
            out.push_back(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS \"" + (unique ? "ux_" : "ix_")
                          + name + "_" + suffix + "\" ON \"" + name + "\" (" + cols + ")");
        };
        if (t.isRowTable())
            index(false, "huvud_id, pos", "huvud");
        for (const TableDef* d : defs)
            if (d->keyField >= 0) {
                const std::string& c = d->fields[std::size_t(d->keyField)].column;
                index(true, prefix + "\"" + c + "\"", c);
            }
        // New rows are numbered from the highest number: without an index every add
        // would read the whole table.
        for (const TableDef* d : defs)
            for (const auto& f : d->fields)
                if (f.autoNumber && f.hasColumn())
                    index(false, prefix + "\"" + f.column + "\"", f.column);
        for (const TableDef* d : defs)
            for (const auto& s : d->sorts) {
                const FieldDef& k = d->fields[std::size_t(s.keyField)];
                if (!k.hasColumn())
                    continue;
                std::string cols = prefix + "\"" + k.column + "\"", suffix = k.column;
                // A sort order adds its second field only when that field has a column; otherwise
                // it is indexed on its first field alone.
                if (s.nextField >= 0 && d->fields[std::size_t(s.nextField)].hasColumn()) {
                    const std::string& n = d->fields[std::size_t(s.nextField)].column;
                    cols += ", \"" + n + "\"";
                    suffix += "_" + n;
                }
                index(false, cols, suffix);
            }
    }
    return out;
}

} // namespace adkstandin
