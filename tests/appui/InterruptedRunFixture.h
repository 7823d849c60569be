#pragma once
// The program "AutoGiro" itself, run from the command line on demo companies built by
// scripts/demo: the fixture of the tests that kill it at chosen points, run it beside
// other companies sharing the files folder, or reach its company under other spellings.
#include "tests/appdata/AppFixture.h"
#include "tests/appdata/SmtpServer.h"
#include "tests/FileTestUtil.h"
#include "tests/engine/MandateLayouts.h"

#include "platform/Ansi.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <memory>

using namespace apptest;

namespace {

class InterruptedRun : public ::testing::Test {
protected:
    void TearDown() override { closeCompany(); }

    // A demo company and its work folder in <temporary folder>/<name>; the work folder.
    QString buildDemo(const QString& name, int invoices = 40, int customers = 15)
    {
        EXPECT_TRUE(m_dir.isValid());
        const QString repo = QDir::cleanPath(QStringLiteral(AGX_FIXTURES "/../../.."));
        QProcess demo;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("ADK_DEMO", QFileInfo(QStringLiteral(AGX_ADK_DLL)).path() + "/adk_demo");
        e.insert("BGC_DEMO_REPORT", QStringLiteral(AGX_BGC_DEMO_REPORT));   // the tools of this build
        demo.setProcessEnvironment(e);
        demo.start("bash", {repo + "/scripts/demo", "--invoices", QString::number(invoices), "--customers",
                            QString::number(customers), m_dir.filePath(name)});
        EXPECT_TRUE(demo.waitForFinished(120000));
        EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        return QString::fromUtf8(demo.readAllStandardOutput()).trimmed();
    }
    // A new demo company and work folder in <temporary folder>/<name>.
    void makeDemo(const QString& name, int invoices = 40, int customers = 15)
    {
        closeCompany();
        m_demo = m_dir.filePath(name);
        m_work = buildDemo(name, invoices, customers);
        ASSERT_FALSE(m_work.isEmpty());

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
        for (const QString& other : std::exchange(m_others, {})) {
            QSqlDatabase::database(other).close();
            QSqlDatabase::removeDatabase(other);
        }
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
    // The program as the integration menu starts it (arguments: "Fakturera" on the demo
    // company when none are given), with a fault switch when given; a file dialog answers
    // with `file`.
    std::unique_ptr<QProcess> start(const char* fault = nullptr, qint64 at = 0, const QStringList& args = {},
                                    const QString& file = {})
    {
        QProcessEnvironment e = m_env;
        if (fault)
            e.insert(QString::fromLatin1(fault), QString::number(at));
        if (!file.isEmpty())
            e.insert("AGX_DIALOG_FILES", file);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->start(QStringLiteral(AGX_AUTOGIRO),
                 args.isEmpty() ? QStringList{"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/fakturaunderlag"}
                                : args);
        return p;
    }
    // The program with these arguments and switches in its environment.
    std::unique_ptr<QProcess> startWith(const QStringList& args, const QList<std::pair<const char*, QString>>& switches)
    {
        QProcessEnvironment e = m_env;
        for (const auto& [name, value] : switches)
            e.insert(QString::fromLatin1(name), value);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->start(QStringLiteral(AGX_AUTOGIRO), args);
        return p;
    }
    // Waits until a held run has created its hold file; false when it ended first.
    static bool heldAt(QProcess& p, const QString& hold)
    {
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(hold) && clock.elapsed() < 180000)
            if (p.waitForFinished(20))
                return QFileInfo::exists(hold);
        return QFileInfo::exists(hold);
    }
    // Lets a run go on to its end, past every hold it meets again.
    static Outcome release(QProcess& p, const QStringList& holds)
    {
        QElapsedTimer clock;
        clock.start();
        do
            for (const QString& h : holds)
                QFile::remove(h);
        while (!p.waitForFinished(20) && clock.elapsed() < 180000);
        EXPECT_EQ(p.state(), QProcess::NotRunning);
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode()};
    }
    // A second demo company whose settings name the first one's files folder, with a
    // connection to its database; its work folder and company folder.
    std::pair<QString, QString> sharingDemo(const QString& name)
    {
        const QString work = buildDemo(name);
        platform::IniFile ini(work + "/AutoGiro.ini");
        const QString company = ini.ReadString("Folders", "Admin Foretag", {});
        EXPECT_FALSE(company.isEmpty());
        EXPECT_NE(company, m_company);
        ini.WriteString("Folders", "Filer", m_demo + "/files/");
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(company + "/company.db");
        EXPECT_TRUE(db.open());
        m_others << name;
        return {work, company};
    }
    Outcome runWith(const QStringList& args, const char* fault = nullptr, qint64 at = 0, const QString& file = {})
    {
        const std::unique_ptr<QProcess> p = start(fault, at, args, file);
        EXPECT_TRUE(p->waitForFinished(180000));
        return {p->exitStatus() == QProcess::CrashExit, p->exitCode()};
    }
    // A process (a switch) of the demo company.
    Outcome run(const char* fault = nullptr, qint64 at = 0, const char* process = "/fakturaunderlag",
                const QString& file = {})
    {
        return runWith({"/nosplash", "/workfolder", m_work, "/ftg", m_company, QString::fromLatin1(process)}, fault, at,
                       file);
    }

    // Payment notices on, through the server on that port, for the demo company or the one
    // of that work folder and connection; every customer has an address.
    void mailNotices(int port, const QString& work = {}, const QString& connection = {})
    {
        ASSERT_GT(port, 0);
        const QString templates = m_demo + "/mallar/";
        const std::pair<const char*, const char*> files[] = {
            {"einvoice.xml", "<einvoicetemplate><headtemplate><filename>head.htm</filename></headtemplate>"
                             "<rowtemplate><filename>row.htm</filename></rowtemplate>"
                             "<textrowtemplate><filename>text.htm</filename></textrowtemplate></einvoicetemplate>\n"},
            {"head.htm", "<html><body><p>Faktura &lt;Fakturanr&gt; till &lt;Namn&gt;, &lt;Postadress&gt;</p><table>&lt;fakturarader&gt;</table></body></html>\n"},
            {"row.htm", "<tr><td>&lt;Text&gt;</td></tr>\n"},
            {"text.htm", "<tr><td><i>&lt;Text&gt;</i></td></tr>\n"},
        };
        QDir().mkpath(templates);
        for (const auto& [name, text] : files) {
            QFile f(templates + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        platform::IniFile ini((work.isEmpty() ? m_work : work) + "/AutoGiro.ini");
        ini.WriteString("Mail", "Host", "127.0.0.1");
        ini.WriteString("Mail", "SMTPPort", QString::number(port));
        ini.WriteString("Mail", "From Address", "avisering@demo.se");
        ini.WriteString("Mail Template", "Invoice Template", templates + "einvoice.xml");
        ini.WriteString("Mail Template", "Invoice Send Mail", "1");
        ini.WriteString("Mail Template", "Invoice Subject", "Avisering");
        QSqlQuery q(QSqlDatabase::database(connection.isEmpty() ? m_sql : connection));
        ASSERT_TRUE(q.exec("UPDATE kund SET epost = 'kund' || kundnr || '@example.se'"));
    }
    // The next run, after one the test stopped, mails through a server of its own (the
    // old one may still hold a connection); the invoices whose notices it received.
    QStringList nextRunOnANewServer(std::unique_ptr<SmtpServer>& server)
    {
        server = std::make_unique<SmtpServer>();
        platform::IniFile(m_work + "/AutoGiro.ini").WriteString("Mail", "SMTPPort", QString::number(server->port()));
        const Outcome next = run();
        EXPECT_FALSE(next.killed);
        EXPECT_EQ(next.status, 0);
        return noticed(*server);
    }
    // The invoices whose notices the server received, in order.
    static QStringList noticed(const SmtpServer& server)
    {
        QStringList out;
        for (const QJsonObject& m : server.messages())
            out << partsOf(m)[1].toObject()["filename"].toString().remove("Inv").remove(".html");
        return out;
    }
    // The demo's payment report in "Från BGC" (empty, and a failure, unless there is one).
    QString demoReport() const
    {
        const QStringList reports = QDir(fromBgc()).entryList({"Betalningsspecifikation_*.txt"}, QDir::Files);
        EXPECT_EQ(reports.size(), 1);
        return reports.isEmpty() ? QString() : fromBgc() + reports[0];
    }
    // The payment order published in "Till BGC", when there is one.
    QString published() const
    {
        for (const QString& f : files())
            if (f.endsWith(".txt"))
                return f;
        return {};
    }

    // Every customer, every column.
    // The customer numbers of the demo's first n customers.
    QStringList firstCustomers(int n) const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT kundnr FROM kund ORDER BY kundnr LIMIT %1").arg(n)));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QStringList customers() const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        EXPECT_TRUE(q.exec("SELECT * FROM kund ORDER BY kundnr"));
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(u'|');
        }
        return out;
    }
    void exec(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_sql));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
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
    QStringList printed(const QString& connection = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(connection.isEmpty() ? m_sql : connection));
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
    QStringList customersIn(const QString& file, const QString& connection = {}) const
    {
        QHash<QString, QString> byPayer;
        QSqlQuery q(QSqlDatabase::database(connection.isEmpty() ? m_sql : connection));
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
    QStringList waiting(const QString& connection = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(connection.isEmpty() ? m_sql : connection));
        q.exec("SELECT kundnr FROM kund WHERE betvillk IN ('BAG-V', 'MAG-V') ORDER BY kundnr");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString fromBgc() const { return m_demo + u("/files/Från BGC/"); }
    // A run of the demo company's process with a folder where its log file should be: it
    // stops, failing, and says once why (the file and the cause). The folder goes after.
    void runStoppedByTheLog(const QString& process, const QString& file = {})
    {
        ASSERT_TRUE(QDir().mkpath(m_work + "/AutoGiro.log"));
        const std::unique_ptr<QProcess> p =
            start(nullptr, 0, {"/nosplash", "/workfolder", m_work, "/ftg", m_company, process}, file);
        ASSERT_TRUE(p->waitForFinished(180000));
        const QString errors = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p->exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(errors.contains(u("Loggfilen kan inte skrivas, så körningen avbryts innan något mer ändras i Visma "
                                      "Administration.")))
            << errors.toStdString();
        EXPECT_EQ(errors.count(u("Kan inte skriva filen ") + m_work + "/AutoGiro.log"), 1) << "said once"
                                                                                        << errors.toStdString();
        ASSERT_TRUE(QDir(m_work + "/AutoGiro.log").removeRecursively());
    }
    // Whether a process may have a mount namespace of its own here (unshare -m).
    static bool ownMountNamespace()
    {
        QProcess p;
        p.start("unshare", {"-m", "--propagation", "private", "true"});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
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
    QStringList m_others;   // connections to the companies of sharingDemo
};

} // namespace
