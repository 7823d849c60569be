// Payment reports on a demo company: the whole road (invoice, Bankgirot's answer, read and
// book), duplicates asked about, refused debits, conversion into "Till Admin", the Dibs,
// Klarna and Handelsbanken exports, and the reference lookup with hostile references.
#include "tests/appdata/AppFixture.h"
#include "tests/FileTestUtil.h"
#include "tests/engine/ReportFiles.h"

#include "app/data/CompanyLock.h"
#include "app/data/PaymentJournal.h"
#include "engine/BGCAdkBankGiro.h"
#include "foundation/BreatheUnit.h"
#include "platform/Ansi.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"
#include "standin/bgc/BgcAnswer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <QSqlRecord>
#include <QSqlError>
#include <QSqlQuery>
#include <set>
#include <tuple>

using namespace apptest;

namespace {

const QString kDuplicateQuestionStart = u("Det finns betalningar i den här filen");

// Fixture whose helpers all act on DemoTest's demo company: paths below filesRoot(), writing
// report files, running one file as a run, and reading the new bookings back.
class Reports : public DemoTest {
protected:
    // The base setup runs first so the demo database exists. The extra order 100002 has koppl_dok2
    // 0 and the order reference W5001, and the lookup cases use it as an order without an invoice
    // and as a text reference.
    void SetUp() override
    {
        DemoTest::SetUp();
        // The demo's order 100001 has invoice 1001; this one has none.
        exec("INSERT INTO oof (doktyp, doknr, koppl_dok2, kundnr, erorder) VALUES ('O', 100002, 0, '1001', 'W5001')");
    }
    // Each path ends in a slash so a file name can be appended directly, as put() and the checks
    // on toAdmin() + name do.
    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    QString toAdmin() const { return filesRoot() + u("Till Admin/"); }
    QString processed() const { return fromBgc() + u("Behandlade/"); }

    // Creates the incoming folder on first use, writes the lines as one report and returns the
    // full path, which is the form that ProcessReportFile and the existence checks take.
    QString put(const QString& name, const QStringList& lines)
    {
        QDir().mkpath(fromBgc());
        platform::SaveLinesToFile(fromBgc() + name, lines);
        return fromBgc() + name;
    }
    // Takes the text as UTF-8 source so the exports' Swedish headers keep their letters, and
    // splits it into lines before writing it the same way put() does.
    QString putUtf8(const QString& name, const char* text)
    {
        return put(name, platform::SplitLines(u(text)));
    }

    // Connects the fixture's data object to the company and records a failed connection without
    // stopping. It returns that same object so a case can go on using it.
    app::TData& connected()
    {
        app::TData& data = d();
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        return data;
    }

    // One file as the main window runs it: the run's start and end around it.
    bool run(const QString& file, bool convert)
    {
        app::TData& data = d();
        data.BeginReportRun();
        // The guard ends the run in its destructor, so EndReportRun is called even when
        // ProcessReportFile throws, which many cases below expect; without it a thrown run would
        // leave its run open for the next call.
        struct End {
            app::TData& data;
            ~End() { data.EndReportRun(); }
        } end{data};
        return data.ProcessReportFile(file, convert);
    }

    // The highest payment number so far, or 0 on an empty table thanks to coalesce; a case
    // remembers it before a run and asks bookedSince for everything numbered above it.
    int lastPayment() { return value("SELECT coalesce(max(inbetnr), 0) FROM kundinbet").toInt(); }
    // Collects every payment row added after the given number as (invoice, date text, öre) and
    // checks on the way that each was booked with payment method BG. qRound64 rounds amounts to
    // whole öre, so a stored 25.50 that reads back as 25.4999… still gives 2550. A multiset keeps
    // two equal payments as two entries, which the cases with two identical debits need.
    std::multiset<Booked> bookedSince(int inbetnr)
    {
        std::multiset<Booked> out;
        QSqlQuery q(sql());
        q.prepare("SELECT faktnr, datum, beloppinh, betsatt FROM kundinbet WHERE inbetnr > ?");
        q.addBindValue(inbetnr);
        EXPECT_TRUE(q.exec());
        while (q.next()) {
            EXPECT_EQ(q.value(3).toString(), "BG");
            out.insert({q.value(0).toInt(), q.value(1).toString(), qRound64(q.value(2).toDouble() * 100)});
        }
        return out;
    }
    // An 80-column record of blanks with each text written from its column on.
    static QString rec(std::initializer_list<std::pair<int, const char*>> fields)
    {
        // Columns are 1-based, as in the file layouts: {54, "1001"} writes the reference at
        // indexes 53 to 56 of the blank line.
        QString line(80, QLatin1Char(' '));
        for (const auto& [first, text] : fields)
            line.replace(first - 1, int(strlen(text)), QString::fromUtf8(text));
        return line;
    }
    // A payment order of debits on 20 March 2024 with these references and öre.
    static QStringList order(std::initializer_list<std::pair<const char*, const char*>> debits)
    {
        // The opening record carries the order date 20240315 in column 3 and, in column 69, the
        // same ten-digit account that each debit carries in column 44. Each debit is dated
        // 20240320 and has its reference in column 54 and its twelve-digit öre amount in column
        // 32.
        QStringList out{rec({{1, "01"}, {3, "20240315"}, {11, "AUTOGIRO"}, {63, "123456"}, {69, "0050501055"}})};
        for (const auto& [ref, ore] : debits)
            out << rec({{1, "82"}, {3, "20240320"}, {11, "0"}, {16, "0000197001011234"}, {32, ore}, {44, "0050501055"},
                        {54, ref}});
        return out;
    }
    // Keeps only the texts of dialogs that start like the duplicate question, so no other dialog
    // of a run is counted.
    QStringList duplicateQuestions() const
    {
        QStringList out;
        for (const auto& m : env->dialogs->messages)
            if (m.text.startsWith(kDuplicateQuestionStart))
                out << m.text;
        return out;
    }
    QStringList lines(const QString& file) { return platform::LoadLinesFromFile(file); }
};

} // namespace

TEST_F(Reports, InvoicedAnsweredReadAndBookedOnceWhateverTheReportIsReadAgain)
{
    app::TData& data = connected();
    // SkapaAutoGiroUnderlag writes the order for the unprinted demo invoices under toBgc(), and
    // its result must exceed 3 because refs[3] is used below.
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 3);
    const QStringList order = lines(toBgc() + "BET_240315_1.txt");
    // Refused: two invoices with one record each (a split payment's last record has one of
    // its own).
    QStringList all, refs;
    // Columns 54 to 69 of each 82 record hold its reference, the field rec() writes at column 54,
    // so mid(53, 16) reads it.
    for (const QString& l : order)
        if (l.startsWith("82"))
            all << l.mid(53, 16).trimmed();
    // A reference seen twice stands for a split payment, so only references seen once are kept:
    // references A, B, B, C give refs A and C.
    for (const QString& r : all)
        if (all.count(r) == 1)
            refs << r;
    ASSERT_GT(refs.size(), 3);
    // Refusal code '1' goes to the second single reference and code '2' to the fourth. The error
    // log checks below expect one distinct message for each code.
    const QStringList report = bgcstandin::PaymentReport(
        order, {{refs[1], QLatin1Char('1')}, {refs[3], QLatin1Char('2')}}, QDateTime(QDate(2024, 3, 20), QTime(6, 0)));
    const QString file = put("BFEP.IAGAG.K0123456.D240320.txt", report);
    // With true as the last argument the check throws on a file it refuses, so passing here means
    // the report is accepted as payment information before it is run.
    EXPECT_TRUE(data.CheckFileContents(file, bgc::agcBetalningsinformation, true));

    // Remembering the highest payment number first lets bookedSince see this run's bookings alone.
    const int before = lastPayment();
    log.clear();
    ASSERT_TRUE(run(file, false));
    const std::multiset<Booked> approved = approvedPayments(report);
    // Every line of the order except its opening record is a debit. The approved count is
    // therefore the line count less the opening and the two refused debits: with 10 lines, 10 − 1
    // − 2 = 7.
    EXPECT_EQ(approved.size(), size_t(order.size() - 1 - 2));
    EXPECT_EQ(bookedSince(before), approved);
    // The two refused debits are told, and the file has gone to "Behandlade".
    EXPECT_EQ(texts(app::kLogError).filter(u("Täckning saknas på kontot")).size(), 1);
    EXPECT_EQ(texts(app::kLogError).filter(u("Ingen autogirokoppling")).size(), 1);
    EXPECT_TRUE(texts(app::kLogDone).contains(u("Filen \"BFEP.IAGAG.K0123456.D240320.txt\" har lästs in i Mirelkovand AutoGiro.")));
    // A successful read moves the report out of the incoming folder, and exactly one copy ends up
    // in the processed folder.
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(filesIn(processed()).size(), 1);
    EXPECT_TRUE(duplicateQuestions().isEmpty());

    // The same report again: the user is asked, the default (no) books nothing, and the
    // file stays where it is.
    const QString again = put("BFEP.IAGAG.K0123456.D240320.txt", report);
    // The second run's bookings are counted from here, so the first run's payments never enter the
    // comparison.
    const int afterFirst = lastPayment();
    log.clear();
    EXPECT_FALSE(run(again, false));
    ASSERT_EQ(duplicateQuestions().size(), 1);
    // The question names the full path of the file it asks about.
    EXPECT_TRUE(duplicateQuestions().first().contains(again));
    EXPECT_TRUE(bookedSince(afterFirst).empty());
    EXPECT_TRUE(QFileInfo::exists(again));
    EXPECT_FALSE(texts(app::kLogDone).join("\n").contains(u("har lästs in")));

    // A yes books it again: the user chose so, and is told. (A minute later: the file
    // read first lies in "Behandlade" under this minute's name.)
    platform::SetClock([] { return testNow() + platform::EncodeTime(0, 1, 0, 0); });
    // The queued yes answers only the next run's duplicate question.
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_TRUE(run(again, false));
    // The payments booked since the first run equal the approved set exactly, so each approved
    // payment is booked once more, not twice and not partly.
    EXPECT_EQ(bookedSince(afterFirst), approved);
    EXPECT_TRUE(texts(app::kLogDone).contains(u("Läser in inbetalningar trots risk för multipla inbetalningar på fakturor.")));
}

// A report whose name in "Behandlade" (its stamp, this second) is taken by another file:
// read or converted, it goes there with " (2)" after the stamp, the other file stays as it
// was, and the run succeeds; its payments are booked once.
TEST_F(Reports, AReportWhoseProcessedNameIsTakenGoesUnderTheNextNumber)
{
    app::TData& data = connected();
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 3);
    const QStringList report = bgcstandin::PaymentReport(lines(toBgc() + "BET_240315_1.txt"), {},
                                                         QDateTime(QDate(2024, 3, 20), QTime(6, 0)));
    const std::multiset<Booked> approved = approvedPayments(report);
    ASSERT_FALSE(approved.empty());
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert ? "converted" : "read");
        // Each pass starts with an empty processed folder, so the occupant written below is the
        // only other file there.
        ASSERT_TRUE(QDir(processed()).removeRecursively());
        const QString file = put("rapport.txt", report);
        // The clock reads 2024-03-15 10:00:00 here, so the processed name is the report's stem, a
        // space, the stamp 20240315_100000 and the extension.
        const QString taken = processed() + u("rapport 20240315_100000.txt");
        ASSERT_EQ(data.GetProcessedFileName(file), taken);
        // Another file's bytes under the expected name force the report onto the next free name.
        testenv::WriteBytes(taken, "en annan fil\r\n");
        const int before = lastPayment();
        log.clear();
        EXPECT_TRUE(run(file, convert)) << texts(app::kLogError).join('\n').toStdString();
        EXPECT_TRUE(texts(app::kLogError).isEmpty()) << texts(app::kLogError).join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        // The occupant keeps its bytes, so the move never overwrites a file.
        EXPECT_EQ(testenv::ReadBytes(taken), "en annan fil\r\n");
        EXPECT_EQ(lines(processed() + u("rapport 20240315_100000 (2).txt")), report);
        EXPECT_EQ(filesIn(processed()).size(), 2);
        // Converting books nothing; only reading books the approved payments.
        EXPECT_EQ(bookedSince(before), convert ? std::multiset<Booked>{} : approved);
        // No journal file, hidden or not, is left beside a report whose run has finished.
        EXPECT_EQ(QDir(fromBgc()).entryList({"*.bokforing*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

namespace {

// The rows of a query on a database file, through a connection of its own that is closed
// again before the answer is returned.
QList<QVariantList> rowsOf(const QString& file, const QString& select)
{
    QList<QVariantList> out;
    // A fresh UUID names the connection, so it never collides with the fixture's own connection or
    // with another call's.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Opened read-only, so the inspection cannot change the file it checks.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // EXPECT rather than ASSERT: a failed open records the failure, and the function still
        // returns, with an empty list.
        EXPECT_TRUE(db.open()) << file.toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(select)) << q.lastError().text().toStdString();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
    }
    // The database and query objects go out of scope in the block above before the connection is
    // removed; Qt warns when a connection that is still in use is removed.
    QSqlDatabase::removeDatabase(name);
    return out;
}

} // namespace

TEST_F(Reports, BookedPaymentsPayTheirInvoicesAndTheCompanyFileAloneHoldsTheRun)
{
    // Invoices and the last payment number are read straight from the database file, before the
    // data object connects.
    const QString live = company() + u("/company.db");
    const QString invoices = u("SELECT doknr, kundnr, saldo, utsk FROM oof WHERE doktyp = 'F'");
    struct Invoice {
        QString customer;
        qint64 balance;
        bool printed;
    };
    // Maps each invoice number to its customer, balance in öre and printed flag, so before and
    // after can be compared invoice by invoice.
    const auto byNumber = [&](const QString& file) {
        std::map<int, Invoice> out;
        for (const QVariantList& r : rowsOf(file, invoices))
            out[r[0].toInt()] = {r[1].toString(), qRound64(r[2].toDouble() * 100), r[3].toBool()};
        return out;
    };
    const std::map<int, Invoice> before = byNumber(live);
    // max(inbetnr) of an empty table is NULL, which toInt turns into 0.
    const int paidBefore = rowsOf(live, u("SELECT max(inbetnr) FROM kundinbet")).front().front().toInt();

    app::TData& data = connected();
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 3);
    const QStringList order = lines(toBgc() + "BET_240315_1.txt");
    QString refused;
    // Each 82 record overwrites the previous one, so the last debit of the order is the one
    // refused.
    for (const QString& l : order)
        if (l.startsWith("82"))
            refused = l.mid(53, 16).trimmed();
    const QStringList report = bgcstandin::PaymentReport(order, {{refused, QLatin1Char('1')}},
                                                          QDateTime(QDate(2024, 3, 20), QTime(6, 0)));
    ASSERT_TRUE(run(put("BFEP.IAGAG.K0123456.D240320.txt", report), false));
    // The bookings are read from the file only after the company connection is closed.
    data.DisconnectFromAdmin();   // the test's own connection stays open

    // The database file alone, as a backup of it holds it.
    ASSERT_TRUE(QDir().mkpath(path(u("backup"))));
    const QString copy = path(u("backup/company.db"));
    // Only the .db file is copied, with nothing that lies beside it, so every check below reads
    // what that single file holds.
    ASSERT_TRUE(QFile::copy(live, copy));
    const std::map<int, Invoice> after = byNumber(copy);
    std::map<int, qint64> paid;
    int payments = 0;
    // Only payments numbered above paidBefore are read, which leaves out the demo data's own rows.
    for (const QVariantList& r : rowsOf(copy, u("SELECT faktnr, kundnr, belopp, beloppinh FROM kundinbet WHERE inbetnr > %1")
                                                  .arg(paidBefore))) {
        const int invoice = r[0].toInt();
        // Each booked payment must name an invoice that existed before the run and carry that
        // invoice's customer.
        ASSERT_EQ(before.count(invoice), 1u) << invoice;
        EXPECT_EQ(r[1].toString(), before.at(invoice).customer) << invoice;
        // The two amount columns of each new payment must agree to the öre.
        EXPECT_EQ(qRound64(r[2].toDouble() * 100), qRound64(r[3].toDouble() * 100)) << invoice;
        paid[invoice] += qRound64(r[2].toDouble() * 100);
        ++payments;
    }
    EXPECT_EQ(size_t(payments), approvedPayments(report).size());
    int settled = 0, printed = 0;
    for (const auto& [number, inv] : before) {
        // What is left is the old balance less the payments on that invoice: 150.00 owed and
        // 150.00 paid leaves 0, which counts as settled.
        const qint64 left = inv.balance - (paid.count(number) ? paid.at(number) : 0);
        EXPECT_EQ(after.at(number).balance, left) << number;
        settled += inv.balance != 0 && left == 0;
        // Counts invoices newly marked printed; the total must reach the number of invoices that
        // received a payment.
        printed += after.at(number).printed && !inv.printed;
    }
    EXPECT_GT(settled, 3) << "paid in full, an invoice's balance is 0";
    EXPECT_GE(printed, int(paid.size())) << "the invoices of the order are marked printed";
}

TEST_F(Reports, AWrongPaymentMethodReadsAndBooksNothingAndSaysNoSuccess)
{
    // An unknown payment method in the settings makes both reading and converting refuse the file
    // before anything is done.
    writeIni("AutoGiro", "Betalsatt", "XX");
    app::TData& data = connected();
    const QString file = put("report.txt", bgcstandin::PaymentReport(order({{"1001", "000000010000"}}), {},
                                                                     QDateTime(QDate(2024, 3, 20), QTime(6, 0))));
    const int before = lastPayment();
    log.clear();
    // Both passes write to one log, which is why the same error is expected twice below.
    for (bool convert : {false, true}) {
        EXPECT_FALSE(run(file, convert));
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + "report.txt"));
    EXPECT_EQ(texts(app::kLogError),
              QStringList(2, u("Betalsättet \"XX\" som angetts i \"Betalsätt\" i inställningarna är felaktigt.")));
    EXPECT_TRUE(texts(app::kLogDone).isEmpty());
    // The payment code stays empty, so the refused method never reaches the bookings.
    EXPECT_EQ(data.BG()->KundInbetBetKod(), QString());
}

TEST_F(Reports, AConvertedReportLiesInTillAdminWithItsApprovedPayments)
{
    connected();
    // Three debits of 150.00 each, with 1002 refused, leave two approved payments, 1001 and 1003.
    const QString file = put("report.txt", bgcstandin::PaymentReport(
                                               order({{"1001", "000000015000"}, {"1002", "000000015000"},
                                                      {"1003", "000000015000"}}),
                                               {{"1002", QLatin1Char('1')}}, QDateTime(QDate(2024, 3, 20), {})));
    log.clear();
    ASSERT_TRUE(run(file, true));
    const QStringList out = lines(toAdmin() + "report.txt");
    ASSERT_EQ(out.size(), 4);   // opening, two payments, end
    EXPECT_EQ(out[0].left(2), "11");
    // Columns 1 and 2 hold the record type 01. Columns 23 to 32 hold the payment day 240320
    // followed by the start of the reference, here 1001.
    EXPECT_EQ(platform::Columns(out[1], 1, 2) + platform::Columns(out[1], 23, 32), "012403201001");
    EXPECT_EQ(platform::Columns(out[2], 29, 32), "1003");
    // The end record starts with 29 and carries the total of the two approved payments, 2 × 15000
    // öre = 30000.
    EXPECT_EQ(platform::Columns(out[3], 1, 32), "2950501055  00000003000000030000");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(filesIn(processed()).size(), 1);
    EXPECT_TRUE(texts(app::kLogDone).contains(
        u("Filen \"report.txt\" ligger nu i mappen \"Till Admin\" och kan läsas in i Visma Administration.")));
}

// ---- A booking stopped part-way, and "Till Admin" ----------------------------------------

namespace {
const char* const kJournalSuffix = ".bokforing";
} // namespace

// Another program holds the company's database while the payments are booked: the
// bookings that wait in vain are not made, the run stops after three of them and names
// the payments left, and the next read of the file books exactly those, without asking.
TEST_F(Reports, ACompanyLockedWhileBookingLeavesTheRestNamedAndTheNextReadBooksThem)
{
    app::TData& data = connected();
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 0);
    const QStringList report =
        bgcstandin::PaymentReport(lines(toBgc() + "BET_240315_1.txt"), {}, QDateTime(QDate(2024, 3, 20), QTime(6, 0)));
    const std::multiset<Booked> approved = approvedPayments(report);
    ASSERT_GE(approved.size(), 7u);
    const QString file = put("report.txt", report);
    const int before = lastPayment();

    // A second connection, with a name of its own, to the same database file plays the part of the
    // other program.
    const QString connection = QUuid::createUuid().toString();
    QString failure;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", connection);
        other.setDatabaseName(company() + "/company.db");
        ASSERT_TRUE(other.open());
        int booked = 0;
        // The handler keeps logging as before. On the third booking message it takes an exclusive
        // lock through the other connection, so every later write of the run has to wait.
        data.setOnLogMessage([&](QObject*, int icon, bool updateLast, const QString& msg) {
            log.push_back({icon, updateLast, msg});
            // Only booking messages advance the counter, so the lock comes after exactly three
            // payments are in.
            if (msg.startsWith(u("Inbetalning gjort för")) && ++booked == 3) {
                EXPECT_TRUE(QSqlQuery(other).exec("BEGIN EXCLUSIVE"));
            }
        });
        log.clear();
        // The run is expected to throw, and its message is kept for the checks below; the guard in
        // run() still ends the run.
        try {
            run(file, false);
        } catch (const platform::Exception& e) {
            failure = e.message();
        }
        // The lock is released before the second read, which must be able to write.
        QSqlQuery(other).exec("COMMIT");
        other.close();
    }
    // The connection is removed only after the block, so no object still uses it.
    QSqlDatabase::removeDatabase(connection);
    hook();

    // Exactly the three payments made before the lock are booked.
    EXPECT_EQ(bookedSince(before).size(), 3u);
    // The cause is told once, in the accounting program's words, and with the payments left.
    const QString busy = u("Visma Integration felkod 112:  Databasfel: Databasen används av ett annat program.");
    EXPECT_EQ(texts(app::kLogError).filter(QRegularExpression("^" + QRegularExpression::escape(busy) + "$")).size(), 1)
        << allTexts().join('\n').toStdString();
    // The message counts the payments left and lists their invoices using digits, commas and the
    // word och, perhaps followed by till. It ends with the busy text and says that the file stays.
    const QRegularExpression named(u("^(\\d+) inbetalningar i filen \"report\\.txt\" har inte bokförts \\(fakturorna "
                                     "[0-9, och]+( till)?\\)\\. Orsak: ")
                                   + QRegularExpression::escape(busy)
                                   + u(" Filen ligger kvar, och när den läses in igen bokförs de\\.$"));
    const QRegularExpressionMatch m = named.match(failure);
    ASSERT_TRUE(m.hasMatch()) << failure.toStdString();
    // With 9 approved payments the captured count would be 9 − 3 = 6.
    EXPECT_EQ(m.captured(1).toInt(), int(approved.size()) - 3);
    EXPECT_TRUE(texts(app::kLogError).contains(u("Visma Administration tog inte emot 3 inbetalningar i följd. Filens "
                                                 "övriga inbetalningar har inte prövats.")));
    EXPECT_TRUE(QFileInfo::exists(file));
    // The journal stays beside the report, and the next read resumes from it.
    EXPECT_TRUE(QFileInfo::exists(file + kJournalSuffix));

    log.clear();
    // The second read asks no duplicate question, because the journal records what was already
    // booked, and it books only the rest.
    EXPECT_TRUE(run(file, false));
    EXPECT_TRUE(duplicateQuestions().isEmpty());
    EXPECT_EQ(bookedSince(before), approved);
    EXPECT_TRUE(texts(app::kLogWarning).contains(u("Inläsningen av filen \"report.txt\" avbröts tidigare med 3 av dess %1 "
                                                   "inbetalningar bokförda. De övriga bokförs nu.")
                                                     .arg(approved.size())));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + kJournalSuffix));
    EXPECT_EQ(filesIn(processed()).size(), 1);
}

// The journal beside a report decides what its next read does.
TEST_F(Reports, AReportWithAJournalBesideItIsFinishedRefusedOrReadAsTheJournalSays)
{
    app::TData& data = connected();
    const QDateTime sent(QDate(2024, 3, 20), QTime(6, 0));
    const platform::TDateTime day = platform::EncodeDate(2024, 3, 20);
    // Moved means the report and its journal are gone after the run; Stays means both remain and
    // the run throws the expected message.
    enum Outcome { Moved, Stays };
    const struct {
        const char* what;
        bool otherFile;             // the journal was written for other content under the name
        std::vector<int> recorded;  // payments recorded booked
        std::vector<int> heldByCompany;   // booked in the company, not recorded
        const char* journalTail;    // appended raw after the save
        const char* company;        // the journal's company folder; none: this company
        bool convert;
        int bookedNow;              // of the two equal payments
        Outcome outcome;
        const char* logged;         // a row of the log, or the error raised
    } cases[] = {
        {"all booked: only the move was left", false, {0, 1}, {}, "", nullptr, false, 0, Moved,
         "Alla inbetalningar i filen \"%1\" bokfördes innan inläsningen avbröts."},
        {"a booking made and not recorded is not made again", false, {}, {0}, "", nullptr, false, 1, Moved,
         "Inbetalningen för \"1003\", belopp: %2, bokfördes innan inläsningen avbröts och bokförs inte igen."},
        {"a booking made and not recorded counts in the resume line", false, {}, {0}, "", nullptr, false, 1, Moved,
         "Inläsningen av filen \"%1\" avbröts tidigare med 1 av dess 2 inbetalningar bokförda. De övriga bokförs nu."},
        {"a record cut short is not taken", false, {0}, {}, "Bokford 1", nullptr, false, 1, Moved,
         "Inläsningen av filen \"%1\" avbröts tidigare med 1 av dess 2 inbetalningar bokförda. De övriga bokförs nu."},
        {"all booked, for another file of the name", true, {0, 1}, {}, "", nullptr, false, 2, Moved,
         "Filen \"%1\" har lästs in i Mirelkovand AutoGiro."},
        {"unfinished, for another file of the name", true, {0}, {}, "", nullptr, false, 0, Stays,
         "Filen \"%3\" har ändrats sedan en inläsning av den avbröts, och 1 av inbetalningarna från den inläsningen "
         "har inte bokförts. De finns i \"%3.bokforing\". Ingen inbetalning har bokförts."},
        {"unfinished, chosen for conversion", false, {0}, {}, "", nullptr, true, 0, Stays,
         "Inläsningen av inbetalningarna i filen \"%1\" avbröts och är inte slutförd. Läs in filen med \"Läs in "
         "betalningar\" så att inläsningen slutförs; den konverteras inte."},
        {"unfinished, begun in another company", false, {0}, {}, "", "/annat/Företag", false, 0, Stays,
         "Inläsningen av inbetalningarna i filen \"%1\" avbröts i företaget i mappen \"/annat/Företag\". Läs in "
         "filen i det företaget så att inläsningen slutförs. Ingen inbetalning har bokförts."},
        {"damaged", false, {}, {}, "Bokford x\n", nullptr, false, 0, Stays,
         "Filen \"%3.bokforing\" med en avbruten inläsning av inbetalningar kan inte läsas (rad 8). Ingen inbetalning "
         "har bokförts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index n keeps the cases apart: the clock moves n minutes, so each processed
        // name differs.
        const int n = int(&c - cases);
        platform::SetClock([n] { return testNow() + platform::EncodeTime(0, n, 0, 0); });
        // Two equal payments of invoice 1003, of an amount of this case's own.
        const QString ore = QStringLiteral("%1").arg(10000 + n, 12, 10, QLatin1Char('0'));
        // The amount is 10000 + n öre, so case 2 uses 000000010002 and its payments equal none of
        // an earlier case's.
        const QStringList report = bgcstandin::PaymentReport(
            order({{"1003", ore.toLatin1().constData()}, {"1003", ore.toLatin1().constData()}}), {}, sent);
        const QString name = QStringLiteral("case%1.txt").arg(n);
        // For a journal of other content, the report is first written without its last line, and
        // the full report is written only after the journal is saved. The journal therefore
        // describes content that the file no longer has.
        const QString file = put(name, c.otherFile ? QStringList(report.mid(0, report.size() - 1)) : report);

        // The payments the journal begins with mirror the two debits: invoice 1003, the debit day
        // and this case's amount.
        std::vector<std::unique_ptr<bgc::TInbetUppg>> payments;
        for (int i = 0; i < 2; ++i) {
            payments.push_back(std::make_unique<bgc::TInbetUppg>());
            payments.back()->setFakturanr(1003);
            payments.back()->setDatum(day);
            payments.back()->setBelopp(bgc::TOre(10000 + n));
        }
        // The journal names the report, the company folder it was begun in (this company unless
        // the case gives another), the payment method BG and the payments; {0, 0} is passed as it
        // stands.
        app::TPaymentJournal journal = app::TPaymentJournal::Begin(file, c.company ? u(c.company) : company(), "BG", payments, {0, 0});
        journal.Save();
        // Marks the listed payments as booked in the journal only; nothing is in the company yet.
        for (int i : c.recorded)
            journal.RecordBooked(std::size_t(i));
        // Raw text appended after the save stands for a record cut short or a damaged line.
        platform::AppendBytesToFile(file + kJournalSuffix, c.journalTail);
        put(name, report);
        // These payments are written to the company directly, without the journal recording them,
        // so the next read must find them already booked.
        for (int i : c.heldByCompany) {
            data.BG()->setKundInbetBetKod("BG");
            // The payment is moved out of the vector, so an index may appear only once in
            // heldByCompany.
            data.BG()->KundInbet().push_back(std::move(payments[std::size_t(i)]));
        }
        data.BG()->SkrivBetalningarTillAdmin();

        const int before = lastPayment();
        log.clear();
        QString failure;
        try {
            EXPECT_TRUE(run(file, c.convert));
        } catch (const platform::Exception& e) {
            failure = e.message();
        }
        // %1 becomes the file name, %2 the amount formatted as the program shows it, and %3 the
        // full path.
        const QString logged = u(c.logged)
                                   .replace("%1", name)
                                   .replace("%2", bgc::TOre(10000 + n).Format("# ##0.00"))
                                   .replace("%3", file);
        // For a file that stays, the run throws and its message is compared whole; otherwise the
        // expected row must be among all logged texts.
        if (c.outcome == Stays)
            EXPECT_EQ(failure.toStdString(), logged.toStdString());
        else
            EXPECT_TRUE(allTexts().contains(logged)) << allTexts().join('\n').toStdString();
        // bookedNow counts how many of the two equal payments this read books: both recorded gives
        // 0, and one recorded or held gives 1.
        EXPECT_EQ(int(bookedSince(before).size()), c.bookedNow);
        // No duplicate question appears, even with two equal payments, when a journal decides the
        // read.
        EXPECT_TRUE(duplicateQuestions().isEmpty());
        EXPECT_EQ(QFileInfo::exists(file), c.outcome == Stays);
        EXPECT_EQ(QFileInfo::exists(file + kJournalSuffix), c.outcome == Stays);
        // No case here writes an import file, not even the one chosen for conversion.
        EXPECT_FALSE(QFileInfo::exists(toAdmin() + name));
    }
}

// A file for the accounting program's import is never replaced in "Till Admin": a name
// taken by another file gets a free one, and the same file written again (a conversion or
// check repeated after a stop before its file was moved) is not written a second time.
TEST_F(Reports, NothingInTillAdminIsReplacedAndTheSameFileIsNotWrittenTwice)
{
    app::TData& data = connected();
    // Each round of each road moves the clock one more minute, so the stamps of earlier rounds
    // never clash.
    int minute = 0;
    const struct {
        const char* what;
        QString name;
        QStringList content;
        std::function<void(const QString&)> process;
    } roads[] = {
        {"conversion", "report.txt",
         bgcstandin::PaymentReport(order({{"1001", "000000015000"}}), {}, QDateTime(QDate(2024, 3, 20), {})),
         [&](const QString& f) { EXPECT_TRUE(run(f, true)); }},
        {"reference check", "totalin.txt",
         {rec({{1, "00"}, {3, "NORDEA TOTALIN"}, {26, "20240315"}}), rec({{1, "10"}, {3, "0050501055"}, {38, "SEK"}}),
          rec({{1, "20"}, {3, "1002"}, {38, "000000015000"}}), rec({{1, "99"}, {3, "00000001"}})},
         [&](const QString& f) {
             // The reference check writes its result to the import folder; moving the checked file
             // is a separate call.
             EXPECT_TRUE(data.CheckRefsInFile(f));
             data.MoveProcessedFile(f);
         }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        // chopped(4) drops the extension, so report.txt gives report and the second name becomes
        // "report (2).txt".
        const QString stem = r.name.chopped(4);
        const QString taken = toAdmin() + r.name;
        // A foreign file already holds the report's name in the import folder.
        platform::SaveLinesToFile(taken, {"en fil som inte har lästs in ännu"});
        const QString second = stem + " (2).txt";

        for (int round = 0; round < 2; ++round) {
            ++minute;
            platform::SetClock([minute] { return testNow() + platform::EncodeTime(0, minute, 0, 0); });
            // Stopped before its report was moved: no copy of it in "Behandlade".
            QDir(processed()).removeRecursively();
            const QString file = put(r.name, r.content);
            log.clear();
            r.process(file);
            EXPECT_FALSE(QFileInfo::exists(file));
            // The foreign file is never touched.
            EXPECT_EQ(lines(taken), QStringList({"en fil som inte har lästs in ännu"}));
            // Both rounds leave exactly two files of this stem: the foreign one and the single
            // copy under the second name.
            EXPECT_EQ(filesIn(toAdmin()).filter(stem), QStringList({second, r.name}));
            // The first round warns that the name was taken. The second round finds the copy of
            // equal content under the second name and does not write it again.
            EXPECT_TRUE(texts(app::kLogWarning)
                            .contains(round == 0 ? u("Det finns redan en annan fil med namnet \"%1\" i mappen \"Till "
                                                     "Admin\". Den nya filen heter \"%2\".")
                                                       .arg(r.name, second)
                                                 : u("Filen \"%1\" finns redan i mappen \"Till Admin\" med samma "
                                                     "innehåll och skrivs inte igen.")
                                                       .arg(second)))
                << allTexts().join('\n').toStdString();
            EXPECT_TRUE(texts(app::kLogDone).contains(
                u("Filen \"%1\" ligger nu i mappen \"Till Admin\" och kan läsas in i Visma Administration.").arg(second)));
        }
    }
}

// A disk too full for the journal: no payment is booked, the report stays where it is, and
// the run says why; with room the same report is read and booked.
TEST_F(Reports, ADiskTooFullForTheJournalBooksNothing)
{
    const QStringList report = bgcstandin::PaymentReport(order({{"1001", "000000015000"}, {"1002", "000000002550"}}),
                                                         {}, QDateTime(QDate(2024, 3, 20), {}));
    const QString file = put("report.txt", report);
    const int before = lastPayment();
    // The lambda runs under a file size limit of 100, and its return value is the verdict: 0 for
    // the expected refusal, 10 for no connection, 11 for a run that did not throw, 12 for any
    // other message.
    const int verdict = testenv::RunWithFileSizeLimit(100, [&] {
        if (!connected().ConnectToAdmin({}, {}, {}))
            return 10;
        try {
            run(file, false);
        } catch (const platform::Exception& e) {
            return e.message().contains(u("Filen blir större än vad som tillåts."))
                           && e.message().endsWith(u("Ingen inbetalning har bokförts."))
                       ? 0
                       : 12;
        }
        return 11;
    });
    EXPECT_EQ(verdict, 0);
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_TRUE(QFileInfo::exists(file));
    // No journal is left behind, so the next read starts fresh instead of resuming.
    EXPECT_FALSE(QFileInfo::exists(file + kJournalSuffix));

    // Connected again without the limit, the same report is read and books every approved payment.
    connected();
    EXPECT_TRUE(run(file, false));
    EXPECT_EQ(bookedSince(before), approvedPayments(report));
}

// A conversion killed after its file was written to "Till Admin" and before the report was
// moved leaves both; converting the report again writes no second file and moves it.
TEST_F(Reports, AConversionKilledBeforeTheReportWasMovedWritesNoSecondFile)
{
    const QString file = put("report.txt", bgcstandin::PaymentReport(
                                               order({{"1001", "000000015000"}, {"1002", "000000002550"}}), {},
                                               QDateTime(QDate(2024, 3, 20), {})));
    // The first lambda sets the variable that kills the child right after the import file is
    // saved. The second lambda does the work and returns 10 or 11 only when the kill did not
    // happen.
    const int verdict = testenv::RunInChild([] { return qputenv("AGX_FAULT_KILL_AFTER_ADMIN_SAVE", "1"); }, [&] {
        if (!connected().ConnectToAdmin({}, {}, {}))
            return 10;
        run(file, true);
        return 11;
    });
    EXPECT_EQ(verdict, -1);   // killed
    EXPECT_TRUE(QFileInfo::exists(file));
    // The import file is complete, with its opening, two payments and end.
    ASSERT_EQ(filesIn(toAdmin()), QStringList({"report.txt"}));
    const QStringList written = lines(toAdmin() + "report.txt");
    EXPECT_EQ(written.size(), 4);

    connected();
    log.clear();
    // The second conversion finds its file already in the import folder with the same content,
    // writes nothing and moves the report.
    EXPECT_TRUE(run(file, true));
    EXPECT_EQ(filesIn(toAdmin()), QStringList({"report.txt"}));
    EXPECT_EQ(lines(toAdmin() + "report.txt"), written);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(filesIn(processed()).size(), 1);
    EXPECT_TRUE(texts(app::kLogWarning)
                    .contains(u("Filen \"report.txt\" finns redan i mappen \"Till Admin\" med samma innehåll och skrivs "
                                "inte igen.")));
}

// A conversion killed between writing its file's copy in "Till Admin" and renaming it into
// place leaves the hidden copy of its company; the company's next conversion removes it,
// says so, and writes the file once.
TEST_F(Reports, AConversionKilledBeforeItsCopyTookItsNameLeavesNothingAfterTheNext)
{
    const QString file = put("report.txt", bgcstandin::PaymentReport(order({{"1001", "000000015000"}}), {},
                                                                     QDateTime(QDate(2024, 3, 20), {})));
    // Hidden files are listed too, since the leftover copy's name starts with a dot.
    const auto hidden = [&] { return QDir(toAdmin()).entryList(QDir::Files | QDir::Hidden); };
    const int verdict = testenv::RunInChild([] { return qputenv("AGX_FAULT_KILL_BEFORE_RENAME", "1"); }, [&] {
        app::TData& data = connected();
        if (!data.ConnectToAdmin({}, {}, {}))
            return 10;
        // The company lock is held around the conversion, in the child here just as in the second
        // run below.
        const app::TCompanyLock lock(data.CompanyAdminFolder());
        run(file, true);
        return 11;
    });
    EXPECT_EQ(verdict, -1);   // killed
    const QStringList left = hidden();
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    // The leftover is named after the report: ".~report.txt.", then a part of its own, then
    // ".tmp".
    EXPECT_TRUE(left[0].startsWith(".~report.txt.") && left[0].endsWith(".tmp")) << left[0].toStdString();

    app::TData& data = connected();
    log.clear();
    {
        const app::TCompanyLock lock(data.CompanyAdminFolder());
        EXPECT_TRUE(run(file, true));
    }
    // Only the final file remains; the leftover is removed and named in a warning.
    EXPECT_EQ(hidden(), QStringList({"report.txt"}));
    EXPECT_TRUE(texts(app::kLogWarning)
                    .contains(u("Filen \"%1\" i mappen \"Till Admin\" blev kvar efter en avbruten körning och har tagits "
                                "bort.")
                                  .arg(left[0])));
}

// ---- Dibs, Klarna and Handelsbanken ------------------------------------------------------

namespace {
// Order 100001 of the demo has invoice 1001; invoice 1002 exists.
const char* const kDibs = "Transaktioner för Demoföretaget AB\n"
                          "Ordernr,Belopp,Tidpunkt för auktorisation,Tidpunkt för återbetalning,Debiteringstidpunkt\n"
                          "100001,150.00,24-05-2013 10:15,,\n"
                          "1002,25.50,,,25-05-2013 08:00\n"
                          "\n"
                          "Summa,175.50,,,\n";
// The Klarna export gives the invoice number directly in its second column; the trailing line of
// spaces yields no payment.
const char* const kKlarna = "Klarna avräkning maj 2013\n"
                            "Ordernummer, Fakturanummer, Belopp, Datum\n"
                            "K-1, 1001, 100.00, 2013-05-24\n"
                            "K-2, 1002, 50.00, 2013-05-25\n"
                            "   \n";
// Semicolon-separated with decimal commas. It holds two deposits, the second without a booking
// day, and one withdrawal, Hyra, with no invoice reference.
const char* const kHandelsbanken =
    "Kontohavare;Konto;BIC/IBAN;Valuta;Bokföringsdag;Valutadag;Referens;Insättning;Uttag;Saldo\n"
    "Demoföretaget AB;6000-123456789;HANDSESS;SEK;2024-03-14;2024-03-15;Faktura 1001 tack;150,00;;150,00\n"
    "Demoföretaget AB;6000-123456789;HANDSESS;SEK;2024-03-14;2024-03-15;Hyra;;500,00;-350,00\n"
    "Demoföretaget AB;6000-123456789;HANDSESS;SEK;;2024-03-16;Faktura 1002;25,50;;-324,50\n";
} // namespace

TEST_F(Reports, DibsAndKlarnaPaymentsAreBookedOnTheirInvoices)
{
    connected();
    // 1001 is dated by its authorisation time, 24-05-2013 10:15 giving 2013-05-24, and 1002, which
    // has none, by its debit time; 150.00 becomes 15000 öre.
    const struct {
        const char* name;
        const char* text;
        std::multiset<Booked> booked;
    } cases[] = {
        {"dibs.csv", kDibs, {{1001, "2013-05-24", 15000}, {1002, "2013-05-25", 2550}}},
        {"klarna.csv", kKlarna, {{1001, "2013-05-24", 10000}, {1002, "2013-05-25", 5000}}},
    };
    for (const auto& c : cases) {
        const QString file = putUtf8(c.name, c.text);
        const int before = lastPayment();
        EXPECT_TRUE(run(file, false)) << c.name;
        EXPECT_EQ(bookedSince(before), c.booked) << c.name;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.name;
    }
    // Dibs order 100001 is turned into its invoice 1001 by the reference lookup, as this log row
    // shows.
    EXPECT_TRUE(allTexts().contains(u("Referens \"100001\" fanns på order \"100001\" kopplad till faktura \"1001\".")));
}

TEST_F(Reports, AHandelsbankenExportIsNotReadForBookingAndStays)
{
    connected();
    const QString file = putUtf8("hb.csv", kHandelsbanken);
    const int before = lastPayment();
    // Reading a bank export for booking throws, books nothing and leaves the file where it was.
    EXPECT_THROW(run(file, false), platform::Exception);
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(texts(app::kLogError).contains(
        u("ConvertFile(): Fel uppstod: Hantering av Handelsbankens filer är inte komplett.")));
}

TEST_F(Reports, EachExportConvertsWithItsReferencesTurnedIntoInvoiceNumbers)
{
    // The expression takes the digits after "Faktura", so "Faktura 1001 tack" gives 1001; only the
    // two deposits become payment records.
    writeIni("Handelsbanken", "Ordernr RegExp", "Faktura (\\d+)");
    app::TData& data = connected();
    const struct {
        const char* name;
        const char* text;
        QStringList references;   // columns 29-53 of the payment records
    } cases[] = {
        {"dibs.csv", kDibs, {"1001", "1002"}},
        {"klarna.csv", kKlarna, {"1001", "1002"}},
        {"hb.csv", kHandelsbanken, {"1001", "1002"}},
    };
    for (const auto& c : cases) {
        const QString file = putUtf8(c.name, c.text);
        ASSERT_TRUE(run(file, true)) << c.name;
        const QStringList out = lines(toAdmin() + c.name);
        QStringList refs;
        // Payment records start with 01, and their reference fills columns 29 to 53.
        for (const QString& l : out)
            if (l.startsWith("01"))
                refs << platform::Trim(platform::Columns(l, 29, 53));
        EXPECT_EQ(refs, c.references) << c.name;
        EXPECT_TRUE(out.last().startsWith("29")) << c.name;
    }
    // Nothing is left in the reference washing store after the runs.
    EXPECT_TRUE(data.RefWashing()->IsEmpty());
}

// ---- Mended faults ------------------------------------------------------------------------

TEST_F(Reports, AnAmountThatCannotBeReadStopsTheConversionAndKeepsTheFile)
{
    connected();
    // The amount 15O.00 has a letter O where a zero belongs.
    const QString file = putUtf8("dibs.csv", "Ordernr,Belopp,Tidpunkt för auktorisation\n"
                                             "100001,150.00,24-05-2013 10:15\n"
                                             "1002,15O.00,24-05-2013 10:15\n");
    EXPECT_THROW(run(file, true), platform::Exception);
    // A conversion that stops on the file writes nothing to the import folder.
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + "dibs.csv"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(texts(app::kLogError).filter(u("\"15O.00\" för referens \"1002\" är inget tal")).size(), 1);
}

TEST_F(Reports, ACancelledPaymentDateStopsTheFileInsteadOfBookingToday)
{
    // With "Justera betdag" on, the run asks for one payment day for the whole file; "Flytta
    // betdag" is off.
    writeIni("Dibs", "Justera betdag", "1");
    writeIni("Dibs", "Flytta betdag", "0");
    connected();
    const QString file = putUtf8("dibs.csv", kDibs);
    const int before = lastPayment();
    // A cancelled date dialog stops the file instead of booking on today's date.
    env->dialogs->pushInput(std::nullopt);
    EXPECT_THROW(run(file, false), platform::Exception);
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_TRUE(QFileInfo::exists(file));

    // Answered once, the one date goes to every payment.
    env->dialogs->pushInput(QString("2024-03-01"));
    EXPECT_TRUE(run(file, false));
    EXPECT_EQ(bookedSince(before), (std::multiset<Booked>{{1001, "2024-03-01", 15000}, {1002, "2024-03-01", 2550}}));
    // Each of the two runs asked once, and the caption of the second ask is checked.
    ASSERT_EQ(env->dialogs->inputs.size(), 2u);
    EXPECT_EQ(env->dialogs->inputs[1].caption, "Ange betalningsdag");
}

TEST_F(Reports, AHandelsbankenReferenceEditedShorterKeepsNoTailOfTheOldOne)
{
    writeIni("Handelsbanken", "Ordernr RegExp", "Faktura (\\d+)");
    app::TData& data = connected();
    QStringList shown;
    data.ConvertedRefsDialog = [&](platform::TClientDataSet& refs) {
        for (refs.First(); !refs.Eof(); refs.Next())
            shown << refs.FieldByName("OrgRef")->AsString() + " -> " + refs.FieldByName("Ref")->AsString();
        refs.First();
        refs.Edit();
        refs.FieldByName("Ref")->SetAsString("77");
        refs.Post();
    };
    ASSERT_TRUE(run(putUtf8("hb.csv", kHandelsbanken), true));
    EXPECT_EQ(shown, QStringList({"Faktura 1001 tack -> 1001", "Faktura 1002 -> 1002"}));
    const QStringList out = lines(toAdmin() + "hb.csv");
    ASSERT_EQ(out.size(), 4);
    // Columns 29 to 53 are 25 wide: 77 is followed only by blanks, so no "01" from the old 1001 is
    // left behind it.
    EXPECT_EQ(platform::Columns(out[1], 29, 53), QString("77").leftJustified(25));
    EXPECT_EQ(platform::Columns(out[2], 29, 53), QString("1002").leftJustified(25));
}

TEST_F(Reports, ACurrencyChosenForAllFilesAppliesToEveryLaterFileOfTheRun)
{
    app::TData& data = connected();
    int asked = 0;
    // The dialog sets the rate to 10.5 and marks it for all files, so the second file of the run
    // must not ask.
    data.CurrencyDialog = [&](const QString& std) {
        ++asked;
        EXPECT_EQ(std, "SEK");
        platform::TClientDataSet& cd = *data.ValutaOmvCD();
        cd.Edit();
        cd.FieldByName("Kurs")->SetAsFloat(10.5);
        cd.FieldByName("AnvandPaAlla")->SetAsBoolean(true);
        cd.Post();
        return true;
    };
    // Begin and end are called by hand so that both files belong to one run.
    data.BeginReportRun();
    for (const char* name : {"k1.csv", "k2.csv"}) {
        // Emptying the processed folder keeps k2, which has k1's content, from being taken for a
        // file read twice.
        QDir(processed()).removeRecursively();   // another export, not k1 again
        ASSERT_TRUE(data.ProcessReportFile(putUtf8(name, kKlarna), true));
    }
    data.EndReportRun();
    EXPECT_EQ(asked, 1);
    // 100.00 at rate 10.5 gives 1050.00, written as 105000 öre in columns 54 to 65.
    EXPECT_EQ(platform::Trim(platform::Columns(lines(toAdmin() + "k2.csv")[1], 54, 65)), "105000");
}

// ---- Reference checks ---------------------------------------------------------------------

TEST_F(Reports, BgmaxAndTotalInReferencesAreRewrittenIntoTillAdmin)
{
    // W(\\d+) takes the digits after W, so W100001 is looked up as order 100001.
    writeIni("BGMAX", "Ordernr RegExp", "W(\\d+)");
    app::TData& data = connected();
    // Order 100001 of the demo has invoice 1001; order 100002 has none.
    const QString bgmax = put("bgmax.txt", {
        rec({{1, "01"}, {3, "BGMAX"}, {23, "01"}, {25, "20240315101112123456"}, {45, "P"}}),
        rec({{1, "05"}, {3, "0050501055"}, {23, "SEK"}}),
        rec({{1, "20"}, {3, "0012345678"}, {13, "W100001"}, {38, "000000000000015000"}, {56, "2"}, {57, "0"},
             {58, "000000000001"}}),
        rec({{1, "21"}, {3, "0012345678"}, {13, "W9999"}, {38, "000000000000001000"}, {56, "2"}}),
        rec({{1, "20"}, {3, "0012345678"}, {13, "W9999"}, {38, "000000000000001000"}, {56, "2"}, {57, "0"},
             {58, "000000000002"}}),
        rec({{1, "22"}, {3, "0012345678"}, {13, "W100002"}, {38, "000000000000002550"}, {56, "2"}}),
        rec({{1, "15"}, {3, "00000000000000000000000099601234567"}, {38, "20240315"}, {46, "00001"},
             {51, "000000000000017550"}, {69, "SEK"}, {72, "00000002"}}),
        rec({{1, "70"}, {3, "00000002"}, {11, "00000001"}, {19, "00000001"}, {27, "00000001"}}),
    });
    // The check writes its rewritten copy to the import folder under the same name.
    ASSERT_TRUE(data.CheckRefsInFile(bgmax));
    const QStringList out = lines(toAdmin() + "bgmax.txt");
    // Order 100001 has invoice 1001, so the reference becomes 1001, padded to the 25-column field.
    EXPECT_EQ(platform::Columns(out[2], 13, 37), QString("1001").leftJustified(25));
    EXPECT_EQ(platform::Columns(out[3], 13, 37), QString("W9999").leftJustified(25));   // code 21: not offered
    EXPECT_EQ(platform::Columns(out[4], 13, 37), QString("W9999").leftJustified(25));   // no such order
    // Order 100002 has no invoice, so the reference carries the order number instead.
    EXPECT_EQ(platform::Columns(out[5], 13, 37), QString("Ordernr:100002").leftJustified(25));
    // Records without a reference, here the 15 record, are copied unchanged.
    EXPECT_EQ(out[6], lines(bgmax)[6]);

    const QString totalin = put("totalin.txt", {
        rec({{1, "00"}, {3, "NORDEA TOTALIN"}, {26, "20240315"}}),
        rec({{1, "10"}, {3, "0050501055"}, {38, "SEK"}}),
        rec({{1, "20"}, {3, "1002"}, {38, "000000015000"}}),
        rec({{1, "25"}, {3, "Order 100001"}, {38, "000000002550"}}),
        rec({{1, "99"}, {3, "00000002"}}),
    });
    ASSERT_TRUE(data.CheckRefsInFile(totalin));
    const QStringList tin = lines(toAdmin() + "totalin.txt");
    // In the 20 record, 1002 stays 1002 over 35 columns, and the 25 record's text is left as it
    // was.
    EXPECT_EQ(platform::Columns(tin[2], 3, 37), QString("1002").leftJustified(35));
    EXPECT_EQ(platform::Columns(tin[3], 3, 37), QString("Order 100001").leftJustified(35));

    // A Dibs export has no references to check: nothing is written as if checked.
    log.clear();
    EXPECT_FALSE(data.CheckRefsInFile(putUtf8("dibs.csv", kDibs)));
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + "dibs.csv"));
    EXPECT_TRUE(texts(app::kLogDone).isEmpty());
}

TEST_F(Reports, HostileReferencesAreLookedUpAsPlainText)
{
    // Setting this field to 2 makes the Klarna lookup compare a text column, while AutoGiro
    // references go to a number column.
    writeIni("Klarna", "Ordernrfalt", "2");   // "Ert ordernummer": a text column
    app::TData& data = connected();
    // Row counts taken before and after show that none of the texts changed or removed a row.
    const int orders = value("SELECT count(*) FROM oof").toInt();
    const QStringList hostile = {
        "1' OR '1'='1",
        "1; DELETE FROM oof; --",
        "x') OR 1=1 --",
        "\"; DROP TABLE kund; --",
        "O'Brien",
    };
    for (bgc::TAGSrcFileType type : {bgc::sftAutoGiro, bgc::sftKlarna}) {
        for (const QString& h : hostile) {
            QString ref = h;
            bgc::TAGConvertResult result = bgc::crRefNo;
            log.clear();
            // The reference stays unchanged, and the result is either refused as text or not
            // found.
            EXPECT_NO_THROW(data.OnRefNoConvert(type, ref, result)) << h.toStdString();
            EXPECT_EQ(ref, h);
            // A number column refuses the text; a text column finds nothing.
            EXPECT_TRUE(result == bgc::crRefNo || result == bgc::crNotFound) << h.toStdString();
        }
        data.EndReportRun();
    }
    EXPECT_EQ(value("SELECT count(*) FROM oof").toInt(), orders);
    EXPECT_GT(value("SELECT count(*) FROM kund").toInt(), 0);

    // The same text stored in the column is found as what it is.
    exec("UPDATE oof SET erorder = ? WHERE doktyp = 'O' AND doknr = 100001", {hostile[0]});
    // Stored through a bound value, the hostile text becomes order 100001's own reference, and
    // looking it up finds that order and so invoice 1001.
    QString ref = hostile[0];
    bgc::TAGConvertResult result = bgc::crRefNo;
    data.OnRefNoConvert(bgc::sftKlarna, ref, result);
    EXPECT_EQ(result, bgc::crInvoice);
    EXPECT_EQ(ref, "1001");
    data.EndReportRun();
}

TEST_F(Reports, AReferenceBecomesTheInvoiceItStandsFor)
{
    app::TData& data = connected();
    const struct {
        bgc::TAGSrcFileType type;
        const char* ref;
        bgc::TAGConvertResult result;
        const char* after;
        int icon;
        const char* logged;
    } cases[] = {
        {bgc::sftAutoGiro, " 1002 ", bgc::crInvoice, "1002", app::kLogHeading, "Referens \"1002\" finns på faktura \"1002\"."},
        {bgc::sftAutoGiro, "100001", bgc::crInvoice, "1001", app::kLogHeading,
         "Referens \"100001\" fanns på order \"100001\" kopplad till faktura \"1001\"."},
        {bgc::sftAutoGiro, "100002", bgc::crOrderNoNoInvoice, "Ordernr:100002", app::kLogWarning,
         "Referens \"100002\" fanns på order \"100002\" som saknar faktura."},
        {bgc::sftAutoGiro, "999999", bgc::crNotFound, "999999", app::kLogHeading,
         "Referens \"999999\" hittades inte och har därför inte ändrats."},
        {bgc::sftAutoGiro, "W5000", bgc::crRefNo, "W5000", app::kLogWarning,
         "Referensnumret \"W5000\" är inte ett nummer och behöver behandlas med ett reguljärt uttryck för att "
         "kunna matchas mot order/faktura."},
        {bgc::sftKlarna, "100001", bgc::crInvoice, "1001", app::kLogHeading,
         "Referens \"100001\" fanns på order \"100001\" kopplad till faktura \"1001\"."},
    };
    // Each case starts from crRefNo and an empty log, so the result and the last log row belong to
    // this lookup alone; " 1002 " comes back trimmed as 1002, and W5000 under AutoGiro is refused
    // as text.
    for (const auto& c : cases) {
        QString ref = u(c.ref);
        bgc::TAGConvertResult result = bgc::crRefNo;
        log.clear();
        data.OnRefNoConvert(c.type, ref, result);
        EXPECT_EQ(result, c.result) << c.ref;
        EXPECT_EQ(ref, u(c.after)) << c.ref;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().icon, c.icon) << c.ref;
        EXPECT_EQ(log.back().text, u(c.logged));
    }
    data.EndReportRun();
}

// A report's references are looked up one after another through the same query, bound
// anew each time, and see what the company got in between; the window is pumped by time,
// not once per reference (the test's clock stands still).
TEST_F(Reports, ManyLookupsReuseTheQueryAndDoNotPumpPerReference)
{
    app::TData& data = connected();
    // A zero-interval timer counts each turn of the event loop, so any pumping during the lookups
    // would raise the count.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    // Resetting the pump's time base means that a clock standing still never reaches the next
    // pump.
    foundation::ResetBreathe();
    const std::pair<const char*, const char*> refs[] = {
        {"1002", "1002"}, {"100001", "1001"}, {"999999", "999999"}, {"1003", "1003"}, {"100001", "1001"},
    };
    // Ten rounds of five references make 50 lookups, including repeats of 100001 and one miss.
    for (int round = 0; round < 10; ++round)
        for (const auto& [given, after] : refs) {
            QString ref = u(given);
            bgc::TAGConvertResult result = bgc::crRefNo;
            data.OnRefNoConvert(bgc::sftAutoGiro, ref, result);
            EXPECT_EQ(ref, u(after)) << given;
        }
    EXPECT_EQ(turns, 0);

    // An order written after the lookups ran is found by the next one.
    exec("INSERT INTO oof (doktyp, doknr, koppl_dok2, kundnr) VALUES ('O', 999999, 1004, '1001')");
    // Order 999999 now points to invoice 1004, so the reference that was not found above now
    // becomes 1004.
    QString ref = u("999999");
    bgc::TAGConvertResult result = bgc::crRefNo;
    data.OnRefNoConvert(bgc::sftAutoGiro, ref, result);
    EXPECT_EQ(result, bgc::crInvoice);
    EXPECT_EQ(ref, u("1004"));
    data.EndReportRun();
}

// ---- Files as the banks deliver them ---------------------------------------------------------

namespace {

// Fixture files are found relative to AGX_FIXTURES, in the engine's fixture folder.
QString engineFixture(const char* name) { return QStringLiteral(AGX_FIXTURES "/../../engine/fixtures/") + name; }

// A refund of the current layout (TK 77): the program does not book it.
QString refund(const char* payer, const char* ore, const char* ref)
{
    // Record code 77 goes in column 1, the payer in column 16, the öre amount in column 32, the
    // account in column 44 and the reference in column 54, as in order().
    return reportfiles::ComposeRecord({{1, "77"}, {3, "20240315"}, {16, payer}, {32, ore}, {44, "0050501055"},
                                       {54, ref}, {70, "20240301"}, {78, "01"}});
}

} // namespace

// BGMAX (here Bankgirot's Autogiro report in Bg Max format), Total-IN and the accounting
// program's own reconciliation file are read by the accounting program after "Kontrollera
// referenser i fil": both actions refuse them before anything is read, booked, written or
// moved, naming what the file is and where it is read.
TEST_F(Reports, FilesTheAccountingProgramReadsItselfAreNeitherReadNorConverted)
{
    app::TData& data = connected();
    const struct {
        const char* fixture;
        const char* what;
    } cases[] = {
        {"ag_bgmax.txt", "en BGMAX-fil från Bankgirot"},
        {"totalin_payments.txt", "en Total-IN-fil från Nordea"},
        {"avprick.txt", "en fil för Automatisk avprickning i Visma Administration"},
    };
    const int before = lastPayment();
    QDir().mkpath(fromBgc());
    for (const auto& c : cases)
        for (const bool convert : {false, true}) {
            SCOPED_TRACE(std::string(c.fixture) + (convert ? " converted" : " read"));
            const QString file = fromBgc() + c.fixture;
            // Any copy left from the previous pass is removed so that the new copy succeeds.
            QFile::remove(file);
            ASSERT_TRUE(QFile::copy(engineFixture(c.fixture), file));
            const QString why = u("Filen \"%1\" är %2. Dess betalningar bokförs inte av AutoGiro utan läses in i Visma "
                                  "Administration: kontrollera referenserna i den med \"Kontrollera referenser i fil\" "
                                  "och läs sedan in den i Visma Administration. Filen ligger kvar.")
                                    .arg(file, u(c.what));
            try {
                // With true, the check throws its reason.
                data.CheckFileContents(file, bgc::agcBetalningsinformation, true);
                ADD_FAILURE() << "not refused";
            } catch (const platform::Exception& e) {
                EXPECT_EQ(e.message(), why);
            }
            // With false, the same refusal comes back as false, without throwing.
            EXPECT_FALSE(data.CheckFileContents(file, bgc::agcBetalningsinformation, false));
            // Handed to the reading all the same, it is refused there too.
            log.clear();
            // Run directly, the file is refused with the same reason after the converter's error
            // prefix, and nothing is moved, written or booked.
            EXPECT_THROW(run(file, convert), platform::Exception);
            EXPECT_TRUE(texts(app::kLogError).contains(u("ConvertFile(): Fel uppstod: ") + why));
            EXPECT_TRUE(texts(app::kLogDone).isEmpty());
            EXPECT_TRUE(QFileInfo::exists(file));
            EXPECT_TRUE(filesIn(processed()).isEmpty());
            EXPECT_TRUE(filesIn(toAdmin()).isEmpty());
        }
    EXPECT_EQ(lastPayment(), before);

    // An SQL result is read by nothing here either.
    const QString sql = putUtf8("sql.txt", "Inledning\n1001;150,00\n");
    // A file of SQL results is refused by the content check with a message of its own.
    try {
        data.CheckFileContents(sql, bgc::agcBetalningsinformation, true);
        ADD_FAILURE() << "not refused";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), u("Filen \"%1\" innehåller \"SQL-resultat\", som AutoGiro varken läser in eller "
                                 "konverterar. Filen ligger kvar.")
                                   .arg(sql));
    }
}

// Approved payments that could not be booked (no invoice for the reference, an order
// without one, a Klarna payment without invoice number) and records the program does not
// read leave the file read but not done: it is moved all the same (what was booked must
// not be booked again), each payment is named in the log, and the last row counts what
// was booked and what was not, as a warning.
TEST_F(Reports, PaymentsLeftUnbookedAreCountedInTheLastRowAndTheReadIsNoSuccess)
{
    using reportfiles::Debit;
    connected();
    // In rapport.txt only 1001 is booked, 150,00. 100002 and 999999 stay unbooked, 25,50 + 10,00 =
    // 35,50, and the refused 1003 debit counts in neither total.
    const struct {
        const char* name;
        QStringList lines;
        std::multiset<Booked> booked;
        const char* last;
        QStringList named;   // the beginnings of rows that name what was not booked
    } cases[] = {
        {"rapport.txt",
         reportfiles::New({Debit("0000000000000001", "000000015000", "1001", "0"),
                           Debit("0000000000000002", "000000002550", "100002", "0"),
                           Debit("0000000000000003", "000000001000", "999999", "0"),
                           Debit("0000000000000004", "000000007000", "1003", "1")}),
         {{1001, "2024-03-15", 15000}},
         "Filen \"rapport.txt\" har lästs in i Mirelkovand AutoGiro, men inte allt i den har bokförts. Bokförda "
         "betalningar: 1 (150,00 kr). Ej bokförda betalningar: 2 (35,50 kr).",
         {u("Inbetalning saknar fakturareferens. Order: \"Ordernr:100002\""),
          u("Inbetalning saknar fakturareferens. Ref: \"999999\"")}},
        {"aterbetalning.txt",
         reportfiles::New({Debit("0000000000000001", "000000015000", "1002", "0"),
                           refund("0000000000000005", "000000004000", "1004")}),
         {{1002, "2024-03-15", 15000}},
         "Filen \"aterbetalning.txt\" har lästs in i Mirelkovand AutoGiro, men inte allt i den har bokförts. Bokförda "
         "betalningar: 1 (150,00 kr). Ej bokförda betalningar: 0 (0,00 kr). Poster som inte har lästs in: 1.",
         {u("Posten på rad 5 har transaktionskod \"77\", som programmet inte läser in. Den har inte bokförts.")}},
        {"klarna.csv",
         platform::SplitLines(u("Ordernummer, Fakturanummer, Belopp, Datum\n"
                                "K-1, 1003, 100.00, 2013-05-24\n"
                                "K-2,  , 50.00, 2013-05-25\n")),
         {{1003, "2013-05-24", 10000}},
         "Filen \"klarna.csv\" har lästs in i Mirelkovand AutoGiro, men inte allt i den har bokförts. Bokförda "
         "betalningar: 1 (100,00 kr). Ej bokförda betalningar: 1 (50,00 kr).",
         {u("En betalning på 50.00 saknar fakturanummer och har inte lästs in.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = put(u(c.name), c.lines);
        const int before = lastPayment();
        log.clear();
        // The read counts as no success when anything is left unbooked, yet the file is moved so
        // that its booked payments are never booked again.
        EXPECT_FALSE(run(file, false));
        EXPECT_EQ(bookedSince(before), c.booked);
        EXPECT_FALSE(QFileInfo::exists(file));
        ASSERT_FALSE(log.empty());
        // The counting row is the last one logged, as a warning.
        EXPECT_EQ(log.back().icon, app::kLogWarning);
        EXPECT_EQ(log.back().text, u(c.last));
        // Each unbooked payment or unread record is named exactly once.
        for (const QString& row : c.named)
            EXPECT_EQ(allTexts().filter(row).size(), 1) << row.toStdString() << "\n" << allTexts().join("\n").toStdString();
    }
}

// Bankgirot writes the references it was given: an invoice number with leading zeros in
// the old layout's report (as Bankgirot's own example has them), or in a Klarna export,
// finds the invoice whose number it writes, since the column is a number.
TEST_F(Reports, ReferencesWithLeadingZerosFindTheInvoiceOfTheirNumber)
{
    connected();
    const QString report = fromBgc() + "ag_report_old_leading_zeros.txt";
    QDir().mkpath(fromBgc());
    // The fixture holds references with leading zeros, such as 0001002, in the old layout.
    ASSERT_TRUE(QFile::copy(engineFixture("ag_report_old_leading_zeros.txt"), report));
    const int before = lastPayment();
    log.clear();
    EXPECT_TRUE(run(report, false));
    EXPECT_EQ(bookedSince(before), (std::multiset<Booked>{{1001, "2004-04-28", 25000},
                                                          {1002, "2004-04-28", 10050},
                                                          {1003, "2004-04-28", 7500}}));
    // Leading zeros are dropped because the column compared is a number, so 0001002 finds invoice
    // 1002.
    EXPECT_TRUE(allTexts().contains(u("Referens \"0001002\" finns på faktura \"1002\".")));
    EXPECT_FALSE(QFileInfo::exists(report));

    // In the same way, 01004 finds invoice 1004.
    const QString klarna = putUtf8("klarna.csv", "Ordernummer, Fakturanummer, Belopp, Datum\n"
                                                 "K-1, 01004, 100.00, 2013-05-24\n");
    const int afterReport = lastPayment();
    EXPECT_TRUE(run(klarna, false));
    EXPECT_EQ(bookedSince(afterReport), (std::multiset<Booked>{{1004, "2013-05-24", 10000}}));

    // A text column keeps comparing texts: "0W5001" is no "W5001".
    writeIni("Klarna", "Ordernrfalt", "2");
    create();
    connected();
    // With the text column configured, leading zeros count: 0W5001 does not equal order 100002's
    // W5001.
    QString ref = u("0W5001");
    bgc::TAGConvertResult result = bgc::crRefNo;
    d().OnRefNoConvert(bgc::sftKlarna, ref, result);
    EXPECT_EQ(result, bgc::crNotFound);
    d().EndReportRun();
}

// A Dibs or Klarna export read for booking stops at a payment date it cannot read, naming
// the line as the file numbers it: nothing is booked and the file stays. One date chosen
// for the whole file needs none of them; the conversion writes its dates as before.
TEST_F(Reports, AnExportDateThatCannotBeReadStopsTheFileNamingItsLine)
{
    connected();
    const struct {
        const char* name;
        const char* text;
        const char* why;
    } cases[] = {
        {"klarna.csv",
         "Klarna avräkning maj 2013\n"
         "Ordernummer, Fakturanummer, Belopp, Datum\n"
         "K-1, 1001, 100.00, 2013-05-24\n"
         "K-2, 1002, 50.00, 2013-5-25\n",
         "Datumet \"2013-5-25\" för referens \"1002\" på rad 4 kan inte läsas. Filen har inte lästs in."},
        {"dibs.csv",
         "Transaktioner för Demoföretaget AB\n"
         "Ordernr,Belopp,Tidpunkt för auktorisation,Tidpunkt för återbetalning,Debiteringstidpunkt\n"
         "100001,150.00,24-05-2013 10:15,,\n"
         "1002,25.50,24-05-13,,\n",
         "Datumet \"24-05-13\" för referens \"1002\" på rad 4 kan inte läsas. Filen har inte lästs in."},
        {"dibs-utan-datum.csv",
         "Ordernr,Belopp,Tidpunkt för auktorisation,Tidpunkt för återbetalning,Debiteringstidpunkt\n"
         "1002,25.50,,,\n",
         "Datum saknas för referens \"1002\" på rad 2. Filen har inte lästs in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = putUtf8(c.name, c.text);
        const int before = lastPayment();
        log.clear();
        EXPECT_THROW(run(file, false), platform::Exception);
        EXPECT_TRUE(bookedSince(before).empty());
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(texts(app::kLogError).contains(u("ConvertFile(): Fel uppstod: ") + u(c.why)))
            << texts(app::kLogError).join("\n").toStdString();

        // Converted, the file keeps the dates it can and the zero date where it cannot.
        EXPECT_TRUE(run(file, true));
        // The converted file is written despite the unreadable date.
        EXPECT_TRUE(QFileInfo::exists(toAdmin() + c.name));
    }

    // One date for every payment: the file's own dates are not read.
    writeIni("Dibs", "Justera betdag", "1");
    writeIni("Dibs", "Flytta betdag", "0");
    create();
    connected();
    // Same content as the first case, under another name.
    const QString file = putUtf8("klarna-en-dag.csv", cases[0].text);
    const int before = lastPayment();
    // The date input answers the one-day question; the yes answers the duplicate question raised
    // because this content was converted above.
    env->dialogs->pushInput(QString("2024-03-01"));
    // Its content was converted above: booked when the user says so.
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_TRUE(run(file, false));
    // Every payment gets the one chosen date, so the file's unreadable 2013-5-25 is never parsed.
    EXPECT_EQ(bookedSince(before), (std::multiset<Booked>{{1001, "2024-03-01", 10000}, {1002, "2024-03-01", 5000}}));
}

// A report for another bankgiro number than "Vårt Bankgironr" (compared as digits) is read
// or converted only when the user says so; the question names both numbers and is asked
// once, and its default (no) leaves the file where it was with nothing booked or written.
TEST_F(Reports, AReportForAnotherBankgiroNumberIsReadOnlyWhenTheUserSaysSo)
{
    using reportfiles::ComposeRecord;
    connected();
    // Characters 44 to 53 of the debit hold the account, and the replacement puts another account
    // there.
    const QString debit = reportfiles::Debit("0000000000000001", "000000015000", "1001", "0").replace(43, 10, "0012345678");
    QStringList fresh = reportfiles::New({debit});
    // The new layout's opening carries the account at column 71.
    fresh[0] = ComposeRecord({{1, "01AUTOGIRO"}, {25, "20240315061530000001"}, {45, "BET. SPEC & STOPP TK"},
                              {65, "123456"}, {71, "0012345678"}});
    QString oldDebit = debit;
    // Column 80 of the debit is blanked for the old layout.
    oldDebit[79] = QLatin1Char(' ');
    QStringList old = reportfiles::Old({oldDebit});
    // The old layout's opening carries the account at column 69.
    old[0] = ComposeRecord({{1, "01"}, {3, "20240315"}, {11, "AUTOGIRO9900"}, {63, "123456"}, {69, "0012345678"}});
    const struct {
        const char* layout;
        QStringList lines;
    } cases[] = {{"new", fresh}, {"old", old}};
    for (const auto& c : cases)
        for (const bool convert : {false, true}) {
            SCOPED_TRACE(std::string(c.layout) + (convert ? " converted" : " read"));
            // Names differ by layout and action, such as annat-new-konv.txt, so no case meets
            // another case's file.
            const QString name = u("annat-%1-%2.txt").arg(u(c.layout), convert ? u("konv") : u("las"));
            QDir(processed()).removeRecursively();   // not the report read in the case before
            const QString file = put(name, c.lines);
            const int before = lastPayment();
            env->dialogs->messages.clear();
            log.clear();
            // With no answer queued, the default no is taken: one question, the file left, nothing
            // booked or written, and a warning logged.
            EXPECT_FALSE(run(file, convert));
            ASSERT_EQ(env->dialogs->messages.size(), 1u);
            // The question shows both numbers as digits without leading zeros, in groups of four:
            // 0012345678 gives 1234-5678.
            EXPECT_EQ(env->dialogs->messages[0].text,
                      u("Filen \"%1\" är en rapport för bankgironummer 1234-5678, men \"Vårt Bankgironr\" i "
                        "inställningarna är 5050-1055. Rapporten kan höra till ett annat företag, och dess betalningar "
                        "skulle då bokföras på det här företagets fakturor med samma nummer.\r\n\r\nVill du ändå %2 "
                        "filen?")
                          .arg(file, convert ? u("konvertera") : u("läsa in")));
            EXPECT_TRUE(bookedSince(before).empty());
            EXPECT_TRUE(QFileInfo::exists(file));
            EXPECT_TRUE(filesIn(toAdmin()).isEmpty());
            EXPECT_TRUE(texts(app::kLogWarning)
                            .contains(u("Filen \"%1\" är en rapport för bankgironummer 1234-5678, inte för \"Vårt "
                                        "Bankgironr\" 5050-1055. Den har inte lästs in och ligger kvar.")
                                          .arg(name)));

            // Yes reads it.
            env->dialogs->messages.clear();
            env->dialogs->pushMessage(platform::mrYes);
            // With a yes queued the file is read or converted, and still only one question is
            // asked.
            EXPECT_TRUE(run(file, convert));
            EXPECT_EQ(env->dialogs->messages.size(), 1u);
            EXPECT_FALSE(QFileInfo::exists(file));
            if (convert) {
                ASSERT_EQ(filesIn(toAdmin()), QStringList({name}));
                // The converted file is removed so that the next case's import folder starts
                // empty.
                QFile::remove(toAdmin() + name);
            } else {
                EXPECT_EQ(bookedSince(before), (std::multiset<Booked>{{1001, "2024-03-15", 15000}}));
                // The booked row is deleted so that the next case's payment on invoice 1001 starts
                // from the same payments table.
                exec("DELETE FROM kundinbet WHERE inbetnr > ?", {before});
            }
        }
}
