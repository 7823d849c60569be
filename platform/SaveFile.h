#pragma once
// Every file the program writes is replaced through here: complete or untouched, and a
// write that fails is raised, never reported as a success.
#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

// Who may read a file once it is written.
enum class FileAccess {
    Default,     // an existing file keeps its permissions; a new one gets the process's
    OwnerOnly,   // read and write for the owner only (0600), also when replacing a file
};

// Replaces fileName with exactly `bytes`: written beside it under no name, flushed to the
// disk, then given the name in one step, so that a failure or a killed process leaves
// the old file (or none) and no half-written one. A symbolic link is followed and stays.
// Raises Exception ("Kan inte skapa filen …" / "Kan inte skriva filen …") with the
// reason in Swedish, such as "Disken är full.", when any step fails.
// A process killed in the instant between the copy's naming and the rename leaves the
// copy as a side copy (below).
void SaveBytesToFile(const QString& fileName, const QByteArray& bytes, FileAccess access = FileAccess::Default);

// Creates fileName with exactly `bytes`, whole, only when no file has that name: the name
// is taken in one step, so that of two processes choosing it at once one gets it and the
// other false. Raises as SaveBytesToFile on any other failure.
bool CreateNewFile(const QString& fileName, const QByteArray& bytes);

// Side copies: a file being saved has a name of its own for an instant before it takes
// its target's, ".~<target name>.<tag>.<random>.tmp" beside the target, hidden and never
// ending like a bank file. The tag says whose run saved it (SetSideCopyTag; "-" for none),
// so that the owner's next run can remove what a killed save of its own left.
void SetSideCopyTag(const QString& tag);
QString SideCopyTag();
// Removes the side copies in folder of targets whose names begin with targetPrefix that
// carry `tag`; returns the names of those removed. The caller makes sure that no save of
// that tag is under way.
QStringList RemoveSideCopies(const QString& folder, const QString& targetPrefix, const QString& tag);

// Appends `bytes` to fileName (created when missing), every byte written and the file
// closed or Exception ("Kan inte skriva filen …") with the reason, as above. The bytes
// are not forced to the disk. An append that fails part-way is cut off again, so that
// the file holds what it held before (a file the append created is removed). It takes
// its turn with AppendingFile's writers of the same file (below).
void AppendBytesToFile(const QString& fileName, const QByteArray& bytes);

// A file kept open to be appended to piece by piece, as a log is: each piece is written
// whole when it comes, never forced to the disk, and the last piece may be rewritten
// while nothing was appended after it. Every append and rewrite, here and in
// AppendBytesToFile, holds the file's lock (flock) while it writes, so that processes
// sharing a file take turns: a rewrite never writes over a piece another appended, and
// a failed append takes back only its own bytes. Failures raise Exception ("Kan inte
// skriva filen …") with the reason.
//
// Whether the name still stands for the open file is asked of the kernel's notices for
// the folders along the name (inotify): one call that touches no path while nothing
// changed there; a change, or no notices to be had, is checked against the name itself.
class AppendingFile {
public:
    // Without watchName, no notices are asked for: a file opened once and only appended
    // to (each question then looks at the name).
    explicit AppendingFile(bool watchName = true) : FWatchName(watchName) {}
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;
    ~AppendingFile();

    // Makes fileName the open file (created when missing, its folder too); the file
    // already open stays open while that name still stands for it. True when a file was
    // opened anew: what was appended to the one before means nothing in it.
    bool Open(const QString& fileName);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    const QString& FileName() const { return FName; }
    // Whether the open file's name still stands for it (removed, renamed or replaced
    // since: false).
    bool StillNamed();
    // The open file's first bytes (up to `count`), as they are now.
    QByteArray Head(int count) const;
    // Appends bytes at the end. A failure leaves the file as it was.
    void Append(const QByteArray& bytes);
    // Writes bytes in place of the last piece this object wrote (`last` bytes long) when
    // the file still ends with it (nothing was appended after it, by anyone); otherwise
    // appends them. A failure leaves the file ending before that piece; a process killed
    // in the midst leaves it ending with the piece, the new one or neither, never with
    // part of one.
    void RewriteLast(qint64 last, const QByteArray& bytes);

private:
    bool watch();
    // Writes bytes over the file from `from` on (its end), when they lie in one page;
    // false when they do not, or the file cannot be written so (nothing written then).
    bool overwrite(qint64 from, const QByteArray& bytes);
    bool noticed();

    bool FWatchName = true;
    int FFd = -1;
    QString FName;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    int FNotices = -1;                    // inotify; -1: none, every question asks the name
    std::vector<std::pair<int, QByteArray>> FWatched;   // each folder's watch, the entry on the way
};

// Forces a file's content, or the names in a folder, to the disk: what must hold after a
// power cut. Raises Exception ("Filen/Mappen "…" kunde inte skrivas till disken." and the
// reason, as above).
void SyncFileToDisk(const QString& fileName);
void SyncFolderToDisk(const QString& folder);

// Renames a file or folder without ever replacing what the target names (a plain rename
// on Linux would); false with errno set.
bool RenameNoReplace(const QString& from, const QString& to);

} // namespace platform
