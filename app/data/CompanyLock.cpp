/*
 * Holds an exclusive, non-blocking flock on the company's lock file for as long as a TCompanyLock
 * lives. While the lock is held, it sets the process-wide side copy tag to the company's and
 * restores the previous tag when the lock goes. The constructor either ends up holding both the
 * lock and the tag or throws holding neither.
 */
#include "app/data/CompanyLock.h"

#include "app/data/CompanyIdentity.h"

#include "platform/Format.h"
#include "platform/SaveFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

QString TCompanyLock::LockFileName(const QString& Folder)
{
    return platform::IncludeTrailingPathDelimiter(Folder) + QStringLiteral("AutoGiro.lock");
}

TCompanyLock::TCompanyLock(const QString& Folder)
{
    const QString file = LockFileName(Folder);
    // Close-on-exec: a program started meanwhile must not keep the company locked.
    do
        FHandle = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        throw platform::Exception(platform::Format(QStringLiteral("Kan inte skapa låsfilen \"%s\": %s"),
                                                   {file, QString::fromLocal8Bit(std::strerror(errno))}));
    int rc;
    do
        rc = ::flock(FHandle, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        // What this run saves is marked as the company's, so that its next run can
        // remove what a killed save left (platform/SaveFile.h).
        FTagBefore = platform::SideCopyTag();
        platform::SetSideCopyTag(SideCopyTag(Folder));
        return;
    }
    // errno is saved before close, which may overwrite it, so the message names the flock error.
    const int error = errno;
    ::close(FHandle);
    FHandle = -1;
    // Only contention becomes ECompanyLocked; any other flock error raises a plain
    // platform::Exception.
    if (error == EWOULDBLOCK)
        throw ECompanyLocked(platform::Format(
            QString::fromUtf8("Ett annat AutoGiro arbetar redan med företaget i \"%s\". Ingenting har ändrats; "
                              "försök igen när det är klart."),
            {platform::ExcludeTrailingPathDelimiter(Folder)}));
    throw platform::Exception(platform::Format(QString::fromUtf8("Kan inte låsa företaget med \"%s\": %s"),
                                               {file, QString::fromLocal8Bit(std::strerror(error))}));
}

TCompanyLock::~TCompanyLock()
{
    if (FHandle >= 0) {
        // The tag is restored before the descriptor closes, while this process still holds the
        // company.
        platform::SetSideCopyTag(FTagBefore);
        ::close(FHandle);   // releases the lock
    }
}

QString TCompanyLock::SideCopyTag(const QString& Folder)
{
    return CompanySideCopyTag(Folder);
}

} // namespace app
