#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(Ansi, Windows1252DiffersFromLatin1In0x80To0x9F)
{
    const QByteArray bytes("\x80\x96\xE5\xE4\xF6\xC5", 6);
    EXPECT_EQ(AnsiToString(bytes), QString::fromUtf8("€–åäöÅ"));
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("€–åäöÅ")), bytes);
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("ж")), QByteArray("?"));
}

TEST(Ansi, LinesReadWithAnyBreakAndBom)
{
    struct Case { QByteArray bytes; QStringList lines; };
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
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(DecodeText(c.bytes)), c.lines) << c.bytes.toHex().constData();
}

TEST(Ansi, SavedFilesEndEveryLineWithCrLfAndHaveNoBom)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("ut.txt");
    SaveLinesToFile(name, {QString::fromUtf8("Åke"), QStringLiteral("b")});
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xC5ke\r\nb\r\n"));
    EXPECT_EQ(LoadLinesFromFile(name), (QStringList{QString::fromUtf8("Åke"), "b"}));
}

TEST(Ansi, FailuresRaiseAndLeaveNoFile)
{
    QTemporaryDir dir;
    EXPECT_THROW(LoadLinesFromFile(dir.filePath("saknas.txt")), Exception);
    EXPECT_THROW(SaveLinesToFile(dir.filePath("saknas/ut.txt"), {"x"}), Exception);
    EXPECT_FALSE(QFile::exists(dir.filePath("saknas/ut.txt")));
}
