#pragma once
// Splitting delimited texts and C-style escapes of control characters.
#include <QString>
#include <QStringList>
#include <bitset>
#include <initializer_list>

namespace foundation {

// A set of single-byte characters (code points 0 to 255). A character above 255 is never
// a member, whatever its low byte.
class TSysCharSet {
public:
    TSysCharSet() = default;
    TSysCharSet(char c) { add(QLatin1Char(c)); }
    TSysCharSet(char16_t c) { add(QChar(c)); }
    TSysCharSet(QChar c) { add(c); }
    TSysCharSet(QLatin1Char c) { add(c); }
    TSysCharSet(std::initializer_list<char16_t> chars)
    {
        for (char16_t c : chars)
            add(QChar(c));
    }
    // Every character of the text.
    static TSysCharSet of(QStringView chars)
    {
        TSysCharSet s;
        for (QChar c : chars)
            s.add(c);
        return s;
    }

    void add(QChar c)
    {
        if (c.unicode() < 256)
            m_bits.set(c.unicode());
    }
    bool contains(QChar c) const { return c.unicode() < 256 && m_bits.test(c.unicode()); }

private:
    std::bitset<256> m_bits;
};

// Field Index (0-based) of S split at any character of Delims. Two delimiters in a row
// enclose an empty field; a trailing delimiter starts no further field; past the last
// field, and for a negative Index, the result is empty.
QString GetDelimitedField(const QString& S, const TSysCharSet& Delims, int Index);

// BEL BS TAB LF VT FF CR ESC, the double quote and the backslash as C escapes
// (\a \b \t \n \v \f \r \e \" \\); every other character is copied.
QString EscapeCString(const QString& S);

// The inverse of EscapeCString. A backslash before any other character, and a lone
// trailing backslash, stay as they are.
QString UnescapeCString(const QString& S);

// "1001, 1002 och 1003"; a long list ends with how many more there are.
QString ListText(const QStringList& aItems);

} // namespace foundation
