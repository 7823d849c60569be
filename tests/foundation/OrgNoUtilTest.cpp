/*
 * Table-driven tests for the identity-number helpers: check-digit validation, ten-digit and
 * century formatting, a normalised key, equality across forms, and bankgiro parsing. Each table
 * pairs an input with its expected result, and the failure message repeats the input so a broken
 * row is easy to find. CenturyForms replaces the platform clock with a fixed day and restores it
 * at the end, because the century chosen for a two-digit year depends on the current year. Rows
 * holding a full-width digit check that only ASCII digits are accepted.
 */
#include "platform/DateTime.h"
#include "foundation/OrgNoUtil.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(OrgNoUtil, CheckDigit)
{
    // Ten or twelve digits, with or without a dash and surrounding whitespace, are valid when the
    // check digit fits; empty text and a lone dash also count as valid, so an unset field passes.
    const std::pair<QString, bool> cases[] = {
        {"1212121212", true},
        {"121212-1212", true},
        {"191212121212", true},
        {"201212121212", true},
        {"001212121212", true},
        {"19121212-1212", true},
        {" 1212121212\t", true},
        {"5560360793", true},
        {"556036-0793", true},
        {"1212121213", false},
        {"211212121212", false},   // no such century
        {"", true},
        {"-", true},
        {"12121212121", false},   // eleven digits
        {"121212121", false},
        {"12121212a2", false},
        {"1212121212121", false},
        {QString::fromUtf8("121212１212"), false}, // a digit that is no ASCII digit
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidOrgNo(text), valid) << text.toStdString();
}

TEST(OrgNoUtil, TenDigitForms)
{
    struct Case {
        QString text;
        // validate turns a bad check digit into empty output, and withDash puts a dash before the
        // last four digits.
        bool validate, withDash;
        QString expected;
    };
    // Text that is not a ten- or twelve-digit number, such as 12345, comes back unchanged.
    const Case cases[] = {
        {"191212121212", false, true, "121212-1212"},
        {"191212121212", false, false, "1212121212"},
        {"121212-1212", false, false, "121212-1212"},  // a dash in place is kept
        {"19121212-1212", false, false, "121212-1212"},
        {"1212121212", false, true, "121212-1212"},
        {"1212121213", true, true, ""},
        {"1212121213", false, true, "121212-1213"},
        {"12345", false, true, "12345"},
        {"", true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOrgNo(c.text, c.validate, c.withDash), c.expected) << c.text.toStdString();
}

TEST(OrgNoUtil, CenturyForms)
{
    // The clock is pinned to a fixed day, so the century choice below does not depend on when the
    // test runs.
    platform::SetClock([] { return platform::EncodeDate(2024, 5, 1); });
    struct Case {
        QString text;
        // yearsBack moves the cut-off back from the current year, and a two-digit year strictly
        // before the cut-off gets "20", otherwise "19"; for example, 12 with yearsBack 20 gives a
        // cut-off of 2004, and 2012 is not before it, so the result is 1912.
        int yearsBack;
        bool validate;
        QString expected;
    };
    const Case cases[] = {
        {"191212121212", 0, true, "19121212-1212"},
        {"19121212-1212", 0, true, "19121212-1212"},
        {"1212121212", 0, true, "201212121212"},    // 2012 lies before 2024
        {"121212-1212", 0, true, "20121212-1212"},
        {"1212121212", 20, false, "191212121212"},  // 2012 is not before 2004
        {"2401011234", 0, false, "192401011234"},   // the current year's YY gets "19"
        {"2301011234", 0, false, "202301011234"},
        {"5560360793", 0, true, "005560360793"},    // month digits above 12: an organisation
        {"1212121213", 0, true, ""},
        {"", 0, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOrgNoWithCentury(c.text, c.yearsBack, c.validate), c.expected) << c.text.toStdString();
    // Restores the real clock so later tests see the actual time.
    platform::SetClock({});
}

TEST(OrgNoUtil, EveryFormOfANumberHasOneKey)
{
    // OrgNoKey reduces every accepted form to its last ten digits; a plus sign is accepted only in
    // the ten-digit form, and any malformed text gives an empty key.
    const std::pair<QString, QString> cases[] = {
        {"6412239391", "6412239391"},
        {"641223-9391", "6412239391"},
        {"196412239391", "6412239391"},
        {"19641223-9391", "6412239391"},
        {" 19641223-9391 ", "6412239391"},
        {"556036-0793", "5560360793"},
        {"16556328-6946", "5563286946"},
        {"641223+9391", "6412239391"},   // a person of a hundred years or more
        {"19641223+9391", ""},
        {"", ""},
        {"64122-39391", ""},          // a dash that stands after no date
        {"64122393911", ""},
        {"641223939", ""},
        {"64122393a1", ""},
        {"1964-1223-9391", ""},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(OrgNoKey(text), key) << text.toStdString();
}

TEST(OrgNoUtil, TwoFormsAreOnePersonWhenTheirDigitsAndAnyTwoCenturiesAgree)
{
    // A ten-digit form matches any century, and "16" or "00" before an organisation number, or
    // "00" before a person's, is not treated as a century; only two real centuries that differ
    // keep two forms apart.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"840127-8711", "198401278711", true},
        {"8401278711", "19840127-8711", true},
        {"840127+8711", "198401278711", true},
        {"19840127-8711", "198401278711", true},
        {"19840127-8711", "20840127-8711", false},   // born a century apart
        {"16556328-6946", "005563286946", true},     // an organisation: "16" and "00" are no century
        {"165563286946", "5563286946", true},
        {"19556328-6946", "005563286946", true},
        {"008401278711", "198401278711", true},      // nor is "00" before a person's number
        {"840127-8711", "840127-8712", false},
        {"", "", false},
        {"hej", "hej", false},
    };
    // Each pair is checked in both orders, so SameOrgNo must give the same answer either way.
    for (const auto& c : cases) {
        EXPECT_EQ(SameOrgNo(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same) << c.a << " " << c.b;
        EXPECT_EQ(SameOrgNo(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), c.same) << c.b << " " << c.a;
    }
}

TEST(OrgNoUtil, BankgiroNumbers)
{
    // digits is what BankgiroNoDigits should return once dashes and spaces are dropped: seven or
    // eight ASCII digits.
    struct Case {
        QString text;
        QString digits;   // empty: no bankgiro number
        bool checkDigit;
    };
    const Case cases[] = {
        {"5050-1055", "50501055", true},
        {"123-4566", "1234566", true},
        {"123-4567", "1234567", false},
        {"5555-5555", "55555555", false},
        {" 50 50-10 55 ", "50501055", true},
        {"50501055", "50501055", true},
        {"12ab-x", "", false},
        {"123456", "", false},          // six digits
        {"123456789", "", false},       // nine
        {"", "", false},
        {"123-4566.", "", false},
        {QString::fromUtf8("123-456６"), "", false},   // a digit that is no ASCII digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(BankgiroNoDigits(c.text), c.digits);
        // The check digit is tested only for rows that parse, since an empty result has nothing to
        // check.
        if (!c.digits.isEmpty()) {
            EXPECT_EQ(HasMod10CheckDigit(c.digits), c.checkDigit);
        }
    }
    // Empty text and text with a non-digit fail the check on their own.
    EXPECT_FALSE(HasMod10CheckDigit(""));
    EXPECT_FALSE(HasMod10CheckDigit("12a"));
}
