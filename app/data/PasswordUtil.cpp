/*
 * Encrypts a password to Base64 text and decrypts it back, using Blowfish through libgcrypt in
 * 8-bit cipher feedback mode. The key is the SHA-1 hash of the pass phrase's UTF-16LE bytes. The
 * IV is one block encrypted under that key in ECB mode, so both directions derive the same IV
 * without storing it. Plain text is UTF-16LE and the stream mode keeps its length, so n characters
 * give 2n encrypted bytes.
 */
#include "app/data/PasswordUtil.h"

#include "platform/SysUtils.h"

#include <QByteArray>
#include <gcrypt.h>

#include <array>
#include <mutex>

namespace app {

namespace {

const QString kPassPhrase = QStringLiteral("vQoHy");

constexpr size_t kBlockSize = 8;

// Runs once per process. A library that is already initialised is left as it is; otherwise the
// version check comes first, as libgcrypt requires, then secure memory is turned off and
// initialisation is marked finished.
void initGcrypt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            if (!gcry_check_version(GCRYPT_VERSION))
                throw platform::Exception(QStringLiteral("libgcrypt är för gammalt (kräver %1).")
                                              .arg(QLatin1String(GCRYPT_VERSION)));
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

[[noreturn]] void fail(gcry_error_t err)
{
    throw platform::Exception(QStringLiteral("Fel i lösenordskrypteringen: %1")
                                  .arg(QString::fromUtf8(gcry_strerror(err))));
}

void check(gcry_error_t err)
{
    if (err)
        fail(err);
}

// Low byte, then high byte, of each UTF-16 unit. A surrogate pair goes out as two units, so
// characters outside the BMP survive; "abc" gives 6 bytes.
QByteArray utf16le(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The loop needs i + 1 < size, so an odd trailing byte is dropped: 5 bytes give 2 characters.
QString fromUtf16le(const QByteArray& b)
{
    QString out;
    out.reserve(b.size() / 2);
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        out.append(QChar(char16_t(uchar(b[i]) | (uchar(b[i + 1]) << 8))));
    return out;
}

// Owns one cipher handle and closes it on every exit, including the exceptions raised by check().
// Copying is deleted so the handle is never closed twice.
class Cipher {
public:
    Cipher(int mode)
    {
        check(gcry_cipher_open(&m_h, GCRY_CIPHER_BLOWFISH, mode, 0));
    }
    ~Cipher() { gcry_cipher_close(m_h); }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;
    gcry_cipher_hd_t get() const { return m_h; }

private:
    gcry_cipher_hd_t m_h = nullptr;
};

} // namespace

QString CryptPassword(const QString& Text, bool Encrypt)
{
    // Returns before libgcrypt is touched, in both directions.
    if (Text.isEmpty())
        return QString();
    initGcrypt();

    QByteArray data;
    if (Encrypt) {
        data = utf16le(Text);
    } else {
        // Base64 is plain ASCII, so the ANSI form of the text is its Latin-1 form.
        const auto decoded = QByteArray::fromBase64Encoding(Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Text that is not valid Base64 gives the empty text rather than an exception.
        if (!decoded)
            return QString();
        data = *decoded;
        if (data.isEmpty())
            return QString();
    }

    const QByteArray phrase = utf16le(kPassPhrase);
    std::array<unsigned char, 20> key{};
    // SHA-1 gives 20 bytes, within the key lengths Blowfish accepts.
    gcry_md_hash_buffer(GCRY_MD_SHA1, key.data(), phrase.constData(), size_t(phrase.size()));

    std::array<unsigned char, kBlockSize> iv{};
    {
        Cipher ecb(GCRY_CIPHER_MODE_ECB);
        check(gcry_cipher_setkey(ecb.get(), key.data(), key.size()));
        check(gcry_cipher_encrypt(ecb.get(), iv.data(), iv.size(), nullptr, 0));
    }

    Cipher cfb(GCRY_CIPHER_MODE_CFB8);
    check(gcry_cipher_setkey(cfb.get(), key.data(), key.size()));
    check(gcry_cipher_setiv(cfb.get(), iv.data(), iv.size()));
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    const size_t n = size_t(data.size());
    // The key and IV are the same on every call, so the same password always encrypts to the same
    // Base64. CFB8 needs no padding for any length.
    check(Encrypt ? gcry_cipher_encrypt(cfb.get(), bytes, n, nullptr, 0)
                  : gcry_cipher_decrypt(cfb.get(), bytes, n, nullptr, 0));

    return Encrypt ? QString::fromLatin1(data.toBase64()) : fromUtf16le(data);
}

QString EncryptPassword(const QString& Text) { return CryptPassword(Text, true); }
QString DecryptPassword(const QString& Text) { return CryptPassword(Text, false); }

} // namespace app
