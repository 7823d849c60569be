#pragma once
// Windows-1252 ("ANSI") text: every bank file, INI file, text export and API text.
#include "platform/SaveFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

QString AnsiToString(const QByteArray& bytes);
QString AnsiToString(const char* data, qsizetype size);
// Characters without a Windows-1252 code become "?", as the system's conversion does.
QByteArray StringToAnsi(const QString& text);

// How a text file's bytes stand for its characters.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Decodes a whole file's bytes. A byte-order mark selects its encoding only where the
// bytes after it are valid in it (UTF-8 without a broken sequence; UTF-16 whole code
// units without a lone surrogate). Without a valid mark, bytes that are valid UTF-8 and
// hold multi-byte sequences are UTF-8 (an editor saving as UTF-8 writes no mark);
// anything else is Windows-1252, the mark's bytes included. `encoding`, when given, receives the encoding used.
QString DecodeText(const QByteArray& bytes, TextEncoding* encoding = nullptr);

// A text as a file's bytes. The UTF encodings begin with their byte-order mark;
// Windows-1252 has none, except for a text whose Windows-1252 bytes would begin like one
// ("ï»¿", "ÿþ", "þÿ"): that text is written as UTF-8 with a mark, the one way its first
// characters read back as written.
QByteArray EncodeText(const QString& text, TextEncoding encoding = TextEncoding::Ansi);

// The start of an existing file in `encoding`: what EncodeText gives, less the
// byte-order mark, so that appended text continues the file in its own encoding.
QByteArray EncodeTextToAppend(const QString& text, TextEncoding encoding);
// The encoding a file's first bytes name by their byte-order mark; Windows-1252 without.
TextEncoding EncodingOfMark(const QByteArray& head);

// Every line followed by CR LF, the last too.
QString JoinLines(const QStringList& lines);
// Splits at CR LF, LF or CR; a final line break does not add an empty line.
QStringList SplitLines(const QString& text);

// Reads a text file into lines. Raises Exception when the file cannot be opened.
QStringList LoadLinesFromFile(const QString& fileName);
// Writes lines as EncodeText does (Windows-1252, no BOM) with CR LF after every line (the
// last too), through SaveBytesToFile: the file is complete or untouched, and a failure
// raises Exception with its reason.
void SaveLinesToFile(const QString& fileName, const QStringList& lines, FileAccess access = FileAccess::Default);
void SaveTextToFile(const QString& fileName, const QString& text, FileAccess access = FileAccess::Default);
// Appends lines (CR LF after each) to a file in the encoding its mark names, Windows-1252
// for a file without one; a new or empty file is begun as SaveLinesToFile would write
// it. Raises Exception with the reason when a byte cannot be written.
void AppendLinesToFile(const QString& fileName, const QStringList& lines);

} // namespace platform
