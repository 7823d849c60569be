// The program itself, killed in one spelling of the company folder and run again in
// another: a symbolic link to the folder, or its path with ".." and a trailing slash, as
// the integration menu may pass it. The company is one: the next run finishes what the
// killed one left, exactly as under the same spelling, and nothing is placed, requested
// or booked twice. A company recorded by another machine under the same local path is
// another company.
#include "tests/appui/InterruptedRunFixture.h"

#include "app/data/CompanyIdentity.h"

namespace {

class CompanyFolderSpelling : public InterruptedRun {
protected:
    // The demo company under another spelling.
    QString spelled(const QString& how) const
    {
        if (how == "link") {
            const QString link = m_dir.filePath("länk till " + m_demo.section('/', -1));
            if (!QFileInfo(link).isSymLink()) {
                EXPECT_TRUE(QFile::link(m_company, link));
            }
            return link;
        }
        if (how == "dots")
            return m_company + "/../" + QFileInfo(m_company).fileName() + "/";
        return m_company;
    }
    Outcome runIn(const QString& company, const char* process, const char* fault = nullptr, qint64 at = 0,
                  const QString& file = {})
    {
        return runWith({"/nosplash", "/workfolder", m_work, "/ftg", company, QString::fromLatin1(process)}, fault, at,
                       file);
    }
};

} // namespace

TEST_F(CompanyFolderSpelling, AKilledRunIsFinishedUnderAnySpellingAndNothingIsDoneTwice)
{
    const struct {
        const char* process;
        const char* fault;
        int at;
        const char* killedIn;
        const char* finishedIn;
    } cases[] = {
        {"/fakturaunderlag", "AGX_FAULT_KILL_AFTER_MARKS", 3, "real", "link"},
        {"/fakturaunderlag", "AGX_FAULT_KILL_AFTER_MARKS", 2, "dots", "real"},
        {"/medgivanden", "AGX_FAULT_KILL_AFTER_MARKS", 3, "link", "real"},
        {"/betalningar", "AGX_FAULT_KILL_AFTER_BOOKINGS", 2, "real", "link"},
        {"/betalningar", "AGX_FAULT_KILL_AFTER_BOOKINGS", 3, "link", "dots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.process) + " killed in " + c.killedIn + ", finished in " + c.finishedIn);
        makeDemo(QStringLiteral("stavning%1").arg(&c - cases));
        const QString process = QString::fromLatin1(c.process);
        if (process == "/medgivanden")
            exec("UPDATE kund SET betvillk = CASE WHEN kundnr <= '1010' THEN 'BAG' ELSE 'MAG' END");
        const QString file = process == "/betalningar" ? demoReport() : QString();
        const std::multiset<Booked> approved =
            file.isEmpty() ? std::multiset<Booked>() : approvedPayments(platform::LoadLinesFromFile(file));
        const int paymentsBefore = lastPayment();

        EXPECT_TRUE(runIn(spelled(c.killedIn), c.process, c.fault, c.at, file).killed);
        const Outcome next = runIn(spelled(c.finishedIn), c.process, nullptr, 0, file);
        EXPECT_FALSE(next.killed);
        EXPECT_EQ(next.status, 0) << log().toStdString();
        EXPECT_FALSE(log().contains(u("lämnas orörd"))) << log().toStdString();
        EXPECT_FALSE(log().contains(u("avbröts i företaget i mappen"))) << log().toStdString();

        if (process == "/betalningar") {
            EXPECT_EQ(bookedSince(paymentsBefore), approved);
            EXPECT_FALSE(QFileInfo::exists(file));
            EXPECT_FALSE(QFileInfo::exists(file + ".bokforing"));
            continue;
        }
        // One file, finished: every invoice placed once and marked, every customer
        // requested once.
        const QString order = published();
        ASSERT_FALSE(order.isEmpty());
        EXPECT_EQ(files(), QStringList({order}));
        EXPECT_TRUE(log().contains(u("från en avbruten körning har slutförts"))) << log().toStdString();
        if (process == "/fakturaunderlag")
            EXPECT_EQ(newlyPrinted(), sorted(invoicesIn(order)));
        else
            EXPECT_EQ(waiting(), customersIn(order));

        // And a third run in the first spelling finds nothing left to do.
        EXPECT_EQ(runIn(spelled(c.killedIn), c.process).status, 0);
        EXPECT_EQ(files(), QStringList({order}));
    }
}

// Two machines sharing the files folder, each with its company under the same local path:
// the file a killed run of the other machine left is that machine's, its record and its
// side copies are left alone, and the other machine finishes it.
TEST_F(CompanyFolderSpelling, AnotherMachinesUnfinishedFileAndSideCopiesAreLeftAlone)
{
    makeDemo("maskiner");
    m_env.insert("AGX_MACHINE_ID", "annan-dator");
    EXPECT_TRUE(run("AGX_FAULT_KILL_AFTER_MARKS", 3).killed);
    const QStringList left = files();
    ASSERT_EQ(left.size(), 2);
    ASSERT_TRUE(left[1].endsWith(".ofullbordad.foretag")) << left.join(' ').toStdString();
    const QByteArray record = testenv::ReadBytes(toBgc() + left[1]);
    const QByteArray unfinished = testenv::ReadBytes(toBgc() + left[0]);
    // A side copy a killed save of that machine left, marked as its company's.
    qputenv("AGX_MACHINE_ID", "annan-dator");
    const QString copy = ".~BET_x.txt." + app::CompanySideCopyTag(m_company) + ".abc.tmp";
    qunsetenv("AGX_MACHINE_ID");
    testenv::WriteBytes(toBgc() + copy, "kopia");

    m_env.remove("AGX_MACHINE_ID");
    const Outcome ours = run();
    EXPECT_FALSE(ours.killed);
    EXPECT_TRUE(log().contains(u("på en annan dator (annan-dator)"))) << log().toStdString();
    EXPECT_TRUE(log().contains(u("lämnas orörd"))) << log().toStdString();
    EXPECT_EQ(testenv::ReadBytes(toBgc() + left[0]), unfinished);
    EXPECT_EQ(testenv::ReadBytes(toBgc() + left[1]), record);
    EXPECT_TRUE(QFileInfo::exists(toBgc() + copy));

    // The machine that left them finishes its file and removes its own copies.
    m_env.insert("AGX_MACHINE_ID", "annan-dator");
    const Outcome theirs = run();
    EXPECT_FALSE(theirs.killed);
    EXPECT_FALSE(QFileInfo::exists(toBgc() + left[0]));
    EXPECT_TRUE(QFileInfo::exists(toBgc() + left[0].chopped(QString(".ofullbordad").size())));
    EXPECT_EQ(QDir(toBgc()).entryList({".~*.tmp", "*.foretag"}, QDir::Files | QDir::Hidden), QStringList());
}
