/*
 * Tests the fixed-column text helpers and the record readers and writers built on them. Expected
 * lines are built by Compose, which places texts at one-based columns in a blank line without
 * calling the routines under test, so a fault in SetTextPart cannot appear in both the input and
 * the expectation. The column tests pin the edge cases of reading, writing, padding and integer
 * parsing. The period tests check that each code table maps back to its own enum value. The
 * remaining tests check that amounts reach columns 32 to 43 or are refused, and read each report
 * record kind, including short and malformed lines.
 */
#include "engine/BGCRecords.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace bgc;
using platform::EncodeDate;
using platform::kZeroDate;

namespace {

// Decodes the literal as UTF-8 so that non-ASCII letters in the cases, such as those in postal
// addresses, arrive as single characters.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A text and the one-based column that its first character goes to.
struct Field {
    int first;
    const char* text;
};

// An 80-blank record with the given texts at their columns, built without the routines
// under test.
QString Compose(std::initializer_list<Field> fields, int width = kRecordWidth)
{
    // Starts from width blanks. The rows for a missing status column pass 79, so the line ends
    // just before column 80.
    QString line(width, QLatin1Char(' '));
    for (const Field& f : fields) {
        const QString t = S(f.text);
        // QString::replace removes t.size() characters at the zero-based index and inserts t, so
        // the width holds while the text fits; a text running past the end makes the line longer
        // instead of being cut.
        line.replace(f.first - 1, t.size(), t);
    }
    return line;
}

} // namespace

// Columns are one-based and inclusive, so 2..4 of "abcdef" gives "bcd". A range that runs past the
// end is cut to the line, and a range wholly past the end or reversed gives an empty string, never
// an error.
TEST(Columns, GetTextPartNeverReadsPastTheLine)
{
    const QString line79 = QString(78, QLatin1Char(' ')) + QLatin1Char('X');
    struct Case { QString line; int first, last; QString expected; };
    const std::vector<Case> cases = {
        {S("abcdef"), 2, 4, S("bcd")},
        {S("abcdef"), 5, 9, S("ef")},       // ends inside the range
        {S("abcdef"), 7, 9, QString()},     // ends before the range
        {S("abcdef"), 4, 3, QString()},
        {line79, 79, 79, S("X")},
        {line79, 80, 80, QString()},        // no status column: the status reads as blank
        {QString(), 1, 2, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextPart(c.line, c.first, c.last), c.expected) << c.line.toStdString() << ' ' << c.first;
}

// SetTextPart overwrites the lesser of the text length and last-first+1 columns, starting at
// first. For example, "ABCDEF" into 3..5 writes "ABC", while "AB" leaves column 5 as it was. A
// short line grows with blanks only as far as the text reaches. Columns before 1 are dropped, so
// "XY" at 0..1 writes only "Y" into column 1.
TEST(Columns, SetTextPartWritesAtMostTheFieldAndOnlyWhatTheTextReaches)
{
    // The cases compare against Compose output, so BlankRecord must equal kRecordWidth blanks.
    const QString blanks = BlankRecord();
    struct Case { QString line; const char* str; int first, last; QString expected; };
    const std::vector<Case> cases = {
        {blanks, "AB", 3, 5, Compose({{3, "AB"}})},              // column 5 keeps its blank
        {blanks, "ABCDEF", 3, 5, Compose({{3, "ABC"}})},         // cut at the field's end
        {Compose({{3, "xyz"}}), "AB", 3, 5, Compose({{3, "ABz"}})},
        {blanks, "", 3, 5, blanks},
        {blanks, "AB", 5, 4, blanks},
        {blanks, "Z", 80, 80, Compose({{80, "Z"}})},
        // Lines shorter than the field are extended with blanks up to the last column written.
        {S("abcd"), "XYZ", 3, 5, S("abXYZ")},
        {S("ab"), "XY", 5, 9, S("ab  XY")},
        {S("ab"), "", 5, 9, S("ab")},
        // Nothing before column 1 is written.
        {S("abc"), "XY", 0, 1, S("Ybc")},
        {S("abc"), "X", -3, 0, S("abc")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetTextPart(c.line, S(c.str), c.first, c.last), c.expected)
            << c.str << " at " << c.first << '-' << c.last;
}

TEST(Columns, ZeroPaddingAndIntegerColumns)
{
    struct PadCase { int width; qint64 value; const char* expected; };
    // ZeroPad puts zeros to the left up to the width and never cuts, placing them before a minus
    // sign ("00-5"); width 0 still gives "0". The 12-digit row checks that a value past 32 bits
    // keeps all its digits.
    const std::vector<PadCase> pads = {
        {6, 123, "000123"}, {2, 82, "82"}, {4, -5, "00-5"}, {3, 12345, "12345"}, {0, 0, "0"},
        {12, 2147483648LL, "002147483648"},
    };
    for (const auto& c : pads)
        EXPECT_EQ(ZeroPad(c.width, c.value), S(c.expected)) << c.width << ' ' << c.value;

    struct StrCase { const char* text; int width; const char* expected; };
    // ZeroPadStr trims blanks and pads a text that reads as a whole number, leaving a longer one
    // uncut. Any other text, including one beyond 64 bits, becomes width zeros.
    const std::vector<StrCase> strs = {
        {"", 10, "0000000000"},
        {"   ", 4, "0000"},
        {"12-34", 10, "0000000000"},
        {"1234567", 4, "1234567"},
        {" 42", 5, "00042"},
        {"$1F", 4, "0000"},                       // no hexadecimal in bank files
        {"99999999999999999999", 3, "000"},       // beyond 64 bits
        {"50501055", 10, "0050501055"},
    };
    for (const auto& c : strs)
        EXPECT_EQ(ZeroPadStr(S(c.text), c.width), S(c.expected)) << c.text;
    // A field of width 4 receives the first four of the seven digits.
    EXPECT_EQ(GetTextPart(SetTextPart(BlankRecord(), ZeroPadStr(S("1234567"), 4), 1, 4), 1, 5), S("1234 "));

    struct IntCase { const char* text; std::optional<qint64> value; };
    // TryReadInteger accepts leading blanks and one optional sign. It rejects trailing blanks,
    // letters, hexadecimal forms, a doubled sign and anything outside qint64, while both qint64
    // limits themselves are read.
    const std::vector<IntCase> ints = {
        {"82", 82}, {" 7", 7}, {"-12", -12}, {"+3", 3}, {"002147483648", 2147483648LL},
        {"", std::nullopt}, {"  ", std::nullopt}, {"-", std::nullopt}, {"7 ", std::nullopt},
        {"1A", std::nullopt}, {"$1F", std::nullopt}, {"0x1F", std::nullopt}, {"x1", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9223372036854775809", std::nullopt}, {"+-1", std::nullopt}, {" -0", 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(TryReadInteger(S(c.text)), c.value) << c.text;
}

// DigitsOnly keeps only ASCII 0-9, dropping letters, blanks, tabs, hyphens and digits from other
// scripts.
TEST(Columns, DigitsAndPayerNumberTexts)
{
    EXPECT_EQ(DigitsOnly(S("5050-1055")), S("50501055"));
    EXPECT_EQ(DigitsOnly(S("a1 b2\t3")), S("123"));
    EXPECT_EQ(DigitsOnly(S("Åäö")), QString());
    EXPECT_EQ(DigitsOnly(S("١٢٣")), QString());  // other scripts' digits are no digits here

    // StripLeadingZeros removes zeros only at the very start, so " 01" is kept and a text of only
    // zeros becomes empty.
    EXPECT_EQ(StripLeadingZeros(S("0001230")), S("1230"));
    EXPECT_EQ(StripLeadingZeros(S("000")), QString());
    EXPECT_EQ(StripLeadingZeros(S(" 01")), S(" 01"));

    // IsDigitsOrHyphens needs a non-empty text of only ASCII digits and hyphens. A lone hyphen
    // passes, while a blank, a newline, a vulgar fraction or other scripts' digits fail.
    struct Case { const char* text; bool expected; };
    const std::vector<Case> cases = {
        {"1234", true}, {"19-123", true}, {"-", true}, {"", false}, {"12 34", false},
        {"12a", false}, {"١٢", false}, {"12\n", false}, {"½", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDigitsOrHyphens(S(c.text)), c.expected) << c.text;
}

// DateFromYYYYMMDD reads the first eight characters as year, month and day and ignores anything
// after them. A text that is short, holds non-digits, has year zero, or names no calendar day
// (such as a day past the month's end or a leap day in a common year) gives kZeroDate.
TEST(Columns, DatesThatFormNoDateReadAsTheZeroDate)
{
    struct Case { const char* text; double expected; };
    const std::vector<Case> cases = {
        {"20200229", EncodeDate(2020, 2, 29)},
        {"20240315xx", EncodeDate(2024, 3, 15)},
        {"20200230", kZeroDate},
        {"20190229", kZeroDate},
        {"", kZeroDate},
        {"        ", kZeroDate},
        {"00000101", kZeroDate},
        {"2020AB01", kZeroDate},
        {"202001", kZeroDate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateFromYYYYMMDD(S(c.text)), c.expected) << c.text;
}

// PeriodkodFromBetVillk ignores letter case but otherwise matches exactly, so a leading blank or a
// longer code gives pkEngang.
TEST(Periods, PaymentTermsCodes)
{
    struct Case { const char* code; TPeriodkod expected; };
    const std::vector<Case> cases = {
        {"AG_M", pkManad}, {"ag_ms", pkManadslut}, {"Ag_K", pkKvartal}, {"AG_KS", pkKvartalslut},
        {"AG_H", pkHalvar}, {"ag_hs", pkHalvarslut},
        // Codes that are no Autogiro period, the empty code among them, are single payments.
        {"AG", pkEngang}, {"", pkEngang}, {"BAG", pkEngang}, {" AG_M", pkEngang}, {"30", pkEngang},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodkodFromBetVillk(S(c.code)), c.expected) << c.code;

    // Every code and text in the tables belongs to its own period.
    for (int pk = 0; pk < kPeriodkodCount; ++pk) {
        // Empty entries in the two tables must coincide, and each non-empty code must read back as
        // its own index, which keeps both tables in step with TPeriodkod.
        EXPECT_EQ(PeriodkodBetVillk[pk].isEmpty(), PeriodkodText[pk].isEmpty()) << pk;
        if (!PeriodkodBetVillk[pk].isEmpty()) {
            EXPECT_EQ(PeriodkodFromBetVillk(PeriodkodBetVillk[pk]), TPeriodkod(pk)) << pk;
        }
    }
    // Checks that a table text with a non-ASCII letter comes through intact.
    EXPECT_EQ(PeriodkodText[pkHalvarslut], S("Halvårsslut"));
}

// PeriodkodFromChar reads one character; blank, empty, "9", "x" and the two-character "11" all
// give pkTillsvidare.
TEST(Periods, ColumnElevenCharacters)
{
    struct Case { const char* ch; TPeriodkod expected; };
    const std::vector<Case> cases = {
        {" ", pkTillsvidare}, {"", pkTillsvidare}, {"0", pkEngang}, {"1", pkManad}, {"4", pkAr},
        {"5", pkManadslut}, {"8", pkArslut}, {"9", pkTillsvidare}, {"x", pkTillsvidare}, {"11", pkTillsvidare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodkodFromChar(S(c.ch)), c.expected) << c.ch;
    // Each PeriodkodChar entry must read back as its own index, so no two periods share a
    // character.
    for (int pk = 0; pk < kPeriodkodCount; ++pk)
        EXPECT_EQ(PeriodkodFromChar(QString(PeriodkodChar[pk])), TPeriodkod(pk)) << pk;
}

// Kronor from the accounting program become öre once, at entry; the record carries them.
TEST(PaymentOrders, AmountsBecomeWholeOreHalvesToEven)
{
    // The conversion rounds halves to even at the öre: 0.125 gives 12 and 0.135 gives 14. The
    // value 21474836.48 gives 2147483648 öre, one past the 32-bit maximum, so the twelve columns
    // must be filled from a 64-bit value.
    struct Case { double belopp; const char* columns; };
    const std::vector<Case> cases = {
        {1234.5, "000000123450"},
        {0.125, "000000000012"},
        {0.135, "000000000014"},
        {2.675, "000000000268"},
        {2.665, "000000000266"},
        {21474836.48, "002147483648"},
        {9999999999.99, "999999999999"},
        {0, "000000000000"},
    };
    for (const auto& c : cases) {
        TTInbetalningTK82 inbet;
        inbet.belopp = TOre::FromKronor(c.belopp);
        inbet.mottagarensbg = S("50501055");
        // FaktureraLine and KrediteraLine both write the amount at columns 32 to 43.
        EXPECT_EQ(GetTextPart(FaktureraLine(inbet), 32, 43), S(c.columns)) << c.belopp;
        TTUtbetalningTK32 utbet;
        utbet.belopp = TOre::FromKronor(c.belopp);
        EXPECT_EQ(GetTextPart(KrediteraLine(utbet), 32, 43), S(c.columns)) << c.belopp;
    }
}

// 1000000000000 öre has thirteen digits, one more than columns 32 to 43 hold, so both writers
// throw instead of cutting the amount. For the debit order, the message contains its
// betalarnummer.
TEST(PaymentOrders, AnAmountTooLargeForItsColumnsIsRefusedNotCut)
{
    TTInbetalningTK82 inbet;
    inbet.betalarnummer = S("4711");
    inbet.belopp = TOre(1000000000000LL);  // thirteen digits of öre
    try {
        FaktureraLine(inbet);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().contains(S("4711"))) << e.what();
    }
    TTUtbetalningTK32 utbet;
    utbet.belopp = TOre(1000000000000LL);
    EXPECT_THROW(KrediteraLine(utbet), platform::Exception);
}

// One table drives both readers, since the debit and payout records share their columns. ok is
// true only for a blank or "0" status with a readable amount, while beloppok reflects only the
// amount. Text fields come back as stored, trailing blanks included, and are empty when the line
// ends before them.
TEST(ReportRecords, DebitsAndPayouts)
{
    struct Expected {
        int tk;
        double forfallodag;
        TPeriodkod periodkod;
        int antal;
        const char* betalarnummer;
        qint64 ore;
        const char* mottagarensbg;
        const char* referens;
        const char* status;
        bool ok;
        bool beloppok;
    };
    struct Case { const char* name; QString line; Expected debit; };
    const double mar28 = EncodeDate(2024, 3, 28);
    // Traces: in "approved", "003" at column 12 gives antal 3; in "blank amount", "xyz" gives -1,
    // and the impossible date gives kZeroDate. Cutting a line at 40 leaves a partial amount, so
    // beloppok is false and every later field is empty.
    const std::vector<Case> cases = {
        {"approved",
         Compose({{1, "82"}, {3, "20240328"}, {11, "1"}, {12, "003"}, {16, "0000000000019123"},
                  {32, "000000123450"}, {44, "0050501055"}, {54, "1001"}}),
         {82, mar28, pkManad, 3, "0000000000019123", 123450, "0050501055", "1001            ", "", true, true}},
        {"status 0",
         Compose({{1, "82"}, {32, "000000000100"}, {80, "0"}}),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 100, "          ", "                ", "0", true, true}},
        {"no coverage",
         Compose({{1, "82"}, {11, "0"}, {32, "000000000100"}, {80, "1"}}),
         {82, kZeroDate, pkEngang, -1, "                ", 100, "          ", "                ", "1", false, true}},
        {"unknown status",
         Compose({{1, "82"}, {32, "000000000100"}, {80, "X"}}),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 100, "          ", "                ", "X", false, true}},
        {"no status column",
         Compose({{1, "82"}, {32, "000000000100"}}, 79),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 100, "          ", "                ", "", true, true}},
        {"beyond 32 bits",
         Compose({{1, "82"}, {32, "002147483648"}}),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 2147483648LL, "          ", "                ", "", true, true}},
        {"32-bit maximum",
         Compose({{1, "82"}, {32, "002147483647"}}),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 2147483647LL, "          ", "                ", "", true, true}},
        {"blank amount",
         Compose({{1, "82"}, {3, "20200230"}, {12, "xyz"}}),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 0, "          ", "                ", "", false, false}},
        {"amount with a letter",
         Compose({{1, "82"}, {32, "00000012A450"}}),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 0, "          ", "                ", "", false, false}},
        {"line cut inside the amount",
         Compose({{1, "82"}, {32, "000000015000"}}).left(40),
         {82, kZeroDate, pkTillsvidare, -1, "                ", 0, "", "", "", false, false}},
        {"short line",
         S("8"),
         {8, kZeroDate, pkTillsvidare, -1, "", 0, "", "", "", false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected& e = c.debit;
        // Each case is read first as a debit and then, from the same line, as a payout.
        const TFInbetalningspostTK82 d = ReadInbetalningspost(c.line);
        EXPECT_EQ(d.tk, e.tk);
        EXPECT_EQ(d.forfallodag, e.forfallodag);
        EXPECT_EQ(d.periodkod, e.periodkod);
        EXPECT_EQ(d.antaluppdragkvar, e.antal);
        EXPECT_EQ(d.betalarnummer, S(e.betalarnummer));
        EXPECT_EQ(d.belopp, TOre(e.ore));
        EXPECT_EQ(d.mottagarensbg, S(e.mottagarensbg));
        EXPECT_EQ(d.betalningsreferens, S(e.referens));
        EXPECT_EQ(d.status, S(e.status));
        EXPECT_EQ(d.ok, e.ok);
        EXPECT_EQ(d.beloppok, e.beloppok);
        // These fields do not come from the columns: no case changes them from crRefNo, an empty
        // valutakod and a zero valutakurs.
        EXPECT_EQ(d.refno_status, crRefNo);
        EXPECT_TRUE(d.valutakod.isEmpty());
        EXPECT_EQ(d.valutakurs, 0.0f);

        // The same columns read as a payout: the amount turns negative, the rest is alike.
        const TFUtbetalningspostTK32 u = ReadUtbetalningspost(c.line);
        EXPECT_EQ(u.tk, e.tk);
        EXPECT_EQ(u.forfallodag, e.forfallodag);
        EXPECT_EQ(u.periodkod, e.periodkod);
        EXPECT_EQ(u.antaluppdragkvar, e.antal);
        EXPECT_EQ(u.betalarnummer, S(e.betalarnummer));
        // Only the sign differs from the debit, so an unreadable amount stays 0 in both.
        EXPECT_EQ(u.belopp, TOre(-e.ore));
        EXPECT_EQ(u.mottagarensbg, S(e.mottagarensbg));
        EXPECT_EQ(u.betalningsreferens, S(e.referens));
        EXPECT_EQ(u.status, S(e.status));
        EXPECT_EQ(u.ok, e.ok);
        EXPECT_EQ(u.beloppok, e.beloppok);
    }
}

// The action date is eight digits at 66 to 73, while the validation date is six digits at 74 to
// 79. The "XXXXX" at 57 and "Z" at 80 lie outside every field that is checked.
TEST(ReportRecords, MandateAnswer)
{
    const QString line = Compose({{1, "73"}, {3, "0050501055"}, {13, "0000000000001234"}, {29, "3300000012345678"},
                                  {45, "191212121212"}, {57, "XXXXX"}, {62, "04"}, {64, "32"},
                                  {66, "20240315"}, {74, "240316"}, {80, "Z"}});
    const TFMedgivandesvarTK73 r = ReadMedgivandesvar(line);
    EXPECT_EQ(r.tk, 73);
    EXPECT_EQ(r.mottagarensbg, S("0050501055"));
    EXPECT_EQ(r.betalarnummer, S("0000000000001234"));
    EXPECT_EQ(r.kontonummer, S("3300000012345678"));
    EXPECT_EQ(r.personorgnr, S("191212121212"));
    EXPECT_EQ(r.infokod, S("04"));
    EXPECT_EQ(r.kommentarskod, S("32"));
    EXPECT_EQ(r.atgardsdatum, EncodeDate(2024, 3, 15));
    EXPECT_EQ(r.valideringsdatum, EncodeDate(2024, 3, 16));

    // A non-numeric tk reads as 0, text fields come back as written, and blank or missing date
    // columns give kZeroDate, even on a two-character line.
    const TFMedgivandesvarTK73 blank = ReadMedgivandesvar(Compose({{1, "xx"}, {64, "ab"}}));
    EXPECT_EQ(blank.tk, 0);
    EXPECT_EQ(blank.kommentarskod, S("ab"));
    EXPECT_EQ(blank.atgardsdatum, kZeroDate);
    EXPECT_EQ(blank.valideringsdatum, kZeroDate);
    EXPECT_EQ(ReadMedgivandesvar(S("03")).valideringsdatum, kZeroDate);
}

// Both layouts share columns 1 to 39. The 2009 layout has a two-character year at 40, dates at 42
// and 50, status at 58 and the account at 65, and it yields maxbelopp 0 even with digits at 59 to
// 63. The other layout has a one-character year at 40, dates at 41 and 49, status at 57, maxbelopp
// at 59 ("05000" gives 5000) and the account at 64.
TEST(ReportRecords, MandateExtractByLayout)
{
    struct Case {
        TAGFileLayoutVersion layout;
        QString line;
        const char* aktivitetsar;
        int status;
        int maxbelopp;
        const char* kontonummer;
    };
    const std::vector<Case> cases = {
        {agvAutogiro2009,
         Compose({{1, "0050501055"}, {11, "191212121212"}, {23, "0000000000001234"}, {39, "A"}, {40, "23"},
                  {42, "20200101"}, {50, "20240315"}, {58, "1"}, {59, "99999"}, {65, "3300000012345678"}}),
         "23", 1, 0, "3300000012345678"},
        {agvAutogiro,
         Compose({{1, "0050501055"}, {11, "191212121212"}, {23, "0000000000001234"}, {39, "A"}, {40, "3"},
                  {41, "20200101"}, {49, "20240315"}, {57, "1"}, {59, "05000"}, {64, "3300000012345678"}}),
         "3", 1, 5000, "3300000012345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.layout));
        const TFMedgivandeutdrag r = ReadMedgivandeutdrag(c.line, c.layout);
        EXPECT_EQ(r.mottagarensbg, S("0050501055"));
        EXPECT_EQ(r.personorgnr, S("191212121212"));
        EXPECT_EQ(r.betalarnummer, S("0000000000001234"));
        EXPECT_EQ(r.medgivandetyp, S("A"));
        EXPECT_EQ(r.senasteaktivitetsar, S(c.aktivitetsar));
        EXPECT_EQ(r.datumnyupplagg, EncodeDate(2020, 1, 1));
        EXPECT_EQ(r.andringsdatum, EncodeDate(2024, 3, 15));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.maxbelopp, c.maxbelopp);
        EXPECT_EQ(r.kontonummer, S(c.kontonummer));
    }
    // On a line that ends after the first field, numbers read as 0, dates as kZeroDate and later
    // text fields as empty.
    const TFMedgivandeutdrag shortLine = ReadMedgivandeutdrag(S("0050501055"), agvAutogiro);
    EXPECT_EQ(shortLine.status, 0);
    EXPECT_EQ(shortLine.maxbelopp, 0);
    EXPECT_EQ(shortLine.datumnyupplagg, kZeroDate);
    EXPECT_TRUE(shortLine.kontonummer.isEmpty());
}

TEST(ReportRecords, InternetBankMandateFile)
{
    // The write date is read in the short date form of the Swedish settings.
    const auto r51 = ReadMedgivInetbankOppningspost(
        Compose({{1, "51"}, {3, "24-03-15"}, {11, "9900"}, {15, "  50501055"}, {25, " AG-MEDAVI "}}));
    EXPECT_EQ(r51.tk, 51);
    EXPECT_EQ(r51.skrivdag, EncodeDate(2024, 3, 15));
    EXPECT_EQ(r51.clearingnr, S("9900"));
    // mottagarensbg and innehall are trimmed, while clearingnr is taken as it stands.
    EXPECT_EQ(r51.mottagarensbg, S("50501055"));
    EXPECT_EQ(r51.innehall, S("AG-MEDAVI"));
    EXPECT_TRUE(r51.inlast);
    // A write date that is not in the short form gives kZeroDate.
    EXPECT_EQ(ReadMedgivInetbankOppningspost(Compose({{1, "51"}, {3, "2024x315"}})).skrivdag, kZeroDate);

    const auto r52 = ReadMedgivInetbankPost1(
        Compose({{1, "52"}, {3, "0050501055"}, {13, "0000000000001234"}, {29, "3300000012345678"},
                 {45, "  1212121212"}}));
    EXPECT_EQ(r52.tk, 52);
    EXPECT_EQ(r52.mottagarensbg, S("0050501055"));
    EXPECT_EQ(r52.betalarnr, S("0000000000001234"));
    EXPECT_EQ(r52.bankkontonr, S("3300000012345678"));
    EXPECT_EQ(r52.persorgnr, S("  1212121212"));  // as read
    EXPECT_EQ(r52.meddelandetyp, -1);             // blank column
    // meddelandetyp is the single column 62, read as a number.
    EXPECT_EQ(ReadMedgivInetbankPost1(Compose({{1, "52"}, {62, "2"}})).meddelandetyp, 2);

    const auto r53 = ReadMedgivInetbankInfo(Compose({{1, "53"}, {3, " Info "}}));
    EXPECT_EQ(r53.information, S(" Info ") + QString(30, QLatin1Char(' ')));  // as read, 36 columns

    // Name and address fields are trimmed on both sides, unlike the information field above.
    const auto r54 = ReadMedgivInetbankNamnAdr1(Compose({{1, "54"}, {3, " Anna Andersson"}, {39, "c/o Berg "}}));
    EXPECT_EQ(r54.namnadress1, S("Anna Andersson"));
    EXPECT_EQ(r54.namnadress2, S("c/o Berg"));
    const auto r55 = ReadMedgivInetbankNamnAdr2(Compose({{1, "55"}, {3, "Storgatan 1"}, {39, "Lgh 1101"}}));
    EXPECT_EQ(r55.tk, 55);
    EXPECT_EQ(r55.namnadress3, S("Storgatan 1"));
    EXPECT_EQ(r55.namnadress4, S("Lgh 1101"));
    const auto r56 = ReadMedgivInetbankNamnAdr3(Compose({{1, "56"}, {3, "12345"}, {8, " Ödeshög"}}));
    EXPECT_EQ(r56.postnr, S("12345"));
    EXPECT_EQ(r56.postadress, S("Ödeshög"));

    const auto r59 = ReadMedgivInetbankSlutpost(Compose({{1, "59"}, {3, "24-03-15"}, {11, "9900"}, {15, "0000002"}}));
    EXPECT_EQ(r59.tk, 59);
    EXPECT_EQ(r59.skrivdag, EncodeDate(2024, 3, 15));
    EXPECT_EQ(r59.bgc_clearingnr, S("9900"));
    // antalposter reads "0000002" as 2, and an unreadable count gives 0.
    EXPECT_EQ(r59.antalposter, 2);
    EXPECT_TRUE(r59.inlast);
    EXPECT_EQ(ReadMedgivInetbankSlutpost(Compose({{1, "59"}, {15, "abc"}})).antalposter, 0);
}
