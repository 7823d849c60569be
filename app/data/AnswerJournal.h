#pragma once
// The customers a mandate answer file (or a mandate-register extract) is written onto,
// kept beside the file from before the first customer changes until the file is done
// with, so that a read that leaves the file (a refused change, a stop, a kill) is
// finished by the next read of the same file: each record goes to the customer chosen
// the first time, and only records not yet written are written. Customers' numbers and
// states change between the reads (a new request makes a customer wait again): chosen
// again, an answer could go to a customer that never asked for it.
//
// The file holds the answer file's identity (its records', app/data/ReadMandateFiles.h;
// its bytes' in a journal of an earlier version) and the company (app/data/FileJournal.h),
// one line per record in the file's order (the customer chosen, or why none was), then
// one appended line per record written: one of its own for a record written while the
// log file could not take its rows, and another once the log names it.
#include "engine/BGCAdkBankGiro.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace app {

class TAnswerJournal {
public:
    using TChoice = bgc::TAdkBankGiro::TAnswerChoice;

    // The journal's file beside the answer file.
    static QString FileFor(const QString& aFile);
    // A journal of the choices of a read of aFile, of the identity aIdentity, by the
    // company aCompany.
    static TAnswerJournal Begin(const QString& aFile, const QByteArray& aIdentity, const QString& aCompany,
                                const std::vector<TChoice>& aChoices);
    // Reads the journal of aFile; raises platform::Exception when it is damaged.
    static TAnswerJournal Load(const QString& aFile);

    // Saves the whole journal, forced to the disk; raises on failure.
    void Save() const;
    // Records aIndex written, aLogged whether the log file took its rows, through the
    // checked append; raises on failure.
    void RecordApplied(std::size_t aIndex, bool aLogged = true);
    // Records that the log now names written record aIndex; as above.
    void RecordLogged(std::size_t aIndex);
    // The records written whose rows the log file lacks, in the file's order.
    std::vector<std::size_t> NotLogged() const;
    // Removes the journal of aFile; false when it is there and cannot be removed.
    static bool Remove(const QString& aFile);

    const QByteArray& FileIdentity() const { return FIdentity; }
    const QString& Company() const { return FCompany; }
    const std::vector<TChoice>& Choices() const { return FChoices; }
    std::size_t AppliedCount() const;
    // Records chosen a customer and not yet written onto it.
    std::size_t UnwrittenCount() const;

private:
    QString FFile;
    QByteArray FIdentity;
    QString FCompany;
    std::vector<TChoice> FChoices;
    std::vector<bool> FNotLogged;   // by record
};

} // namespace app
