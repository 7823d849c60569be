#pragma once
// Datasets to and from files: one record as one INI section (one key per field), a
// whole dataset as a delimited text file (one line per record, optional header line).
// Memo fields travel with C-style escapes so that a value with line breaks stays on one
// line. Dates and numbers are written and read in the run's FormatSettings.
#include "platform/DataSet.h"
#include "platform/SaveFile.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace foundation {

// Fills the current record (a new one on an empty dataset) from the section and posts
// it. Keys are display labels or field names. A missing key or an empty value leaves a
// field as it was; so does a value the field cannot take (no error is raised for bad
// values). Integers are read as numbers, Booleans as a number that is True unless 0,
// memos through UnescapeCString. When filling or posting fails, a record this call put
// into edit or insert state is cancelled before the error goes on.
bool ReadRecordFromIni(platform::TDataSet& DataSet, const QString& IniFileName, const QString& Section,
                       bool UseDisplayLabels = false);

// Writes every field of the current record as one key, all in one save of the file:
// null as an empty value, integers as numbers, Booleans "1"/"0", memos through
// EscapeCString, other fields as their text. A value the file cannot hold (a line break
// in a plain text field) raises before anything is saved. Access says who may read the
// file once it is saved.
bool WriteRecordToIni(platform::TDataSet& DataSet, const QString& IniFileName, const QString& Section,
                      bool UseDisplayLabels = false, platform::FileAccess Access = platform::FileAccess::Default);

// Appends one record per data line and moves to the first record. False, with nothing
// changed, when there are no lines. The first line is the header also without
// HasHeader: a missing dataset (then the unit's own spare one) or a closed one is rebuilt
// with one string field per column of it (see CreateDataSetFromHeader), and its lines
// are all data when HasHeader is false. An open dataset keeps its fields; with HasHeader
// its columns are matched to fields by display label or field name without regard to
// case, up to the first empty column, and a column that names no field is skipped.
// Values are not trimmed; memos go through UnescapeCString. A value a field cannot take
// raises the field's conversion error: the records before it stay, the one being filled
// is cancelled.
bool LoadDataSetFromStrings(platform::TDataSet* DataSet, const QStringList& Lines, QChar Delimiter,
                            bool HasHeader);
// The same from a file (byte-order mark honoured, else ANSI); a missing file gives False.
bool LoadDataSetFromTextFile(platform::TDataSet* DataSet, const QString& FileName, QChar Delimiter,
                             bool HasHeader);

// Replaces Lines by an optional header line of the fields' names (or display labels)
// and one line per record, each field as its text (memos through EscapeCString, null as
// empty), the fields taken (all, or the visible ones) joined by the delimiter. The cursor
// is left after the last record.
bool SaveDataSetToStrings(platform::TDataSet& DataSet, QStringList& Lines, QChar Delimiter, bool WriteHeader,
                          bool UseDisplayLabels = false, bool VisibleOnly = false);
// The same into a file, replaced as a whole: ANSI, CR LF after every line, no BOM.
bool SaveDataSetToTextFile(platform::TDataSet& DataSet, const QString& FileName, QChar Delimiter, bool WriteHeader,
                           bool UseDisplayLabels = false, bool VisibleOnly = false);

// Closes the dataset (the unit's spare one when none is given) and gives it one string
// field of 255 characters per column of the header, each named after the trimmed column,
// up to the first column that is empty after trimming; then creates its empty table.
// An empty header returns DataSet as given, untouched.
platform::TClientDataSet* CreateDataSetFromHeader(platform::TClientDataSet* DataSet, const QString& Header,
                                                  QChar Delimiter);

} // namespace foundation
