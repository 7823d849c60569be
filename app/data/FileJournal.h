#pragma once
// What the journals kept beside a bank file share (app/data/PaymentJournal.h for a
// payment report's bookings, app/data/AnswerJournal.h for a mandate answer file's
// customers): a first line naming the kind of journal, the file's identity (its size and
// SHA-256, so that another file under the same name is never taken for it), the company
// it is read into, then lines of a tag and a value; the whole journal is saved, forced to
// the disk, before the first change it records is made, and each change made is appended
// after it. Only whole lines are read: an append cut short by a stop is not counted.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace app {

// The file's size and SHA-256; raises platform::Exception when it cannot be read.
QByteArray JournalFileIdentity(const QString& aFile);
// The same of bytes already read.
QByteArray BytesIdentity(const QByteArray& aBytes);

// The journal's first lines: its kind, the file's identity and the company's record.
QByteArray JournalHead(const QByteArray& aKind, const QByteArray& aIdentity, const QString& aCompany);

// The name of a file in aFolder with the very content of aFile; empty when there is none
// (or aFile cannot be read).
QString CopyWithContentIn(const QString& aFolder, const QString& aFile);
// The folders of aFolders that exist, each once however its path is written (told by its
// canonical path), in their order and as first written: a search reads each folder once.
QStringList DistinctFolders(const QStringList& aFolders);
// The same folders, each followed by every folder below it (links to folders not
// followed), each folder once: what a search for a copy among processed files reads,
// wherever they have been put away below "Behandlade".
QStringList FoldersWithTheirSubfolders(const QStringList& aFolders);

// A tag and a number as one line.
QByteArray JournalLine(const QByteArray& aTag, qint64 aNumber);

// Saves the whole journal aJournal through the checked save; raises on failure.
void SaveJournal(const QString& aJournal, const QByteArray& aText);
// Appends one line through the checked append; raises on failure.
void AppendJournal(const QString& aJournal, const QByteArray& aLine);
// Removes a journal; false when it is there and cannot be removed.
bool RemoveJournal(const QString& aJournal);

// The whole lines of a journal, read one tag at a time. Every fault is raised through
// aDamaged with the reason ("rad n", or why the file cannot be read).
class TJournalReader {
public:
    using TDamaged = std::function<void(const QString& aJournal, const QString& aWhy)>;
    TJournalReader(const QString& aJournal, TDamaged aDamaged);

    // The value of the next line, which must carry aTag.
    QByteArray Next(const QByteArray& aTag);
    // Whether the next line carries aTag.
    bool At(const QByteArray& aTag) const;
    // Which of aTags the next line carries; the line is damaged when it carries none.
    const QByteArray& TagAt(std::initializer_list<std::reference_wrapper<const QByteArray>> aTags) const;
    bool AtEnd() const { return FNext >= FLines.size(); }
    // The 1-based number of the next line.
    qsizetype LineNo() const { return FNext + 1; }
    // The line of that 1-based number is not what it should be.
    [[noreturn]] void Damaged(qsizetype aLineNo) const;
    // The file's identity, company and the first line's kind, read in that order.
    void Head(const QByteArray& aKind, QByteArray& aIdentity, QString& aCompany);

private:
    QString FJournal;
    TDamaged FDamaged;
    QList<QByteArray> FLines;
    qsizetype FNext = 0;
};

} // namespace app
