// Runs whose log file stops taking rows part-way on a demo company: a payment order whose
// log fails between its marks, and a read of a payment report stopped twice by its log.
// The test stands in for the log view: it says when the file lacks rows, and keeps the
// rows the file took.
#include "tests/appdata/AppFixture.h"

#include "platform/Ansi.h"
#include "platform/SysUtils.h"
#include "standin/bgc/BgcAnswer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>
#include <set>

using namespace apptest;

namespace {

const QString kFullDisk = u("Kan inte skriva filen /arbete/AutoGiro.log.\r\nDisken är full.");
const QString kStops = u("\r\nLoggfilen kan inte skrivas, så körningen avbryts innan något mer ändras i Visma "
                         "Administration.\r\n");

class LogStop : public DemoTest {
protected:
    QStringList printed() { return strings("select doknr from oof where doktyp = 'F' and utsk = 1 order by doknr"); }
    QStringList printedSince(const QStringList& before)
    {
        QStringList out = printed();
        for (const QString& nr : before)
            out.removeAll(nr);
        return out;
    }
    static QString failureOf(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const platform::Exception& e) {
            return e.message();
        }
        return {};
    }
    static QStringList sorted(QStringList l)
    {
        std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return l;
    }
};

} // namespace

// The log file fails once the first invoice of a payment order is marked: the run stops
// before the next mark, naming the invoice marked, and the order stays unfinished. The
// next run marks the rest, each named once, and publishes the order as it was saved.
TEST_F(LogStop, APaymentOrderStopsBetweenItsMarksAndTheNextRunMarksTheRest)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QStringList before = printed();
    bool full = true;
    data.LogFileError = [&] { return full && printed().size() > before.size() ? kFullDisk : QString(); };

    const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()); });
    const QString unfinished = toBgc() + "BET_240315_1.txt.ofullbordad";
    const QStringList inFile = invoicesOfPaymentOrder(platform::LoadLinesFromFile(unfinished));
    ASSERT_GE(inFile.size(), 3);
    EXPECT_EQ(printedSince(before), QStringList{inFile[0]}) << "no mark after the first";
    EXPECT_EQ(failure.toStdString(),
              (kFullDisk + kStops
               + u("Betalningsunderlaget \"BET_240315_1.txt\" har inte slutförts. Nästa \"Fakturera\" slutför det. "
                   "Fakturan %1 har redan markerats som utskriven.")
                     .arg(inFile[0]))
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(toBgc() + "BET_240315_1.txt"));

    full = false;
    log.clear();
    EXPECT_EQ(failureOf([&] { data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()); }), QString());
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    EXPECT_EQ(invoicesOfPaymentOrder(platform::LoadLinesFromFile(toBgc() + "BET_240315_1.txt")), inFile);
    EXPECT_EQ(printedSince(before), sorted(inFile));
    const QStringList rows = allTexts();
    for (const QString& nr : inFile)
        EXPECT_EQ(rows.count(u("Fakturanr \"%1\" från en avbruten körning har markerats som utskriven.").arg(nr)),
                  nr == inFile[0] ? 0 : 1)
            << nr.toStdString() << "\n" << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(u("Betalningsunderlaget \"BET_240315_1.txt\" från en avbruten körning har slutförts med "
                                "%1 fakturor och ligger i mappen \"Till BGC\".")
                                  .arg(inFile.size())));
}

// A read whose log file fails at its third booking, a next read that writes the row the
// file lacked and is stopped by its log again at its next booking, and a third read: the
// file has the row of each payment once, and each payment is booked once.
TEST_F(LogStop, ARowALaterReadWroteIsNotWrittenAgainAfterItsOwnStop)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 0);
    const QStringList report = bgcstandin::PaymentReport(platform::LoadLinesFromFile(toBgc() + "BET_240315_1.txt"), {},
                                                         QDateTime(QDate(2024, 3, 20), QTime(6, 0)));
    const std::multiset<Booked> approved = approvedPayments(report);
    ASSERT_GE(approved.size(), 5u);
    const QString fromBgc = filesRoot() + u("Från BGC/");
    QDir().mkpath(fromBgc);
    const QString file = fromBgc + "report.txt";
    platform::SaveLinesToFile(file, report);
    const int before = value("SELECT coalesce(max(inbetnr), 0) FROM kundinbet").toInt();

    // The file takes rows until the read's booking row numbered stopAt comes, that one not.
    const QString booking = u("Inbetalning gjort för ");
    QStringList fileRows;
    bool full = false;
    int bookingRows = 0;
    int stopAt = 0;
    data.setOnLogMessage([&](QObject*, int icon, bool updateLast, const QString& msg) {
        log.push_back({icon, updateLast, msg});
        if (msg.startsWith(booking) && ++bookingRows == stopAt)
            full = true;
        if (!full)
            fileRows << msg;
    });
    data.LogFileError = [&] { return full ? kFullDisk : QString(); };
    const auto read = [&](int aStopAt) {
        full = false;
        bookingRows = 0;
        stopAt = aStopAt;
        data.BeginReportRun();
        const QString failure = failureOf([&] { data.ProcessReportFile(file, false); });
        data.EndReportRun();
        return failure;
    };

    EXPECT_TRUE(read(3).contains(kStops)) << "stopped at its third booking";
    EXPECT_EQ(value("SELECT count(*) FROM kundinbet WHERE inbetnr > ?", {before}).toInt(), 3);
    // Its first row is the one the first read lacked.
    EXPECT_TRUE(read(2).contains(kStops)) << "stopped at its first booking of its own";
    EXPECT_EQ(value("SELECT count(*) FROM kundinbet WHERE inbetnr > ?", {before}).toInt(), 4);
    EXPECT_EQ(read(0), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(value("SELECT count(*) FROM kundinbet WHERE inbetnr > ?", {before}).toInt(), int(approved.size()));

    std::multiset<QString> named, expected;
    for (const QString& r : fileRows)
        if (r.startsWith(booking))
            named.insert(r.section(u',', 0, 0));
    for (const auto& [invoice, day, ore] : approved)
        expected.insert(booking + u("\"%1\"").arg(invoice));
    EXPECT_EQ(named, expected) << fileRows.join('\n').toStdString();
}
