// Names, texts and numbers as the API takes and gives them; the session.
#include "standin/adk/src/AdkApiPrivate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace adkstandin::api::detail {

Session& S()
{
    static Session session;
    return session;
}

// ---- names, texts, numbers ----------------------------------------------------------

std::string plainName(const char* name)
{
    std::string s = name ? name : "";
    if (!s.empty() && s.front() == '_')
        s.erase(0, 1);
    if (auto at = s.find('@'); at != std::string::npos)
        s.resize(at);
    return s;
}

namespace {

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

std::optional<int32_t> takeInjection(const char* function)
{
    Session& s = S();
    if (s.injectedFunction.empty() || !sameText(s.injectedFunction, function))
        return std::nullopt;
    s.injectedFunction.clear();
    return s.injectedCode;
}

std::string trim(std::string_view v)
{
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front())))
        v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())))
        v.remove_suffix(1);
    return std::string(v);
}

// Decimal point or comma, independent of the process locale.
std::optional<double> parseNumber(std::string_view text)
{
    std::string s = trim(text);
    std::replace(s.begin(), s.end(), ',', '.');
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> wholeNumber(double v)
{
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15)
        return std::nullopt;
    return std::int64_t(v);
}

std::optional<bool> parseBool(std::string_view text)
{
    const std::string s = trim(text);
    if (s == "1" || sameText(s, "true") || sameText(s, "J"))
        return true;
    if (s == "0" || sameText(s, "false") || sameText(s, "N"))
        return false;
    return std::nullopt;
}

std::string numberText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Copies an ANSI text into the caller's buffer of length + 1 bytes.
void putText(char** buffer, int32_t length, const std::string& ansi)
{
    if (!buffer || !*buffer || length < 0)
        throw ApiError{kBadValue};
    const std::size_t n = std::min(ansi.size(), std::size_t(length));
    std::memcpy(*buffer, ansi.data(), n);
    (*buffer)[n] = '\0';
}

std::string message(int32_t code)
{
    switch (code) {
    case kOk: return "";
    case kNoFirstRecord: return "Det finns ingen post att läsa.";
    case kEndOfTable: return "Slut på tabellen.";
    case kNotOpen: return "Inget företag är öppnat.";
    case kBadHandle: return "Ogiltig datastruktur.";
    case kNothingToRead: return "Det finns inget att läsa.";
    case kNoSuchField: return "Fältet finns inte i tabellen.";
    case kWrongType: return "Fältet har en annan typ.";
    case kReadOnly: return "Fältet får inte ändras.";
    case kTooLong: return "Texten är för lång för fältet.";
    case kBadSortOrder: return "Sorteringsordningen kan inte användas på tabellen.";
    case kKeyMissing: return "Nyckelfältet saknar värde.";
    case kDatabase: {
        // The caller ends the text with a period of its own.
        std::string cause = S().lastDbError;
        if (!cause.empty() && cause.back() == '.')
            cause.pop_back();
        return "Databasfel: " + cause;
    }
    case kAlreadyOpen: return "Ett företag är redan öppnat.";
    case kBadFilter: return "Filtret kan inte tolkas.";
    case kNotFound: return "Posten hittades inte.";
    case kBadCompanyFolder: return "Företagsmappen innehåller inget företag.";
    case kBadSystemFolder: return "Systemmappen finns inte.";
    case kNoSuchTable: return "Tabellen finns inte.";
    case kNoSuchRow: return "Raden finns inte.";
    case kBadValue: return "Värdet kan inte lagras i fältet.";
    case kRecordMissing: return "Posten finns inte längre.";
    case kNotSupported: return "Funktionen stöds inte.";
    case kNoSuchInvoice: return "Fakturan som betalningen gäller finns inte.";
    case kUnnamedField: return "Fältet saknar namn.";
    case kBadDate: return "Datumet kunde inte tolkas.";
    case kNoTimestamp: return "Tabellen saknar tidsstämpel.";
    case kDuplicate: return "Det finns redan en post med samma nyckel.";
    default: return "Fel " + std::to_string(code) + ".";
    }
}

std::string defaultProgramName(int32_t edition)
{
    switch (edition) {
    case 2: return "Visma Administration 1000";
    case 3: return "Visma Administration 500";
    case 4: return "Visma Förening";
    default: return "Visma Administration 2000";
    }
}

} // namespace adkstandin::api::detail
