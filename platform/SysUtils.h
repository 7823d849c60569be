#pragma once
// The small runtime the rest of the system is written against: exceptions with a
// text message, the 1-based Copy, and the integer parsing rules of the desktop
// runtime the file formats were designed with.
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    virtual ~Exception() = default;

private:
    QString m_message;
    QByteArray m_utf8;
};

// An error its raiser has written to the log already: whoever reports it, in a text of
// its own or not, does not log it again.
class ELoggedError : public Exception {
public:
    using Exception::Exception;
};

// An error its raiser has logged and shown already: it ends the work under way and is
// not told again.
class EShownError : public ELoggedError {
public:
    using ELoggedError::ELoggedError;
};

// A text that does not convert (integers, floats, dates, format arguments).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The characters of S from 1-based position Index, at most Count of them. Never throws:
// an Index below 1 counts as 1, past the end gives the empty text.
QString Copy(const QString& s, qsizetype index, qsizetype count);

// 1-based inclusive columns [first, last] of a line; short lines give what is there.
QString Columns(const QString& line, int first, int last);

// Blanks and control characters (code < 33) off both ends / one end.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Integers as the original runtime reads them: leading blanks skipped, optional sign,
// decimal digits or hex after "$", "0x" or "x"; nothing may follow.
std::optional<qint64> TryStrToInt64(const QString& s);
std::optional<int> TryStrToInt(const QString& s);
int StrToInt(const QString& s);          // raises EConvertError
qint64 StrToInt64(const QString& s);     // raises EConvertError
int StrToIntDef(const QString& s, int def);
qint64 StrToInt64Def(const QString& s, qint64 def);

QString IntToStr(qint64 v);

bool SameText(const QString& a, const QString& b);
bool StartsText(const QString& sub, const QString& s);
bool ContainsText(const QString& s, const QString& sub);

// Round to the nearest integer, halves to the even neighbour (the FPU's default mode).
qint64 RoundHalfEven(double v);

// Amount in kronor to whole öre. The amount is taken as the decimal number it prints as
// (the shortest text that reads back to the same double), and a half öre goes to the
// even neighbour: 2,675 kr is 268 öre and 0,125 kr is 12 öre, whatever binary error the
// multiplication by 100 would add. Amounts beyond the 64-bit range of öre give the end of
// that range, with their sign.
qint64 KronorToOre(double kronor);

QString IncludeTrailingPathDelimiter(const QString& path);
QString ExcludeTrailingPathDelimiter(const QString& path);

} // namespace platform
