/*
 * These tests run the demo shell scripts through bash as child processes and check what they leave
 * behind. The first builds a demo folder with the adk_demo tool that lies beside the ADK library.
 * It loads the variables that demo.env exports into this process, then drives app::TData on the
 * work folder to write an Autogiro order and book the answer file that is already there. It then
 * runs the script again and checks that the settings file has not changed. The second runs
 * run-demo without any display variable and checks that it fails before it creates a folder or a
 * build.
 */
#include "tests/appdata/AppFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace apptest;

// scripts/demo gives a work folder with which the program invoices at once.
TEST(DemoScript, BuildsAWorkFolderReadyForInvoicing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The repository root is three levels above the fixtures folder; cleanPath resolves the dots
    // so that the script paths below are absolute.
    const QString repo = QDir::cleanPath(QStringLiteral(AGX_FIXTURES "/../../.."));
    const QString tool = QFileInfo(QStringLiteral(AGX_ADK_DLL)).path() + "/adk_demo";
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();

    // Returns the exit code and the trimmed standard output, which is expected to be the work
    // folder path. ADK_DEMO and BGC_DEMO_REPORT make the script use this build's tool and report.
    // Each run may take up to 120 seconds.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("ADK_DEMO", tool);
        e.insert("BGC_DEMO_REPORT", QStringLiteral(AGX_BGC_DEMO_REPORT));
        p.setProcessEnvironment(e);
        p.start("bash", QStringList{repo + "/scripts/demo"} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed());
    };
    const QString folder = dir.filePath("demo");
    const auto [rc, work] = run({"--invoices", "30", "--customers", "12", folder});
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(work, folder + "/work");
    // "--invoices" with no value and no folder is expected to end with exit code 2, and nothing is
    // created.
    EXPECT_EQ(run({"--invoices"}).first, 2);

    // The environment the demo names.
    QFile envFile(folder + "/demo.env");
    ASSERT_TRUE(envFile.open(QIODevice::ReadOnly));
    QStringList names;
    // Every non-empty line must read exactly "export NAME=value" or the test fails. The value is
    // taken as written and set in this process, so the app code below runs with it.
    const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
    for (const QString& l : QString::fromUtf8(envFile.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const auto m = line.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        qputenv(m.captured(1).toUtf8().constData(), m.captured(2).toUtf8());
        names << m.captured(1);
    }
    // QStringList equality also checks the order in which the file names the variables.
    EXPECT_EQ(names, QStringList({"AGX_REGISTRY_DIR", "AGX_SPECIAL_FOLDERS_ROOT"}));

    {
        AppEnvironment env(dir.filePath("app"));
        // The first entry stands for the program's own path, as a real command line has it;
        // "/workfolder" points TData at the demo's work folder.
        foundation::SetCommandLine({dir.filePath("app/AutoGiro"), "/workfolder", work});
        app::TData data;
        EXPECT_EQ(data.IniFileName(), work + "/AutoGiro.ini");
        EXPECT_TRUE(data.ValidSettings());
        EXPECT_TRUE(env.dialogs->messages.empty());
        ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
        EXPECT_EQ(data.CompanyName(), u("Demoföretaget AB"));
        // The count of invoices placed must be above zero, and exactly one order file must appear
        // in "Till BGC".
        EXPECT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 0);
        EXPECT_EQ(QDir(folder + "/files/Till BGC").entryList(QDir::Files), QStringList({"BET_240315_1.txt"}));

        // Bankgirot's answer to that order lies ready in "Från BGC" and is read and booked.
        const QString reports = folder + u("/files/Från BGC");
        const QStringList answer = QDir(reports).entryList({"Betalningsspecifikation_*.txt"}, QDir::Files);
        ASSERT_EQ(answer.size(), 1);
        // Report processing sits between BeginReportRun and EndReportRun. Once the run ends, the
        // processed specification no longer lies in "Från BGC".
        data.BeginReportRun();
        EXPECT_TRUE(data.ProcessReportFile(reports + "/" + answer[0], false));
        data.EndReportRun();
        EXPECT_TRUE(QDir(reports).entryList({"Betalningsspecifikation_*.txt"}, QDir::Files).isEmpty());
    }

    // Run again, the demo and its settings stay as they are.
    const QByteArray ini = [&] {
        QFile f(work + "/AutoGiro.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(run({folder}), std::make_pair(0, work));
    QFile again(work + "/AutoGiro.ini");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), ini);

    // qputenv above set these in the test process itself; unsetting them keeps them from reaching
    // later tests in the same process.
    qunsetenv("AGX_REGISTRY_DIR");
    qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
}

// Without a display the window of scripts/run-demo would wait unseen for ever: the
// script says so and stops before it builds or creates anything.
TEST(DemoScript, TheWindowWithoutADisplayStopsAtOnceWithAMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString repo = QDir::cleanPath(QStringLiteral(AGX_FIXTURES "/../../.."));
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    // If the script did start a build, it would appear here, and the check at the end would catch
    // it.
    e.insert("BUILD_DIR", dir.filePath("build"));   // never the build this test runs from
    p.setProcessEnvironment(e);
    p.start("bash", {repo + "/scripts/run-demo", "--window", dir.filePath("demo")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Exit code 1 and the message on standard error are the script's refusal.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(u("behöver en skärm")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("demo")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("build")));
}
