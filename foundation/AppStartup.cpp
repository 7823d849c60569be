/*
 * Keeps the run's command line and the start-up parameter list in two function-local lists.
 * InitStartupEnvironment fills them, and ParamCount, ParamStr, ApplicationExeName,
 * FindCmdLineSwitch and StartupParams read them. Until the lists are filled, ApplicationExeName
 * falls back to the running application's path. FinalizeStartupEnvironment empties the environment
 * and parameter lists, but the stored command line stays.
 */
#include "foundation/AppStartup.h"

#include "foundation/WinUtil.h"

#include "platform/FormatSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace foundation {

namespace {
// The list is a function-local static built on first use, so a caller running during another
// unit's static initialisation still finds a constructed list.
QStringList& commandLine()
{
    static QStringList args;
    return args;
}

QStringList& startupParams()
{
    static QStringList params;
    return params;
}
} // namespace

void SetCommandLine(const QStringList& ProgramAndArgs)
{
    QStringList args = ProgramAndArgs;
    // An empty list gains an empty program entry, which the next line replaces with the running
    // application's path.
    if (args.isEmpty())
        args.append(QString());
    // A relative path is resolved against the current working directory as it is at this call.
    args[0] = args[0].isEmpty() ? QCoreApplication::applicationFilePath() : QFileInfo(args[0]).absoluteFilePath();
    commandLine() = args;
}

int ParamCount() { return commandLine().isEmpty() ? 0 : int(commandLine().size() - 1); }

QString ParamStr(int Index)
{
    if (Index == 0)
        return ApplicationExeName();
    return Index > 0 && Index < commandLine().size() ? commandLine().at(Index) : QString();
}

QString ApplicationExeName()
{
    return commandLine().isEmpty() ? QCoreApplication::applicationFilePath() : commandLine().at(0);
}

bool FindCmdLineSwitch(const QString& Switch, bool IgnoreCase)
{
    const Qt::CaseSensitivity cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 1; i <= ParamCount(); ++i) {
        const QString arg = ParamStr(i);
        // The length test makes the argument at least one character long, so front() is valid, and
        // it allows exactly one prefix character: for Switch "v", "-v" and "/V" match, while "--v"
        // and "-verbose" do not.
        if (arg.size() == Switch.size() + 1 && (arg.front() == QLatin1Char('/') || arg.front() == QLatin1Char('-'))
            && QStringView(arg).mid(1).compare(Switch, cs) == 0)
            return true;
    }
    return false;
}

const QStringList& StartupParams() { return startupParams(); }

void InitStartupEnvironment(const QStringList& ProgramAndArgs)
{
    // The command line is stored first because ApplicationExeName below reads it.
    SetCommandLine(ProgramAndArgs);
    startupParams().clear();

    CompanyFolderName.clear();
    ProductFolderName.clear();
    ClearEnvInfo();
    const QString exe = ApplicationExeName();
    SetEnvInfo(QStringLiteral("Application Exe"), exe);
    SetEnvInfo(QStringLiteral("Application Exe Version"), GetFileVersionText(exe, true, true, true, true));
    SetEnvInfo(QStringLiteral("Instance Name"), GetInstanceName(true));
    SetEnvInfoBool(QStringLiteral("Remote Session"), IsRemoteSession());
    SetEnvInfoBool(QStringLiteral("64-bit Windows"), IsWow64());
    SetEnvInfoBool(QStringLiteral("Internet Connected"), IsInternetConnected());
    GetWinUtils();

    // Every date and number of the run is written with the formats read here, even when
    // the user changes the regional settings while the program runs.
    platform::setFormatSettings(platform::FormatSettings::fromSystemLocale());
    // Qt's own widgets write numbers, sizes and file types as the program does.
    QLocale::setDefault(platform::ProgramLocale(QLocale::system()));
    SetEnvInfo(QStringLiteral("Locale"), QStringLiteral("No automatic updates of locale"));

    CompanyFolderName = QStringLiteral("Mirelkovand");

    for (int i = 1; i <= ParamCount(); ++i)
        startupParams().append(ParamStr(i));
}

void InitStartupEnvironment()
{
    const QStringList args = QCoreApplication::arguments();
    InitStartupEnvironment(QStringList{QCoreApplication::applicationFilePath()} + args.mid(1));
}

void FinalizeStartupEnvironment()
{
    ClearEnvInfo();
    startupParams().clear();
}

} // namespace foundation
