// Placeholder for the work-folder rule of foundation's WinUtil, built only while that
// unit is missing (see app/CMakeLists.txt). It knows the "/workfolder" switch and the
// default folder, not the program's folder or the company instance.
#include "SysUtils.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace foundation {

QString GetWorkFolder(const QString& fileName, bool testWrite)
{
    Q_UNUSED(fileName);
    Q_UNUSED(testWrite);
    QString folder;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i].toLower() == QLatin1String("/workfolder"))
            folder = args[i + 1];
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Mirelkovand/AutoGiro");
    return platform::IncludeTrailingPathDelimiter(folder);
}

} // namespace foundation
