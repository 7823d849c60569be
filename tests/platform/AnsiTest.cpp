/*
 * Tests the text encoding layer: conversion between QString and Windows-1252 bytes, detection of a
 * byte-order mark with a fallback when the bytes after it do not fit, line splitting on any kind
 * of break, and saving and loading files. Table-driven tests run every case through the same calls
 * and print the input as hex on failure. Saving ends each line with CRLF and writes no mark,
 * unless the text's Windows-1252 bytes would begin like one. In that case the text goes out as
 * UTF-8 with a mark. Failed loads and saves raise Exception.
 */
#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(Ansi, Windows1252DiffersFromLatin1In0x80To0x9F)
{
    // The first two bytes lie in the range where Windows-1252 has printable characters and Latin-1
    // has control codes; the expectation below maps them to € and –.
    const QByteArray bytes("\x80\x96\xE5\xE4\xF6\xC5", 6);
    EXPECT_EQ(AnsiToString(bytes), QString::fromUtf8("€–åäöÅ"));
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("€–åäöÅ")), bytes);
    // A character outside Windows-1252 becomes a question mark instead of raising.
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("ж")), QByteArray("?"));
}

TEST(Ansi, LinesReadWithAnyBreakAndBom)
{
    struct Case { QByteArray bytes; QStringList lines; };
    // A trailing break adds no empty line, but an empty line between two breaks is kept, and empty
    // input gives no lines.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\xEF\xBB\xBF\xC3\xA5\r\n", {QString::fromUtf8("å")}},
        {QByteArray("\xFF\xFEx\0\r\0\n\0", 8), {"x"}},
        // Without a mark: valid UTF-8 with letters beyond ASCII is UTF-8, anything else
        // Windows-1252 (whose Swedish letters are no valid UTF-8).
        {"\xC3\x85ke \xE2\x82\xAC\r\n", {QString::fromUtf8("Åke €")}},
        {"\xC5ke \x80\r\n", {QString::fromUtf8("Åke €")}},
        {"\xC3\x85ke \xC5\r\n", {QString::fromUtf8("Ã\u2026ke Å")}},
        {"", {}},
    };
    // The hex dump on failure identifies the case, since most inputs are not printable.
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(DecodeText(c.bytes)), c.lines) << c.bytes.toHex().constData();
}

TEST(Ansi, SavedFilesEndEveryLineWithCrLfAndHaveNoBom)
{
    // The directory and everything in it are removed when the test ends.
    QTemporaryDir dir;
    const QString name = dir.filePath("ut.txt");
    SaveLinesToFile(name, {QString::fromUtf8("Åke"), QStringLiteral("b")});
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Å is one byte and the last line also gets CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("\xC5ke\r\nb\r\n"));
    EXPECT_EQ(LoadLinesFromFile(name), (QStringList{QString::fromUtf8("Åke"), "b"}));
}

TEST(Ansi, FailuresRaiseAndLeaveNoFile)
{
    QTemporaryDir dir;
    // Loading a missing file raises, and saving into a directory that does not exist raises
    // without creating the file.
    EXPECT_THROW(LoadLinesFromFile(dir.filePath("saknas.txt")), Exception);
    EXPECT_THROW(SaveLinesToFile(dir.filePath("saknas/ut.txt"), {"x"}), Exception);
    EXPECT_FALSE(QFile::exists(dir.filePath("saknas/ut.txt")));
}

TEST(Ansi, MarksAreHonouredOnlyWhereTheBytesAfterThemAreValid)
{
    // Each case checks both the decoded text and the encoding reported through the out-parameter.
    struct Case { QByteArray bytes; QString text; TextEncoding encoding; };
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF" "a\xC3\xA5", QString::fromUtf8("aå"), TextEncoding::Utf8},
        {"\xEF\xBB\xBF" "a\xE5", QString::fromUtf8("ï»¿aå"), TextEncoding::Ansi},   // not UTF-8 after the mark
        {"\xEF\xBB\xBF" "\xC3", QString::fromUtf8("ï»¿Ã"), TextEncoding::Ansi},       // cut sequence
        {QByteArray("\xFF\xFEx\0", 4), "x", TextEncoding::Utf16LE},
        {QByteArray("\xFE\xFF\0x", 4), "x", TextEncoding::Utf16BE},
        {"\xFF\xFE", "", TextEncoding::Utf16LE},
        {"\xFF\xFE[S]", QString::fromUtf8("ÿþ[S]"), TextEncoding::Ansi},              // odd number of bytes
        {QByteArray("\xFF\xFE\x00\xDCx\0", 6), QString::fromUtf8("ÿþ") + QChar(0) + QChar(0xDC) + "x" + QChar(0),
         TextEncoding::Ansi},                                                         // lone low surrogate
        {QByteArray("\xFE\xFF\xD8\x00", 4), QString::fromUtf8("þÿØ") + QChar(0), TextEncoding::Ansi},
        {"plain", "plain", TextEncoding::Ansi},
    };
    for (const auto& c : cases) {
        // It is preset to a value other than Ansi, so the cases expecting Ansi prove that
        // DecodeText writes the result.
        TextEncoding found = TextEncoding::Utf16BE;
        EXPECT_EQ(DecodeText(c.bytes, &found), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(found, c.encoding) << c.bytes.toHex().constData();
    }
}

TEST(Ansi, WhatIsWrittenReadsBackAsWritten)
{
    // Texts whose Windows-1252 bytes would begin like a byte-order mark go out as UTF-8
    // with a mark; every other text is plain Windows-1252.
    QTemporaryDir dir;
    const QString name = dir.filePath("ut.ini");
    // Each first line begins like a mark, is only part of one, or is ordinary, and it must read
    // back unchanged after saving.
    for (const char* first : {"ÿþ", "þÿ", "ï»¿", "ÿþ;å ж", "ï»¿ï»¿", "ÿ", "þ", "ï»", "[S]", ""}) {
        const QStringList lines = {QString::fromUtf8(first), "[S]", "k=1"};
        SaveLinesToFile(name, lines);
        EXPECT_EQ(LoadLinesFromFile(name), lines) << first;
        // The same text must also survive EncodeText with each explicit encoding.
        for (auto e : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
            const QString text = lines.join("\r\n");
            EXPECT_EQ(DecodeText(EncodeText(text, e)), text) << first << int(e);
        }
    }
    // Without an encoding, ordinary text is plain Windows-1252, while text whose plain bytes would
    // start like a UTF-16 mark is UTF-8 with a mark.
    EXPECT_EQ(EncodeText("[S]"), QByteArray("[S]"));
    EXPECT_EQ(EncodeText(QString::fromUtf8("ÿþ")), QByteArray("\xEF\xBB\xBF\xC3\xBF\xC3\xBE"));
}
