/*
 * Checks the conversion of CSV exports from Dibs, Klarna and Handelsbanken into the same
 * reconciliation records. ClockGuard fixes the clock so the date in the opening record is known.
 * The tests cover how each header locates its columns, how amounts become öre, how dates are read,
 * moved or asked for, and how handlers can rewrite references. The static parsers DibsStrToDate,
 * KlarnaStrToDate and CsvFieldIndex are tested on their own. A failed conversion must leave the
 * lines as format detection left them.
 */
#include "platform/Ansi.h"
#include "tests/engine/BankFileTestUtil.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bgc;
using namespace bankfiletest;
using platform::EncodeDate;
using platform::TDateTime;

namespace {

// 20 March 2024, noon: the day of the conversion, written into the opening records.
TDateTime Today() { return EncodeDate(2024, 3, 20) + 0.5; }

const QString kOpening =
    Compose({{1, "11"}, {3, "0050501055"}, {13, "240320"}, {19, "BLANKETTBETALNINGAR"}, {47, "4"}});

// Expected payment record for a CSV source: ten zeros as payer number, a YYMMDD date, and the öre
// amount written without zero padding. The sign is blank unless given.
QString Payment(const char* date, const char* ref, const char* amount, const char* sign = " ")
{
    return Compose({{1, "01"}, {3, "0050501055"}, {13, "0000000000"}, {23, date}, {29, ref}, {54, amount}, {66, sign}});
}

// The bankgiro is fixed because Convert always passes 5050-1055.
QString End(const char* count, const char* total)
{
    return Compose({{1, "29"}, {3, "50501055"}, {13, count}, {21, total}});
}

// Conversion options: whether pay dates are adjusted, the shift in days, and the handlers that ask
// for a date or rewrite a reference. The defaults convert without adjustment and without handlers.
struct Options {
    bool adjust = false;
    TDateTime displacement = 0;
    TAskDateEvent ask;
    TAGConvertRefNoEvent convert;
};

// Only these four option fields are passed, so no log or progress handler is set.
void Convert(TBankGiroObject& e, QStringList& lines, const Options& o = {})
{
    e.ConvertToAvprick(lines, QStringLiteral("5050-1055"),
                       {.AdjustPayDate = o.adjust,
                        .AdjustPayDateWith = o.displacement,
                        .AskForDateProc = o.ask,
                        .ConvertRefNoProc = o.convert});
}

// Dibs header for the line tests. The fixture's header also holds a Debiteringstidpunkt column, as
// FDibsFields shows in DibsExport.
const char* kDibsHeader = "Ordernr,Belopp,Tidpunkt för auktorisation,Tidpunkt för återbetalning";

} // namespace

TEST(CsvAvprick, DibsExport)
{
    const ClockGuard clock(Today());
    Engine e;
    QStringList lines = platform::LoadLinesFromFile(Fixture("dibs.csv"));
    std::vector<QString> asked;
    Options o;
    // Records each order number offered and returns it with an F in front, so every expected
    // reference begins with F.
    o.convert = [&](TAGSrcFileType type, QString& ref, TAGConvertResult& result) {
        EXPECT_EQ(type, sftDibs);
        asked.push_back(ref);
        // The handler's text is used whatever it answers.
        ref = QStringLiteral("F") + ref;
        result = crNotFound;
    };
    Convert(e, lines, o);
    // The total is 15000 + 2550 - 9990 = 7560 öre; the refund is subtracted and carries the '-'
    // sign.
    EXPECT_EQ(lines, QStringList({
                         kOpening,
                         Payment("130524", "F4711", "15000"),
                         Payment("130525", "F4712", "2550"),  // no authorisation time: the debit time
                         Payment("130526", "F4713", "9990", "-"),  // refunded
                         End("00000003", "000000007560"),
                     }));
    EXPECT_EQ(asked, std::vector<QString>({S("4711"), S("4712"), S("4713")}));
    // FDibsFields holds the header line of the converted file.
    EXPECT_EQ(e.FDibsFields, S("Ordernr,Belopp,Tidpunkt för auktorisation,Tidpunkt för återbetalning,"
                               "Debiteringstidpunkt"));
}

TEST(CsvAvprick, KlarnaExport)
{
    const ClockGuard clock(Today());
    Engine e;
    QStringList lines = platform::LoadLinesFromFile(Fixture("klarna.csv"));
    int calls = 0;
    Options o;
    // The lambda must see only 1001, since the second payment's reference is empty.
    o.convert = [&](TAGSrcFileType type, QString& ref, TAGConvertResult&) {
        EXPECT_EQ(type, sftKlarna);
        EXPECT_EQ(ref, S("1001"));
        ++calls;
    };
    Convert(e, lines, o);
    // The title line above the header is no payment; the blank line ends the data.
    EXPECT_EQ(lines, QStringList({
                         kOpening,
                         Payment("130524", "1001", "10000"),
                         Payment("130525", "", "5000"),
                         End("00000002", "000000015000"),
                     }));
    EXPECT_EQ(calls, 1) << "an empty reference is not offered";
    // FKlarnaFields keeps the header as written, blanks after the commas included.
    EXPECT_EQ(e.FKlarnaFields, S("Ordernummer, Fakturanummer, Belopp, Datum"));
}

TEST(CsvAvprick, HandelsbankenExport)
{
    const ClockGuard clock(Today());
    Engine e;
    struct Call {
        QString ref, amount, date;
        int destLine;
    };
    std::vector<Call> calls;
    e.setOnCleanupHandelsbankenRef(
        [&](TBankGiroObject* sender, QString& ref, const QString& amount, const QString& date, int destLine) {
            EXPECT_EQ(sender, &e);
            calls.push_back({ref, amount, date, destLine});
            if (ref.startsWith(QStringLiteral("OCR ")))
                ref = ref.mid(4);
        });
    QStringList lines = platform::LoadLinesFromFile(Fixture("handelsbanken.csv"));
    // Handelsbanken dates are not moved.
    Options o;
    // Adjustment is on with a two-day shift, which the expected dates show has no effect on
    // Handelsbanken lines.
    o.adjust = true;
    o.displacement = 2;
    Convert(e, lines, o);
    EXPECT_EQ(lines, QStringList({
                         kOpening,
                         Payment("240314", "1001", "15000"),
                         // The withdrawal has no deposit and is left out.
                         Payment("240316", "1002", "2550"),
                         End("00000002", "000000017550"),
                     }));
    // One call for each deposit; the withdrawal is never offered.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ref, S("OCR 1001"));
    EXPECT_EQ(calls[0].amount, S("150,00"));
    EXPECT_EQ(calls[0].date, S("240314"));
    EXPECT_EQ(calls[0].destLine, 1);
    EXPECT_EQ(calls[1].ref, S("1002"));
    EXPECT_EQ(calls[1].destLine, 2);
}

TEST(CsvAvprick, LinesOfTheExports)
{
    const ClockGuard clock(Today());
    struct Case {
        const char* name;
        QStringList lines;
        QString payment;  // the record of the last line
        QString end;
        double rate = 1.0;
    };
    const QString dibs = S(kDibsHeader);
    // One export line after a header per case. The date 991230 is what an unreadable or missing
    // date gives. The rate scales the amount, so 100.00 at 10.5 becomes 105000 öre. A reference is
    // cut to 25 characters.
    const std::vector<Case> cases = {
        {"Dibs refund written as a negative amount is money in",
         {dibs, S("4714,-20.00,24-05-2013 10:15,27-05-2013 09:00")}, Payment("130524", "4714", "2000"),
         End("00000001", "000000002000")},
        {"Dibs time stamp of ten characters gives the zero date", {dibs, S("4715,1.00,24-05-2013,")},
         Payment("991230", "4715", "100"), End("00000001", "000000000100")},
        {"Dibs empty amount", {dibs, S("4716,,24-05-2013 10:15,")}, Payment("130524", "4716", "0"),
         End("00000001", "000000000000")},
        {"Dibs columns in another order", {S("Ordernr,Tidpunkt för auktorisation,Belopp"), S("99,24-05-2013 10:15,1.50")},
         Payment("130524", "99", "150"), End("00000001", "000000000150")},
        {"Dibs amount field whose header name goes on", {S("Ordernr,Beloppet i SEK"), S("7,2.00")},
         Payment("991230", "7", "200"), End("00000001", "000000000200")},
        {"Klarna date of nine characters", {S("Ordernummer, Fakturanummer, Belopp, Datum"), S("K, 1, 1.00, 2013-5-24")},
         Payment("991230", "1", "100"), End("00000001", "000000000100")},
        {"Klarna amount at an exchange rate of 10.5",
         {S("Ordernummer, Fakturanummer, Belopp, Datum"), S("K, 1, 100.00, 2013-05-24")},
         Payment("130524", "1", "105000"), End("00000001", "000000105000"), 10.5},
        {"Klarna header with an empty field before the date hides it",
         {S("Ordernummer, Fakturanummer, Belopp, , Datum"), S("K, 1, 1.00, x, 2013-05-24")},
         Payment("991230", "1", "100"), End("00000001", "000000000100")},
        {"reference longer than its field", {dibs, S("12345678901234567890123456789,1.00,24-05-2013 10:15,")},
         Payment("130524", "1234567890123456789012345", "100"), End("00000001", "000000000100")},
    };
    for (const Case& c : cases) {
        Engine e;
        // Each case sets its exchange rate on a fresh engine; 1.0 leaves amounts unchanged.
        e.setValutakurs(c.rate);
        QStringList lines = c.lines;
        Convert(e, lines);
        ASSERT_EQ(lines.size(), 3) << c.name;
        EXPECT_EQ(lines[0], kOpening) << c.name;
        EXPECT_EQ(lines[1], c.payment) << c.name;
        EXPECT_EQ(lines[2], c.end) << c.name;
    }
}

TEST(CsvAvprick, DibsOrderNumberThatBeginsTheHeaderNameIsAHeaderRow)
{
    const ClockGuard clock(Today());
    Engine e;
    QStringList lines = {S(kDibsHeader), S("Order,1.00,24-05-2013 10:15,")};
    Convert(e, lines);
    // The order number Order begins the header name Ordernr, so the line counts as another header.
    // It gives a second opening record and no payment.
    EXPECT_EQ(lines, QStringList({kOpening, kOpening, End("00000000", "000000000000")}));
}

TEST(CsvAvprick, UnreadableAmountStopsTheConversion)
{
    const ClockGuard clock(Today());
    // A letter O in place of a zero and a currency suffix both make the amount unreadable; the
    // error names the order number.
    for (const char* line : {"4711,15O.00,24-05-2013 10:15,", "4711,12 kr,24-05-2013 10:15,"}) {
        Engine e;
        QStringList lines = {S("Titel"), S(kDibsHeader), S(line)};
        try {
            Convert(e, lines);
            FAIL() << line;
        } catch (const platform::Exception& ex) {
            EXPECT_TRUE(ex.message().contains(S("\"4711\""))) << ex.message().toStdString();
        }
        // Detection has removed the title; the rest is the source.
        EXPECT_EQ(lines, QStringList({S(kDibsHeader), S(line)}));
    }
}

TEST(CsvAvprick, AmountTooLargeForItsFieldStopsTheConversion)
{
    const ClockGuard clock(Today());
    // Thirteen digits of öre, and one far beyond the 64-bit range of öre, whose digits
    // once overflowed into an amount that fitted the field.
    for (const char* line : {"4711,10000000000.00,24-05-2013 10:15,", "4711,130000000000000000.00,24-05-2013 10:15,"}) {
        Engine e;
        QStringList lines = {S(kDibsHeader), S(line)};
        try {
            Convert(e, lines);
            FAIL() << line;
        } catch (const platform::Exception&) {
        }
        // Nothing is written back when the amount does not fit.
        EXPECT_EQ(lines, QStringList({S(kDibsHeader), S(line)}));
    }
}

TEST(CsvAvprick, PaymentDateAdjustment)
{
    const ClockGuard clock(Today());
    QStringList dibs = {S(kDibsHeader)};
    // Fifty Dibs lines all dated 24 May 2013, so a date change shows in every record at 0-based
    // column 22.
    for (int i = 1; i <= 50; ++i)
        dibs.append(QStringLiteral("%1,10.00,24-05-2013 10:15,").arg(4700 + i));

    {
        // One date for the whole file, asked for once.
        Engine e;
        int asked = 0;
        Options o;
        o.adjust = true;
        // With no shift the date is asked for once; the answer is used on every line and kept in
        // FDateAdjustment.
        o.ask = [&](TDateTime& d) {
            ++asked;
            d = EncodeDate(2024, 3, 1);
        };
        QStringList lines = dibs;
        Convert(e, lines, o);
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(lines.size(), 52);
        for (int i = 1; i <= 50; ++i)
            EXPECT_EQ(lines[i].mid(22, 6), S("240301"));
        EXPECT_EQ(e.FDateAdjustment.newdate, EncodeDate(2024, 3, 1));
    }
    struct Shift {
        TDateTime displacement;
        const char* date;
    };
    // A shift of 2 moves 24 May to 26 May, and -1 moves it to 23 May. -0.5 also gives 23 May,
    // since 10:15 less twelve hours is 22:15 the day before. None of these asks for a date.
    for (const Shift& s : std::vector<Shift>{{2, "130526"}, {-1, "130523"}, {-0.5, "130523"}}) {
        Engine e;
        Options o;
        o.adjust = true;
        o.displacement = s.displacement;
        o.ask = [](TDateTime&) { FAIL() << "no question when the dates move"; };
        QStringList lines = dibs;
        Convert(e, lines, o);
        for (int i = 1; i <= 50; ++i)
            EXPECT_EQ(lines[i].mid(22, 6), S(s.date)) << s.displacement;
    }
    {
        // Klarna dates are adjusted too.
        Engine e;
        Options o;
        o.adjust = true;
        o.displacement = 2;
        QStringList lines = {S("Ordernummer, Fakturanummer, Belopp, Datum"), S("K, 1, 1.00, 2013-05-24")};
        Convert(e, lines, o);
        // The Klarna date 2013-05-24 plus two days gives 130526.
        EXPECT_EQ(lines[1].mid(22, 6), S("130526"));
    }
}

TEST(CsvAvprick, NoPaymentDateGivenStopsTheConversion)
{
    const ClockGuard clock(Today());
    const QStringList source = {S(kDibsHeader), S("4711,1.00,24-05-2013 10:15,"), S("4712,1.00,24-05-2013 10:15,")};
    struct Case {
        const char* name;
        TAskDateEvent ask;
    };
    // Reset for each case; a case may ask at most once.
    int asked = 0;
    // A declined question leaves the date unset, a null handler cannot ask, and an answer of 0.5
    // is refused. Each of these ends the conversion with the same message.
    const std::vector<Case> cases = {
        {"question declined", [&](TDateTime&) { ++asked; }},
        {"no way to ask", nullptr},
        // A displacement below half a day is none: the date is asked for.
        {"date before the first day", [&](TDateTime& d) { ++asked; d = 0.5; }},
    };
    for (const Case& c : cases) {
        asked = 0;
        Engine e;
        Options o;
        o.adjust = true;
        o.displacement = 0.4;
        o.ask = c.ask;
        QStringList lines = source;
        try {
            Convert(e, lines, o);
            FAIL() << c.name;
        } catch (const platform::Exception& ex) {
            EXPECT_EQ(ex.message(), S("Ingen betalningsdag angavs, så betalningarna kan inte få något datum. "
                                      "Filen har inte behandlats."))
                << c.name;
        }
        EXPECT_LE(asked, 1) << c.name;
        // The source list stays as it was, header included.
        EXPECT_EQ(lines, source) << c.name;
    }
}

TEST(CsvAvprick, DateForms)
{
    struct Case {
        const char* text;
        TDateTime dibs;
        TDateTime klarna;
    };
    // Dibs reads dd-mm-yyyy hh:mm into a date whose year is the last two digits, so 2013 gives
    // year 13. It gives 0 without a time, for an impossible day, or when the year reduces to 0.
    // Klarna takes yyyy-mm-dd with '-' or '/' and rejects a one-digit month or an impossible day.
    const std::vector<Case> cases = {
        {"24-05-2013 10:15", EncodeDate(13, 5, 24), 0},
        {"24-05-2013", 0, 0},
        {"31-02-2013 10:00", 0, 0},
        {"24-05-2000 10:00", 0, 0},  // year number 0
        {"2013-05-24", 0, EncodeDate(2013, 5, 24)},
        {"2013/05/24", 0, EncodeDate(2013, 5, 24)},
        {"2013-5-24", 0, 0},
        {"2013-02-30", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TBankGiroObject::DibsStrToDate(S(c.text)), c.dibs) << c.text;
        EXPECT_EQ(TBankGiroObject::KlarnaStrToDate(S(c.text)), c.klarna) << c.text;
    }
}

TEST(CsvAvprick, ColumnLookupInTheHeader)
{
    struct Case {
        const char* header;
        const char* name;
        char delimiter;
        int index;
    };
    // Matching ignores case and surrounding blanks, needs the whole field (Ordernr. is not
    // Ordernr), and splits only on the given delimiter. An empty field before the name hides it,
    // and an empty field after it does not.
    const std::vector<Case> cases = {
        {"Ordernr,Belopp,Datum", "belopp", ',', 1},
        {" Ordernr , Belopp ", "Belopp", ',', 1},
        {"Ordernr.,Ordernr", "Ordernr", ',', 0},
        {"A,,Datum", "Datum", ',', -1},
        {"A,B", "C", ',', -1},
        {"", "A", ',', -1},
        {"A,B,", "B", ',', 1},
        {"Kontohavare;Insättning;Uttag", "INSÄTTNING", ';', 1},
        {"Kontohavare;Insättning", "Insättning", ',', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBankGiroObject::CsvFieldIndex(S(c.header), S(c.name), QLatin1Char(c.delimiter)), c.index)
            << c.header << " / " << c.name;
}

TEST(CsvAvprick, HeaderOfTheLastFileIsKept)
{
    const ClockGuard clock(Today());
    Engine e;
    QStringList first = {S("Ordernr,Belopp"), S("1,1.00")};
    Convert(e, first);
    EXPECT_EQ(first[1], Payment("991230", "1", "100"));
    // The next file's header has other columns: they are looked up anew.
    QStringList second = {S("Ordernr,x,Belopp"), S("2,x,2.00")};
    Convert(e, second);
    EXPECT_EQ(second[1], Payment("991230", "2", "200"));
    EXPECT_EQ(e.FDibsFields, S("Ordernr,x,Belopp"));
}
