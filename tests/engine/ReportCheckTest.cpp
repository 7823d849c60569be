// A payment report judged as Bankgirot wrote it before anything of it is read or
// converted: its layout told by the opening record, its sections and end record compared
// with its records, records that cannot be read or are not booked told by line number, and
// files that are no payment report refused.
#include "platform/Ansi.h"
#include "platform/SysUtils.h"
#include "tests/engine/BankFileTestUtil.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace bgc;
using namespace bankfiletest;
using namespace bankfiletest::report;

namespace {

// What a read or a conversion of the lines did.
struct Result {
    std::optional<QString> error;  // the exception's message
    std::vector<Logged> log;
    QStringList lines;             // afterwards
    int collected = 0;             // approved payments a booking engine would collect
};

class Collector : public Engine {
public:
    int collected = 0;
    TFInbetalningspostTK82 FInbetalning(const QString& Rad) override
    {
        TFInbetalningspostTK82 r = TBankGiroObject::FInbetalning(Rad);
        collected += r.ok;
        return r;
    }
    TFUtbetalningspostTK32 FUtbetalning(const QString& Rad) override
    {
        TFUtbetalningspostTK32 r = TBankGiroObject::FUtbetalning(Rad);
        collected += r.ok;
        return r;
    }
};

Result Process(const QStringList& lines, bool convert)
{
    Collector e;
    Result run;
    run.lines = lines;
    const TAGLogEvent log = [&run](int type, bool, const QString& msg, const platform::FmtArgs& args) {
        run.log.push_back({type, msg, args});
    };
    const TAGConvertRefNoEvent ref = [](TAGSrcFileType, QString& r, TAGConvertResult& result) {
        r = r.trimmed();
        result = crInvoice;
    };
    try {
        if (convert)
            e.ConvertToAvprick(run.lines, QStringLiteral("5050-1055"), {.LogMsgProc = log, .ConvertRefNoProc = ref});
        else
            e.FLasInBGCRapport(run.lines, {.LogMsgProc = log, .ConvertRefNoProc = ref});
    } catch (const platform::Exception& ex) {
        run.error = ex.message();
    }
    run.collected = e.collected;
    return run;
}

QStringList Load(const char* fixture) { return platform::LoadLinesFromFile(Fixture(fixture)); }

QStringList Without(QStringList lines, qsizetype index)
{
    lines.removeAt(index);
    return lines;
}

QStringList Replaced(QStringList lines, qsizetype index, const QString& line)
{
    lines[index] = line;
    return lines;
}

} // namespace

// A record deleted, a section or end record that does not add up, two reports joined, a
// report cut before its end: the file stops before a payment is collected or a line
// converted, and the message names what differs.
TEST(ReportCheck, ReportsThatDoNotAddUpStopBeforeAnythingIsRead)
{
    const QStringList neu = Load("ag_report.txt");
    const QStringList old = Load("ag_report_old.txt");
    struct Case {
        const char* name;
        QStringList lines;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"current layout, an approved debit deleted", Without(neu, 2),
         "Avsnittet på rad 2 (transaktionskod 15) anger 2 betalningar på 175,50 kr, men avsnittets poster är 1 "
         "betalningar på 25,50 kr."},
        {"current layout, the payout section's figures changed",
         Replaced(neu, 5, Section("16", 2000, 1)),
         "Avsnittet på rad 6 (transaktionskod 16) anger 1 betalningar på 20,00 kr, men avsnittets poster är 1 "
         "betalningar på 10,00 kr."},
        {"current layout, a whole section deleted", Without(Without(neu, 6), 5),
         "Slutposten på rad 6 stämmer inte med filens poster: uttagsavsnitt (16) 1 enligt slutposten, 0 i filen; "
         "utbetalningar (32) 1 enligt slutposten, 0 i filen."},
        {"old layout, a refused debit deleted", Without(old, 3),
         "Slutposten på rad 5 stämmer inte med filens poster: inbetalningar (82) 3 enligt slutposten, 2 i filen; "
         "summa inbetalningar 325,50 enligt slutposten, 175,50 i filen."},
        {"old layout, a payout deleted", Without(old, 4),
         "Slutposten på rad 5 stämmer inte med filens poster: utbetalningar (32) 1 enligt slutposten, 0 i filen; "
         "summa utbetalningar 10,00 enligt slutposten, 0,00 i filen."},
        {"two reports joined", neu + old,
         "Filen fortsätter på rad 9 efter slutposten på rad 8. Varje rapport ska läsas från en egen fil."},
        {"a report cut before its end record", neu.mid(0, 7),
         "Rapporten saknar slutpost (transaktionskod 09) och kan vara avkortad."},
        {"a second opening before the end record", neu.mid(0, 4) + old,
         "Filen har en ny öppningspost på rad 5 innan rapporten som börjar på rad 1 har sin slutpost. Varje "
         "rapport ska läsas från en egen fil."},
        {"a debit outside a deposit section", Without(neu, 1),
         "Posten på rad 2 (transaktionskod 82) står inte i ett avsnitt med transaktionskod 15."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool convert : {false, true}) {
            const Result run = Process(c.lines, convert);
            ASSERT_TRUE(run.error.has_value()) << convert;
            EXPECT_EQ(*run.error, S(c.says) + (convert ? S(" Filen har inte konverterats.")
                                                      : S(" Filen har inte lästs in.")));
            EXPECT_EQ(run.collected, 0);
            EXPECT_EQ(run.lines, c.lines) << "the lines stay as they were";
        }
    }
    // Blank lines after the end record are an editor's, not a second report.
    for (const QStringList& report : {neu, old}) {
        const Result run = Process(report + QStringList{QString(), S("   "), S("\x1a")}, false);
        EXPECT_FALSE(run.error.has_value()) << run.error.value_or(QString()).toStdString();
        EXPECT_EQ(run.collected, 3);
    }
}

// Whether the current layout's end record counts the stopped debits among its records or
// not, the report is read; the sections' sums still catch a paid record that is missing.
TEST(ReportCheck, TheEndRecordMayCountTheStoppedPaymentsOrNot)
{
    const QStringList neu = Load("ag_report.txt");   // two paid debits and one stopped
    QString countsAll = neu.last();
    countsAll.replace(20, 12, S("000000000003"));
    const QStringList reports[] = {neu, Replaced(neu, neu.size() - 1, countsAll)};
    for (const QStringList& report : reports) {
        const Result run = Process(report, false);
        EXPECT_FALSE(run.error.has_value()) << run.error.value_or(QString()).toStdString();
        EXPECT_EQ(run.collected, 3);
    }
    QString countsMore = neu.last();
    countsMore.replace(20, 12, S("000000000004"));
    const Result run = Process(Replaced(neu, neu.size() - 1, countsMore), false);
    ASSERT_TRUE(run.error.has_value());
    EXPECT_TRUE(run.error->contains(S("inbetalningar (82) 4 enligt slutposten, 2 i filen"))) << run.error->toStdString();
}

// An old-layout report whose end record sums the debits in columns 57-68: every status,
// a payout, figures that agree. It is converted, and read with only the approved collected.
TEST(ReportCheck, AnOldLayoutReportWithEveryStatusAgreesWithItsEndRecord)
{
    const QStringList old = Load("ag_report_old_statuses.txt");
    const Result converted = Process(old, true);
    ASSERT_FALSE(converted.error.has_value()) << converted.error->toStdString();
    const Result read = Process(old, false);
    ASSERT_FALSE(read.error.has_value()) << read.error->toStdString();
    EXPECT_EQ(read.collected, 2) << "the debit of status 0 and the payout";
    QStringList refused;
    for (const Logged& l : read.log)
        refused << l.text();
    EXPECT_EQ(refused, (QStringList{
                           S("Täckning saknas på kontot för betalarnummer \"0000000000006002\", 300,00."),
                           S("Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer "
                             "\"0000000000006003\". Belopp 47,50."),
                           S("Ingen täckning på kontot för betalarnummer \"0000000000006004\", 19,95. Ytterligare "
                             "försök kommer att göras."),
                       }));
}

// The old layout as Bankgirot publishes it: a paid record's status is blank, and the
// trailing blanks are stripped, so its line ends with its reference. Read as published and
// with the blanks put back, it gives the same.
TEST(ReportCheck, AnOldLayoutReportAsBankgirotPublishesItIsRead)
{
    const QStringList published = Load("ag_report_old_published.txt");
    QStringList padded;
    for (const QString& line : published)
        padded << line.leftJustified(80);
    for (const QStringList& report : {published, padded}) {
        const Result read = Process(report, false);
        ASSERT_FALSE(read.error.has_value()) << read.error->toStdString();
        EXPECT_EQ(read.collected, 3) << "two paid debits and the payout";
        ASSERT_EQ(read.log.size(), 1u);
        EXPECT_EQ(read.log[0].text(), S("Täckning saknas på kontot för betalarnummer \"0000000000007002\", 300,00."));
        const Result converted = Process(report, true);
        EXPECT_FALSE(converted.error.has_value()) << converted.error->toStdString();
    }
}

// A line cut before its status column, an amount with a sign, a date with letters, a
// record longer than 80 columns: the record is never approved. Read, it is logged with
// its line and payer number and not collected, and the end record then decides about the
// rest of the file; converted, it stops the conversion.
TEST(ReportCheck, RecordsThatCannotBeReadAreNeverApproved)
{
    const QString refused = Debit("0000000000004713", "000000300000", "1003", "1");
    struct Case {
        const char* name;
        QString line;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"cut before the status column", refused.left(79), "den är 79 tecken lång och når inte kolumn 80"},
        {"trailing blanks removed by an editor", refused.left(60), "den är 60 tecken lång och når inte kolumn 80"},
        {"a negative amount", Debit("0000000000004713", "-00000300000", "1003", "1"),
         "\"-00000300000\" i kolumn 32-43 är inget tal"},
        {"an amount with a blank", Debit("0000000000004713", "0000003000 0", "1003", "1"),
         "\"0000003000 0\" i kolumn 32-43 är inget tal"},
        // Found by fuzzing: the record's text once went into the message's format.
        {"an amount with a format sign", Debit("0000000000004713", "00000%s%d000", "1003", "1"),
         "\"00000%s%d000\" i kolumn 32-43 är inget tal"},
        {"a date with letters", Compose({{1, "82"}, {3, "2004AB28"}, {16, "0000000000004713"}, {32, "000000300000"},
                                         {44, "0050501055"}, {54, "1003"}, {80, "1"}}),
         "\"2004AB28\" i kolumn 3-10 är inget datum"},
        {"a date that is no day", Compose({{1, "82"}, {3, "20240230"}, {16, "0000000000004713"}, {32, "000000300000"},
                                           {44, "0050501055"}, {54, "1003"}, {80, "1"}}),
         "\"20240230\" i kolumn 3-10 är inget datum"},
        {"indented by one blank", S(" ") + refused.left(79) + S("1"), "den är 81 tecken lång, längre än 80"},
    };
    const QString approved = Debit("0000000000004711", "000000015000", "1001", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the current layout the refused debit is not counted, so the rest is read.
        QStringList lines = New({approved, refused});
        lines[3] = c.line;
        const QString why = S("Posten på rad 4 (transaktionskod \"") + c.line.left(2)
                            + S("\", betalarnummer \"") + GetTextPart(c.line, 16, 31) + S("\") kan inte läsas: ")
                            + S(c.why) + S(".");
        Result read = Process(lines, false);
        EXPECT_FALSE(read.error.has_value()) << read.error.value_or(QString()).toStdString();
        EXPECT_EQ(read.collected, 1) << "only the debit that could be read";
        ASSERT_EQ(read.log.size(), 1u);
        EXPECT_EQ(read.log[0].type, 0);
        EXPECT_EQ(read.log[0].text(), why + S(" Den har inte lästs in."));

        Result converted = Process(lines, true);
        ASSERT_TRUE(converted.error.has_value());
        EXPECT_EQ(*converted.error, why + S(" Filen har inte konverterats."));

        // In the old layout every debit is counted: one left unread stops the file.
        lines = Old({approved.left(79) + S(" "), refused});
        lines[2] = c.line;
        read = Process(lines, false);
        ASSERT_TRUE(read.error.has_value());
        EXPECT_TRUE(read.error->startsWith(S("Slutposten på rad 4 stämmer inte"))) << read.error->toStdString();
        EXPECT_EQ(read.collected, 0);
    }
}

// Refunds of the current layout and records of codes the report does not hold are told
// with their line, so the user knows money in the file was not booked.
TEST(ReportCheck, RecordsNotBookedAreLoggedWithTheirLine)
{
    const Result read = Process(Load("ag_report_refunds.txt"), false);
    EXPECT_FALSE(read.error.has_value()) << read.error.value_or(QString()).toStdString();
    EXPECT_EQ(read.collected, 1);
    ASSERT_EQ(read.log.size(), 1u);
    EXPECT_EQ(read.log[0].type, 2);
    EXPECT_EQ(read.log[0].text(), S("Posten på rad 5 har transaktionskod \"77\", som programmet inte läser in. "
                                    "Den har inte bokförts."));

    const Result converted = Process(Load("ag_report_refunds.txt"), true);
    EXPECT_FALSE(converted.error.has_value());
    ASSERT_EQ(converted.log.size(), 1u);
    EXPECT_TRUE(converted.log[0].text().endsWith(S("Den har inte konverterats.")));
    EXPECT_EQ(converted.lines.size(), 3) << "opening, the one debit, end";

    // A record of a code no report holds, inside an old-layout report.
    QStringList lines = Old({Debit("0000000000004711", "000000015000", "1001", " ")});
    lines.insert(2, Compose({{1, "73"}, {3, "0050501055"}}));
    const Result other = Process(lines, false);
    EXPECT_FALSE(other.error.has_value());
    ASSERT_EQ(other.log.size(), 1u);
    EXPECT_EQ(other.log[0].text(), S("Posten på rad 3 har transaktionskod \"73\", som programmet inte läser in. "
                                     "Den har inte bokförts."));
}

// Bankgirot's watch-register extract lists payments to come, a payment order goes to
// Bankgirot, a mandate answer carries no payments: none of them is read as a report.
TEST(ReportCheck, FilesThatAreNoPaymentReportAreRefused)
{
    struct Case {
        const char* fixture;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"ag_watch_register.txt", "Filen är ingen betalningsrapport utan \"BEVAKNINGSREG\" från Bankgirot."},
        {"ag_payment_order.txt", "Filen är ett underlag till Bankgirot, ingen betalningsrapport från Bankgirot."},
        {"ag_mandate_answer.txt", "Filen är ingen betalningsrapport utan \"AG-MEDAVI\" från Bankgirot."},
        {"ag_inetbank.txt",
         "Filen är ingen betalningsrapport från Bankgirot: den börjar inte med en öppningspost (transaktionskod 01)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        for (bool convert : {false, true}) {
            const Result run = Process(Load(c.fixture), convert);
            ASSERT_TRUE(run.error.has_value());
            EXPECT_TRUE(run.error->startsWith(S(c.says))) << run.error->toStdString();
            EXPECT_EQ(run.collected, 0);
        }
    }
}

// A report an editor saved as UTF-8 without a byte-order mark reads as the same report in
// Windows-1252: its Å takes one column, so the refused debit's status stays in column 80.
TEST(ReportCheck, ReportSavedAsUtf8ReadsLikeTheBanksFile)
{
    const QStringList ansi = Load("ag_report_ansi.txt");
    const QStringList utf8 = Load("ag_report_utf8.txt");
    EXPECT_EQ(utf8, ansi);
    EXPECT_EQ(GetTextPart(utf8[2], 54, 69), S("ÅTERKÖP 1001    "));
    const Result read = Process(utf8, false);
    EXPECT_FALSE(read.error.has_value()) << read.error.value_or(QString()).toStdString();
    EXPECT_EQ(read.collected, 1);

    // Read as Windows-1252, the same bytes would move the status past column 80.
    QStringList shifted = platform::SplitLines(platform::AnsiToString(QByteArray(
        QString(utf8.join(QStringLiteral("\r\n"))).toUtf8())));
    const Result wrong = Process(shifted, false);
    ASSERT_TRUE(wrong.error.has_value());
    EXPECT_EQ(wrong.collected, 0);
}
