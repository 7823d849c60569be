#include "platform/SaveFile.h"

#include "platform/SysUtils.h"
#include "platform/SystemErrorText.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The reasons a user can act on, in the program's language; the rest as the system
// words them.
QString reasonText(int code)
{
    if (const char* text = SwedishSystemErrorText(code))
        return QString::fromUtf8(text);
    return QStringLiteral("%1 (fel %2).").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
}

[[noreturn]] void fail(const char* what, const QString& fileName, int code)
{
    throw Exception(QStringLiteral("%1 %2.\r\n%3").arg(QString::fromUtf8(what), fileName, reasonText(code)));
}

constexpr const char* kCannotCreate = "Kan inte skapa filen";
constexpr const char* kCannotWrite = "Kan inte skriva filen";

QString& sideCopyTag()
{
    static QString tag;
    return tag;
}

QString tagOrNone(const QString& aTag) { return aTag.isEmpty() ? QStringLiteral("-") : aTag; }

// A name beside the target that nothing else uses and that no one takes for the target
// or any other file the program reads: hidden, the target's name, whose it is, a random
// part and ".tmp".
QByteArray sideName(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + ".~" + target.mid(slash + 1) + '.'
           + QFile::encodeName(tagOrNone(sideCopyTag())) + '.'
           + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
}

// Test switch: the process is killed right before the n-th rename of a side copy onto its
// target in this process, as a crash at that instant would stop it.
void sideCopyNamed()
{
    static pid_t counting = 0;
    static qint64 renames = 0;
    if (counting != ::getpid()) {
        counting = ::getpid();
        renames = 0;
    }
    ++renames;
    bool set = false;
    const qint64 killAt = qEnvironmentVariable("AGX_FAULT_KILL_BEFORE_RENAME").toLongLong(&set);
    if (set && renames == killAt)
        ::raise(SIGKILL);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The open file under no name (or, where the file system cannot do that, under a side
// name) and the side name it has while it waits for the target's.
struct Pending {
    int fd = -1;
    QByteArray named;   // empty while the file has no name
    Pending() = default;
    Pending(Pending&& o) noexcept : fd(std::exchange(o.fd, -1)), named(std::exchange(o.named, {})) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending()
    {
        if (fd >= 0)
            ::close(fd);
        if (!named.isEmpty())
            ::unlink(named.constData());
    }
};

// A new file in aFolder for aTarget's content: under no name where the file system can
// do that, else under a side name. Its fd is -1 (errno set) when it could not be made.
Pending OpenNewCopy(const QByteArray& aFolder, const QByteArray& aTarget, mode_t aMode)
{
    Pending p;
    p.fd = ::open(aFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, aMode);
    if (p.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int tries = 0; tries < 100 && p.fd < 0; ++tries) {
            const QByteArray name = sideName(aTarget);
            p.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, aMode);
            if (p.fd >= 0)
                p.named = name;
            else if (errno != EEXIST)
                break;
        }
    }
    return p;
}

// Every writer of an appended file takes its turn: an append and a rewrite of the last
// piece exclude each other, so a rewrite never writes over a row another process
// appended after its check, and a failed append cuts off only its own bytes. A file
// system without such locks is written all the same.
class Turn {
public:
    explicit Turn(int fd) : FFd(fd)
    {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Turn() { ::flock(FFd, LOCK_UN); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    int FFd;
};

} // namespace

void SaveBytesToFile(const QString& fileName, const QByteArray& bytes, FileAccess access)
{
    // A link keeps pointing where it did: the file it names is the one replaced.
    QString targetName = fileName;
    if (const QFileInfo link(fileName); link.isSymLink())
        targetName = link.canonicalFilePath().isEmpty() ? link.symLinkTarget() : link.canonicalFilePath();
    const QByteArray target = QFile::encodeName(targetName);
    const QByteArray folder = QFile::encodeName(QFileInfo(targetName).absolutePath());

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        fail(kCannotCreate, fileName, EISDIR);
    // A file the user may not write is not replaced behind its back either.
    if (exists && ::access(target.constData(), W_OK) != 0)
        fail(kCannotCreate, fileName, errno);
    const mode_t createMode = access == FileAccess::OwnerOnly ? 0600 : 0666;

    Pending p = OpenNewCopy(folder, target, createMode);
    if (p.fd < 0)
        fail(kCannotCreate, fileName, errno);

    // The new file takes the old one's permissions, or the owner's alone when asked;
    // a new file without a wish keeps what the process's umask gave it.
    if (access == FileAccess::OwnerOnly || exists) {
        const mode_t mode = access == FileAccess::OwnerOnly ? mode_t(0600) : mode_t(old.st_mode & 07777);
        if (::fchmod(p.fd, mode) != 0)
            fail(kCannotWrite, fileName, errno);
    }
    if (!writeAll(p.fd, bytes) || ::fdatasync(p.fd) != 0)
        fail(kCannotWrite, fileName, errno);
    if (p.named.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(p.fd);
        for (int tries = 0; tries < 100 && p.named.isEmpty(); ++tries) {
            const QByteArray name = sideName(target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                p.named = name;
            else if (errno != EEXIST)
                fail(kCannotWrite, fileName, errno);
        }
        if (p.named.isEmpty())
            fail(kCannotWrite, fileName, EEXIST);
    }
    const int fd = p.fd;
    p.fd = -1;
    if (::close(fd) != 0)
        fail(kCannotWrite, fileName, errno);
    sideCopyNamed();
    if (::rename(p.named.constData(), target.constData()) != 0)
        fail(kCannotWrite, fileName, errno);
    p.named.clear();
}

bool CreateNewFile(const QString& fileName, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(fileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    Pending p = OpenNewCopy(folder, target, 0666);
    const bool unnamed = p.named.isEmpty();
    if (p.fd < 0)
        fail(kCannotCreate, fileName, errno);
    if (!writeAll(p.fd, bytes) || ::fdatasync(p.fd) != 0)
        fail(kCannotWrite, fileName, errno);
    if (unnamed) {
        // The whole file takes the name in one step, or finds it taken.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(p.fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                return false;
            fail(kCannotCreate, fileName, errno);
        }
        const int fd = p.fd;
        p.fd = -1;
        if (::close(fd) != 0)
            fail(kCannotWrite, fileName, errno);
        return true;
    }
    const int fd = p.fd;
    p.fd = -1;
    if (::close(fd) != 0)
        fail(kCannotWrite, fileName, errno);
    sideCopyNamed();
    if (!RenameNoReplace(QFile::decodeName(p.named), fileName)) {
        if (errno == EEXIST)
            return false;
        fail(kCannotCreate, fileName, errno);
    }
    p.named.clear();
    return true;
}

void SetSideCopyTag(const QString& tag)
{
    sideCopyTag() = tag;
}

QString SideCopyTag()
{
    return sideCopyTag();
}

QStringList RemoveSideCopies(const QString& folder, const QString& targetPrefix, const QString& tag)
{
    const QDir dir(folder);
    const QString mark = QLatin1Char('.') + tagOrNone(tag) + QLatin1Char('.');
    QStringList removed;
    for (const QString& name :
         dir.entryList({QStringLiteral(".~") + targetPrefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        // The tag stands between the target's name and the random part.
        const qsizetype random = name.lastIndexOf(QLatin1Char('.'), name.size() - 5);
        if (random <= 0 || QStringView(name).mid(random - mark.size() + 1, mark.size()) != mark)
            continue;
        if (QFile::remove(dir.filePath(name)))
            removed << name;
    }
    return removed;
}

void AppendBytesToFile(const QString& fileName, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0;
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(kCannotWrite, fileName, errno);
    bool ok = false;
    int code = 0;
    off_t length = -1;
    {
        const Turn turn(fd);
        struct stat opened {};
        length = ::fstat(fd, &opened) == 0 ? opened.st_size : -1;
        // Every byte is checked, but not pushed to the disk each time: a log is appended
        // many times a second, and what a crash of the system takes is its last rows.
        ok = writeAll(fd, bytes);
        code = errno;
        // A failed append takes back what it wrote: the file holds what it held. Should
        // even that fail, the write's own failure is what is reported.
        if (!ok && length >= 0) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, length);
        }
    }
    if (::close(fd) != 0 && ok)
        fail(kCannotWrite, fileName, errno);
    if (!ok) {
        if (!existed && length == 0)
            ::unlink(name.constData());
        fail(kCannotWrite, fileName, code);
    }
}

AppendingFile::~AppendingFile()
{
    Close();
}

void AppendingFile::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    if (FNotices >= 0)
        ::close(FNotices);
    FFd = -1;
    FNotices = -1;
    FWatched.clear();
    FName.clear();
}

bool AppendingFile::watch()
{
    if (FNotices >= 0)
        ::close(FNotices);
    FWatched.clear();
    FNotices = FWatchName ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    if (FNotices < 0)
        return false;
    // Every folder on the way, from the root: an entry of the name removed, renamed or
    // made anew in any of them may give the name another file.
    const QStringList parts = QDir::cleanPath(QFileInfo(FName).absoluteFilePath()).split(QLatin1Char('/'));
    QString folder = QStringLiteral("/");
    for (qsizetype k = 1; k < parts.size(); ++k) {
        if (parts[k].isEmpty())
            continue;
        const int wd = ::inotify_add_watch(FNotices, QFile::encodeName(folder).constData(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                               | IN_MOVE_SELF | IN_ONLYDIR);
        if (wd < 0) {
            ::close(FNotices);
            FNotices = -1;
            FWatched.clear();
            return false;
        }
        FWatched.emplace_back(wd, QFile::encodeName(parts[k]));
        folder += (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + parts[k];
    }
    return true;
}

bool AppendingFile::noticed()
{
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(FNotices, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return changed || errno != EAGAIN;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                changed = true;
                continue;
            }
            for (const auto& [wd, entry] : FWatched)
                if (wd == e->wd && e->len > 0 && entry == e->name)
                    changed = true;
        }
    }
}

bool AppendingFile::StillNamed()
{
    if (FFd < 0)
        return false;
    if (FNotices >= 0 && !noticed())
        return true;
    // Watched anew before the name is looked at: a change after the look is noticed.
    watch();
    struct stat named {};
    if (::stat(QFile::encodeName(FName).constData(), &named) == 0 && named.st_dev == FDevice && named.st_ino == FInode)
        return true;
    // Asked again, the name is looked at again: it stays lost until the file is opened anew.
    if (FNotices >= 0)
        ::close(FNotices);
    FNotices = -1;
    FWatched.clear();
    return false;
}

bool AppendingFile::Open(const QString& fileName)
{
    if (FFd >= 0 && fileName == FName && StillNamed())
        return false;
    Close();
    QDir().mkpath(QFileInfo(fileName).absolutePath());   // a failure shows in the open
    // Watched before it is opened: whatever happens to the name after the open is noticed.
    FName = fileName;
    watch();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        const int code = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (fd >= 0)
            ::close(fd);
        Close();
        fail(kCannotWrite, fileName, code);
    }
    FFd = fd;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    return true;
}

QByteArray AppendingFile::Head(int count) const
{
    QByteArray head(count, '\0');
    const ssize_t n = FFd >= 0 ? ::pread(FFd, head.data(), size_t(count), 0) : -1;
    head.truncate(n > 0 ? qsizetype(n) : 0);
    return head;
}

void AppendingFile::Append(const QByteArray& bytes)
{
    if (FFd < 0)
        fail(kCannotWrite, FName, EBADF);
    const Turn turn(FFd);
    ssize_t n = 0;
    do
        n = ::write(FFd, bytes.constData(), size_t(bytes.size()));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fail(kCannotWrite, FName, errno);
    if (n == bytes.size())
        return;
    // Short of room: the rest follows, or what was written is taken back.
    const qint64 at = qint64(::lseek(FFd, 0, SEEK_CUR)) - n;
    if (n > 0 && writeAll(FFd, bytes.mid(n)))
        return;
    const int code = n == 0 ? ENOSPC : errno;
    if (at >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(FFd, at);
    }
    fail(kCannotWrite, FName, code);
}

bool AppendingFile::overwrite(qint64 from, const QByteArray& bytes)
{
    // Within one page of the file a write is made whole or not at all, also when the
    // process is killed: the file then ends with the old piece or the new one, and the
    // piece need not be cut first (cutting a file is costly, and a log rewrites its last
    // row for every reference a report looks up).
    constexpr qint64 kPage = 4096;
    if (bytes.isEmpty() || from / kPage != (from + bytes.size() - 1) / kPage)
        return false;
    const int flags = ::fcntl(FFd, F_GETFL);
    if (flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_APPEND) != 0)
        return false;
    // Short of room, the rest is tried: its failure tells why.
    qsizetype done = 0;
    int code = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(FFd, bytes.constData() + done, size_t(bytes.size() - done), off_t(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n == 0 ? ENOSPC : errno;
            break;
        }
        done += n;
    }
    if (::fcntl(FFd, F_SETFL, flags) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::lseek(FFd, off_t(from + done), SEEK_SET) >= 0)
        return true;
    if (code == 0)
        code = errno;
    // The file ends before the piece, as a failed rewrite leaves it.
    [[maybe_unused]] const int cut = ::ftruncate(FFd, off_t(from));
    fail(kCannotWrite, FName, code);
}

void AppendingFile::RewriteLast(qint64 last, const QByteArray& bytes)
{
    if (FFd < 0)
        fail(kCannotWrite, FName, EBADF);
    // No other process appends between the check that the piece is still the last and
    // its rewriting.
    const Turn turn(FFd);
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        fail(kCannotWrite, FName, errno);
    qint64 length = st.st_size;
    // This object's own writes end where its offset stands (appending moves it to the end
    // of what it wrote, whoever wrote after).
    const qint64 end = qint64(::lseek(FFd, 0, SEEK_CUR));
    const qint64 from = end - last;
    if (last > 0 && from >= 0 && length == end && bytes.size() >= last && overwrite(from, bytes))
        return;
    // The piece rewritten goes first; should its replacement not fit, the file ends
    // before it rather than with half of either.
    if (last > 0 && from >= 0 && length == end) {
        if (::ftruncate(FFd, from) != 0)
            fail(kCannotWrite, FName, errno);
        length = from;
    }
    if (!writeAll(FFd, bytes)) {
        const int code = errno;
        [[maybe_unused]] const int cut = ::ftruncate(FFd, length);
        fail(kCannotWrite, FName, code);
    }
}

namespace {

void syncToDisk(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    // A file system that cannot sync a folder (EINVAL) keeps its names as well as it can.
    const bool synced = fd >= 0 && (::fsync(fd) == 0 || (folder && errno == EINVAL));
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw Exception(QStringLiteral("%1 \"%2\" kunde inte skrivas till disken.\r\n%3")
                            .arg(folder ? QStringLiteral("Mappen") : QStringLiteral("Filen"), path, reasonText(error)));
}

} // namespace

void SyncFileToDisk(const QString& fileName)
{
    syncToDisk(fileName, false);
}

void SyncFolderToDisk(const QString& folder)
{
    syncToDisk(folder, true);
}

bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse in the rename itself: a new link never replaces.
    // A folder cannot be linked; it is looked for first.
    struct stat st;
    if (::lstat(f.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (::lstat(t.constData(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return errno == ENOENT && ::rename(f.constData(), t.constData()) == 0;
    }
    if (::link(f.constData(), t.constData()) != 0)
        return false;
    if (::unlink(f.constData()) != 0) {
        const int e = errno;
        ::unlink(t.constData());
        errno = e;
        return false;
    }
    return true;
}

} // namespace platform
