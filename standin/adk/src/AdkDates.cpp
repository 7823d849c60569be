/*
 * Dates are yyyymmdd integers and date-times are seconds since 1970-01-01 in the local wall clock,
 * with no time zone applied. Parsing takes eight digits or four-two-two digits with any non-digit
 * separators, then for date-times an optional time. Day counts use the proleptic Gregorian
 * calendar with 400-year eras of 146097 days, which lets AddDays, DateTimeText and
 * SecondsFromCivil convert both ways.
 */
#include "standin/adk/src/AdkDates.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>

namespace adkstandin {

namespace {
int daysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // The inverse of daysFromCivil: 0 gives 1970-01-01, and the era is floored so negative counts
    // work.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

// Reads n digits at at into out; false if the text is too short or a character is no digit.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out)
{
    if (at + n > s.size())
        return false;
    out = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
        out = out * 10 + (s[k] - '0');
    }
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Parses the date part and tells where it ended.
std::optional<std::int32_t> parseDatePart(std::string_view s, std::size_t& end)
{
    int y, m, d;
    // Eight digits not followed by a ninth read as yyyymmdd; otherwise "1999-12-31", "1999/12/31"
    // or "1999.12.31" are read, any non-digit separating. The size test comes first so s[4] and
    // s[7] exist.
    if (digits(s, 0, 8, y) && (s.size() == 8 || !std::isdigit(static_cast<unsigned char>(s[8])))) {
        m = (y / 100) % 100;
        d = y % 100;
        y /= 10000;
        end = 8;
    } else if (digits(s, 0, 4, y) && s.size() >= 10 && !std::isdigit(static_cast<unsigned char>(s[4]))
               && digits(s, 5, 2, m) && !std::isdigit(static_cast<unsigned char>(s[7])) && digits(s, 8, 2, d)) {
        end = 10;
    } else {
        return std::nullopt;
    }
    // Each shape is range-checked, so "19990230" is refused.
    if (!IsValidDate(y, m, d))
        return std::nullopt;
    return y * 10000 + m * 100 + d;
}
} // namespace

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

bool IsValidDateNumber(std::int64_t v)
{
    return v > 0 && v <= 99991231 && IsValidDate(int(v / 10000), int(v / 100 % 100), int(v % 100));
}

std::string DateText(std::int32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v / 10000, v / 100 % 100, v % 100);
    return buf;
}

std::optional<std::int32_t> ParseDate(std::string_view text)
{
    const std::string_view s = trimmed(text);
    std::size_t end = 0;
    auto v = parseDatePart(s, end);
    // A date text must hold nothing after the date but blanks, which trimming removed.
    if (!v || end != s.size())
        return std::nullopt;
    return v;
}

std::int64_t SecondsFromCivil(int year, int month, int day, int hour, int minute, int second)
{
    return daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string DateTimeText(std::int64_t seconds)
{
    // Division truncates towards zero, so a negative rest is moved up a day: -1 gives 1969-12-31
    // 23:59:59.
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, int(rest / 3600), int(rest / 60 % 60),
                  int(rest % 60));
    return buf;
}

std::optional<std::int64_t> ParseDateTime(std::string_view text)
{
    const std::string_view s = trimmed(text);
    std::size_t end = 0;
    const auto date = parseDatePart(s, end);
    if (!date)
        return std::nullopt;
    int h = 0, n = 0, sec = 0;
    if (end < s.size()) {
        // a 'T' as ISO writes it, or blanks
        std::size_t at = end;
        if (s[at] == 'T')
            ++at;
        else
            while (at < s.size() && s[at] == ' ')
                ++at;
        // A 'T' or at least one blank must follow the date, then hh:mm; the size test makes s[at +
        // 2] safe, so "1999-12-31T23:59" passes and "19991231x" does not.
        if (at == end || !digits(s, at, 2, h) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(s, at + 3, 2, n))
            return std::nullopt;
        at += 5;
        if (at < s.size()) {
            if (s[at] != ':' || !digits(s, at + 1, 2, sec))
                return std::nullopt;
            at += 3;
        }
        // Seconds are optional; the hour may reach 23 and minutes and seconds 59.
        if (at != s.size() || h > 23 || n > 59 || sec > 59)
            return std::nullopt;
    }
    return SecondsFromCivil(*date / 10000, *date / 100 % 100, *date % 100, h, n, sec);
}

bool FitsDateTimeNumber(std::int64_t seconds)
{
    return seconds >= INT32_MIN && seconds <= INT32_MAX;
}

std::int64_t NowSeconds()
{
    // Takes the local broken-down time as if it were UTC, so the value matches what ParseDateTime
    // gives for the same wall-clock text.
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return SecondsFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

std::int32_t Today()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

std::int32_t AddDays(std::int32_t v, int days)
{
    int y, m, d;
    // Goes through the day count, so 19991231 plus 1 gives 20000101 and negative days also work.
    civilFromDays(daysFromCivil(v / 10000, unsigned(v / 100 % 100), unsigned(v % 100)) + days, y, m, d);
    return y * 10000 + m * 100 + d;
}

std::int32_t AddMonths(std::int32_t v, int months)
{
    // Counts months from year 0, then clamps the day: 20000131 plus 1 month gives total 24001,
    // year 2000, month 2 and day min(31, 29) = 29.
    int total = (v / 10000) * 12 + (v / 100 % 100 - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    const int d = std::min(v % 100, daysInMonth(y, m));
    return y * 10000 + m * 100 + d;
}

} // namespace adkstandin
