#pragma once
// One folder's entries as the company search walks them: names sorted without regard to
// case, each with its attribute bits and size. Hidden entries (a leading ".") are never
// listed, as Windows never lists hidden or system entries here.
#include <QString>
#include <memory>
#include <vector>

namespace adk {

// Attribute bits as the system knows them from Windows.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faSymLink = 0x400;   // the entry is a symbolic link (to a folder or a file)

struct TFileInfo {
    int Attr = 0;
    qint64 Size = 0;
};

class TFileList {
public:
    int Count() const { return int(m_entries.size()); }
    const QString& Strings(int Index) const { return m_entries.at(size_t(Index)).name; }
    // 0 for an index outside the list.
    int GetAttr(int Index) const;
    qint64 GetSize(int Index) const;
    void Delete(int Index);

    QString Mask;
    QString Root;              // the listed folder, with a trailing "/"
    bool IncludeFolders = false;
    // Why the folder could not be listed; empty when it could.
    QString Error;

private:
    friend std::unique_ptr<TFileList> GetFileList(const QString&, const QString&, bool, bool);
    struct Entry {
        QString name;
        TFileInfo info;
    };
    std::vector<Entry> m_entries;
};

// The folder's sub-folders (with IncludeFolders; links to folders count as folders) and
// its plain files matching Mask (with IncludeFiles; "*" and "*.*" match every name),
// sorted by name without regard to case; a name that differs from an earlier one only in
// case is left out. A folder that cannot be read gives an empty list with Error set.
std::unique_ptr<TFileList> GetFileList(const QString& Folder, const QString& Mask, bool IncludeFiles,
                                       bool IncludeFolders);

} // namespace adk
