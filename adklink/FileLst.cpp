#include "adklink/FileLst.h"

#include "platform/SysUtils.h"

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

int TFileList::GetAttr(int Index) const
{
    return Index >= 0 && Index < Count() ? m_entries[size_t(Index)].info.Attr : 0;
}

qint64 TFileList::GetSize(int Index) const
{
    return Index >= 0 && Index < Count() ? m_entries[size_t(Index)].info.Size : 0;
}

void TFileList::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        m_entries.erase(m_entries.begin() + Index);
}

std::unique_ptr<TFileList> GetFileList(const QString& Folder, const QString& Mask, bool IncludeFiles,
                                       bool IncludeFolders)
{
    auto list = std::make_unique<TFileList>();
    list->Root = platform::IncludeTrailingPathDelimiter(Folder);
    list->Mask = Mask;
    list->IncludeFolders = IncludeFolders;

    const bool all = Mask.isEmpty() || Mask == QLatin1String("*") || Mask == QLatin1String("*.*");
    const QRegularExpression mask(all ? QString() : QRegularExpression::wildcardToRegularExpression(Mask),
                                  QRegularExpression::CaseInsensitiveOption);

    DIR* dir = opendir(QFile::encodeName(Folder).constData());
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
        if (fstatat(fd, e->d_name, &st, 0) != 0)   // a broken link is no entry
            continue;
        TFileInfo info;
        const QString name = QFile::decodeName(e->d_name);
        if (S_ISDIR(st.st_mode)) {
            if (!IncludeFolders)
                continue;
            info.Attr = faDirectory;
        } else if (S_ISREG(st.st_mode)) {
            if (!IncludeFiles || (!all && !mask.match(name).hasMatch()))
                continue;
            info.Attr = faArchive;
            info.Size = qint64(st.st_size);
        } else {
            continue;
        }
        struct stat lst;
        if (e->d_type == DT_LNK || (e->d_type == DT_UNKNOWN && fstatat(fd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0
                                    && S_ISLNK(lst.st_mode)))
            info.Attr |= faSymLink;
        list->m_entries.push_back({name, info});
    }
    closedir(dir);

    auto& v = list->m_entries;
    std::stable_sort(v.begin(), v.end(), [](const TFileList::Entry& a, const TFileList::Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    v.erase(std::unique(v.begin(), v.end(),
                        [](const TFileList::Entry& a, const TFileList::Entry& b) {
                            return a.name.compare(b.name, Qt::CaseInsensitive) == 0;
                        }),
            v.end());
    return list;
}

} // namespace adk
