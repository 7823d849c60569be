/*
 * Converts between bytes and QString for Windows-1252 and the three UTF encodings, and loads,
 * saves and appends line-based text files. Decoding runs DecodeText → EncodingOfMark →
 * decodeMarked, then falls back to unmarked UTF-8 and finally AnsiToString. Encoding runs
 * EncodeText or EncodeTextToAppend into StringToAnsi or Qt's encoders. Saving and appending join
 * lines with JoinLines and hand the bytes to SaveBytesToFile or AppendBytesToFile, while loading
 * splits the decoded text with SplitLines.
 */
#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <optional>

namespace platform {

namespace {
// 0x80-0x9F; 0 marks the five codes Windows-1252 leaves undefined (they map to C1).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeChar(char16_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF a Windows-1252 byte equals its code point, so only the 32
    // codes in kHigh need the linear search. Its C1 entries map to themselves, so those code
    // points round-trip.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}
} // namespace

QString AnsiToString(const char* data, qsizetype size)
{
    // Exactly one QChar per byte, so the text always has the byte count as its length.
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // For example, byte 0x80 becomes kHigh[0] and byte 0xE5 becomes U+00E5.
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QString AnsiToString(const QByteArray& bytes) { return AnsiToString(bytes.constData(), bytes.size()); }

QByteArray StringToAnsi(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = encodeChar(s[i].unicode());
    return out;
}

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool startsWithBom(const QByteArray& bytes)
{
    return bytes.startsWith(kUtf8Bom) || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool hasLoneSurrogate(const QString& s)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        // A high surrogate directly followed by a low one is a valid pair and both are skipped.
        // Every other surrogate is lone.
        if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// The text after a mark when it is valid in the mark's encoding.
std::optional<QString> decodeMarked(const QByteArray& bytes, TextEncoding encoding)
{
    // Callers pass only the encoding EncodingOfMark found, so the bytes begin with that mark:
    // three bytes for UTF-8 and two for UTF-16, hence the slices.
    if (encoding == TextEncoding::Utf8) {
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = dec(QByteArrayView(bytes).sliced(3));
        if (dec.hasError())
            return std::nullopt;
        return text;
    }
    // The mark is two bytes, so an odd total leaves half a code unit at the end.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder dec(encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                       QStringConverter::Flag::Stateless);
    QString text = dec(QByteArrayView(bytes).sliced(2));
    if (dec.hasError() || hasLoneSurrogate(text))
        return std::nullopt;
    return text;
}

} // namespace

QString DecodeText(const QByteArray& bytes, TextEncoding* encoding)
{
    const TextEncoding marked = EncodingOfMark(bytes);
    // If the marked text fails to decode, the whole array, mark included, goes through the
    // unmarked checks below.
    if (marked != TextEncoding::Ansi) {
        if (auto text = decodeMarked(bytes, marked)) {
            if (encoding)
                *encoding = marked;
            return *std::move(text);
        }
    }
    // An editor that saves as UTF-8 writes no mark; read as Windows-1252 every Å would
    // take two columns and move the fields after it. Windows-1252 text with letters
    // beyond ASCII is practically never valid UTF-8.
    const auto high = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return (unsigned char)c >= 0x80; });
    // Pure ASCII skips the UTF-8 attempt, because AnsiToString yields the same characters for it.
    if (high != bytes.cend()) {
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = dec(bytes);
        if (!dec.hasError()) {
            if (encoding)
                *encoding = TextEncoding::Utf8;
            return text;
        }
    }
    if (encoding)
        *encoding = TextEncoding::Ansi;
    return AnsiToString(bytes);
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi: {
        QByteArray bytes = StringToAnsi(text);
        // The check runs on the encoded bytes, so any text whose first characters encode to a mark
        // is caught. A "?" replacement is plain ASCII and cannot form one.
        if (startsWithBom(bytes))
            return kUtf8Bom + text.toUtf8();
        return bytes;
    }
    case TextEncoding::Utf8: return kUtf8Bom + text.toUtf8();
    case TextEncoding::Utf16LE: {
        // WriteBom makes the encoder put the mark before the first character.
        QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        return enc(text);
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        return enc(text);
    }
    }
    // Only reached for a value outside the enumeration, which gives no bytes.
    return {};
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    // For "a\r\nb\n": at i=1 "a" is added, the LF is skipped and start becomes 3; at i=4 "b" is
    // added and start becomes 5. Since start equals n, no empty line follows. "a\n\nb" gives "a",
    // "" and "b", and an empty text gives no lines.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n') {
            lines.append(QString(p + start, i - start));
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(QString(p + start, n - start));
    return lines;
}

QStringList LoadLinesFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan inte öppna filen %1.\r\n%2").arg(fileName, f.errorString()));
    return SplitLines(DecodeText(f.readAll()));
}

void SaveTextToFile(const QString& fileName, const QString& text, FileAccess access)
{
    SaveBytesToFile(fileName, EncodeText(text), access);
}

QString JoinLines(const QStringList& lines)
{
    // Each line plus two characters for CR LF, so the text is allocated once.
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    QString text;
    text.reserve(total);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return text;
}

void SaveLinesToFile(const QString& fileName, const QStringList& lines, FileAccess access)
{
    SaveTextToFile(fileName, JoinLines(lines), access);
}

TextEncoding EncodingOfMark(const QByteArray& head)
{
    if (head.startsWith(kUtf8Bom))
        return TextEncoding::Utf8;
    if (head.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    return TextEncoding::Ansi;
}

QByteArray EncodeTextToAppend(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi: return StringToAnsi(text);
    case TextEncoding::Utf8: return text.toUtf8();
    // Default flags write no mark, which would otherwise land in the middle of the file.
    case TextEncoding::Utf16LE: return QStringEncoder(QStringConverter::Utf16LE)(text);
    case TextEncoding::Utf16BE: return QStringEncoder(QStringConverter::Utf16BE)(text);
    }
    return {};
}

void AppendLinesToFile(const QString& fileName, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // Only the first bytes tell the encoding: appending never reads the whole file.
    QByteArray head;
    // A file that cannot be opened or is empty leaves head empty and is written as a new file.
    // With one or two bytes, only a complete two-byte UTF-16 mark selects anything but
    // Windows-1252.
    if (QFile existing(fileName); existing.open(QIODevice::ReadOnly))
        head = existing.read(3);
    const QString text = JoinLines(lines);
    AppendBytesToFile(fileName, head.isEmpty() ? EncodeText(text) : EncodeTextToAppend(text, EncodingOfMark(head)));
}

} // namespace platform
