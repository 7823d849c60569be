/*
 * Tests the date-entry parser. StringToDateCurrent fills a partly typed date from a given current
 * date, and StringToDate also places the result inside a start–end window. FixedClock installs
 * Swedish format settings and a clock fixed at 4 March 2021 09:30, so cases that fall back to
 * today have a known answer. TearDown hands SetClock an empty function again. An impossible date
 * must raise EConvertError without the "StringToDate" prefix, while an empty window raises an
 * Exception carrying that prefix and the inputs.
 */
#include "foundation/DateUtil.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace foundation;

namespace {
struct FixedClock : ::testing::Test {
    // A member rather than a local, so the lambda set in SetUp reads it through this and the cases
    // can compare against it.
    TDateTime today = EncodeDate(2021, 3, 4);
    void SetUp() override
    {
        setFormatSettings(FormatSettings::swedish());
        // The clock adds 09:30 to today, so expecting a bare today shows that the parser drops the
        // time of day.
        SetClock([this] { return today + EncodeTime(9, 30, 0, 0); });
    }
    void TearDown() override { SetClock({}); }
};
} // namespace

TEST_F(FixedClock, ShortDatesFilledFromTheCurrentDate)
{
    const TDateTime current = EncodeDate(2020, 6, 10) + EncodeTime(14, 0, 0, 0);
    // Two digits give the day, four give month and day, six give year, month and day. Two-digit
    // years up to 49 land in the 2000s and from 50 in the 1900s: 491231 gives 2049-12-31 and
    // 500101 gives 1950-01-01. The current date carries 14:00, yet every expected result here is a
    // whole day.
    const std::pair<QString, TDateTime> cases[] = {
        {"15", EncodeDate(2020, 6, 15)},
        {"0105", EncodeDate(2020, 1, 5)},
        {"491231", EncodeDate(2049, 12, 31)},
        {"500101", EncodeDate(1950, 1, 1)},
        {"000229", EncodeDate(2000, 2, 29)},
        {"", today},                        // nothing typed: today, not the current date
        {"nonsense", today},
        {"2020-07-01", EncodeDate(2020, 7, 1)}, // the locale's short date
        {"xx", EncodeDate(2020, 6, 10)},    // a part that is no number keeps the current one
        {"12xx", EncodeDate(2020, 12, 10)},
        {" 7", EncodeDate(2020, 6, 7)},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StringToDateCurrent(text, current), expected) << text.toStdString();
}

TEST_F(FixedClock, ImpossibleDateRaisesTheConversionError)
{
    const TDateTime current = EncodeDate(2020, 6, 10);
    // Each text is impossible: 30 February, month 13, day 0, day 0 of January, and 29 February
    // 2021, which is no leap year.
    for (const char* text : {"0230", "1301", "00", "0100", "210229"}) {
        try {
            StringToDateCurrent(text, current);
            ADD_FAILURE() << text << " was accepted";
        } catch (const EConvertError& e) {
            // The missing prefix is what separates a date error from the window error.
            EXPECT_FALSE(e.message().startsWith("StringToDate")) << text;
        }
    }
}

TEST_F(FixedClock, WindowMovesTheDateIntoTheStartOrEndYear)
{
    // The window runs from 1 December 2020 to 31 January 2021, so it spans a change of year.
    const TDateTime start = EncodeDate(2020, 12, 1), current = EncodeDate(2020, 12, 15);
    const TDateTime endNextYear = EncodeDate(2021, 1, 31);
    // 2020-01-05 falls before the start, so the end's year 2021 is tried and kept.
    EXPECT_EQ(StringToDate("0105", start, current, endNextYear), EncodeDate(2021, 1, 5));
    EXPECT_EQ(StringToDate("1130", start, current, endNextYear), EncodeDate(2021, 11, 30)); // end only lends its year
    // 2020-12-01 equals the start, so it stays in the start year.
    EXPECT_EQ(StringToDate("1201", start, current, endNextYear), EncodeDate(2020, 12, 1));
    // A lone day takes its month and year from the current date, giving 2020-12-20.
    EXPECT_EQ(StringToDate("20", start, current, endNextYear), EncodeDate(2020, 12, 20));

    // The start's time of day counts: midnight of the start day lies before it.
    const TDateTime noonStart = start + EncodeTime(12, 0, 0, 0);
    EXPECT_EQ(StringToDate("1201", noonStart, current, endNextYear), EncodeDate(2021, 12, 1));

    // A 29 February that the year tried lacks is the date error: neither a skip to the
    // end's year nor the window's message.
    for (const auto& [startDay, endDay] : {std::pair{EncodeDate(2021, 1, 1), EncodeDate(2024, 12, 31)},
                                           std::pair{EncodeDate(2020, 12, 1), EncodeDate(2021, 1, 31)}}) {
        try {
            StringToDate("0229", startDay, EncodeDate(2020, 12, 15), endDay);
            ADD_FAILURE() << "29 February was moved";
        } catch (const EConvertError& e) {
            EXPECT_FALSE(e.message().startsWith("StringToDate"));
        }
    }

    // The start year is tried before the end year.
    EXPECT_EQ(StringToDate("1220", start, EncodeDate(2019, 12, 30), endNextYear), EncodeDate(2020, 12, 20));
}

TEST_F(FixedClock, NoDateInsideTheWindowRaisesTheExplainedMessage)
{
    // Start and end share the year 2020, so only 2020-11-30 is tried, and it falls before the
    // start. The start's 08:15 is printed in the message, and the whole-day dates print without a
    // time.
    const TDateTime start = EncodeDate(2020, 12, 1) + EncodeTime(8, 15, 0, 0);
    const TDateTime current = EncodeDate(2020, 12, 15), end = EncodeDate(2020, 12, 31);
    try {
        StringToDate("1130", start, current, end);
        FAIL() << "no error";
    } catch (const EConvertError&) {
        FAIL() << "conversion error instead of the window message";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(
            "StringToDate: Det går inte att få fram ett vettigt datum med de parametrar som skickats med.\r\n"
            "\r\n"
            "Text: 1130\r\n"
            "Startdatum: 2020-12-01 08:15:00\r\n"
            "Aktuellt datum: 2020-12-15\r\n"
            "Slutdatum: 2020-12-31"));
    }

}
