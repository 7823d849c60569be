#pragma once
// INI files as the accounting program keeps them: Windows-1252, CR LF, sections and keys
// compared without regard to case. Texts here are UTF-8.
#include <string>
#include <utility>
#include <vector>

namespace adkstandin {

// The value, or `fallback` when the file, the section or the key is missing.
std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& fallback = {});

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

// Writes the whole file through a temporary file and a rename; throws std::runtime_error.
void WriteIniFile(const std::string& file, const std::vector<IniSection>& sections);

// Writes bytes through a temporary file and a rename; throws std::runtime_error.
void WriteFileAtomically(const std::string& file, const std::string& bytes);

} // namespace adkstandin
