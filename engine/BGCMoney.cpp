#include "engine/BGCMoney.h"

#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace bgc {

namespace {

[[noreturn]] void Refuse(const char16_t* text, double kronor)
{
    // The shortest text that reads back as the value: "nan", "1e+300", "12.5".
    throw platform::Exception(
        QString::fromUtf16(text).arg(QString::number(kronor, 'g', QLocale::FloatingPointShortest)));
}

} // namespace

TOre TOre::FromKronor(double kronor)
{
    if (!std::isfinite(kronor))
        Refuse(u"Beloppet \"%1\" är inget tal och kan inte räknas om till öre.", kronor);
    // Compared in kronor first: the decimal conversion must not see a value whose öre do
    // not fit 64 bits.
    if (std::fabs(kronor) > double(kMax) / 100.0)
        Refuse(u"Beloppet \"%1\" är större än vad en bankfil kan bära.", kronor);
    const qint64 ore = platform::KronorToOre(kronor);
    if (ore > kMax || ore < -kMax)
        Refuse(u"Beloppet \"%1\" är större än vad en bankfil kan bära.", kronor);
    return TOre(ore);
}

QString TOre::Format(const QString& pattern) const { return platform::FormatFloat(pattern, Kronor()); }

TOre TOre::DividedBy(int Parts) const
{
    const qint64 q = FOre / Parts;
    const qint64 r = FOre % Parts;
    // Compare twice the remainder with the divisor: below is down, above is up, equal
    // goes to the even quotient.
    const qint64 twice = 2 * std::llabs(r);
    const qint64 n = std::llabs(Parts);
    qint64 result = q;
    if (twice > n || (twice == n && (q % 2) != 0))
        result += ((FOre < 0) != (Parts < 0)) ? -1 : 1;
    return TOre(result);
}

TOre CheckedSum(TOre a, TOre b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a.Ore(), b.Ore(), &sum) || sum > TOre::kMax || sum < -TOre::kMax)
        throw platform::Exception(QStringLiteral("Summan av beloppen är större än vad en bankfil kan bära."));
    return TOre(sum);
}

std::ostream& operator<<(std::ostream& os, TOre v) { return os << v.Ore() << " öre"; }

} // namespace bgc
