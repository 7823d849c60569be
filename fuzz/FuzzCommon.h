#pragma once
// What the fuzz targets share: one Qt core application for the process, the input's
// bytes as the text lines a bank file gives, a scratch file for the operations that read
// a file by name, and the failures a target expects (the system's own exceptions).
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace agxfuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The lines a file of these bytes is read as.
inline QStringList Lines(const QByteArray& bytes) { return platform::SplitLines(platform::DecodeText(bytes)); }

// A file of this process in the temporary folder, rewritten for every input.
inline QString ScratchFile(const QByteArray& bytes, const char* suffix = ".txt")
{
    // In memory where there is such a folder: the INI writer syncs every save.
    static const QDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath());
    static const QString name =
        dir.filePath(QStringLiteral("agx-fuzz-%1%2").arg(qint64(getpid())).arg(QString::fromLatin1(suffix)));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        abort();
    return name;
}

// Fails the run: an invariant the code promises does not hold.
[[noreturn]] inline void Broken(const char* what)
{
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

// A log handler that formats every message as the receiver would: a message that does
// not match its arguments fails the run.
inline void CheckedLog(int, bool, const QString& msg, const platform::FmtArgs& args)
{
    try {
        (void)platform::Format(msg, args);
    } catch (const platform::Exception&) {
        Broken("a log message does not match its arguments");
    }
}

inline void AskDate(platform::TDateTime& d) { d = 45000; }

inline void Init()
{
    static int argc = 1;
    static char arg0[] = "agx-fuzz";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
}

} // namespace agxfuzz

// Every target creates the application once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    agxfuzz::Init();
    return 0;
}
