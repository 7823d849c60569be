#pragma once
// Temporary: the few foundation/WinUtil.h operations the accounting link needs, with
// WinUtil's own signatures, until that unit is on the main line. Then this file and its
// .cpp go and the includes name "WinUtil.h".
#include <QString>
#include <QStringList>

namespace foundation {

void SetEnvInfo(const QString& Name, const QString& Value);
const QStringList& GetEnvInfoList();
void ClearEnvInfo();
int CompareVersions(const QString& A, const QString& B);

} // namespace foundation
