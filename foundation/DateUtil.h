#pragma once
// Short dates as a user types them: a day, a month and day, a six-digit date or a date
// in the locale's short format, optionally kept inside a window of dates.
#include "platform/DateTime.h"

#include <QString>

namespace foundation {

// Reads Text by its length, filling what it leaves out from CurrentDate:
//   2 characters  "dd"       day of CurrentDate's month and year
//   4 characters  "mmdd"     month and day in CurrentDate's year
//   6 characters  "yymmdd"   00-49 are 2000-2049, 50-99 are 1950-1999
//   otherwise                the locale's short date format; today when it does not parse
// A part that is no integer keeps CurrentDate's value. The result has no time of day.
// An impossible date raises platform::EConvertError. When the date lies before StartDate
// (time of day included), the same month and day are tried in StartDate's year and then
// in EndDate's year; when neither reaches StartDate, platform::Exception is raised.
platform::TDateTime StringToDate(const QString& Text, platform::TDateTime StartDate,
                                 platform::TDateTime CurrentDate, platform::TDateTime EndDate);

// StringToDate without a window.
platform::TDateTime StringToDateCurrent(const QString& Text, platform::TDateTime CurrentDate);

} // namespace foundation
