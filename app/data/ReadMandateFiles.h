#pragma once
// A mandate answer file or extract read into a company sets its customers' terms as the
// file says. Read again later, under any name and from any folder (a copy taken back
// from "Behandlade", a file renamed), it would undo what has been changed since: a
// cancellation the user asked for, a mandate approved again. Each file read is recorded
// by its content (app/data/FileJournal.h: size and SHA-256) in one list in the files
// folder, one line per read: the content, when, the company, the file's name.
#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

class TData;

struct TEarlierRead {
    QString when;   // "yyyy-mm-dd hh:nn" as it was recorded
    QString name;   // the file's name then
};

// The list's file in the files folder aFilesRoot (with its trailing delimiter).
QString ReadMandateFilesList(const QString& aFilesRoot);

// The last read of the content aIdentity into this company, as the list aList records
// it; none when it was never read here. A list that cannot be read raises.
std::optional<TEarlierRead> EarlierMandateRead(const TData& aData, const QString& aList, const QByteArray& aIdentity);

// Records a read of the content aIdentity of the file aFile into this company, now,
// through the checked append; raises on failure.
void RecordMandateRead(const TData& aData, const QString& aList, const QByteArray& aIdentity, const QString& aFile);

} // namespace app
