#include "platform/Collation.h"

namespace platform {

namespace {

// Letters get weights above every other character of the Basic Multilingual Plane's
// first block, so that blanks, punctuation and digits sort before them.
constexpr char32_t kLetterBase = 0x10000;

char32_t letterWeight(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return kLetterBase + (c - U'a');
    switch (c) {
    case U'å': return kLetterBase + 26;
    case U'ä': case U'æ': return kLetterBase + 27;
    case U'ö': case U'ø': return kLetterBase + 28;
    case U'ü': case U'ű': return kLetterBase + (U'y' - U'a');
    case U'ß': return kLetterBase + (U's' - U'a');
    default: break;
    }
    return 0;
}

char32_t primaryWeight(QChar ch)
{
    const QChar folded = ch.toCaseFolded();
    char32_t c = folded.unicode();
    if (const char32_t w = letterWeight(c))
        return w;
    // Accented letters (é, à, ç ...) sort with their base letter.
    if (folded.decompositionTag() == QChar::Canonical) {
        const QString d = folded.decomposition();
        if (!d.isEmpty())
            if (const char32_t w = letterWeight(d.at(0).toCaseFolded().unicode()))
                return w;
    }
    if (folded.isLetter())
        return kLetterBase + 0x100 + c;
    return c;
}

} // namespace

int CompareTextSv(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const char32_t wa = primaryWeight(a[i]), wb = primaryWeight(b[i]);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsTextSv(const QString& prefix, const QString& s)
{
    if (prefix.size() > s.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (prefix[i] != s[i] && primaryWeight(prefix[i]) != primaryWeight(s[i]))
            return false;
    return true;
}

int CompareStrSv(const QString& a, const QString& b)
{
    if (const int p = CompareTextSv(a, b))
        return p;
    // Same letters: the first difference in case decides, lower case first.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const bool la = a[i].isLower(), lb = b[i].isLower();
        if (la != lb)
            return la ? -1 : 1;
    }
    const int o = QString::compare(a, b, Qt::CaseSensitive);
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

} // namespace platform
