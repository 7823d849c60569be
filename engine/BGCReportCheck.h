#pragma once
// An Autogiro payment report judged as Bankgirot wrote it, before anything of it is booked
// or converted: what its opening record says it is (and in which layout), whether each of
// its records can be read, and whether the counts and sums of its sections and its end
// record agree with the records between them. Mandate answers, mandate-register extracts
// and internet-bank mandate files are judged the same way, whole, before they are used.
#include "engine/BGCTypes.h"
#include "platform/Format.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace bgc {

// What an opening record TK 01 says the file is.
enum class TOpeningKind {
    None,           // no opening record of either layout
    Report,         // a payment report: "BET. SPEC & STOPP TK", or the old layout's
    FromBankOther,  // another file from Bankgirot: watch register, mandate answers, ...
    ToBank,         // a file to Bankgirot: payment orders or mandates
};

struct TOpening {
    TOpeningKind kind = TOpeningKind::None;
    TAGFileLayoutVersion layout = agvAutogiro;
    QString name;      // what the file holds, trimmed: "BET. SPEC & STOPP TK", "BEVAKNINGSREG", ...
    QString skrivdag;  // "yyyymmdd" as written
    QString bankgiro;  // the payee's bankgiro number as written
};

// The line read as an opening record. "AUTOGIRO" in columns 3-10 is the new layout; in
// columns 11-18 the old one, whose files from Bankgirot carry its clearing number after it.
TOpening ReadOpening(const QString& Line);

enum class TReportUse { Reading, Converting };

// Checks the lines of an Autogiro payment report. Raises platform::Exception, naming what
// differs or is missing, when the file is no payment report, lacks its end record, goes on
// after it, holds records outside their section, or when a section or the end record does
// not agree with the records it counts; and, when converting, at the first record that
// cannot be read. Otherwise logs every record that cannot be read and every record of the
// report that the program does not book, with its line number, and returns the indexes
// (ascending) of those lines: the readers pass over them.
std::vector<qsizetype> CheckReport(const QStringList& Lines, TReportUse Use, const TAGLogEvent& Log);

} // namespace bgc

namespace bgc {

// Why a file cannot be read: a message in the log's format with its arguments (the file's
// own text always travels as an argument).
struct TFileProblem {
    QString text;
    platform::FmtArgs args;
};

// What a file of mandate answers or of a mandate-register extract holds, as its own lines
// tell: the kind, the layout (an extract's is recognised from its records; Fallback only
// when every record reads alike in both) and the number of answer or extract records.
struct TMandateFile {
    bool extract = false;
    TAGFileLayoutVersion layout = agvAutogiro;
    qsizetype records = 0;
    QString bankgiro;   // an answer file's: its opening record's payee, as written
};

// Checks every line of a mandate answer file (opening record "AG-MEDAVI", answers TK 73
// or 03, end record TK 09 counting them) or of a mandate-register extract (records without
// transaction code) before anything of it is written onto a customer. Blank lines are
// passed over. The problem names the line: a record cut short of its last field or longer
// than 80 columns, a number or date that is none, a transaction code the file does not
// have, an extract record in an answer file, an extract mixing both layouts, a missing or
// disagreeing end record, lines after it.
std::optional<TFileProblem> CheckMandateFile(const QStringList& Lines, TAGFileLayoutVersion Fallback,
                                             TMandateFile& File);

// The same for a file of mandates given in the internet bank: opening TK 51, mandates
// TK 52 with their records 53 to 56, end record TK 59 counting the records 52 to 56.
// A file of several sections (one per bankgiro number) is refused naming their numbers.
std::optional<TFileProblem> CheckInetbankFile(const QStringList& Lines);

// The payees' bankgiro numbers a mandate file from Bankgirot names, as written, each once:
// the opening record's of a mandate answer file (either layout) or an internet-bank file,
// every record's of a mandate-register extract. Empty for any other file.
QStringList MandateFilePayees(const QStringList& Lines);

// A bankgiro number as it is written for people: "0055555555" is "5555-5555".
QString BankgiroText(const QString& aNumber);

} // namespace bgc
