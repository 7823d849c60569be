/*
 * Builds and reads the journals kept beside bank files. It provides a file's identity as its byte
 * count and hex SHA-256, the head and tag lines, the checked save and append, and a reader that
 * walks the whole lines tag by tag. The folder helpers look for an earlier copy of a file among
 * processed files and read each folder once, however it is reached. A TJournalReader expects Head
 * first, then Next, At or TagAt in the order the lines were written; any mismatch goes to the
 * caller's damage handler.
 */
#include "app/data/FileJournal.h"

#include "platform/Format.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace app {

namespace {

const QByteArray kFileTag = "Fil ";
const QByteArray kCompanyTag = "Foretag ";

} // namespace

QByteArray JournalFileIdentity(const QString& aFile)
{
    QFile f(aFile);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        throw platform::Exception(platform::Format(QString::fromUtf8("Filen \"%s\" kan inte läsas: %s"),
                                                   {aFile, f.errorString()}));
    // For example, a 1234-byte file gives "1234 " followed by the 64 hex digits of its hash.
    return QByteArray::number(f.size()) + ' ' + hash.result().toHex();
}

QByteArray BytesIdentity(const QByteArray& aBytes)
{
    return QByteArray::number(aBytes.size()) + ' '
           + QCryptographicHash::hash(aBytes, QCryptographicHash::Sha256).toHex();
}

QString CopyWithContentIn(const QString& aFolder, const QString& aFile)
{
    const QFileInfo file(aFile);
    const QFileInfoList kept = QDir(aFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    QByteArray bytes;
    bool read = false;
    for (const QFileInfo& k : kept) {
        // A file of another size cannot match, and aFile is not its own copy. aFile is read only
        // once some size matches, and the first match in name order wins.
        if (k.size() != file.size() || k.absoluteFilePath() == file.absoluteFilePath())
            continue;
        if (!read) {
            QFile f(aFile);
            if (!f.open(QIODevice::ReadOnly))
                return {};
            bytes = f.readAll();
            read = true;
        }
        QFile f(k.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
            return k.fileName();
    }
    return {};
}

QStringList DistinctFolders(const QStringList& aFolders)
{
    QStringList folders, seen;
    // A folder that does not exist has an empty canonical path and is left out.
    for (const QString& folder : aFolders)
        if (const QString at = QFileInfo(folder).canonicalFilePath(); !at.isEmpty() && !seen.contains(at)) {
            seen << at;
            folders << folder;
        }
    return folders;
}

QStringList FoldersWithTheirSubfolders(const QStringList& aFolders)
{
    QStringList folders;
    QSet<QString> seen;   // canonical paths: a folder below two of aFolders is read once
    for (const QString& folder : DistinctFolders(aFolders)) {
        const QString at = QFileInfo(folder).canonicalFilePath();
        // A folder listed in aFolders may already have been added as a subfolder of an earlier
        // one.
        if (seen.contains(at))
            continue;
        seen.insert(at);
        folders << folder;
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString below = it.next();
            const QString belowAt = QFileInfo(below).canonicalFilePath();
            if (!belowAt.isEmpty() && !seen.contains(belowAt)) {
                seen.insert(belowAt);
                folders << below;
            }
        }
    }
    return folders;
}

QByteArray JournalHead(const QByteArray& aKind, const QByteArray& aIdentity, const QString& aCompany)
{
    // For example, kind "K", identity "5 ab" and company "X" give "K\nFil 5 ab\nForetag X\n".
    return aKind + '\n' + kFileTag + aIdentity + '\n' + kCompanyTag + aCompany.toUtf8() + '\n';
}

QByteArray JournalLine(const QByteArray& aTag, qint64 aNumber)
{
    return aTag + QByteArray::number(aNumber) + '\n';
}

void SaveJournal(const QString& aJournal, const QByteArray& aText)
{
    platform::SaveBytesToFile(aJournal, aText);
}

void AppendJournal(const QString& aJournal, const QByteArray& aLine)
{
    platform::AppendBytesToFile(aJournal, aLine);
}

bool RemoveJournal(const QString& aJournal)
{
    // A path that neither exists nor is a dangling link is already gone, so it counts as removed;
    // anything else must be removed by QFile.
    return !QFileInfo::exists(aJournal) && !QFileInfo(aJournal).isSymLink() ? true : QFile::remove(aJournal);
}

TJournalReader::TJournalReader(const QString& aJournal, TDamaged aDamaged)
    : FJournal(aJournal)
    , FDamaged(std::move(aDamaged))
{
    QFile f(aJournal);
    if (!f.open(QIODevice::ReadOnly))
        FDamaged(aJournal, f.errorString());
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError)
        FDamaged(aJournal, f.errorString());
    // Only whole lines: the last append may have been cut short.
    FLines = all.left(all.lastIndexOf('\n') + 1).split('\n');
    // Splitting text that ends in '\n' leaves an empty last element. An empty journal, or one with
    // no complete line, ends up with no lines.
    FLines.removeLast();
}

QByteArray TJournalReader::Next(const QByteArray& aTag)
{
    if (!At(aTag))
        Damaged(LineNo());
    // The tag is stripped, so the line "Fil 5 ab" read with "Fil " gives "5 ab".
    return FLines[FNext++].mid(aTag.size());
}

bool TJournalReader::At(const QByteArray& aTag) const
{
    return !AtEnd() && FLines[FNext].startsWith(aTag);
}

const QByteArray& TJournalReader::TagAt(std::initializer_list<std::reference_wrapper<const QByteArray>> aTags) const
{
    for (const QByteArray& tag : aTags)
        if (At(tag))
            return tag;
    Damaged(LineNo());
}

void TJournalReader::Damaged(qsizetype aLineNo) const
{
    FDamaged(FJournal, QString::fromUtf8("rad %1").arg(aLineNo));
    throw platform::Exception(FJournal);   // aDamaged raises; never reached
}

void TJournalReader::Head(const QByteArray& aKind, QByteArray& aIdentity, QString& aCompany)
{
    // The first line must be exactly the kind, with nothing after it.
    if (Next(aKind) != QByteArray())
        Damaged(1);
    aIdentity = Next(kFileTag);
    aCompany = QString::fromUtf8(Next(kCompanyTag));
}

} // namespace app
