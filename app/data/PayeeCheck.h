#pragma once
// A file from Bankgirot is about one payee, named by its bankgiro number. Read by a
// company whose own number ("Vårt Bankgironr") is another, it would book that payee's
// payments on this company's invoices, or give its mandates to this company's customers,
// of the same numbers: such a file is read only when the user says so, asked once naming
// both numbers, No the default (and the answer of a run without a display).
#include <QString>
#include <QStringList>

namespace app {

class TData;

// The numbers of aTheirs (bankgiro numbers as a file writes them) that are not aOurs,
// compared as digits, each as people write it ("9999-9999"); empty when they all agree
// or when either side names none.
QStringList OtherPayees(const QStringList& aTheirs, const QString& aOurs);

// Asks aQuestion once; on Yes logs aReadAnyway as a warning and gives true.
bool ReadForOtherPayee(TData& aData, const QString& aQuestion, const QString& aReadAnyway);

// A mandate answer file, extract or internet-bank mandate file aFile (its lines aLines)
// for another payee: asked; unless the user says yes, raises naming both numbers, before
// anything of it is read (the file stays where it is). A file the whole-file check would
// refuse is not asked about: the read refuses it.
void CheckMandateFilePayee(TData& aData, const QString& aFile, const QStringList& aLines, bool aInetbank);

// The same for the mandates of aFile whose payees' bankgiro numbers are aPayees (an XML
// mandate document names the payee in each mandate); the refusal ends with aOthers, what
// became of the other files chosen with it.
void CheckMandatePayees(TData& aData, const QString& aFile, const QStringList& aPayees,
                        const QString& aOthers = {});

} // namespace app
