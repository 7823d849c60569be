/*
 * Formats and parses numbers with the separators and currency of a FormatSettings. Format scans
 * its format string once. It reads each % specifier as an optional argument index, width and
 * precision and consumes FmtArgs in order. FormatFloat splits a pattern into positive, negative
 * and zero sections and renders one through applySection. Every float rendering rounds through
 * fixed, general or scientific, and every failure throws EConvertError.
 */
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace platform {

namespace {

[[noreturn]] void invalidFormat(const QString& fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

[[noreturn]] void noArgument(const QString& fmt)
{
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt));
}

// Inserts sep before each group of three digits counted from the right: "1234567" with ',' gives
// "1,234,567". The input must be bare digits.
QString withThousands(const QString& intDigits, QChar sep)
{
    QString out;
    const qsizetype n = intDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += intDigits[i];
        const qsizetype left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += sep;
    }
    return out;
}

// Fixed notation with the given decimals. Like the original, the value is first taken
// to 15 significant digits and then rounded at the asked place, halves away from zero,
// so 2,675 with two decimals gives 2,68.
QString fixed(double v, int decimals, QChar decSep, bool thousands, QChar thouSep)
{
    decimals = std::clamp(decimals, 0, 18);
    std::string digits;   // all digits, integer part first
    qsizetype intLen = 1; // digits before the decimal point
    const double a = std::fabs(v);
    // Zero, infinities and NaN all render as 0 with the asked decimals.
    if (a == 0.0 || !std::isfinite(a)) {
        digits = "0";
    } else {
        char buf[64];
        // The mantissa's digits and the exponent lay out integer then fraction digits: 0.05 prints
        // "5.00000000000000e-02", exp -2, so digits become "005000…" with intLen 1, i.e. integer
        // "0" and fraction "05000…".
        std::snprintf(buf, sizeof buf, "%.14e", a);
        std::string mant;
        const char* p = buf;
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') mant += *p;
        const int exp = std::atoi(p + 1);
        if (exp >= 0) {
            intLen = exp + 1;
            if (qsizetype(mant.size()) < intLen) mant.append(intLen - mant.size(), '0');
            digits = mant;
        } else {
            digits = std::string(size_t(-exp), '0') + mant; // leading "0" is the integer digit
            intLen = 1;
        }
    }
    // Cut or pad to the asked fraction and round half up on the dropped digit.
    const size_t keep = size_t(intLen + decimals);
    // Only the first dropped digit decides rounding: 2.675 gives digits "267500…", keep 3,
    // digits[3] is '5', so "268".
    bool roundUp = digits.size() > keep && digits[keep] >= '5';
    if (digits.size() > keep) digits.resize(keep);
    else digits.append(keep - digits.size(), '0');
    // The carry runs leftwards; when every kept digit is 9 a leading 1 is added and the integer
    // part widens, so 9.995 with two decimals gives "10.00".
    if (roundUp) {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') digits[i] = '0';
            else { ++digits[i]; break; }
        }
        if (i < 0) { digits.insert(digits.begin(), '1'); ++intLen; }
    }
    QString intPart = QString::fromLatin1(digits.data(), intLen);
    const QString fracPart = QString::fromLatin1(digits.data() + intLen, decimals);
    while (intPart.size() > 1 && intPart.front() == QLatin1Char('0')) intPart.remove(0, 1);
    // A result of only zeros loses its minus sign: -0.001 with two decimals gives "0.00".
    const bool allZero = digits.find_first_not_of('0') == std::string::npos;
    QString out = (v < 0 && !allZero) ? QStringLiteral("-") : QString();
    out += thousands ? withThousands(intPart, thouSep) : intPart;
    if (decimals > 0)
        out += decSep + fracPart;
    return out;
}

bool hasNonZeroDigit(const QString& s)
{
    for (QChar c : s)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return true;
    return false;
}

QString general(double v, int precision, QChar decSep)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Precision outside 1..18 becomes 15.
    if (precision <= 0 || precision > 18) precision = 15;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", precision, v);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        // The original writes "1E15", "1,5E-5": no plus sign, no leading exponent zeros.
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        bool neg = exp.startsWith(QLatin1Char('-'));
        // For "1.5E-05" the sign is noted, sign characters removed and leading zeros stripped,
        // leaving "1.5E-5".
        exp.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        while (exp.size() > 1 && exp.front() == QLatin1Char('0')) exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    s.replace(QLatin1Char('.'), decSep);
    return s;
}

QString scientific(double v, int precision, QChar decSep)
{
    if (precision <= 0 || precision > 18) precision = 15;
    char buf[64];
    // precision - 1 digits after the point give precision significant digits: 1.5 at precision 3
    // prints "1.50E+00", then becomes "1.50E+000".
    std::snprintf(buf, sizeof buf, "%.*E", precision - 1, v);
    QString s = QString::fromLatin1(buf);
    // Three exponent digits with a sign, as the original writes them.
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    QString exp = s.mid(e + 2);
    const QChar sign = s[e + 1];
    s = s.left(e + 1) + sign + exp.rightJustified(3, QLatin1Char('0'));
    s.replace(QLatin1Char('.'), decSep);
    return s;
}

} // namespace

QString Format(const QString& fmt, const FmtArgs& args, const FormatSettings& fs)
{
    QString out;
    out.reserve(fmt.size() + 16);
    // Advances once per consumed argument, '*' arguments included; an index prefix resets it and
    // later specifiers continue from there.
    size_t argIndex = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        ++i;
        if (i >= n)
            invalidFormat(fmt);
        if (fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // '*' takes the next argument, which must be an integer; otherwise a run of decimal
        // digits. Returns false when neither is present.
        auto readNumber = [&](int& value) -> bool {
            if (i < n && fmt[i] == QLatin1Char('*')) {
                if (argIndex >= args.size()) noArgument(fmt);
                if (!args[argIndex].isInteger()) invalidFormat(fmt);
                value = int(args[argIndex++].toInteger());
                ++i;
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && fmt[i].isDigit()) {
                value = value * 10 + fmt[i].digitValue();
                ++i;
                any = true;
            }
            return any;
        };
        int num = 0;
        bool have = readNumber(num);
        // A number before ':' is an argument index, so "%2:s" formats args[2] and "%:s" uses index
        // 0; an index past the arguments fails only when the argument is fetched.
        if (i < n && fmt[i] == QLatin1Char(':')) {
            if (!have) num = 0;
            argIndex = size_t(num);
            ++i;
            have = false;
        }
        bool left = false;
        int width = -1;
        // After an index, or with no number, an optional '-' left-aligns and a number is the
        // width; a number without ':' is already the width, so "%1:-8s" uses index, alignment and
        // width together.
        if (!have) {
            if (i < n && fmt[i] == QLatin1Char('-')) {
                left = true;
                ++i;
            }
            if (readNumber(num)) width = num;
        } else {
            width = num;
        }
        int prec = -1;
        // A '.' without digits gives precision 0.
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            int p = 0;
            readNumber(p);
            prec = p;
        }
        if (i >= n)
            invalidFormat(fmt);
        // Type letters ignore case: "%D" works like "%d".
        const char16_t type = fmt[i].toLower().unicode();
        if (argIndex >= args.size())
            noArgument(fmt);
        const FmtArg& a = args[argIndex++];
        QString piece;
        switch (type) {
        case 'd': case 'u': {
            if (!a.isInteger()) invalidFormat(fmt);
            qint64 v = a.toInteger();
            // 'u' reads a negative value through its low 32 bits, so -1 gives 4294967295.
            if (type == 'u' && v < 0) v = qint64(quint32(v));
            QString digits = QString::number(v < 0 ? -(v + 1) + 1ULL : quint64(v));
            if (v == std::numeric_limits<qint64>::min()) digits = QStringLiteral("9223372036854775808");
            // Precision is a minimum digit count padded with zeros after the sign: "%.5d" of -42
            // gives "-00042".
            if (prec > 0 && digits.size() < prec)
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            piece = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!a.isInteger()) invalidFormat(fmt);
            // Negative values show as 64-bit two's complement: -1 gives sixteen F digits.
            QString digits = QString::number(quint64(a.toInteger()), 16).toUpper();
            if (prec > 0 && digits.size() < prec)
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            piece = digits;
            break;
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            if (!a.isFloat()) invalidFormat(fmt);
            const double v = a.toFloat();
            // Defaults: two decimals for f and n, 15 significant digits for g and e,
            // currencyDecimals for m.
            if (type == 'f')
                piece = fixed(v, prec < 0 ? 2 : prec, fs.decimalSeparator, false, fs.thousandSeparator);
            else if (type == 'n')
                piece = fixed(v, prec < 0 ? 2 : prec, fs.decimalSeparator, true, fs.thousandSeparator);
            else if (type == 'g')
                piece = general(v, prec < 0 ? 15 : prec, fs.decimalSeparator);
            else if (type == 'e')
                piece = scientific(v, prec < 0 ? 15 : prec, fs.decimalSeparator);
            else {
                const QString amount = fixed(std::fabs(v), prec < 0 ? fs.currencyDecimals : prec,
                                             fs.decimalSeparator, true, fs.thousandSeparator);
                const QString& cur = fs.currencyString;
                // Negative amounts ignore currencyFormat and read "-amount currency"; positive
                // ones follow it, e.g. format 3 with "kr", separators '.' and ',' gives "1,234.50
                // kr".
                if (v < 0)
                    piece = QStringLiteral("-") + amount + QLatin1Char(' ') + cur;
                else switch (fs.currencyFormat) {
                    case 0: piece = cur + amount; break;
                    case 1: piece = amount + cur; break;
                    case 2: piece = cur + QLatin1Char(' ') + amount; break;
                    default: piece = amount + QLatin1Char(' ') + cur; break;
                    }
            }
            break;
        }
        case 's': {
            if (!a.isString()) invalidFormat(fmt);
            piece = a.toString();
            // Precision cuts strings: "%.3s" of "abcdef" gives "abc".
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        }
        default:
            invalidFormat(fmt);
        }
        // Width only pads with blanks; a longer piece is never cut.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width, QLatin1Char(' ')) : piece.rightJustified(width, QLatin1Char(' '));
        out += piece;
    }
    return out;
}

namespace {
// Splits on ';' outside single or double quotes, keeping the quotes for applySection:
// "0.00;'a;b'0" gives two sections.
QStringList splitSections(const QString& pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
            continue;
        }
        if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

QString applySection(const QString& sec, double absValue, bool negative, const FormatSettings& fs)
{
    // Survey the digit places.
    int intPlaces = 0, fracPlaces = 0, firstIntZero = -1, lastFracZero = -1;
    // Counts '0'/'#' places before and after the point; firstIntZero is the first integer '0'
    // place and lastFracZero the last fraction '0' place, -1 when absent. Any comma turns on
    // grouping; quoted text counts no places.
    bool afterPoint = false, thousands = false;
    QChar quote;
    for (QChar c : sec) {
        if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { quote = c; continue; }
        if (c == QLatin1Char('.')) { afterPoint = true; continue; }
        if (c == QLatin1Char(',')) { thousands = true; continue; }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (c == QLatin1Char('0')) lastFracZero = fracPlaces;
                ++fracPlaces;
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0) firstIntZero = intPlaces;
                ++intPlaces;
            }
        }
    }
    // The number as decimal text rounded to the fraction places, halves away from zero.
    const QString num = fixed(absValue, fracPlaces, QLatin1Char('.'), false, QLatin1Char(','));
    const qsizetype dot = num.indexOf(QLatin1Char('.'));
    QString intDigits = dot < 0 ? num : num.left(dot);
    QString fracDigits = dot < 0 ? QString() : num.mid(dot + 1);
    // A zero integer part is dropped so '#' places print nothing. Fraction zeros past the last '0'
    // place are then trimmed: "0.0#" with 1.5 rounds to "1.50" and prints "1.5".
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    // Trailing zeros beyond the last "0" place are not written.
    while (fracDigits.size() > lastFracZero + 1 && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // Zero is judged after rounding, so -0.004 with "0.00" prints "0.00" without a sign.
    const bool isZero = intDigits.isEmpty() && !hasNonZeroDigit(fracDigits);

    QString out;
    if (negative && !isZero)
        out += QLatin1Char('-');
    const qsizetype nInt = intDigits.size();
    int intPos = 0, fracPos = 0;
    afterPoint = false;
    quote = QChar();
    auto emitIntDigit = [&](qsizetype idx) {
        // idx: position in intDigits; separator after it when digits remain in groups of three.
        out += intDigits[idx];
        const qsizetype right = nInt - 1 - idx;
        if (thousands && right > 0 && right % 3 == 0)
            out += fs.thousandSeparator;
    };
    for (QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { quote = c; continue; }
        if (c == QLatin1Char(',')) continue;
        if (c == QLatin1Char('.')) {
            afterPoint = true;
            // The separator appears only when fraction digits remain: "#.##" with 3 prints "3".
            if (!fracDigits.isEmpty()) {
                out += fs.decimalSeparator;
            }
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (fracPos < fracDigits.size()) out += fracDigits[fracPos];
                ++fracPos;
            } else {
                // Digits beyond the integer places are all written at the first one, so "#" with
                // 1234 gives "1234". Missing digits become '0' from the first '0' place on, so
                // "000" with 5 gives "005" and "#0" with 0.3 gives "0".
                const qsizetype excess = nInt - intPlaces;
                if (intPos == 0 && excess > 0)
                    for (qsizetype k = 0; k < excess; ++k) emitIntDigit(k);
                const qsizetype idx = excess + intPos;
                if (idx >= 0) emitIntDigit(idx);
                else if (firstIntZero >= 0 && intPos >= firstIntZero) {
                    out += QLatin1Char('0');
                    const qsizetype right = intPlaces - 1 - intPos;
                    if (thousands && right > 0 && right % 3 == 0 && !out.isEmpty()) out += fs.thousandSeparator;
                }
                ++intPos;
            }
            continue;
        }
        // Any other character, such as a parenthesis or currency sign, is copied unchanged.
        out += c;
    }
    return out;
}
} // namespace

QString FormatFloat(const QString& pattern, double value, const FormatSettings& fs)
{
    if (pattern.isEmpty())
        return FloatToStr(value, fs);
    const QStringList sections = splitSections(pattern);
    const bool neg = value < 0;
    const double a = std::fabs(value);
    // Only an exact zero picks the third section; a value that merely rounds to zero uses the
    // first or second.
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty())
        return applySection(sections[2], a, false, fs);
    // The negative section gets no minus sign: "0.00;(0.00)" with -2.5 gives "(2.50)". An empty
    // second section falls back to the first, signed.
    if (neg && sections.size() >= 2 && !sections[1].isEmpty())
        return applySection(sections[1], a, false, fs);
    return applySection(sections[0], a, neg, fs);
}

QString FloatToStr(double value, const FormatSettings& fs) { return general(value, 15, fs.decimalSeparator); }

std::optional<double> TryStrToFloat(const QString& text, const FormatSettings& fs)
{
    QString t = Trim(text);
    if (t.isEmpty())
        return std::nullopt;
    // With a separator other than '.', any '.' rejects the text, so "1.5" fails under ','. The
    // separator is then turned into '.' for parsing.
    if (fs.decimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(fs.decimalSeparator, QLatin1Char('.'));
    }
    for (QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')
              || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double StrToFloat(const QString& text, const FormatSettings& fs)
{
    if (auto v = TryStrToFloat(text, fs))
        return *v;
    throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt decimaltal").arg(text));
}

} // namespace platform
