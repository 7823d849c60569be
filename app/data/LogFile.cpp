/*
 * Appends CRLF-terminated lines to a text file in the encoding its byte order mark shows, or ANSI
 * when it has none, and raises platform::Exception on any failure to write.
 */
#include "app/data/LogFile.h"

#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace app {

TTextEncoding TextEncodingOf(const QByteArray& Head)
{
    if (Head.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::Utf8;
    if (Head.startsWith("\xFF\xFE"))
        return TTextEncoding::Utf16LE;
    if (Head.startsWith("\xFE\xFF"))
        return TTextEncoding::Utf16BE;
    // A file without a byte order mark, including an empty or new file, is taken as ANSI.
    return TTextEncoding::Ansi;
}

QByteArray EncodeText(const QString& Text, TTextEncoding Encoding, bool WithBom)
{
    const auto unicode = [&](QStringConverter::Encoding e) {
        // Appending passes WithBom false, so no mark lands in the middle of a file.
        QStringEncoder enc(e, WithBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(enc(Text));
    };
    switch (Encoding) {
    case TTextEncoding::Ansi:
        return platform::StringToAnsi(Text);
    case TTextEncoding::Utf8:
        return unicode(QStringConverter::Utf8);
    case TTextEncoding::Utf16LE:
        return unicode(QStringConverter::Utf16LE);
    case TTextEncoding::Utf16BE:
        return unicode(QStringConverter::Utf16BE);
    }
    return {};
}

QString JoinLines(const QStringList& Lines)
{
    qsizetype total = 0;
    // Each line needs two more characters for the CRLF, so the text is built with one allocation.
    for (const QString& l : Lines)
        total += l.size() + 2;
    QString text;
    text.reserve(total);
    for (const QString& l : Lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return text;
}

void AppendLinesToFile(const QString& FileName, const QStringList& Lines)
{
    // An empty list neither creates nor touches the file.
    if (Lines.isEmpty())
        return;
    // Only the first bytes tell the encoding: appending never reads the whole file.
    QByteArray head;
    if (QFile existing(FileName); existing.open(QIODevice::ReadOnly))
        head = existing.read(3);
    QDir().mkpath(QFileInfo(FileName).path());   // a failure shows in the open below
    QFile file(FileName);
    const auto fail = [&] {
        throw platform::Exception(QStringLiteral("Kan inte skriva filen %1.\r\n%2").arg(FileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        fail();
    const QByteArray bytes = EncodeText(JoinLines(Lines), TextEncodingOf(head), false);
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        fail();
    // Closing can still report an error after the flush, so the error is checked once more.
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail();
}

} // namespace app
