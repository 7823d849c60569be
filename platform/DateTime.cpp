/*
 * Holds a TDateTime as a double: whole days counted from kEpoch, with the fraction as time of day.
 * The file converts to and from QDate and QDateTime, writes text from picture formats, and parses
 * date and time text using a FormatSettings' separators, names and short-date order. Now reads a
 * clock that SetClock can replace, and otherwise a local wall clock with a cached offset. Date and
 * the two-digit-year rule in TryStrToDate both depend on Now. The Try functions return nullopt on
 * bad input, and the others throw EConvertError.
 */
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace platform {

namespace {
// Constant-initialised, so dates encoded by other static initialisers are right too.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);   // 30 December 1899

std::function<TDateTime()>& clockOverride()
{
    // A function-local static is built on first use, whatever the order of static initialisation.
    // While it is empty, Now falls back to the wall clock.
    static std::function<TDateTime()> fn;
    return fn;
}

// Local wall clock without a time-zone lookup per call: the offset is refreshed
// once a minute, so long loops that read the clock stay cheap.
TDateTime wallClock()
{
    using namespace std::chrono;
    static qint64 offsetSecs = 0;
    // Starting at the minimum forces the first call to compute the offset.
    static qint64 offsetValidUntil = std::numeric_limits<qint64>::min();
    const auto now = system_clock::now();
    const qint64 ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    if (ms >= offsetValidUntil) {
        std::time_t t = ms / 1000;
        std::tm local{};
        localtime_r(&t, &local);
        // tm_gmtoff is in seconds east of UTC; adding it turns UTC milliseconds into local time.
        // An offset of one hour adds 1/24 of a day.
        offsetSecs = local.tm_gmtoff;
        offsetValidUntil = ms + 60000;
    }
    // 25569 days separate the zero date from 1 January 1970.
    return 25569.0 + double(ms + offsetSecs * 1000) / kMsecsPerDay;
}
} // namespace

// Years 1 to 9999 only, plus Qt's calendar check, so February 29 of a non-leap year fails.
bool IsValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && QDate::isValid(y, m, d); }

std::optional<TDateTime> TryEncodeDate(int y, int m, int d)
{
    if (!IsValidDate(y, m, d))
        return std::nullopt;
    // Days before kEpoch give negative values.
    return double(kEpoch.daysTo(QDate(y, m, d)));
}

TDateTime EncodeDate(int y, int m, int d)
{
    if (auto v = TryEncodeDate(y, m, d))
        return *v;
    throw EConvertError(QString::fromUtf8("%1-%2-%3 är inget giltigt datum").arg(y).arg(m).arg(d));
}

TDateTime EncodeTime(int h, int mi, int s, int ms)
{
    // No range check is made. 12:00 gives 0.5, and hours past 23 run into the next day.
    return (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / kMsecsPerDay;
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d)
{
    // floor makes a negative value decode to the day before. -0.25 decodes to the day before
    // kEpoch, and its time is 18:00.
    const QDate q = kEpoch.addDays(qint64(std::floor(dt)));
    y = q.year();
    m = q.month();
    d = q.day();
}

void DecodeTime(TDateTime dt, int& h, int& mi, int& s, int& ms)
{
    qint64 t = qint64(std::llround((dt - std::floor(dt)) * kMsecsPerDay));
    // Rounding to the nearest millisecond can reach a full day just before midnight; clamping
    // keeps the hour at 23 instead of 24.
    if (t >= qint64(kMsecsPerDay))
        t = qint64(kMsecsPerDay) - 1;
    ms = int(t % 1000);
    t /= 1000;
    s = int(t % 60);
    t /= 60;
    mi = int(t % 60);
    h = int(t / 60);
}

TDateTime DateOf(TDateTime dt) { return std::floor(dt); }
TDateTime TimeOf(TDateTime dt) { return dt - std::floor(dt); }
int YearOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y;
}

QDate ToQDate(TDateTime dt) { return kEpoch.addDays(qint64(std::floor(dt))); }

QDateTime ToQDateTime(TDateTime dt)
{
    int h, mi, s, ms;
    DecodeTime(dt, h, mi, s, ms);
    return QDateTime(ToQDate(dt), QTime(h, mi, s, ms));
}

TDateTime FromQDate(const QDate& d) { return d.isValid() ? double(kEpoch.daysTo(d)) : kZeroDate; }

TDateTime FromQDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return kZeroDate;
    const QTime t = dt.time();
    return FromQDate(dt.date()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QString FormatDateTime(const QString& format, TDateTime dt, const FormatSettings& fs)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    // Qt numbers Monday 1 to Sunday 7, and %7 turns Sunday into 0 to index the day name lists.
    const int dow = ToQDate(dt).dayOfWeek() % 7; // Sunday 0

    QString out;
    const QString f = format.isEmpty() ? QStringLiteral("c") : format;
    // An m right after an h token means minutes. Separators, quotes and other literal characters
    // do not reset this, so in "hh:mm" the mm prints minutes.
    bool lastWasHour = false;
    auto count = [&](qsizetype i, QChar c) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c) ++n;
        return n;
    };
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < f.size() && f[j] != c) ++j;
            // A quote without its closing partner copies the rest of the format as literal text
            // and ends the loop.
            out += f.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('/')) { out += fs.dateSeparator; ++i; continue; }
        if (c == QLatin1Char(':')) { out += fs.timeSeparator; ++i; continue; }
        if (lc == QLatin1Char('y')) {
            const qsizetype n = count(i, QLatin1Char('y'));
            // One or two y print a two-digit year; three or more print four digits.
            out += n <= 2 ? pad(y % 100, 2) : pad(y, 4);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            // ampm is checked before m is counted. The h tokens still print 0 to 23.
            if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += h < 12 ? fs.timeAMString : fs.timePMString;
                i += 4;
                continue;
            }
            const qsizetype n = count(i, QLatin1Char('m'));
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(mi) : pad(mi, 2);
            } else if (n == 1) out += QString::number(mo);
            else if (n == 2) out += pad(mo, 2);
            else if (n == 3) out += fs.shortMonthNames.value(mo - 1);
            else out += fs.longMonthNames.value(mo - 1);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const qsizetype n = count(i, QLatin1Char('d'));
            if (n == 1) out += QString::number(d);
            else if (n == 2) out += pad(d, 2);
            else if (n == 3) out += fs.shortDayNames.value(dow);
            else if (n == 4) out += fs.longDayNames.value(dow);
            else if (n == 5) out += FormatDateTime(fs.shortDateFormat, dt, fs);
            else out += FormatDateTime(fs.longDateFormat, dt, fs);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            const qsizetype n = count(i, QLatin1Char('h'));
            out += n == 1 ? QString::number(h) : pad(h, 2);
            i += n;
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            const qsizetype n = count(i, QLatin1Char('n'));
            out += n == 1 ? QString::number(mi) : pad(mi, 2);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            const qsizetype n = count(i, QLatin1Char('s'));
            out += n == 1 ? QString::number(s) : pad(s, 2);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            const qsizetype n = count(i, QLatin1Char('z'));
            out += n == 1 ? QString::number(ms) : pad(ms, 3);
            i += n;
            continue;
        }
        if (lc == QLatin1Char('t')) {
            const qsizetype n = count(i, QLatin1Char('t'));
            // One t uses the short time format; two or more use the long one.
            out += FormatDateTime(n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, dt, fs);
            i += n;
            continue;
        }
        if (lc == QLatin1Char('c')) {
            out += FormatDateTime(fs.shortDateFormat, dt, fs);
            // A time of exactly midnight is left out, so a plain date prints as its date alone.
            if (TimeOf(dt) != 0.0)
                out += QLatin1Char(' ') + FormatDateTime(fs.longTimeFormat, dt, fs);
            ++i;
            continue;
        }
        // Any other character is copied unchanged.
        out += c;
        ++i;
    }
    return out;
}

QString DateToStr(TDateTime dt, const FormatSettings& fs) { return FormatDateTime(fs.shortDateFormat, dt, fs); }
QString TimeToStr(TDateTime dt, const FormatSettings& fs) { return FormatDateTime(fs.longTimeFormat, dt, fs); }
QString DateTimeToStr(TDateTime dt, const FormatSettings& fs) { return FormatDateTime(QStringLiteral("c"), dt, fs); }

namespace {
enum class Order { YMD, MDY, DMY };

Order dateOrder(const QString& f)
{
    const qsizetype y = f.indexOf(QLatin1Char('y'), 0, Qt::CaseInsensitive);
    const qsizetype m = f.indexOf(QLatin1Char('m'), 0, Qt::CaseInsensitive);
    const qsizetype d = f.indexOf(QLatin1Char('d'), 0, Qt::CaseInsensitive);
    // The order comes from where the first y, m and d sit. "yyyy-mm-dd" gives YMD, "mm/dd/yyyy"
    // gives MDY, and everything else, including a format with no letters, gives DMY.
    if (y >= 0 && (m < 0 || y < m) && (d < 0 || y < d))
        return Order::YMD;
    if (m >= 0 && d >= 0 && m < d)
        return Order::MDY;
    return Order::DMY;
}

// One date part: a number, or a month name.
std::optional<int> datePart(const QString& t, const FormatSettings& fs, bool& isMonthName)
{
    isMonthName = false;
    // Text holding '$' or 'x' is not taken as a number even when TryStrToInt accepts it. Otherwise
    // each month's short and long names are tried, and also the text with a dot appended against
    // the short name.
    if (auto v = TryStrToInt(t); v && !t.contains(QLatin1Char('$')) && !t.contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return v;
    for (int i = 0; i < 12; ++i)
        if (SameText(t, fs.shortMonthNames.value(i)) || SameText(t, fs.longMonthNames.value(i))
            || SameText(t + QLatin1Char('.'), fs.shortMonthNames.value(i))) {
            isMonthName = true;
            return i + 1;
        }
    return std::nullopt;
}
} // namespace

std::optional<TDateTime> TryStrToDate(const QString& text, const FormatSettings& fs)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return std::nullopt;
    QStringList parts;
    {
        QString cur;
        for (QChar c : t) {
            // A dot separates parts only when the date separator itself is a dot. Empty pieces are
            // dropped, so doubled separators are tolerated.
            if (c == fs.dateSeparator || c == QLatin1Char(' ') || (c == QLatin1Char('.') && fs.dateSeparator == QLatin1Char('.'))) {
                if (!cur.isEmpty()) parts << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.isEmpty()) parts << cur;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int today = YearOf(Date());
    std::vector<int> v;
    int monthNameAt = -1;
    for (int i = 0; i < parts.size(); ++i) {
        bool isName;
        auto p = datePart(parts[i], fs, isName);
        if (!p)
            return std::nullopt;
        if (isName) monthNameAt = i;
        v.push_back(*p);
    }
    Order order = dateOrder(fs.shortDateFormat);
    int y = today, m, d;
    bool yearGiven = parts.size() == 3;
    if (parts.size() == 2) {
        // Day and month in the format's order.
        if (order == Order::MDY || (order == Order::YMD)) { m = v[0]; d = v[1]; }
        else { d = v[0]; m = v[1]; }
        if (monthNameAt == 0) { m = v[0]; d = v[1]; }
        else if (monthNameAt == 1) { d = v[0]; m = v[1]; }
    } else {
        switch (order) {
        case Order::YMD: y = v[0]; m = v[1]; d = v[2]; break;
        case Order::MDY: m = v[0]; d = v[1]; y = v[2]; break;
        case Order::DMY: d = v[0]; m = v[1]; y = v[2]; break;
        }
        // In MDY order a month name in the middle makes the text day, month, year.
        if (monthNameAt == 1 && order == Order::MDY) { d = v[0]; m = v[1]; y = v[2]; }
    }
    // A year written with one or two digits takes the current year's century. Written with more
    // digits, such as "0024", it stays as typed. If the result lies more than the window's years
    // before the current year, it moves forward a century.
    if (yearGiven && y < 100 && parts[order == Order::YMD ? 0 : 2].size() <= 2) {
        y += (today / 100) * 100;
        if (fs.twoDigitYearCenturyWindow > 0 && y < today - fs.twoDigitYearCenturyWindow)
            y += 100;
    }
    // Impossible combinations, such as month 13, fail here as nullopt.
    return TryEncodeDate(y, m, d);
}

TDateTime StrToDate(const QString& text, const FormatSettings& fs)
{
    if (auto v = TryStrToDate(text, fs))
        return *v;
    throw EConvertError(QString::fromUtf8("'%1' är inte ett giltigt datum").arg(text));
}

namespace {
// "hh:nn" or "hh:nn:ss" with the time separator.
std::optional<TDateTime> tryTimePart(const QString& text, const FormatSettings& fs)
{
    const QStringList tp = text.split(fs.timeSeparator);
    if (tp.size() < 2 || tp.size() > 3)
        return std::nullopt;
    auto h = TryStrToInt(tp[0]), mi = TryStrToInt(tp[1]);
    auto s = tp.size() == 3 ? TryStrToInt(tp[2]) : std::optional<int>(0);
    // Hours 0 to 23, minutes and seconds 0 to 59. Seconds default to 0 and milliseconds are always
    // 0.
    if (!h || !mi || !s || *h < 0 || *h > 23 || *mi < 0 || *mi > 59 || *s < 0 || *s > 59)
        return std::nullopt;
    return EncodeTime(*h, *mi, *s, 0);
}
} // namespace

std::optional<TDateTime> TryStrToDateTime(const QString& text, const FormatSettings& fs)
{
    const QString t = Trim(text);
    // The time, when present, follows the last blank and holds the time separator.
    const qsizetype sp = t.lastIndexOf(QLatin1Char(' '));
    // The text has been trimmed, so sp > 0 means a real gap. Both halves must parse, or the whole
    // text fails.
    if (sp > 0 && t.mid(sp + 1).contains(fs.timeSeparator)) {
        auto d = TryStrToDate(t.left(sp), fs);
        auto tm = tryTimePart(t.mid(sp + 1), fs);
        if (!d || !tm)
            return std::nullopt;
        return *d + *tm;
    }
    if (auto d = TryStrToDate(t, fs))
        return d;
    // A time alone is that time of the zero date, the form TimeToStr writes.
    return tryTimePart(t, fs);
}

TDateTime Now() { return clockOverride() ? clockOverride()() : wallClock(); }
TDateTime Date() { return DateOf(Now()); }
// An empty function restores the wall clock.
void SetClock(std::function<TDateTime()> clock) { clockOverride() = std::move(clock); }

} // namespace platform
