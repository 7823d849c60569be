// The program's entry point: the foundation first, then the application object, then
// the program's objects; they are freed in the reverse order.
#include "foundation/AppStartup.h"
#include "app/ui/AutoGiro.h"
#include "platform/QtMessages.h"
#include "platform/widgets/QtDialogService.h"
#include "platform/widgets/QtTranslation.h"
#include "foundation/WinUtil.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

int main(int argc, char** argv)
{
    // Standard error is for the program's own lines, from the first one on.
    platform::InstallProgramMessageFilter();
    // SQLite counts every allocation under one lock for statistics nobody here reads; the
    // stand-in's bookings, its copy-back thread and a report's lookups ahead all allocate
    // at once. Only possible before the first connection opens.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    // Without a display the program still runs its command-line tasks.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The program file as the system knows it: argv[0] may be a bare name found on PATH.
    QStringList args{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    foundation::InitStartupEnvironment(args);
    foundation::ProductFolderName = app::kProductFolderName;

    int status = 0;
    {
        app::TApplication application(argc, argv);
        platform::InstallSwedishQtTranslation(application);
        platform::InstallDialogServiceForPlatform();
        {
            app::TProgram program;
            program.CreateObjects();
            status = program.Run();
        }
        platform::setDialogService(nullptr);
    }
    foundation::FinalizeStartupEnvironment();
    return status;
}
