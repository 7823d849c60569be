/*
 * Maps the Registry calls onto one INI hive file per root, using IniFile. A key name is resolved
 * to a logical path below the root (absolutePath), then to the section name actually stored
 * (storedPath, which adds Wow6432Node in the 32-bit view), and is looked up in the hive that
 * hive() opens lazily for the current root. Whether a key exists is judged from section names
 * alone, so a key whose only sections lie deeper still counts as present. Value writes go through
 * the cached WriteThrough IniFile; DeleteKey instead batches its erasures in a Buffered IniFile on
 * the same file and saves once.
 */
#include "platform/Registry.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>

namespace platform {

namespace {

const QString kWow = QStringLiteral("Wow6432Node");
const QString kDword = QStringLiteral("dword:");
const QChar kSep = QLatin1Char('\\');

// The default value (empty name) lives under the INI key "@"; GetValueNames maps "@" back to the
// empty name.
QString valueKey(const QString& name) { return name.isEmpty() ? QStringLiteral("@") : name; }

// The prefix test ignores case, so "DWORD:0000002a" is taken as a DWORD too.
bool isDword(const QString& raw) { return raw.startsWith(kDword, Qt::CaseInsensitive); }

// An empty path stays empty, so prefixing the root gives no leading backslash.
QString under(const QString& path) { return path.isEmpty() ? QString() : path + kSep; }

} // namespace

QString RegistryFolder()
{
    const QString env = qEnvironmentVariable("AGX_REGISTRY_DIR");
    if (!env.isEmpty())
        return env;
    // Without the environment variable, the folder is derived from Qt's generic config location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/agx-registry");
}

QString HiveName(RegRoot root)
{
    switch (root) {
    case RegRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegRoot::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RegRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegRoot::Users: return QStringLiteral("HKEY_USERS");
    case RegRoot::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    }
    return {};
}

QString HiveFileName(RegRoot root)
{
    return RegistryFolder() + QLatin1Char('/') + HiveName(root) + QStringLiteral(".ini");
}

Registry::Registry(unsigned access) : m_access(access) {}

Registry::~Registry() = default;

void Registry::SetRootKey(RegRoot root)
{
    // The open path belongs to the old root's hive, so it is dropped first.
    CloseKey();
    m_root = root;
}

void Registry::CloseKey()
{
    m_currentPath.clear();
    m_open = false;
    m_readOnly = false;
}

QString Registry::absolutePath(const QString& key) const
{
    // With "Software\A" open, "B\C" gives "Software\A\B\C" and "\B" gives "B"; SkipEmptyParts
    // drops doubled, leading and trailing backslashes.
    QString base = (m_open && !key.startsWith(kSep)) ? m_currentPath : QString();
    const QStringList parts = (under(base) + key).split(kSep, Qt::SkipEmptyParts);
    return parts.join(kSep);
}

QString Registry::storedPath(const QString& logical) const
{
    if (!(m_access & KEY_WOW64_32KEY) || logical.isEmpty())
        return logical;
    QStringList parts = logical.split(kSep);
    // In the 32-bit view, LocalMachine "Software\Foo" becomes "Software\Wow6432Node\Foo" and
    // ClassesRoot "CLSID" becomes "Wow6432Node\CLSID"; a path already naming Wow6432Node there is
    // left unchanged.
    if (m_root == RegRoot::LocalMachine && parts[0].compare(QStringLiteral("Software"), Qt::CaseInsensitive) == 0
        && !(parts.size() > 1 && parts[1].compare(kWow, Qt::CaseInsensitive) == 0))
        parts.insert(1, kWow);
    else if (m_root == RegRoot::ClassesRoot && parts[0].compare(kWow, Qt::CaseInsensitive) != 0)
        parts.prepend(kWow);
    return parts.join(kSep);
}

IniFile& Registry::hive() const
{
    const QString file = HiveFileName(m_root);
    // The IniFile is rebuilt when the root, or the folder named by the environment variable, gives
    // another file name.
    if (!m_hive || m_hiveFile != file) {
        m_hive = std::make_unique<IniFile>(file);
        m_hiveFile = file;
    }
    return *m_hive;
}

bool Registry::keyExistsStored(const QString& stored) const
{
    // The empty path is the root itself, which always exists.
    if (stored.isEmpty())
        return true;
    IniFile& h = hive();
    if (h.HasSectionHeader(stored))
        return true;
    // The separator in the prefix keeps "Soft" from matching a section "Software\X".
    const QString prefix = stored + kSep;
    const QStringList sections = h.ReadSections();
    for (const QString& s : sections)
        if (s.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

bool Registry::KeyExists(const QString& key) const
{
    return keyExistsStored(storedPath(absolutePath(key)));
}

bool Registry::OpenKey(const QString& key, bool canCreate)
{
    const QString logical = absolutePath(key);
    if (!keyExistsStored(storedPath(logical))) {
        // A missing key is created only with canCreate and KEY_WRITE; a failed save gives false
        // instead of raising.
        if (!canCreate || !(m_access & KEY_WRITE))
            return false;
        try {
            QDir().mkpath(RegistryFolder());
            hive().AddSection(storedPath(logical));
        } catch (const Exception&) {
            return false;
        }
    }
    // The logical path is kept, so CurrentPath reports the key as asked; section() applies the
    // redirection on each use.
    m_currentPath = logical;
    m_open = true;
    m_readOnly = !(m_access & KEY_WRITE);
    return true;
}

bool Registry::OpenKeyReadOnly(const QString& key)
{
    const QString logical = absolutePath(key);
    if (!keyExistsStored(storedPath(logical)))
        return false;
    m_currentPath = logical;
    m_open = true;
    m_readOnly = true;
    return true;
}

bool Registry::CreateKey(const QString& key)
{
    const QString stored = storedPath(absolutePath(key));
    if (keyExistsStored(stored))
        return true;
    if (!(m_access & KEY_WRITE))
        return false;
    try {
        QDir().mkpath(RegistryFolder());
        hive().AddSection(stored);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool Registry::DeleteKey(const QString& key)
{
    const QString stored = storedPath(absolutePath(key));
    // The root cannot be deleted. Lacking KEY_WRITE raises rather than returning false.
    if (stored.isEmpty() || !keyExistsStored(stored))
        return false;
    if (!(m_access & KEY_WRITE))
        throw ERegistryException(QStringLiteral("Registernyckeln \"%1\" kan inte tas bort: den är öppnad för läsning.").arg(stored));
    // One save for the key and everything below it.
    IniFile batch(hive().FileName(), IniFile::Mode::Buffered);
    const QString prefix = stored + kSep;
    // The list of sections is taken once, before any erasure, so erasing does not change what the
    // loop walks.
    for (const QString& s : batch.ReadSections())
        if (s.compare(stored, Qt::CaseInsensitive) == 0 || s.startsWith(prefix, Qt::CaseInsensitive))
            batch.EraseSection(s);
    try {
        batch.UpdateFile();
    } catch (const Exception& e) {
        throw ERegistryException(e.message());
    }
    return true;
}

bool Registry::HasSubKeys() const
{
    return !GetKeyNames().isEmpty();
}

QStringList Registry::GetKeyNames() const
{
    const QString prefix = under(section());
    QStringList out;
    QSet<QString> seen;
    for (const QString& s : hive().ReadSections()) {
        // The length test skips the open key's own section; with "Software" open, "Software\A\B"
        // and "Software\a" yield "A" once.
        if (s.size() <= prefix.size() || !s.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString child = s.mid(prefix.size()).section(kSep, 0, 0);
        // Duplicates are detected by case-folded name, and the first spelling seen is the one
        // returned.
        if (!child.isEmpty() && !seen.contains(child.toCaseFolded())) {
            seen.insert(child.toCaseFolded());
            out.append(child);
        }
    }
    return out;
}

QStringList Registry::GetValueNames() const
{
    QStringList names = hive().ReadSection(section());
    for (QString& n : names)
        if (n == QLatin1String("@"))
            n.clear();
    return names;
}

bool Registry::ValueExists(const QString& name) const
{
    return hive().ValueExists(section(), valueKey(name));
}

QString Registry::ReadString(const QString& name) const
{
    // A missing value gives the empty default.
    const QString raw = hive().ReadString(section(), valueKey(name), QString());
    if (isDword(raw))
        throw ERegistryException(QStringLiteral("Registervärdet \"%1\" är ingen text.").arg(name));
    return raw;
}

int Registry::ReadInteger(const QString& name) const
{
    IniFile& h = hive();
    const QString key = valueKey(name);
    if (!h.ValueExists(section(), key))
        throw ERegistryException(QStringLiteral("Registervärdet \"%1\" saknas.").arg(name));
    const QString raw = h.ReadString(section(), key, QString());
    bool ok = false;
    // "dword:0000002a" gives 42, and "dword:ffffffff" gives -1 through the int cast; a text
    // without the prefix leaves ok false.
    const uint v = isDword(raw) ? raw.mid(kDword.size()).toUInt(&ok, 16) : 0;
    if (!ok)
        throw ERegistryException(QStringLiteral("Registervärdet \"%1\" är inget heltal.").arg(name));
    return int(v);
}

void Registry::checkWritable(const QString& name) const
{
    // Values are written only below an open key, never at the root.
    if (!m_open || m_currentPath.isEmpty())
        throw ERegistryException(QStringLiteral("Registervärdet \"%1\" kan inte skrivas: ingen nyckel är öppen.").arg(name));
    if (m_readOnly || !(m_access & KEY_WRITE))
        throw ERegistryException(QStringLiteral("Registervärdet \"%1\" kan inte skrivas: nyckeln är öppnad för läsning.").arg(name));
}

void Registry::WriteString(const QString& name, const QString& value)
{
    checkWritable(name);
    try {
        QDir().mkpath(RegistryFolder());
        hive().WriteString(section(), valueKey(name), value);
    } catch (const ERegistryException&) {
        throw;
    } catch (const Exception& e) {
        throw ERegistryException(e.message());
    }
}

void Registry::WriteInteger(const QString& name, int value)
{
    // A value of 42 is stored as "dword:0000002a", and -1 as "dword:ffffffff".
    WriteString(name, kDword + QStringLiteral("%1").arg(uint(value), 8, 16, QLatin1Char('0')));
}

bool Registry::DeleteValue(const QString& name)
{
    checkWritable(name);
    // checkWritable runs first, so a read-only key raises even for a missing value.
    if (!ValueExists(name))
        return false;
    try {
        hive().DeleteKey(section(), valueKey(name));
    } catch (const Exception& e) {
        throw ERegistryException(e.message());
    }
    return true;
}

} // namespace platform
