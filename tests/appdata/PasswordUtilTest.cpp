#include "app/data/PasswordUtil.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

// Computed outside this code base, with OpenSSL's Blowfish (ECB) and a hand-written
// 8-bit cipher feedback loop: key SHA-1("vQoHy" as UTF-16LE), register starting as the
// encrypted zero block. A wrong mode, key or initial register changes every one.
TEST(PasswordUtil, EncryptsToKnownCipherTexts)
{
    struct Case { const char* plain; const char* base64; };
    const Case cases[] = {
        {"a", "bC8="},
        {"12345", "PBborceNOTmB9g=="},
        {"hemlig", "ZURW0FsH/XaugxT0"},
        {"Lösenord åäö ÅÄÖ", "Qej00x8IHQnHjYEnuktnbkzqWvvd8O3rbdng4taCkeY="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptPassword(u(c.plain)), QLatin1String(c.base64)) << c.plain;
        EXPECT_EQ(DecryptPassword(QLatin1String(c.base64)), u(c.plain)) << c.plain;
    }
}

TEST(PasswordUtil, EmptyTextStaysEmptyBothWays)
{
    EXPECT_EQ(EncryptPassword(QString()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QString());
    EXPECT_EQ(CryptPassword(QString(), true), QString());
}

TEST(PasswordUtil, CipherTextIsBase64OfTwoBytesPerCharacter)
{
    EXPECT_EQ(EncryptPassword(QStringLiteral("abcde")).size(), 16);   // 10 bytes
    for (int n : {1, 2, 3, 8, 31, 100}) {
        const QString plain(n, QLatin1Char('x'));
        const QByteArray bytes = QByteArray::fromBase64(EncryptPassword(plain).toLatin1());
        EXPECT_EQ(bytes.size(), 2 * n) << n;
    }
}

TEST(PasswordUtil, RoundTripsAnyText)
{
    const QString texts[] = {
        u("Å"), u("smörgåsbord"), u("ÅÄÖ åäö é ü ß"), u("pass word\twith\r\nbreaks"),
        u("€ – “” 漢字 \U0001F600"), u("\"'\\=;[]"), QString(200, QChar(0x00E5)),
        QString(QChar(0)) + u("nul"),
    };
    for (const QString& t : texts) {
        const QString enc = EncryptPassword(t);
        EXPECT_NE(enc, t);
        EXPECT_EQ(DecryptPassword(enc), t) << t.toStdString();
    }
    // The same text always gives the same cipher text (it is stored, then compared).
    EXPECT_EQ(EncryptPassword(u("hemlig")), EncryptPassword(u("hemlig")));
    // Feedback: a change in the first character changes what follows it.
    EXPECT_NE(EncryptPassword(u("aXYZ")).mid(4), EncryptPassword(u("bXYZ")).mid(4));
}

TEST(PasswordUtil, TextThatIsNotBase64DecryptsToEmpty)
{
    for (const char* bad : {"inte base64!", "åäö", "====", "QUJD=RA==", "%%%%", "a"}) {
        EXPECT_EQ(DecryptPassword(u(bad)), QString()) << bad;
    }
    // Valid Base64 of an odd number of bytes: the last byte makes no character.
    EXPECT_EQ(DecryptPassword(QStringLiteral("bC8A")).size(), 1);
}
