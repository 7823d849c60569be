// The record tables: every field inside the 80 columns and in order, and the published
// layouts read from records written column by column.
#include "engine/BGCLayouts.h"
#include "engine/BGCRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace bgc;

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// An 80-blank record with the texts at their columns, built without the tables.
QString Compose(std::initializer_list<std::pair<int, const char*>> fields)
{
    QString line(kRecordWidth, QLatin1Char(' '));
    for (const auto& [first, text] : fields)
        line.replace(first - 1, S(text).size(), S(text));
    return line;
}

} // namespace

TEST(Layouts, EveryTableHoldsDistinctFieldsInOrderWithinTheRecord)
{
    for (const TRecordLayout& l : kRecordLayouts) {
        SCOPED_TRACE(l.name);
        ASSERT_FALSE(l.fields.empty());
        std::set<std::string> names;
        int end = 0;
        for (const TRecordField& f : l.fields) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(names.insert(f.name).second) << "named twice";
            EXPECT_GT(f.first, end) << "overlaps or comes before the field ahead of it";
            EXPECT_LE(f.first, f.last);
            EXPECT_LE(f.last, kRecordWidth);
            if (f.kind == TFieldKind::Date) {
                EXPECT_TRUE(f.width() == 8 || f.width() == 6);
            }
            if (f.kind == TFieldKind::Amount) {
                EXPECT_TRUE(f.width() == 12 || f.width() == 18);  // payments; sections
            }
            end = f.last;
        }
    }
}

// Records as Bankgirot writes them: a payment report's opening in the new layout beside
// the opening of a file to Bankgirot (the old layout's shape).
TEST(Layouts, OpeningRecordsOfBothLayouts)
{
    const QString ny = Compose({{1, "01AUTOGIRO"}, {25, "20240315"}, {33, "123456789012"},
                                {45, "BET. SPEC & STOPP TK"}, {65, "471117"}, {71, "0009912346"}});
    using N = layout::Oppningspost2009;
    EXPECT_EQ(GetTextPart(ny, N::autogiro), S("AUTOGIRO"));
    EXPECT_EQ(ReadDateField(ny, N::skrivdag), platform::EncodeDate(2024, 3, 15));
    EXPECT_EQ(GetTextPart(ny, N::layoutnamn), S("BET. SPEC & STOPP TK"));
    EXPECT_EQ(ReadIntField(ny, N::kundnummer, -1), 471117);
    EXPECT_EQ(GetTextPart(ny, N::bankgironummer), S("0009912346"));

    const QString gammal = OppningspostLine(platform::EncodeDate(2024, 3, 15), 471117, S("9912346"));
    EXPECT_EQ(gammal, Compose({{1, "0120240315AUTOGIRO"}, {63, "4711170009912346"}}));
    using O = layout::Oppningspost;
    EXPECT_EQ(ReadDateField(gammal, O::skrivdag), platform::EncodeDate(2024, 3, 15));
    EXPECT_EQ(GetTextPart(gammal, O::layoutnamn), S("AUTOGIRO"));
    EXPECT_EQ(ReadIntField(gammal, O::kundnummer, -1), 471117);
    EXPECT_EQ(GetTextPart(gammal, O::bankgironummer), S("0009912346"));
}

TEST(Layouts, EndRecordsOfAPaymentReport)
{
    // Old layout: sums and counts of payouts and debits.
    const QString gammal = Compose({{1, "0920240315"}, {11, "9900"}, {29, "000000015000"}, {41, "000001"},
                                    {47, "000002"}, {53, "0000"}, {57, "000000017450"}, {69, "000000000000"}});
    using O = layout::Slutpost;
    EXPECT_EQ(GetTextPart(gammal, O::clearingnummer), S("9900"));
    EXPECT_EQ(ReadIntField(gammal, O::antalutbetalningar, -1), 1);
    EXPECT_EQ(ReadIntField(gammal, O::antalinbetalningar, -1), 2);
    EXPECT_EQ(GetTextPart(gammal, O::summautbetalningar), S("000000015000"));
    EXPECT_EQ(GetTextPart(gammal, O::summainbetalningar), S("000000017450"));

    // New layout: counts only.
    const QString ny = Compose({{1, "0920240315"}, {11, "9900"}, {15, "000001"}, {21, "000000000002"},
                                {33, "000000"}, {39, "000000000001"}, {51, "000000"}, {57, "000000000000"}});
    using N = layout::Slutpost2009;
    EXPECT_EQ(ReadIntField(ny, N::antalinsattningar, -1), 1);
    EXPECT_EQ(ReadIntField(ny, N::antalinbetalningar, -1), 2);
    EXPECT_EQ(ReadIntField(ny, N::antaluttag, -1), 0);
    EXPECT_EQ(ReadIntField(ny, N::antalutbetalningar, -1), 1);
    EXPECT_EQ(ReadIntField(ny, N::antalaterbetalningar, -1), 0);
}
