#pragma once
// Helpers of the bank-file tests: records composed by column, fixture paths, a fixed clock
// and an engine whose conversion state the tests can read.
#include "engine/BGCUtil.h"
#include "tests/engine/ReportFiles.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <ostream>

// Readable failures: texts as texts, not as arrays of 2-byte objects.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{\n";
    for (const QString& s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
    *os << "}";
}

namespace bankfiletest {

inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }

inline QString Fixture(const char* name) { return QStringLiteral(AGX_FIXTURES "/") + QString::fromUtf8(name); }

struct Field {
    int first;
    const char* text;
};

// An 80-column record of blanks with each text written from its column on.
inline QString Compose(std::initializer_list<Field> fields)
{
    QString line(bgc::kRecordWidth, QLatin1Char(' '));
    for (const Field& f : fields) {
        const QString t = S(f.text);
        line.replace(f.first - 1, t.size(), t);
    }
    return line;
}

// Payment reports in Bankgirot's two layouts (ReportFiles.h).
namespace report = ::reportfiles;

class ClockGuard {
public:
    explicit ClockGuard(platform::TDateTime now) { platform::SetClock([now] { return now; }); }
    ~ClockGuard() { platform::SetClock({}); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

struct Logged {
    int type;
    QString msg;
    platform::FmtArgs args;
    QString text() const { return platform::Format(msg, args); }
};

class Engine : public bgc::TBankGiroObject {
public:
    using TBankGiroObject::Dest;
    using TBankGiroObject::FDateAdjustment;
    using TBankGiroObject::FDibsFields;
    using TBankGiroObject::FFOppningspost;
    using TBankGiroObject::FFSlutpost;
    using TBankGiroObject::FKlarnaFields;
};

} // namespace bankfiletest
