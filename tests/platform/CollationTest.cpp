/*
 * Tests the Swedish collation helpers. CompareStrSv orders with case significant, CompareTextSv
 * ignores case, and StartsTextSv tests for a case-insensitive prefix.
 */
#include "platform/Collation.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;

TEST(Collation, SortsAsASwedishReaderExpects)
{
    QStringList words = {QStringLiteral("Örebro"), QStringLiteral("apa"), QStringLiteral("Ängel"), QStringLiteral("Åre"),
                         QStringLiteral("zebra"), QStringLiteral("Apa"), QStringLiteral("éclair"), QStringLiteral("eko"),
                         QStringLiteral("10"), QStringLiteral("Bo"), QStringLiteral("ödla"), QStringLiteral("Ab")};
    // Digits come first, é sorts beside e, the lowercase form precedes the uppercase one, and Å,
    // Ä, Ö follow Z in that order.
    std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return CompareStrSv(a, b) < 0; });
    const QStringList expected = {QStringLiteral("10"), QStringLiteral("Ab"), QStringLiteral("apa"), QStringLiteral("Apa"),
                                  QStringLiteral("Bo"), QStringLiteral("éclair"), QStringLiteral("eko"), QStringLiteral("zebra"),
                                  QStringLiteral("Åre"), QStringLiteral("Ängel"), QStringLiteral("ödla"), QStringLiteral("Örebro")};
    EXPECT_EQ(words, expected);
}

TEST(Collation, CaseInsensitiveOrderAndPrefix)
{
    EXPECT_EQ(CompareTextSv(QStringLiteral("ÅSA"), QStringLiteral("åsa")), 0);
    EXPECT_LT(CompareTextSv(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    // Å is a letter after Z, not a variant of A.
    EXPECT_LT(CompareTextSv(QStringLiteral("Zorn"), QStringLiteral("Åsa")), 0);
    // Ö and Ø compare equal, so they share one place in the order.
    EXPECT_EQ(CompareTextSv(QStringLiteral("Ö"), QStringLiteral("Ø")), 0);
    EXPECT_NE(CompareStrSv(QStringLiteral("a"), QStringLiteral("A")), 0);
    // The first argument is the prefix, so a prefix longer than the text never matches.
    EXPECT_TRUE(StartsTextSv(QStringLiteral("ÄP"), QStringLiteral("äpple")));
    EXPECT_FALSE(StartsTextSv(QStringLiteral("äpplen"), QStringLiteral("äpple")));
}
