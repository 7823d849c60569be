/*
 * Turns typed short dates into TDateTime values. StringToDate fills the parts the text leaves out
 * from CurrentDate through takeInt, then moves a date that falls before StartDate into StartDate's
 * year or EndDate's year.
 */
#include "foundation/DateUtil.h"

#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace foundation {

using platform::TDateTime;

namespace {
void takeInt(const QString& text, qsizetype from, qsizetype count, int& into)
{
    // A part that is not an integer leaves into unchanged, so CurrentDate's part stays.
    if (auto v = platform::TryStrToInt(platform::Copy(text, from, count)))
        into = *v;
}
} // namespace

TDateTime StringToDate(const QString& Text, TDateTime StartDate, TDateTime CurrentDate, TDateTime EndDate)
{
    int startY, startM, startD, endY, endM, endD, y, m, d;
    platform::DecodeDate(StartDate, startY, startM, startD);
    platform::DecodeDate(EndDate, endY, endM, endD);
    platform::DecodeDate(CurrentDate, y, m, d);

    switch (Text.size()) {
    case 2:
        takeInt(Text, 1, 2, d);
        break;
    case 4:
        takeInt(Text, 1, 2, m);
        takeInt(Text, 3, 2, d);
        break;
    case 6:
        takeInt(Text, 1, 2, y);
        takeInt(Text, 3, 2, m);
        takeInt(Text, 5, 2, d);
        break;
    default: {
        const auto parsed = platform::TryStrToDate(Text);
        platform::DecodeDate(parsed ? *parsed : platform::Date(), y, m, d);
        break;
    }
    }
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    if (y < 100)
        y += y >= 50 ? 1900 : 2000;

    TDateTime result = platform::EncodeDate(y, m, d);
    // Example: CurrentDate 2023-06-01, window 2023-11-01 to 2024-10-31, Text "0115" gives
    // 2023-01-15, which is before the start. StartDate's year gives the same date, and EndDate's
    // year gives 2024-01-15, which is kept.
    if (result < StartDate) {
        // A month and day that do not exist in the year tried (29 February) raise the
        // date error: the user typed a day that the window cannot hold.
        for (int year : {startY, endY}) {
            result = platform::EncodeDate(year, m, d);
            if (result >= StartDate)
                break;
        }
        if (result < StartDate)
            throw platform::Exception(platform::Format(
                QStringLiteral("StringToDate: Det går inte att få fram ett vettigt datum med de parametrar som skickats med."
                               "\r\n\r\nText: %s\r\nStartdatum: %s\r\nAktuellt datum: %s\r\nSlutdatum: %s"),
                {Text, platform::DateTimeToStr(StartDate), platform::DateTimeToStr(CurrentDate),
                 platform::DateTimeToStr(EndDate)}));
    }
    return result;
}

TDateTime StringToDateCurrent(const QString& Text, TDateTime CurrentDate)
{
    return StringToDate(Text, platform::kZeroDate, CurrentDate, platform::kZeroDate);
}

} // namespace foundation
