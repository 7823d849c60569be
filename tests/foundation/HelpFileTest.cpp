/*
 * Tests PrepareHelpFile, which turns ApplicationHelpFile into a usable path, records it as the
 * "Help File" entry, and copies a help file found on a network share into the Help folder under
 * appData(). The fixture makes a share folder and a separate current folder, changes into the
 * latter, and installs a network-path check that treats only paths under the share as network
 * paths. prepare() returns the resolved path, and failure() returns the message of a thrown
 * platform::Exception or "no failure". Each step sets ApplicationHelpFile again before calling,
 * because a successful call overwrites it with the resolved path.
 */
#include "tests/foundation/EnvFixture.h"
#include "platform/SysUtils.h"
#include "tests/FileTestUtil.h"

#include <QDateTime>

using namespace foundation;
using testenv::readFile;
using testenv::writeFile;

namespace {
struct HelpFile : testenv::StartupEnv {
    // Read when the fixture object is built, before SetUp changes the current folder, so TearDown
    // can put it back for later tests.
    QString savedCwd = QDir::currentPath();
    QString share, elsewhere;
    void SetUp() override
    {
        StartupEnv::SetUp();
        share = tmp.filePath("share");
        elsewhere = tmp.filePath("elsewhere");
        QDir().mkpath(share);
        QDir().mkpath(elsewhere);
        // Running from a folder other than the program folder lets a test tell a file found
        // relative to the current folder from one found beside the program.
        QDir::setCurrent(elsewhere);
        // Only paths that start with the share folder plus a slash count as network paths; the
        // slash keeps a sibling folder whose name merely begins the same way from matching.
        detail::SetNetworkPathCheck([this](const QString& p) { return p.startsWith(share + "/"); });
    }
    void TearDown() override
    {
        QDir::setCurrent(savedCwd);
        StartupEnv::TearDown();
    }
    // The place a network help file is expected to be copied to; appData() already ends in a
    // separator.
    QString localCopy() const { return appData() + "Help/AutoGiro.chm"; }

    // The ASSERT_* checks here return only from this helper, so the calling test goes on even if a
    // check fails.
    static void setModified(const QString& path, const QDateTime& t)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }

    QString prepare()
    {
        QString path;
        PrepareHelpFile(path);
        return path;
    }

    QString failure()
    {
        try {
            prepare();
        } catch (const platform::Exception& e) {
            return e.message();
        }
        return "no failure";
    }
};
} // namespace

TEST_F(HelpFile, LocalFileIsUsedInPlace)
{
    writeFile(progDir + "/AutoGiro.chm", "help");
    ApplicationHelpFile = "AutoGiro.chm";
    EXPECT_EQ(prepare(), progDir + "/AutoGiro.chm");   // beside the program, not in the current folder
    EXPECT_EQ(ApplicationHelpFile, progDir + "/AutoGiro.chm");
    EXPECT_EQ(envValue("Help File"), progDir + "/AutoGiro.chm");

    writeFile(elsewhere + "/AutoGiro.chm", "help here");
    ApplicationHelpFile = "AutoGiro.chm";
    EXPECT_EQ(prepare(), elsewhere + "/AutoGiro.chm");  // relative to the current folder first
    // A local file is used where it lies, so nothing is copied into the Help folder.
    EXPECT_FALSE(QFileInfo::exists(localCopy()));

    bool callHelp = false;
    // Once a help file is prepared, Help is expected to return true and clear callHelp.
    EXPECT_TRUE(GetWinUtils()->Help(0, 0, callHelp));
    EXPECT_FALSE(callHelp);
}

TEST_F(HelpFile, MissingFileIsReportedAndRecorded)
{
    ApplicationHelpFile = "AutoGiro.chm";
    EXPECT_EQ(failure(), QString::fromUtf8("Det finns ingen hjälpfil [AutoGiro.chm]."));
    // Even on failure the bare name is still recorded as the Help File entry.
    EXPECT_EQ(envValue("Help File"), "AutoGiro.chm");
    bool callHelp = true;
    // Help raises the same kind of exception when no help file can be found, rather than
    // returning.
    EXPECT_THROW(GetWinUtils()->Help(0, 0, callHelp), platform::Exception);
}

TEST_F(HelpFile, NetworkFileIsCopiedOnlyWhenItChanged)
{
    const QString original = share + "/AutoGiro.chm";
    writeFile(original, "version 1");
    // One hour back, so the time differs from the time a fresh write gets; the copy is expected to
    // carry this exact time.
    const QDateTime t1 = QDateTime::currentDateTime().addSecs(-3600);
    setModified(original, t1);

    // Each run starts from the bare name; the program lies on the share.
    SetCommandLine({share + "/AutoGiro"});
    ApplicationHelpFile = "AutoGiro.chm";
    EXPECT_EQ(prepare(), localCopy());
    EXPECT_EQ(ApplicationHelpFile, localCopy());
    EXPECT_EQ(envValue("Help File"), localCopy());
    EXPECT_EQ(readFile(localCopy()), QByteArray("version 1"));
    // The copy keeps the original's modification time, and later runs compare the two times to
    // decide whether to copy again.
    EXPECT_EQ(QFileInfo(localCopy()).lastModified(), t1);

    // Same time stamp: the copy stays as it is.
    writeFile(localCopy(), "local edit");
    // Setting the copy back to t1 makes the times equal again, so the unchanged "local edit"
    // content shows that no copy was made.
    setModified(localCopy(), t1);
    ApplicationHelpFile = "AutoGiro.chm";
    EXPECT_EQ(prepare(), localCopy());
    EXPECT_EQ(readFile(localCopy()), QByteArray("local edit"));

    // The original changed: copied again.
    writeFile(original, "version 2");
    // One minute later than the copy's time, which is expected to cause a new copy.
    setModified(original, t1.addSecs(60));
    // This time the full share path is given instead of the bare name, and it should lead to the
    // same local copy.
    ApplicationHelpFile = original;
    EXPECT_EQ(prepare(), localCopy());
    EXPECT_EQ(readFile(localCopy()), QByteArray("version 2"));
}

TEST_F(HelpFile, CopyFailuresAreReported)
{
    const QString original = share + "/AutoGiro.chm";
    writeFile(original, "help");

    // A file where the help folder should be.
    writeFile(appData() + "Help", "in the way");
    ApplicationHelpFile = original;
    // The message names the folder with its trailing separator and ends with a space after the
    // bracket.
    EXPECT_EQ(failure(), QString::fromUtf8("Fick inte skapa mapp för lokal hjälpfil: [%1] ").arg(appData() + "Help/"));
    // When copying fails, the Help File entry keeps the original path.
    EXPECT_EQ(envValue("Help File"), original);

    // A folder where the copy should be.
    QFile::remove(appData() + "Help");
    // A directory made under the copy's own file name, so the copy cannot be written.
    QDir().mkpath(localCopy());
    // Makes the original's time differ from that of the folder now standing at the copy's path, so
    // a copy is tried.
    setModified(original, QDateTime::currentDateTime().addSecs(-7200));
    ApplicationHelpFile = original;
    EXPECT_EQ(failure(), QString("Kunde inte flytta hjälpfil [%1] till [%2]").arg(original, localCopy()));

    // A disk that fills up while copying: no cut copy is left to be used.
    QDir(localCopy()).removeRecursively();
    // 8 KiB, twice the 4096-byte limit set below, so the write stops partway.
    writeFile(original, QByteArray(8 * 1024, 'h'));
    ApplicationHelpFile = original;
    const QString expected = QString("Kunde inte flytta hjälpfil [%1] till [%2]").arg(original, localCopy());
    // The lambda runs under a 4096-byte file-size limit and gives 0 only when the expected failure
    // message comes back.
    EXPECT_EQ(testenv::RunWithFileSizeLimit(4096, [&] { return failure() == expected ? 0 : 1; }), 0);
    EXPECT_FALSE(QFile::exists(localCopy()));
    // No leftover temporary file may stay in the Help folder either, hidden ones included.
    EXPECT_EQ(QDir(appData() + "Help").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}
