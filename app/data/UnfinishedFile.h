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

#include <functional>

namespace app {

class TData;

// Test switches: the process is killed at a chosen point, as a crash or a power cut would
// stop it, so that tests can see what such a run leaves behind.
extern const char* const kKillAfterUnfinishedSave;   // "1": right after the save
extern const char* const kKillAfterMarks;            // after that many marks of one file
extern const char* const kKillBeforePublish;         // n: told its n-th name, not yet given it
extern const char* const kKillAfterPublish;          // "1": a file published, its record kept
// Test switches that hold the run at a point while another runs: the variable names a
// file, which the run creates there and then waits until it is gone.
extern const char* const kHoldAfterName;             // a number chosen, nothing saved
extern const char* const kHoldAfterUnfinishedSave;   // saved, nothing marked

// A test switch: the process is killed when a count reaches the number the environment
// variable holds (never when it is unset).
class TKillSwitch {
public:
    explicit TKillSwitch(const char* aVariable);
    void Reached(qint64 aCount) const;

private:
    qint64 FAt;
};

// A test switch that holds the run (see kHoldAfterName); nothing when the variable is unset.
void HoldSwitchReached(const char* aVariable);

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

// Saves aLines whole as a new file aFolder + aPrefix + date + "_" + number + ".txt" +
// kUnfinishedSuffix and returns its name. The number is taken for good as the file's
// company record is first created beside it (exclusively, so that no run of any company
// sharing the folder can choose it or replace the file), then the file itself; a number
// another run took meanwhile gives way to the next. Both names are as durable as the
// content. A failed save ends the run with its reason and aNothingMarked.
QString SaveUnfinished(TData& aData, const QString& aFolder, const QString& aPrefix, const QStringList& aLines,
                       const QString& aNothingMarked);

// Saves aBytes whole as a new file aFolder + aPrefix + date + "_" + number + aExt under the
// lowest number no file has, taken as the file is created: a number another run (of any
// company sharing the folder) takes meanwhile gives way to the next. Returns the name;
// raises platform::Exception when the file cannot be saved.
QString SaveNewNumberedFile(TData& aData, const QString& aFolder, const QString& aPrefix, const QString& aExt,
                            const QByteArray& aBytes);

// The lines of an unfinished file; a file that cannot be read ends the run.
QStringList LoadUnfinished(TData& aData, const QString& aFile);

// Gives an unfinished file its final name, never replacing a file, and removes the record
// of its company. When records were taken out of aLines, the file is saved again with them
// first, or removed instead when only its opening record is left. A final name another
// file has (a file of an older version, or one put there by hand) is passed over for the
// next free number, logged. aRenamed is told each name before the file is given it, the
// final name too, so that what it records agrees with the name the file takes whatever
// stops the run. Returns the name the file was published under, empty when it was removed.
QString PublishUnfinished(TData& aData, const QString& aUnfinished, const QStringList& aLines, bool aTakenOut,
                          const std::function<void(const QString&)>& aRenamed = {});

// Removes what a killed run of this company left beside its files in aFolder: side copies
// of saves whose names begin with aPrefix, and company records beside files of aPrefix
// already published or never saved. Logged; run under the company lock only.
void RemoveLeftovers(TData& aData, const QString& aFolder, const QString& aPrefix);

// Removes, logged, the booking journals in aFolder of this company whose report is no
// longer there (moved to "Behandlade") and whose payments are all booked: what a run
// stopped between the move and the journal's removal left. Run under the company lock.
void RemoveFinishedBookings(TData& aData, const QString& aFolder);

// Removes, logged, the journals of mandate answers in aFolder of this company whose file is
// no longer there (moved to "Behandlade") and whose records are all written: what a read
// stopped between the move and the journal's removal left. Run under the company lock.
void RemoveFinishedAnswers(TData& aData, const QString& aFolder);

// The unfinished files of this company whose names begin with aPrefix in aFolder, in name
// order; one without a record of its company (written before companies were recorded)
// counts as this company's. Another company's are left alone, each named in the log.
QStringList UnfinishedFiles(TData& aData, const QString& aFolder, const QString& aPrefix);

} // namespace app
