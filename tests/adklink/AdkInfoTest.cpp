/*
 * Tests how TAdkInfo locates the accounting program's installation from an override Adk.ini beside
 * the program, INI-style files that AGX_REGISTRY_DIR points registry reads to, and the program's
 * own INI files. The fixture builds a temporary tree with the program's folder, the registry
 * folder, a current folder and an INI folder. After each test it restores the current folder, the
 * environment variable and the command line. Each table case writes some of these files and then
 * constructs a fresh TAdkInfo, checking every value it reports and the "Local Adk.ini" environment
 * entry. A separate test pins AdkParentFolder.
 */
#include "adklink/AdkInfo.h"

#include "platform/Ansi.h"
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using adk::TAdkInfo;

namespace {

// Section headers for the App Paths registry key, the second under the 32-bit view; an executable
// name and "]" complete a section, as in the entries built in the first test.
const char* const kAppPaths = "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char* const kAppPaths32 = "[Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The program's folder, the registry store, the current folder (where INI files named
// without a folder are read) and a folder for the accounting program's own INI file.
class AdkInfoTest : public ::testing::Test {
protected:
    // The command line puts the program in app/, so app/Adk.ini is the override file. ClearEnvInfo
    // empties the recorded environment list so entries from an earlier test cannot show up in
    // env().
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"app", "reg", "cwd", "adm"})
            QDir().mkpath(m_dir.filePath(sub));
        // The current folder is process-wide, so the old one is kept for TearDown to restore.
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_dir.filePath("cwd"));
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(m_dir.filePath("reg")));
        foundation::SetCommandLine({m_dir.filePath("app/autogiro")});
        foundation::ClearEnvInfo();
    }
    // Undoes each process-wide change made in SetUp, so later tests read the real registry and
    // command line again.
    void TearDown() override
    {
        QDir::setCurrent(m_oldCurrent);
        qunsetenv("AGX_REGISTRY_DIR");
        foundation::SetCommandLine({});
        foundation::ClearEnvInfo();
    }
    QString adm() const { return m_dir.filePath("adm"); }
    // Writes `text` (lines joined by \n, "$ADM" standing for the INI folder) as ANSI with CR LF.
    void write(const QString& file, const char* text)
    {
        // A null text writes nothing; since the files were removed beforehand, that place simply
        // has no file for the case.
        if (!text)
            return;
        QString t = QString::fromUtf8(text);
        // "$ADM" is replaced before line ends become CR LF. The text is written in the ANSI code
        // page, so names such as "Förening" must round-trip through that encoding.
        t.replace("$ADM", adm());
        t.replace("\n", "\r\n");
        QFile f(m_dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::StringToAnsi(t));
    }
    // Returns what follows "name=" in the recorded environment list, or an empty string when no
    // line matches; the match is case-sensitive.
    QString env(const QString& name) const
    {
        for (const QString& line : foundation::GetEnvInfoList())
            if (line.startsWith(name + '='))
                return line.mid(name.size() + 1);
        return QString();
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

TEST_F(AdkInfoTest, TheInstallationIsFoundInTheOverrideFileTheRegistryAndTheProgramsIniFiles)
{
    // admEntry registers library, install type and INI folder under SpcsAdm.exe. forEntry does the
    // same under SpcsFor.Exe, and wowEntry only in the 32-bit view. both holds a SpcsAdm.exe entry
    // without AdkDll followed by the SpcsFor.Exe entry.
    const std::string reg = kAppPaths;
    const std::string admEntry = reg + "SpcsAdm.exe]\nAdkDll=/reg/Program\nInstallType=Standard\nAdmIni=$ADM\n";
    const std::string forEntry = reg + "SpcsFor.Exe]\nAdkDll=/for/Program\nInstallType=Förening\n";
    const std::string wowEntry = std::string(kAppPaths32) + "SpcsAdm.exe]\nAdkDll=/wow/Program\n";
    const std::string both = reg + "SpcsAdm.exe]\nInstallType=Utan\n" + forEntry;
    // The expectations show the search order. An override with AdkDll wins. An override without it
    // takes library, install type and INI folder all from the registry, replacing its own
    // InstallType. With nothing registered, ADMPath under [Prog] in the current folder's
    // SPCSAdm.ini gives the admin path. Otherwise an [Adk] Path in the override does, or the
    // parent of the last company.
    const struct {
        const char* name;
        const char* localIni;          // app/Adk.ini
        const char* registry;          // reg/HKEY_LOCAL_MACHINE.ini
        const char* bareIni;           // the file in the current folder, and its text
        const char* bareIniText;
        const char* admIni;            // the file in the INI folder, and its text
        const char* admIniText;
        const char* exeName;
        bool usesLocalIni, is64bit;
        const char* adkDll;
        const char* installType;
        const char* adminPath;
        const char* lastCompany;
    } cases[] = {
        {"the override names the library: no registry", "[SpcsAdm.exe]\nAdkDll=/ovr/Program\nInstallType=Lokal\nAdmIni=$ADM",
         admEntry.c_str(), nullptr, nullptr, "SPCSAdm.ini", "[Company]\nPath=/ftg/Demo", "SpcsAdm.exe", true, false,
         "/ovr/Program", "Lokal", "/ovr/Program", "/ftg/Demo"},
        {"the override without the library: the registry's values replace all", "[SpcsAdm.exe]\nInstallType=Lokal",
         admEntry.c_str(), nullptr, nullptr, "spcsadm.ini", "[Company]\nPath=/ftg/Ett", "SpcsAdm.exe", true, false,
         "/reg/Program", "Standard", "/reg/Program", "/ftg/Ett"},
        {"no library under SpcsAdm.exe: the SpcsFor.Exe entry", nullptr, both.c_str(), nullptr, nullptr, nullptr, nullptr,
         "SpcsFor.Exe", false, false, "/for/Program", "Förening", "/for/Program", ""},
        {"only the 32-bit view", nullptr, wowEntry.c_str(), nullptr, nullptr, nullptr, nullptr, "SpcsAdm.exe", false, true,
         "/wow/Program", "", "/wow/Program", ""},
        {"nothing registered: the program's own INI file", nullptr, nullptr, "SPCSAdm.ini",
         "[Prog]\nADMPath=/cwd/Program\n[Company]\nPath=/cwd/Ftg", nullptr, nullptr, "SpcsFor.Exe", false, true, "", "",
         "/cwd/Program", "/cwd/Ftg"},
        {"the override's Adk section", "[SpcsAdm.exe]\nInstallType=Lokal\n[Adk]\nPath=/ovr/Adk", nullptr, "SPCSAdm.ini",
         "[Prog]\nADMPath=/cwd/Program", nullptr, nullptr, "SpcsFor.Exe", true, true, "", "", "/ovr/Adk", ""},
        {"the parent of the last company, from SpcsFor.ini", nullptr, nullptr, "spcsfor.ini",
         "[Company]\nPath=C:\\Företag\\Ftg1\\", nullptr, nullptr, "SpcsFor.Exe", false, true, "", "", "C:\\Företag\\",
         "C:\\Företag\\Ftg1\\"},
        {"SpcsFor.ini in the INI folder", nullptr, admEntry.c_str(), nullptr, nullptr, "SpcsFor.ini",
         "[Company]\nPath=/ftg/För", "SpcsAdm.exe", false, false, "/reg/Program", "Standard", "/reg/Program", "/ftg/För"},
    };
    // Each case starts from nothing: the override and registry files, and every file in the
    // current and INI folders, are removed first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"app/Adk.ini", "reg/HKEY_LOCAL_MACHINE.ini"})
            QFile::remove(m_dir.filePath(f));
        for (const char* folder : {"cwd", "adm"})
            for (const QString& f : QDir(m_dir.filePath(folder)).entryList(QDir::Files))
                QFile::remove(m_dir.filePath(QString(folder) + "/" + f));
        write("app/Adk.ini", c.localIni);
        write("reg/HKEY_LOCAL_MACHINE.ini", c.registry);
        if (c.bareIni)
            write(QString("cwd/") + c.bareIni, c.bareIniText);
        if (c.admIni)
            write(QString("adm/") + c.admIni, c.admIniText);
        // Cleared again so that only this case's TAdkInfo can set the "Local Adk.ini" entry
        // checked below.
        foundation::ClearEnvInfo();

        // Constructed after the files are written, so it reads this case's files.
        const TAdkInfo info;
        EXPECT_EQ(info.ExeName(), c.exeName);
        EXPECT_EQ(info.UsesLocalIni(), c.usesLocalIni);
        EXPECT_EQ(info.Is64bit(), c.is64bit);
        EXPECT_EQ(info.AdkDll(), QString::fromUtf8(c.adkDll));
        EXPECT_EQ(info.InstallType(), QString::fromUtf8(c.installType));
        EXPECT_EQ(info.AdminPath(), QString::fromUtf8(c.adminPath));
        EXPECT_EQ(info.LastCompany(), QString::fromUtf8(c.lastCompany));
        // The entry holds the override file's path only when the override was used, and is
        // otherwise empty.
        EXPECT_EQ(env("Local Adk.ini"), c.usesLocalIni ? m_dir.filePath("app/Adk.ini") : QString());
    }
}

// The last folder name is dropped, with or without a trailing separator, and the separator before
// it is kept, for backslashes and slashes alike. A name without any separator, and the empty
// string, come back unchanged.
TEST(AdkParentFolder, IsTheFolderAboveTheCompany)
{
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"C:\\Företag\\Ftg1\\", "C:\\Företag\\"},
        {"C:\\Företag\\Ftg1", "C:\\Företag\\"},
        {"/srv/Företag/Demo", "/srv/Företag/"},
        {"/srv/Företag/Demo/", "/srv/Företag/"},
        {"Ftg1", "Ftg1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adk::AdkParentFolder(QString::fromUtf8(c.path)), QString::fromUtf8(c.parent)) << c.path;
}

} // namespace
