#pragma once
// Windows-1252 texts at the library's C interface, UTF-8 inside and in the database.
#include <string>
#include <string_view>

namespace adkstandin {

std::string AnsiToUtf8(std::string_view ansi);
// Characters that Windows-1252 cannot hold become "?".
std::string Utf8ToAnsi(std::string_view utf8);
// The number of characters of a UTF-8 text as Windows-1252 counts them (one byte each).
std::size_t AnsiLength(std::string_view utf8);

} // namespace adkstandin
