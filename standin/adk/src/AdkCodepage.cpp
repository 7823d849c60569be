/*
 * Converts texts between Windows-1252 bytes and UTF-8. Bytes below 0x80 and from 0xA0 to 0xFF are
 * the code points of the same value; 0x80 to 0x9F go through a 32-entry table. The other way, each
 * decoded code point is mapped back, and AnsiLength counts exactly the characters Utf8ToAnsi would
 * write.
 */
#include "standin/adk/src/AdkCodepage.h"

#include <cstdint>

namespace adkstandin {

namespace {
// 0x80-0x9F; the five bytes Windows leaves undefined map to the C1 controls of the same value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, enough for every code point from a byte or from the table; 0xE9
// gives C3 A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at i; an invalid or cut-off sequence yields U+FFFD for one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b = std::uint8_t(s[i]);
    // The lead byte tells the continuation bytes: 110xxxxx one, 1110xxxx two, 11110xxx three; a
    // lone continuation byte gives -1.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return b;
    }
    if (extra < 0 || i + std::size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: C3 A9 starts with 0x03 and ends as (0x03 << 6)
    // | 0x29 = 0xE9.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto cb = std::uint8_t(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            // Only one byte is consumed on a fault, so the bytes after it are decoded afresh.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += extra + 1;
    return c;
}

char toAnsi(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    // A table hit at index k is the byte 0x80 + k.
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c)
            return char(0x80 + k);
    return '?';
}
} // namespace

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        const auto b = std::uint8_t(ch);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        out += toAnsi(nextCodePoint(utf8, i));
    return out;
}

std::size_t AnsiLength(std::string_view utf8)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n)
        nextCodePoint(utf8, i);
    return n;
}

} // namespace adkstandin
