#pragma once
// The command line of the run and the start-up steps of the foundation.
//
// Linux keeps no process-wide command line that a unit could ask for later, so the
// program hands its own to InitStartupEnvironment once, first thing in main(); tests
// hand theirs. Element 0 is the program file, the arguments follow in their order.
#include <QString>
#include <QStringList>

namespace foundation {

// Stores the command line; a relative program path is made absolute, an empty one is
// taken from the running application. Called by InitStartupEnvironment.
void SetCommandLine(const QStringList& ProgramAndArgs);

// Number of arguments after the program file.
int ParamCount();
// Index 0 is the program file's full path, 1 to ParamCount the arguments; anything
// else gives the empty text.
QString ParamStr(int Index);
// The program file's full path (the running program's when no command line is stored).
QString ApplicationExeName();

// True when one of the arguments 1 to ParamCount is "/" or "-" followed by Switch.
bool FindCmdLineSwitch(const QString& Switch, bool IgnoreCase = true);

// The start-up parameter list: the arguments 1 to ParamCount as they were at start-up.
const QStringList& StartupParams();

// The foundation's start-up, in this order:
//   1. CompanyFolderName and ProductFolderName cleared; the environment list restarted
//      with "Application Exe", "Application Exe Version", "Instance Name" (only when the
//      command line names one), "Remote Session", "64-bit Windows", "Internet Connected";
//   2. the date and number formats read once from the user's locale and kept for the
//      whole run, recorded as "Locale" = "No automatic updates of locale"; the same
//      locale (Swedish for the C/POSIX locale) becomes Qt's default;
//   3. CompanyFolderName := "Mirelkovand";
//   4. the start-up parameter list built from the command line.
// The application sets ProductFolderName afterwards. Raises what IsWow64 raises.
void InitStartupEnvironment(const QStringList& ProgramAndArgs);
// The same with the running application's own file and arguments.
void InitStartupEnvironment();

// Shutdown: empties the environment list and the parameter list.
void FinalizeStartupEnvironment();

} // namespace foundation
