#include "foundation/StrUtil.h"

namespace foundation {

QString GetDelimitedField(const QString& S, const TSysCharSet& Delims, int Index)
{
    const qsizetype n = S.size();
    qsizetype start = 0;
    int field = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !Delims.contains(S.at(i)))
            continue;
        if (field == Index)
            return S.mid(start, i - start);
        start = i + 1;
        ++field;
        if (start >= n)
            return QString();
    }
    return QString();
}

namespace {
// Escape letter for a character, or 0 when it is copied as it stands.
char16_t escapeLetter(char16_t c)
{
    switch (c) {
    case 0x07: return u'a';
    case 0x08: return u'b';
    case 0x09: return u't';
    case 0x0A: return u'n';
    case 0x0B: return u'v';
    case 0x0C: return u'f';
    case 0x0D: return u'r';
    case 0x1B: return u'e';
    case u'"': return u'"';
    case u'\\': return u'\\';
    default: return 0;
    }
}

// The character an escape letter stands for, or 0 when the pair is no escape.
char16_t unescapeLetter(char16_t c)
{
    switch (c) {
    case u'a': return 0x07;
    case u'b': return 0x08;
    case u't': return 0x09;
    case u'n': return 0x0A;
    case u'v': return 0x0B;
    case u'f': return 0x0C;
    case u'r': return 0x0D;
    case u'e': return 0x1B;
    case u'"': return u'"';
    case u'\\': return u'\\';
    default: return 0;
    }
}
} // namespace

QString EscapeCString(const QString& S)
{
    QString out;
    out.reserve(S.size() + S.size() / 8);
    for (QChar ch : S) {
        if (const char16_t e = escapeLetter(ch.unicode())) {
            out += QLatin1Char('\\');
            out += QChar(e);
        } else {
            out += ch;
        }
    }
    return out;
}

// One pass from the left: a backslash pairs with the character after it, so "\\n" is a
// backslash and an "n", and no character of the text is ever mistaken for an escape.
QString UnescapeCString(const QString& S)
{
    QString out;
    out.reserve(S.size());
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = S.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < n) {
            if (const char16_t u = unescapeLetter(S.at(i + 1).unicode())) {
                out += QChar(u);
                ++i;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

QString ListText(const QStringList& aItems)
{
    constexpr qsizetype kShown = 10;
    if (aItems.size() > kShown)
        return aItems.mid(0, kShown).join(QStringLiteral(", ")) + QStringLiteral(" och %1 till").arg(aItems.size() - kShown);
    if (aItems.size() <= 1)
        return aItems.join(QString());
    return aItems.mid(0, aItems.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" och ") + aItems.last();
}

} // namespace foundation
