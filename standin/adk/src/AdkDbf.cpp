/*
 * Writes dBase tables for the accounting program's company settings. WriteDbfFile checks the field
 * list, then builds the whole file in memory: the header, the field descriptors, the records and
 * an end mark. It then hands the result to WriteFileAtomically. WritePrmDbf fills a fixed
 * five-field layout with one record.
 */
#include "standin/adk/src/AdkDbf.h"

#include "standin/adk/src/AdkCodepage.h"
#include "standin/adk/src/AdkIni.h"

#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace adkstandin {

namespace {

// Writes the low `bytes` bytes of v at `at`, least significant first; for v = 0x0102 and bytes =
// 2, out[at] = 0x02 and out[at+1] = 0x01. The caller must have sized `out` already.
void putLE(std::string& out, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Cuts to width, then pads with blanks on the left when rightAligned and on the right otherwise;
// "ab" at width 4 right-aligned gives "  ab".
std::string fit(std::string v, std::size_t width, bool rightAligned)
{
    if (v.size() > width)
        v.resize(width);
    const std::string pad(width - v.size(), ' ');
    return rightAligned ? pad + v : v + pad;
}

} // namespace

void WriteDbfFile(const std::string& file, const std::vector<DbfField>& fields, const std::vector<DbfRecord>& records)
{
    if (fields.empty() || fields.size() > 255)
        throw std::runtime_error("En dBase-tabell behöver 1 till 255 fält.");
    std::size_t recordLength = 1;   // the deletion flag
    for (const DbfField& f : fields) {
        if (f.name.empty() || f.name.size() > 10 || f.length < 1 || f.length > 254
            || (f.type != 'C' && f.type != 'N' && f.type != 'L'))
            throw std::runtime_error("Ogiltigt fält \"" + f.name + "\" i dBase-tabellen.");
        recordLength += std::size_t(f.length);
    }
    // 32 bytes of file header, 32 per descriptor and one terminator byte; for WritePrmDbf's five
    // fields that is 193, with records of 1+8+1+6+1+50 = 67 bytes.
    const std::size_t headerLength = 32 + 32 * fields.size() + 1;

    std::string out(headerLength, '\0');
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    out[0] = 0x03;   // dBase III/IV without memo
    out[1] = char(t.tm_year % 256);   // years since 1900
    out[2] = char(t.tm_mon + 1);
    out[3] = char(t.tm_mday);
    putLE(out, 4, std::uint32_t(records.size()), 4);
    putLE(out, 8, std::uint32_t(headerLength), 2);
    putLE(out, 10, std::uint32_t(recordLength), 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const DbfField& f = fields[i];
        const std::size_t at = 32 + 32 * i;
        // The name goes into a zero-filled slot of at least 11 bytes and holds at most 10
        // characters, so it is always followed by a zero.
        out.replace(at, f.name.size(), f.name);
        out[at + 11] = f.type;
        out[at + 16] = char(f.length);
        out[at + 17] = char(f.type == 'N' ? f.decimals : 0);
    }
    out[headerLength - 1] = 0x0D;

    out.reserve(headerLength + recordLength * records.size() + 1);
    for (const DbfRecord& r : records) {
        if (r.size() != fields.size())
            throw std::runtime_error("En post i dBase-tabellen har fel antal värden.");
        // A blank deletion flag marks the record as live; its byte is the 1 that recordLength
        // starts from.
        out += ' ';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const DbfField& f = fields[i];
            std::string v;
            if (f.type == 'L')
                v = (r[i] == "T" || r[i] == "F") ? r[i] : "?";
            else if (f.type == 'C')
                v = Utf8ToAnsi(r[i]);
            else
                v = r[i];
            out += fit(v, std::size_t(f.length), f.type == 'N');
        }
    }
    // 0x1A ends the data after the last record.
    out += char(0x1A);
    WriteFileAtomically(file, out);
}

void WritePrmDbf(const std::string& file, const PrmDbfValues& v)
{
    WriteDbfFile(file,
                 {{"prg", 'C', 8}, {"prg_type", 'C', 1}, {"version", 'N', 6, 2}, {"opened", 'L', 1}, {"namn", 'C', 50}},
                 {{v.program, v.programType, v.version, v.opened ? "T" : "F", v.name}});
}

} // namespace adkstandin
