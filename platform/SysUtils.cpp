/*
 * Implements the small runtime: 1-based text slicing, trimming, integer parsing, case-insensitive
 * comparison, rounding kronor to öre, and path delimiters. The integer readers all go through
 * TryStrToInt64, so they share one set of rules; the Def and throwing variants differ only in how
 * they report a failure. KronorToOre rounds on the decimal digits the double prints as, not on a
 * product with 100.
 */
#include "platform/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cfenv>
#include <limits>

namespace platform {

QString Copy(const QString& s, qsizetype index, qsizetype count)
{
    // Copy("abcdef", 0, 3) starts at 1 and gives "abc"; Copy("abc", 3, 10) has avail = 3 - 3 + 1 =
    // 1 and gives "c".
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    const qsizetype avail = s.size() - index + 1;
    return s.mid(index - 1, count < avail ? count : avail);
}

QString Columns(const QString& line, int first, int last)
{
    if (last < first)
        return {};
    // The qsizetype cast keeps last - first + 1 from overflowing int when last is near INT_MAX;
    // Columns(line, 3, 5) asks Copy for 3 characters from column 3.
    return Copy(line, first, qsizetype(last) - first + 1);
}

// Only code units up to 32 count, so non-ASCII whitespace such as a no-break space is kept.
static bool isTrimmed(QChar c) { return c.unicode() <= 32; }

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    // When nothing is cut, the input itself is returned rather than a slice.
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && isTrimmed(s[b])) ++b;
    return b == 0 ? s : s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && isTrimmed(s[e - 1])) --e;
    return e == s.size() ? s : s.left(e);
}

std::optional<qint64> TryStrToInt64(const QString& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' ')) ++i;
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    // The sign comes before the hex prefix: "-$10" gives -16. A plain "0" is decimal because the
    // "0x" test needs a second character.
    int base = 10;
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Empty text, a bare sign, or a prefix with no digits ("0x") is rejected here.
    if (i >= n)
        return std::nullopt;
    // Accumulate as unsigned so that the most negative value is representable.
    quint64 acc = 0;
    // The magnitude may reach 2^63 for a negative number but only 2^63 - 1 for a positive one.
    const quint64 limit = neg ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // This tests acc * base + d <= limit before multiplying. "9223372036854775808" fails: acc
        // is 922337203685477580 and (limit - 8) / 10 is 922337203685477579. With a minus sign the
        // limit is one higher, the test passes, and the result is the minimum.
        if (acc > (limit - d) / base)
            return std::nullopt;
        acc = acc * base + d;
    }
    if (neg)
        return acc == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min() : -qint64(acc);
    return qint64(acc);
}

std::optional<int> TryStrToInt(const QString& s)
{
    auto v = TryStrToInt64(s);
    // Parsing in 64 bits first makes an out-of-range int fail rather than wrap.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

int StrToInt(const QString& s)
{
    if (auto v = TryStrToInt(s))
        return *v;
    throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt heltal").arg(s));
}

qint64 StrToInt64(const QString& s)
{
    if (auto v = TryStrToInt64(s))
        return *v;
    throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt heltal").arg(s));
}

// The Def variants return def for every failure, overflow included.
int StrToIntDef(const QString& s, int def) { return TryStrToInt(s).value_or(def); }
qint64 StrToInt64Def(const QString& s, qint64 def) { return TryStrToInt64(s).value_or(def); }

QString IntToStr(qint64 v) { return QString::number(v); }

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool StartsText(const QString& sub, const QString& s) { return s.startsWith(sub, Qt::CaseInsensitive); }
bool ContainsText(const QString& s, const QString& sub) { return s.contains(sub, Qt::CaseInsensitive); }

// Gives 2.5 → 2 and 3.5 → 4 only while the floating-point rounding mode is to-nearest.
qint64 RoundHalfEven(double v)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even by default.
    return qint64(std::nearbyint(v));
}

qint64 KronorToOre(double kronor)
{
    if (std::isnan(kronor))
        return 0;
    // Beyond the 64-bit range of öre the digits below would overflow into any value, a
    // small one too; the end of the range is too large for every field it goes into.
    constexpr double kLimit = 9.0e16;
    // 9e16 kronor is 9e18 öre, below 2^63 (about 9.22e18), so the digit arithmetic below cannot
    // overflow.
    if (kronor >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (kronor <= -kLimit)
        return std::numeric_limits<qint64>::min();
    char buf[64];
    // Without a precision, fixed to_chars prints the shortest digits that read back to the same
    // double, so 2.675 prints as "2.675". A tiny value such as 1e-300 needs more than 64
    // characters, fails here, and falls back to RoundHalfEven, which gives 0.
    auto res = std::to_chars(buf, buf + sizeof buf, kronor, std::chars_format::fixed);
    if (res.ec != std::errc())
        return RoundHalfEven(kronor * 100.0);
    // Exact decimal arithmetic on the printed digits.
    std::string_view txt(buf, res.ptr - buf);
    bool neg = false;
    if (!txt.empty() && txt.front() == '-') {
        neg = true;
        txt.remove_prefix(1);
    }
    const auto dot = txt.find('.');
    std::string_view intPart = txt.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : txt.substr(dot + 1);
    qint64 ore = 0;
    for (char c : intPart)
        ore = ore * 10 + (c - '0');
    // "2.675" gives 200 + 60 + 7 = 267. Its rest "5" is exactly half and 267 is odd, so the result
    // is 268. "0.125" stays 12, and "0.1251" is above half and becomes 13.
    ore = ore * 100 + (frac.size() > 0 ? (frac[0] - '0') * 10 : 0) + (frac.size() > 1 ? frac[1] - '0' : 0);
    // Compare what follows the second decimal with one half.
    std::string_view rest = frac.size() > 2 ? frac.substr(2) : std::string_view();
    int cmp = 0; // -1 below half, 0 exactly half, 1 above
    if (rest.empty() || rest[0] < '5')
        cmp = -1;
    else if (rest[0] > '5')
        cmp = 1;
    else {
        cmp = 0;
        for (char c : rest.substr(1))
            if (c != '0') { cmp = 1; break; }
    }
    // Rounding works on the magnitude and the sign is applied afterwards, so -2.675 gives -268.
    if (cmp > 0 || (cmp == 0 && (ore % 2) == 1))
        ++ore;
    return neg ? -ore : ore;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    // Only '/' counts as a delimiter; the empty path gives "/".
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    QString p = path;
    // A lone "/" is kept, while "a//" becomes "a".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace platform
