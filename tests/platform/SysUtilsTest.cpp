/*
 * Checks the platform string, number, amount and trim helpers against fixed expectations:
 * one-based clamped substrings, integer parsing with signs, hex prefixes and 64-bit limits,
 * Swedish EConvertError texts that quote the input, kronor-to-öre rounding with saturation at the
 * qint64 ends, and trimming of blanks and control characters.
 */
#include "platform/SysUtils.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace platform;

TEST(Copy, ClampsLikeTheOriginalAtTheEdges)
{
    // Copy takes a one-based start and a count. A start of 0 is lifted to 1, and a count past the
    // end stops at the last character, so (5, 10) gives "ef". A start past the length, or a count
    // of zero or less, gives an empty string.
    const QString s = QStringLiteral("abcdef");
    EXPECT_EQ(Copy(s, 1, 3), QStringLiteral("abc"));
    EXPECT_EQ(Copy(s, 0, 3), QStringLiteral("abc"));
    EXPECT_EQ(Copy(s, 5, 10), QStringLiteral("ef"));
    EXPECT_EQ(Copy(s, 7, 1), QString());
    EXPECT_EQ(Copy(s, 3, 0), QString());
    EXPECT_EQ(Copy(s, 3, -1), QString());
    // Columns takes inclusive one-based first and last positions: 2..4 gives "bcd" and a last of 9
    // is cut to 6. A first after the last, or past the length, gives empty.
    EXPECT_EQ(Columns(s, 2, 4), QStringLiteral("bcd"));
    EXPECT_EQ(Columns(s, 6, 9), QStringLiteral("f"));
    EXPECT_EQ(Columns(s, 7, 9), QString());
    EXPECT_EQ(Columns(s, 4, 3), QString());
}

TEST(StrToInt, AcceptsWhatTheOriginalAccepts)
{
    struct Case { const char* text; std::optional<qint64> value; };
    // Leading blanks are skipped, but a trailing blank rejects the text. Both $ and 0x mark hex,
    // so $1F and 0x1f give 31. The 64-bit maximum parses while one more fails, and the minimum
    // parses with its sign.
    const std::vector<Case> cases = {
        {"12", 12}, {"  12", 12}, {"-5", -5}, {"+5", 5}, {"$1F", 31}, {"0x1f", 31},
        {"12ab", std::nullopt}, {"12 ", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt64(QString::fromUtf8(c.text)), c.value) << c.text;
    // 2147483648 is one past the 32-bit maximum, so TryStrToInt rejects text that TryStrToInt64
    // accepts.
    EXPECT_EQ(TryStrToInt(QStringLiteral("2147483648")), std::nullopt);
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), -1), -1);
    EXPECT_THROW(StrToInt(QStringLiteral("abc")), EConvertError);
}

// What a user typed reaches an error box with these texts: Swedish, naming the text.
TEST(ConversionErrors, NameTheTextInSwedish)
{
    const FormatSettings sv = FormatSettings::swedish();
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[] { StrToInt(QStringLiteral("abc")); }, "'abc' är inte ett giltigt heltal"},
        {[] { StrToInt64(QStringLiteral("12ab")); }, "'12ab' är inte ett giltigt heltal"},
        {[&] { StrToFloat(QStringLiteral("1.5"), sv); }, "'1.5' är inte ett giltigt decimaltal"},
        {[&] { StrToDate(QStringLiteral("2026-02-30"), sv); }, "'2026-02-30' är inte ett giltigt datum"},
        {[] { EncodeDate(2026, 2, 30); }, "2026-2-30 är inget giltigt datum"},
    };
    // Each conversion must throw. Reaching ADD_FAILURE means it returned, and the expected message
    // is printed to show which case it was.
    for (const auto& [convert, message] : cases) {
        try {
            convert();
            ADD_FAILURE() << message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
}

TEST(Amounts, KronorToOreRoundsDecimalHalvesToEven)
{
    struct Case { double kronor; qint64 ore; };
    // 2.675 is stored as slightly less than 2.675, yet 268 is expected, so halves are judged on
    // the decimal digits and go to the even öre: 0.125 gives 12, 0.135 gives 14 and 2.665 gives
    // 266. 0.1 + 0.2 is 0.30000000000000004 and still gives 30, while 21474836.48 needs more than
    // 32 bits.
    const std::vector<Case> cases = {
        {0.125, 12}, {0.135, 14}, {2.675, 268}, {2.665, 266}, {1234.5, 123450},
        {1.005, 100}, {1.015, 102}, {-0.125, -12}, {-2.675, -268}, {0.0, 0},
        {21474836.48, 2147483648LL}, {0.1 + 0.2, 30}, {99999999.99, 9999999999LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KronorToOre(c.kronor), c.ore) << c.kronor;
    // Far beyond any field: the end of the range, never digits that overflowed.
    EXPECT_EQ(KronorToOre(1.3e17), std::numeric_limits<qint64>::max());
    EXPECT_EQ(KronorToOre(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(KronorToOre(std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
    // Whole halves also go to even: 0.5 drops to 0, 1.5 rises to 2 and -2.5 moves toward zero to
    // -2.
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

TEST(Trim, RemovesBlanksAndControlCharacters)
{
    // Tab, carriage return and line feed are stripped along with spaces, while the blank between a
    // and b stays.
    EXPECT_EQ(Trim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimRight(QStringLiteral(" a ")), QStringLiteral(" a"));
    EXPECT_EQ(TrimLeft(QStringLiteral(" a ")), QStringLiteral("a "));
}
