/*
 * Tests that drive the program's start-up and its main window's tasks from beginning to end
 * against a demo company. StartUpTest swaps each creation step of a TProgram for a wrapper that
 * records the step's name, can throw in a chosen step, and otherwise calls the real step. That
 * lets the tests check the order of the steps, which modules survive a failure, and the error log
 * a failed start appends to. InvoicingTest builds a new TMainForm over a fresh data module on each
 * call of window(), after the start-up arguments and Swedish format settings are in place. Each
 * test then either runs an action directly, or sets Unattended and calls CmdLineTimerTimer to run
 * a command-line switch. The scripted dialogs in env hand out pushed files and answers in order
 * and record messages, beeps and file requests. Results are checked in the outgoing folder, the
 * log file, the log view and SQL queries on the company's tables.
 */
#include "tests/appdata/AppFixture.h"
#include "tests/engine/MandateLayouts.h"
#include "tests/engine/ReportFiles.h"
#include "tests/appdata/LockHolder.h"

#include "platform/Ansi.h"
#include "app/data/dmHtmlMail.h"
#include "app/ui/AutoGiro.h"
#include "app/ui/LogView.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

using namespace apptest;
using platform::MsgDlgType;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty file read
// alike; tests that must tell them apart check existence separately.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The invoices of a payment-order file.
QStringList referencesOf(const QString& file)
{
    // Decodes the file's ANSI bytes, splits them into lines and takes the invoice numbers the
    // payment order holds; a missing file yields an empty list.
    return invoicesOfPaymentOrder(platform::SplitLines(platform::AnsiToString(readAll(file))));
}

} // namespace

// --- Start-up and the start-up error log ------------------------------------------------

class StartUpTest : public SettingsTest {
protected:
    // The program is released first, which ends the proxy registration it holds. The application
    // name and help file are then put back, because creating the main form sets them.
    void TearDown() override
    {
        program.reset();
        QCoreApplication::setApplicationName(savedName);
        foundation::ApplicationHelpFile.clear();
        SettingsTest::TearDown();
    }

    // A program whose creation steps are recorded; `failing` throws "X" instead.
    app::TProgram& recorded(const QString& failing = {}, const QString& message = "X")
    {
        // Each call replaces the previous program, so a loop over cases starts every case from a
        // new TProgram and destroys the last one.
        program = std::make_unique<app::TProgram>();
        // Every step records its name before anything else, so the failing step itself appears in
        // `steps`. It then throws a platform::Exception carrying `message` only when its name
        // equals `failing`; the default empty `failing` matches no step.
        const auto step = [this, failing, message](const QString& name) {
            steps << name;
            if (name == failing)
                throw platform::Exception(message);
        };
        // The real steps are copied before they are overwritten, so each wrapper calls the
        // original step; calling program->Steps from inside a wrapper would call the wrapper
        // again.
        const app::TProgram::TSteps real = program->Steps;
        // Only recorded: no real splash is shown in tests.
        program->Steps.ShowSplash = [step] { step("splash"); };
        program->Steps.CreateData = [step, real] {
            step("Data");
            return real.CreateData();
        };
        // A throw in the recording step comes before the real call, so a failing "MailModule"
        // leaves no mail module, while the data module made by the earlier step remains.
        program->Steps.CreateMailModule = [step, real](app::TData& data) {
            step("MailModule");
            return real.CreateMailModule(data);
        };
        // The name and help file are captured here to show they are already set when the window is
        // about to be built, not only after the start ends.
        program->Steps.CreateMainForm = [this, step, real](app::TData& data) {
            step("MainForm");
            titleSeen = QCoreApplication::applicationName();
            helpSeen = foundation::ApplicationHelpFile;
            return real.CreateMainForm(data);
        };
        return *program;
    }
    // Start-up errors go to this file in the personal folder, apart from the company's own
    // AutoGiro.log.
    static QString errorLog() { return foundation::GetPersonalFolder() + "autogiro.log"; }

    // Taken when the fixture is constructed, before any program in the test changes the
    // application name.
    QString savedName = QCoreApplication::applicationName();
    std::unique_ptr<app::TProgram> program;
    QStringList steps;
    QString titleSeen, helpSeen;
};

// A start with no failing step: all four steps run once in order and no error log is created.
TEST_F(StartUpTest, CreatesTheModulesInOrderAndLogsNothing)
{
    app::TProgram& p = recorded();
    ASSERT_TRUE(p.CreateObjects());
    EXPECT_EQ(steps, QStringList({"splash", "Data", "MailModule", "MainForm"}));
    EXPECT_EQ(titleSeen, "Mirelkovand AutoGiro");
    EXPECT_EQ(helpSeen, "AutoGiro.chm");
    ASSERT_NE(p.MainForm(), nullptr);
    // The program also publishes its modules in the globals app::Data and app::MailModule, so the
    // pointers it returns are the same objects.
    ASSERT_EQ(p.Data(), app::Data);
    ASSERT_EQ(p.MailModule(), app::MailModule);
    EXPECT_EQ(&p.MailModule()->Owner(), p.Data());
    // The window reads the data module: its log, its settings (incomplete here).
    EXPECT_EQ(p.Data()->OnLogMessage() != nullptr, true);
    // The invoicing action starts disabled because the test settings name no complete company.
    EXPECT_FALSE(p.MainForm()->findChild<QAction*>("SkapaAutoGiroUnderl")->isEnabled());
    // Nobody answers the scripted questions: a failed task must not keep the window.
    EXPECT_TRUE(p.MainForm()->Unattended);
    // A successful start writes nothing, so the error log file must not exist at all.
    EXPECT_FALSE(QFile::exists(errorLog()));
    // The folders are the product's, not the title's.
    EXPECT_TRUE(foundation::GetDocumentsAppFolder(false).endsWith("/Mirelkovand/AutoGiro/"))
        << foundation::GetDocumentsAppFolder(false).toStdString();
}

// The mandate download service's proxy is registered from the program's start to its end,
// and the program file itself holds the registration (a unit of a static library that
// nothing calls would be left out of it by the linker).
TEST_F(StartUpTest, TheMandateServiceProxyIsRegisteredForTheProgramsWholeRun)
{
    // Before a program exists there is no registration, and after program.reset() there is none
    // again, so the registration lives exactly as long as the TProgram instance.
    EXPECT_EQ(app::CreateProxy(app::IID_Downloader), nullptr);
    recorded();
    const std::unique_ptr<app::TDownloader_Proxy> proxy = app::CreateProxy(app::IID_Downloader);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->InterfaceName(), "Downloader");
    program.reset();
    EXPECT_EQ(app::CreateProxy(app::IID_Downloader), nullptr);

    // nm with -C demangles the names and --defined-only lists what the binary named by
    // AGX_AUTOGIRO itself defines; the wait is bounded at 60 seconds.
    QProcess nm;
    nm.start("nm", {"-C", "--defined-only", AGX_AUTOGIRO});
    ASSERT_TRUE(nm.waitForFinished(60000));
    const QByteArray symbols = nm.readAllStandardOutput();
    // Checks that nm read the right binary, so the symbol checks below cannot pass or fail only
    // because the output was empty.
    ASSERT_TRUE(symbols.contains("app::TProgram::TProgram()")) << "nm read the program";
    for (const char* symbol : {"app::TDownloaderRegistration::TDownloaderRegistration()",
                               "app::TDownloader_Proxy::Logon(", "app::TDownloader_Proxy::Fetch()"})
        EXPECT_TRUE(symbols.contains(symbol)) << symbol;
}

// Each case fails one step and lists the steps expected to have run and whether the data module
// exists. For "Data" the throw comes before the real CreateData, so there is no data; for
// "MailModule" and "MainForm" the data module already exists.
TEST_F(StartUpTest, AFailingStepEndsTheStartAndIsAppendedToTheErrorLog)
{
    const struct {
        const char* failing;
        QStringList steps;
        bool data;
    } cases[] = {
        {"splash", {"splash"}, false},
        {"Data", {"splash", "Data"}, false},
        {"MailModule", {"splash", "Data", "MailModule"}, true},
        {"MainForm", {"splash", "Data", "MailModule", "MainForm"}, true},
    };
    // Collected across the cases because the log is appended to: after the second case it must
    // hold two entries of three lines each, a time stamp, the fixed heading and the thrown
    // message.
    QStringList expected;
    for (const auto& c : cases) {
        steps.clear();
        app::TProgram& p = recorded(c.failing, QString("Trasig ") + c.failing);
        EXPECT_FALSE(p.CreateObjects());
        EXPECT_EQ(steps, c.steps) << c.failing;
        EXPECT_EQ(p.Data() != nullptr, c.data) << c.failing;
        // Only a failing "MainForm" leaves a mail module, because only then has the real
        // CreateMailModule run.
        EXPECT_EQ(p.MailModule() != nullptr, QByteArray(c.failing) == "MainForm") << c.failing;
        EXPECT_EQ(p.MainForm(), nullptr);
        // No window: the program ends at once, and not as a success.
        EXPECT_EQ(p.Run(), 1);
        expected << "2024-03-15 10:00:00" << u("Ett fel uppstod när AutoGiro startades.")
                 << QString("Trasig ") + c.failing;
        EXPECT_EQ(platform::LoadLinesFromFile(errorLog()), expected) << c.failing;
    }
    // A start-up failure is reported only in the log: none of the recorded message boxes may carry
    // the thrown text.
    for (const auto& m : env->dialogs->messages)
        EXPECT_FALSE(m.text.contains("Trasig")) << "no message box: " << m.text.toStdString();
}

// Appending keeps the encoding the existing log began with: a log starting with these three bytes
// gets the new entry in UTF-8, while a newly created log gets one byte per character.
TEST_F(StartUpTest, TheErrorLogKeepsItsEncodingAndMessagesSpanLines)
{
    QDir().mkpath(foundation::GetPersonalFolder());
    {
        QFile f(errorLog());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The older line ends with CRLF, so the entry follows on the next line with nothing
        // inserted between.
        f.write("\xEF\xBB\xBF" "tidigare rad \xC3\xA5\r\n");
    }
    // A clock value exactly at midnight makes the entry's stamp a date with no time part.
    platform::SetClock([] { return platform::EncodeDate(2024, 3, 16); });   // midnight: no time
    // A message holding CRLF is written as two lines of its own after the heading line.
    app::LogStartupError(u("Första\r\nandra"));
    EXPECT_EQ(readAll(errorLog()),
              "\xEF\xBB\xBF"
                  + u("tidigare rad å\r\n2024-03-16\r\nEtt fel uppstod när AutoGiro startades.\r\nFörsta\r\nandra\r\n").toUtf8());

    // With the file gone, a new log is created; the single bytes in the expected value show it is
    // not UTF-8.
    QFile::remove(errorLog());
    app::LogStartupError(u("å"));
    EXPECT_EQ(readAll(errorLog()), QByteArray("2024-03-16\r\nEtt fel uppstod n\xE4r AutoGiro startades.\r\n\xE5\r\n"));
}

// The log is appended to: what it held stays byte for byte, also lines that do not end as
// the program ends its own, and a log that cannot be read gets a new file beside it.
TEST_F(StartUpTest, TheErrorLogIsAppendedToNeverRewritten)
{
    // The older content uses LF line ends and lacks a final line end. The append adds a CRLF first
    // so the entry starts on its own line, and every older byte stays as it was.
    QDir().mkpath(foundation::GetPersonalFolder());
    const QByteArray entry = "2024-03-15 10:00:00\r\nEtt fel uppstod n\xE4r AutoGiro startades.\r\nX\r\n";
    const QByteArray older = "rad ett\nrad tv\xE5 utan radslut";
    {
        QFile f(errorLog());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(older);
    }
    app::LogStartupError("X");
    EXPECT_EQ(readAll(errorLog()), older + "\r\n" + entry);

    // A log that cannot be read (here a folder of that name) is left as it is.
    QFile::remove(errorLog());
    // A folder at the log's path cannot be opened as a file, so the program must write elsewhere.
    ASSERT_TRUE(QDir().mkpath(errorLog()));
    const QString beside = foundation::GetPersonalFolder() + "autogiro (2).log";
    // Two failed starts: the first creates "autogiro (2).log" with one entry, and the second
    // appends to that same file rather than making another name.
    for (const QByteArray& expected : {entry, entry + entry}) {
        steps.clear();
        app::TProgram& p = recorded("Data");
        EXPECT_FALSE(p.CreateObjects());
        EXPECT_TRUE(QFileInfo(errorLog()).isDir());
        EXPECT_EQ(readAll(beside), expected);
    }
    QDir(errorLog()).removeRecursively();
    QFile::remove(beside);

    // No log can be written at all: the start still ends quietly, not with an exception.
    const QString documents = QDir::cleanPath(foundation::GetPersonalFolder());
    QDir(documents).removeRecursively();
    {
        QFile f(documents);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    app::TProgram& p = recorded("Data");
    // The failed start must still return false; a write failure in the logging must not escape as
    // an exception.
    EXPECT_NO_THROW(EXPECT_FALSE(p.CreateObjects()));
    QFile::remove(documents);
}

// --- "Fakturera" in the window ----------------------------------------------------------

class InvoicingTest : public DemoTest {
protected:
    // With quitting on the last window switched off, hiding or closing a test window cannot end
    // the application; TearDown switches it back on.
    void SetUp() override
    {
        DemoTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // The form is destroyed before the start-up environment it was built under is finalized.
    void TearDown() override
    {
        form.reset();
        QApplication::setQuitOnLastWindowClosed(true);
        foundation::FinalizeStartupEnvironment();
        DemoTest::TearDown();
    }

    // The program started with these arguments, its window built over a new data module.
    app::TMainForm& window(const QStringList& args = {})
    {
        form.reset();
        foundation::InitStartupEnvironment(QStringList{path("app") + "/AutoGiro"} + args);
        foundation::ProductFolderName = "AutoGiro";
        platform::setFormatSettings(platform::FormatSettings::swedish());
        create();
        env->dialogs->messages.clear();
        form = std::make_unique<app::TMainForm>(data.get(), app::DataLinks(*data));
        return *form;
    }
    // Looks the action up by object name on the current form; a name the form lacks gives nullptr.
    QAction* action(const char* name) const { return form->findChild<QAction*>(name); }
    // Invoices (doktyp 'F') that are marked printed (utsk = 1), as invoice numbers in ascending
    // order.
    QStringList printed() { return strings("select doknr from oof where doktyp = 'F' and utsk = 1 order by doknr"); }
    // Invoices with ej_klar and makul zero, a matching customer row, utsk zero and a payment term
    // beginning with "AG": the ones an invoicing run is expected to pick from.
    QStringList unprintedAutogiro()
    {
        return strings("select f.doknr from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and f.makul = 0 and "
                       "k.kundnr = f.kundnr and f.utsk = 0 and f.betvillk like 'AG%' order by f.doknr");
    }
    // The invoices marked printed since `before`, in number order.
    QStringList newlyPrinted(const QStringList& before)
    {
        QStringList out;
        for (const QString& nr : printed())
            if (!before.contains(nr))
                out << nr;
        return out;
    }
    QString logFile() const { return workFolder() + "AutoGiro.log"; }
    QStringList logTexts() const
    {
        QStringList out;
        // One entry per row of the window's log view, in row order.
        for (int i = 0; i < form->LogView()->RowCount(); ++i)
            out << form->LogView()->MessageText(i);
        return out;
    }
    // True when the tab pages show the log page.
    bool logInFront() const { return form->Pages()->currentWidget() == form->LogTab(); }

    std::unique_ptr<app::TMainForm> form;
};

// Each MarkingProgress signal records the status bar's first field. The first recorded text counts
// 0 of n and the last n of n, where n is the number of invoices in the file written; the field is
// empty once the run ends.
TEST_F(InvoicingTest, TheStatusBarCountsTheInvoicesMarkedPrinted)
{
    window();
    QStringList shown;
    QObject::connect(data.get(), &app::TData::MarkingProgress, form.get(), [&] { shown << form->StatusText(0); });
    form->ExecuteAction(action("SkapaAutoGiroUnderl"));
    const QStringList placed = referencesOf(toBgc() + "BET_240315_1.txt");
    ASSERT_GE(placed.size(), 3);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.front(), u("Markerar fakturor som utskrivna: 0 av %1").arg(placed.size()));
    EXPECT_EQ(shown.back(), u("Markerar fakturor som utskrivna: %1 av %1").arg(placed.size()));
    EXPECT_TRUE(form->StatusText(0).isEmpty()) << "emptied when the process ends";
}

// A full invoicing run, then a second one with nothing left, checking the file, the marks, the
// beeps, the connection and the log.
TEST_F(InvoicingTest, TheUnprintedInvoicesThenNothingLeft)
{
    window();
    ASSERT_TRUE(action("SkapaAutoGiroUnderl")->isEnabled());
    const QStringList due = unprintedAutogiro();
    const QStringList before = printed();

    form->ExecuteAction(action("SkapaAutoGiroUnderl"));
    EXPECT_TRUE(env->dialogs->messages.empty());
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    const QStringList placed = referencesOf(toBgc() + "BET_240315_1.txt");
    ASSERT_GE(placed.size(), 3);
    // The invoices newly marked printed are exactly those placed in the file, in the same order.
    EXPECT_EQ(newlyPrinted(before), placed);
    for (const QString& nr : placed)
        EXPECT_TRUE(due.contains(nr)) << nr.toStdString();
    EXPECT_EQ(env->dialogs->beeps, std::vector<MsgDlgType>{MsgDlgType::mtInformation});
    // The run disconnects from the company's database when it ends and releases the working guard.
    EXPECT_FALSE(data->AdkDatabase()->Connected());
    EXPECT_FALSE(form->WorkingGuard());
    EXPECT_TRUE(form->StatusText(0).isEmpty());
    EXPECT_TRUE(logInFront());
    const QByteArray firstLog = readAll(logFile());
    ASSERT_FALSE(firstLog.isEmpty());
    // The log file holds one line for each row shown in the log view.
    EXPECT_EQ(platform::SplitLines(platform::AnsiToString(firstLog)).size(), form->LogView()->RowCount());

    // Nothing left: the warning, the log in front, the log file appended all the same.
    form->LogView()->ClearLog();
    form->Pages()->setCurrentWidget(form->ShortcutsTab());
    env->dialogs->beeps.clear();
    form->ExecuteAction(form->ShortCutActions().at(0));   // the tile does the same
    // With no unprinted invoices left, no second order file is written and a warning beep replaces
    // the information beep.
    EXPECT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    EXPECT_EQ(env->dialogs->beeps, std::vector<MsgDlgType>{MsgDlgType::mtWarning});
    EXPECT_TRUE(logInFront());
    const QByteArray secondLog = readAll(logFile());
    // The log file is appended to: the second run's file begins with every byte of the first.
    EXPECT_TRUE(secondLog.startsWith(firstLog));
    EXPECT_GT(secondLog.size(), firstLog.size());
    EXPECT_FALSE(data->AdkDatabase()->Connected());
}

// A customer's e-mail field holding a line break and a made-up log row: the payment order's
// notices log the address, and neither the window nor AutoGiro.log gets a row it did not write.
TEST_F(InvoicingTest, ACustomerEMailHoldingALineBreakCannotWriteARowOfItsOwn)
{
    // Mail templates and settings that make the run send e-invoice notices, so each customer's
    // address is written to the log.
    const QString templates = path("mallar") + "/";
    QDir().mkpath(templates);
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(templates + "einvoice.xml",
          "<einvoicetemplate><headtemplate><filename>head.htm</filename></headtemplate>"
          "<rowtemplate><filename>row.htm</filename></rowtemplate>"
          "<textrowtemplate><filename>row.htm</filename></textrowtemplate></einvoicetemplate>");
    write(templates + "head.htm", "<html><body>Faktura &lt;Fakturanr&gt;</body></html>\r\n");
    write(templates + "row.htm", "<p>&lt;Text&gt;</p>\r\n");
    writeIni("Mail Template", "Invoice Send Mail", "1");
    writeIni("Mail Template", "Invoice Template", templates + "einvoice.xml");
    writeIni("Mail", "Host", "127.0.0.1");
    // Shaped like a genuine log line, a time stamp, a tab and a notice text, so a row copied
    // straight from the field would look like one the program wrote.
    const QString forgedRow = u("2024-03-15 10:00:00\tE-avisering \"1\" skickad till \"kund@example.se\".");
    // Every customer gets an address followed by CRLF and the forged row.
    exec("UPDATE kund SET epost = ?", {u("anna@example.se\r\n") + forgedRow});

    window();
    form->ExecuteAction(action("SkapaAutoGiroUnderl"));
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));

    const QStringList rows = logTexts();
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const QString& r) { return r.contains("anna@example.se"); }));
    const QStringList lines = platform::SplitLines(platform::AnsiToString(readAll(logFile())));
    ASSERT_EQ(lines.size(), rows.size());
    // Each line the program writes starts with a time stamp and a tab; a line cut from the e-mail
    // field would fail this match.
    static const QRegularExpression timeTab(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t"));
    bool shown = false;
    for (const QString& line : lines) {
        EXPECT_TRUE(timeTab.match(line).hasMatch()) << line.toStdString();
        EXPECT_NE(line, forgedRow);
        // The line break appears as a spaced pilcrow and the tab as the four characters of the
        // escape, so the forged text stays inside the row that logged the address.
        shown = shown || line.contains(u("anna@example.se \u00b6 2024-03-15 10:00:00\\x09E-avisering"));
    }
    EXPECT_TRUE(shown) << "the value is shown, marked, on its row";
}

// Cases for the interval action: cancelled, a range of invoice numbers, a number range with no
// invoices, and a range of due dates. `selection` is the SQL condition the placed invoices must
// meet.
TEST_F(InvoicingTest, AnIntervalOfNumbersOrDueDatesOrNone)
{
    const struct {
        const char* name;
        bool ok;
        app::TIntervalType type;
        const char* from;
        const char* to;
        const char* selection;   // SQL condition on f; empty: no file
    } cases[] = {
        {"avbrutet", false, app::itInvoiceNumber, "1001", "1010", ""},
        {"fakturanummer", true, app::itInvoiceNumber, "1001", "1010", "f.doknr between 1001 and 1010"},
        {"inga i intervallet", true, app::itInvoiceNumber, "99001", "99010", ""},
        {"förfallodagar", true, app::itDueDate, "2024-01-01", "2024-03-31",
         "f.datum2 between '2024-01-01' and '2024-03-31'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no order files and every invoice unprinted, so one case's results
        // cannot feed the next.
        for (const QString& f : filesIn(toBgc()))
            QFile::remove(toBgc() + f);
        exec("UPDATE oof SET utsk = 0");
        window();
        env->dialogs->beeps.clear();
        bool shown = false;
        // Replaces the dialog's modal run. It fills in the type and bounds; a cancelled case
        // returns false without pressing the button, otherwise FortsattBtnClick runs and the
        // dialog's own result decides.
        form->ShowIntervalDialog = [&](app::TEnterIntervalDialog& d) {
            shown = true;
            // The database is already connected when the dialog is shown, and disconnected again
            // after the action ends.
            EXPECT_TRUE(data->AdkDatabase()->Connected()) << "connected before the dialog";
            d.SetIntervalType(c.type);
            d.findChild<QLineEdit*>("FromEdit")->setText(u(c.from));
            d.findChild<QLineEdit*>("ToEdit")->setText(u(c.to));
            if (!c.ok)
                return false;
            d.FortsattBtnClick();
            return d.result() == QDialog::Accepted;
        };
        form->ExecuteAction(action("CreateAGFromIntervalA"));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(env->dialogs->messages.empty());
        EXPECT_FALSE(data->AdkDatabase()->Connected());
        const QString condition = u(c.selection);
        // Cancelled: no file and no beep at all.
        if (!c.ok) {
            EXPECT_TRUE(filesIn(toBgc()).isEmpty());
            EXPECT_TRUE(env->dialogs->beeps.empty());
        } else if (condition.isEmpty()) {
            // An interval without invoices is not the unprinted invoices.
            EXPECT_TRUE(filesIn(toBgc()).isEmpty());
            // An empty interval gives a warning and no file, rather than falling back to the
            // unprinted invoices.
            EXPECT_EQ(env->dialogs->beeps, std::vector<MsgDlgType>{MsgDlgType::mtWarning});
        } else {
            // The same candidate query as unprintedAutogiro without the utsk filter, which the
            // reset above makes moot, narrowed by the case's condition.
            const QStringList expected =
                strings("select f.doknr from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and f.makul = 0 and "
                        "k.kundnr = f.kundnr and f.betvillk like 'AG%' and " + condition + " order by f.doknr");
            ASSERT_FALSE(expected.isEmpty());
            ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
            const QStringList placed = referencesOf(toBgc() + "BET_240315_1.txt");
            EXPECT_FALSE(placed.isEmpty());
            for (const QString& nr : placed)
                EXPECT_TRUE(expected.contains(nr)) << nr.toStdString();
            EXPECT_EQ(env->dialogs->beeps, std::vector<MsgDlgType>{MsgDlgType::mtInformation});
        }
    }
}

// Invoice numbers read from a chosen text file, first with the file dialog cancelled.
TEST_F(InvoicingTest, TheInvoiceNumbersOfAFile)
{
    window();
    // Cancelled: nothing asked of the company.
    form->ExecuteAction(action("SkapaUnderlagFranFilA"));
    // No file was pushed, so the one file request is answered as cancelled and nothing else
    // happens.
    ASSERT_EQ(env->dialogs->fileRequests.size(), 1u);
    EXPECT_TRUE(env->dialogs->beeps.empty());
    EXPECT_TRUE(filesIn(toBgc()).isEmpty());

    const QString file = path("fakturor.txt");
    // The number is taken before a tab, and a line may hold the number alone. The file lists 1003
    // before 1001, yet the order file below holds them in ascending order.
    platform::SaveLinesToFile(file, {"1003\tx", "1001"});
    env->dialogs->pushFiles({file});
    // Answers yes to the single question about an invoice already in a payment order, so it is
    // placed again; the question's beep comes before the information beep.
    env->dialogs->pushMessage(platform::mrYes);   // 1003 is in an order already: placed again
    form->ExecuteAction(action("SkapaUnderlagFranFilA"));
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(env->dialogs->messages[0].text,
              QString::fromUtf8("1 faktura i urvalet finns redan i ett betalningsunderlag. Ta med den igen?"));
    EXPECT_EQ(env->dialogs->fileRequests.back().filter.contains("*.txt"), true);
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    EXPECT_EQ(referencesOf(toBgc() + "BET_240315_1.txt"), QStringList({"1001", "1003"}));
    EXPECT_EQ(env->dialogs->beeps,
              (std::vector<MsgDlgType>{MsgDlgType::mtConfirmation, MsgDlgType::mtInformation}));
    EXPECT_FALSE(data->AdkDatabase()->Connected());
}

// A company folder that cannot be reached stops the run with one error box and no file. The box's
// own beep is the only beep, and the guard and status text are cleared.
TEST_F(InvoicingTest, AnUnreachableCompanyStopsBeforeAnythingIsWritten)
{
    writeIni("Folders", "Admin Foretag", path("saknas"));
    window();
    form->ExecuteAction(action("SkapaAutoGiroUnderl"));
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(env->dialogs->messages[0].text,
              u("Det går inte att komma åt mappen som angetts för Visma Administrationföretaget \"%1\".").arg(path("saknas")));
    EXPECT_EQ(env->dialogs->messages[0].type, MsgDlgType::mtError);
    EXPECT_EQ(env->dialogs->beeps, std::vector<MsgDlgType>{MsgDlgType::mtError}) << "the error box's own";
    EXPECT_TRUE(filesIn(toBgc()).isEmpty());
    EXPECT_FALSE(form->WorkingGuard());
    EXPECT_TRUE(form->StatusText(0).isEmpty());
}

// --- From the integration menu's command line --------------------------------------------

TEST_F(InvoicingTest, TheSwitchInvoicesTheNamedCompanyAndEnds)
{
    // Invoicing by switch: "/ftg" names the company for this run, overriding the folder in the
    // settings.
    const QStringList before = printed();
    // The settings name another company: "/ftg" decides.
    writeIni("Folders", "Admin Foretag", path("annat"));
    window({"/nosplash", "/ftg", company(), "/fakturaunderlag"});
    form->Unattended = true;
    form->show();
    // The timer's handler is called directly instead of waiting for the timer. With Unattended
    // set, the run hides the window and leaves its exit status.
    form->CmdLineTimerTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 0);
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    EXPECT_EQ(referencesOf(toBgc() + "BET_240315_1.txt"), newlyPrinted(before));
    EXPECT_EQ(env->dialogs->beeps, std::vector<MsgDlgType>{MsgDlgType::mtInformation});
    EXPECT_FALSE(readAll(logFile()).isEmpty());
}

// A switch the program does not know, between the company and the task, is passed over:
// the company's folder stays what "/ftg" named.
TEST_F(InvoicingTest, AnUnknownSwitchDoesNotJoinTheCompanyFolder)
{
    const QStringList before = printed();
    // "/xyz" lies between the company's path and the task; it must neither join the path nor raise
    // a message.
    window({"/nosplash", "/ftg", company(), "/xyz", "/fakturaunderlag"});
    form->Unattended = true;
    form->show();
    form->CmdLineTimerTimer();
    EXPECT_TRUE(env->dialogs->messages.empty()) << env->dialogs->messages.front().text.toStdString();
    EXPECT_EQ(form->ExitStatus(), 0);
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    EXPECT_EQ(referencesOf(toBgc() + "BET_240315_1.txt"), newlyPrinted(before));
}

// The whole program through Run, once with a reachable company and once without, checking the
// status Run returns.
TEST_F(InvoicingTest, AFailingSwitchRunEndsTheProgramWithAnErrorStatus)
{
    // The whole program: the loop ends with the window, the status tells the failure.
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        for (const QString& f : filesIn(toBgc()))
            QFile::remove(toBgc() + f);
        exec("UPDATE oof SET utsk = 0");
        QFile::remove(logFile());
        const QString folder = reachable ? company() : path("saknas");
        foundation::InitStartupEnvironment(
            {path("app") + "/AutoGiro", "/nosplash", "/ftg", folder, "/fakturaunderlag"});
        foundation::ProductFolderName = "AutoGiro";
        platform::setFormatSettings(platform::FormatSettings::swedish());
        const QString savedName = QCoreApplication::applicationName();
        int status = -1;
        bool hung = false;
        {
            // Scoped so the program is destroyed before the application name it changed is
            // restored.
            app::TProgram program;
            ASSERT_TRUE(program.CreateObjects());
            // Bound to the window: a run that ends in time leaves no timer behind to fire
            // on a later test's stack.
            QTimer::singleShot(20000, program.MainForm(), [&] {
                hung = true;
                program.MainForm()->close();
            });
            status = program.Run();
        }
        QCoreApplication::setApplicationName(savedName);
        EXPECT_FALSE(hung);
        const QString log = platform::AnsiToString(readAll(logFile()));
        if (reachable) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
        } else {
            // An unreachable company gives status 1 and no file, and the last message names the
            // folder.
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(filesIn(toBgc()).isEmpty());
            const QString why =
                u("Det går inte att komma åt mappen som angetts för Visma Administrationföretaget \"%1\".").arg(folder);
            ASSERT_FALSE(env->dialogs->messages.empty());
            EXPECT_EQ(env->dialogs->messages.back().text, why);
        }
        EXPECT_FALSE(log.isEmpty());
        if (!reachable) {
            EXPECT_TRUE(log.contains("Visma Administrationföretaget")) << "the reason stays in the log file";
        }
    }
}

// --- The mandate switches, without a display ----------------------------------------------

TEST_F(InvoicingTest, TheMandateSwitchesRunOnTheDemoCompany)
{
    // The demo's BAG and MAG customers, with payer numbers and plusgiro accounts.
    exec("UPDATE kund SET anm2 = kundnr, pgiro = '12345-6' WHERE betvillk IN ('BAG', 'MAG')");
    // The customers the mandate switch is expected to request, after the update above gave them
    // payer numbers and accounts.
    const QStringList requested = strings("select kundnr from kund where betvillk in ('BAG', 'MAG') order by kundnr");
    ASSERT_FALSE(requested.isEmpty());
    window({"/nosplash", "/ftg", company(), "/medgivanden"});
    form->Unattended = true;
    form->show();
    form->CmdLineTimerTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 0);
    ASSERT_EQ(filesIn(toBgc()), QStringList({"MEDG_240315_1.txt"}));
    // One line per requested customer plus one more line in the request file.
    EXPECT_EQ(platform::LoadLinesFromFile(toBgc() + "MEDG_240315_1.txt").size(), requested.size() + 1);
    // Every requested customer's term now carries the "-V" suffix.
    EXPECT_EQ(strings("select kundnr from kund where betvillk in ('BAG-V', 'MAG-V') and kundnr in ('"
                      + requested.join("','") + "') order by kundnr"),
              requested);

    // Bankgirot approves the first request; the file is chosen in the (scripted) dialog.
    const QString answers = filesRoot() + u("Från BGC/MEDAVI.txt");
    QDir().mkpath(QFileInfo(answers).path());
    // The payer number is the customer number padded with zeros to 16 characters, so "1001"
    // becomes "0000000000001001".
    const QByteArray payer = QString(requested.first()).rightJustified(16, '0').toLatin1();
    platform::SaveLinesToFile(answers, {mandatelayout::NewAdviceOpening(),
                                        mandatelayout::NewAdvice(payer.constData(), "04", "32"),
                                        mandatelayout::AdviceEnd(1)});
    env->dialogs->pushFiles({answers});
    window({"/nosplash", "/ftg", company(), "/medgivandesvar"});
    form->Unattended = true;
    form->show();
    form->CmdLineTimerTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 0);
    // The approved customer's term becomes "AG".
    EXPECT_EQ(value("select betvillk from kund where kundnr = ?", {requested.first()}).toString(), "AG");
    // After reading, the answer file is moved into the "Behandlade" folder beside it.
    EXPECT_FALSE(QFileInfo::exists(answers));
    EXPECT_TRUE(QFileInfo::exists(filesRoot() + u("Från BGC/Behandlade/MEDAVI.txt")));
}

// While another holder owns the company's lock, an invoicing run by switch ends with status 1 and
// changes nothing.
TEST_F(InvoicingTest, ASecondRunOnTheCompanySaysSoAndTouchesNothing)
{
    const QStringList before = printed();
    LockHolder otherRun(company());
    ASSERT_TRUE(otherRun.holding());
    window({"/nosplash", "/ftg", company(), "/fakturaunderlag"});
    form->Unattended = true;
    form->show();
    form->CmdLineTimerTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 1);
    EXPECT_TRUE(filesIn(toBgc()).isEmpty());
    EXPECT_EQ(printed(), before);
    const QString why = u("Ett annat AutoGiro arbetar redan med företaget i \"%1\".").arg(company());
    ASSERT_FALSE(env->dialogs->messages.empty());
    EXPECT_TRUE(env->dialogs->messages.back().text.startsWith(why)) << env->dialogs->messages.back().text.toStdString();
    // The reason is written to the company's log file as well as the message.
    EXPECT_TRUE(platform::AnsiToString(readAll(logFile())).contains(why)) << "the reason stays in the log file";

    // The other run killed: the company is free again.
    otherRun.kill();
    env->dialogs->messages.clear();
    window();
    form->ExecuteAction(action("SkapaAutoGiroUnderl"));
    EXPECT_TRUE(env->dialogs->messages.empty());
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    EXPECT_EQ(referencesOf(toBgc() + "BET_240315_1.txt"), newlyPrinted(before));
}

// Every chosen file is checked before the first is read: a watch-register extract chosen
// after a payment report stops the run with nothing booked and both files where they were.
TEST_F(InvoicingTest, AFileOfAnotherKindAmongTheChosenStopsTheRunBeforeAnyIsRead)
{
    // A payment report and a watch-register extract are chosen together, the report first.
    const QString folder = filesRoot() + u("Från BGC/");
    QDir().mkpath(folder);
    const QString report = folder + "rapport.txt";
    platform::SaveLinesToFile(report, reportfiles::New({reportfiles::Debit("0000000000001001", "000000010000",
                                                                            "1001", "0")}));
    const QString watch = folder + "bevakning.txt";
    QFile::copy(QStringLiteral(AGX_FIXTURES "/../../engine/fixtures/ag_watch_register.txt"), watch);
    const int before = value("SELECT count(*) FROM kundinbet").toInt();
    env->dialogs->pushFiles({report, watch});
    window({"/nosplash", "/ftg", company(), "/betalningar"});
    form->Unattended = true;
    form->show();
    form->CmdLineTimerTimer();
    EXPECT_EQ(form->ExitStatus(), 1);
    // No payment was booked, so the kind check of both files comes before any reading.
    EXPECT_EQ(value("SELECT count(*) FROM kundinbet").toInt(), before);
    EXPECT_TRUE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(watch));
    ASSERT_FALSE(env->dialogs->messages.empty());
    // The message names the file of the wrong kind.
    EXPECT_TRUE(env->dialogs->messages.back().text.contains(watch)) << env->dialogs->messages.back().text.toStdString();
}

// A run of the switch fails when it did less than it was given: a report read with an
// approved payment left unbooked (moved all the same, its last row counting what was and
// was not booked), or a report for another bankgiro number, which without a display is
// not read and stays.
TEST_F(InvoicingTest, AReportReadInPartOrNotAtAllEndsTheSwitchRunWithAnErrorStatus)
{
    using reportfiles::Debit;
    // The second case's report has its opening record replaced by one naming another bankgiro
    // number than the company's.
    const QString folder = filesRoot() + u("Från BGC/");
    QDir().mkpath(folder);
    QStringList other = reportfiles::New({Debit("0000000000001001", "000000010000", "1001", "0")});
    other[0] = reportfiles::ComposeRecord({{1, "01AUTOGIRO"}, {25, "20240315061530000001"},
                                           {45, "BET. SPEC & STOPP TK"}, {65, "123456"}, {71, "0012345678"}});
    // `moved` tells whether the file leaves its folder after reading; `last` is the expected last
    // row of the log. In the first case the amount fields "000000010000" and "000000002000" appear
    // as 100,00 and 20,00 kr, so they count hundredths.
    const struct {
        const char* name;
        QStringList lines;
        bool moved;
        const char* last;
    } cases[] = {
        {"ofullstandig.txt",
         reportfiles::New({Debit("0000000000001001", "000000010000", "1001", "0"),
                           Debit("0000000000001002", "000000002000", "999999", "0")}),
         true,
         "Filen \"ofullstandig.txt\" har lästs in i Mirelkovand AutoGiro, men inte allt i den har bokförts. Bokförda "
         "betalningar: 1 (100,00 kr). Ej bokförda betalningar: 1 (20,00 kr)."},
        {"annat.txt", other, false,
         "Filen \"annat.txt\" är en rapport för bankgironummer 1234-5678, inte för \"Vårt Bankgironr\" 5050-1055. "
         "Den har inte lästs in och ligger kvar."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + c.name;
        platform::SaveLinesToFile(file, c.lines);
        env->dialogs->pushFiles({file});
        window({"/nosplash", "/ftg", company(), "/betalningar"});
        form->Unattended = true;
        form->show();
        form->CmdLineTimerTimer();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->ExitStatus(), 1);
        // A file that was read is moved away, so it no longer exists at its old path; the other
        // report stays.
        EXPECT_EQ(QFileInfo::exists(file), !c.moved);
        ASSERT_FALSE(logTexts().isEmpty());
        EXPECT_EQ(logTexts().last(), u(c.last)) << logTexts().join("\n").toStdString();
        EXPECT_TRUE(platform::AnsiToString(readAll(logFile())).contains(u(c.last))) << "the reason stays in the log file";
    }
}

// A company added under "Flera företag" has no "Vårt Bankgironr" yet: reading or converting
// a report, or reading mandate answers or internet-bank mandates, stops before a file is
// chosen, naming the setting, as invoicing does. Without the number no file could be
// checked for the company's own bankgiro, and one for another payee would be booked on this
// company's invoices, or given to its customers, of the same numbers.
TEST_F(InvoicingTest, WithoutOurBankgiroNumberNoReportOrMandateFileIsRead)
{
    using reportfiles::Debit;
    // A report whose opening record names another payee's bankgiro number.
    const QString file = filesRoot() + u("Från BGC/annan.txt");
    QDir().mkpath(QFileInfo(file).path());
    QStringList other = reportfiles::New({Debit("0000000000001001", "000000010000", "1001", "0")});
    other[0] = reportfiles::ComposeRecord({{1, "01AUTOGIRO"}, {25, "20240315061530000001"},
                                           {45, "BET. SPEC & STOPP TK"}, {65, "123456"}, {71, "0012345678"}});
    platform::SaveLinesToFile(file, other);
    // An empty setting stands for a company that has no number yet.
    writeIni("AutoGiro", "BankGironr", "");
    const int payments = value("select count(*) from kundinbet").toInt();
    const QString why = u("Vårt Bankgironr är inte ifyllt i inställningarna. Fyll i det under Alternativ, Inställningar.");

    // The switches, without a display.
    for (const char* sw : {"/betalningar", "/medgivandesvar"}) {
        SCOPED_TRACE(sw);
        env->dialogs->fileRequests.clear();
        env->dialogs->pushFiles({file});
        window({"/nosplash", "/ftg", company(), sw});
        form->Unattended = true;
        form->show();
        form->CmdLineTimerTimer();
        EXPECT_EQ(form->ExitStatus(), 1);
        EXPECT_TRUE(env->dialogs->fileRequests.empty()) << "stopped before a file was chosen";
        EXPECT_TRUE(logTexts().contains(why)) << logTexts().join("\n").toStdString();
    }

    // The actions at the window.
    for (const char* name : {"KonvAutoGiro", "LasInMedgivandesvar", "LasInMedgivandeViaInetbankA"}) {
        SCOPED_TRACE(name);
        env->dialogs->fileRequests.clear();
        env->dialogs->messages.clear();
        window();
        form->show();
        action(name)->trigger();
        EXPECT_TRUE(env->dialogs->fileRequests.empty()) << "stopped before a file was chosen";
        ASSERT_FALSE(env->dialogs->messages.empty());
        EXPECT_EQ(env->dialogs->messages.back().text, why);
        EXPECT_EQ(env->dialogs->messages.back().type, platform::MsgDlgType::mtError);
    }

    // Afterwards the file is still there, no payment was booked and nothing was written to "Till
    // Admin".
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(value("select count(*) from kundinbet").toInt(), payments);
    EXPECT_TRUE(QDir(filesRoot() + "Till Admin").entryList(QDir::Files).isEmpty());
}

// A chosen file that is missing, empty or holds nothing the program knows is named as
// such, not as a file of another kind; nothing is read and the file stays.
TEST_F(InvoicingTest, AMissingEmptyOrUnknownFileIsNamedForWhatItIs)
{
    // Cases of a missing, empty, blank-only or unknown file for two switches, each with the ending
    // of its expected message.
    const QString folder = filesRoot() + u("Från BGC/");
    QDir().mkpath(folder);
    const QString file = folder + "fil.txt";
    const struct {
        const char* sw;
        bool exists;
        QStringList lines;
        const char* why;
    } cases[] = {
        {"/betalningar", false, {}, "\" finns inte."},
        {"/betalningar", true, {}, "\" är tom."},
        {"/betalningar", true, {"", "   "}, "\" är tom."},
        {"/betalningar", true, {"Hej!", "Detta är ett brev."},
         "\" innehåller inget som programmet känner igen; programmet förväntade sig \"Betalningsinformation\"."},
        {"/medgivandesvar", false, {}, "\" finns inte."},
        {"/medgivandesvar", true, {}, "\" är tom."},
        {"/medgivandesvar", true, {"Hej!"},
         "\" innehåller inget som programmet känner igen; programmet förväntade sig \"Medgivandesvar\"."},
    };
    const int before = value("SELECT count(*) FROM kundinbet").toInt();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sw) + " " + c.why);
        QFile::remove(file);
        if (c.exists)
            platform::SaveLinesToFile(file, c.lines);
        env->dialogs->messages.clear();
        env->dialogs->pushFiles({file});
        window({"/nosplash", "/ftg", company(), c.sw});
        form->Unattended = true;
        form->show();
        form->CmdLineTimerTimer();
        EXPECT_EQ(form->ExitStatus(), 1);
        ASSERT_FALSE(env->dialogs->messages.empty());
        // The message is a fixed opening, the file's full path and the case's ending.
        EXPECT_EQ(env->dialogs->messages.back().text, u("Filen som valts \"") + file + u(c.why));
        // The file is neither created nor moved: it exists afterwards only if it existed before.
        EXPECT_EQ(QFileInfo::exists(file), c.exists);
    }
    EXPECT_EQ(value("SELECT count(*) FROM kundinbet").toInt(), before);
}

// "Kontrollera referenser i fil" ends as done only when it checked and saved the file: an
// empty file or a kind it cannot check is logged, warned about and left where it was.
TEST_F(InvoicingTest, CheckingReferencesSucceedsOnlyWhenAFileWasChecked)
{
    // Cases for checking references: `checked` says whether the file is checked and moved into
    // "Till Admin", `logged` is a row that must appear in the log view.
    const QString folder = filesRoot() + u("Från BGC/");
    QDir().mkpath(folder);
    const struct {
        const char* name;
        QStringList lines;
        bool checked;
        const char* logged;   // a row of the log
    } cases[] = {
        {"tom.txt", {}, false, "Filen \"tom.txt\" är tom: inga referenser har kontrollerats."},
        {"blank.txt", {" ", ""}, false, "Filen \"blank.txt\" är tom: inga referenser har kontrollerats."},
        {"dibs.csv", {"Ordernr,Belopp,Datum", "4711,100.00,2024-03-15"}, false,
         "Det går inte att bara kontrollera referenserna i filtypen \"Dibs-betalningar\"."},
        {"avprick.txt", {"BLANKETTBETALNINGAR 2024-03-15"}, true,
         "Filen \"avprick.txt\" ligger nu i mappen \"Till Admin\" och kan läsas in i Visma Administration."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + c.name;
        platform::SaveLinesToFile(file, c.lines);
        window();
        env->dialogs->beeps.clear();
        env->dialogs->pushFiles({file});
        form->ExecuteAction(action("WashRefsInFile"));
        // No case shows a message box; the outcome is in the log and the beep.
        EXPECT_TRUE(env->dialogs->messages.empty());
        EXPECT_TRUE(logTexts().contains(u(c.logged))) << logTexts().join('|').toStdString();
        EXPECT_EQ(env->dialogs->beeps,
                  std::vector<MsgDlgType>{c.checked ? MsgDlgType::mtInformation : MsgDlgType::mtWarning});
        // A checked file moves into "Till Admin" under the same name; a file that was not checked
        // stays where it was.
        EXPECT_EQ(QFileInfo::exists(filesRoot() + "Till Admin/" + c.name), c.checked);
        EXPECT_EQ(QFileInfo::exists(file), !c.checked);
        EXPECT_TRUE(logInFront());
    }
}

// With the company's lock held elsewhere, each switch ends with status 1, writes no file and
// leaves the chosen file in place.
TEST_F(InvoicingTest, EveryProcessOnTheCompanyWaitsForTheOtherRun)
{
    LockHolder otherRun(company());
    ASSERT_TRUE(otherRun.holding());
    const QString file = filesRoot() + u("Från BGC/fil.txt");
    QDir().mkpath(QFileInfo(file).path());
    const QString why = u("Ett annat AutoGiro arbetar redan med företaget i \"%1\".").arg(company());
    // The mandate request switch takes no file, so its lines are empty; the file is still written
    // and pushed for every case.
    struct Case { const char* sw; QStringList lines; };
    const Case cases[] = {
        {"/medgivanden", {}},
        {"/medgivandesvar", {mandatelayout::NewAdviceOpening(), mandatelayout::NewAdvice("0000000000001001", "04", "32"),
                             mandatelayout::AdviceEnd(1)}},
        {"/betalningar", {QStringLiteral("01AUTOGIRO")}},
    };
    for (const auto& c : cases) {
        env->dialogs->messages.clear();
        platform::SaveLinesToFile(file, c.lines);
        env->dialogs->pushFiles({file});
        window({"/nosplash", "/ftg", company(), c.sw});
        form->Unattended = true;
        form->show();
        form->CmdLineTimerTimer();
        EXPECT_EQ(form->ExitStatus(), 1) << c.sw;
        EXPECT_TRUE(filesIn(toBgc()).isEmpty()) << c.sw;
        EXPECT_TRUE(QFileInfo::exists(file)) << c.sw;
        ASSERT_FALSE(env->dialogs->messages.empty()) << c.sw;
        EXPECT_TRUE(env->dialogs->messages.back().text.startsWith(why)) << c.sw;
    }
}

// The bank switch opens the stored page, or nothing when none is stored, and ends with status 0
// either way.
TEST_F(InvoicingTest, TheBankSwitchOpensTheStoredPageAndEnds)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        writeIni("Folders", "BankWeb", stored ? "https://bank.example/" : "");
        window({"/nosplash", "/banken"});
        QStringList opened;
        // Records the document instead of opening it; the 0 returned is what the form receives
        // from the call.
        form->ShellOpen = [&](const QString& doc) {
            opened << doc;
            return 0;
        };
        form->Unattended = true;
        form->show();
        form->CmdLineTimerTimer();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->ExitStatus(), 0);
        // Without a person to type one, no page is asked for.
        EXPECT_EQ(opened, stored ? QStringList{"https://bank.example/"} : QStringList{});
        EXPECT_TRUE(env->dialogs->messages.empty());
    }
}

// The payment-terms check adds a missing term only while connected, with one information message.
TEST_F(InvoicingTest, ThePaymentTermsCheckAddsWhatTheCompanyLacks)
{
    window();
    // Not connected yet: the check does nothing and says nothing, so the deleted term stays
    // missing.
    exec("DELETE FROM betvillk WHERE kod = 'PAG'");
    // Not connected: nothing to look at.
    form->ExecuteAction(action("KontrolleraBetvillk"));
    EXPECT_TRUE(env->dialogs->messages.empty());
    EXPECT_TRUE(strings("SELECT kod FROM betvillk WHERE kod = 'PAG'").isEmpty());

    ASSERT_TRUE(data->ConnectToAdmin({}, {}, {}));
    // Deleted again after connecting, then the cached table is emptied and filled anew, so the
    // check sees the term as missing.
    exec("DELETE FROM betvillk WHERE kod = 'PAG'");
    data->AdkBetvillk()->EmptyDataSet();
    data->AdkBetvillk()->FetchAllNow(true);
    env->dialogs->messages.clear();
    form->ExecuteAction(action("KontrolleraBetvillk"));
    ASSERT_EQ(env->dialogs->messages.size(), 1u);
    EXPECT_EQ(env->dialogs->messages[0].type, MsgDlgType::mtInformation);
    EXPECT_EQ(env->dialogs->messages[0].text,
              u("Det saknas betalningsvillkor som är nödvändiga för att Mirelkovand AutoGiro skall fungera och dessa "
                "kommer därför att läggas upp i Visma Administration."));
    // The added term gets its fixed text.
    EXPECT_EQ(strings("SELECT text FROM betvillk WHERE kod = 'PAG'"), QStringList{"Problem Autogiro"});
    EXPECT_FALSE(form->WorkingGuard());

    // All there: nothing said, nothing added.
    env->dialogs->messages.clear();
    // Refilled again so the cache holds the added term; the check then finds everything present
    // and shows no message.
    data->AdkBetvillk()->EmptyDataSet();
    data->AdkBetvillk()->FetchAllNow(true);
    form->ExecuteAction(action("KontrolleraBetvillk"));
    EXPECT_TRUE(env->dialogs->messages.empty());
}
