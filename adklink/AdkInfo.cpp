/*
 * Finds where the accounting program and its link library are installed and which company the
 * program used last; all of this happens in the TAdkInfo constructor. Installation values come
 * from an Adk.ini beside the application when there is one, or else from the program's App Paths
 * entry in the machine registry. readValues reads the same eight names from either source. The
 * program folder and the last company then fall back through the program's own ini files.
 */
#include "adklink/AdkInfo.h"

#include "foundation/AppStartup.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QFileInfo>
#include <functional>

using platform::IniFile;

namespace adk {

namespace {

const QString kAppPaths = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths");
// Used when the App Paths key at its usual path cannot be opened; that case also sets m_is64bit.
const QString kAppPaths32 = QStringLiteral("Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths");
const QString kAdmIniName = QStringLiteral("SPCSAdm.ini");
const QString kForIniName = QStringLiteral("SpcsFor.ini");

// A file of that name, in any letter case, in the folder (the current folder when empty).
bool fileExistsNoCase(const QString& folder, const QString& name)
{
    const QFileInfo fi(platform::FindFileNoCase(folder, name));
    return fi.exists() && !fi.isDir();
}

// The folder part including its trailing '/', or empty when the name has no '/'; backslashes are
// not treated as separators.
QString folderOf(const QString& fileName)
{
    const qsizetype at = fileName.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : fileName.left(at + 1);
}

QString nameOf(const QString& fileName)
{
    // The text after the last '/', or the whole name when it has none.
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

// "SPCSAdm.ini", "/x/SPCSAdm.ini": the file as the system opens it, in any letter case.
QString iniPath(const QString& fileName)
{
    return platform::FindFileNoCase(folderOf(fileName), nameOf(fileName));
}

QString readIni(const QString& fileName, const QString& section, const QString& key)
{
    const QString path = iniPath(fileName);
    // A missing file gives empty text, the same as a missing key.
    if (!QFileInfo::exists(path))
        return QString();
    return IniFile(path).ReadString(section, key, QString());
}

// One value of a key, read-only; `def` when the key or the value is missing or not text.
QString readRegistry(const QString& key, const QString& name, const QString& def)
{
    platform::Registry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    // The key path is given from the root, with a leading backslash.
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\") + key) || !reg.ValueExists(name))
        return def;
    try {
        return reg.ReadString(name);
    } catch (const platform::Exception&) {
        return def;
    }
}

} // namespace

// Wraps the value source, so readValues takes its eight values from either the local ini or the
// registry.
struct TAdkInfo::Values {
    std::function<QString(const QString& name)> read;
};

// Reads each value by name from the given source; a value the source lacks comes back empty.
void TAdkInfo::readValues(const Values& from)
{
    m_path = from.read(QStringLiteral("Path"));
    m_installType = from.read(QStringLiteral("InstallType"));
    m_admIni = from.read(QStringLiteral("AdmIni"));
    m_installOS = from.read(QStringLiteral("InstallOS"));
    m_adkDll = from.read(QStringLiteral("AdkDll"));
    m_commonFiles = from.read(QStringLiteral("CommonFiles"));
    m_defaultCompanyPath = from.read(QStringLiteral("DefaultCompanyPath"));
    m_commonApp = from.read(QStringLiteral("CommonApp"));
}

TAdkInfo::TAdkInfo()
{
    // The installation entry.
    m_exeName = QStringLiteral("SpcsAdm.exe");
    const QString exeFolder = platform::IncludeTrailingPathDelimiter(
        QFileInfo(foundation::ApplicationExeName()).absolutePath());
    // An Adk.ini in the application's folder takes precedence; its section named after the
    // executable supplies the values.
    const QString localIni = platform::FindFileNoCase(exeFolder, QStringLiteral("Adk.ini"));
    const bool hasLocalIni = QFileInfo(localIni).isFile();
    if (hasLocalIni) {
        m_usesLocalIni = true;
        foundation::SetEnvInfo(QStringLiteral("Local Adk.ini"), localIni);
        const IniFile ini(localIni);
        readValues({[&](const QString& name) { return ini.ReadString(m_exeName, name, QString()); }});
    }
    // The registry is read only when no local ini supplied a library path.
    if (m_adkDll.isEmpty()) {
        QString appPaths = kAppPaths;
        {
            platform::Registry reg(platform::KEY_READ);
            reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
            if (!reg.OpenKeyReadOnly(QStringLiteral("\\") + kAppPaths)) {
                appPaths = kAppPaths32;
                m_is64bit = true;
            }
        }
        const QString unknown = QStringLiteral("???");
        if (readRegistry(appPaths + QLatin1Char('\\') + m_exeName, QStringLiteral("AdkDll"), unknown) == unknown)
            m_exeName = QStringLiteral("SpcsFor.Exe");
        const QString entry = appPaths + QLatin1Char('\\') + m_exeName;
        readValues({[&](const QString& name) { return readRegistry(entry, name, QString()); }});
    }

    // The accounting program's folder.
    m_adminPath = m_adkDll;
    // Program-folder fallbacks in order: the library path, the local ini's [Adk] Path, [Prog]
    // ADMPath of SPCSAdm.ini in the current folder (SpcsFor.ini when that file is absent), then
    // the parent of that ini's company path.
    if (m_adminPath.isEmpty() && hasLocalIni)
        m_adminPath = IniFile(localIni).ReadString(QStringLiteral("Adk"), QStringLiteral("Path"), QString());
    if (m_adminPath.isEmpty()) {
        const QString admIni = fileExistsNoCase(QString(), kAdmIniName) ? kAdmIniName : kForIniName;
        m_adminPath = readIni(admIni, QStringLiteral("Prog"), QStringLiteral("ADMPath"));
        if (m_adminPath.isEmpty())
            m_adminPath = AdkParentFolder(readIni(admIni, QStringLiteral("Company"), QStringLiteral("Path")));
    }

    // The company it used last.
    QString name = kAdmIniName;
    // With an AdmIni folder the ini is looked for there, otherwise in the current folder;
    // SpcsFor.ini in the same folder replaces a missing SPCSAdm.ini.
    if (!m_admIni.isEmpty())
        name = platform::IncludeTrailingPathDelimiter(m_admIni) + kAdmIniName;
    if (!fileExistsNoCase(folderOf(name), nameOf(name)))
        name = folderOf(name) + kForIniName;
    m_lastCompany = readIni(name, QStringLiteral("Company"), QStringLiteral("Path"));
}

// Parent of a company folder with its trailing separator: "C:\Ftg\Demo\" and "C:\Ftg\Demo" both
// give "C:\Ftg\". A path with no separator is returned unchanged, and an empty path stays empty.
QString AdkParentFolder(const QString& CompanyPath)
{
    QString path = CompanyPath;
    auto isSeparator = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    qsizetype end = path.size();
    if (end > 0 && isSeparator(path[end - 1]))
        --end;
    for (qsizetype i = end - 1; i >= 0; --i)
        if (isSeparator(path[i]))
            return path.left(i + 1);
    return path;
}

} // namespace adk
