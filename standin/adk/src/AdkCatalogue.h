#pragma once
// The tables, fields and sort orders the library serves, read from the catalogue text
// that is built into it (catalogue.txt).
#include <string>
#include <string_view>
#include <vector>

namespace adkstandin {

enum class FieldKind { Char, Bool, String, Integer, Float, Whole, Date, DateTime, None };

struct FieldDef {
    int number = 0;
    std::string name;   // the API's name
    std::string column; // the SQL column; empty when the field has none (rows, row count)
    FieldKind kind = FieldKind::String;
    int length = 0;     // characters of a string field
    bool readOnly = false;
    bool unnamed = false;
    bool autoNumber = false; // the library numbers new rows
    // The API's type code: 0 char, 1 bool, 2 string, 3 integer, 4 float, 5 date, 6 none.
    int apiType() const;
    bool isText() const { return kind == FieldKind::Char || kind == FieldKind::String; }
    bool hasColumn() const { return !column.empty(); }
};

struct SortDef {
    int number = 0;
    int keyField = 0;
    int nextField = -1;
    bool nextDescending = false;
};

struct TableDef {
    int number = 0;
    std::string sqlTable;
    std::string docType; // the value of the shared table's "doktyp" column, or empty
    int maxField = -1;
    int timestampField = -1;
    int keyField = -1; // unique within the table (and its document type)
    int rowTable = -1, rowsField = -1, rowCountField = -1;
    int masterTable = -1; // set on a row table
    std::vector<FieldDef> fields; // indexed by field number, 0 to maxField
    std::vector<SortDef> sorts;   // the first is the default

    const FieldDef* field(int n) const { return n >= 0 && n <= maxField ? &fields[std::size_t(n)] : nullptr; }
    const SortDef* sort(int n) const;
    bool isRowTable() const { return masterTable >= 0; }
    bool hasRows() const { return rowTable >= 0; }
    // The table as error texts name it: the SQL table in capitals with a file extension.
    std::string errorName() const;
};

struct Catalogue {
    std::vector<TableDef> tables; // indexed by table number
    const TableDef* table(int n) const
    {
        return n >= 0 && std::size_t(n) < tables.size() ? &tables[std::size_t(n)] : nullptr;
    }
};

// Throws std::runtime_error naming the line of a fault.
Catalogue ParseCatalogue(std::string_view text);
// The built-in catalogue, parsed on first use.
const Catalogue& TheCatalogue();
std::string_view CatalogueText();

} // namespace adkstandin
