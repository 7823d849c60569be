// The program "AutoGiro" itself, run from the command line on a demo company built by
// scripts/demo and killed at chosen points of "Fakturera": whatever stops it, the invoices
// marked printed are exactly those of the published payment orders once the next run has
// finished what the killed one left. And run on a damaged mandate answer file, which it
// refuses without touching the company.
#include "tests/appdata/AppFixture.h"
#include "tests/engine/MandateLayouts.h"

#include "platform/Ansi.h"
#include "platform/IniFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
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
    // "Fakturera" as the integration menu starts it, with a fault switch when given.
    Outcome run(const char* fault = nullptr, qint64 at = 0)
    {
        QProcessEnvironment e = m_env;
        if (fault)
            e.insert(QString::fromLatin1(fault), QString::number(at));
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(AGX_AUTOGIRO),
                {"/nosplash", "/workfolder", m_work, "/ftg", m_company, "/fakturaunderlag"});
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode()};
    }

    // A process of the command line whose file dialog answers with `file`.
    Outcome runWithFile(const char* process, const QString& file)
    {
        QProcessEnvironment e = m_env;
        e.insert("AGX_DIALOG_FILES", file);
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(AGX_AUTOGIRO), {"/nosplash", "/workfolder", m_work, "/ftg", m_company, process});
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode()};
    }
    // Every customer, every column.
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

// "Läs in medgivandesvar" from the command line on a damaged answer file: an extract line
// among the answers once approved a customer who had asked for nothing and overwrote its
// account. The run fails, names the line in its log, leaves the file where it is and every
// customer of the company as it was.
TEST_F(InterruptedRun, ADamagedMandateAnswerFileLeavesTheCompanyAsItWas)
{
    makeDemo(QStringLiteral("answers"));
    QSqlQuery q(QSqlDatabase::database(m_sql));
    ASSERT_TRUE(q.exec("SELECT kundnr FROM kund ORDER BY kundnr LIMIT 2"));
    QStringList nr;
    while (q.next())
        nr << q.value(0).toString();
    ASSERT_EQ(nr.size(), 2);
    // The first waits for its mandate; the payer number field ("Anmärkning 2") is the number.
    exec(QStringLiteral("UPDATE kund SET anm2 = kundnr"));
    exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '%1'").arg(nr[0]));
    exec(QStringLiteral("UPDATE kund SET betvillk = '30', anm1 = '8327,12345' WHERE kundnr = '%1'").arg(nr[1]));
    const QStringList before = customers();

    const QByteArray first = nr[0].rightJustified(16, u'0').toLatin1();
    const QByteArray second = nr[1].rightJustified(16, u'0').toLatin1();
    const QString file = m_demo + u("/files/Från BGC/MEDAVI.txt");
    platform::SaveLinesToFile(file, {mandatelayout::NewAdviceOpening(),
                                     mandatelayout::NewAdvice(first.constData(), "04", "32"),
                                     mandatelayout::NewExtract("194001011230", second.constData(), "0000330012345678"),
                                     mandatelayout::AdviceEnd(1)});
    const Outcome o = runWithFile("/medgivandesvar", file);
    EXPECT_FALSE(o.killed);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(customers(), before);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(m_demo + u("/files/Från BGC/Behandlade/MEDAVI.txt")));
    EXPECT_TRUE(log().contains(u("Posten på rad 3 saknar transaktionskod. En sådan post hör till ett medgivandeutdrag, "
                                 "inte till en medgivandeavisering. Ingen kund har uppdaterats.")))
        << log().toStdString();

    // The same file without the foreign line is read: the first customer gets its mandate.
    platform::SaveLinesToFile(file, {mandatelayout::NewAdviceOpening(),
                                     mandatelayout::NewAdvice(first.constData(), "04", "32"),
                                     mandatelayout::AdviceEnd(1)});
    EXPECT_EQ(runWithFile("/medgivandesvar", file).status, 0);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = '%1'").arg(nr[0])) && q.next());
    EXPECT_NE(q.value(0).toString(), QStringLiteral("BAG-V"));
    EXPECT_TRUE(QFileInfo::exists(m_demo + u("/files/Från BGC/Behandlade/MEDAVI.txt")));
}
