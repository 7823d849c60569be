// "Läs in betalningar" from the command line on the demo's report with a payment whose
// reference names no invoice: read whole, the run books the others, names the one left
// and fails. Killed while it books and read again, it ends exactly so: the same last row,
// the payment left named again, a failed exit status.
#include "tests/appui/InterruptedRunFixture.h"

namespace {

class ResumedRead : public InterruptedRun {
protected:
    // The demo's report, the reference of its first approved payment made one that no
    // invoice has.
    QString reportWithAStrayReference()
    {
        const QString report = demoReport();
        if (report.isEmpty())
            return {};
        QStringList lines = platform::LoadLinesFromFile(report);
        for (QString& line : lines)
            // An approved payment: status "0" in column 80, the reference in 54-69.
            if (line.startsWith("82") && line.size() == 80 && line.endsWith('0')) {
                line.replace(53, 16, QStringLiteral("99999").leftJustified(16));
                break;
            }
        platform::SaveLinesToFile(report, lines);
        return report;
    }
    // The log's last row, without its time.
    QString lastRow() const
    {
        const QStringList rows = log().split("\r\n", Qt::SkipEmptyParts);
        return rows.isEmpty() ? QString() : rows.last().section('\t', 1);
    }
};

} // namespace

TEST_F(ResumedRead, AReadFinishedAfterAKillEndsAsTheUninterruptedReadWould)
{
    QString uninterrupted;
    const struct {
        const char* what;
        int killAfter;   // bookings; -1: not killed; -2: stopped by the company refusing three
    } cases[] = {{"read whole", -1},
                 {"killed after two bookings", 2},
                 {"killed before the first booking", 0},
                 {"stopped by three refusals", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("rest%1").arg(&c - cases));
        const QString report = reportWithAStrayReference();
        std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
        const int before = lastPayment();
        if (c.killAfter >= 0) {
            EXPECT_TRUE(run("AGX_FAULT_KILL_AFTER_BOOKINGS", c.killAfter, "/betalningar", report).killed);
            ASSERT_TRUE(QFileInfo::exists(report + ".bokforing"));
        }
        if (c.killAfter == -2) {
            exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON kundinbet "
                                "BEGIN SELECT RAISE(ABORT, 'Företaget är låst'); END"));
            const Outcome stopped = run(nullptr, 0, "/betalningar", report);
            EXPECT_NE(stopped.status, 0);
            ASSERT_TRUE(QFileInfo::exists(report));
            ASSERT_TRUE(QFileInfo::exists(report + ".bokforing"));
            exec(QStringLiteral("DROP TRIGGER refuse"));
        }
        const qsizetype logBefore = log().size();
        const Outcome o = run(nullptr, 0, "/betalningar", report);
        EXPECT_FALSE(o.killed);
        EXPECT_NE(o.status, 0) << "a payment was left";
        const QString last = lastRow();
        EXPECT_TRUE(last.contains(u("men inte allt i den har bokförts."))) << last.toStdString();
        EXPECT_TRUE(last.contains(u("Ej bokförda betalningar: 1 ("))) << last.toStdString();
        EXPECT_TRUE(log().mid(logBefore).contains(u("Ref: \"99999\""))) << log().mid(logBefore).toStdString();
        if (uninterrupted.isEmpty())
            uninterrupted = last;
        EXPECT_EQ(last, uninterrupted);
        // Every other approved payment booked once, the report moved and its journal gone.
        EXPECT_EQ(bookedSince(before).size(), approved.size() - 1);
        EXPECT_FALSE(QFileInfo::exists(report));
        EXPECT_FALSE(QFileInfo::exists(report + ".bokforing"));
    }
}
