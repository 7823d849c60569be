/*
 * Checks Format's placeholders, FormatFloat's patterns and the float-to-text conversions under
 * Swedish settings with a decimal comma. Most cases use plainSv, which swaps the thousands
 * separator for an ordinary blank so expected strings can be typed plainly.
 */
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
const FormatSettings kSv = FormatSettings::swedish();
FormatSettings plainSv()
{
    FormatSettings fs = FormatSettings::swedish();
    fs.thousandSeparator = QLatin1Char(' ');
    return fs;
}
} // namespace

TEST(Format, PlaceholdersTakeTheirArguments)
{
    struct Case { const char* fmt; FmtArgs args; const char* expected; };
    // Rounding goes half away from zero on the decimal value, so 2.675 gives 2,68 even though its
    // double lies just below it. '%f' defaults to two decimals, '%n' groups digits, '%*d' takes
    // width 4 from the first argument, and '%1:s' picks an argument by index.
    const std::vector<Case> cases = {
        {"%s och %s", {"a", "b"}, "a och b"},
        {"%S", {"versal typ"}, "versal typ"},
        {"Faktura %d", {42}, "Faktura 42"},
        {"%D", {-7}, "-7"},
        {"%.3d", {5}, "005"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%*d", {4, 7}, "   7"},
        {"%.2f", {2.675}, "2,68"},
        {"%.2f", {-0.125}, "-0,13"},
        {"%.0f", {0.4}, "0"},
        {"%f", {1.5}, "1,50"},
        {"%n", {1234567.891}, "1 234 567,89"},
        {"%x", {255}, "FF"},
        {"%.3s", {"abcdef"}, "abc"},
        {"100%%", {}, "100%"},
        {"%d", {qint64(9000000000LL)}, "9000000000"},
    };
    const FormatSettings fs = plainSv();
    for (const auto& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.fmt), c.args, fs), QString::fromUtf8(c.expected)) << c.fmt;
}

TEST(Format, MismatchedOrMissingArgumentsRaise)
{
    struct Case { const char* fmt; FmtArgs args; };
    const std::vector<Case> cases = {
        {"%d", {"text"}}, {"%s", {5}}, {"%f", {5}}, {"%d", {1.5}}, {"%s", {true}},
        {"%s %s", {"one"}}, {"%", {}}, {"%q", {1}}, {"%d", {}},
    };
    // Each case is a type mismatch, too few arguments, a lone '%' or an unknown letter, and every
    // one throws EConvertError.
    for (const auto& c : cases)
        EXPECT_THROW(Format(QString::fromUtf8(c.fmt), c.args, kSv), EConvertError) << c.fmt;
}

TEST(FormatFloat, PatternsOfTheLogAndTheFiles)
{
    struct Case { const char* pattern; double value; const char* expected; };
    // The literal blank keeps its one place: 12.5 gets a leading blank, and any extra digits go
    // before it, as in '1234 567,89'. A second section formats negatives without their sign, a
    // third formats zero, and -0.001 rounds to '0,00' with no minus.
    const std::vector<Case> cases = {
        {"# ##0.00", 1234.5, "1 234,50"},
        {"# ##0.00", 12.5, " 12,50"},
        {"# ##0.00", 0.0, " 0,00"},
        {"# ##0.00", 1234567.891, "1234 567,89"},
        {"# ##0.00", -1234.5, "-1 234,50"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.125, "0,13"},
        {"0.##", 1.0, "1"},
        {"0.##", 1.5, "1,5"},
        {"#,##0.00", 1234567.5, "1 234 567,50"},
        {"0", 0.5, "1"},
        {"000", 7, "007"},
        {"0.00;(0.00)", -3.5, "(3,50)"},
        {"0.00;-0.00;'noll'", 0.0, "noll"},
        {"0.00", -0.001, "0,00"},
        {"'kr' 0", 5, "kr 5"},
    };
    const FormatSettings fs = plainSv();
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, fs), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
}

TEST(FloatText, ReadsAndWritesWithTheDecimalSeparator)
{
    EXPECT_EQ(FloatToStr(1.5, kSv), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToStr(100, kSv), QStringLiteral("100"));
    EXPECT_EQ(FloatToStr(0.1 + 0.2, kSv), QStringLiteral("0,3"));
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,25"), kSv), 1.25);
    // Only the comma counts as the decimal separator.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.25"), kSv));
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("12ab"), kSv));
    EXPECT_THROW(StrToFloat(QString(), kSv), EConvertError);
}
