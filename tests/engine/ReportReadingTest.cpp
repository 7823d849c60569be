/*
 * Tests how the engine reads payment reports and exports with FLasInBGCRapport, through Reader, an
 * Engine descendant that notes each overridden reader the dispatcher reaches and keeps what the
 * base readers return approved. Each test composes lines with the report helpers and reads them
 * with Read, which puts log, progress and conversion handlers into one Outcome. It then checks the
 * lines left behind, the log, the references asked for and the records collected. After a
 * completed report read the lines hold only the record AvEnd composes. TestClock replaces the
 * platform clock so that the message pump, and so each progress call, can be moved in time.
 */
#include "platform/Ansi.h"
#include "tests/engine/BankFileTestUtil.h"
#include "foundation/BreatheUnit.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace bgc;
using namespace bankfiletest;
using namespace bankfiletest::report;

namespace {

// The one record a completed read leaves in the lines: code "29", the digits 50501055 from column
// 3, the eight-digit count of payment records read from column 13, and the twelve-column net total
// in öre from column 21. For example, AvEnd("00000003", "000000017475") is three records read with
// 125,50 + 49,25 kr approved.
QString AvEnd(const char* count, const char* total)
{
    return Compose({{1, "29"}, {3, "50501055"}, {13, count}, {21, total}});
}

// Books as a descendant that collects payments does: what the base reader returns
// approved. Every reader the dispatcher reaches is noted.
class Reader : public Engine {
public:
    // Each expected AvEnd in these tests carries the digits of the number set here, so every
    // Reader sets it before it reads.
    Reader() { setBGNo(QStringLiteral("5050-1055")); }

    // Names of the overridden readers in the order they were reached; the dispatch and export
    // tests compare the whole list.
    QStringList calls;
    std::vector<TFInbetalningspostTK82> debits;
    std::vector<TFUtbetalningspostTK32> payouts;

    // The base reader runs first, so status, logging and the conversion handler behave as they do
    // for any Engine.
    TFInbetalningspostTK82 FInbetalning(const QString& Rad) override
    {
        calls << QStringLiteral("FInbetalning");
        TFInbetalningspostTK82 r = TBankGiroObject::FInbetalning(Rad);
        // Only results that are ok and whose tk is at least 10 are kept, so a refused debit never
        // reaches debits; DebitStatuses counts approvals by this vector's size.
        if (r.ok && r.tk >= 10)
            debits.push_back(r);
        return r;
    }
    TFUtbetalningspostTK32 FUtbetalning(const QString& Rad) override
    {
        calls << QStringLiteral("FUtbetalning");
        TFUtbetalningspostTK32 r = TBankGiroObject::FUtbetalning(Rad);
        // Unlike debits there is no tk condition: every ok payout is kept.
        if (r.ok)
            payouts.push_back(r);
        return r;
    }
    // An export reader that meets the end of its data at an empty line.
    TFInbetalningspostTK82 FDibs(const QString& Rad) override
    {
        calls << QStringLiteral("FDibs");
        // inlast set on an empty line ends the read: in ExportsGoToTheirReaders the lines after it
        // never reach FDibs, and the lines end empty with no AvEnd added.
        if (Rad.isEmpty())
            FFSlutpost.inlast = true;
        return {};
    }
    TFInbetalningspostTK82 FKlarna(const QString& Rad) override
    {
        // Like the readers below, this stub only records its name and returns a value-initialized
        // result, so a dispatch test sees which reader was chosen without any parsing.
        calls << QStringLiteral("FKlarna");
        return {};
    }
    TFMedgivandeViaInetbankOppningspostTK51 FOppningspostMedgivInetbank(const QString& Rad) override
    {
        calls << QStringLiteral("FOppningspostMedgivInetbank");
        return {};
    }
    TFMedgivandeViaInetbankTK52 FMedgivInetbankPost1(const QString& Rad) override
    {
        calls << QStringLiteral("FMedgivInetbankPost1");
        return {};
    }
    TFMedgivandeViaInetbankInfoTK53 FMedgivInetbankInfo(const QString& Rad) override
    {
        calls << QStringLiteral("FMedgivInetbankInfo");
        return {};
    }
    TFMedgivandeViaInetbankNamnAdr1TK54 FMedgivInetbankNamnAdr1(const QString& Rad) override
    {
        calls << QStringLiteral("FMedgivInetbankNamnAdr1");
        return {};
    }
    TFMedgivandeViaInetbankNamnAdr2TK55 FMedgivInetbankNamnAdr2(const QString& Rad) override
    {
        calls << QStringLiteral("FMedgivInetbankNamnAdr2");
        return {};
    }
    TFMedgivandeViaInetbankNamnAdr3TK56 FMedgivInetbankNamnAdr3(const QString& Rad) override
    {
        calls << QStringLiteral("FMedgivInetbankNamnAdr3");
        return {};
    }
    TFMedgivandeViaInetbankSlutpostTK59 FSlutpostMedgivInetbank(const QString& Rad) override
    {
        calls << QStringLiteral("FSlutpostMedgivInetbank");
        return {};
    }
};

// One call of the conversion handler: the file type passed and the reference as it arrived, with
// its blanks, before the handler trims it.
struct Asked {
    TAGSrcFileType type;
    QString ref;
};

// What the handlers of one read saw. Nothing clears it between reads, so an Outcome passed to
// several reads keeps adding to its vectors.
struct Outcome {
    std::vector<Logged> log;
    // Pairs of (line, count) as ProgressProc receives them; {4, 6} is the fourth line of six.
    std::vector<std::pair<int, int>> progress;
    std::vector<Asked> asked;
    // The conversion handler's answer; the reference it leaves is the one asked, trimmed.
    TAGConvertResult answer = crInvoice;
    // Called before the trim, so it sees the raw reference; tests use it to look at the engine
    // mid-read or to move the test clock.
    std::function<void(const QString&)> onAsk;  // runs inside the conversion handler
};

// The lambda holds run by reference, so run must outlive every read that uses it.
TAGLogEvent LogInto(Outcome& run)
{
    return [&run](int type, bool update, const QString& msg, const platform::FmtArgs& args) {
        // Every log call these reads make is expected to pass update as false.
        EXPECT_FALSE(update);
        run.log.push_back({type, msg, args});
    };
}

TAGConvertRefNoEvent ConvertInto(Outcome& run)
{
    // Order matters: the call is recorded, then onAsk runs, then the reference is trimmed and the
    // answer set, so an approved record carries "1001" where the handler was asked "1001" and
    // twelve blanks.
    return [&run](TAGSrcFileType type, QString& ref, TAGConvertResult& result) {
        run.asked.push_back({type, ref});
        if (run.onAsk)
            run.onAsk(ref);
        ref = ref.trimmed();
        result = run.answer;
    };
}

// AskForDateProc and the other fields not named stay empty; HandlersAreReplacedAndStay shows that
// an empty field clears any handler the engine held.
void Read(Engine& e, QStringList& lines, Outcome& run)
{
    e.FLasInBGCRapport(lines, {.LogMsgProc = LogInto(run),
                               .ProgressProc =
                                   [&run](int line, int count) {
                                       run.progress.push_back({line, count});
                                   },
                               .ConvertRefNoProc = ConvertInto(run)});
}

// A clock the test moves; the message pump reads it.
class TestClock {
public:
    // The clock closure captures this, so a TestClock must not outlive nor be copied away from the
    // reads that use it; the destructor puts back an empty clock.
    TestClock()
    {
        platform::SetClock([this] { return now; });
        foundation::ResetBreathe();
    }
    ~TestClock() { platform::SetClock({}); }
    // now is a TDateTime in days, so milliseconds are divided by 86 400 000, the milliseconds in a
    // day: 150 ms adds about 0,0000017.
    void advanceMs(double ms) { now += ms / 86400000.0; }
    // Noon of a fixed day, so the few milliseconds any test adds stay within that day.
    double now = platform::EncodeDate(2024, 3, 15) + 0.5;
};

} // namespace

// The fixture holds three debits, the second refused; onAsk checks Dest on every ask while the
// read runs.
TEST(ReportReading, ReportOfThreeDebitsLeavesTheEndRecordAndCollectsTheApproved)
{
    Reader e;
    QStringList lines = platform::LoadLinesFromFile(Fixture("ag_payment_report.txt"));
    Outcome run;
    bool destWhileReading = true;
    // The && keeps the flag false once any ask has seen a null Dest.
    run.onAsk = [&](const QString&) { destWhileReading = destWhileReading && e.Dest != nullptr; };
    Read(e, lines, run);

    // Three payment records read; the total only of the two approved: 125,50 + 49,25.
    EXPECT_EQ(lines, QStringList{AvEnd("00000003", "000000017475")});
    // The file type is chosen from the lines before any record is read.
    EXPECT_EQ(e.Filtyp(), sftAutoGiro);
    EXPECT_TRUE(destWhileReading);
    // Dest is set only for the length of the read and back to null afterwards.
    EXPECT_EQ(e.Dest, nullptr);
    // The opening and end records reach no overridden reader, as RecordDispatcher shows, so only
    // the three debits appear.
    EXPECT_EQ(e.calls, QStringList({"FInbetalning", "FInbetalning", "FInbetalning"}));

    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0].type, 0);
    EXPECT_EQ(run.log[0].text(), S("Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer "
                                   "\"0000000000005002\". Belopp 1 000,00."));

    // Every reference is asked for, the refused payment's too, as read with its blanks.
    ASSERT_EQ(run.asked.size(), 3u);
    EXPECT_EQ(run.asked[0].type, sftAutoGiro);
    // The reference is asked as the record holds it: columns 54-69, sixteen characters with
    // trailing blanks.
    EXPECT_EQ(run.asked[0].ref, S("1001            "));

    ASSERT_EQ(e.debits.size(), 2u);
    // The trimmed reference the handler left, not the sixteen columns asked.
    EXPECT_EQ(e.debits[0].betalningsreferens, S("1001"));  // as the handler left it
    EXPECT_EQ(e.debits[0].refno_status, crInvoice);
    EXPECT_EQ(e.debits[0].belopp, TOre(12550));
    EXPECT_EQ(e.debits[0].forfallodag, platform::EncodeDate(2024, 3, 15));
    EXPECT_EQ(e.debits[1].betalningsreferens, S("1003"));
    EXPECT_EQ(e.debits[1].belopp, TOre(4925));
}

// Status is column 80. Blank and "0" approve; 1 and 2 are logged as type 0, 9 and unknown codes as
// type 2. A refused debit is still counted in antal but adds nothing to total.
TEST(ReportReading, DebitStatuses)
{
    struct Case {
        const char* name;
        QString line;
        bool approved;
        qint64 total;
        int type;  // -1: nothing logged
        const char* text;
    };
    const std::vector<Case> cases = {
        {"blank status", Debit("0000000000004711", "000000015000", "1001", " "), true, 15000, -1, ""},
        {"status 0", Debit("0000000000004711", "000000015000", "1001", "0"), true, 15000, -1, ""},
        {"status 1", Debit("0000000000004711", "000000015000", "1001", "1"), false, 0, 0,
         "Täckning saknas på kontot för betalarnummer \"0000000000004711\", 150,00."},
        {"status 2", Debit("0000000000004711", "000000123450", "1001", "2"), false, 0, 0,
         "Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer \"0000000000004711\". "
         "Belopp 1 234,50."},
        {"status 9", Debit("0000000000004711", "000000000099", "1001", "9"), false, 0, 2,
         "Ingen täckning på kontot för betalarnummer \"0000000000004711\", 0,99. Ytterligare försök kommer att "
         "göras."},
        {"unknown status", Debit("0000000000004711", "000000015000", "1001", "7"), false, 0, 2,
         "Okänd status \"7\", betalarnummer \"0000000000004711\", belopp: 150,00."},
        {"payer number as it stands", Debit("00000000000047AB", "000000015000", "1001", "1"), false, 0, 0,
         "Täckning saknas på kontot för betalarnummer \"00000000000047AB\", 150,00."},
        {"amount of 0 is a payment like any other", Debit("0000000000004711", "000000000000", "1001", " "), true, 0,
         -1, ""},
        {"21 474 836,48 kr", Debit("0000000000004711", "002147483648", "1001", " "), true, 2147483648LL, -1, ""},
        {"largest amount of the columns", Debit("0000000000004711", "999999999999", "1001", " "), true,
         999999999999LL, -1, ""},
        {"refused above 32 bits", Debit("0000000000004711", "002147483648", "1001", "1"), false, 0, 0,
         "Täckning saknas på kontot för betalarnummer \"0000000000004711\", 21474 836,48."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader e;
        // Report builds the current layout when the status is "0" and the old one otherwise, so
        // each status is read in the layout that writes it.
        QStringList lines = Report({c.line});
        Outcome run;
        Read(e, lines, run);
        // antal is 1 for every case, approved or refused.
        EXPECT_EQ(e.FFSlutpost.antal, 1);
        EXPECT_EQ(e.FFSlutpost.total, TOre(c.total));
        EXPECT_EQ(e.debits.size(), c.approved ? 1u : 0u);
        if (c.type < 0) {
            EXPECT_TRUE(run.log.empty());
        } else {
            ASSERT_EQ(run.log.size(), 1u);
            EXPECT_EQ(run.log[0].type, c.type);
            EXPECT_EQ(run.log[0].text(), S(c.text));
        }
    }
}

// Payouts are subtracted: an approved payout of 150,00 kr leaves a total of -15000 öre.
TEST(ReportReading, PayoutStatuses)
{
    struct Case {
        const char* name;
        QString line;
        bool approved;
        qint64 total;
        int type;  // -1: nothing logged
        const char* text;
    };
    const std::vector<Case> cases = {
        {"status 0", Payout("0000000000004711", "000000015000", "2001", "0"), true, -15000, -1, ""},
        {"blank status", Payout("0000000000004711", "000000015000", "2001", " "), true, -15000, -1, ""},
        // The amount keeps the pattern's blank and its minus sign.
        {"status 1", Payout("0000000000004711", "000000015000", "2001", "1"), false, 0, 0,
         "Täckning saknas för \"0000000000004711\", - 150,00."},
        {"status 2", Payout("0000000000004711", "000000123450", "2001", "2"), false, 0, 0,
         "AutoGirokoppling för \"0000000000004711\" saknas. Belopp -1 234,50."},
        {"status 9", Payout("0000000000004711", "000000015000", "2001", "9"), false, 0, 2,
         "Ingen täckning för \"0000000000004711\", - 150,00. Ytterligare försök kommer att göras."},
        // Refused like the others, so it is told like the debit's unknown status.
        {"status 5", Payout("0000000000004711", "000000015000", "2001", "5"), false, 0, 2,
         "Okänd status \"5\", betalarnummer \"0000000000004711\", belopp: - 150,00."},
        {"above 32 bits", Payout("0000000000004711", "002147483648", "2001", " "), true, -2147483648LL, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader e;
        QStringList lines = Report({c.line});
        Outcome run;
        Read(e, lines, run);
        // As with debits, the refused payout is counted but not summed.
        EXPECT_EQ(e.FFSlutpost.antal, 1);
        EXPECT_EQ(e.FFSlutpost.total, TOre(c.total));
        ASSERT_EQ(e.payouts.size(), c.approved ? 1u : 0u);
        if (c.approved) {
            EXPECT_EQ(e.payouts[0].belopp, TOre(c.total));
            EXPECT_EQ(e.payouts[0].refno_status, crInvoice);
            EXPECT_EQ(e.payouts[0].betalningsreferens, S("2001"));
        }
        if (c.type < 0) {
            EXPECT_TRUE(run.log.empty());
        } else {
            ASSERT_EQ(run.log.size(), 1u);
            EXPECT_EQ(run.log[0].type, c.type);
            EXPECT_EQ(run.log[0].text(), S(c.text));
        }
    }
}

// Worked sum: 2 147 483 648 + 2 147 483 648 - 100 = 4 294 967 196 öre; the refused 500 öre adds
// nothing, and the count of 4 includes it. Each debit alone is one above the largest signed 32-bit
// value.
TEST(ReportReading, TotalIsTheNetOfDebitsAndPayoutsInSixtyFourBits)
{
    Reader e;
    QStringList lines = Report({Debit("1", "002147483648", "1", " "), Debit("2", "002147483648", "2", "0"),
                                Payout("3", "000000000100", "3", " "), Debit("4", "000000000500", "4", "1")});
    Outcome run;
    Read(e, lines, run);
    EXPECT_EQ(lines, QStringList{AvEnd("00000004", "004294967196")});

    // Net 100 - 5000 = -4900 öre, written in twelve columns with the zeros left of the minus sign:
    // "0000000-4900".
    Reader refunds;
    lines = Report({Payout("1", "000000005000", "1", " "), Debit("2", "000000000100", "2", " ")});
    // run is reused here; only the lines are checked, so what it gathered earlier does not matter.
    Read(refunds, lines, run);
    EXPECT_EQ(lines, QStringList{AvEnd("00000002", "0000000-4900")});
}

TEST(ReportReading, ReferencesAndTheConversionHandler)
{
    // Without a handler every approved payment keeps crRefNo (and its reference).
    Reader e;
    QStringList lines = Report({Debit("1", "000000010000", "1001", " "), Payout("2", "000000010000", "2001", " ")});
    // With no handler the reference is never trimmed and the status stays crRefNo.
    e.FLasInBGCRapport(lines, {});
    ASSERT_EQ(e.debits.size(), 1u);
    EXPECT_EQ(e.debits[0].refno_status, crRefNo);
    EXPECT_EQ(e.debits[0].betalningsreferens, S("1001            "));
    ASSERT_EQ(e.payouts.size(), 1u);
    EXPECT_EQ(e.payouts[0].refno_status, crRefNo);
    // A debit and a payout of 100,00 kr each net to 0 with a count of 2.
    EXPECT_EQ(lines, QStringList{AvEnd("00000002", "000000000000")});

    // Whatever the handler answers travels with the record.
    for (TAGConvertResult answer : {crNotFound, crOrderNoNoInvoice, crInvoice}) {
        Reader r;
        Outcome answered;
        answered.answer = answer;
        lines = Report({Debit("1", "000000010000", "1001", " ")});
        Read(r, lines, answered);
        ASSERT_EQ(r.debits.size(), 1u);
        EXPECT_EQ(r.debits[0].refno_status, answer);
    }
}

// The dispatcher goes by the first two characters: " 82" is code " 8" and "8" and "" are shorter
// than a code, so none of them reaches a reader, nor do unknown codes or the opening and end
// records.
TEST(ReportReading, RecordDispatcher)
{
    struct Case {
        QString line;
        const char* reader;  // empty: no virtual reader
    };
    const std::vector<Case> cases = {
        {kOpening, ""},
        {New({}).last(), ""},
        {Payout("1", "000000000100", "1", " "), "FUtbetalning"},
        {Debit("1", "000000000100", "1", " "), "FInbetalning"},
        {S("51"), "FOppningspostMedgivInetbank"},
        {S("52"), "FMedgivInetbankPost1"},
        {S("53"), "FMedgivInetbankInfo"},
        {S("54"), "FMedgivInetbankNamnAdr1"},
        {S("55"), "FMedgivInetbankNamnAdr2"},
        {S("56"), "FMedgivInetbankNamnAdr3"},
        {S("59"), "FSlutpostMedgivInetbank"},
        {S(" 82"), ""},  // code " 8"
        {S("8"), ""},
        {S(""), ""},
        {S("XX"), ""},
        {S("00"), ""},
        {S("73"), ""},
        {S("99"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Reader e;
        e.LasRad(c.line);
        EXPECT_EQ(e.calls, *c.reader ? QStringList{S(c.reader)} : QStringList{});
    }
}

TEST(ReportReading, ExportsGoToTheirReaders)
{
    // A Klarna export: every line to the Klarna reader.
    Reader klarna;
    QStringList lines = {S("Ordernummer, Fakturanummer, Belopp, Datum"), S("1, 2, 100.00, 2013-05-24"), S("")};
    Outcome run;
    Read(klarna, lines, run);
    EXPECT_EQ(klarna.Filtyp(), sftKlarna);
    EXPECT_EQ(klarna.calls, QStringList({"FKlarna", "FKlarna", "FKlarna"}));
    EXPECT_EQ(lines, QStringList{AvEnd("00000000", "000000000000")});

    // A Dibs export whose reader meets the end of its data: the lines after it are not
    // read, and no end record is added. The title lines ahead of the header go in
    // detection.
    Reader dibs;
    lines = {S("Transaktioner"), S("Ordernr,Belopp,Debiteringstidpunkt"), S("4711,150.00,24-05-2013 10:15"), S(""),
             S("4712,10.00"), S("4713,10.00")};
    Read(dibs, lines, run);
    EXPECT_EQ(dibs.Filtyp(), sftDibs);
    EXPECT_EQ(dibs.calls, QStringList({"FDibs", "FDibs", "FDibs"}));
    EXPECT_TRUE(lines.isEmpty());

    // Files that are no payment report: nothing is read.
    for (const QString& first : {S("0000000000BGMAX"), S("<?xml version=\"1.0\"?>")}) {
        Reader other;
        lines = {first, Debit("1", "000000000100", "1", " ")};
        Read(other, lines, run);
        EXPECT_NE(other.Filtyp(), sftAutoGiro);
        EXPECT_TRUE(other.calls.isEmpty());
        EXPECT_EQ(lines, QStringList{AvEnd("00000000", "000000000000")});
    }
}

// An export read for booking whose payment has an empty or unreadable amount or date stops
// before its first line reaches a reader, naming the line as the file numbers it (title
// lines included); nothing is booked as 0 or without a date.
TEST(ReportReading, ExportAmountsOrDatesThatCannotBeReadStopTheFile)
{
    const QString dibs = S("Ordernr,Belopp,Tidpunkt för auktorisation");
    const QString klarna = S("Ordernummer, Fakturanummer, Belopp, Datum");
    struct Case {
        const char* name;
        QStringList lines;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"Dibs, an empty amount", {dibs, S("4711,150.00,24-05-2013 10:15"), S("4712,,24-05-2013 10:15")},
         "Beloppet saknas för referens \"4712\" på rad 3. Filen har inte lästs in."},
        {"Dibs, an amount with a letter, below two title lines",
         {S("Transaktioner"), S("Utdrag"), dibs, S("4711,15O.00,24-05-2013 10:15")},
         "Beloppet \"15O.00\" för referens \"4711\" på rad 4 är inget tal. Filen har inte lästs in."},
        {"Dibs, a line without the amount's column", {dibs, S("4711")},
         "Beloppet saknas för referens \"4711\" på rad 2. Filen har inte lästs in."},
        {"Klarna, a blank amount", {klarna, S("K-1, 1001,  , 2013-05-24")},
         "Beloppet saknas för referens \"1001\" på rad 2. Filen har inte lästs in."},
        {"Klarna, two decimal points", {klarna, S("K-1, 1001, 100.00, 2013-05-24"), S("K-2, 1002, 1.000.00, 2013-05-24")},
         "Beloppet \"1.000.00\" för referens \"1002\" på rad 3 är inget tal. Filen har inte lästs in."},
        {"Klarna, a month of one digit", {klarna, S("K-1, 1001, 100.00, 2013-05-24"), S("K-2, 1002, 50.00, 2013-5-25")},
         "Datumet \"2013-5-25\" för referens \"1002\" på rad 3 kan inte läsas. Filen har inte lästs in."},
        {"Klarna, a day that is none", {klarna, S("K-1, 1001, 100.00, 2013-02-30")},
         "Datumet \"2013-02-30\" för referens \"1001\" på rad 2 kan inte läsas. Filen har inte lästs in."},
        {"Dibs, a time stamp too short", {S("Transaktioner"), dibs, S("4711,150.00,24-05-13")},
         "Datumet \"24-05-13\" för referens \"4711\" på rad 3 kan inte läsas. Filen har inte lästs in."},
        {"Dibs, no time stamp", {dibs, S("4711,150.00,")},
         "Datum saknas för referens \"4711\" på rad 2. Filen har inte lästs in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader e;
        QStringList lines = c.lines;
        Outcome run;
        try {
            Read(e, lines, run);
            ADD_FAILURE() << "read";
        } catch (const platform::Exception& ex) {
            EXPECT_EQ(ex.message(), S(c.says));
        }
        // Every case throws before any line reaches a reader, even when earlier payments in the
        // file could be read.
        EXPECT_TRUE(e.calls.isEmpty()) << "no line reached a reader";
        EXPECT_TRUE(e.debits.empty());
    }
    // Found by fuzzing: amounts each within what a file carries whose sum is not once
    // wrapped the total around.
    {
        // A plain Engine is enough here since nothing is collected; each amount alone passes, and
        // only their sum is refused.
        Engine e;
        QStringList lines = {klarna, S("K-1, 1001, 6000000000000000.00, 2013-05-24"),
                             S("K-2, 1002, 6000000000000000.00, 2013-05-24")};
        Outcome run;
        try {
            Read(e, lines, run);
            ADD_FAILURE() << "read";
        } catch (const platform::Exception& ex) {
            EXPECT_EQ(ex.message(), S("Summan av beloppen är större än vad en bankfil kan bära."));
        }
    }
    // What the readers do not book is not judged: a Klarna payment without invoice number
    // (its reader warns), lines after the end of a Dibs export's data.
    for (QStringList lines : {QStringList{klarna, S("K-1, , , 2013-05-24")},
                              QStringList{dibs, S("4711,1.00,24-05-2013 10:15"), S(""), S("4712,,")}}) {
        Reader e;
        Outcome run;
        EXPECT_NO_THROW(Read(e, lines, run));
    }
}

TEST(ReportReading, HandlersAreReplacedAndStay)
{
    TestClock clock;  // no progress: the clock stands still
    Reader e;
    int oldCalls = 0;
    e.setOnLogMsg([&](int, bool, const QString&, const platform::FmtArgs&) { ++oldCalls; });
    e.setOnConvertRefNo([&](TAGSrcFileType, QString&, TAGConvertResult&) { ++oldCalls; });
    e.setOnProgress([&](int, int) { ++oldCalls; });
    e.setOnAskForDate([&](TDateTime&) { ++oldCalls; });

    int newCalls = 0;
    QStringList lines = Report({Debit("1", "000000000100", "1", "1")});
    // AskForDateProc is set but never called during this read; newCalls counts only the two calls
    // the refused debit causes.
    e.FLasInBGCRapport(lines, {.AdjustPayDate = true,
                               .AdjustPayDateWith = 3,
                               .AskForDateProc = [&](TDateTime&) { ++newCalls; },
                               .LogMsgProc = [&](int, bool, const QString&, const platform::FmtArgs&) { ++newCalls; },
                               .ProgressProc = [&](int, int) { ++newCalls; },
                               .ConvertRefNoProc = [&](TAGSrcFileType, QString&, TAGConvertResult&) { ++newCalls; }});
    // The handlers set earlier are replaced, not chained: none of them runs.
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 2);  // the reference and the refusal
    EXPECT_TRUE(e.FDateAdjustment.adjust);
    EXPECT_EQ(e.FDateAdjustment.displacement, 3);
    EXPECT_EQ(e.FDateAdjustment.newdate, 0);

    // The handlers given to the read stay on the engine afterwards: calling each getter once
    // raises newCalls from 2 to 6.
    TDateTime d = 0;
    QString ref;
    TAGConvertResult res = crRefNo;
    e.OnLogMsg()(kLogError, false, QString(), {});
    e.OnConvertRefNo()(sftAutoGiro, ref, res);
    e.OnProgress()(1, 1);
    e.OnAskForDate()(d);
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 6);

    // Handlers not given are cleared.
    lines = Report({Debit("1", "000000000100", "1", "1")});
    // An empty options struct clears all four handlers.
    e.FLasInBGCRapport(lines, {});
    EXPECT_FALSE(e.OnLogMsg());
    EXPECT_FALSE(e.OnConvertRefNo());
    EXPECT_FALSE(e.OnProgress());
    EXPECT_FALSE(e.OnAskForDate());
}

// The second read's AvEnd counts 2 payments of 200 + 300 = 500 öre, not 3 and 600, while debits
// keeps all three collected.
TEST(ReportReading, AReadStartsItsCountersAfreshButKeepsTheCollectedPayments)
{
    Reader e;
    Outcome run;
    QStringList lines = Report({Debit("1", "000000000100", "1", " ")});
    Read(e, lines, run);
    lines = Report({Debit("2", "000000000200", "2", " "), Debit("3", "000000000300", "3", " ")});
    Read(e, lines, run);
    EXPECT_EQ(lines, QStringList{AvEnd("00000002", "000000000500")});
    EXPECT_EQ(e.debits.size(), 3u);
}

TEST(ReportReading, AnExceptionLeavesTheLinesAsTheyWere)
{
    const QStringList source = Report({Debit("1", "000000000100", "1", " "), Debit("2", "000000000200", "2", "1"),
                                       Debit("3", "000000000300", "THROW", " ")});
    struct Case {
        const char* name;
        std::function<void(Reader&, QStringList&)> read;
        const char* message;
        size_t collected;
    };
    const auto raise = [] { throw platform::Exception(S("avbruten")); };
    // Collected counts follow from where each handler throws: the conversion and log handlers
    // throw after the first debit is kept, and the progress handler at the first line, before any.
    const std::vector<Case> cases = {
        {"conversion handler",
         [&](Reader& e, QStringList& lines) {
             e.FLasInBGCRapport(lines, {.ConvertRefNoProc = [&](TAGSrcFileType, QString& ref, TAGConvertResult&) {
                                    if (ref.startsWith(S("THROW")))
                                        raise();
                                }});
         },
         "avbruten", 1},
        {"log handler",
         [&](Reader& e, QStringList& lines) {
             e.FLasInBGCRapport(lines,
                                {.LogMsgProc = [&](int, bool, const QString&, const platform::FmtArgs&) { raise(); }});
         },
         "avbruten", 1},
        {"progress handler",
         [&](Reader& e, QStringList& lines) {
             // The clock lives inside the lambda, so its destructor puts back the platform clock
             // even as the exception unwinds; the 200 ms make the pump run at once.
             TestClock clock;
             clock.advanceMs(200);
             e.FLasInBGCRapport(lines, {.ProgressProc = [&](int, int) { raise(); }});
         },
         "avbruten", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader e;
        QStringList lines = source;
        try {
            c.read(e, lines);
            ADD_FAILURE() << "no exception";
        } catch (const platform::Exception& ex) {
            EXPECT_EQ(ex.message(), S(c.message));
        }
        // After an exception the lines compare equal to the source, not to an AvEnd.
        EXPECT_EQ(lines, source);
        EXPECT_EQ(e.Dest, nullptr);
        // What was collected before stays collected.
        EXPECT_EQ(e.debits.size(), c.collected);
    }

    // A Handelsbanken export is no payment report: its first line refuses it.
    Reader e;
    // A semicolon-separated bank export is refused by its first line with its own message, and
    // neither the lines nor Dest change.
    QStringList lines = {S("Kontohavare;Konto;BIC/IBAN;Valuta;Bokföringsdag;Insättning"), S("x;y")};
    const QStringList before = lines;
    try {
        e.FLasInBGCRapport(lines, {});
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& ex) {
        EXPECT_EQ(ex.message(), S("Hantering av Handelsbankens filer är inte komplett."));
    }
    EXPECT_EQ(lines, before);
    EXPECT_EQ(e.Dest, nullptr);
}

TEST(ReportReading, ProgressOnlyWhereTheMessagePumpRan)
{
    const QStringList source = Report({Debit("1", "000000000100", "1", " "), Debit("2", "000000000100", "SLOW", " "),
                                       Debit("3", "000000000100", "3", " "), Debit("4", "000000000100", "4", " ")});

    // A clock that stands still: the pump never runs, so no progress.
    {
        // With no time passing, the pump never runs and ProgressProc is never called.
        TestClock clock;
        Reader e;
        QStringList lines = source;
        Outcome run;
        Read(e, lines, run);
        EXPECT_TRUE(run.progress.empty());
    }

    // 150 ms pass while the third line is read: the pump runs at the fourth, and the
    // progress tells that line of six.
    {
        TestClock clock;
        Reader e;
        QStringList lines = source;
        Outcome run;
        run.onAsk = [&](const QString& ref) {
            if (ref.startsWith(S("SLOW")))
                clock.advanceMs(150);
        };
        Read(e, lines, run);
        EXPECT_EQ(run.progress, (std::vector<std::pair<int, int>>{{4, 6}}));
    }

    // Time spent before the read: the pump runs at the first line, then not again.
    {
        TestClock clock;
        clock.advanceMs(101);
        Reader e;
        QStringList lines = source;
        Outcome run;
        Read(e, lines, run);
        EXPECT_EQ(run.progress, (std::vector<std::pair<int, int>>{{1, 6}}));
    }
}

TEST(ReportReading, HundredThousandRecords)
{
    constexpr int n = 100000;
    QStringList records;
    records.reserve(n);
    const QString approved = Debit("0000000000004711", "000001234567", "1001", " ");
    const QString refused = Debit("0000000000004711", "000000000100", "1001", "1");
    // i % 100 == 99 refuses every hundredth record: 1 000 refused and 99 000 approved. With no
    // status "0", Report writes the old layout.
    for (int i = 0; i < n; ++i)
        records << (i % 100 == 99 ? refused : approved);
    QStringList lines = Report(records);

    Reader e;
    Outcome run;
    // No progress handler is given, so the pump's timing plays no part here.
    e.FLasInBGCRapport(lines, {.LogMsgProc = LogInto(run), .ConvertRefNoProc = ConvertInto(run)});
    // 99 000 approved of 12 345,67 kr: beyond 32 bits many times over.
    EXPECT_EQ(lines, QStringList{AvEnd("00100000", "122222133000")});
    // The worked total: 99 000 × 1 234 567 öre = 122 222 133 000, while the count of 100 000
    // includes the refused debits.
    EXPECT_EQ(e.debits.size(), size_t(n - n / 100));
    // One log entry for each refused debit and none for the approved.
    EXPECT_EQ(run.log.size(), size_t(n / 100));
}
