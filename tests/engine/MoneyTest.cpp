// Whole öre: the one conversion from kronor, its refusals, and the even split of an
// amount into recurring payments.
#include "engine/BGCMoney.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using bgc::TOre;

TEST(Money, KronorBecomeOreAsTheyPrintHalvesToEven)
{
    struct Case { double kronor; qint64 ore; };
    const std::vector<Case> cases = {
        {0.125, 12}, {0.135, 14}, {2.675, 268}, {2.665, 266}, {-2.675, -268}, {0.1 + 0.2, 30},
        {1234.5, 123450}, {0, 0}, {9999999999999.99, 999999999999999LL},
        // Beyond the twelve columns of a record: refused by the record, not here.
        {10000000000.0, 1000000000000LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TOre::FromKronor(c.kronor), TOre(c.ore)) << c.kronor;
}

TEST(Money, AValueThatIsNoAmountIsRefusedNamingIt)
{
    struct Case { double kronor; const char* named; };
    const std::vector<Case> cases = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {1e300, "1e+300"},
        {-1e17, "-1e+17"},
        {1e16, "1e+16"},  // eighteen digits of öre and one more
        {10000000000000002.0, "10000000000000002"},
    };
    for (const Case& c : cases) {
        try {
            TOre::FromKronor(c.kronor);
            ADD_FAILURE() << "no exception for " << c.kronor;
        } catch (const platform::Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(c.named)))) << e.what();
        }
    }
}

TEST(Money, DividedIntoSharesRoundsHalvesToEven)
{
    struct Case { qint64 ore; int parts; qint64 share; };
    const std::vector<Case> cases = {
        {70000, 7, 10000}, {10000, 3, 3333}, {20000, 3, 6667},
        {3, 2, 2}, {5, 2, 2}, {7, 2, 4}, {1, 4, 0}, {3, 4, 1},  // 1.5, 2.5, 3.5, 0.25, 0.75
        {-3, 2, -2}, {-5, 2, -2}, {-10000, 3, -3333}, {0, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TOre(c.ore).DividedBy(c.parts), TOre(c.share)) << c.ore << " / " << c.parts;
}
