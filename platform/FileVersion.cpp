/*
 * Finds the version section in a 64-bit little-endian ELF file by reading the ELF header, the
 * section header table and the section-name table straight from disk. locate returns the offset
 * just past the section's eight-byte magic. Four 16-bit numbers follow there in the order major,
 * minor, release, build. ReadFileVersion reads them and WriteFileVersion overwrites them in place,
 * so the file never changes size.
 */
#include "platform/FileVersion.h"

#include <QFile>
#include <cstring>

namespace platform {

namespace {
constexpr char kSection[] = ".agx_version";
constexpr quint16 kMagic[4] = {'A', 'G', 'X', 'V'};

template <typename T>
T rd(const uchar* p)
{
    // memcpy allows reads at unaligned header offsets; the bytes are taken in host order.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// File offset of the version payload (magic + four numbers), or -1.
qint64 locate(QFile& f)
{
    uchar eh[64];
    if (f.read(reinterpret_cast<char*>(eh), 64) != 64 || std::memcmp(eh, "\x7F" "ELF", 4) != 0 || eh[4] != 2 || eh[5] != 1)
        return -1; // 64-bit little-endian ELF only
    // The ELF64 header fields for the section table's offset, entry size and entry count, and the
    // index of the section-name table.
    const quint64 shoff = rd<quint64>(eh + 0x28);
    const quint16 shentsize = rd<quint16>(eh + 0x3A);
    const quint16 shnum = rd<quint16>(eh + 0x3C);
    const quint16 shstrndx = rd<quint16>(eh + 0x3E);
    // An entry must span at least 64 bytes, the ELF64 section header size, and the name-table
    // index must name an existing entry.
    if (shoff == 0 || shentsize < 64 || shstrndx >= shnum)
        return -1;
    if (!f.seek(qint64(shoff)))
        return -1;
    const QByteArray sh = f.read(qint64(shentsize) * shnum);
    if (sh.size() != qint64(shentsize) * shnum)
        return -1;
    auto hdr = [&](int i) { return reinterpret_cast<const uchar*>(sh.constData()) + qint64(i) * shentsize; };
    // Offsets 0x18 and 0x20 in a section header hold its file offset and size.
    const quint64 strOff = rd<quint64>(hdr(shstrndx) + 0x18);
    const quint64 strSize = rd<quint64>(hdr(shstrndx) + 0x20);
    if (!f.seek(qint64(strOff)))
        return -1;
    const QByteArray names = f.read(qint64(strSize));
    for (int i = 0; i < shnum; ++i) {
        const quint32 nameOff = rd<quint32>(hdr(i));
        // A name offset past the string table skips that section instead of failing.
        if (nameOff >= quint64(names.size()))
            continue;
        if (std::strcmp(names.constData() + nameOff, kSection) != 0)
            continue;
        const quint64 off = rd<quint64>(hdr(i) + 0x18);
        const quint64 size = rd<quint64>(hdr(i) + 0x20);
        // The first section with the right name decides: it must hold the eight-byte magic plus
        // eight bytes of numbers, else the search ends with -1.
        if (size < 16 || !f.seek(qint64(off)))
            return -1;
        const QByteArray payload = f.read(8);
        if (payload.size() != 8 || std::memcmp(payload.constData(), kMagic, 8) != 0)
            return -1;
        return qint64(off) + 8;
    }
    return -1;
}
} // namespace

QString FileVersion::text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

std::optional<FileVersion> ReadFileVersion(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 at = locate(f);
    if (at < 0 || !f.seek(at))
        return std::nullopt;
    const QByteArray b = f.read(8);
    if (b.size() != 8)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    return FileVersion{rd<quint16>(p), rd<quint16>(p + 2), rd<quint16>(p + 4), rd<quint16>(p + 6)};
}

bool WriteFileVersion(const QString& fileName, const FileVersion& v)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 at = locate(f);
    if (at < 0 || !f.seek(at))
        return false;
    const quint16 parts[4] = {v.major, v.minor, v.release, v.build};
    return f.write(reinterpret_cast<const char*>(parts), 8) == 8;
}

} // namespace platform
