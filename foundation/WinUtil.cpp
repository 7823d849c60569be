/*
 * Works out where the program keeps its files, keeps a process-wide list of "Name=Value" lines,
 * reads and compares file versions, and answers small platform questions from environment
 * variables, uname, statfs and /proc. The folder functions build on one another: GetSpecialFolder
 * feeds the common-folder getters, AddAppSubFolders appends the company and product sub-folders,
 * and GetWorkFolderBase and GetWorkFolder add the command-line work folder and the instance
 * sub-folder. GetWorkFolder and PrepareHelpFile record their results in the environment list. The
 * help file is found by locateHelpFile, which copies it to a local folder when it lies on a
 * network file system; tests can replace the network test through SetNetworkPathCheck.
 */
#include "foundation/WinUtil.h"

#include "foundation/AppStartup.h"
#include "platform/FileVersion.h"
#include "platform/Format.h"
#include "platform/SaveFile.h"
#include "foundation/StrUtil.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/statfs.h>
#include <sys/utsname.h>

namespace foundation {

using platform::ExcludeTrailingPathDelimiter;
using platform::IncludeTrailingPathDelimiter;

namespace {

QString applicationTitle() { return QCoreApplication::applicationName(); }

QStringList& envList()
{
    // A function-local static, made on first use and shared by SetEnvInfo, GetEnvInfoList,
    // GetInstanceName and ClearEnvInfo.
    static QStringList list;
    return list;
}

// Index of Name's line, or -1.
qsizetype envIndex(const QString& name)
{
    const QStringList& list = envList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& line = list.at(i);
        // A line matches only when the character just past the name's length is '=', so "Help"
        // never matches "Help File=x". The size test keeps at() in range, and the prefix is
        // compared without case, so "prefs folder=/x" matches "Prefs Folder".
        if (line.size() > name.size() && line.at(name.size()) == QLatin1Char('=')
            && QStringView(line).left(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// One row per known shell folder: its CSIDL value, its sub-folder name under
// AGX_SPECIAL_FOLDERS_ROOT, and the QStandardPaths location used otherwise.
struct FolderName {
    int csidl;
    const char* overrideName;
    QStandardPaths::StandardLocation location;
};

// Several CSIDL values share one location: the three application-data values all give the generic
// data folder, and both documents values give the documents folder.
constexpr FolderName kFolders[] = {
    {CSIDL_DESKTOPDIRECTORY, "Desktop", QStandardPaths::DesktopLocation},
    {CSIDL_PERSONAL, "Personal", QStandardPaths::DocumentsLocation},
    {CSIDL_APPDATA, "AppData", QStandardPaths::GenericDataLocation},
    {CSIDL_LOCAL_APPDATA, "LocalAppData", QStandardPaths::GenericDataLocation},
    {CSIDL_COMMON_APPDATA, "CommonAppData", QStandardPaths::GenericDataLocation},
    {CSIDL_COMMON_DOCUMENTS, "CommonDocuments", QStandardPaths::DocumentsLocation},
};

bool fileExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

QString programFolder()
{
    return IncludeTrailingPathDelimiter(QFileInfo(ApplicationExeName()).absolutePath());
}

std::function<bool(const QString&)>& networkPathCheck()
{
    // Empty until SetNetworkPathCheck stores a function; while empty, IsNetworkPath falls back to
    // statfs.
    static std::function<bool(const QString&)> check;
    return check;
}

} // namespace

// --- Folders ---------------------------------------------------------------------------

QString GetSpecialFolder(int Folder, bool Create)
{
    // The create flag is split off the identifier, so 0x8023 looks up 0x0023 and also turns Create
    // on.
    const int id = Folder & ~CSIDL_FLAG_CREATE;
    Create = Create || (Folder & CSIDL_FLAG_CREATE);
    const FolderName* known = nullptr;
    for (const FolderName& f : kFolders)
        if (f.csidl == id)
            known = &f;

    QString path;
    const QString root = qEnvironmentVariable("AGX_SPECIAL_FOLDERS_ROOT");
    if (!root.isEmpty()) {
        // With the override root set, an identifier missing from the table gets the root itself
        // rather than a sub-folder.
        path = known ? QDir(root).filePath(QString::fromLatin1(known->overrideName)) : root;
    } else {
        if (known)
            path = QStandardPaths::writableLocation(known->location);
        // writableLocation can answer empty; the home folder is then used, and an unknown
        // identifier always ends here.
        if (path.isEmpty())
            path = QDir::homePath();
    }
    // The trailing delimiter is stripped so that callers adding one with
    // IncludeTrailingPathDelimiter end with exactly one.
    path = ExcludeTrailingPathDelimiter(QDir::cleanPath(path));
    if (Create)
        QDir().mkpath(path);
    return path;
}

QString GetCommonAppDataFolder() { return IncludeTrailingPathDelimiter(GetSpecialFolder(CSIDL_COMMON_APPDATA, false)); }
QString GetCommonDocumentsFolder() { return IncludeTrailingPathDelimiter(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS, false)); }
QString GetPersonalFolder() { return IncludeTrailingPathDelimiter(GetSpecialFolder(CSIDL_PERSONAL, false)); }

QString MakeValidFileName(const QString& Name)
{
    static const QString invalid = QStringLiteral(":\"/\\?<>|*");
    QString out;
    out.reserve(Name.size());
    for (QChar c : Name)
        if (c.unicode() > 31 && !invalid.contains(c))
            out += c;
    return out;
}

QString AddAppSubFolders(const QString& Base, bool Create)
{
    QString result = Base;
    // Each name that is set is followed by '/'. With company "Co" and product "Prod", "/h/share/"
    // gives "/h/share/Co/Prod/"; the application-title fallback gets no trailing '/'.
    if (!CompanyFolderName.isEmpty())
        result += CompanyFolderName + QLatin1Char('/');
    if (!ProductFolderName.isEmpty())
        result += ProductFolderName + QLatin1Char('/');
    else
        result += MakeValidFileName(applicationTitle());
    if (Create && !QFileInfo(result).isDir())
        QDir().mkpath(result);
    return result;
}

QString GetAppDataFolder(bool Create) { return AddAppSubFolders(GetCommonAppDataFolder(), Create); }
QString GetDocumentsAppFolder(bool Create) { return AddAppSubFolders(GetCommonDocumentsFolder(), Create); }

QString GetLastPathComponent(const QString& Path)
{
    QString p = Path;
    // Only one trailing '/' is removed. "a/b/" gives "b"; a path without '/' is returned whole,
    // because lastIndexOf answers -1 and mid starts at 0.
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool CanWriteFile(const QString& FileName)
{
    if (FileName.isEmpty())
        return false;
    {
        // Append mode: the question must never cost an existing file its contents.
        QFile f(FileName);
        // The inner scope closes the file before the existence test; the answer comes from
        // fileExists alone.
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.close();
    }
    return fileExists(FileName);
}

QString GetWorkFolderBase()
{
    QString switchFolder;
    // "/workfolder /data/x" makes switchFolder "/data/x"; the value is the argument that follows
    // the switch.
    if (FindCmdLineSwitch(QStringLiteral("workfolder"))) {
        // Only the "/" spelling names a folder; the last one given wins.
        for (int i = 0; i < ParamCount(); ++i)
            if (ParamStr(i).compare(u"/workfolder", Qt::CaseInsensitive) == 0)
                switchFolder = ParamStr(i + 1);
    }

    // An instance's files lie in its sub-folder of whichever folder holds them, never in
    // the base company's folder itself.
    const QString instance = CurrentInstanceName.isEmpty() ? QString() : CurrentInstanceName + QLatin1Char('/');
    // With switch "/data/x" and instance "Kund", the base is "/data/x/Kund/".
    return IncludeTrailingPathDelimiter(switchFolder.isEmpty() ? GetAppDataFolder(false) : switchFolder) + instance;
}

QString GetWorkFolder(const QString& FileName, bool TestWrite)
{
    const QString base = GetWorkFolderBase();
    const QString instance = CurrentInstanceName.isEmpty() ? QString() : CurrentInstanceName + QLatin1Char('/');
    QString result = base;
    // The program folder is considered only for a named file that is missing from the base; an
    // empty FileName always gives the base.
    if (!FileName.isEmpty() && !fileExists(base + FileName)) {
        const QString exeDir = programFolder() + instance;
        const QString there = exeDir + FileName;
        // With TestWrite, CanWriteFile creates the file in the program folder as a side effect of
        // the test.
        if (fileExists(there) || QFileInfo(there).isDir() || (TestWrite && CanWriteFile(there)))
            result = exeDir;
    }
    // The chosen folder is recorded on every call, whichever branch picked it.
    SetEnvInfo(QStringLiteral("Prefs Folder"), result);
    return result;
}

QString GetInstanceName(bool FromCommandLine)
{
    if (!FromCommandLine) {
        const qsizetype i = envIndex(QStringLiteral("Instance Name"));
        // The prefix length is the same whatever the case of the stored name, because envIndex
        // matches without case.
        return i < 0 ? QString() : envList().at(i).mid(QStringLiteral("Instance Name=").size());
    }
    static const QString key = QStringLiteral("instance");
    // Starts at 1 so the program's own path is never taken for an instance argument.
    for (int i = 1; i <= ParamCount(); ++i) {
        const QString arg = ParamStr(i);
        const qsizetype at = arg.indexOf(key, 0, Qt::CaseInsensitive);
        // A match at 0 or 1 accepts "instance=x" as well as a one-character prefix such as
        // "/instance=x". The key's eight characters plus one separator are skipped, so
        // "/instance=Kund AB" gives mid(10), that is "Kund AB".
        if (at == 0 || at == 1)
            return arg.mid(at + key.size() + 1);
    }
    return QString();
}

// --- Environment-information list -----------------------------------------------------

void SetEnvInfo(const QString& Name, const QString& Value)
{
    const qsizetype i = envIndex(Name);
    if (Value.isEmpty()) {
        if (i >= 0)
            envList().removeAt(i);
        return;
    }
    const QString line = Name + QLatin1Char('=') + Value;
    // A replaced line keeps its place, and an existing name keeps its first spelling's case only
    // in the part before '=' that the caller supplies now.
    if (i >= 0)
        envList()[i] = line;
    else
        envList().append(line);
}

void SetEnvInfoBool(const QString& Name, bool Value)
{
    SetEnvInfo(Name, Value ? QStringLiteral("True") : QStringLiteral("False"));
}

const QStringList& GetEnvInfoList()
{
    QStringList& list = envList();
    // Sorts the stored list in place on each call. stable_sort keeps lines that are equal without
    // case in their present order, and the whole line is compared, value included.
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return list;
}

void ClearEnvInfo() { envList().clear(); }

// --- File versions --------------------------------------------------------------------

bool GetFileVersion(const QString& FileName, int& Major, int& Minor, int& Release, int& Build)
{
    const auto v = platform::ReadFileVersion(FileName);
    // On failure the output numbers are not written.
    if (!v)
        return false;
    Major = v->major;
    Minor = v->minor;
    Release = v->release;
    Build = v->build;
    return true;
}

QString GetFileVersionText(const QString& FileName, bool Major, bool Minor, bool Release, bool Build)
{
    int parts[4];
    // parts is read only after GetFileVersion has filled all four numbers.
    if (!GetFileVersion(FileName, parts[0], parts[1], parts[2], parts[3]))
        return QString();
    const bool chosen[4] = {Major, Minor, Release, Build};
    QString text;
    for (int i = 0; i < 4; ++i) {
        if (!chosen[i])
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('.');
        text += QString::number(parts[i]);
    }
    return text;
}

int CompareVersions(const QString& A, const QString& B)
{
    const TSysCharSet dot(u'.');
    for (int i = 0; i < 4; ++i) {
        const qint64 a = platform::StrToIntDef(GetDelimitedField(A, dot, i), 0);
        const qint64 b = platform::StrToIntDef(GetDelimitedField(B, dot, i), 0);
        if (a != b)
            return int(std::clamp<qint64>(a - b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return 0;
}

QString GetAppTitleAndVersion()
{
    int major, minor, release, build;
    if (!GetFileVersion(ApplicationExeName(), major, minor, release, build))
        return applicationTitle();
    // The build number is left out of the title.
    return platform::Format(QStringLiteral("%s %d.%d.%d"), {applicationTitle(), major, minor, release});
}

// --- Platform answers -----------------------------------------------------------------

bool IsRemoteSession()
{
    return !qEnvironmentVariableIsEmpty("SSH_CONNECTION") || !qEnvironmentVariableIsEmpty("SSH_CLIENT");
}

bool IsWow64()
{
    // Decided at compile time; a 64-bit build never calls uname.
    if constexpr (sizeof(void*) >= 8) {
        return false;
    } else {
        utsname u{};
        if (uname(&u) != 0)
            throw platform::Exception(QStringLiteral("IsWow64: bad process handle"));
        const QByteArray machine(u.machine);
        // The kernel's machine name shows a 64-bit kernel even to a 32-bit process.
        return machine == "x86_64" || machine == "aarch64";
    }
}

namespace detail {

bool HasDefaultRoute(const QString& ipv4Routes, const QString& ipv6Routes)
{
    // Bit 0x1 of the route flags is the "route is up" bit tested for both tables.
    constexpr uint kRouteUp = 0x1;
    // Iface Destination Gateway Flags ... (hex, header line first)
    const QStringList v4 = ipv4Routes.split(QLatin1Char('\n'));
    // Starts at 1 to skip the IPv4 table's header line.
    for (qsizetype i = 1; i < v4.size(); ++i) {
        const QStringList f = v4.at(i).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 4 || f.at(0) == u"lo")
            continue;
        bool ok = false;
        const uint flags = f.at(3).toUInt(&ok, 16);
        // A default route has the destination "00000000": eight hex digits that parse to zero. The
        // size test rejects a shorter field such as "0".
        if (ok && f.at(1).toUInt(nullptr, 16) == 0 && f.at(1).size() == 8 && (flags & kRouteUp))
            return true;
    }
    // Destination PrefixLength Source SourcePrefix NextHop Metric RefCount Use Flags Iface
    for (const QString& line : ipv6Routes.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The IPv6 table has no header; a line needs all ten fields, and field 9 is the interface.
        if (f.size() < 10 || f.at(9) == u"lo")
            continue;
        bool ok = false;
        const uint flags = f.at(8).toUInt(&ok, 16);
        // The destination of 32 zeros with prefix length "00" is the IPv6 default route ::/0.
        if (ok && f.at(0) == QString(32, QLatin1Char('0')) && f.at(1) == u"00" && (flags & kRouteUp))
            return true;
    }
    return false;
}

bool IsNetworkPath(const QString& path)
{
    // A replacement check set by SetNetworkPathCheck takes precedence over the file-system test.
    if (networkPathCheck())
        return networkPathCheck()(path);
    struct statfs st {};
    // A path that statfs cannot examine, such as a missing one, counts as local.
    if (statfs(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
    case 0x564C:     // NCP
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
        return true;
    default:
        return false;
    }
}

void SetNetworkPathCheck(std::function<bool(const QString&)> check) { networkPathCheck() = std::move(check); }

} // namespace detail

bool IsInternetConnected()
{
    // A file that cannot be opened reads as empty text, which holds no route, so the answer is
    // then false.
    auto read = [](const char* name) {
        QFile f(QString::fromLatin1(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    return detail::HasDefaultRoute(read("/proc/net/route"), read("/proc/net/ipv6_route"));
}

QString GetSystemErrorText()
{
    // errno is copied first, before any further call can change it.
    const int code = errno;
    if (code == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(code));
}

// --- Programs and documents -----------------------------------------------------------

int ShellExecAndWait(const QString& Verb, const QString& FileName, const QString& Parameters,
                     const QString& Directory, quint16 ShowCmd, bool Wait)
{
    if (FileName.isEmpty())
        return -1;
    QString target = FileName;
    // A URL is recognised by "://" or a "mailto:" prefix; URLs skip all file lookup.
    const bool isUrl = FileName.contains(u"://") || FileName.startsWith(u"mailto:", Qt::CaseInsensitive);
    if (!isUrl && QFileInfo(FileName).isRelative()) {
        // A relative name is looked up in Directory first, then as given in the current folder,
        // and on PATH only when it is a bare name without '/'.
        if (!Directory.isEmpty() && QFileInfo::exists(QDir(Directory).filePath(FileName)))
            target = QDir(Directory).filePath(FileName);
        else if (!QFileInfo::exists(FileName) && !FileName.contains(QLatin1Char('/')))
            target = QStandardPaths::findExecutable(FileName);
    }
    // findExecutable answers empty when PATH holds no such program.
    if (target.isEmpty())
        return -1;

    QString program;
    QStringList args;
    const QFileInfo fi(target);
    // Executable files run directly with the split Parameters; other files, folders and URLs go to
    // xdg-open, and Parameters are then not passed.
    if (!isUrl && fi.isFile() && fi.isExecutable()) {
        program = fi.absoluteFilePath();
        args = QProcess::splitCommand(Parameters);
    } else if (isUrl || fi.exists()) {
        program = QStringLiteral("xdg-open");
        args = {isUrl ? target : fi.absoluteFilePath()};
    } else {
        return -1;
    }

    if (!Wait)
        return QProcess::startDetached(program, args, Directory) ? 0 : -1;

    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!Directory.isEmpty())
        p.setWorkingDirectory(Directory);
    p.start(program, args);
    // A program that has not started within 10 seconds answers -1.
    if (!p.waitForStarted(10000))
        return -1;
    // Waits in 100 ms slices and handles the application's events between them, when an
    // application object exists.
    while (p.state() != QProcess::NotRunning) {
        if (p.waitForFinished(100))
            break;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    // A crashed program answers -1 rather than its exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int ShellExec(const QString& Verb, const QString& FileName, const QString& Parameters,
              const QString& Directory, quint16 ShowCmd, bool Wait)
{
    return ShellExecAndWait(Verb, FileName, Parameters, Directory, ShowCmd, Wait);
}

// --- Help file ------------------------------------------------------------------------

namespace {

// Copies source over target without leaving a half-written target, and gives the copy
// the original's modification time, as the next comparison expects.
bool copyKeepingTime(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole source is read into memory before anything is written to the target.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    try {
        platform::SaveBytesToFile(target, bytes);
    } catch (const platform::Exception&) {
        return false;
    }
    QFile copy(target);
    // Setting the time needs the copy open for writing. When that fails the answer is still true,
    // and the next comparison then finds differing times and copies again.
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

void locateHelpFile(QString& path)
{
    // A relative setting is resolved against the current folder.
    path = QFileInfo(ApplicationHelpFile).absoluteFilePath();
    if (!fileExists(path)) {
        // The fallback keeps only the file name and looks for it beside the program.
        path = programFolder() + QFileInfo(path).fileName();
        if (!fileExists(path))
            throw platform::Exception(platform::Format(QStringLiteral("Det finns ingen hjälpfil [%s]."), {ApplicationHelpFile}));
    }
    // A local file is used where it lies, and the setting becomes its full path.
    if (!detail::IsNetworkPath(path)) {
        ApplicationHelpFile = path;
        return;
    }

    // The copy is made from the file found, which is the one the setting names whenever
    // the setting leads to a file.
    const QString helpFolder = GetAppDataFolder(true) + QStringLiteral("Help/");
    const QString local = helpFolder + QFileInfo(ApplicationHelpFile).fileName();
    bool copyNeeded = true;
    const QFileInfo localInfo(local);
    if (localInfo.exists()) {
        const QDateTime localTime = localInfo.lastModified();
        const QDateTime sourceTime = QFileInfo(path).lastModified();
        // An existing copy is replaced only when both times are valid and differ; an invalid time
        // on either side skips the copy.
        copyNeeded = localTime.isValid() && sourceTime.isValid() && localTime != sourceTime;
    }
    if (copyNeeded) {
        if (!QDir().mkpath(helpFolder))
            throw platform::Exception(
                platform::Format(QStringLiteral("Fick inte skapa mapp för lokal hjälpfil: [%s] "), {helpFolder}));
        if (!copyKeepingTime(path, local))
            throw platform::Exception(
                platform::Format(QStringLiteral("Kunde inte flytta hjälpfil [%s] till [%s]"), {path, local}));
    }
    // Both the caller's path and the setting now name the local copy.
    path = local;
    ApplicationHelpFile = local;
}

} // namespace

void PrepareHelpFile(QString& HelpFilePath)
{
    struct RecordOnExit {
        // The destructor runs on a normal return and while an exception leaves locateHelpFile, so
        // "Help File" always records the setting as it then stands.
        ~RecordOnExit() { SetEnvInfo(QStringLiteral("Help File"), ApplicationHelpFile); }
    } record;
    locateHelpFile(HelpFilePath);
}

bool TWinUtils::Help(quint16 Command, int Data, bool& CallHelp)
{
    QString path;
    // Command, Data and CallHelp take no part; an exception from PrepareHelpFile passes to the
    // caller.
    PrepareHelpFile(path);
    return true;
}

TWinUtils* GetWinUtils()
{
    // A function-local static: made on the first call and the same object on every later one.
    static TWinUtils instance;
    return &instance;
}

} // namespace foundation
