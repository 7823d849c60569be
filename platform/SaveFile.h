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
void SaveBytesToFile(const QString& fileName, const QByteArray& bytes, FileAccess access = FileAccess::Default);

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
