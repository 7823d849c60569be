#include "platform/Ansi.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"
#include "tests/FileTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <sys/stat.h>

using namespace platform;
using testenv::ReadBytes;
using testenv::WriteBytes;

namespace {

mode_t modeOf(const QString& name)
{
    struct stat st {};
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The child's verdict on a save that must fail: 0 when it raised with the file's name
// and the reason, 1 when it returned, 2 when its message says something else.
int expectSaveFails(const std::function<void()>& save, const QString& fileName, const QString& reason)
{
    try {
        save();
    } catch (const Exception& e) {
        return e.message().contains(fileName) && e.message().contains(reason) ? 0 : 2;
    }
    return 1;
}

} // namespace

TEST(SaveFile, AFullDiskRaisesAndLeavesTheOldFile)
{
    // Below and above the 16 KB a buffered writer keeps until its final flush.
    const QString reason = QString::fromUtf8("Filen blir större än vad som tillåts.");
    struct Case { const char* what; qsizetype size; bool existing; bool asLines; };
    const Case cases[] = {
        {"small, replacing", 8 * 1024, true, true},
        {"small, new", 8 * 1024, false, true},
        {"large, replacing", 100 * 1024, true, false},
        {"large, new", 100 * 1024, false, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("BET_240105_1.txt");
        const QByteArray old("gammalt\r\n");
        if (c.existing)
            WriteBytes(name, old);
        const QByteArray bytes(c.size, 'x');
        const int verdict = testenv::RunWithFileSizeLimit(4096, [&] {
            return expectSaveFails(
                [&] {
                    if (c.asLines)
                        SaveLinesToFile(name, {QString::fromLatin1(bytes)});
                    else
                        SaveBytesToFile(name, bytes);
                },
                name, reason);
        });
        EXPECT_EQ(verdict, 0) << c.what;
        EXPECT_EQ(QFile::exists(name), c.existing) << c.what;
        EXPECT_EQ(ReadBytes(name), c.existing ? old : QByteArray()) << c.what;
        EXPECT_EQ(entries(dir.path()).size(), c.existing ? 1 : 0) << c.what << entries(dir.path()).join(", ").toStdString();
    }
}

TEST(SaveFile, AFileThatFitsIsWrittenWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("ut.txt");
    const QByteArray bytes(4000, 'y');
    EXPECT_EQ(testenv::RunWithFileSizeLimit(4096, [&] {
                  SaveBytesToFile(name, bytes);
                  return 0;
              }),
              0);
    EXPECT_EQ(ReadBytes(name), bytes);
    EXPECT_EQ(entries(dir.path()), QStringList{"ut.txt"});
}

TEST(SaveFile, PermissionsAreKeptOrRestrictedToTheOwner)
{
    const mode_t oldMask = ::umask(022);
    struct Case { const char* what; FileAccess access; mode_t existing; mode_t expected; };
    const Case cases[] = {
        {"new", FileAccess::Default, 0, 0644},
        {"replacing", FileAccess::Default, 0640, 0640},
        {"replacing a private one", FileAccess::Default, 0600, 0600},
        {"new, owner only", FileAccess::OwnerOnly, 0, 0600},
        {"replacing a readable one, owner only", FileAccess::OwnerOnly, 0644, 0600},
        {"replacing a writable one, owner only", FileAccess::OwnerOnly, 0666, 0600},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("AutoGiro.ini");
        if (c.existing) {
            WriteBytes(name, "[Gammal]\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), c.existing), 0);
        }
        SaveTextToFile(name, "[Ny]\r\n", c.access);
        EXPECT_EQ(modeOf(name), c.expected) << c.what;
        EXPECT_EQ(ReadBytes(name), QByteArray("[Ny]\r\n")) << c.what;
    }
    ::umask(oldMask);
}

TEST(SaveFile, ALinkKeepsPointingAtTheFileItNames)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("verklig.ini");
    const QString link = dir.filePath("AutoGiro.ini");
    WriteBytes(target, "gammalt");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));
    SaveBytesToFile(link, "nytt");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), QByteArray("nytt"));
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(entries(dir.path()).size(), 2);
}

TEST(SaveFile, WhatCannotBeCreatedIsReportedWithItsReason)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("saknas/ut.txt");
    EXPECT_EQ(expectSaveFails([&] { SaveBytesToFile(missing, "x"); }, missing,
                              QString::fromUtf8("Kan inte skapa filen %1.\r\nMappen finns inte.").arg(missing)),
              0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("mapp"));
    const QString folder = dir.filePath("mapp");
    EXPECT_EQ(expectSaveFails([&] { SaveBytesToFile(folder, "x"); }, folder, "Kan inte skapa filen"), 0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entries(dir.path()), QStringList{"mapp"});
}

TEST(SaveFile, AFileItsUserMayNotWriteIsNotReplaced)
{
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);   // others may add files
    const QString name = dir.filePath("skrivskyddad.txt");
    WriteBytes(name, "orört");
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0444), 0);
    EXPECT_EQ(testenv::RunAsNobody([&] {
                  return expectSaveFails([&] { SaveBytesToFile(name, "nytt"); }, name,
                                         QString::fromUtf8("Kan inte skapa filen %1.\r\nÅtkomst nekad.").arg(name));
              }),
              0);
    EXPECT_EQ(ReadBytes(name), QByteArray("orört"));
    EXPECT_EQ(entries(dir.path()), QStringList{"skrivskyddad.txt"});
}

TEST(AppendFile, LinesContinueTheFileInItsOwnEncoding)
{
    struct Case { const char* what; QByteArray existing; QByteArray appended; };
    const Case cases[] = {
        {"new file: Windows-1252", {}, "\xC5r\xE4\r\n"},
        {"no mark: Windows-1252", "a\r\n", "a\r\n\xC5r\xE4\r\n"},
        {"UTF-8 mark: UTF-8, no second mark", "\xEF\xBB\xBF" "a\r\n", "\xEF\xBB\xBF" "a\r\n\xC3\x85r\xC3\xA4\r\n"},
        {"UTF-16LE mark", QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8),
         QByteArray("\xFF\xFE" "a\0\r\0\n\0\xC5\0r\0\xE4\0\r\0\n\0", 18)},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("AutoGiro.log");
        if (!c.existing.isEmpty())
            WriteBytes(name, c.existing);
        AppendLinesToFile(name, {QString::fromUtf8("Årä")});
        EXPECT_EQ(ReadBytes(name), c.appended) << c.what;
    }
}

TEST(AppendFile, AFullDiskRaisesWithItsReason)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("AutoGiro.log");
    WriteBytes(name, "a\r\n");
    const int verdict = testenv::RunWithFileSizeLimit(4096, [&] {
        return expectSaveFails([&] { AppendLinesToFile(name, {QString(8192, u'x')}); }, name,
                               QString::fromUtf8("Filen blir större än vad som tillåts."));
    });
    EXPECT_EQ(verdict, 0);
    EXPECT_TRUE(ReadBytes(name).startsWith("a\r\n"));
    EXPECT_EQ(ReadBytes(name), "a\r\n") << "what the failed append wrote is taken back";
}

// A log's last line is rewritten in place while it is the file's end; once another
// writer appended after it, the new text follows instead and nothing of the other's is cut.
TEST(AppendingFile, TheLastPieceIsRewrittenOnlyWhileItEndsTheFile)
{
    struct Case { const char* what; QByteArray other; QByteArray rewritten; QByteArray expected; };
    const Case cases[] = {
        {"shorter", {}, "R\xE4knar 2\r\n", "a\r\nR\xE4knar 2\r\n"},
        {"longer", {}, "R\xE4knar 1000\r\n", "a\r\nR\xE4knar 1000\r\n"},
        {"another writer's line after it", "annan\r\n", "R\xE4knar 2\r\n",
         "a\r\nR\xE4knar 10\r\nannan\r\nR\xE4knar 2\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("AutoGiro.log");
        WriteBytes(name, "a\r\n");
        AppendingFile f;
        EXPECT_TRUE(f.Open(name));
        const QByteArray line = "R\xE4knar 10\r\n";
        f.Append(line);
        if (!c.other.isEmpty())
            AppendBytesToFile(name, c.other);
        f.RewriteLast(line.size(), c.rewritten);
        EXPECT_EQ(ReadBytes(name), c.expected) << c.what;
        // What the rewrite wrote is the last piece in turn.
        f.RewriteLast(c.rewritten.size(), "slut\r\n");
        EXPECT_EQ(ReadBytes(name), c.expected.chopped(c.rewritten.size()) + "slut\r\n") << c.what;
    }
}

// A rewrite that does not fit (a full disk) leaves the file ending before the piece, the
// longer replacement written over it as the shorter one cut first; the next piece is
// appended after what stands.
TEST(AppendingFile, ARewriteThatDoesNotFitLeavesTheFileEndingBeforeThePiece)
{
    const QString reason = QString::fromUtf8("Filen blir större än vad som tillåts.");
    struct Case { const char* what; QByteArray rewritten; };
    const Case cases[] = {
        {"longer, within the page", QByteArray(150, 'L') + "\r\n"},
        {"longer, into the next page", QByteArray(5000, 'L') + "\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("AutoGiro.log");
        const QByteArray head = QByteArray(3900, 'a') + "\r\n";
        WriteBytes(name, head);
        const int verdict = testenv::RunWithFileSizeLimit(4000, [&] {
            AppendingFile f;
            f.Open(name);
            f.Append("S\xF6ker 10\r\n");
            const int failed = expectSaveFails([&] { f.RewriteLast(10, c.rewritten); }, name, reason);
            f.Append("x\r\n");
            return failed;
        });
        EXPECT_EQ(verdict, 0) << c.what;
        EXPECT_EQ(ReadBytes(name), head + "x\r\n") << c.what;
    }
}

// The file stays open while its name stands for it; removed or replaced, the name gets
// the next piece in a file of its own, its folder made again when it went too.
TEST(AppendingFile, AFileRemovedOrReplacedUnderItsNameIsBegunAgain)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("work/AutoGiro.log");
    AppendingFile f;
    EXPECT_TRUE(f.Open(name));
    f.Append("1\r\n");
    EXPECT_FALSE(f.Open(name));
    f.Append("2\r\n");
    EXPECT_EQ(ReadBytes(name), "1\r\n2\r\n");

    ASSERT_TRUE(QFile::rename(name, dir.filePath("gammal.log")));
    WriteBytes(name, "ny\r\n");
    EXPECT_TRUE(f.Open(name));
    f.Append("3\r\n");
    EXPECT_EQ(ReadBytes(name), "ny\r\n3\r\n");
    EXPECT_EQ(ReadBytes(dir.filePath("gammal.log")), "1\r\n2\r\n");

    ASSERT_TRUE(QDir(dir.filePath("work")).removeRecursively());
    EXPECT_TRUE(f.Open(name));
    f.Append("4\r\n");
    EXPECT_EQ(ReadBytes(name), "4\r\n");
}

// Whether the name still stands for the open file is known without looking at the name
// while nothing on its way changed; every change that gives the name another file, or
// none, is seen at once, however far up the way it was made. Other files coming and going
// beside it change nothing.
TEST(AppendingFile, EveryChangeOnTheNamesWayIsSeenAndNothingElse)
{
    struct Case {
        const char* what;
        std::function<void(const QString& root)> change;
        bool stillNamed;
    };
    const Case cases[] = {
        {"another file made, written and removed beside it",
         [](const QString& r) {
             WriteBytes(r + "/a/b/work/annan.txt", "x");
             QFile::remove(r + "/a/b/work/annan.txt");
         },
         true},
        {"a folder of the same name elsewhere", [](const QString& r) { QDir().mkpath(r + "/c/work"); }, true},
        {"removed", [](const QString& r) { QFile::remove(r + "/a/b/work/AutoGiro.log"); }, false},
        {"replaced by a rename",
         [](const QString& r) {
             WriteBytes(r + "/a/b/work/ny.log", "ny\r\n");
             ::rename(QFile::encodeName(r + "/a/b/work/ny.log").constData(),
                      QFile::encodeName(r + "/a/b/work/AutoGiro.log").constData());
         },
         false},
        {"renamed away", [](const QString& r) { QFile::rename(r + "/a/b/work/AutoGiro.log", r + "/a/b/work/x.log"); },
         false},
        {"its folder renamed", [](const QString& r) { QDir().rename(r + "/a/b/work", r + "/a/b/gammal"); }, false},
        {"a folder two levels up renamed and another put in its place",
         [](const QString& r) {
             QDir().rename(r + "/a", r + "/gammal");
             QDir().mkpath(r + "/a/b/work");
         },
         false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("a/b/work/AutoGiro.log");
        AppendingFile f;
        ASSERT_TRUE(f.Open(name));
        f.Append("1\r\n");
        EXPECT_TRUE(f.StillNamed()) << c.what;
        c.change(dir.path());
        EXPECT_EQ(f.StillNamed(), c.stillNamed) << c.what;
        EXPECT_EQ(f.Open(name), !c.stillNamed) << c.what;
        f.Append("2\r\n");
        const QByteArray before = c.stillNamed ? "1\r\n" : QByteArray(c.what).startsWith("replaced") ? "ny\r\n" : "";
        EXPECT_EQ(ReadBytes(name), before + "2\r\n") << c.what;
        EXPECT_TRUE(f.StillNamed()) << c.what;
    }
}

// A full disk: an append leaves the file as it was; a rewrite that does not fit leaves it
// ending before the line rewritten, never with half a line. Either says why.
TEST(AppendingFile, AFullDiskRaisesWithItsReasonAndLeavesNoHalfLine)
{
    const QString reason = QString::fromUtf8("Filen blir större än vad som tillåts.");
    struct Case { const char* what; bool rewrite; };
    const Case cases[] = {{"append", false}, {"rewrite", true}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath("AutoGiro.log");
        WriteBytes(name, "a\r\nkort\r\n");
        const int verdict = testenv::RunWithFileSizeLimit(4096, [&] {
            AppendingFile f;
            f.Open(name);
            f.Append("sist\r\n");
            const QByteArray big = QByteArray(8192, 'x') + "\r\n";
            return expectSaveFails([&] { c.rewrite ? f.RewriteLast(6, big) : f.Append(big); }, name, reason);
        });
        EXPECT_EQ(verdict, 0) << c.what;
        EXPECT_EQ(ReadBytes(name), c.rewrite ? QByteArray("a\r\nkort\r\n") : QByteArray("a\r\nkort\r\nsist\r\n"))
            << c.what;
    }
}

// A folder's names that cannot be forced to the disk are reported in the program's words.
TEST(SyncToDisk, AFailureSaysWhyInSwedish)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("saknas");
    try {
        SyncFolderToDisk(missing);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message().toStdString(),
                  QString::fromUtf8("Mappen \"%1\" kunde inte skrivas till disken.\r\nMappen finns inte.")
                      .arg(missing)
                      .toStdString());
    }
}

// Processes creating the same new name at once: exactly one gets it, with its whole
// content; the others are told it is taken and leave nothing behind.
TEST(CreateNewFile, OfProcessesChoosingOneNameAtOnceOneGetsItWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("BET_240315_1.txt.ofullbordad.foretag");
    constexpr int kProcesses = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const QByteArray bytes = QByteArray(100000, char('a' + i));
            bool created = false;
            try {
                created = CreateNewFile(name, bytes);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(created ? 0 : 1);
        }
        children.push_back(pid);
    }
    int winners = 0;
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_LE(WEXITSTATUS(status), 1);
        winners += WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(winners, 1);
    const QByteArray got = ReadBytes(name);
    ASSERT_EQ(got.size(), 100000);
    EXPECT_EQ(got.count(got.front()), got.size()) << "one process's content, whole";
    EXPECT_EQ(entries(dir.path()), QStringList({QFileInfo(name).fileName()}));
    EXPECT_FALSE(CreateNewFile(name, "other"));
    EXPECT_EQ(ReadBytes(name), got);
}

// A save killed between its copy's naming and the rename leaves the copy: hidden, never
// ending like the file it was for, and marked with the tag of its run, by which only
// that run's owner removes it.
TEST(SaveFile, ASaveKilledBeforeItsRenameLeavesACopyOnlyItsOwnerRemoves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("BET_240315_1.txt");
    WriteBytes(target, "old\r\n");
    const int verdict = testenv::RunInChild(
        [] {
            SetSideCopyTag("ftg1");
            return qputenv("AGX_FAULT_KILL_BEFORE_RENAME", "1");
        },
        [&] {
            SaveBytesToFile(target, "new\r\n");
            return 0;
        });
    EXPECT_EQ(verdict, -1) << "killed";
    EXPECT_EQ(ReadBytes(target), QByteArray("old\r\n"));
    const QStringList left = entries(dir.path());
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    const QString copy = left[0] == "BET_240315_1.txt" ? left[1] : left[0];
    EXPECT_TRUE(copy.startsWith(".~BET_240315_1.txt.ftg1.") && copy.endsWith(".tmp")) << copy.toStdString();
    EXPECT_EQ(ReadBytes(dir.filePath(copy)), QByteArray("new\r\n"));

    EXPECT_EQ(RemoveSideCopies(dir.path(), "BET_", "ftg2"), QStringList());
    EXPECT_EQ(RemoveSideCopies(dir.path(), "MEDG_", "ftg1"), QStringList());
    EXPECT_EQ(RemoveSideCopies(dir.path(), "BET_", "ftg1"), QStringList({copy}));
    EXPECT_EQ(entries(dir.path()), QStringList({"BET_240315_1.txt"}));
}
