#pragma once
// Date-times as the system models them: days since 30 December 1899 (the zero date),
// the fraction being the time of day.
#include "platform/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

using TDateTime = double;

constexpr TDateTime kZeroDate = 0.0;
constexpr double kMsecsPerDay = 86400000.0;

bool IsValidDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
TDateTime EncodeDate(int year, int month, int day);   // raises EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int YearOf(TDateTime dt);

QDate ToQDate(TDateTime dt);
QDateTime ToQDateTime(TDateTime dt);
TDateTime FromQDate(const QDate& d);   // an invalid QDate gives the zero date
TDateTime FromQDateTime(const QDateTime& dt);

// Formatting with the letters of FormatSettings.h; "ddddd" is the short date,
// "tt" the long time, "c" both.
QString FormatDateTime(const QString& format, TDateTime dt, const FormatSettings& fs = formatSettings());
QString DateToStr(TDateTime dt, const FormatSettings& fs = formatSettings());
QString TimeToStr(TDateTime dt, const FormatSettings& fs = formatSettings());
QString DateTimeToStr(TDateTime dt, const FormatSettings& fs = formatSettings());

// Parses a date written with the short date format's order of day, month and year
// and the date separator; a missing year is the current one, two-digit years follow
// the century window.
std::optional<TDateTime> TryStrToDate(const QString& text, const FormatSettings& fs = formatSettings());
TDateTime StrToDate(const QString& text, const FormatSettings& fs = formatSettings()); // raises EConvertError
// A date, a date and a time after a blank, or a time alone (of the zero date).
std::optional<TDateTime> TryStrToDateTime(const QString& text, const FormatSettings& fs = formatSettings());

// The clock. Tests replace it; the default reads the local wall clock.
TDateTime Now();
TDateTime Date();
void SetClock(std::function<TDateTime()> clock);   // empty restores the wall clock

} // namespace platform
