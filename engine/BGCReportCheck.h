#pragma once
// An Autogiro payment report judged as Bankgirot wrote it, before anything of it is booked
// or converted: what its opening record says it is (and in which layout), whether each of
// its records can be read, and whether the counts and sums of its sections and its end
// record agree with the records between them.
#include "engine/BGCTypes.h"

#include <QString>
#include <QStringList>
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
