#pragma once
// dBase tables as the accounting program keeps its company settings ("prm.dbf"): a
// header, one 32-byte descriptor per field, fixed-width records. Only writing is needed
// here; the application reads these files with its own reader.
#include <string>
#include <vector>

namespace adkstandin {

struct DbfField {
    std::string name;   // at most 10 characters
    char type = 'C';    // 'C' text, 'N' number, 'L' logical
    int length = 1;     // characters in the record
    int decimals = 0;   // 'N' only
};

// One record: a value per field, in field order. Texts are UTF-8 and stored in
// Windows-1252, blank-padded on the right; numbers are written as given, right-aligned;
// logicals are "T", "F" or "?" (anything else). A value longer than its field is cut.
using DbfRecord = std::vector<std::string>;

// Writes the whole table through a temporary file and a rename; throws
// std::runtime_error for a bad field list or a failed write.
void WriteDbfFile(const std::string& file, const std::vector<DbfField>& fields, const std::vector<DbfRecord>& records);

// The company-settings table of a demo company: the fields "prg", "prg_type",
// "version", "opened" and "namn" with one record.
struct PrmDbfValues {
    std::string program = "VADM";
    std::string programType = "F";
    std::string version = "19.00";
    bool opened = true;
    std::string name;
};
void WritePrmDbf(const std::string& file, const PrmDbfValues& values);

} // namespace adkstandin
