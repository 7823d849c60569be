#include "platform/DateTime.h"
#include "foundation/OrgNoUtil.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(OrgNoUtil, CheckDigit)
{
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
        bool validate, withDash;
        QString expected;
    };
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
    platform::SetClock([] { return platform::EncodeDate(2024, 5, 1); });
    struct Case {
        QString text;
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
    platform::SetClock({});
}
