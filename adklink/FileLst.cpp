/*
 * Builds and queries sorted listings of one folder. GetFileList reads the folder with opendir,
 * readdir and fstatat. It keeps sub-folders, and regular files that match the mask, each with its
 * attribute bits and size. mergeSorted then sorts the entries without regard to case and drops
 * names that repeat in another case. TFileList answers lookups by index and can take in another
 * list's entries while sharing their info objects; dates are not stored, so GetFileDate asks the
 * file system on each call.
 */
#include "adklink/FileLst.h"

#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace adk {

namespace {

bool lessByName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const TFileInfo* TFileList::Objects(int Index) const
{
    // Negative and too-large indexes both give null.
    return Index >= 0 && Index < Count() ? m_entries[size_t(Index)].info.get() : nullptr;
}

int TFileList::GetAttr(int Index) const
{
    const TFileInfo* info = Objects(Index);
    return info ? info->Attr : 0;
}

qint64 TFileList::GetSize(int Index) const
{
    const TFileInfo* info = Objects(Index);
    return info ? info->Size : 0;
}

platform::TDateTime TFileList::GetFileDate(int Index) const
{
    if (Index < 0 || Index >= Count())
        return platform::kZeroDate;
    struct stat st;
    // The date is read afresh from Root plus the name, following links; a file removed since the
    // listing gives the zero date.
    if (stat(QFile::encodeName(Root + Strings(Index)).constData(), &st) != 0)
        return platform::kZeroDate;
    // Seconds and nanoseconds become milliseconds since the epoch: 10 s and 123456789 ns give
    // 10123 ms, and the finer digits are dropped.
    const qint64 msecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return platform::FromQDateTime(QDateTime::fromMSecsSinceEpoch(msecs));
}

void TFileList::AddFileInfos(const TFileList& aList)
{
    const size_t from = m_entries.size();
    // Copied first, because inserting a vector's own range into itself would read through
    // iterators that the growth invalidates.
    const std::vector<Entry> added = aList.m_entries;   // the list may be this one
    m_entries.insert(m_entries.end(), added.begin(), added.end());
    if (Sorted)
        mergeSorted(from);
}

// Expects the entries before from to be sorted already and free of case-insensitive repeats. The
// tail is sorted on its own, and inplace_merge keeps an old entry ahead of an equal new one.
// unique only drops neighbours, so it keeps the first of each run: adding "readme" to a list that
// holds "README" leaves "README".
void TFileList::mergeSorted(size_t from)
{
    auto& v = m_entries;
    const auto byName = [](const Entry& a, const Entry& b) { return lessByName(a.name, b.name); };
    std::stable_sort(v.begin() + std::ptrdiff_t(from), v.end(), byName);
    // Stable: of equal names the one held before comes first and is the one kept.
    std::inplace_merge(v.begin(), v.begin() + std::ptrdiff_t(from), v.end(), byName);
    v.erase(std::unique(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return sameName(a.name, b.name); }),
            v.end());
}

QString TFileList::AsDetailedList() const
{
    QString text;
    for (int i = 0; i < Count(); ++i)
        text += Strings(i) + QLatin1Char('\t') + platform::FormatDateTime(QStringLiteral("yyyymmdd hhnnss"), GetFileDate(i))
                + QLatin1Char('\t') + QString::number(GetSize(i)) + QLatin1String("\r\n");
    return text;
}

bool TFileList::Rename(int Idx, const QString& NewName) const
{
    // Empty names, "." and "..", and names containing "/" or NUL are refused, so the target always
    // stays a direct entry of Root.
    if (Idx < 0 || Idx >= Count() || NewName.isEmpty() || NewName == QLatin1String(".")
        || NewName == QLatin1String("..") || NewName.contains(QLatin1Char('/')) || NewName.contains(QChar(0)))
        return false;
    return platform::RenameNoReplace(Root + Strings(Idx), Root + NewName);
}

void TFileList::Delete(int Index)
{
    // An index outside the list is ignored.
    if (Index >= 0 && Index < Count())
        m_entries.erase(m_entries.begin() + Index);
}

std::unique_ptr<TFileList> GetFileList(const QString& Folder, const QString& Mask, bool IncludeFiles,
                                       bool IncludeFolders, bool OwnsObjects)
{
    auto list = std::make_unique<TFileList>(OwnsObjects);
    // Sorted is set so that later AddFileInfos calls merge the new entries rather than append
    // them.
    list->Sorted = true;
    list->Root = platform::IncludeTrailingPathDelimiter(Folder);
    list->Mask = Mask;
    list->IncludeFolders = IncludeFolders;

    // An empty mask and the two catch-all masks skip pattern matching altogether.
    const bool all = Mask.isEmpty() || Mask == QLatin1String("*") || Mask == QLatin1String("*.*");
    // The wildcard pattern is anchored, so it must match the whole name and not just a part of it.
    const QRegularExpression mask(all ? QString() : QRegularExpression::wildcardToRegularExpression(Mask),
                                  QRegularExpression::CaseInsensitiveOption);

    DIR* dir = opendir(QFile::encodeName(Folder).constData());
    // When the folder cannot be read, the list comes back empty with the system's reason in Error.
    if (!dir) {
        list->Error = QString::fromLocal8Bit(std::strerror(errno));
        return list;
    }
    const int fd = dirfd(dir);
    errno = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')   // hidden, and "." and ".."
            continue;
        struct stat st;
        // Following links here makes a link to a folder list as a folder and a link to a file list
        // as a file.
        if (fstatat(fd, e->d_name, &st, 0) != 0)   // a broken link is no entry
            continue;
        TFileInfo info;
        const QString name = QFile::decodeName(e->d_name);
        if (S_ISDIR(st.st_mode)) {
            if (!IncludeFolders)
                continue;
            info.Attr = faDirectory;
        } else if (S_ISREG(st.st_mode)) {
            // The mask filters files only; every sub-folder is kept when folders are wanted.
            if (!IncludeFiles || (!all && !mask.match(name).hasMatch()))
                continue;
            info.Attr = faArchive;
            info.Size = qint64(st.st_size);
        } else {
            // Devices, sockets, pipes and the like are never listed.
            continue;
        }
        struct stat lst;
        // Some file systems leave d_type unknown; then a separate stat that does not follow links
        // tells whether the entry is a link.
        if (e->d_type == DT_LNK || (e->d_type == DT_UNKNOWN && fstatat(fd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0
                                    && S_ISLNK(lst.st_mode)))
            info.Attr |= faSymLink;
        list->m_entries.push_back({name, std::make_shared<TFileInfo>(info)});
    }
    closedir(dir);

    // readdir gives no particular order; merging from 0 sorts everything and removes repeats that
    // differ only in case.
    list->mergeSorted(0);
    return list;
}

} // namespace adk
