/*
 * Turns a company folder into a one-line record holding this machine, the folder's device and
 * inode, and its path. It compares records and folders by that identity. identityOf looks up the
 * folder on disk and resolves its path, and parse reads a record back. sameFolder counts two
 * folders as one when their device and inode both match or their paths are equal. Text without the
 * leading '@', and a record parse rejects, is treated as a plain path resolved on this machine.
 */
#include "app/data/CompanyIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <optional>

#include <sys/stat.h>

namespace app {

namespace {

const QChar kRecordMark = QLatin1Char('@');

struct TFolderIdentity {
    bool found = false;   // device and inode known
    quint64 device = 0;
    quint64 inode = 0;
    QString path;         // canonical, or clean and absolute when the folder is not there
};

TFolderIdentity identityOf(const QString& aFolder)
{
    TFolderIdentity id;
    // A blank folder gets no path, so sameFolder never matches it with anything.
    if (aFolder.trimmed().isEmpty())
        return id;
    const QFileInfo fi(aFolder);
    struct stat st {};
    // Device and inode count only when the path exists and is a directory; a plain file of that
    // name leaves found false.
    if (::stat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        id.found = true;
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
    // A folder that does not exist has no canonical path, so the cleaned absolute path is used
    // instead: "a/../b/" still compares as the current directory followed by "/b".
    id.path = fi.canonicalFilePath();
    if (id.path.isEmpty())
        id.path = QDir::cleanPath(fi.absoluteFilePath());
    return id;
}

bool sameFolder(const TFolderIdentity& a, const TFolderIdentity& b)
{
    if (a.path.isEmpty() || b.path.isEmpty())
        return false;
    // Equal paths match even when device and inode differ or are unknown.
    return (a.found && b.found && a.device == b.device && a.inode == b.inode) || a.path == b.path;
}

struct TRecord {
    QString machine;
    TFolderIdentity folder;
};

// A record of ours ("@<machine> <device>:<inode> <path>"); none for a path as written
// before, or a damaged record.
std::optional<TRecord> parse(const QString& aRecord)
{
    if (!aRecord.startsWith(kRecordMark))
        return std::nullopt;
    const qsizetype first = aRecord.indexOf(QLatin1Char(' '));
    // For "@host 2049:131 /srv/co a" this gives machine "host", device 2049, inode 131 and path
    // "/srv/co a": the path is everything after the second space, spaces included.
    const qsizetype second = first < 0 ? -1 : aRecord.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0)
        return std::nullopt;
    TRecord r;
    r.machine = aRecord.mid(1, first - 1);
    const QStringView node = QStringView(aRecord).mid(first + 1, second - first - 1);
    const qsizetype colon = node.indexOf(QLatin1Char(':'));
    bool deviceOk = false, inodeOk = false;
    if (colon > 0) {
        r.folder.device = node.left(colon).toULongLong(&deviceOk);
        r.folder.inode = node.mid(colon + 1).toULongLong(&inodeOk);
    }
    // A node of "-" or numbers that do not read leave found false, and the record then matches by
    // its path alone.
    r.folder.found = deviceOk && inodeOk;
    r.folder.path = aRecord.mid(second + 1);
    return r;
}

} // namespace

QString ThisMachine()
{
    QString machine = qEnvironmentVariable("AGX_MACHINE_ID");
    if (machine.isEmpty())
        machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (machine.isEmpty())
        machine = QSysInfo::machineHostName();
    // One word in a record.
    for (QChar& c : machine)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return machine.isEmpty() ? QStringLiteral("-") : machine;
}

QString CompanyRecord(const QString& aFolder)
{
    const TFolderIdentity id = identityOf(aFolder);
    QString path = id.path;
    // Control characters, tabs and line breaks among them, become spaces so the record stays on
    // one line.
    for (QChar& c : path)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    // "-" marks a folder without a known device and inode, and parse reads it back as not found.
    const QString node = id.found ? QStringLiteral("%1:%2").arg(id.device).arg(id.inode) : QStringLiteral("-");
    return kRecordMark + ThisMachine() + QLatin1Char(' ') + node + QLatin1Char(' ') + path;
}

bool IsRecordOfCompany(const QString& aRecord, const QString& aFolder)
{
    const TFolderIdentity folder = identityOf(aFolder);
    if (const std::optional<TRecord> r = parse(aRecord))
        return r->machine == ThisMachine() && sameFolder(r->folder, folder);
    // A text that does not parse is taken as a folder path and resolved now, on this machine.
    return sameFolder(identityOf(aRecord), folder);
}

QString CompanyRecordText(const QString& aRecord)
{
    const std::optional<TRecord> r = parse(aRecord);
    if (!r)
        return aRecord;
    if (r->machine == ThisMachine())
        return r->folder.path;
    // Another machine's record shows its path together with that machine's name, since the same
    // path may reach a different folder here.
    return QString::fromUtf8("%1 på en annan dator (%2)").arg(r->folder.path, r->machine);
}

QString CompanySideCopyTag(const QString& aFolder)
{
    const TFolderIdentity id = identityOf(aFolder);
    // When the folder exists, the tag is hashed from the machine and device:inode, so every
    // spelling of the folder gives the same tag; otherwise the resolved path is used. The tag is
    // the first 10 hex digits of the SHA-1.
    const QString folder = id.found ? QStringLiteral("%1:%2").arg(id.device).arg(id.inode) : id.path;
    const QByteArray key = (ThisMachine() + QLatin1Char('\n') + folder).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(10));
}

} // namespace app
