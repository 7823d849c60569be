#pragma once
// Files that may go to the bank only once the company holds what they say: a payment
// order (its invoices marked printed) and a mandate request file (its customers waiting
// for an answer). Such a file is saved whole under its final name plus kUnfinishedSuffix
// before the first mark, a record whose mark fails is taken out of it, and only then does
// it take its final name. A file an interrupted run left unfinished is finished by the
// next run of its kind before anything else, in the company that wrote it: companies may
// share the folder, and another company would mark its own invoices or move its own
// customers by the file's numbers.
#include <QString>
#include <QStringList>

namespace app {

class TData;

// Test switches: the process is killed at a chosen point, as a crash or a power cut would
// stop it, so that tests can see what such a run leaves behind.
extern const char* const kKillAfterUnfinishedSave;   // "1": right after the save
extern const char* const kKillAfterMarks;            // after that many marks of one file

// A test switch: the process is killed when a count reaches the number the environment
// variable holds (never when it is unset).
class TKillSwitch {
public:
    explicit TKillSwitch(const char* aVariable);
    void Reached(qint64 aCount) const;

private:
    qint64 FAt;
};

// Counts the marks made for one file against the switch kKillAfterMarks.
class TMarkCounter {
public:
    TMarkCounter();
    void Marked();
    qint64 Count() const { return FMarks; }

private:
    TKillSwitch FKill;
    qint64 FMarks = 0;
};

// Saves aLines whole as aName + kUnfinishedSuffix, its name as durable as its content,
// and returns that name; the company's folder is recorded beside it first, so that no
// stop leaves an unfinished file without its company. A failed save ends the run with its
// reason and aNothingMarked.
QString SaveUnfinished(TData& aData, const QString& aName, const QStringList& aLines, const QString& aNothingMarked);

// The lines of an unfinished file; a file that cannot be read ends the run.
QStringList LoadUnfinished(TData& aData, const QString& aFile);

// Gives an unfinished file its final name, never replacing a file, and removes the record
// of its company. When records were taken out of aLines, the file is saved again with them
// first, or removed instead when only its opening record is left. Returns whether the file
// was published.
bool PublishUnfinished(TData& aData, const QString& aUnfinished, const QStringList& aLines, bool aTakenOut);

// The unfinished files of this company whose names begin with aPrefix in aFolder, in name
// order; one without a record of its company (written before companies were recorded)
// counts as this company's. Another company's are left alone, each named in the log.
QStringList UnfinishedFiles(TData& aData, const QString& aFolder, const QString& aPrefix);

// "1001, 1002 och 1003"; a long list ends with how many more there are.
QString ListText(const QStringList& aItems);

} // namespace app
