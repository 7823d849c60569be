/*
 * Checks that ConvertToAvprick rewrites a payment report, in place, into reconciliation records.
 * The output is an opening record, one payment record for each approved entry or payout, and an
 * end record. The end record counts every payment record read but totals only the converted ones.
 * Expected records are built with Compose at fixed 1-based columns. Convert routes the engine's
 * log and progress callbacks into an Outcome, so a test can check what was reported. Most cases
 * use a fresh Engine; the handler and progress tests reuse one engine to see what a call leaves
 * behind.
 */
#include "platform/Ansi.h"
#include "tests/engine/BankFileTestUtil.h"
#include "foundation/BreatheUnit.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bgc;
using namespace bankfiletest;
using namespace bankfiletest::report;

namespace {

// The reconciliation records the report of the fixture converts to.
const QString kAvOpening = Compose({{1, "11"}, {3, "0050501055"}, {13, "240315"}, {19, "BLANKETTBETALNINGAR"}, {47, "4"}});

// Expected payment record: the receiving bankgiro padded to ten digits at column 3, the payer
// number at 13, the report date at 23, the reference at 29 and the öre amount at 54. The sign at
// 66 is blank for money in and '-' for an amount subtracted from the total.
QString AvPayment(const char* payer, const char* ref, const char* ore, const char* sign)
{
    return Compose({{1, "01"}, {3, "0050501055"}, {13, payer}, {23, "240315"}, {29, ref}, {54, ore}, {66, sign}});
}

// Expected end record: the bankgiro as passed to the conversion with its dash removed, an
// eight-digit count of payment records read, and the twelve-character öre total.
QString AvEnd(const char* bg, const char* count, const char* total)
{
    return Compose({{1, "29"}, {3, bg}, {13, count}, {21, total}});
}

// What one conversion reported: each log call as type, message and format arguments, and each
// progress call as a (line, count) pair in call order.
struct Outcome {
    std::vector<Logged> log;
    std::vector<std::pair<int, int>> progress;
};

// The lines are both the input report and, after a successful call, the converted output. The
// default bankgiro is written with a dash, which the end record drops.
void Convert(Engine& e, QStringList& lines, Outcome& run, const QString& bg = QStringLiteral("5050-1055"))
{
    // Only the log and progress handlers are set, so reference conversion and date questions have
    // no handler here.
    e.ConvertToAvprick(lines, bg,
                       {.LogMsgProc =
                            [&run](int type, bool, const QString& msg, const platform::FmtArgs& args) {
                                run.log.push_back({type, msg, args});
                            },
                        .ProgressProc =
                            [&run](int line, int count) {
                                run.progress.push_back({line, count});
                            }});
}

} // namespace

TEST(Avprick, PaymentReportConvertsRecordByRecord)
{
    Engine e;
    QStringList lines = platform::LoadLinesFromFile(Fixture("ag_report.txt"));
    Outcome run;
    Convert(e, lines, run);

    // The refused payer 4713 has no record here, though it is logged below.
    const QStringList expected = {
        kAvOpening,
        AvPayment("0000004711", "1001", "000000015000", " "),
        AvPayment("0000004712", "1002", "000000002550", " "),  // status 0 is approved too
        AvPayment("0000004714", "2001", "000000001000", "-"),
        // Four payment records read, the refused one included; the total only of the
        // converted: 150,00 + 25,50 - 10,00.
        AvEnd("50501055", "00000004", "000000016550"),
    };
    // The report lines are replaced wholesale, so comparing the whole list shows that no report
    // line survives.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(e.Filtyp(), sftAutoGiro);
    // Dest is back to null once the call returns.
    EXPECT_EQ(e.Dest, nullptr);
    // The engine keeps the end record's figures: count 4 and total 15000 + 2550 - 1000 = 16550
    // öre.
    EXPECT_EQ(e.FFSlutpost.antal, 4);
    EXPECT_EQ(e.FFSlutpost.total, TOre(16550));
    // The opening record takes the bankgiro from the report, padded to ten digits.
    EXPECT_EQ(e.FFOppningspost.mottagarensbg, S("0050501055"));

    // Only the refusal is logged; approved entries and payouts produce no message.
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0].type, 0);
    EXPECT_EQ(run.log[0].text(), S("Täckning saknas på kontot för betalarnummer \"4713\", 150,00."));
}

TEST(Avprick, LineEndingsAndByteOrderMarkDoNotMatter)
{
    QStringList reference = platform::LoadLinesFromFile(Fixture("ag_report.txt"));
    Engine e;
    Outcome run;
    Convert(e, reference, run);
    // Each variant is converted by its own engine, so nothing from the reference run carries over
    // into the comparison.
    for (const char* file : {"ag_report_lf.txt", "ag_report_bom.txt"}) {
        QStringList lines = platform::LoadLinesFromFile(Fixture(file));
        Engine other;
        Outcome r;
        Convert(other, lines, r);
        EXPECT_EQ(lines, reference) << file;
    }
}

TEST(Avprick, RefusedPaymentsAreLoggedAndCountedButNotConverted)
{
    struct Case {
        QString line;
        int type;  // -1: nothing logged
        const char* text;
    };
    // One refused line per case: status 1 (no cover), 2 (no mandate) and 9 (retry to come), a
    // refused payout, an unknown status 7, and a payer number with letters, which the message
    // shows as 0. No cover, no mandate and the refused payout log type 0; retry and unknown status
    // log type 2.
    const std::vector<Case> cases = {
        {Debit("0000000000004711", "000000015000", "1", "1"), 0,
         "Täckning saknas på kontot för betalarnummer \"4711\", 150,00."},
        {Debit("0000000000004711", "000000015050", "1", "2"), 0,
         "Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer \"4711\". Belopp 150,50."},
        {Debit("0000000000004711", "000000000099", "1", "9"), 2,
         "Ingen täckning på kontot för betalarnummer \"4711\", 0,99. Ytterligare försök kommer att göras."},
        {Payout("0000000000004711", "000000001000", "1", "1"), 0,
         "Täckning saknas på kontot för betalarnummer \"4711\", 10,00."},
        {Debit("0000000000004711", "000000015000", "1", "7"), 2,
         "Okänd status \"7\", betalarnummer \"4711\", belopp: 150,00."},
        {Debit("00000000000047AB", "000000015000", "1", "1"), 0,
         "Täckning saknas på kontot för betalarnummer \"0\", 150,00."},
    };
    for (const Case& c : cases) {
        Engine e;
        QStringList lines = Report({c.line});
        Outcome run;
        Convert(e, lines, run);
        // A refused line gives no payment record, yet the end record counts it: count 1, total
        // zero.
        EXPECT_EQ(lines, QStringList({kAvOpening, AvEnd("50501055", "00000001", "000000000000")})) << c.text;
        ASSERT_EQ(run.log.size(), 1u) << c.text;
        EXPECT_EQ(run.log[0].type, c.type);
        EXPECT_EQ(run.log[0].text(), S(c.text));
    }

    // Without a log handler the refusal is silent and the conversion the same.
    Engine e;
    QStringList lines = Report({Debit("0000000000004711", "000000015000", "1", "1")});
    // The bankgiro is given here without a dash, and the output is still just the opening and end
    // records.
    e.ConvertToAvprick(lines, QStringLiteral("50501055"), {});
    EXPECT_EQ(lines.size(), 2);
}

TEST(Avprick, FieldsOfThePaymentRecord)
{
    struct Case {
        const char* name;
        QString line;
        QString record;
    };
    // The payer number keeps its first ten significant digits, and an unparsable one becomes ten
    // zeros. A sixteen-character reference is copied whole, and an amount above 2^31-1 öre passes
    // through unchanged.
    const std::vector<Case> cases = {
        {"payer number of twelve significant digits keeps its first ten",
         Debit("0000123456789012", "000000010000", "R", " "), AvPayment("1234567890", "R", "000000010000", " ")},
        {"payer number that is no number", Debit("ABC", "000000010000", "R", " "),
         AvPayment("0000000000", "R", "000000010000", " ")},
        {"sixteen-character reference",
         Debit("0000000000000001", "000000010000", "ABCDEFGHIJKLMNOP", " "),
         AvPayment("0000000001", "ABCDEFGHIJKLMNOP", "000000010000", " ")},
        {"amounts beyond the 32-bit range", Debit("0000000000000001", "999999999999", "R", " "),
         AvPayment("0000000001", "R", "999999999999", " ")},
    };
    for (const Case& c : cases) {
        Engine e;
        QStringList lines = Report({c.line});
        Outcome run;
        Convert(e, lines, run);
        // Opening record, the single payment record and end record; index 1 is the payment.
        ASSERT_EQ(lines.size(), 3) << c.name;
        EXPECT_EQ(lines[1], c.record) << c.name;
    }
}

TEST(Avprick, EndRecordTotals)
{
    struct Case {
        const char* name;
        QStringList lines;
        QString end;
    };
    // The first case sums 2 × 2147483648 = 4294967296 öre, which is beyond 32 bits. The second
    // gives 100 - 5100 = -5000 öre, right-aligned with the minus after the leading zeros. With no
    // entries, count and total are all zeros.
    const std::vector<Case> cases = {
        {"21 474 836,48 kr and more", {Debit("1", "002147483648", "R", " "), Debit("1", "002147483648", "R", " ")},
         AvEnd("50501055", "00000002", "004294967296")},
        {"payouts exceeding debits leave a negative total, zeros ahead of the minus",
         {Debit("1", "000000000100", "R", " "), Payout("1", "000000005100", "R", " ")},
         AvEnd("50501055", "00000002", "0000000-5000")},
        {"no payment at all", {}, AvEnd("50501055", "00000000", "000000000000")},
    };
    for (const Case& c : cases) {
        Engine e;
        QStringList lines = Report(c.lines);
        Outcome run;
        Convert(e, lines, run);
        EXPECT_EQ(lines.last(), c.end) << c.name;
    }
}

// The opening record is read at the columns of its own layout: in the current one the
// date stands in columns 25-32 and the bankgiro number in 71-80.
TEST(Avprick, OpeningRecordKeepsTheReportsBankgiroAndTheEndRecordTheCallers)
{
    QStringList reports[] = {New({}), Old({})};
    // The same report bankgiro is written into each layout at its own 0-based offset: 70 in the
    // current layout and 68 in the older one.
    reports[0][0].replace(70, 10, S("0099999999"));
    reports[1][0].replace(68, 10, S("0099999999"));
    for (const QStringList& report : reports) {
        SCOPED_TRACE(report[0].toStdString());
        Engine e;
        // A currency set on the engine appears in the opening record at column 60.
        e.setValuta(QStringLiteral("SEK"));
        QStringList lines = report;
        Outcome run;
        // The caller's bankgiro differs from the report's, so the expected lines show which record
        // takes which.
        Convert(e, lines, run, QStringLiteral("123-4567"));
        EXPECT_EQ(lines, QStringList({Compose({{1, "11"}, {3, "0099999999"}, {13, "240315"},
                                               {19, "BLANKETTBETALNINGAR"}, {47, "4"}, {60, "SEK"}}),
                                      AvEnd("1234567", "00000000", "000000000000")}));
        // BGNo keeps the caller's number without the dash.
        EXPECT_EQ(e.BGNo(), S("1234567"));
    }
}

TEST(Avprick, UnreadableAmountOfAnApprovedPaymentStopsTheConversion)
{
    // Blanks, trailing letters, a decimal form and a negative amount are rejected for an approved
    // payment. The nine-digit amount is paired with a line cut to 40 characters.
    for (const char* amount : {"            ", "0000001500XX", "000000015", "+1.5", "-00000300000"}) {
        Engine e;
        QStringList lines = Old({Debit("0000000000004711", amount, "1", " ")});
        if (std::string(amount) == "000000015")
            lines[1] = lines[1].left(40);  // a cut line
        const QStringList source = lines;
        Outcome run;
        try {
            Convert(e, lines, run);
            FAIL() << amount;
        } catch (const platform::Exception& ex) {
            EXPECT_TRUE(ex.message().startsWith(S("Posten på rad 2 "))) << ex.message().toStdString();
            EXPECT_TRUE(ex.message().contains(S("\"0000000000004711\") kan inte läsas")));
            EXPECT_TRUE(ex.message().endsWith(S("Filen har inte konverterats.")));
        }
        // On failure the caller's lines are untouched and Dest is null, so a failed conversion
        // changes nothing.
        EXPECT_EQ(lines, source) << "the source stays as it was";
        EXPECT_EQ(e.Dest, nullptr);
    }
}

TEST(Avprick, OtherFileTypesGiveALoneEndRecord)
{
    // None of these formats yields an opening or payment record, so only a zero end record for the
    // caller's bankgiro remains.
    for (const char* file : {"bgmax.txt", "totalin.txt", "avprick.txt", "mandates.xml"}) {
        Engine e;
        QStringList lines = platform::LoadLinesFromFile(Fixture(file));
        Outcome run;
        Convert(e, lines, run);
        EXPECT_EQ(lines, QStringList({AvEnd("50501055", "00000000", "000000000000")})) << file;
    }
}

TEST(Avprick, HandlersStayReplacedAfterTheCall)
{
    Engine e;
    // The old handlers count every call, so any call to them would show that they ran alongside
    // the passed ones instead of being replaced.
    int oldCalls = 0;
    e.setOnLogMsg([&](int, bool, const QString&, const platform::FmtArgs&) { ++oldCalls; });
    e.setOnProgress([&](int, int) { ++oldCalls; });
    e.setOnAskForDate([&](platform::TDateTime&) { ++oldCalls; });
    e.setOnConvertRefNo([&](TAGSrcFileType, QString&, TAGConvertResult&) { ++oldCalls; });

    int logCalls = 0;
    QStringList lines = Report({Debit("1", "000000000100", "R", "1")});
    // All four handlers are passed; the refused debit with status 1 triggers exactly one log call.
    e.ConvertToAvprick(lines, QStringLiteral("1"),
                       {.AskForDateProc = [](platform::TDateTime& d) { d = 1; },
                        .LogMsgProc = [&](TAGLogType, bool, const QString&, const platform::FmtArgs&) { ++logCalls; },
                        .ProgressProc = [](int, int) {},
                        .ConvertRefNoProc = [](TAGSrcFileType, QString&, TAGConvertResult&) {}});
    EXPECT_EQ(logCalls, 1);
    EXPECT_EQ(oldCalls, 0);
    ASSERT_TRUE(e.OnLogMsg());
    // Calling the engine's own handler reaches the passed lambda, so the handler stays installed
    // after the call returns.
    e.OnLogMsg()(kLogError, false, QString(), {});
    EXPECT_EQ(logCalls, 2) << "the passed handler is the engine's own now";
    EXPECT_TRUE(e.OnProgress());
    EXPECT_TRUE(e.OnAskForDate());
    EXPECT_TRUE(e.OnConvertRefNo());

    // Handlers not given leave the events unassigned, also after an earlier call.
    lines = Report({});
    // An empty handler set clears every handler, including those the previous call installed.
    e.ConvertToAvprick(lines, QStringLiteral("1"), {});
    EXPECT_FALSE(e.OnLogMsg());
    EXPECT_FALSE(e.OnProgress());
    EXPECT_FALSE(e.OnAskForDate());
    EXPECT_FALSE(e.OnConvertRefNo());
}

TEST(Avprick, ConvertedLinesPassThroughTheApplicationsHandler)
{
    Engine e;
    int calls = 0;
    // The application's handler sees the converted records before they replace the source, and its
    // edits are what the caller gets back.
    e.setOnConvertedToAvprick([&](TBankGiroObject* sender, QStringList& converted) {
        ++calls;
        EXPECT_EQ(sender, &e);
        ASSERT_EQ(converted.size(), 3);
        converted[1] = QStringLiteral("ändrad");
    });
    QStringList lines = Report({Debit("1", "000000000100", "R", " ")});
    Outcome run;
    Convert(e, lines, run);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lines[1], QStringLiteral("ändrad"));

    // A handler that raises leaves the source lines.
    e.setOnConvertedToAvprick([](TBankGiroObject*, QStringList&) { throw platform::Exception(QStringLiteral("x")); });
    lines = Report({});
    // The exception passes out of the conversion; lines keep the unconverted report and Dest is
    // null.
    EXPECT_THROW(Convert(e, lines, run), platform::Exception);
    EXPECT_EQ(lines, Report({}));
    EXPECT_EQ(e.Dest, nullptr);
}

TEST(Avprick, ProgressIsReportedOnlyWhenThePumpRan)
{
    Engine e;
    QStringList records;
    // Twenty debits plus the opening and end lines make 22 lines, so progress runs from (1, 22) to
    // (22, 22).
    for (int i = 0; i < 20; ++i)
        records.append(Debit("1", "000000000100", "R", " "));
    QStringList lines = Report(records);
    // A clock that moves a second per reading makes the pump run at every line.
    double now = platform::EncodeDate(2024, 3, 15);
    platform::SetClock([&now] { return now += 1.0 / 86400.0; });
    foundation::ResetBreathe();
    Outcome run;
    Convert(e, lines, run);
    // An empty clock function undoes the override, as ClockGuard's destructor does.
    platform::SetClock({});
    ASSERT_EQ(run.progress.size(), 22u);
    EXPECT_EQ(run.progress.front(), std::make_pair(1, 22));
    EXPECT_EQ(run.progress.back(), std::make_pair(22, 22));

    // A clock that stands still never lets it run again.
    const ClockGuard still(platform::EncodeDate(2024, 3, 16));
    lines = Report({Debit("1", "000000000100", "R", " "), Debit("1", "000000000100", "R", " ")});
    Outcome quiet;
    Convert(e, lines, quiet);
    // The bound allows one report for a frozen clock rather than requiring none.
    EXPECT_LE(quiet.progress.size(), 1u);
}
