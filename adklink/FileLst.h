#pragma once
// One folder's entries as the company search walks them: names sorted without regard to
// case, each with its attribute bits and size. Hidden entries (a leading ".") are never
// listed, as Windows never lists hidden or system entries here.
#include "platform/DateTime.h"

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

// Every list keeps the info objects it holds alive, so a list that took another's objects
// (AddFileInfos) never reads a freed one; whether the list was made to own its objects is
// recorded in OwnsObjects.
class TFileList {
public:
    TFileList() : TFileList(true) {}
    explicit TFileList(bool aManageObjects) : m_ownsObjects(aManageObjects) {}

    bool OwnsObjects() const { return m_ownsObjects; }
    int Count() const { return int(m_entries.size()); }
    const QString& Strings(int Index) const { return m_entries.at(size_t(Index)).name; }
    // The entry's info object; null for an index outside the list.
    const TFileInfo* Objects(int Index) const;
    // 0 for an index outside the list.
    int GetAttr(int Index) const;
    qint64 GetSize(int Index) const;
    // The modification date-time of Root + the entry's name; 0 for an index outside the
    // list or a date that cannot be read.
    platform::TDateTime GetFileDate(int Index) const;
    void Delete(int Index);

    // Takes every entry of aList with its info object (shared, not copied). A sorted list
    // puts them in their places and ignores a name it holds already; an unsorted one
    // appends them.
    void AddFileInfos(const TFileList& aList);
    // A line per entry: name, TAB, the date as "yyyymmdd hhnnss", TAB, the size, CR LF.
    QString AsDetailedList() const;
    // Moves Root + the entry's name to Root + NewName within the folder; never replaces
    // an existing entry. False on failure, for an index outside the list or for a new name
    // that is not a plain entry name. The list's entry keeps its old name.
    bool Rename(int Idx, const QString& NewName) const;

    QString Mask;
    QString Root;              // the listed folder, with a trailing "/"
    bool IncludeFolders = false;
    bool Sorted = false;       // by name without regard to case, a repeated name ignored
    // Why the folder could not be listed; empty when it could.
    QString Error;

private:
    friend std::unique_ptr<TFileList> GetFileList(const QString&, const QString&, bool, bool, bool);
    struct Entry {
        QString name;
        std::shared_ptr<TFileInfo> info;
    };
    // Sorts the entries from `from` on and merges them into the sorted ones before it.
    void mergeSorted(size_t from);

    bool m_ownsObjects;
    std::vector<Entry> m_entries;
};

// The folder's sub-folders (with IncludeFolders; links to folders count as folders) and
// its plain files matching Mask (with IncludeFiles; "*" and "*.*" match every name),
// sorted by name without regard to case; a name that differs from an earlier one only in
// case is left out (the list is Sorted). A folder that cannot be read gives an empty list
// with Error set.
std::unique_ptr<TFileList> GetFileList(const QString& Folder, const QString& Mask, bool IncludeFiles,
                                       bool IncludeFolders, bool OwnsObjects = true);

} // namespace adk
