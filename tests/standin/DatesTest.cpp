/*
 * Tests how the adk layer turns dates and date-times between text and 32-bit numbers, how date
 * fields land in the company database, and the Windows-1252 conversions. The StandinDates fixture
 * wraps the four conversion calls so that each case gets both a value and the call's return code.
 * The database test writes through the adk setters, calls Update and reads the SQL columns back.
 */
#include "standin/adk/src/AdkCodepage.h"
#include "standin/adk/src/AdkDates.h"
#include "tests/standin/StandinFixture.h"

#include <gtest/gtest.h>

using namespace standintest;
using adkstandin::DateText;

class StandinDates : public StandinTest {
protected:
    // Both conversion calls share one signature, so the ternary picks a function pointer and the
    // call happens once.
    QString longToDate(int32_t v, int32_t* code, bool withTime = false)
    {
        // The buffer starts as "#", so a failing conversion that writes nothing leaves "#", which
        // the invalid-number cases expect.
        char buf[201] = "#";
        char* p = buf;
        AdkErrorRec e{};
        (withTime ? adk->LongToDateTime : adk->LongToDate)(&e, v, &p, 200);
        *code = e.lRc;
        return QString::fromLatin1(buf);
    }
    int32_t dateToLong(const char* text, int32_t* code, bool withTime = false)
    {
        int32_t v = -1;
        AdkErrorRec e{};
        (withTime ? adk->DateTimeToLong : adk->DateToLong)(&e, text, &v);
        *code = e.lRc;
        return v;
    }
};

TEST_F(StandinDates, DatesTravelAsYyyymmddAndConvertBothWays)
{
    // Dashes, slashes, surrounding blanks and eight plain digits are accepted. Unpadded parts,
    // month names, a time part and 29 February 2023 give 208 with the number set to 0, while empty
    // text gives 0 with code 0.
    const struct {
        const char* text;
        int32_t number, code;
    } toLong[] = {{"2024-03-15", 20240315, 0},  {"2024/02/29", 20240229, 0}, {" 2024-12-31 ", 20241231, 0},
                  {"20240101", 20240101, 0},     {"", 0, 0},                  {"2023-02-29", 0, 208},
                  {"2024-3-5", 0, 208},          {"15 mars 2024", 0, 208},    {"2024-03-15 10:00", 0, 208},
                  {"1899-12-30", 18991230, 0}};
    for (const auto& c : toLong) {
        int32_t code = -1;
        EXPECT_EQ(dateToLong(c.text, &code), c.number) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // 0 turns into empty text without error, while month 13 and negative numbers give 208.
    const struct {
        int32_t number;
        const char* text;
        int32_t code;
    } toText[] = {{20240315, "2024-03-15", 0}, {0, "", 0}, {20241301, "#", 208}, {-5, "#", 208}};
    for (const auto& c : toText) {
        int32_t code = -1;
        EXPECT_EQ(longToDate(c.number, &code), c.text) << c.number;
        EXPECT_EQ(code, c.code) << c.number;
    }
}

TEST_F(StandinDates, DateTimesConvertWithinTheirRange)
{
    // The upper limit is 2038-01-19 03:14:07, which is 2^31 - 1 seconds after 1970-01-01, so one
    // second more fails. 1899-12-30 passes as a date but not as a date-time. Missing seconds
    // become :00 and a bare date becomes midnight, while 24:00:00 or an hour alone fails.
    const struct {
        const char* text;
        const char* back;
        int32_t code;
    } cases[] = {{"2024-03-15 13:45:10", "2024-03-15 13:45:10", 0}, {"2024-03-15 07:05", "2024-03-15 07:05:00", 0},
                 {"2024-03-15", "2024-03-15 00:00:00", 0},          {"2038-01-19 03:14:07", "2038-01-19 03:14:07", 0},
                 {"2038-01-19 03:14:08", "", 208},                   {"1899-12-30 00:00:00", "", 208},
                 {"2024-03-15 24:00:00", "", 208},                   {"2024-03-15 12", "", 208}};
    for (const auto& c : cases) {
        int32_t code = -1;
        const int32_t v = dateToLong(c.text, &code, true);
        EXPECT_EQ(code, c.code) << c.text;
        // The number only means something on success, so the round trip back to text is checked
        // only then.
        if (c.code == 0) {
            EXPECT_EQ(longToDate(v, &code, true), c.back) << c.text;
            EXPECT_EQ(code, 0);
        }
    }
}

TEST_F(StandinDates, DateFieldsAreIsoTextsOrNullInTheDatabase)
{
    Sql sql(companyDb());
    AdkPtr inv = data(tFakturor);
    // Positions the invoice data on invoice 1003 through key field 0 before reading and writing
    // its dates.
    ASSERT_EQ(findKey(inv, 0, "1003"), 0);
    EXPECT_EQ(QString::fromStdString(DateText(date(inv, 8))), sql.value("select datum1 from oof where doktyp = 'F' and doknr = 1003").toString());
    AdkErrorRec e{};
    // Once Update runs, SetDate 20250131 on field 9 is stored as 2025-01-31 in datum2, and SetDate
    // 0 on field 118 stores NULL in datum3. ISO text set on date field 120 is stored as given in
    // senbetdat.
    adk->SetDate(&e, inv, 9, 20250131);
    ASSERT_EQ(e.lRc, 0);
    adk->SetDate(&e, inv, 118, 0);
    ASSERT_EQ(e.lRc, 0);
    ASSERT_EQ(setStr(inv, 120, "2024-05-01"), 0);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    EXPECT_EQ(sql.value("select datum2 from oof where doktyp = 'F' and doknr = 1003").toString(), "2025-01-31");
    EXPECT_TRUE(sql.value("select datum3 from oof where doktyp = 'F' and doknr = 1003").isNull());
    EXPECT_EQ(sql.value("select senbetdat from oof where doktyp = 'F' and doknr = 1003").toString(), "2024-05-01");
    // A NULL date reads back as 0 through date and as empty text through str.
    EXPECT_EQ(date(inv, 118), 0);
    EXPECT_EQ(str(inv, 118), "");
    // The application's selections compare dates with bound dates.
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F' and datum2 >= ? and datum2 <= ?",
                        {QDate(2025, 1, 31), QDate(2025, 1, 31)})
                  .toInt(),
              1);
    // A timestamp reads as a date-time text.
    int32_t code = -1;
    const QString stamp = str(inv, 137);
    EXPECT_EQ(stamp, sql.value("select tidstampel from oof where doktyp = 'F' and doknr = 1003").toString());
    // 19 characters fit yyyy-mm-dd hh:mm:ss, and the numeric form read through date must convert
    // back to the same text.
    EXPECT_EQ(stamp.size(), 19);
    EXPECT_EQ(longToDate(date(inv, 137), &code, true), stamp);
}

TEST(StandinCodepage, Windows1252RoundTripsAndReplacesTheRest)
{
    std::string all;
    // Every byte from 1 to 255 is converted to UTF-8 and back, and the result must match the input
    // exactly.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(adkstandin::Utf8ToAnsi(adkstandin::AnsiToUtf8(all)), all);
    EXPECT_EQ(adkstandin::AnsiToUtf8("\x80\x96\xC5"), "€–Å");
    // Ω has no single-byte form and becomes ?, and the cut-off sequence \xE2\x82 becomes two ?
    // marks.
    EXPECT_EQ(adkstandin::Utf8ToAnsi("Ω ok \xE2\x82"), "? ok ??");
    // AnsiLength counts single-byte characters: åäö€ takes 9 bytes in UTF-8 but 4 in Windows-1252.
    EXPECT_EQ(adkstandin::AnsiLength("åäö€"), 4u);
}
