#pragma once
// Windows-1252 ("ANSI") text: every bank file, INI file, text export and API text.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

QString AnsiToString(const QByteArray& bytes);
QString AnsiToString(const char* data, qsizetype size);
// Characters without a Windows-1252 code become "?", as the system's conversion does.
QByteArray StringToAnsi(const QString& text);

// Decodes a whole file's bytes: a UTF-8 or UTF-16 byte-order mark selects that
// encoding; without one, bytes that are valid UTF-8 and hold multi-byte sequences are
// UTF-8; anything else is Windows-1252.
QString DecodeText(const QByteArray& bytes);

// Splits at CR LF, LF or CR; a final line break does not add an empty line.
QStringList SplitLines(const QString& text);

// Reads a text file into lines. Raises Exception when the file cannot be opened.
QStringList LoadLinesFromFile(const QString& fileName);
// Writes lines as Windows-1252 with CR LF after every line (the last too), no BOM.
// The file is replaced atomically: it is complete or untouched. Raises on failure.
void SaveLinesToFile(const QString& fileName, const QStringList& lines);
void SaveTextToFile(const QString& fileName, const QString& text);

} // namespace platform
