// Field values as texts and the lookups of one field of another table.
#include "standin/adk/src/AdkApiPrivate.h"

#include "standin/adk/src/AdkCodepage.h"
#include "standin/adk/src/AdkDates.h"

namespace adkstandin::api::detail {

// ---- field values -------------------------------------------------------------------

std::string cellText(const FieldDef& f, const Cell& c)
{
    // Each kind gives the text its cell holds: strings give s, bools "1" or "0", whole kinds the
    // decimal of i, floats numberText of d; a date or date-time of zero gives an empty text.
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
    // Built once and thrown by the bool and number branches below; it carries the table and field
    // numbers.
    const ApiError bad{kBadValue, r.table->number, f.number};
    Cell c;
    switch (f.kind) {
    case FieldKind::Char:
    case FieldKind::String:
        // The limit is checked against AnsiLength of the text, not its UTF-8 byte count.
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
        // Both the parse and the whole-number conversion must succeed, or kBadValue is thrown.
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
        // A blank or all-space text is not an error; it leaves the cell as constructed, an empty
        // date.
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
            // A date-time must parse and also fit the date-time number, else kBadDate.
            if (!v || !FitsDateTimeNumber(*v))
                throw ApiError{kBadDate, r.table->number, f.number};
            c.i = *v;
        }
        break;
    // A field of kind None takes no value.
    case FieldKind::None: throw ApiError{kWrongType, r.table->number, f.number};
    }
    return c;
}

// Resolves the field through fieldOf and throws kReadOnly for a read-only one.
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
    // An empty key gives id 0 without a query, so both an empty key and an unmatched one return
    // nullopt.
    const std::int64_t id = isEmptyKey(k, probe.cells[std::size_t(k.number)]) ? 0 : idByValue(probe, k, probe.cells[std::size_t(k.number)]);
    if (!id)
        return std::nullopt;
    const FieldDef* wanted = nullptr;
    // If several fields share the name, the last one wins.
    for (const auto& f : t.fields)
        if (f.name == fieldName)
            wanted = &f;
    // An unknown field name yields a default Cell rather than nullopt, so a found row is still
    // told apart from a missing one.
    if (!wanted)
        return Cell{};
    Stmt st = db().prepare("SELECT " + quoted(wanted->column) + " FROM " + quoted(t.sqlTable) + " WHERE id = ?");
    st.bind(1, id);
    Cell c;
    // The column is always read as a real into d; with no row stepped, c stays default.
    if (st.step())
        c.d = st.real(0);
    return c;
}

} // namespace adkstandin::api::detail
