#pragma once
// The four-number version that every program and library of the project carries in
// its own ELF section (".agx_version"), read from the file without loading it.
#include <QString>
#include <array>
#include <optional>

namespace platform {

struct FileVersion {
    quint16 major = 0, minor = 0, release = 0, build = 0;
    bool operator==(const FileVersion&) const = default;
    // The parts joined by ".", e.g. "5.0.0.1".
    QString text() const;
};

// nullopt for a missing file, a file that is no ELF file, or one without the section.
std::optional<FileVersion> ReadFileVersion(const QString& fileName);

// Rewrites the version in a file that carries one (copies made by tests and the demo
// installer). False when the file has no version section.
bool WriteFileVersion(const QString& fileName, const FileVersion& v);

} // namespace platform
