#include "app/data/ReadMandateFiles.h"

#include "app/data/AnswerJournal.h"
#include "app/data/FileJournal.h"
#include "app/data/dmMain.h"
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace app {

namespace {

constexpr char kSeparator = '\t';
const QByteArray kBegunTag = "Påbörjad";
const QByteArray kRecordsTag = "poster ";

// The first record of lines: its text without trailing blanks; empty when there is none.
QString firstRecord(const QStringList& aLines)
{
    for (const QString& line : aLines)
        if (const QString record = platform::TrimRight(line); !record.isEmpty())
            return record;
    return {};
}

QByteArray recordsIdentity(const QStringList& aLines)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& line : aLines) {
        const QString record = platform::TrimRight(line);
        if (record.isEmpty())
            continue;
        hash.addData(record.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return kRecordsTag + hash.result().toHex();
}

// A field as the list holds it: one line, no separator.
QByteArray field(QString aText)
{
    return aText.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char(kSeparator), QLatin1Char(' '))
        .toUtf8();
}

QByteArray now() { return platform::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), platform::Now()).toUtf8(); }

// Appends a line on a line of its own: a list whose last line lost its line break (an
// editor's save, a copy cut short) would otherwise have both lines read as one and lost.
void appendLine(const QString& aList, const QByteArray& aLine)
{
    QByteArray bytes = aLine + '\n';
    QFile f(aList);
    if (f.size() > 0 && f.open(QIODevice::ReadOnly) && f.seek(f.size() - 1)) {
        char last = '\n';
        if (f.getChar(&last) && last != '\n')
            bytes.prepend('\n');
    }
    AppendJournal(aList, bytes);
}

// Every line of the list, the last one too when it has no line break; none without a list.
QList<QByteArray> listLines(const QString& aList)
{
    QFile f(aList);
    if (!f.exists())
        return {};
    QByteArray all;
    if (f.open(QIODevice::ReadOnly))
        all = f.readAll();
    if (!f.isOpen() || f.error() != QFileDevice::NoError)
        throw platform::Exception(
            platform::Format(QString::fromUtf8("Filen \"%s\" kan inte läsas: %s"), {aList, f.errorString()}));
    QList<QByteArray> lines = all.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The first record in aText, the first characters of a file's text (all of them when
// aWhole): its text without trailing blanks, after any line end (CR, LF or CR LF) and
// blank lines; empty in a whole text without one; none when its line goes on past aText.
std::optional<QString> firstRecordIn(QStringView aText, bool aWhole)
{
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < aText.size() && aText[end] != u'\r' && aText[end] != u'\n')
            ++end;
        if (end == aText.size() && !aWhole)
            return std::nullopt;
        QString record = platform::TrimRight(aText.sliced(start, end - start).toString());
        if (!record.isEmpty() || end == aText.size())
            return record;
        start = end + 1;
    }
}

// aBytes up to the line end after their first byte above a blank: all of an 8-bit text's
// first record, as Windows-1252 and UTF-8 end lines and blanks with the same bytes.
QByteArrayView throughFirstRecord(QByteArrayView aBytes)
{
    qsizetype i = 0;
    while (i < aBytes.size() && (unsigned char)aBytes[i] <= ' ')
        ++i;
    while (i < aBytes.size() && aBytes[i] != '\r' && aBytes[i] != '\n')
        ++i;
    return aBytes.first(std::min(i + 1, aBytes.size()));
}

// Whether a file beginning with the bytes aHead (all of them when aWhole) may have aFirst
// as its first record. How the file decodes depends on all its bytes (platform::DecodeText):
// a byte-order mark counts only when the bytes after it are valid in its encoding, and
// UTF-8 without a mark only when every byte is; otherwise the file is Windows-1252, its
// mark included. So the head is taken in each encoding the file may have, and only a head
// that shows another first record in each is no copy.
bool mayBeginWith(const QByteArray& aHead, bool aWhole, const QString& aFirst)
{
    using platform::TextEncoding;
    const auto differs = [&](TextEncoding aEncoding, qsizetype aMark) {
        const QByteArrayView bytes = QByteArrayView(aHead).sliced(aMark);
        QString text;
        if (aEncoding == TextEncoding::Ansi) {
            const QByteArrayView line = throughFirstRecord(bytes);
            text = platform::AnsiToString(line.data(), line.size());
        } else if (aEncoding == TextEncoding::Utf8) {
            text = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)(throughFirstRecord(bytes));
        } else {
            text = QStringDecoder(aEncoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                      : QStringConverter::Utf16BE,
                                  QStringConverter::Flag::Stateless)(bytes.first(bytes.size() & ~qsizetype(1)));
        }
        const std::optional<QString> record = firstRecordIn(text, aWhole);
        return record && *record != aFirst;
    };
    if (!differs(TextEncoding::Ansi, 0))
        return true;
    switch (const TextEncoding marked = platform::EncodingOfMark(aHead)) {
    case TextEncoding::Ansi: {
        // UTF-8 reads an ASCII line as Windows-1252 does.
        const QByteArrayView line = throughFirstRecord(aHead);
        return std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c >= 0x80; })
               && !differs(TextEncoding::Utf8, 0);
    }
    case TextEncoding::Utf8: return !differs(marked, 3);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return !differs(marked, 2);
    }
    return true;
}

// A file in aFolder other than aFile with the records of aContent; empty when there is
// none. A file is read whole only when its first record may be aContent's.
QString copyWithRecordsIn(const QString& aFolder, const QString& aFile, const TMandateContent& aContent)
{
    constexpr qint64 kHead = 4096;
    const QString first = firstRecord(aContent.lines);
    const QString self = QFileInfo(aFile).absoluteFilePath();
    for (const QFileInfo& k : QDir(aFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (k.absoluteFilePath() == self)
            continue;
        QFile f(k.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = f.read(kHead);
        if (!mayBeginWith(head, head.size() < kHead || f.atEnd(), first))
            continue;
        try {
            if (recordsIdentity(platform::LoadLinesFromFile(k.absoluteFilePath())) == aContent.records)
                return k.fileName();
        } catch (const platform::Exception&) {
            // A file that cannot be read is no copy that can be told.
        }
    }
    return {};
}

} // namespace

TMandateContent ReadMandateContent(const QString& aFile)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Exception(QStringLiteral("Kan inte öppna filen %1.\r\n%2").arg(aFile, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw platform::Exception(platform::Format(QString::fromUtf8("Filen \"%s\" kan inte läsas: %s"),
                                                   {aFile, f.errorString()}));
    TMandateContent content;
    content.lines = platform::SplitLines(platform::DecodeText(bytes));
    content.bytes = BytesIdentity(bytes);
    content.records = recordsIdentity(content.lines);
    return content;
}

QString ReadMandateFilesList(const QString& aFilesRoot)
{
    return aFilesRoot + QString::fromUtf8("Inlästa medgivandefiler.txt");
}

std::optional<TEarlierRead> EarlierMandateRead(const TData& aData, const QString& aList,
                                               const TMandateContent& aContent, const QString& aFile,
                                               bool aResuming, const QStringList& aFolders)
{
    const QByteArray self = field(QFileInfo(aFile).absoluteFilePath());
    std::optional<TEarlierRead> whole;
    bool readElsewhere = false;   // by another company
    bool listedHere = false;      // a read of this company, begun or whole
    QStringList begun;            // this company's reads of the content, in the list's order
    for (const QByteArray& line : listLines(aList)) {
        const QList<QByteArray> f = line.split(kSeparator);
        if (f.size() >= 5 && f.at(0) == kBegunTag) {
            if (!aContent.Is(f.at(1)) || !aData.IsCompanyFolder(QString::fromUtf8(f.at(3))))
                continue;
            listedHere = true;
            begun << QString::fromUtf8(f.at(4));
            // A read whole before this file's stopped read began was known when it began.
            if (aResuming && f.at(4) == self)
                whole.reset();
        } else if (f.size() >= 4 && (aContent.Is(f.at(0)) || (f.size() >= 5 && aContent.Is(f.at(4))))) {
            if (aData.IsCompanyFolder(QString::fromUtf8(f.at(2)))) {
                listedHere = true;
                whole.emplace();
                whole->when = QString::fromUtf8(f.at(1));
                whole->name = QString::fromUtf8(f.at(3));
            } else {
                readElsewhere = true;
            }
        }
    }

    // Each folder once, however its path is written: the file's own is often "Från BGC".
    const QStringList folders = DistinctFolders(aFolders);

    // A read stopped part-way that another file of the content began: listed, or the
    // journal of an earlier version beside a file in one of the folders.
    QStringList candidates;
    for (auto it = begun.crbegin(); it != begun.crend(); ++it)
        candidates << *it;
    const QString suffix = TAnswerJournal::FileFor(QString());
    for (const QString& folder : std::as_const(folders)) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden, QDir::Name))
            candidates << dir.absoluteFilePath(name.chopped(suffix.size()));
    }
    QSet<QString> seen{QFileInfo(aFile).absoluteFilePath()};
    std::optional<TEarlierRead> finished;   // told by a journal its read left behind
    for (const QString& candidate : std::as_const(candidates)) {
        const QString file = QFileInfo(candidate).absoluteFilePath();
        if (seen.contains(file))
            continue;
        seen.insert(file);
        const QString journalFile = TAnswerJournal::FileFor(file);
        if (!QFileInfo::exists(journalFile))
            continue;
        try {
            const TAnswerJournal journal = TAnswerJournal::Load(file);
            if (!aData.IsCompanyFolder(journal.Company()) || !aContent.Is(journal.FileIdentity()))
                continue;
            // Every record written and the file gone to "Behandlade": a read whole, stopped
            // before its journal went.
            if (journal.UnwrittenCount() == 0 && !QFileInfo::exists(file)) {
                if (!finished) {
                    finished.emplace();
                    finished->when = platform::FormatDateTime(
                        QStringLiteral("yyyy-mm-dd hh:nn"),
                        platform::FromQDateTime(QFileInfo(journalFile).lastModified()));
                    finished->name = QFileInfo(file).fileName();
                }
                continue;
            }
            TEarlierRead stopped;
            stopped.kind = TEarlierRead::Stopped;
            stopped.file = file;
            stopped.applied = journal.AppliedCount();
            stopped.records = journal.Choices().size();
            return stopped;
        } catch (const platform::Exception&) {
            // A damaged journal is told when its own file is read.
        }
    }
    // Its last record written is when the read was whole, where the list does not say.
    if (finished && !listedHere)
        whole = finished;
    if (whole || aResuming || readElsewhere)
        return whole;

    // Read before the list was kept: known by a copy, whichever company read it, in
    // "Behandlade" or a folder the user keeps below it.
    QStringList processed;
    for (const QString& folder : std::as_const(folders))
        processed << QDir(folder).absoluteFilePath(kFolderProcessed);
    for (const QString& folder : FoldersWithTheirSubfolders(processed)) {
        if (const QString copy = copyWithRecordsIn(folder, aFile, aContent); !copy.isEmpty()) {
            TEarlierRead found;
            found.kind = TEarlierRead::Copy;
            found.name = copy;
            found.folder = QDir::toNativeSeparators(QDir::cleanPath(folder));
            return found;
        }
    }
    return std::nullopt;
}

void RecordMandateReadBegun(const TData& aData, const QString& aList, const TMandateContent& aContent,
                            const QString& aFile)
{
    appendLine(aList, kBegunTag + kSeparator + aContent.records + kSeparator + now() + kSeparator
                          + field(aData.CompanyRecord()) + kSeparator
                          + field(QFileInfo(aFile).absoluteFilePath()));
}

void RecordMandateRead(const TData& aData, const QString& aList, const TMandateContent& aContent,
                       const QString& aFile)
{
    appendLine(aList, aContent.bytes + kSeparator + now() + kSeparator + field(aData.CompanyRecord()) + kSeparator
                          + field(QFileInfo(aFile).fileName()) + kSeparator + aContent.records);
}

} // namespace app
