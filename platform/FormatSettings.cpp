/*
 * Builds FormatSettings snapshots from a QLocale and keeps one process-wide copy. fromLocale turns
 * Qt's date and time patterns into the settings' letters with QtPatternToDelphi. It then takes the
 * date and time separators from those converted patterns, the number and currency symbols from the
 * locale, and fills the month and day names. The C locale falls back to swedish(). current() holds
 * the shared snapshot, and setFormatSettings replaces it and bumps a counter, so a text cached
 * under an older generation can be recognised as stale.
 */
#include "platform/FormatSettings.h"

#include <QLocale>

namespace platform {

namespace {
// Gives 12 month names with January at index 0, or 7 day names. QLocale numbers days Monday 1 to
// Sunday 7, so day 7 goes first and days 1 to 6 follow.
QStringList names(const QLocale& loc, bool month, QLocale::FormatType t)
{
    QStringList out;
    if (month) {
        for (int m = 1; m <= 12; ++m)
            out << loc.monthName(m, t);
    } else {
        // Sunday first, as the original lists its day names.
        out << loc.dayName(7, t);
        for (int d = 1; d <= 6; ++d)
            out << loc.dayName(d, t);
    }
    return out;
}

void fillNames(FormatSettings& fs, const QLocale& loc)
{
    fs.shortMonthNames = names(loc, true, QLocale::ShortFormat);
    fs.longMonthNames = names(loc, true, QLocale::LongFormat);
    fs.shortDayNames = names(loc, false, QLocale::ShortFormat);
    fs.longDayNames = names(loc, false, QLocale::LongFormat);
}

// The function-local static is built on first call, so formatSettings() gives the Swedish settings
// until setFormatSettings is called.
FormatSettings& current()
{
    static FormatSettings fs = FormatSettings::swedish();
    return fs;
}
} // namespace

// Text inside quotes is copied unchanged. Outside quotes, M becomes m, m becomes n, H becomes h,
// and "ap" or "AP" becomes "ampm", while a lone a or A is dropped. So "HH:mm:ss" gives "hh:nn:ss",
// "yyyy-MM-dd" gives "yyyy-mm-dd" and "h:mm ap" gives "h:nn ampm".
QString QtPatternToDelphi(const QString& p)
{
    QString out;
    bool inQuote = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        // The quote itself is kept, so the converted pattern still marks the literal text.
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            out += c;
            continue;
        }
        if (inQuote) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case 'M': out += QLatin1Char('m'); break;
        case 'm': out += QLatin1Char('n'); break;
        case 'H': out += QLatin1Char('h'); break;
        case 'a': case 'A':
            if (i + 1 < p.size() && (p[i + 1] == QLatin1Char('p') || p[i + 1] == QLatin1Char('P'))) {
                out += QLatin1String("ampm");
                ++i;
            }
            break;
        case 't':
            // Qt's time zone: the original formats never carry one.
            while (!out.isEmpty() && out.back() == QLatin1Char(' '))
                out.chop(1);
            break;
        default: out += c;
        }
    }
    return out;
}

FormatSettings FormatSettings::swedish()
{
    FormatSettings fs;
    fillNames(fs, QLocale(QLocale::Swedish, QLocale::Sweden));
    return fs;
}

FormatSettings FormatSettings::fromSystemLocale()
{
    return fromLocale(QLocale::system());
}

QLocale ProgramLocale(const QLocale& System)
{
    return System.language() == QLocale::C ? QLocale(QLocale::Swedish, QLocale::Sweden) : System;
}

FormatSettings FormatSettings::fromLocale(const QLocale& loc)
{
    if (loc.language() == QLocale::C)
        return swedish();
    FormatSettings fs;
    fs.shortDateFormat = QtPatternToDelphi(loc.dateFormat(QLocale::ShortFormat));
    fs.longDateFormat = QtPatternToDelphi(loc.dateFormat(QLocale::LongFormat));
    fs.shortTimeFormat = QtPatternToDelphi(loc.timeFormat(QLocale::ShortFormat));
    fs.longTimeFormat = QtPatternToDelphi(loc.timeFormat(QLocale::LongFormat));
    // Gives the first character that is neither a letter nor a quote, so "yyyy-mm-dd" gives '-'. A
    // pattern made only of letters gives the default.
    auto firstSep = [](const QString& f, QChar def) {
        for (QChar c : f)
            if (!c.isLetter() && c != QLatin1Char('\''))
                return c;
        return def;
    };
    fs.dateSeparator = firstSep(fs.shortDateFormat, QLatin1Char('/'));
    fs.timeSeparator = firstSep(fs.longTimeFormat, QLatin1Char(':'));
    // Only the first character of the locale's symbol is kept, and an empty symbol falls back to
    // '.' or ','.
    fs.decimalSeparator = loc.decimalPoint().isEmpty() ? QLatin1Char('.') : loc.decimalPoint().front();
    fs.thousandSeparator = loc.groupSeparator().isEmpty() ? QLatin1Char(',') : loc.groupSeparator().front();
    fs.currencyString = loc.currencySymbol();
    fs.timeAMString = loc.amText();
    fs.timePMString = loc.pmText();
    fillNames(fs, loc);
    return fs;
}

namespace {
std::uint64_t generation = 0;
}

const FormatSettings& formatSettings() { return current(); }
void setFormatSettings(const FormatSettings& fs)
{
    current() = fs;
    // Bumped even when the new settings equal the old ones.
    ++generation;
}
std::uint64_t formatSettingsGeneration() { return generation; }

} // namespace platform
