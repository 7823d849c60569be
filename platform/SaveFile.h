#pragma once
// Every file the program writes is replaced through here: complete or untouched, and a
// write that fails is raised, never reported as a success.
#include <QByteArray>
#include <QString>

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
// the file holds what it held before (a file the append created is removed).
void AppendBytesToFile(const QString& fileName, const QByteArray& bytes);

// Forces a file's content, or the names in a folder, to the disk: what must hold after a
// power cut. Raises Exception ("Filen/Mappen "…" kunde inte skrivas till disken: …").
void SyncFileToDisk(const QString& fileName);
void SyncFolderToDisk(const QString& folder);

// Renames a file or folder without ever replacing what the target names (a plain rename
// on Linux would); false with errno set.
bool RenameNoReplace(const QString& from, const QString& to);

} // namespace platform
