#pragma once
// Files for tests: their bytes as they are on disk, and a full disk.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <initializer_list>
#include <gtest/gtest.h>
#include <cstdio>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

inline QByteArray ReadBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << name.toStdString();
}

// Runs `body` in a forked child after `prepare` (the child's own limits or identity);
// the body's result (0..255) is the child's exit status. -1 when the child did not exit
// normally (a crash, or a signal such as SIGXFSZ), 250 when `prepare` failed, 252 when
// the body raised.
inline int RunInChild(const std::function<bool()>& prepare, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!prepare())
            ::_exit(250);
        int code = 251;
        try {
            code = body();
        } catch (...) {
            code = 252;
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A full disk for one piece of code: it runs in a child whose files may not grow past
// `limit` bytes (a write beyond fails with EFBIG, SIGXFSZ being ignored). Root ignores
// permissions, so this is the way a test makes a write fail here.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    return RunInChild(
        [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit rl{};
            ::getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = limit;
            return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
        },
        body);
}

// Runs `body` in a child as the unprivileged user "nobody" (65534), for whom
// permissions count.
inline int RunAsNobody(const std::function<int()>& body)
{
    return RunInChild([] { return ::getuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }, body);
}

// In a child of RunInChild: a small file system of its own over `folder`, gone with the
// child, so that the disk can be filled at an exact step. False (and why, on standard
// error) where mounting is not allowed.
inline bool MountSmallDiskOver(const QString& folder)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0) {
        std::perror("mount");
        return false;
    }
    return true;
}

// Fills the file system that holds `folder` to the last block.
inline void FillDisk(const QString& folder)
{
    QFile filler(folder + "/fyllnad");
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

// Lets forked children go at once (closing both ends of aGo, which each waits on to read
// its end-of-file) and expects each to end with status 0.
inline void StartTogetherAndExpectSuccess(const int (&aGo)[2], std::initializer_list<pid_t> aChildren)
{
    ::close(aGo[0]);
    ::close(aGo[1]);
    for (const pid_t pid : aChildren) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

} // namespace testenv
