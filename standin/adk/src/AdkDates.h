#pragma once
// The library's date numbers. A date travels as yyyymmdd (0 = no date); a date-time as
// the seconds since 1970-01-01 00:00:00 on the wall clock, without a time zone (0 = none),
// which covers 1901-12-13 to 2038-01-19. In the database a date is the text "yyyy-mm-dd"
// and a date-time "yyyy-mm-dd hh:nn:ss"; an empty one is NULL.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace adkstandin {

bool IsValidDate(int year, int month, int day);
bool IsValidDateNumber(std::int64_t yyyymmdd);

// "yyyy-mm-dd" for a valid number.
std::string DateText(std::int32_t yyyymmdd);
// Year, month and day in characters 1-4, 6-7 and 9-10 (any separators), or eight digits.
std::optional<std::int32_t> ParseDate(std::string_view text);

std::string DateTimeText(std::int64_t seconds);
// A date as ParseDate, optionally followed by a blank and hh:nn or hh:nn:ss.
std::optional<std::int64_t> ParseDateTime(std::string_view text);
bool FitsDateTimeNumber(std::int64_t seconds);

std::int64_t SecondsFromCivil(int year, int month, int day, int hour, int minute, int second);
// The local wall-clock time now, as a date-time number.
std::int64_t NowSeconds();
// Today's local date as yyyymmdd.
std::int32_t Today();
// yyyymmdd moved by days / by months (the day kept, or the month's last day).
std::int32_t AddDays(std::int32_t yyyymmdd, int days);
std::int32_t AddMonths(std::int32_t yyyymmdd, int months);

} // namespace adkstandin
