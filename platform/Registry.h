#pragma once
// A registry kept in files: one INI file per hive, named after the hive
// ("HKEY_LOCAL_MACHINE.ini"), in the folder the environment variable AGX_REGISTRY_DIR
// names, else in "agx-registry" under the user's configuration folder. A key is a
// section named by its full path below the hive
// ("[Software\Microsoft\Windows\CurrentVersion\App Paths\SpcsAdm.exe]"), a value is a
// key of that section, the default value is "@". Key and value names are found
// without regard to case. A key exists when its section does or when any key below
// it does, so a file needs no sections for the parents.
//
// String values are stored as they are; a DWORD as "dword:" and eight hex digits.
//
// The 32-bit view (KEY_WOW64_32KEY) sees what a 32-bit program sees on 64-bit
// Windows: below HKEY_LOCAL_MACHINE\Software the subtree Software\Wow6432Node, and
// below HKEY_CLASSES_ROOT the subtree Wow6432Node. Paths that name Wow6432Node
// themselves are left alone. Without the flag the keys are used as written (the
// 64-bit view), the other hives are never redirected, and HKEY_CLASSES_ROOT is a hive
// of its own rather than a merge of the machine's and the user's classes.
#include "platform/SysUtils.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class IniFile;

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };
inline constexpr RegRoot HKEY_CLASSES_ROOT = RegRoot::ClassesRoot;
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;
inline constexpr RegRoot HKEY_USERS = RegRoot::Users;
inline constexpr RegRoot HKEY_CURRENT_CONFIG = RegRoot::CurrentConfig;

// Access rights of a Registry object, combined with "|".
enum : unsigned {
    KEY_READ = 0x1,
    KEY_WRITE = 0x2,
    KEY_ALL_ACCESS = KEY_READ | KEY_WRITE,
    KEY_WOW64_64KEY = 0x100,
    KEY_WOW64_32KEY = 0x200,
};

// A value of the wrong type or a missing value read as an integer, a write to a key
// opened for reading only, a hive file that cannot be written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

QString RegistryFolder();
QString HiveName(RegRoot root);          // "HKEY_LOCAL_MACHINE"
QString HiveFileName(RegRoot root);      // RegistryFolder() + "/HKEY_LOCAL_MACHINE.ini"

class Registry {
public:
    // The root starts as HKEY_CURRENT_USER.
    explicit Registry(unsigned access = KEY_ALL_ACCESS);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    RegRoot RootKey() const { return m_root; }
    void SetRootKey(RegRoot root);       // closes the open key
    unsigned Access() const { return m_access; }
    void SetAccess(unsigned access) { m_access = access; }
    // The open key's path below the root as it was asked for ("" when none is open).
    const QString& CurrentPath() const { return m_currentPath; }

    // A key is taken below the open key, or below the root when none is open or when
    // it starts with "\". With canCreate a missing key is created (needs KEY_WRITE).
    bool OpenKey(const QString& key, bool canCreate);
    // Opens an existing key for reading only; its values cannot be written.
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool CreateKey(const QString& key);
    // Deletes the key with every key below it; False when there was none.
    bool DeleteKey(const QString& key);
    bool KeyExists(const QString& key) const;

    // Of the open key (the root when none is open).
    bool HasSubKeys() const;
    QStringList GetKeyNames() const;     // the names one level below, first spelling
    QStringList GetValueNames() const;   // the default value is the empty name
    bool ValueExists(const QString& name) const;
    // The empty text for a missing value; raises for a DWORD.
    QString ReadString(const QString& name) const;
    // Raises for a missing value and for one that is no DWORD.
    int ReadInteger(const QString& name) const;
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    bool DeleteValue(const QString& name);

private:
    QString absolutePath(const QString& key) const;   // logical, below the root
    QString storedPath(const QString& logical) const; // after the 32-bit view's redirection
    IniFile& hive() const;
    bool keyExistsStored(const QString& stored) const;
    void checkWritable(const QString& name) const;
    QString section() const { return storedPath(m_currentPath); }

    unsigned m_access;
    RegRoot m_root = RegRoot::CurrentUser;
    QString m_currentPath;
    bool m_open = false;
    bool m_readOnly = false;
    mutable std::unique_ptr<IniFile> m_hive;
    mutable QString m_hiveFile;
};

} // namespace platform
