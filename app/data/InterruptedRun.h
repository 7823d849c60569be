#pragma once
// What the processes that must survive a stop part-way share: the test switches that kill
// the process at a chosen point, and the short list of invoices a log line names.
#include <QString>
#include <QStringList>

#include <csignal>
#include <vector>

namespace app {

// The value of a test switch (an environment variable), -1 when it is not set: the
// process is then killed at that point, as a crash or a power cut would stop it, so that
// tests can see what such a run leaves behind.
inline qint64 faultPoint(const char* aVariable)
{
    bool ok = false;
    const qint64 at = qEnvironmentVariable(aVariable).toLongLong(&ok);
    return ok ? at : -1;
}

inline void killIfReached(qint64 aPoint, qint64 aReached)
{
    if (aPoint == aReached)
        ::raise(SIGKILL);
}

// "1001, 1002 och 1003"; a long list ends with how many more there are.
inline QString invoiceList(const std::vector<int>& aInvoices)
{
    constexpr size_t kShown = 10;
    QStringList shown;
    for (size_t i = 0; i < aInvoices.size() && i < kShown; ++i)
        shown << QString::number(aInvoices[i]);
    if (aInvoices.size() > kShown)
        return shown.join(QStringLiteral(", ")) + QStringLiteral(" och %1 till").arg(aInvoices.size() - kShown);
    if (shown.isEmpty())
        return {};
    const QString last = shown.takeLast();
    return shown.isEmpty() ? last : shown.join(QStringLiteral(", ")) + QStringLiteral(" och ") + last;
}

} // namespace app
