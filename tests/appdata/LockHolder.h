#pragma once
// Another process holding a company's lock: a child of the test that takes the lock
// with the program's own class and waits to be killed.
#include "app/data/CompanyLock.h"

#include <QString>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

class LockHolder {
public:
    // Forks; returns once the child holds the lock of Folder (false when it could not).
    explicit LockHolder(const QString& Folder)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            char answer = 'n';
            try {
                static app::TCompanyLock* lock = new app::TCompanyLock(Folder);
                (void)lock;
                answer = 'y';
            } catch (...) {
            }
            (void)!::write(fds[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char answer = 'n';
        m_holding = m_pid > 0 && ::read(fds[0], &answer, 1) == 1 && answer == 'y';
        ::close(fds[0]);
    }
    ~LockHolder() { kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const { return m_holding; }
    // SIGKILL: the process gets no chance to let go of anything itself.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

} // namespace apptest
