/*
 * Reads and writes INI files kept in Windows-1252 with CR LF line ends, while callers pass and get
 * UTF-8. ReadIniValue loads the whole file, drops a UTF-8 byte-order mark if there is one, and
 * returns the first matching key inside a matching section. WriteIniFile builds the text in UTF-8,
 * converts it once and hands it to WriteFileAtomically, which writes a temporary file and renames
 * it over the target.
 */
#include "standin/adk/src/AdkIni.h"

#include "standin/adk/src/AdkCodepage.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace adkstandin {

namespace {
std::string trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}
} // namespace

std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& fallback)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fallback;
    std::stringstream all;
    all << in.rdbuf();
    std::string bytes = all.str();
    // A file that begins with the UTF-8 mark is taken as UTF-8 and its values come back
    // unconverted; any other file is read as the code page.
    const bool utf8 = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    if (utf8)
        bytes.erase(0, 3);
    const std::string wantSection = Utf8ToAnsi(section), wantKey = Utf8ToAnsi(key);
    std::istringstream lines(bytes);
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string t = trim(line);
        if (!t.empty() && t.front() == '[') {
            const auto close = t.find(']');
            // A header with no closing bracket, such as "[Kund", ends the current section, so no
            // key after it matches until a proper header.
            inSection = close != std::string::npos && sameText(trim(t.substr(1, close - 1)), wantSection);
            continue;
        }
        // The line splits at its first '=', so a value may hold '='. Only the key is trimmed: the
        // value keeps its spaces. Keys before any header never match.
        const auto eq = line.find('=');
        if (inSection && eq != std::string::npos && sameText(trim(line.substr(0, eq)), wantKey)) {
            const std::string v = line.substr(eq + 1);
            return utf8 ? v : AnsiToUtf8(v);
        }
    }
    return fallback;
}

void WriteFileAtomically(const std::string& file, const std::string& bytes)
{
    // The process id in the name keeps two processes that write the same file from sharing one
    // temporary.
    const std::string tmp = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Flushing before the check catches a write that failed in the stream's buffer, before the
        // rename can put an incomplete file in place.
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            throw std::runtime_error("Kunde inte skriva filen \"" + file + "\".");
        }
    }
    // If the rename fails, the temporary is removed and the old file stays as it was.
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("Kunde inte skriva filen \"" + file + "\".");
    }
}

void WriteIniFile(const std::string& file, const std::vector<IniSection>& sections)
{
    std::string text;
    for (const auto& s : sections) {
        text += "[" + s.name + "]\r\n";
        for (const auto& [k, v] : s.values)
            text += k + "=" + v + "\r\n";
    }
    WriteFileAtomically(file, Utf8ToAnsi(text));
}

} // namespace adkstandin
