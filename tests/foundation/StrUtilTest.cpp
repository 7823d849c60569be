#include "foundation/StrUtil.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(StrUtil, DelimitedFields)
{
    struct Case {
        QString text;
        TSysCharSet delims;
        int index;
        QString expected;
    };
    const Case cases[] = {
        {"a;;b", ';', 0, "a"},
        {"a;;b", ';', 1, ""},          // two delimiters enclose an empty field
        {"a;;b", ';', 2, "b"},
        {"a;", ';', 1, ""},            // no field after a trailing delimiter
        {"", ';', 0, ""},
        {"a;b", ';', 3, ""},           // past the end
        {"a;b", ';', -1, ""},
        {";a", ';', 0, ""},
        {";a", ';', 1, "a"},
        {"7.2.x", '.', 2, "x"},
        {"a\tb=c", {u'\t', u'='}, 2, "c"},
        {"a\tb=c", {u'\t', u'='}, 1, "b"},
        // A character above 255 is no delimiter even when its low byte is one.
        {QString("a") + QChar(0x013B) + "b", ';', 0, QString("a") + QChar(0x013B) + "b"},
        {QString("x") + QChar(0x0101) + "y", QChar(0x0001), 0, QString("x") + QChar(0x0101) + "y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDelimitedField(c.text, c.delims, c.index), c.expected) << c.text.toStdString() << " #" << c.index;
}

TEST(StrUtil, EscapesAndBack)
{
    struct Case {
        QString plain;
        QString escaped;
    };
    const Case cases[] = {
        {"\t\"\\", "\\t\\\"\\\\"},
        {"\a\b\t\n\v\f\r\x1b", "\\a\\b\\t\\n\\v\\f\\r\\e"},
        {"line 1\r\nline 2", "line 1\\r\\nline 2"},
        {"plain text åäö", "plain text åäö"},
        {QString(QChar(0x0001)) + QChar(0x001F), QString(QChar(0x0001)) + QChar(0x001F)}, // other controls copied
        {"", ""},
        {"\\n", "\\\\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeCString(c.plain), c.escaped) << c.plain.toStdString();
        EXPECT_EQ(UnescapeCString(c.escaped), c.plain) << c.escaped.toStdString();
    }
}

TEST(StrUtil, UnescapeLeavesWhatIsNoEscape)
{
    const std::pair<QString, QString> cases[] = {
        {"\\\\n", "\\n"},       // escaped backslash, then a plain n
        {"\\\\\\n", "\\\n"},    // escaped backslash, then a line break
        {"\\q", "\\q"},         // unknown escape kept
        {"end\\", "end\\"},     // lone trailing backslash kept
        {"\\T", "\\T"},         // case matters
        {QString("a") + QChar(0x0001) + "b", QString("a") + QChar(0x0001) + "b"}, // text's own U+0001 kept
        {QString(QChar(0x0001)) + "\\\\", QString(QChar(0x0001)) + "\\"},
    };
    for (const auto& [escaped, plain] : cases)
        EXPECT_EQ(UnescapeCString(escaped), plain) << escaped.toStdString();
}

// Names in a message: joined with "och" before the last, at most ten, then how many more.
TEST(StrUtil, ListTextNamesAtMostTen)
{
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven << QString::number(1000 + i);
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, ""},
        {{"1001"}, "1001"},
        {{"1001", "1002"}, "1001 och 1002"},
        {{"1001", "1002", "1003"}, "1001, 1002 och 1003"},
        {eleven.mid(0, 10), "1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009 och 1010"},
        {eleven, "1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010 och 1 till"},
    };
    for (const auto& [items, text] : cases)
        EXPECT_EQ(ListText(items), text) << items.join(u'|').toStdString();
}
