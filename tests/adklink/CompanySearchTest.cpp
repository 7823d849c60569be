/*
 * Tests company discovery: splitting a company folder path into root and bureau number, reading
 * one company's description from prm.dbf or Ftg.ini, listing a folder into a TFileList, and
 * walking a tree to collect every company. The CompanyTree fixture helpers (folder, file, dbf,
 * ftgIni, link, at, root) build each case's files and links. FileListOperations adds a folder with
 * known sizes and modification times. CompanyWalk keeps the problems and companies of its last
 * walk so a test can check them after the rows.
 */
#include "CompanyTreeFixture.h"

#include "adklink/FileLst.h"
#include "adklink/SPCSCompanySearch.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

#include <fcntl.h>
#include <map>
#include <sys/stat.h>

using namespace adk;

namespace {

// One expectation for SplitCompanyPath: the input folder, the root it should report and the bureau
// number.
struct SplitCase {
    const char* folder;
    const char* root;
    int bureau;
};

TEST(SplitCompanyPath, FindsTheRootAndTheBureauNumber)
{
    // A numeric folder followed by bokf, in any case and optionally followed by admin, makes the
    // root the folder above that number. For "D:\\Data\\1234\\bokf\\Ftg1" that gives root
    // "D:\\Data\\" and bureau 1234. Without that pattern, as with "Kunder" or "0", the root is the
    // whole parent and the bureau is 0.
    const SplitCase cases[] = {
        {"D:\\Data\\Ftg1", "D:\\Data\\", 0},
        {"D:\\Data\\1234\\bokf\\Ftg1", "D:\\Data\\", 1234},
        {"D:\\Data\\1234\\bokf\\admin\\Ftg1", "D:\\Data\\", 1234},
        {"D:\\Data\\admin\\Ftg1", "D:\\Data\\admin\\", 0},
        {"D:\\Data\\Kunder\\bokf\\Ftg1", "D:\\Data\\Kunder\\bokf\\", 0},
        {"D:\\Data\\0\\bokf\\Ftg1", "D:\\Data\\0\\bokf\\", 0},
        {"/data/Ftg1", "/data/", 0},
        {"/data/77/BOKF/Admin/Ftg1", "/data/", 77},
        {"Ftg1", "", 0},
        {"", "", 0},
    };
    for (const SplitCase& c : cases) {
        const TCompanyPathSplit s = SplitCompanyPath(QString::fromUtf8(c.folder));
        // Streaming c.folder names the failing input in the message.
        EXPECT_EQ(s.Root, QString::fromUtf8(c.root)) << c.folder;
        EXPECT_EQ(s.BureauNumber, c.bureau) << c.folder;
    }
}

TEST(CompanyPathParts, SplitOnEitherSeparator)
{
    // Either separator is accepted and the parent keeps its trailing separator. A name without a
    // separator has an empty parent, and a path ending in a separator has an empty last component.
    EXPECT_EQ(CompanyParentPath("D:\\Data\\Ftg1"), "D:\\Data\\");
    EXPECT_EQ(CompanyParentPath("/data/Ftg1"), "/data/");
    EXPECT_EQ(CompanyParentPath("Ftg1"), "");
    EXPECT_EQ(CompanyLastComponent("/data/Ftg1"), "Ftg1");
    EXPECT_EQ(CompanyLastComponent("/data/"), "");
    EXPECT_EQ(CompanyLastComponent("Ftg1"), "Ftg1");
}

// --- Reading a company ----------------------------------------------------------------

using CompanyFiles = CompanyTree;

// The version stored as the text "2012.50" comes back as the number 2012.5. The logical field
// comes back as a set Opened of false, not an absent one.
TEST_F(CompanyFiles, PrmDbfGivesTheFirstRecordsFieldsAsStored)
{
    // The non-ASCII name checks that the stored text decodes back to the same characters.
    dbf("Ftg", "Åkesson & Söner AB", "2012.50", false);
    const TSPCSCompany c = ReadPrmDbf(at("Ftg/prm.dbf"));
    EXPECT_EQ(c.Program, "VADM");
    EXPECT_EQ(c.Programtype, "F");
    ASSERT_TRUE(c.Version.has_value());
    EXPECT_DOUBLE_EQ(*c.Version, 2012.5);
    ASSERT_TRUE(c.Opened.has_value());
    EXPECT_FALSE(*c.Opened);
    EXPECT_EQ(c.Name, QString::fromUtf8("Åkesson & Söner AB"));
}

// Each case breaks prm.dbf a different way, and ReadPrmDbf must throw a platform::Exception whose
// message names the file. A case with an empty why checks only the path, since every message
// contains the empty string.
TEST_F(CompanyFiles, ABrokenPrmDbfIsReportedByName)
{
    folder("F");
    const struct {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"not a table", [&] { file("F/prm.dbf", "Detta är ingen tabell"); }, ""},
        {"empty file", [&] { file("F/prm.dbf", ""); }, ""},
        {"no record",
         [&] {
             // A valid header with all five fields but no record at all.
             adkstandin::WriteDbfFile(QFile::encodeName(at("F/prm.dbf")).toStdString(),
                                      {{"prg", 'C', 8}, {"prg_type", 'C', 1}, {"version", 'N', 6, 2},
                                       {"opened", 'L', 1}, {"namn", 'C', 50}},
                                      {});
         },
         "ingen post"},
        {"a field missing",
         [&] {
             // One record, but the namn field is left out of the header.
             adkstandin::WriteDbfFile(QFile::encodeName(at("F/prm.dbf")).toStdString(),
                                      {{"prg", 'C', 8}, {"prg_type", 'C', 1}, {"version", 'N', 6, 2},
                                       {"opened", 'L', 1}},
                                      {{"VADM", "F", "19.00", "T"}});
         },
         "\"namn\""},
        {"cut after the header",
         [&] {
             dbf("F", "Kapad AB");
             QFile f(at("F/prm.dbf"));
             // The size is a 32-byte dBASE header, five 32-byte field descriptors and the one-byte
             // terminator. That keeps the header intact and cuts off every record.
             ASSERT_TRUE(f.resize(32 + 5 * 32 + 1));
         },
         ""},
    };
    for (const auto& c : cases) {
        // Every case writes the same path, so each one replaces the previous file.
        c.make();
        try {
            ReadPrmDbf(at("F/prm.dbf"));
            // Reached only when ReadPrmDbf returned instead of throwing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const platform::Exception& e) {
            EXPECT_TRUE(e.message().contains(at("F/prm.dbf"))) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.why))) << c.what << ": " << e.message().toStdString();
        }
    }
}

// Runs every version string under the Swedish settings and again under a copy that uses '.' for
// decimals and ',' for thousands. The version must parse the same way under both. "1.2.3", "" and
// "x" must give no version.
TEST_F(CompanyFiles, FtgIniVersionTakesThePointAsDecimalPointInEveryLocale)
{
    // The settings are global, so they are saved here and restored at the end for the tests that
    // follow.
    const platform::FormatSettings saved = platform::formatSettings();
    platform::FormatSettings c = platform::FormatSettings::swedish();
    c.decimalSeparator = QLatin1Char('.');
    c.thousandSeparator = QLatin1Char(',');
    const struct {
        const char* version;
        std::optional<double> expected;
    } versions[] = {{"2016.1", 2016.1}, {"19", 19.0}, {"1.2.3", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}};
    for (const platform::FormatSettings& fs : {platform::FormatSettings::swedish(), c}) {
        platform::setFormatSettings(fs);
        for (const auto& v : versions) {
            // ftgIni rewrites I/Ftg.ini for each version.
            ftgIni("I", "Namn", v.version);
            EXPECT_EQ(ReadFtgIni(at("I/Ftg.ini")).Version, v.expected) << v.version << " " << fs.decimalSeparator.toLatin1();
        }
    }
    platform::setFormatSettings(saved);
}

// A section without the expected keys gives empty texts and leaves Version and Opened unset rather
// than zero or false.
TEST_F(CompanyFiles, FtgIniWithoutTheKeysGivesEmptyTexts)
{
    folder("I");
    file("I/Ftg.ini", "[Company]\nExclusive=0\n");
    const TSPCSCompany c = ReadFtgIni(at("I/Ftg.ini"));
    EXPECT_TRUE(c.Name.isEmpty());
    EXPECT_TRUE(c.Programtype.isEmpty());
    EXPECT_FALSE(c.Version.has_value());
    EXPECT_FALSE(c.Opened.has_value());
}

// --- The folder listing -----------------------------------------------------------------

QStringList names(const TFileList& l)
{
    // Collects the entry names in list order, so whole lists can be compared in one expectation.
    QStringList n;
    for (int i = 0; i < l.Count(); ++i)
        n << l.Strings(i);
    return n;
}

// The listing is sorted without regard to case, so a.TXT comes before b-mapp and C.txt. Names
// starting with a dot are left out, and so is the broken link "trasig". A link to a folder is
// listed and carries both faDirectory and faSymLink.
TEST_F(CompanyFiles, AFolderListsSortedWithoutCaseAndWithoutHiddenEntries)
{
    folder("L/b-mapp");
    folder("L/.dold-mapp");
    file("L/C.txt", "x");
    file("L/a.TXT", "xy");
    file("L/.dold.txt", "x");
    file("L/d.dat", "x");
    link("L/e-länk", at("L/b-mapp"));
    link("L/trasig", at("L/finns-inte"));

    auto all = GetFileList(at("L"), "*.*", true, true);
    EXPECT_TRUE(all->Error.isEmpty());
    EXPECT_EQ(names(*all), QStringList({"a.TXT", "b-mapp", "C.txt", "d.dat", QString::fromUtf8("e-länk")}));
    EXPECT_EQ(all->GetAttr(1) & faDirectory, faDirectory);
    EXPECT_EQ(all->GetAttr(4) & (faDirectory | faSymLink), faDirectory | faSymLink);
    EXPECT_EQ(all->GetSize(0), 2);
    // An index past the end gives attribute 0 rather than failing.
    EXPECT_EQ(all->GetAttr(99), 0);
    EXPECT_EQ(all->Root, at("L") + "/");

    // The third and fourth arguments choose files and folders. The "*.txt" mask also matches
    // "a.TXT".
    EXPECT_EQ(names(*GetFileList(at("L"), "*.txt", true, false)), QStringList({"a.TXT", "C.txt"}));
    EXPECT_EQ(names(*GetFileList(at("L"), "*.*", false, true)), QStringList({"b-mapp", QString::fromUtf8("e-länk")}));
    // A missing folder still returns a list, with the failure reported in Error.
    EXPECT_FALSE(GetFileList(at("finns-inte"), "*.*", true, true)->Error.isEmpty());
}

// The list's own operations over a small folder: two files and a folder, each with a
// known modification time.
class FileListOperations : public CompanyTree {
protected:
    // The stamps come after all the entries are created, so writing the files cannot change the
    // times set on them.
    void SetUp() override
    {
        CompanyTree::SetUp();
        folder("L/c-mapp");
        file("L/b.txt", "xyz");
        file("L/A.dat", "0123456789");
        stamp("L/A.dat", QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        stamp("L/b.txt", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
        stamp("L/c-mapp", QDateTime(QDate(2026, 1, 2), QTime(0, 0, 9)));
    }
    void stamp(const QString& rel, const QDateTime& when)
    {
        // utimensat rather than QFile, which cannot open a folder.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(at(rel)).constData(), times, 0), 0) << rel.toStdString();
    }
    // The standard listing of L: files and folders, sorted, with default ownership.
    std::unique_ptr<TFileList> list() { return GetFileList(at("L"), "*.*", true, true); }
    // "(saknas)" stands in for an unreadable file, so a missing file differs from any real
    // content.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(saknas)");
    }
};

// The default constructor and true both make an owning list, and false makes a borrowing one. An
// empty list answers Objects(0) with null. GetFileList's fifth argument turns ownership off but
// still sorts the list.
TEST_F(FileListOperations, ANewListIsEmptyAndOwnsItsObjectsUnlessToldOtherwise)
{
    const TFileList plain, owning(true), lending(false);
    EXPECT_TRUE(plain.OwnsObjects());
    EXPECT_TRUE(owning.OwnsObjects());
    EXPECT_FALSE(lending.OwnsObjects());
    for (const TFileList* l : {&plain, &owning, &lending}) {
        EXPECT_EQ(l->Count(), 0);
        EXPECT_FALSE(l->Sorted);
        EXPECT_EQ(l->Objects(0), nullptr);
        EXPECT_TRUE(l->AsDetailedList().isEmpty());
    }
    EXPECT_TRUE(GetFileList(at("L"), "*.*", true, true)->OwnsObjects());
    EXPECT_FALSE(GetFileList(at("L"), "*.*", true, true, false)->OwnsObjects());
    EXPECT_TRUE(GetFileList(at("L"), "*.*", true, true, false)->Sorted);
}

// The list is taken before b.txt is deleted. The expectations require each date to be read when it
// is asked for, so index 1 gives the zero date, as do the indexes -1 and 3 outside the list.
TEST_F(FileListOperations, DatesAreTheEntriesModificationTimesAndZeroWhenUnreadable)
{
    auto l = list();
    ASSERT_EQ(names(*l), QStringList({"A.dat", "b.txt", "c-mapp"}));
    ASSERT_TRUE(QFile::remove(at("L/b.txt")));   // listed, then gone
    struct DateCase {
        int index;
        const char* expected;   // "yyyymmdd hhnnss", or null for the zero date
    };
    const DateCase cases[] = {
        {0, "20250304 050607"}, {1, nullptr}, {2, "20260102 000009"}, {-1, nullptr}, {3, nullptr},
    };
    for (const DateCase& c : cases) {
        // In this format mm is the month and nn the minutes, so 5:06:07 on 2025-03-04 prints as
        // "20250304 050607".
        const platform::TDateTime d = l->GetFileDate(c.index);
        if (c.expected)
            EXPECT_EQ(platform::FormatDateTime("yyyymmdd hhnnss", d), c.expected) << c.index;
        else
            EXPECT_EQ(d, platform::kZeroDate) << c.index;
    }
}

TEST_F(FileListOperations, TheDetailedListHasNameDateAndSizePerLine)
{
    // Each line is name, tab, modification time, tab, size, and CRLF. The folder's size is 0.
    EXPECT_EQ(list()->AsDetailedList(), "A.dat\t20250304 050607\t10\r\n"
                                        "b.txt\t20241231 235958\t3\r\n"
                                        "c-mapp\t20260102 000009\t0\r\n");
}

// The expected names show that lists compare names without case: the sorted list treats "a.DAT" as
// the same name as "A.dat".
TEST_F(FileListOperations, AddedEntriesShareTheirInfoObjects)
{
    folder("M");
    file("M/a.DAT", "1");   // the same name as L's "A.dat" but for case
    file("M/aa.txt", "22");
    auto fromL = list();
    auto fromM = GetFileList(at("M"), "*.*", true, true);
    const TFileInfo* lA = fromL->Objects(0);
    const TFileInfo* mAa = fromM->Objects(1);

    // An unsorted list appends in the given order, a repeated name too.
    TFileList borrowed(false);
    borrowed.AddFileInfos(*fromM);
    borrowed.AddFileInfos(*fromL);
    // The unsorted list keeps both "a.DAT" and "A.dat" and holds the same info pointers as the
    // lists it copied from.
    EXPECT_EQ(names(borrowed), QStringList({"a.DAT", "aa.txt", "A.dat", "b.txt", "c-mapp"}));
    EXPECT_EQ(borrowed.Objects(1), mAa);
    EXPECT_EQ(borrowed.Objects(2), lA);

    // A sorted list puts each in its place and keeps the entry it held for a repeated name.
    fromL->AddFileInfos(*fromM);
    EXPECT_EQ(names(*fromL), QStringList({"A.dat", "aa.txt", "b.txt", "c-mapp"}));
    // The sorted list keeps its own A.dat object, inserts M's "aa.txt" in order and drops "a.DAT"
    // as a repeat.
    EXPECT_EQ(fromL->Objects(0), lA);
    EXPECT_EQ(fromL->Objects(1), mAa);
    // Adding a list to itself only meets repeats, so the count stays at 4.
    fromL->AddFileInfos(*fromL);
    EXPECT_EQ(fromL->Count(), 4);

    // The lists that lent their objects are gone; the borrowing list still reads them.
    fromL.reset();
    fromM.reset();
    EXPECT_EQ(borrowed.GetSize(1), 2);
    EXPECT_EQ(borrowed.GetSize(2), 10);
    // Index 4 is c-mapp, a plain folder, so its attribute is exactly faDirectory.
    EXPECT_EQ(borrowed.GetAttr(4), faDirectory);
}

// The indexes refer to the sorted listing [A.dat, b.txt, c-mapp]. A rename succeeds only for a
// valid index and a plain, non-empty name inside L that no other entry holds. A change of case on
// the same entry counts as a rename.
TEST_F(FileListOperations, RenameMovesWithinTheFolderAndNeverReplaces)
{
    struct RenameCase {
        const char* what;
        int index;
        const char* newName;
        bool renamed;
    };
    const RenameCase cases[] = {
        {"a file", 1, "b-ny.txt", true},
        {"a folder", 2, "c-ny", true},
        {"only the case", 0, "a.DAT", true},
        {"onto an existing file", 1, "A.dat", false},
        {"onto an existing folder", 0, "c-mapp", false},
        {"an index before the list", -1, "x.txt", false},
        {"an index after the list", 3, "x.txt", false},
        {"no name", 1, "", false},
        {"out of the folder", 1, "../ut.txt", false},
        {"into a sub-folder", 1, "c-mapp/b.txt", false},
    };
    for (const RenameCase& c : cases) {
        // A fresh list for each case, so a stale list from an earlier case cannot affect this one.
        auto l = list();
        const QStringList before = names(*l);
        // Kept to prove that a refused rename overwrote nothing.
        const QByteArray a = read(at("L/A.dat")), b = read(at("L/b.txt"));
        EXPECT_EQ(l->Rename(c.index, QString::fromUtf8(c.newName)), c.renamed) << c.what;
        // Rename changes the disk only: the list's names stay as they were.
        EXPECT_EQ(names(*l), before) << c.what;
        const QStringList now = QDir(at("L")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        if (c.renamed) {
            EXPECT_TRUE(now.contains(QString::fromUtf8(c.newName))) << c.what;
            EXPECT_FALSE(now.contains(before[c.index])) << c.what;
        } else {
            EXPECT_EQ(now, QStringList({"A.dat", "b.txt", "c-mapp"})) << c.what;
            EXPECT_EQ(read(at("L/A.dat")), a) << c.what;
            EXPECT_EQ(read(at("L/b.txt")), b) << c.what;
            // "../ut.txt" from L would land in the root, so the check looks for ut.txt there.
            EXPECT_FALSE(QFile::exists(at("ut.txt"))) << c.what;
        }
        if (c.renamed) {   // back as it was for the next case
            // Undoing each successful rename lets every case start from the same three entries.
            ASSERT_TRUE(QFile::rename(at("L/") + QString::fromUtf8(c.newName), at("L/") + before[c.index])) << c.what;
        }
    }
}

// The list still holds b.txt after the file is deleted, so Rename must fail and create nothing.
TEST_F(FileListOperations, RenameFailsWhenTheEntryIsGone)
{
    auto l = list();
    ASSERT_TRUE(QFile::remove(at("L/b.txt")));
    EXPECT_FALSE(l->Rename(1, "b-ny.txt"));
    EXPECT_FALSE(QFile::exists(at("L/b-ny.txt")));
}

// --- The walk ---------------------------------------------------------------------------

class CompanyWalk : public CompanyTree {
protected:
    // "Name|SubFolder|FullPath relative to the root" per company, in walking order.
    QStringList walk(bool subDirectories)
    {
        // A new walk object each time. Each company becomes a row "Name|SubFolder|path relative to
        // the root", where the root itself shows as ".".
        TSPCSCompanyWalk w;
        w.IncludeSubDirectories = subDirectories;
        w.WalkFolder(root());
        problems = w.Problems;
        companies = w.Companies;
        QStringList rows;
        for (const TSPCSCompany& c : w.Companies)
            rows << c.Name + "|" + c.SubFolder + "|" + QDir(root()).relativeFilePath(c.FullPath);
        return rows;
    }
    QStringList problems;
    std::vector<TSPCSCompany> companies;
};

// Without sub-folders, only the root and its direct children are examined, so Deep/Sub and the
// 1234 bureau tree are absent.
TEST_F(CompanyWalk, WithoutSubFoldersTheRootAndItsChildrenAreExamined)
{
    standardTree();
    EXPECT_EQ(walk(false), QStringList({
                               "Alfa AB|Alfa|Alfa",
                               "Beta AB|Beta|Beta",
                               QString::fromUtf8("Båda AB (ini)|Both|Both"),
                               "Roten AB|root|.",
                               "Versaler AB|PRM|PRM",
                           }));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    // Path is the root with a trailing slash, while FullPath is the company folder without one.
    EXPECT_EQ(companies[0].Path, root() + "/");
    EXPECT_EQ(companies[0].FullPath, at("Alfa"));
    EXPECT_FALSE(companies[1].Opened.has_value());
    EXPECT_DOUBLE_EQ(companies[1].Version.value_or(0), 2016.1);
    EXPECT_EQ(companies[4].Opened, std::optional<bool>(false));
}

// With sub-folders, each company appears once even though the tree contains a loop. Companies
// under 1234/bokf get SubFolder and BureauID 1234 and the root above the number as their Path, as
// SplitCompanyPath gives.
TEST_F(CompanyWalk, WithSubFoldersTheWholeTreeOnceDespiteTheLoop)
{
    standardTree();
    const QStringList rows = walk(true);
    EXPECT_EQ(rows, QStringList({
                        QString::fromUtf8("Byrå B|1234|1234/bokf/admin/FtgB"),
                        QString::fromUtf8("Byrå A|1234|1234/bokf/FtgA"),
                        "Alfa AB|Alfa|Alfa",
                        "Beta AB|Beta|Beta",
                        QString::fromUtf8("Båda AB (ini)|Both|Both"),
                        "Djup AB|Sub|Deep/Sub",
                        "Roten AB|root|.",
                        "Versaler AB|PRM|PRM",
                    }));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    EXPECT_EQ(companies[0].BureauID, 1234);
    EXPECT_EQ(companies[0].Path, root() + "/");
}

// A links to B, B links back to A and to itself. B is first reached through A/till-b, so its
// company is reported under that path. The later routes into A or B add nothing and do not loop.
TEST_F(CompanyWalk, LinksIntoEachOtherEndWithoutLoopingOrDoubling)
{
    ftgIni("A/Ftg", "A AB", "19.0");
    link("A/till-b", at("B"));
    ftgIni("B/Ftg", "B AB", "19.0");
    link("B/till-a", at("A"));
    link("B/till-sig-själv", at("B"));
    EXPECT_EQ(walk(true), QStringList({"A AB|Ftg|A/Ftg", "B AB|Ftg|A/till-b/Ftg"}));
}

// A corrupt prm.dbf and a folder that cannot be listed are each recorded in Problems, and the walk
// still finds C.
TEST_F(CompanyWalk, BrokenCompanyFilesAndUnreadableFoldersAreReportedAndTheWalkGoesOn)
{
    dbf("A-trasig", "x");
    // Overwrites the table dbf wrote with text that is no table.
    file("A-trasig/prm.dbf", "skräp");
    folder("B-borta");
    ftgIni("C", "C AB", "19.0");

    TSPCSCompanyWalk w;
    int entered = 0;
    // The second folder entered is B-borta: it turns into a file before it is listed.
    w.AbortRequested = [&] {
        if (++entered == 2) {
            QDir(at("B-borta")).removeRecursively();
            file("B-borta", "nu en fil");
        }
        // Returning false lets the walk continue; this callback is used only to change the tree
        // mid-walk.
        return false;
    };
    w.WalkFolder(root());
    ASSERT_EQ(w.Companies.size(), 1u);
    EXPECT_EQ(w.Companies[0].Name, "C AB");
    ASSERT_EQ(w.Problems.size(), 2);
    EXPECT_TRUE(w.Problems[0].contains(at("A-trasig/prm.dbf"))) << w.Problems[0].toStdString();
    // An unreadable folder is reported as its path, ": " and a reason.
    EXPECT_TRUE(w.Problems[1].startsWith(at("B-borta") + ": ")) << w.Problems[1].toStdString();
}

TEST_F(CompanyWalk, AMissingRootGivesNothingAndAnAbortStopsOnEnteringAFolder)
{
    TSPCSCompanyWalk missing;
    // A root that does not exist yields no company and no problem.
    missing.WalkFolder(at("finns-inte"));
    EXPECT_TRUE(missing.Companies.empty());
    EXPECT_TRUE(missing.Problems.isEmpty()) << missing.Problems.join("\n").toStdString();

    standardTree();
    TSPCSCompanyWalk w;
    int entered = 0;
    // The callback runs on entering each folder and answers true on the third entry.
    w.AbortRequested = [&] { return ++entered > 2; };   // the root and "1234" only
    w.IncludeSubDirectories = true;
    w.WalkFolder(root());
    // The walk stops at that point and no company is kept, not even the one in the root itself.
    EXPECT_TRUE(w.Companies.empty());
    EXPECT_EQ(entered, 3);
}

} // namespace
