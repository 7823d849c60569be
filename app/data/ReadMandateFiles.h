#pragma once
// A mandate answer file or extract read into a company sets its customers' terms as the
// file says. Read again later, under any name and from any folder (a copy taken back
// from "Behandlade", a file renamed, the same records with other line ends), it would
// undo what has been changed since: a cancellation the user asked for, a mandate approved
// again. So would a copy read while a read of the original stands stopped part-way, and
// that read finished after the copy.
//
// A file is known by its records as read: their text, line ends, trailing blanks and
// blank lines aside. Lists and journals of earlier versions know a file by its bytes
// (app/data/FileJournal.h: size and SHA-256); both identities of a file are computed, and
// an identity stored in either form is the file's when it is one of them.
//
// One list in the files folder records, one line per event and tab-separated, the reads
// of each content into each company:
//   a whole read:  bytes' identity, time, company, the file's name, records' identity
//                  (earlier versions wrote the first four fields)
//   a read begun:  "Påbörjad", records' identity, time, company, the file's path
// A read is begun as its journal is kept (app/data/AnswerJournal.h), and recorded whole
// before its file leaves for "Behandlade".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

namespace app {

class TData;

// A mandate file's lines as read and what it is known by.
struct TMandateContent {
    QStringList lines;
    QByteArray bytes;     // the bytes' identity, as earlier versions stored it
    QByteArray records;   // the records' identity

    // Whether an identity stored in either form is this content's.
    bool Is(const QByteArray& aIdentity) const
    {
        return !aIdentity.isEmpty() && (aIdentity == bytes || aIdentity == records);
    }
};

// Reads aFile; raises platform::Exception when it cannot be read.
TMandateContent ReadMandateContent(const QString& aFile);

// What this company did with a content before.
struct TEarlierRead {
    enum TKind {
        Whole,     // read to its end: when, and as what file
        Stopped,   // another file of the content, whose read stopped part-way
        Copy,      // a copy in "Behandlade", whose company cannot be told
    };
    TKind kind = Whole;
    QString when;      // Whole: "yyyy-mm-dd hh:nn" as recorded
    QString name;      // Whole: the file's name then; Copy: the copy's name
    QString file;      // Stopped: the file, its journal beside it
    QString folder;    // Copy: where it lies
    std::size_t applied = 0;   // Stopped: records written
    std::size_t records = 0;   // Stopped: records of the file
};

// The list's file in the files folder aFilesRoot (with its trailing delimiter).
QString ReadMandateFilesList(const QString& aFilesRoot);

// What this company did with aContent before this read of aFile, as the list aList and
// the journals say: another file of the content whose read stopped, else its last read
// whole (where the list names no read of it here, the journal a read whole left when its
// file had gone to "Behandlade" tells it). With aResuming (this read finishes aFile's own
// stopped read) only a read whole recorded after that read began counts. A new read of a
// content the list knows of no company is also known by a copy in "Behandlade" of the
// folders aFolders, or in a folder below it; the journals of earlier versions, which the
// list does not name, are looked for in aFolders; each folder is read once. A list that
// cannot be read raises.
std::optional<TEarlierRead> EarlierMandateRead(const TData& aData, const QString& aList,
                                               const TMandateContent& aContent, const QString& aFile,
                                               bool aResuming, const QStringList& aFolders);

// Records that a read of aContent from aFile into this company begins to change customers,
// through the checked append; raises on failure.
void RecordMandateReadBegun(const TData& aData, const QString& aList, const TMandateContent& aContent,
                            const QString& aFile);

// Records a whole read of aContent from aFile into this company, now, through the
// checked append; raises on failure.
void RecordMandateRead(const TData& aData, const QString& aList, const TMandateContent& aContent,
                       const QString& aFile);

} // namespace app
