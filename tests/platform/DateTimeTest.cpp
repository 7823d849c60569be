/*
 * Checks the date and time layer against fixed numbers: day serials counted from 1899-12-30,
 * formatting and parsing with format letters, a replaceable clock, and settings built from a
 * QLocale. Each test builds its settings from FormatSettings::swedish() or fromLocale, so none
 * depends on the machine's own locale. Only ClockCanBeReplaced changes global state, and it puts
 * the state back before it ends.
 */
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {
// Encoded while the program starts, possibly before the date library's own statics.
const TDateTime kStaticDate = EncodeDate(2020, 6, 10);
} // namespace

TEST(DateTime, DatesEncodedByStaticInitialisersAreRight)
{
    // 43992 is 43831 for 2020-01-01, plus the 152 days of January to May 2020 (31+29+31+30+31),
    // plus nine more. The constant is built before main, so a different value points to
    // initialisation order.
    EXPECT_EQ(kStaticDate, 43992.0);
}

TEST(DateTime, DaysCountFromTheZeroDate)
{
    // Serial 0 is the zero date, whole days count up from it, and the fraction holds the time of
    // day.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2020, 6, 10), 43992.0);
    // Out-of-range parts make the Try form return false, while EncodeDate throws EConvertError.
    EXPECT_FALSE(TryEncodeDate(2020, 2, 30));
    EXPECT_THROW(EncodeDate(2021, 13, 1), EConvertError);
    int y, m, d;
    // The 0.75 fraction (18:00) is dropped and only the day is decoded.
    DecodeDate(43992.75, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2020, 6, 10));
    EXPECT_EQ(ToQDate(0.0), QDate(1899, 12, 30));
    // An invalid QDate maps to kZeroDate rather than throwing.
    EXPECT_EQ(FromQDate(QDate()), kZeroDate);
}

TEST(DateTime, FormatsWithTheOriginalLetters)
{
    const FormatSettings sv = FormatSettings::swedish();
    const TDateTime dt = EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 8);
    struct Case { const char* fmt; const char* expected; };
    // A '/' in a pattern prints the settings' date separator, so 'd/m yyyy' gives '4-3 2021'. 'mm'
    // after 'hh' means minutes, 'ddddd' and 'tt' expand to the short date and long time formats,
    // and 'zzz' pads 8 ms to three digits.
    const std::vector<Case> cases = {
        {"yyyymmdd", "20210304"}, {"yymmdd", "210304"}, {"yyyymmdd_hhnnss", "20210304_050607"},
        {"ddddd", "2021-03-04"}, {"ddddd tt", "2021-03-04 05:06:07"}, {"hh:mm", "05:06"},
        {"d/m yyyy", "4-3 2021"}, {"'kl' h", "kl 5"}, {"zzz", "008"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), dt, sv), QString::fromUtf8(c.expected)) << c.fmt;
}

TEST(DateTime, ParsesShortDatesInTheLocalesOrder)
{
    const FormatSettings sv = FormatSettings::swedish();
    // Parsing follows the order of shortDateFormat.
    EXPECT_EQ(StrToDate(QStringLiteral("2021-03-04"), sv), EncodeDate(2021, 3, 4));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2021-02-30"), sv));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("igår"), sv));
    FormatSettings us = sv;
    us.shortDateFormat = QStringLiteral("m/d/yyyy");
    us.dateSeparator = QLatin1Char('/');
    // With m/d order, the text 3/4 reads as month 3, day 4.
    EXPECT_EQ(StrToDate(QStringLiteral("3/4/2021"), us), EncodeDate(2021, 3, 4));
    FormatSettings c = sv;
    c.shortDateFormat = QStringLiteral("d mmm yyyy");
    c.dateSeparator = QLatin1Char(' ');
    c.shortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The month text is matched against shortMonthNames.
    EXPECT_EQ(StrToDate(QStringLiteral("4 Mar 2021"), c), EncodeDate(2021, 3, 4));
    EXPECT_EQ(*TryStrToDateTime(QStringLiteral("2021-03-04 10:20:30"), sv),
              EncodeDate(2021, 3, 4) + EncodeTime(10, 20, 30, 0));
}

TEST(DateTime, DateTimeTextsReadBackWhatTheFormattersWrite)
{
    const FormatSettings sv = FormatSettings::swedish();
    struct Case { const char* text; std::optional<TDateTime> expected; };
    // Blanks around the text are trimmed. Hour 24, hour 25, a fourth time part and non-digits all
    // make the parse fail rather than wrap or truncate.
    const std::vector<Case> cases = {
        {"2021-03-04", EncodeDate(2021, 3, 4)},
        {"2021-03-04 10:20", EncodeDate(2021, 3, 4) + EncodeTime(10, 20, 0, 0)},
        {"10:20:30", EncodeTime(10, 20, 30, 0)},   // TimeToStr of a time field
        {" 07:05 ", EncodeTime(7, 5, 0, 0)},
        {"24:00", std::nullopt},
        {"10:20:30:40", std::nullopt},
        {"2021-03-04 25:00", std::nullopt},
        {"10:xx", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), sv), c.expected) << c.text;
    const TDateTime t = EncodeTime(13, 45, 0, 0);
    // Whatever TimeToStr writes must parse back to the same value.
    EXPECT_EQ(TryStrToDateTime(TimeToStr(t, sv), sv), t);
}

TEST(DateTime, ClockCanBeReplaced)
{
    // The clock returns noon on 2 January 2020, and Date() drops the 0.5.
    SetClock([] { return EncodeDate(2020, 1, 2) + 0.5; });
    EXPECT_EQ(Date(), EncodeDate(2020, 1, 2));
    // An empty function restores the system clock for the tests that follow.
    SetClock({});
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(FormatSettings, QtPatternsBecomeTheOriginalLetters)
{
    // Qt's MM becomes mm, its minute mm becomes nn, HH becomes hh, the time-zone letter t is
    // dropped with its blank, and AP becomes ampm.
    EXPECT_EQ(QtPatternToDelphi(QStringLiteral("yyyy-MM-dd")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(QtPatternToDelphi(QStringLiteral("HH:mm:ss t")), QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(QtPatternToDelphi(QStringLiteral("h:mm AP")), QStringLiteral("h:nn ampm"));
}

TEST(FormatSettings, PlainCLocaleGivesTheSwedishSettingsOthersTheirOwn)
{
    const TDateTime day = EncodeDate(2026, 12, 12);
    // The log's amounts ("# ##0.00": a literal blank) and amounts with the thousands
    // separator.
    const struct {
        const char* locale;
        const char* date;
        const char* logAmount;
        const char* amount;
    } cases[] = {
        {"C", "2026-12-12", "2 968,75", "2\u00A0968,75"},
        {"POSIX", "2026-12-12", "2 968,75", "2\u00A0968,75"},
        {"C.UTF-8", "2026-12-12", "2 968,75", "2\u00A0968,75"},
        {"sv_SE", "2026-12-12", "2 968,75", "2\u00A0968,75"},
        {"en_US", "12/12/26", "2 968.75", "2,968.75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // C, POSIX and C.UTF-8 fall back to the Swedish settings, the same as sv_SE, while en_US
        // keeps its own. A ',' in the pattern asks for the locale's thousands separator, which for
        // Swedish is a no-break space.
        const FormatSettings fs = FormatSettings::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(DateToStr(day, fs), QString::fromUtf8(c.date));
        EXPECT_EQ(StrToDate(QString::fromUtf8(c.date), fs), day);
        EXPECT_EQ(FormatFloat(QStringLiteral("# ##0.00"), 2968.75, fs), QString::fromUtf8(c.logAmount));
        EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 2968.75, fs), QString::fromUtf8(c.amount));
    }
}
