/*
 * Exercises IniFile, which reads and edits section=key files on disk, and FindFileNoCase, against
 * files in a temporary folder that the fixture makes for each test. The tests fix the bytes
 * written (ANSI code page, CRLF, untouched lines kept verbatim) and how lines are read (names
 * matched in any case, values trimmed, first match wins). They also cover typed reads with
 * defaults, write-through against buffered mode, and writes that fail or are invalid leaving the
 * file as it was.
 */
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "tests/FileTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;
using testenv::ReadBytes;
using testenv::WriteBytes;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Each test gets a fresh folder, and path() names a file inside it.
    QString path(const QString& name = QStringLiteral("AutoGiro.ini")) const { return dir.filePath(name); }
};

} // namespace

TEST_F(IniFileTest, SwedishKeysAndValuesRoundTripInAnsiWithCrLf)
{
    {
        IniFile ini(path());
        ini.WriteString(u("Allmänt"), u("Kundnr Företag"), u("Åke Öst – 5 €"));
        ini.WriteInteger(u("Allmänt"), u("Ag layout"), 2);
        ini.WriteBool(u("Mail"), u("Skicka avi"), true);
    }
    // Non-ASCII letters are stored as single ANSI bytes, every line ends in CRLF, true is written
    // as 1, and sections appear in the order they were first written.
    EXPECT_EQ(ReadBytes(path()),
              QByteArray("[Allm\xE4nt]\r\nKundnr F\xF6retag=\xC5ke \xD6st \x96 5 \x80\r\nAg layout=2\r\n"
                         "[Mail]\r\nSkicka avi=1\r\n"));

    const IniFile ini(path());
    // Section and key lookups ignore letter case, including for non-ASCII letters.
    EXPECT_EQ(ini.ReadString(u("ALLMÄNT"), u("kundnr företag"), "x"), u("Åke Öst – 5 €"));
    EXPECT_EQ(ini.ReadInteger(u("allmänt"), "AG LAYOUT", 0), 2);
    EXPECT_TRUE(ini.ReadBool("mail", u("SKICKA AVI"), false));
}

TEST_F(IniFileTest, RewriteKeepsOtherLinesAndTheKeysSpelling)
{
    WriteBytes(path(), "; settings\r\n"
                       "orphan=1\r\n"
                       "[General]\r\n"
                       "; the user\r\n"
                       "  Name = Anna  \r\n"
                       "stray text\r\n"
                       "Other = keep as is \r\n"
                       "\r\n"
                       "[Folders]\r\n"
                       "Root=C:\\Data\r\n");
    IniFile ini(path());
    // The matched line is rewritten as Name=Berit: the file's spelling of the key stays and the
    // padding goes. Comments, stray text, the key above the first header and all other lines come
    // through byte for byte.
    ini.WriteString("general", "NAME", "Berit");
    ini.WriteString("General", "New", "v");        // after the last non-blank line of the section
    // A section not yet in the file is appended at the end.
    ini.WriteString("Mail", "Server", "smtp.example.se");
    EXPECT_EQ(ReadBytes(path()), QByteArray("; settings\r\n"
                                            "orphan=1\r\n"
                                            "[General]\r\n"
                                            "; the user\r\n"
                                            "Name=Berit\r\n"
                                            "stray text\r\n"
                                            "Other = keep as is \r\n"
                                            "New=v\r\n"
                                            "\r\n"
                                            "[Folders]\r\n"
                                            "Root=C:\\Data\r\n"
                                            "[Mail]\r\n"
                                            "Server=smtp.example.se\r\n"));
}

TEST_F(IniFileTest, LinesReadAsTheProfileFunctionsReadThem)
{
    WriteBytes(path(), "top=outside any section\r\n"
                       "[ Spaced ]\r\n"
                       "a =  two  inner  blanks \t\r\n"
                       "quoted=\"kept\"\r\n"
                       "escaped=C:\\new\\table\r\n"
                       "eq=x=y\r\n"
                       "empty=\r\n"
                       ";comment=1\r\n"
                       "dup=first\r\n"
                       "DUP=second\r\n"
                       "[spaced]\r\n"
                       "a=from the second header\r\n"
                       "late=only here\r\n");
    const IniFile ini(path());
    struct Case { const char* section; const char* key; const char* expected; };
    // Values are trimmed of blanks and tabs at the ends only. Quotes and backslashes are kept, the
    // first '=' splits key from value, a ';' line is a comment, and for a repeated key the first
    // line wins. A key above the first header cannot be reached, not even with an empty section
    // name.
    const Case cases[] = {
        {"Spaced", "a", "two  inner  blanks"},
        {"Spaced", "quoted", "\"kept\""},
        {"Spaced", "escaped", "C:\\new\\table"},
        {"Spaced", "eq", "x=y"},
        {"Spaced", "empty", ""},
        {"Spaced", ";comment", "<def>"},
        {"Spaced", "dup", "first"},
        {"Spaced", "late", "<def>"},   // a repeated header is not merged into the first
        {"", "top", "<def>"},
        {"Missing", "a", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), QString(c.expected)) << c.section << "/" << c.key;
    // Only the first header's keys are listed, the duplicate once, and the blanks inside the
    // brackets are trimmed.
    EXPECT_EQ(ini.ReadSection("SPACED"), (QStringList{"a", "quoted", "escaped", "eq", "empty", "dup"}));
    EXPECT_EQ(ini.ReadSections(), QStringList{"Spaced"});
}

TEST_F(IniFileTest, ByteOrderMarkIsHonouredAndTheRewriteIsAnsi)
{
    // A UTF-8 byte order mark makes the file read as UTF-8, and the rewrite drops the mark and
    // writes ANSI bytes.
    WriteBytes(path(), "\xEF\xBB\xBF[F\xC3\xB6retag]\r\nNamn=\xC3\x85ngstr\xC3\xB6m AB\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.ReadString(u("företag"), "namn", ""), u("Ångström AB"));
    ini.WriteString(u("Företag"), "Ort", u("Umeå"));
    EXPECT_EQ(ReadBytes(path()), QByteArray("[F\xF6retag]\r\nNamn=\xC5ngstr\xF6m AB\r\nOrt=Ume\xE5\r\n"));

    // A UTF-16 little-endian mark is honoured too.
    static const char utf16[] = "\xFF\xFE[\0a\0]\0\r\0\n\0k\0=\0\xE5\0";
    WriteBytes(path("utf16.ini"), QByteArray(utf16, sizeof utf16 - 1));
    EXPECT_EQ(IniFile(path("utf16.ini")).ReadString("A", "K", ""), u("å"));
}

TEST_F(IniFileTest, AFileBeginningLikeAByteOrderMarkKeepsItsSectionsWhenRewritten)
{
    // A UTF-8 file whose first characters are those of a mark in Windows-1252.
    for (const char* first : {"ÿþ", "þÿ", "ï»¿"}) {
        // Once rewritten in ANSI, the file starts with the very bytes of a mark. The reader must
        // not take them for one, or the section after them would not be found.
        WriteBytes(path(), "\xEF\xBB\xBF" + u(first).toUtf8() + ";kommentar\r\n[S]\r\nk=1\r\n");
        IniFile(path()).WriteString("S", "k2", "2");
        for (int pass = 0; pass < 2; ++pass) {   // and once more after a rewrite of its own
            IniFile again(path());
            EXPECT_EQ(again.ReadSections(), QStringList{"S"}) << first;
            EXPECT_EQ(again.ReadString("S", "k", ""), "1") << first;
            EXPECT_EQ(again.ReadString("S", "k2", ""), "2") << first;
            EXPECT_EQ(LoadLinesFromFile(path()).value(0), u(first) + ";kommentar") << first;
            again.WriteString("S", "k3", "3");
        }
    }
}

TEST_F(IniFileTest, AnOwnerOnlyFileIsSavedReadableByItsOwnerAlone)
{
    WriteBytes(path(), "[S]\r\nk=1\r\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    // OwnerOnly leaves only the owner's read and write bits on save.
    IniFile(path(), IniFile::Mode::WriteThrough, FileAccess::OwnerOnly).WriteString("S", "pw", "hemligt");
    // Masking with 0x0FFF drops the Owner flags, which repeat the User ones, leaving 0x0600 to
    // compare.
    EXPECT_EQ(QFile::permissions(path()) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    IniFile(path()).WriteString("S", "k", "2");   // any later save keeps it so
    EXPECT_EQ(QFile::permissions(path()) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault)
{
    WriteBytes(path(), "[T]\r\n"
                       "int=42\r\nneg= -7\r\nhex=0x1F\r\ndollar=$10\r\nbad=12ab\r\nblank=\r\n"
                       "one=1\r\nzero=0\r\nlead=12abc\r\nword=true\r\nminus=-1\r\n"
                       "float=3,25\r\npoint=3.25\r\n"
                       "date=2021-03-15\r\nstamp=2021-03-15 13:45:10\r\nnodate=15/3\r\n");
    const IniFile ini(path());
    struct IntCase { const char* key; int expected; };
    // A sign after blanks and the 0x and $ hex prefixes are accepted (0x1F is 31, $10 is 16).
    // Trailing junk, a blank value or a missing key gives the default.
    for (const IntCase& c : {IntCase{"int", 42}, {"neg", -7}, {"hex", 31}, {"dollar", 16}, {"bad", -1},
                             {"blank", -1}, {"missing", -1}})
        EXPECT_EQ(ini.ReadInteger("t", c.key, -1), c.expected) << c.key;

    struct BoolCase { const char* key; bool def; bool expected; };
    // Any non-zero number is true, even with trailing text as in 12abc, and a word such as 'true'
    // reads as false. Only a blank value or a missing key returns the default.
    for (const BoolCase& c : {BoolCase{"one", false, true}, {"zero", true, false}, {"lead", false, true},
                              {"word", true, false}, {"minus", false, true}, {"blank", true, true},
                              {"missing", true, true}, {"missing", false, false}})
        EXPECT_EQ(ini.ReadBool("T", c.key, c.def), c.expected) << c.key;

    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "float", 0), 3.25);
    // With the Swedish decimal comma, '3.25' is not a number and falls back to the default.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "point", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "blank", -1), -1);
    EXPECT_EQ(ini.ReadDate("T", "date", 0), EncodeDate(2021, 3, 15));
    EXPECT_EQ(ini.ReadDate("T", "nodate", -5), -5);
    EXPECT_NEAR(ini.ReadDateTime("T", "stamp", 0), EncodeDate(2021, 3, 15) + EncodeTime(13, 45, 10, 0), 1e-8);
    EXPECT_EQ(ini.ReadDateTime("T", "missing", 7), 7);
}

TEST_F(IniFileTest, TypedWritesUseTheRunsFormats)
{
    IniFile ini(path());
    ini.WriteFloat("T", "f", 1234.5);
    ini.WriteDate("T", "d", EncodeDate(2020, 2, 29));
    ini.WriteDateTime("T", "dt", EncodeDate(2020, 2, 29) + EncodeTime(8, 5, 0, 0));
    ini.WriteBool("T", "b", false);
    // Writes use the run's Swedish formats: decimal comma, year-month-day date, time with seconds,
    // and 0 for false.
    EXPECT_EQ(ini.ReadSectionValues("T"),
              (QStringList{"f=1234,5", "d=2020-02-29", "dt=2020-02-29 08:05:00", "b=0"}));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f", 0), 1234.5);
}

TEST_F(IniFileTest, SectionAndKeyQueries)
{
    WriteBytes(path(), "[Empty]\r\n; only a comment\r\n[Keys]\r\nblank=\r\nx=1\r\n");
    const IniFile ini(path());
    EXPECT_FALSE(ini.SectionExists("empty"));   // a header without keys does not count
    EXPECT_TRUE(ini.HasSectionHeader("EMPTY"));
    EXPECT_TRUE(ini.SectionExists("keys"));
    EXPECT_FALSE(ini.SectionExists("none"));
    // A key with an empty value still exists.
    EXPECT_TRUE(ini.ValueExists("Keys", "BLANK"));
    EXPECT_FALSE(ini.ValueExists("Keys", "y"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Empty", "Keys"}));
    EXPECT_EQ(ini.ReadSectionValues("keys"), (QStringList{"blank=", "x=1"}));
    EXPECT_TRUE(ini.ReadSection("none").isEmpty());
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    WriteBytes(path(), "[A]\r\n; about a\r\nk=1\r\nK=2\r\nj=3\r\n[B]\r\nk=1\r\n[a]\r\nk=9\r\n");
    IniFile ini(path());
    ini.DeleteKey("a", "K");                   // every line of the key in the first section
    // A missing key or section leaves the file as it was.
    ini.DeleteKey("a", "missing");
    ini.DeleteKey("none", "k");
    EXPECT_EQ(ReadBytes(path()), QByteArray("[A]\r\n; about a\r\nj=3\r\n[B]\r\nk=1\r\n[a]\r\nk=9\r\n"));
    ini.EraseSection("A");                     // both headers of the name, with their comments
    ini.EraseSection("none");
    EXPECT_EQ(ReadBytes(path()), QByteArray("[B]\r\nk=1\r\n"));
}

TEST_F(IniFileTest, WriteThroughSeesOtherWritersAndBufferedWaitsForUpdateFile)
{
    // In the default write-through mode each write reaches disk at once and each read sees the
    // file as it is now, so a and b never overwrite each other's keys.
    IniFile a(path());
    IniFile b(path());
    a.WriteString("S", "k", "from a");
    EXPECT_EQ(b.ReadString("S", "k", ""), "from a");
    b.WriteString("S", "j", "from b");         // does not lose a's key
    EXPECT_EQ(a.ReadSectionValues("S"), (QStringList{"k=from a", "j=from b"}));

    {
        // A buffered object keeps its edits in memory until UpdateFile, and other readers see the
        // old value until then.
        IniFile m(path(), IniFile::Mode::Buffered);
        m.WriteString("S", "k", "buffered");
        m.EraseSection("Other");
        EXPECT_EQ(a.ReadString("S", "k", ""), "from a");
        m.UpdateFile();
        EXPECT_EQ(a.ReadString("S", "k", ""), "buffered");
        m.WriteString("S", "k", "lost");       // never saved: the destructor writes nothing
    }
    EXPECT_EQ(IniFile(path()).ReadString("S", "k", ""), "buffered");
}

TEST_F(IniFileTest, FailuresRaiseAndLoseNothing)
{
    IniFile missing(dir.filePath("no/such/folder/x.ini"));
    EXPECT_EQ(missing.ReadString("S", "k", "def"), "def");
    // Reads from a missing folder give the default, while a write throws and creates no file.
    EXPECT_THROW(missing.WriteString("S", "k", "v"), Exception);
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/x.ini")));

    WriteBytes(path(), "[S]\r\nk=1\r\n");
    IniFile ini(path());
    // A line break in a value, '=' in a key, an empty key or section name, or a newline in a
    // section name would not read back as written. Each of these throws, and the file stays byte
    // for byte the same.
    for (const auto& [section, key, value] : std::vector<std::tuple<QString, QString, QString>>{
             {"S", "k", "two\r\nlines"}, {"S", "a=b", "v"}, {"S", "", "v"}, {"", "k", "v"}, {"S\n[T]", "k", "v"}})
        EXPECT_THROW(ini.WriteString(section, key, value), Exception) << key.toStdString();
    EXPECT_EQ(ReadBytes(path()), QByteArray("[S]\r\nk=1\r\n"));
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNotOverwritten)
{
    WriteBytes(path(), "[S]\r\nk=1\r\n");
    QFile::setPermissions(path(), QFileDevice::Permissions());
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));   // a save could replace it
    // As a user for whom the permissions count (root reads any file).
    EXPECT_EQ(testenv::RunAsNobody([&] {
                  IniFile locked(path());
                  if (locked.ReadString("S", "k", "def") != "def")
                      return 1;
                  try {
                      locked.WriteString("S", "new", "v");   // would wipe what it cannot read
                  } catch (const Exception&) {
                      return 0;
                  }
                  return 2;
              }),
              0);
    // The owner's bits are given back so the unchanged bytes can be checked.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadBytes(path()), QByteArray("[S]\r\nk=1\r\n"));
}

TEST_F(IniFileTest, FilesAreFoundInAnyLetterCase)
{
    WriteBytes(path("SpcsAdm.ini"), "[Prog]\r\nADMPath=C:\\Program\\SPCS\\\r\n");
    // The file is found whatever the case of the requested name, with or without a trailing slash
    // on the folder.
    EXPECT_EQ(FindFileNoCase(dir.path(), "SPCSAdm.ini"), path("SpcsAdm.ini"));
    EXPECT_EQ(FindFileNoCase(dir.path() + "/", "spcsadm.INI"), path("SpcsAdm.ini"));
    // When nothing matches, the folder joined with the requested spelling comes back.
    EXPECT_EQ(FindFileNoCase(dir.path(), "SpcsFor.ini"), path("SpcsFor.ini"));
    EXPECT_EQ(IniFile(path("SPCSADM.INI")).ReadString("prog", "admpath", ""), "C:\\Program\\SPCS\\");

    WriteBytes(path("SPCSAdm.ini"), "");
    EXPECT_EQ(FindFileNoCase(dir.path(), "SPCSAdm.ini"), path("SPCSAdm.ini"));   // exact spelling first

    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // An empty folder means the current one, and a bare file name is returned.
    EXPECT_EQ(FindFileNoCase(QString(), "spcsadm.ini"), "SPCSAdm.ini");
    // IniFile resolves its file name the same way.
    EXPECT_EQ(IniFile("spcsadm.INI").FileName(), "SPCSAdm.ini");
    QDir::setCurrent(old);
}
