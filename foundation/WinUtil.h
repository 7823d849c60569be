#pragma once
// Where the system keeps its files, which company instance it runs for, the process-wide
// environment-information list, file versions and small platform services.
//
// Linux stand-ins, decided once here:
// - Special folders come from QStandardPaths: the shared application data is the user's
//   generic data folder (~/.local/share; Linux has no folder that every user may write),
//   the shared documents and the user's documents are the user's documents folder.
//   When the environment variable AGX_SPECIAL_FOLDERS_ROOT is set, every special folder
//   is instead a sub-folder of it named in the table of CSIDL values below (tests,
//   demo installations).
// - Paths are shown and built with "/".
// - The application title is QCoreApplication::applicationName().
// - The application's help-file setting is ApplicationHelpFile; the window that handles
//   the help key calls GetWinUtils()->Help before it opens the file.
#include <QString>
#include <QStringList>
#include <functional>

namespace foundation {

// Shell folder identifiers; the sub-folder under AGX_SPECIAL_FOLDERS_ROOT follows each.
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010; // "Desktop"
constexpr int CSIDL_PERSONAL = 0x0005;         // "Personal"
constexpr int CSIDL_APPDATA = 0x001A;          // "AppData"
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;    // "LocalAppData"
constexpr int CSIDL_COMMON_APPDATA = 0x0023;   // "CommonAppData"
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E; // "CommonDocuments"
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Name of the maker's folder under the shared folders ("Mirelkovand" from start-up).
inline QString CompanyFolderName;
// Name of the product's folder below it (the application sets "AutoGiro").
inline QString ProductFolderName;
// The company instance whose settings are in use; empty for the default instance.
inline QString CurrentInstanceName;
// The help file that the help viewer opens; PrepareHelpFile makes it a full local path.
inline QString ApplicationHelpFile;

// --- Folders ---------------------------------------------------------------------

// The special folder without trailing delimiter, created with Create (or with
// CSIDL_FLAG_CREATE in Folder). A folder the system cannot name is the home folder.
QString GetSpecialFolder(int Folder, bool Create);
// The shared application-data folder with a trailing delimiter.
QString GetCommonAppDataFolder();
// The shared documents folder with a trailing delimiter.
QString GetCommonDocumentsFolder();
// The user's documents folder with a trailing delimiter.
QString GetPersonalFolder();
// Name without : " / \ ? < > | * and without control characters (codes 0 to 31).
QString MakeValidFileName(const QString& Name);
// Base + CompanyFolderName + "/" (when set) + ProductFolderName + "/"; without a product
// name the application title made a valid file name, without delimiter. With Create the
// folder is made with all missing parents.
QString AddAppSubFolders(const QString& Base, bool Create);
// AddAppSubFolders of the shared application-data folder.
QString GetAppDataFolder(bool Create);
// AddAppSubFolders of the shared documents folder.
QString GetDocumentsAppFolder(bool Create);
// The last component of Path, a trailing delimiter removed first.
QString GetLastPathComponent(const QString& Path);

// Whether FileName can be written: makes it when missing (an existing file keeps its
// contents) and answers whether it exists afterwards. Never raises.
bool CanWriteFile(const QString& FileName);

// The folder, with a trailing delimiter, that holds the file FileName:
//   base   the folder after "/workfolder" on the command line, else the application-data
//          folder; followed by CurrentInstanceName when one is set, so that an instance
//          never shares the base company's files;
//   result the base when the file is there; else the program's folder (with the
//          instance's sub-folder) when the file is there, when FileName names a folder
//          there, or when TestWrite is set and the file can be written there; else the base.
// Records "Prefs Folder". Creates no folder.
QString GetWorkFolder(const QString& FileName, bool TestWrite = false);
// The base above, which GetWorkFolder gives whenever the file is there; touches no file.
QString GetWorkFolderBase();

// From the command line: the first argument holding "instance" at its first or second
// character gives what follows "instance" and one separator ("instance=Kund AB" gives
// "Kund AB"). Otherwise: the "Instance Name" entry of the environment list.
QString GetInstanceName(bool FromCommandLine);

// --- Environment-information list -------------------------------------------------

// Sets Name=Value. Names are compared without case; an existing line is replaced where
// it stands, a new one appended; an empty Value removes the line.
void SetEnvInfo(const QString& Name, const QString& Value);
void SetEnvInfoBool(const QString& Name, bool Value);   // "True" / "False"
// The list, sorted without case by the whole line. Later entries are appended unsorted
// until the next call.
const QStringList& GetEnvInfoList();
// Empties the list (start-up and shutdown).
void ClearEnvInfo();

// --- File versions ----------------------------------------------------------------

// The four numbers of the file's embedded version; false (numbers untouched) for a
// missing file or one without a version.
bool GetFileVersion(const QString& FileName, int& Major, int& Minor, int& Release, int& Build);
// The chosen numbers in the order Major, Minor, Release, Build joined by "."; empty for
// a file without a version.
QString GetFileVersionText(const QString& FileName, bool Major = true, bool Minor = true,
                           bool Release = true, bool Build = true);
// Negative, 0 or positive as version A is lower than, equal to or higher than B. Up to
// four dotted parts count; a missing or non-numeric part is 0 ("8" equals "8.0.0.0").
int CompareVersions(const QString& A, const QString& B);
// "title major.minor.release" of the program file; the title alone when the program
// carries no version.
QString GetAppTitleAndVersion();

// --- Platform answers -------------------------------------------------------------

// True when the session is reached over the network: SSH_CONNECTION or SSH_CLIENT is set.
bool IsRemoteSession();
// True for a 32-bit build running on a 64-bit kernel; always false for a 64-bit build.
// Raises "IsWow64: bad process handle" when the kernel cannot be asked.
bool IsWow64();
// True when the machine has a default route (IPv4 or IPv6) on an interface other than
// the loopback: a cheap local answer read from /proc, never a network call.
bool IsInternetConnected();
// The system's text for errno; empty when errno is 0.
QString GetSystemErrorText();

// --- Programs and documents -------------------------------------------------------

constexpr quint16 SW_HIDE = 0;
constexpr quint16 SW_SHOWNORMAL = 1;
constexpr quint16 SW_SHOW = 5;

// Starts FileName: an executable file (found as given, in Directory, or on PATH) runs
// with Parameters split as a command line does; any other existing file, folder or URL
// is opened with the desktop's handler (xdg-open). Verb and ShowCmd have no meaning here.
// Directory, when set, is the working folder. Answers -1 when the start fails. Without
// Wait it answers 0 once the program runs; with Wait it keeps handling the application's
// events every 100 ms until the program ends and answers its exit code (-1 when it did
// not end normally).
int ShellExecAndWait(const QString& Verb, const QString& FileName, const QString& Parameters,
                     const QString& Directory, quint16 ShowCmd, bool Wait);
int ShellExec(const QString& Verb, const QString& FileName, const QString& Parameters,
              const QString& Directory, quint16 ShowCmd, bool Wait);

// --- Help file --------------------------------------------------------------------

// Makes ApplicationHelpFile name a readable local file: found as set (relative to the
// current folder) or else beside the program; a file on a network file system is copied
// to GetAppDataFolder + "Help/" and the copy is used, copied again only when the
// original's modification time differs from the copy's. Records "Help File". Raises
// platform::Exception when no file is found or the copy fails. HelpFilePath receives
// the file to open.
void PrepareHelpFile(QString& HelpFilePath);

class TWinUtils {
public:
    // The application's help handler: prepares the help file and answers true;
    // CallHelp is left as it came so that the viewer then opens the file.
    bool Help(quint16 Command, int Data, bool& CallHelp);
};

// The single TWinUtils, made on first call.
TWinUtils* GetWinUtils();

namespace detail {
// Whether the routing tables (the text of /proc/net/route and /proc/net/ipv6_route)
// hold a default route that is up on an interface other than the loopback.
bool HasDefaultRoute(const QString& ipv4Routes, const QString& ipv6Routes);
// Whether a path lies on a network file system; tests replace the check, an empty
// function restores the file-system test.
bool IsNetworkPath(const QString& path);
void SetNetworkPathCheck(std::function<bool(const QString&)> check);
} // namespace detail

} // namespace foundation
