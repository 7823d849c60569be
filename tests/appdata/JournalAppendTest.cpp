// Two processes appending to one journal at once, as two companies' runs sharing a files
// folder append to its list of the mandate files read: every line appended is in the
// file once and whole, also while the other's appends fail (its disk full, here a
// file-size limit) and each failed append takes its own bytes back.
#include "app/data/FileJournal.h"
#include "platform/SysUtils.h"
#include "tests/FileTestUtil.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kLines = 20000;

// A child appending kLines lines "<run> <k> xxx…" once the pipe closes; its status is 0
// when every append succeeded (or, failing, every one failed).
pid_t appender(const QString& aFile, char aRun, bool aFails, const int (&aGo)[2])
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::close(aGo[1]);
    if (aFails) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1, 1};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
    }
    char start = 0;
    if (::read(aGo[0], &start, 1) != 0)
        ::_exit(3);
    int failed = 0;
    for (int k = 0; k < kLines; ++k) {
        const QByteArray line = aRun + (' ' + QByteArray::number(k)) + ' ' + QByteArray(60, 'x') + '\n';
        try {
            app::AppendJournal(aFile, line);
        } catch (const platform::Exception&) {
            ++failed;
        }
    }
    ::_exit(failed == (aFails ? kLines : 0) ? 0 : 4);
}

} // namespace

TEST(JournalAppends, TwoProcessesAppendingAtOnceLeaveEachLineOnceAndWhole)
{
    const struct {
        const char* what;
        bool secondFails;
    } cases[] = {
        {"both append", false},
        {"the second one's appends fail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QString::fromUtf8("Inlästa medgivandefiler.txt"));
        testenv::WriteBytes(file, "Lista\n");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        testenv::StartTogetherAndExpectSuccess(
            go, {appender(file, 'A', false, go), appender(file, 'B', c.secondFails, go)});

        const QByteArray bytes = testenv::ReadBytes(file);
        ASSERT_TRUE(bytes.startsWith("Lista\n"));
        ASSERT_TRUE(bytes.endsWith('\n'));
        const QRegularExpression whole(QStringLiteral("^([AB]) (\\d+) x{60}$"));
        QHash<QString, int> seen;
        int broken = 0;
        for (const QByteArray& line : bytes.mid(6).chopped(1).split('\n')) {
            const QRegularExpressionMatch m = whole.match(QString::fromLatin1(line));
            if (!m.hasMatch()) {
                if (++broken <= 5)
                    ADD_FAILURE() << "not a whole line: " << line.toStdString();
                continue;
            }
            ++seen[m.captured(1) + ' ' + m.captured(2)];
        }
        EXPECT_EQ(broken, 0);
        int missing = 0, twice = 0;
        for (const char run : {'A', 'B'})
            for (int k = 0; k < kLines; ++k) {
                const int n = seen.value(QStringLiteral("%1 %2").arg(run).arg(k));
                const int expected = run == 'B' && c.secondFails ? 0 : 1;
                missing += n < expected;
                twice += n > expected;
            }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(twice, 0);
    }
}
