/*
 * Keeps a process-wide list of "name=value" texts and compares dotted version numbers.
 */
#include "PendingWinUtil.h"

#include "SysUtils.h"

namespace foundation {

namespace {
QStringList& envList()
{
    static QStringList list;
    return list;
}
} // namespace

void SetEnvInfo(const QString& Name, const QString& Value)
{
    QStringList& list = envList();
    const QString prefix = Name + QLatin1Char('=');
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Names match without regard to case. An empty value removes the entry, and a new entry is
        // added only for a non-empty value.
        if (list[i].startsWith(prefix, Qt::CaseInsensitive)) {
            if (Value.isEmpty())
                list.removeAt(i);
            else
                list[i] = prefix + Value;
            return;
        }
    }
    if (!Value.isEmpty())
        list << prefix + Value;
}

const QStringList& GetEnvInfoList()
{
    envList().sort(Qt::CaseInsensitive);
    return envList();
}

void ClearEnvInfo() { envList().clear(); }

int CompareVersions(const QString& A, const QString& B)
{
    const QStringList a = A.split(QLatin1Char('.'));
    const QStringList b = B.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int pa = i < a.size() ? platform::StrToIntDef(a[i], 0) : 0;
        const int pb = i < b.size() ? platform::StrToIntDef(b[i], 0) : 0;
        if (pa != pb)
            return pa - pb;
    }
    return 0;
}

} // namespace foundation
