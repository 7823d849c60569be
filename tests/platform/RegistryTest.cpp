/*
 * Tests a registry kept as one text file per root hive, named after the root, in the folder given
 * by AGX_REGISTRY_DIR. Keys are "[path]" sections of CRLF lines; values are "name=value" lines,
 * integers "dword:" and eight hex digits, and the unnamed value "@". Keys and value names are
 * matched without regard to case. The fixture points the variable at a fresh temporary folder per
 * test and restores it afterwards; its helpers read or write a hive's bytes directly, to set up
 * state or check what was stored. The tests cover implied parent keys, the 32-bit view under
 * Wow6432Node, read-only access, subtree deletion and the default folder.
 */
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kAppPaths = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths");

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Read at construction, before SetUp overwrites it. A null array means the variable was unset,
    // as opposed to set to an empty value.
    QByteArray saved = qgetenv("AGX_REGISTRY_DIR");
    void SetUp() override { qputenv("AGX_REGISTRY_DIR", dir.path().toLocal8Bit()); }
    void TearDown() override
    {
        if (saved.isNull())
            qunsetenv("AGX_REGISTRY_DIR");
        else
            qputenv("AGX_REGISTRY_DIR", saved);
    }
    // A hive never written reads as empty bytes.
    QByteArray hiveBytes(RegRoot root) const
    {
        QFile f(HiveFileName(root));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeHive(RegRoot root, const QByteArray& bytes)
    {
        QFile f(HiveFileName(root));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST_F(RegistryTest, ValuesRoundTripThroughOneFilePerHive)
{
    EXPECT_EQ(HiveFileName(HKEY_LOCAL_MACHINE), dir.filePath("HKEY_LOCAL_MACHINE.ini"));
    {
        Registry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kAppPaths + "\\SpcsAdm.exe", true));
        reg.WriteString("", "C:\\Program\\SPCS Administration\\SpcsAdm.exe");
        reg.WriteString("AdkDll", QString::fromUtf8("C:\\Program\\Gemensamma filer\\Företag\\"));
        reg.WriteInteger("InstallType", 2);
        reg.WriteInteger("Negative", -1);
    }
    // ö is stored as the single byte \xF6. 2 becomes dword:00000002 and -1 becomes ffffffff (two's
    // complement).
    EXPECT_EQ(hiveBytes(HKEY_LOCAL_MACHINE),
              QByteArray("[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SpcsAdm.exe]\r\n"
                         "@=C:\\Program\\SPCS Administration\\SpcsAdm.exe\r\n"
                         "AdkDll=C:\\Program\\Gemensamma filer\\F\xF6retag\\\r\n"
                         "InstallType=dword:00000002\r\n"
                         "Negative=dword:ffffffff\r\n"));
    EXPECT_TRUE(hiveBytes(HKEY_CURRENT_USER).isEmpty());

    Registry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The key and the value names below are spelled in other cases than when written.
    ASSERT_TRUE(reg.OpenKeyReadOnly(kAppPaths.toUpper() + "\\spcsadm.EXE"));
    EXPECT_EQ(reg.ReadString("adkdll"), QString::fromUtf8("C:\\Program\\Gemensamma filer\\Företag\\"));
    EXPECT_EQ(reg.ReadString(""), "C:\\Program\\SPCS Administration\\SpcsAdm.exe");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(reg.ReadInteger("installtype"), 2);
    EXPECT_EQ(reg.ReadInteger("Negative"), -1);
    // ReadInteger throws on a missing or string value. ReadString throws on a dword, but answers
    // "" for a missing name.
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("AdkDll"), ERegistryException);
    EXPECT_THROW(reg.ReadString("InstallType"), ERegistryException);
    EXPECT_TRUE(reg.ValueExists("ADKDLL"));
    EXPECT_TRUE(reg.ValueExists(""));
    EXPECT_FALSE(reg.ValueExists("Path"));
    // Names come back as stored, in file order, with the unnamed value as "".
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"", "AdkDll", "InstallType", "Negative"}));
}

TEST_F(RegistryTest, ParentKeysExistThroughTheirChildren)
{
    // Only the deepest keys have sections, one of them in lower case. "App Paths Extra" shares a
    // prefix with "App Paths".
    writeHive(HKEY_LOCAL_MACHINE, "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SpcsAdm.exe]\r\nPath=C:\\A\r\n"
                                  "[software\\microsoft\\windows\\currentversion\\app paths\\SpcsFor.Exe]\r\nPath=C:\\B\r\n"
                                  "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths Extra]\r\n");
    Registry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.KeyExists("Software"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Microsoft\\"));
    // A prefix of a key name is not a key.
    EXPECT_FALSE(reg.KeyExists("Software\\Micro"));
    EXPECT_FALSE(reg.KeyExists("Software\\Wow6432Node"));
    // Only the immediate child, listed once, though three sections lie under it.
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Software"});

    ASSERT_TRUE(reg.OpenKeyReadOnly(kAppPaths));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
    // Children keep their stored spelling; "App Paths Extra" is a sibling, not a child.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"SpcsAdm.exe", "SpcsFor.Exe"}));
    // A path with no leading backslash is taken below the open key, and CurrentPath keeps the case
    // given.
    ASSERT_TRUE(reg.OpenKeyReadOnly("SPCSFOR.EXE"));   // below the open key
    EXPECT_EQ(reg.CurrentPath(), kAppPaths + "\\SPCSFOR.EXE");
    EXPECT_EQ(reg.ReadString("Path"), "C:\\B");
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_FALSE(reg.OpenKeyReadOnly("Nothing"));
    EXPECT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft"));   // from the root again
    EXPECT_TRUE(reg.HasSubKeys());
}

TEST_F(RegistryTest, The32BitViewLivesUnderWow6432Node)
{
    const QString clsid = QStringLiteral("CLSID\\{50BAEED9-ED25-11D2-B97B-000000000000}");
    struct Case { RegRoot root; QString key; QString stored; };
    const std::vector<Case> cases = {
        {HKEY_LOCAL_MACHINE, kAppPaths + "\\SpcsAdm.exe",
         "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SpcsAdm.exe"},
        {HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\Mirelkovand", "Software\\Wow6432Node\\Mirelkovand"},
        {HKEY_LOCAL_MACHINE, "System\\Setup", "System\\Setup"},
        {HKEY_CLASSES_ROOT, clsid, "Wow6432Node\\" + clsid},
        {HKEY_CURRENT_USER, "Software\\Mirelkovand", "Software\\Mirelkovand"},
    };
    for (const Case& c : cases) {
        // With KEY_WOW64_32KEY, HKLM keys under Software are stored under Software\Wow6432Node,
        // unless they are there already. HKCR keys get a Wow6432Node prefix; other HKLM keys and
        // HKCU keys are unchanged.
        Registry wow(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
        wow.SetRootKey(c.root);
        ASSERT_TRUE(wow.OpenKey(c.key, true)) << c.key.toStdString();
        wow.WriteString("v", "32");
        EXPECT_TRUE(IniFile(HiveFileName(c.root)).ValueExists(c.stored, "v")) << c.stored.toStdString();

        Registry wide(KEY_READ);
        wide.SetRootKey(c.root);
        EXPECT_TRUE(wide.KeyExists(c.stored)) << c.stored.toStdString();
        // The plain view finds the key by its given name only when nothing was remapped.
        EXPECT_EQ(wide.KeyExists(c.key), c.key == c.stored) << c.key.toStdString();
        wow.CloseKey();
        // After CloseKey the 32-bit view still maps names for KeyExists.
        EXPECT_TRUE(wow.KeyExists(c.key));
    }

    Registry wow(KEY_READ | KEY_WOW64_32KEY);
    wow.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(wow.OpenKeyReadOnly("Software"));
    // Lists the children of Software\Wow6432Node.
    EXPECT_EQ(wow.GetKeyNames(), (QStringList{"Microsoft", "Mirelkovand"}));
}

TEST_F(RegistryTest, ReadOnlyAccessWritesNothing)
{
    writeHive(HKEY_LOCAL_MACHINE, "[Software\\A]\r\nv=1\r\n");
    // Default access may write, but a key opened read-only still refuses writes.
    Registry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\A"));
    EXPECT_THROW(reg.WriteString("v", "2"), ERegistryException);
    EXPECT_THROW(reg.DeleteValue("v"), ERegistryException);

    Registry reader(KEY_READ);
    reader.SetRootKey(HKEY_LOCAL_MACHINE);
    // KEY_READ refuses to create a key, yet opens an existing one; writes through it throw.
    EXPECT_FALSE(reader.OpenKey("Software\\B", true));
    EXPECT_FALSE(reader.CreateKey("Software\\B"));
    ASSERT_TRUE(reader.OpenKey("Software\\A", true));
    EXPECT_THROW(reader.WriteInteger("v", 2), ERegistryException);
    EXPECT_THROW(reader.DeleteKey("\\Software\\A"), ERegistryException);

    Registry none;
    EXPECT_THROW(none.WriteString("v", "x"), ERegistryException);   // no key open
    // The hive is byte for byte unchanged, and no HKCU file was created.
    EXPECT_EQ(hiveBytes(HKEY_LOCAL_MACHINE), QByteArray("[Software\\A]\r\nv=1\r\n"));
    EXPECT_FALSE(QFile::exists(HiveFileName(HKEY_CURRENT_USER)));
}

TEST_F(RegistryTest, DeleteKeyTakesTheSubtreeAndNothingElse)
{
    writeHive(HKEY_CURRENT_USER, "[Software\\A]\r\nv=1\r\n[Software\\A\\B]\r\n[software\\a\\b\\C]\r\nw=2\r\n"
                                 "[Software\\AB]\r\nx=3\r\n");
    Registry reg;
    // No root is set: HKEY_CURRENT_USER is used.
    ASSERT_TRUE(reg.OpenKey("Software\\A", false));
    // "V" deletes "v"; the second delete answers false.
    ASSERT_TRUE(reg.DeleteValue("V"));
    EXPECT_FALSE(reg.DeleteValue("v"));
    // The whole subtree goes, whatever the case of its sections, while sibling "AB" stays.
    EXPECT_TRUE(reg.DeleteKey("\\Software\\a"));
    EXPECT_FALSE(reg.DeleteKey("\\Software\\A"));
    EXPECT_EQ(hiveBytes(HKEY_CURRENT_USER), QByteArray("[Software\\AB]\r\nx=3\r\n"));
    // A new empty key makes its parent exist too.
    EXPECT_TRUE(reg.CreateKey("\\Software\\New\\Empty"));
    EXPECT_TRUE(Registry().KeyExists("Software\\New"));
}

TEST_F(RegistryTest, FolderDefaultsToTheUsersConfigFolder)
{
    // TearDown puts the variable back afterwards.
    qunsetenv("AGX_REGISTRY_DIR");
    EXPECT_TRUE(RegistryFolder().endsWith("/agx-registry")) << RegistryFolder().toStdString();
    EXPECT_FALSE(RegistryFolder().startsWith(dir.path()));
}
