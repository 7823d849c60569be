// The program "AutoGiro" itself, run from the command line on a demo company built by
// scripts/demo and killed at chosen points of "Fakturera" and "Begär autogiro": whatever
// stops it, the invoices marked printed are exactly those of the published payment orders,
// and the customers waiting for an answer those of the published request files, once the
// next run has finished what the killed one left.
#include "tests/appdata/AppFixture.h"

#include "platform/Ansi.h"
#include "platform/IniFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using namespace apptest;

namespace {

class InterruptedRun : public ::testing::Test {
protected:
    void TearDown() override { closeCompany(); }

    // A new demo company and work folder in <temporary folder>/<name>.
    void makeDemo(const QString& name)
    {
        closeCompany();
        ASSERT_TRUE(m_dir.isValid());
        m_demo = m_dir.filePath(name);
        const QString repo = QDir::cleanPath(QStringLiteral(AGX_FIXTURES "/../../.."));
        QProcess demo;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("ADK_DEMO", QFileInfo(QStringLiteral(AGX_ADK_DLL)).path() + "/adk_demo");
        e.insert("BGC_DEMO_REPORT", QStringLiteral(AGX_BGC_DEMO_REPORT));   // the tools of this build
        demo.setProcessEnvironment(e);
        demo.start("bash", {repo + "/scripts/demo", "--invoices", "40", "--customers", "15", m_demo});
        ASSERT_TRUE(demo.waitForFinished(120000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        m_work = QString::fromUtf8(demo.readAllStandardOutput()).trimmed();

        // The program's environment: the demo's, and no display.
        m_env = QProcessEnvironment::systemEnvironment();
        QFile envFile(m_demo + "/demo.env");
        ASSERT_TRUE(envFile.open(QIODevice::ReadOnly));
        const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
        for (const QString& l : QString::fromUtf8(envFile.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            m_env.insert(m.captured(1), m.captured(2));
        }
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_company = platform::IniFile(m_work + "/AutoGiro.ini").ReadString("Folders", "Admin Foretag", {});
        ASSERT_FALSE(m_company.isEmpty());

        m_sql = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_sql);
        db.setDatabaseName(m_company + "/company.db");
        ASSERT_TRUE(db.open());
        m_printedBefore = printed();
    }
    void closeCompany()
    {
        if (m_sql.isEmpty())
            return;
        QSqlDatabase::database(m_sql).close();
        QSqlDatabase::removeDatabase(m_sql);
        m_sql.clear();
    }

    struct Outcome {
        bool killed;
        int status;
    };
    // "Fakturera" (or another process) as the integration menu starts it, with a fault
    // switch when given; a file dialog answers with `file`.
    Outcome run(const char* fault = nullptr, qint64 at = 0, const char* process = "/fakturaunderlag",
                const QString& file = {})
    {
        QProcessEnvironment e = m_env;
        if (fault)
            e.insert(QString::fromLatin1(fault), QString::number(at));
        if (!file.isEmpty())
            e.insert("AGX_DIALOG_FILES", file);
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(AGX_AUTOGIRO),
                {"/nosplash", "/workfolder", m_work, "/ftg", m_company, QString::fromLatin1(process)});
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode()};
    }

    QString toBgc() const { return m_demo + "/files/Till BGC/"; }
    QStringList files() const { return QDir(toBgc()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QStringList invoicesIn(const QString& file) const
    {
        QFile f(toBgc() + file);
        return f.open(QIODevice::ReadOnly) ? invoicesOfPaymentOrder(platform::SplitLines(platform::AnsiToString(f.readAll())))
                                           : QStringList();
    }
    // The invoices marked printed since the demo was built, in number order.
    QStringList newlyPrinted() const
    {
        QStringList out;
        for (const QString& nr : printed())
            if (!m_printedBefore.contains(nr))
                out << nr;
        return out;
    }
    QStringList printed() const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        q.exec("SELECT doknr FROM oof WHERE doktyp = 'F' AND utsk = 1 ORDER BY doknr");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static QStringList sorted(QStringList l)
    {
        std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return l;
    }
    // The customers of a request file's records, in their order: the demo keeps each
    // customer's payer number in "Anmärkning 2".
    QStringList customersIn(const QString& file) const
    {
        QHash<QString, QString> byPayer;
        QSqlQuery q(QSqlDatabase::database(m_sql));
        q.exec("SELECT kundnr, anm2 FROM kund WHERE anm2 <> ''");
        while (q.next())
            byPayer.insert(q.value(1).toString().rightJustified(16, '0'), q.value(0).toString());
        QFile f(toBgc() + file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString& line : platform::SplitLines(platform::AnsiToString(f.readAll())).mid(1))
            out << byPayer.value(line.mid(12, 16), QStringLiteral("?"));
        return out;
    }
    // The customers waiting for an answer, in number order.
    QStringList waiting() const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        q.exec("SELECT kundnr FROM kund WHERE betvillk IN ('BAG-V', 'MAG-V') ORDER BY kundnr");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString fromBgc() const { return m_demo + u("/files/Från BGC/"); }
    // The customer payments booked since the payment numbered `after`.
    std::multiset<Booked> bookedSince(int after) const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        q.prepare("SELECT faktnr, datum, beloppinh FROM kundinbet WHERE inbetnr > ?");
        q.addBindValue(after);
        EXPECT_TRUE(q.exec());
        std::multiset<Booked> out;
        while (q.next())
            out.insert({q.value(0).toInt(), q.value(1).toString(), qRound64(q.value(2).toDouble() * 100)});
        return out;
    }
    int lastPayment() const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        q.exec("SELECT coalesce(max(inbetnr), 0) FROM kundinbet");
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString log() const
    {
        QFile f(m_work + "/AutoGiro.log");
        return f.open(QIODevice::ReadOnly) ? platform::AnsiToString(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QString m_demo;
    QString m_work;
    QString m_company;
    QProcessEnvironment m_env;
    QString m_sql;
    QStringList m_printedBefore;
};

} // namespace

TEST_F(InterruptedRun, KilledAtAnyPointTheNextRunFinishesTheFileAndMarksAgree)
{
    // A kill right after the whole file was saved, after some of the marks and after the
    // last of them; the last two strike the next run while it finishes the file.
    struct Step {
        const char* fault;
        int at;               // -1: the marks the file still lacks
        int markedAfter;      // of the file's invoices; -1: all of them
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"after the save", {{"AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE", 1, 0}}},
        {"after marks, then while finishing",
         {{"AGX_FAULT_KILL_AFTER_MARKS", 3, 3}, {"AGX_FAULT_KILL_AFTER_MARKS", 2, 5}, {"AGX_FAULT_KILL_AFTER_MARKS", -1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("demo%1").arg(&c - cases));
        QString unfinished;
        QStringList inFile;
        for (const Step& s : c.steps) {
            const int at = s.at >= 0 ? s.at : int(inFile.size() - newlyPrinted().size());
            const Outcome o = run(s.fault, at);
            EXPECT_TRUE(o.killed);
            // Only the unfinished file, whole; of its invoices the first ones marked.
            ASSERT_EQ(files().size(), 1);
            ASSERT_TRUE(files()[0].endsWith(".txt.ofullbordad")) << files()[0].toStdString();
            if (unfinished.isEmpty()) {
                unfinished = files()[0];
                inFile = invoicesIn(unfinished);
                ASSERT_GE(inFile.size(), 6);
            }
            EXPECT_EQ(files()[0], unfinished);
            EXPECT_EQ(invoicesIn(unfinished), inFile);
            const int marked = s.markedAfter >= 0 ? s.markedAfter : int(inFile.size());
            EXPECT_EQ(newlyPrinted(), sorted(inFile.mid(0, marked)));
        }

        // The next run finishes it first and finds nothing else.
        const Outcome o = run();
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0);
        const QString published = unfinished.chopped(QString(".ofullbordad").size());
        EXPECT_EQ(files(), QStringList({published}));
        EXPECT_EQ(invoicesIn(published), inFile);
        EXPECT_EQ(newlyPrinted(), sorted(inFile));
        EXPECT_TRUE(log().contains(u("Betalningsunderlaget \"%1\" från en avbruten körning har slutförts med %2 fakturor "
                                     "och ligger i mappen \"Till BGC\".")
                                       .arg(published)
                                       .arg(inFile.size())))
            << log().toStdString();
        EXPECT_TRUE(log().contains(u("Inga Autogiro fakturor fanns att behandla.")));
    }
}

TEST_F(InterruptedRun, BegarAutogiroKilledAtAnyPointRequestsEveryCustomerOnce)
{
    // As for "Fakturera": a kill after the save, after some of the moves and after the
    // last of them, the last two striking the next run while it finishes the file.
    struct Step {
        const char* fault;
        int at;           // -1: the moves the file still lacks
        int movedAfter;   // of the file's customers; -1: all of them
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"after the save", {{"AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE", 1, 0}}},
        {"after moves, then while finishing",
         {{"AGX_FAULT_KILL_AFTER_MARKS", 3, 3}, {"AGX_FAULT_KILL_AFTER_MARKS", 2, 5}, {"AGX_FAULT_KILL_AFTER_MARKS", -1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("mandates%1").arg(&c - cases));
        // Every customer asks for a new mandate or the cancellation of one; those the
        // demo gave no payer number or account stay out of the file.
        QSqlQuery(QSqlDatabase::database(m_sql))
            .exec("UPDATE kund SET betvillk = CASE WHEN kundnr <= '1010' THEN 'BAG' ELSE 'MAG' END");
        QString unfinished;
        QStringList inFile;
        for (const Step& s : c.steps) {
            const int at = s.at >= 0 ? s.at : int(inFile.size() - waiting().size());
            const Outcome o = run(s.fault, at, "/medgivanden");
            EXPECT_TRUE(o.killed);
            ASSERT_EQ(files().size(), 1);
            ASSERT_TRUE(files()[0].startsWith("MEDG_") && files()[0].endsWith(".txt.ofullbordad"))
                << files()[0].toStdString();
            if (unfinished.isEmpty()) {
                unfinished = files()[0];
                inFile = customersIn(unfinished);
                ASSERT_GE(inFile.size(), 6);
                ASSERT_FALSE(inFile.contains("?"));
            }
            EXPECT_EQ(files()[0], unfinished);
            EXPECT_EQ(customersIn(unfinished), inFile);
            EXPECT_EQ(waiting(), inFile.mid(0, s.movedAfter >= 0 ? s.movedAfter : int(inFile.size())));
        }

        // The next run finishes it first and requests nobody again.
        const Outcome o = run(nullptr, 0, "/medgivanden");
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0);
        const QString published = unfinished.chopped(QString(".ofullbordad").size());
        EXPECT_EQ(files(), QStringList({published}));
        EXPECT_EQ(customersIn(published), inFile);
        EXPECT_EQ(waiting(), inFile);
        EXPECT_TRUE(log().contains(u("Medgivandefilen \"%1\" från en avbruten körning har slutförts med %2 medgivanden "
                                     "och ligger i mappen \"Till BGC\".")
                                       .arg(published)
                                       .arg(inFile.size())))
            << log().toStdString();
        EXPECT_TRUE(log().contains(u("Inga nya eller makulerade medgivanden fanns att behandla.")));
    }
}


// "Läs in betalningar" of the demo's report killed while it books: before the first
// booking, between a booking and its record (then again while the next read finishes it),
// and after the last booking. The read that ends books what is missing, without asking,
// so that every approved payment is booked once and the file goes to "Behandlade".
TEST_F(InterruptedRun, AReportKilledWhileItsPaymentsAreBookedIsBookedOnceByTheNextRead)
{
    const struct {
        const char* what;
        std::vector<int> kills;   // bookings made by each killed run; -1: those still missing
    } cases[] = {
        {"before the first booking", {0}},
        {"between a booking and its record, then while finishing", {4, 3}},
        {"after the last booking", {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDemo(QStringLiteral("report%1").arg(&c - cases));
        const QStringList reports = QDir(fromBgc()).entryList({"Betalningsspecifikation_*.txt"}, QDir::Files);
        ASSERT_EQ(reports.size(), 1);
        const QString report = fromBgc() + reports[0];
        const std::multiset<Booked> approved = approvedPayments(platform::LoadLinesFromFile(report));
        ASSERT_GE(approved.size(), 10u);
        const int before = lastPayment();

        size_t booked = 0;
        for (const int kill : c.kills) {
            const int at = kill >= 0 ? kill : int(approved.size() - booked);
            const Outcome o = run("AGX_FAULT_KILL_AFTER_BOOKINGS", at, "/betalningar", report);
            EXPECT_TRUE(o.killed);
            booked += size_t(at);
            EXPECT_EQ(bookedSince(before).size(), booked);
            EXPECT_TRUE(QFileInfo::exists(report));
            EXPECT_TRUE(QFileInfo::exists(report + ".bokforing"));
        }

        const Outcome o = run(nullptr, 0, "/betalningar", report);
        EXPECT_FALSE(o.killed);
        EXPECT_EQ(o.status, 0) << log().toStdString();
        EXPECT_EQ(bookedSince(before), approved);
        EXPECT_FALSE(QFileInfo::exists(report));
        EXPECT_FALSE(QFileInfo::exists(report + ".bokforing"));
        EXPECT_EQ(QDir(fromBgc() + "Behandlade").entryList(QDir::Files).size(), 1);
        EXPECT_FALSE(log().contains(u("Det finns betalningar i den här filen")));
        EXPECT_EQ(log().contains(u("bokfördes innan inläsningen avbröts och bokförs inte igen.")), c.kills.front() != 0);
    }
}
