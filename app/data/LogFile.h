#pragma once
// Text files that the program's log goes to. "AutoGiro.log" is appended to as the rows
// come, so that a run that is stopped leaves what it logged; a log saved by the user is
// written whole. A file that begins with a byte-order mark keeps its encoding, any
// other is ANSI; CR LF ends every line.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding a file's first bytes name.
TTextEncoding TextEncodingOf(const QByteArray& Head);
// Text in that encoding; WithBom puts the mark of a Unicode encoding in front.
QByteArray EncodeText(const QString& Text, TTextEncoding Encoding, bool WithBom);
// Every line followed by CR LF.
QString JoinLines(const QStringList& Lines);

// Appends Lines to FileName (a new file is ANSI, its folder created when missing). Raises platform::Exception naming the
// file and the reason when the file cannot be opened or a byte is not written.
void AppendLinesToFile(const QString& FileName, const QStringList& Lines);

} // namespace app
