/*
 * Turns the catalogue text built into the library into table definitions, line by line. '#' starts
 * a comment; "fields NAME" opens a list of field lines that "end" closes; each "table" line gives
 * a number, an SQL table and key=value settings. A second pass fills each table's fields from its
 * named list, gives every missing field number a generated field, and checks keys, sorts and row
 * fields. It then links row tables to their master tables and checks tables that share an SQL
 * table. Any fault throws std::runtime_error; TheCatalogue parses the text once, on first use.
 */
#include "standin/adk/src/AdkCatalogue.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace adkstandin {

extern const char kCatalogueText[]; // generated from catalogue.txt

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

[[noreturn]] void fault(int line, const std::string& what)
{
    throw std::runtime_error("catalogue line " + std::to_string(line) + ": " + what);
}

// std::stoi skips nothing useful here, since words hold no blanks; the whole word must be used, so
// "12x" or "" fail, and a value beyond int throws out_of_range, which is caught and reported the
// same way.
int number(int line, const std::string& s)
{
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(s, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != s.size())
        fault(line, "not a number: " + s);
    return v;
}

// A field line is number, name, type and flags, e.g. "5 NAMN S30 ro" gives field 5, name NAMN,
// column "namn", a string of 30 characters that cannot be changed. words() never gives an empty
// word, so t[0] exists.
FieldDef parseField(int line, const std::vector<std::string>& w)
{
    if (w.size() < 3)
        fault(line, "field needs number, name and type");
    FieldDef f;
    f.number = number(line, w[0]);
    f.name = w[1];
    f.column = lower(w[1]);
    const std::string& t = w[2];
    switch (t[0]) {
    case 'C': f.kind = FieldKind::Char; f.length = 1; break;
    case 'B': f.kind = FieldKind::Bool; break;
    case 'S': f.kind = FieldKind::String; f.length = number(line, t.substr(1)); break;
    case 'I': f.kind = FieldKind::Integer; break;
    case 'N': f.kind = FieldKind::Float; break;
    case 'L': f.kind = FieldKind::Whole; break;
    case 'D': f.kind = FieldKind::Date; break;
    case 'T': f.kind = FieldKind::DateTime; f.readOnly = true; break;
    case 'X': f.kind = FieldKind::None; f.column.clear(); f.readOnly = true; break;
    default: fault(line, "unknown type " + t);
    }
    // Only S takes a suffix, so "I2" or "Bx" are refused after the switch has read the first
    // letter.
    if (t.size() > 1 && t[0] != 'S')
        fault(line, "unknown type " + t);
    // The length check runs only for S; std::stoi accepts a sign, so "S-4" parses and is refused
    // here.
    if (f.kind == FieldKind::String && (f.length < 1 || f.length > 200))
        fault(line, "string length must be 1 to 200");
    for (std::size_t k = 3; k < w.size(); ++k) {
        if (w[k] == "ro")
            f.readOnly = true;
        else if (w[k] == "unnamed")
            f.unnamed = true;
        else if (w[k] == "auto")
            f.autoNumber = true;
        else
            fault(line, "unknown flag " + w[k]);
    }
    return f;
}

// Fills a field number the table's list leaves out; a generated string field holds 50 characters.
FieldDef generic(int n, const char* name, FieldKind kind)
{
    FieldDef f;
    f.number = n;
    f.name = name;
    f.column = lower(name);
    f.kind = kind;
    if (kind == FieldKind::String)
        f.length = 50;
    if (kind == FieldKind::DateTime)
        f.readOnly = true;
    if (kind == FieldKind::None) {
        f.column.clear();
        f.readOnly = true;
    }
    return f;
}

// Keeps the source line so faults found in the second pass still name it, and keeps the list name
// unresolved, since a table may name a list written later in the text.
struct TableLine {
    int line;
    TableDef def;
    std::string fieldSet;
};

// A sort list reads "1:3,2:4/5-": sort 1 keys on field 3; sort 2 keys on field 4, then field 5
// descending. Each item needs a colon, and a sort number may appear once per table.
void parseSorts(int line, const std::string& text, TableDef& t)
{
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        SortDef s;
        const auto colon = item.find(':');
        if (colon == std::string::npos)
            fault(line, "sort order needs number:key");
        s.number = number(line, item.substr(0, colon));
        std::string key = item.substr(colon + 1);
        const auto slash = key.find('/');
        if (slash != std::string::npos) {
            std::string next = key.substr(slash + 1);
            key.resize(slash);
            if (!next.empty() && next.back() == '-') {
                s.nextDescending = true;
                next.pop_back();
            }
            s.nextField = number(line, next);
        }
        s.keyField = number(line, key);
        if (t.sort(s.number))
            fault(line, "sort order twice: " + std::to_string(s.number));
        t.sorts.push_back(s);
    }
}

} // namespace

// Float and Whole share code 4, Date and DateTime share 5; the return after the switch covers a
// value outside the enumerators.
int FieldDef::apiType() const
{
    switch (kind) {
    case FieldKind::Char: return 0;
    case FieldKind::Bool: return 1;
    case FieldKind::String: return 2;
    case FieldKind::Integer: return 3;
    case FieldKind::Float:
    case FieldKind::Whole: return 4;
    case FieldKind::Date:
    case FieldKind::DateTime: return 5;
    case FieldKind::None: return 6;
    }
    return 6;
}

const SortDef* TableDef::sort(int n) const
{
    for (const auto& s : sorts)
        if (s.number == n)
            return &s;
    return nullptr;
}

std::string TableDef::errorName() const
{
    // E.g. an SQL table "abc" gives "ABC.DBF".
    std::string s = sqlTable;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s + ".DBF";
}

Catalogue ParseCatalogue(std::string_view text)
{
    std::map<std::string, std::vector<FieldDef>> sets;
    std::vector<TableLine> lines;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    std::string openSet;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos)
            raw.resize(hash);
        const auto w = words(raw);
        if (w.empty())
            continue;
        // Inside an open list every line but "end" is a field line, so a "table" line there fails
        // as a field.
        if (!openSet.empty()) {
            if (w[0] == "end")
                openSet.clear();
            else
                sets[openSet].push_back(parseField(lineNo, w));
            continue;
        }
        if (w[0] == "fields") {
            if (w.size() != 2 || sets.count(w[1]))
                fault(lineNo, "fields needs one new name");
            openSet = w[1];
            // Creates the list even if it stays empty, so a second "fields" with the same name is
            // caught above.
            sets[openSet];
        } else if (w[0] == "table") {
            if (w.size() < 3)
                fault(lineNo, "table needs number and SQL table");
            TableLine tl{lineNo, {}, {}};
            tl.def.number = number(lineNo, w[1]);
            tl.def.sqlTable = w[2];
            for (std::size_t k = 3; k < w.size(); ++k) {
                const auto eq = w[k].find('=');
                if (eq == std::string::npos)
                    fault(lineNo, "expected key=value: " + w[k]);
                const std::string key = w[k].substr(0, eq), value = w[k].substr(eq + 1);
                if (key == "fields")
                    tl.fieldSet = value;
                else if (key == "max")
                    tl.def.maxField = number(lineNo, value);
                else if (key == "ts")
                    tl.def.timestampField = number(lineNo, value);
                else if (key == "pk")
                    tl.def.keyField = number(lineNo, value);
                else if (key == "doktyp") {
                    if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
                        fault(lineNo, "doktyp must be one letter");
                    tl.def.docType = value;
                } else if (key == "rows") {
                    // "rows=7:20:21" names row table 7, rows field 20 and row-count field 21; the
                    // colons must be there.
                    int a, b, c;
                    char x, y;
                    std::istringstream r(value);
                    if (!(r >> a >> x >> b >> y >> c) || x != ':' || y != ':')
                        fault(lineNo, "rows needs table:rows field:count field");
                    tl.def.rowTable = a;
                    tl.def.rowsField = b;
                    tl.def.rowCountField = c;
                } else if (key == "sorts")
                    parseSorts(lineNo, value, tl.def);
                else
                    fault(lineNo, "unknown key " + key);
            }
            // maxField starts at -1, so a table without max is refused and every table has at
            // least field 0.
            if (tl.def.maxField < 0)
                fault(lineNo, "table needs max");
            lines.push_back(std::move(tl));
        } else {
            fault(lineNo, "unknown line: " + w[0]);
        }
    }
    if (!openSet.empty())
        fault(lineNo, "fields " + openSet + " has no end");

    Catalogue cat;
    cat.tables.resize(lines.size());
    std::vector<bool> seen(lines.size());
    for (auto& tl : lines) {
        TableDef& t = tl.def;
        // Table numbers index cat.tables directly, so with three table lines they must be 0, 1 and
        // 2, each once, in any order.
        if (t.number < 0 || std::size_t(t.number) >= lines.size() || seen[std::size_t(t.number)])
            fault(tl.line, "table numbers must run from 0 without gaps or repeats");
        seen[std::size_t(t.number)] = true;
        t.fields.resize(std::size_t(t.maxField) + 1);
        std::vector<bool> given(t.fields.size());
        if (!tl.fieldSet.empty()) {
            auto it = sets.find(tl.fieldSet);
            if (it == sets.end())
                fault(tl.line, "no field list " + tl.fieldSet);
            for (const auto& f : it->second) {
                if (f.number < 0 || f.number > t.maxField)
                    fault(tl.line, "field " + std::to_string(f.number) + " of " + tl.fieldSet + " is beyond max");
                t.fields[std::size_t(f.number)] = f;
                given[std::size_t(f.number)] = true;
            }
        }
        // E.g. max=3, a list giving fields 0 and 2, and ts=3: field 1 becomes the string "FALT1"
        // and field 3 "TIDSTAMPEL".
        for (int n = 0; n <= t.maxField; ++n) {
            if (given[std::size_t(n)])
                continue;
            if (n == t.timestampField)
                t.fields[std::size_t(n)] = generic(n, "TIDSTAMPEL", FieldKind::DateTime);
            else if (n == t.rowsField)
                t.fields[std::size_t(n)] = generic(n, "RADER", FieldKind::None);
            else if (n == t.rowCountField)
                t.fields[std::size_t(n)] = generic(n, "ANTALRADER", FieldKind::Whole);
            else
                t.fields[std::size_t(n)] = generic(n, ("FALT" + std::to_string(n)).c_str(), FieldKind::String);
        }
        // A key, timestamp or sort field must lie within 0..max and carry a value, which type X
        // never does.
        auto requireField = [&](int n, const char* what) {
            const FieldDef* f = t.field(n);
            if (!f || f->kind == FieldKind::None)
                fault(tl.line, std::string(what) + " " + std::to_string(n) + " is no field with a value");
        };
        if (t.timestampField >= 0) {
            requireField(t.timestampField, "timestamp field");
            if (t.fields[std::size_t(t.timestampField)].kind != FieldKind::DateTime)
                fault(tl.line, "the timestamp field must be of type T");
        }
        if (t.keyField >= 0)
            requireField(t.keyField, "key field");
        for (const auto& s : t.sorts) {
            requireField(s.keyField, "sort key");
            if (s.nextField >= 0)
                requireField(s.nextField, "sort field");
        }
        if (t.hasRows()) {
            const FieldDef* rows = t.field(t.rowsField);
            const FieldDef* count = t.field(t.rowCountField);
            if (!rows || rows->kind != FieldKind::None)
                fault(tl.line, "the rows field must be of type X");
            if (!count || (count->kind != FieldKind::Whole && count->kind != FieldKind::Float))
                fault(tl.line, "the row-count field must be a number");
            // The count is not stored, so it takes part neither in the column check below nor in
            // any SQL column.
            t.fields[std::size_t(t.rowCountField)].column.clear(); // counted, not stored
        }
        // These four names are taken by the shared columns, so no field may use them, and no
        // column may appear twice in one table.
        std::set<std::string> columns{"id", "doktyp", "huvud_id", "pos"};
        for (const auto& f : t.fields)
            if (f.hasColumn() && !columns.insert(f.column).second)
                fault(tl.line, "column " + f.column + " twice");
        cat.tables[std::size_t(t.number)] = std::move(t);
    }
    // Runs only once every table has its slot, since a master may name a row table with a higher
    // number.
    for (auto& t : cat.tables) {
        if (!t.hasRows())
            continue;
        TableDef* rows = t.rowTable >= 0 && std::size_t(t.rowTable) < cat.tables.size() ? &cat.tables[std::size_t(t.rowTable)]
                                                                                        : nullptr;
        // A row table must exist, have no rows of its own and serve one master only: a second
        // master finds masterTable already set.
        if (!rows || rows->hasRows() || (rows->masterTable >= 0 && rows->masterTable != t.number))
            throw std::runtime_error("catalogue: table " + std::to_string(t.number) + " names no usable row table");
        if (rows->docType != t.docType)
            throw std::runtime_error("catalogue: row table " + std::to_string(rows->number) + " needs its master's doktyp");
        rows->masterTable = t.number;
    }
    // Tables that share an SQL table must agree on its columns.
    std::map<std::string, const TableDef*> first;
    // Relies on the linking loop above, since isRowTable reads masterTable. Tables sharing an SQL
    // table must each carry a doktyp, and different ones, be alike as row tables, and match column
    // and kind field by field.
    for (const auto& t : cat.tables) {
        auto [it, fresh] = first.emplace(t.sqlTable, &t);
        if (fresh)
            continue;
        const TableDef& o = *it->second;
        bool same = o.fields.size() == t.fields.size() && o.docType.empty() == t.docType.empty()
                    && o.isRowTable() == t.isRowTable() && o.docType != t.docType;
        for (std::size_t k = 0; same && k < t.fields.size(); ++k)
            same = o.fields[k].column == t.fields[k].column && o.fields[k].kind == t.fields[k].kind;
        if (!same)
            throw std::runtime_error("catalogue: tables " + std::to_string(o.number) + " and " + std::to_string(t.number)
                                     + " share " + t.sqlTable + " but differ");
    }
    return cat;
}

const Catalogue& TheCatalogue()
{
    // A static local is built once even with several threads; if parsing throws, the exception
    // reaches the first caller and a later call parses again.
    static const Catalogue cat = ParseCatalogue(kCatalogueText);
    return cat;
}

std::string_view CatalogueText()
{
    return kCatalogueText;
}

} // namespace adkstandin
