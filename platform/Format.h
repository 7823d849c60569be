#pragma once
// Format and FormatFloat with the original runtime's rules, so that every message
// text and amount reads as the users know it.
#include "platform/FormatSettings.h"

#include <QChar>
#include <QString>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

namespace platform {

// One typed argument of Format. Integers and texts are not interchangeable: "%d"
// with a text or "%s" with a number raises EConvertError, as the original does.
class FmtArg {
public:
    FmtArg(int v) : m_v(qint64(v)) {}
    FmtArg(unsigned v) : m_v(qint64(v)) {}
    FmtArg(long v) : m_v(qint64(v)) {}
    FmtArg(long long v) : m_v(qint64(v)) {}
    FmtArg(unsigned long v) : m_v(qint64(v)) {}
    FmtArg(unsigned long long v) : m_v(qint64(v)) {}
    FmtArg(double v) : m_v(v) {}
    FmtArg(float v) : m_v(double(v)) {}
    FmtArg(long double v) : m_v(double(v)) {}
    FmtArg(const QString& v) : m_v(v) {}
    FmtArg(const char* v) : m_v(QString::fromUtf8(v)) {}
    FmtArg(QChar v) : m_v(QString(v)) {}
    FmtArg(bool v) : m_v(v) {}

    bool isInteger() const { return std::holds_alternative<qint64>(m_v); }
    bool isFloat() const { return std::holds_alternative<double>(m_v); }
    bool isString() const { return std::holds_alternative<QString>(m_v); }
    bool isBool() const { return std::holds_alternative<bool>(m_v); }
    qint64 toInteger() const { return std::get<qint64>(m_v); }
    double toFloat() const { return std::get<double>(m_v); }
    const QString& toString() const { return std::get<QString>(m_v); }
    bool toBool() const { return std::get<bool>(m_v); }

private:
    std::variant<qint64, double, QString, bool> m_v;
};

using FmtArgs = std::vector<FmtArg>;

// "%" [index ":"] ["-"] [width] ["." precision] type, with the types d u x e f g n m s
// in either case and "*" for width or precision taken from the arguments.
QString Format(const QString& fmt, const FmtArgs& args, const FormatSettings& fs = formatSettings());

// Patterns such as "# ##0.00" or "0.00;-0.00;''": "0" and "#" are digit places, "."
// the decimal separator, "," turns on thousand separators, anything else (a blank
// included) is copied where it stands.
QString FormatFloat(const QString& pattern, double value, const FormatSettings& fs = formatSettings());

// Shortest general form with up to 15 significant digits and the decimal separator.
QString FloatToStr(double value, const FormatSettings& fs = formatSettings());
std::optional<double> TryStrToFloat(const QString& text, const FormatSettings& fs = formatSettings());
double StrToFloat(const QString& text, const FormatSettings& fs = formatSettings()); // raises EConvertError

} // namespace platform
