#pragma once
// Where the accounting program is installed on this computer: the folder of its API
// library, its common files, the folder of its companies and the company it used last.
// Every instance does the whole discovery in its constructor and never writes.
//
// Sources, in the order they are asked:
// - the override file "Adk.ini" beside the program's executable (the executable is
//   foundation::ApplicationExeName()), section "SpcsAdm.exe";
// - the registry store (platform::Registry, HKEY_LOCAL_MACHINE, read-only): the
//   accounting program's "App Paths" entry;
// - the accounting program's own INI file "SPCSAdm.ini" (or "SpcsFor.ini"). Named with a
//   folder it lies there; named bare it is looked for in the current folder, the place
//   Linux gives a file name without a folder. Either way its letter case on disk does
//   not matter.
#include <QString>

namespace adk {

class TAdkInfo {
public:
    TAdkInfo();

    const QString& ExeName() const { return m_exeName; }
    bool UsesLocalIni() const { return m_usesLocalIni; }
    const QString& Path() const { return m_path; }
    const QString& InstallType() const { return m_installType; }
    const QString& InstallOS() const { return m_installOS; }
    const QString& CommonApp() const { return m_commonApp; }
    const QString& AdmIni() const { return m_admIni; }
    const QString& AdkDll() const { return m_adkDll; }
    const QString& CommonFiles() const { return m_commonFiles; }
    const QString& DefaultCompanyPath() const { return m_defaultCompanyPath; }
    bool Is64bit() const { return m_is64bit; }
    const QString& AdminPath() const { return m_adminPath; }
    const QString& LastCompany() const { return m_lastCompany; }

private:
    struct Values;
    void readValues(const Values& from);

    QString m_exeName;
    bool m_usesLocalIni = false;
    QString m_path, m_installType, m_admIni, m_installOS, m_adkDll, m_commonFiles,
        m_defaultCompanyPath, m_commonApp;
    bool m_is64bit = false;
    QString m_adminPath;
    QString m_lastCompany;
};

// The part of a company folder up to and including its last separator ("\" or "/"),
// one trailing separator set aside first; a text without a separator stays whole.
QString AdkParentFolder(const QString& CompanyPath);

} // namespace adk
