/*
 * Throttles event pumping in long loops by keeping the time of the last pump in one shared static.
 */
#include "foundation/BreatheUnit.h"
#include "platform/DateTime.h"

#include <QCoreApplication>

namespace foundation {

namespace {
constexpr double kInterval = 1.0 / 864000.0; // 100 ms in days
double& lastPump()
{
    static double t = platform::Now();
    return t;
}
} // namespace

bool Breathe(bool force)
{
    const double now = platform::Now();
    // The throttle clock starts at its first use, after now was taken, so the first unforced call
    // returns false when nothing has reset it.
    if (!force && !(now > lastPump() + kInterval))
        return false;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    lastPump() = now;
    return true;
}

void ResetBreathe() { lastPump() = platform::Now(); }

} // namespace foundation
