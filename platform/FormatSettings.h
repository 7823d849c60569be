#pragma once
#include <cstdint>
// One snapshot of the user's date and number formats, taken at start-up and used for
// every date and number text of the run. Formats use the original runtime's letters:
// y m d for dates, h n s z for times ("m" right after "h" means minutes), "/" and ":"
// for the separators, text in quotes is literal.
#include <QString>
#include <QStringList>

class QLocale;

namespace platform {

struct FormatSettings {
    QChar dateSeparator = QLatin1Char('-');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("yyyy-mm-dd");
    QString longDateFormat = QStringLiteral("'den 'd mmmm yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0);
    QString currencyString = QStringLiteral("kr");
    int currencyFormat = 3;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int negCurrFormat = 8;      // "-1 $"
    int currencyDecimals = 2;
    QString timeAMString = QStringLiteral("fm");
    QString timePMString = QStringLiteral("em");
    QStringList shortMonthNames;  // 12 entries
    QStringList longMonthNames;
    QStringList shortDayNames;    // 7 entries, Sunday first
    QStringList longDayNames;
    int twoDigitYearCenturyWindow = 50;

    // Swedish settings as a Swedish Windows has them; tests pin these.
    static FormatSettings swedish();
    // Read from a locale. The C/POSIX locale (a fresh machine, a service, a build
    // server) gives the Swedish settings, as the users' own desktops have them.
    static FormatSettings fromLocale(const QLocale& locale);
    // fromLocale(QLocale::system()).
    static FormatSettings fromSystemLocale();
};

// The locale whose settings fromLocale gives for System: System itself, or Swedish for
// the C/POSIX locale. Qt's own widgets format with it (the file dialog's sizes, file types).
QLocale ProgramLocale(const QLocale& System);

// The process-wide snapshot. Until set it is the Swedish settings.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& fs);
// Changes with every setFormatSettings: a text made with the settings may be kept until then.
std::uint64_t formatSettingsGeneration();

// Converts a Qt date/time pattern ("yyyy-MM-dd", "HH:mm:ss") to the letters above.
QString QtPatternToDelphi(const QString& qtPattern);

} // namespace platform
