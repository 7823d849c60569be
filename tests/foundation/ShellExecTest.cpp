/*
 * Tests ShellExec and ShellExecAndWait, which start a program with parameters and a working folder
 * and, when told to wait, return its exit code. The cases run /bin/sh so each one controls its own
 * exit status. A failed start and a killed process are expected to give -1, and a call that does
 * not wait gives 0 at once.
 */
#include "tests/foundation/EnvFixture.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace foundation;
using testenv::readFile;

namespace {
struct ShellExecution : testenv::StartupEnv {};
} // namespace

TEST_F(ShellExecution, ExitCodesAndFailedStarts)
{
    struct Case {
        const char* name;
        QString file, params;
        bool wait;
        int expected;
    };
    // The parameter string is split like a command line, so each quoted script reaches sh as a
    // single argument.
    const Case cases[] = {
        {"missing file", tmp.filePath("no-such-program"), "", true, -1},
        {"missing file, no wait", tmp.filePath("no-such-program"), "", false, -1},
        {"missing name on PATH", "agx-no-such-program", "", true, -1},
        {"empty name", "", "", true, -1},
        {"exit code", "/bin/sh", "-c \"exit 2\"", true, 2},
        {"found on PATH", "sh", "-c \"exit 3\"", true, 3},
        {"killed", "/bin/sh", "-c \"kill -9 $$\"", true, -1},
        {"no wait", "/bin/sh", "-c \"exit 2\"", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellExecAndWait("open", c.file, c.params, "", SW_SHOWNORMAL, c.wait), c.expected) << c.name;
}

TEST_F(ShellExecution, WithoutWaitAnswersAtOnce)
{
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ShellExec("", "/bin/sh", "-c \"exec >/dev/null 2>&1; sleep 3\"", "", SW_HIDE, false), 0);
    // The child sleeps three seconds, well above the two-second limit, so a call that waited for
    // it would fail here.
    EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(ShellExecution, WorkingFolderAndQuotedParameters)
{
    const QString dir = tmp.filePath("work dir");
    QDir().mkpath(dir);
    EXPECT_EQ(ShellExecAndWait("open", "/bin/sh", "-c \"pwd > 'out file.txt'\"", dir, SW_SHOWNORMAL, true), 0);
    // Compared with the canonical path, since the child may see the temporary folder by its
    // resolved name.
    EXPECT_EQ(readFile(dir + "/out file.txt").trimmed(), QFileInfo(dir).canonicalFilePath().toLocal8Bit());
}

TEST_F(ShellExecution, EventsAreHandledWhileWaiting)
{
    bool fired = false;
    // The 50 ms timer can fire only if the wait keeps handling events during the 0.6 s sleep.
    QTimer::singleShot(50, [&] { fired = true; });
    EXPECT_EQ(ShellExecAndWait("open", "/bin/sh", "-c \"sleep 0.6\"", "", SW_SHOWNORMAL, true), 0);
    EXPECT_TRUE(fired);
}
