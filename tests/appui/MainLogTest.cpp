// The main window's log: rows by message type, rewriting the last row, saving and
// clearing the log, and the log file appended after each process.
#include "tests/appui/MainFormFixture.h"

#include "app/ui/LogView.h"
#include "app/ui/LoggImages.h"
#include "platform/Ansi.h"
#include "tests/FileTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>
#include <QHeaderView>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sys/wait.h>
#include <unistd.h>

using namespace app;
using namespace apptest;
using platform::MsgDlgType;

namespace {

const QString kNow = QStringLiteral("2024-03-05 14:07:09");

} // namespace

TEST(LoggImages, SixPicturesInTypeOrder)
{
    const TImageList& images = LoggImages();
    ASSERT_EQ(images.Count(), kLogImageCount);
    const char* names[] = {"messagebox_critical", "button_ok", "messagebox_warning", "info", "status_unknown",
                           "messagebox_info"};
    for (int i = 0; i < kLogImageCount; ++i) {
        EXPECT_EQ(images.Name(i), names[i]);
        EXPECT_FALSE(images.Icon(i).isNull()) << names[i];
        EXPECT_FALSE(images.Icon(i).pixmap(16, 16).isNull()) << names[i];
    }
    EXPECT_TRUE(images.Icon(-1).isNull());
    EXPECT_TRUE(images.Icon(6).isNull());
}

TEST_F(MainFormTest, MessageTypeChoosesPictureAndWhetherTheLogComesToTheFront)
{
    start();
    struct Case {
        int type;
        int image;
        bool front;
    };
    const Case cases[] = {
        {kLogHeading, -1, false}, {kLogError, 0, true},  {kLogDone, 1, false},   {kLogWarning, 2, true},
        {kLogInfo, 3, false},     {kLogUnknown, 4, false}, {kLogMessage, 5, false}, {6, -1, false},
        {kLogNothingToDo, -1, false}, {400, 0, true},    {402, 2, true},         {405, 5, true},
        {406, -1, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        showShortcuts();
        form->LoggaMeddelande(data.get(), c.type, false, QStringLiteral("typ %1").arg(c.type));
        ASSERT_EQ(log().RowCount(), row + 1) << c.type;
        EXPECT_EQ(log().ImageIndex(row), c.image) << c.type;
        if (c.image >= 0) {
            EXPECT_EQ(log().topLevelItem(row)->icon(0).cacheKey(), LoggImages().Icon(c.image).cacheKey()) << c.type;
        }
        EXPECT_EQ(log().TimeText(row), kNow);
        EXPECT_EQ(log().MessageText(row), QStringLiteral("typ %1").arg(c.type));
        EXPECT_EQ(logInFront(), c.front) << c.type;
        ++row;
    }
}

TEST_F(MainFormTest, UpdateLastRewritesTheLastRowUntilTheLogIsCleared)
{
    start();
    data->DoLogMessage(kLogHeading, false, u("--- Läser in betalningar ---"));
    data->DoLogMessage(kLogHeading, false, u("Söker efter referens \"%s\"..."), {"4711"});
    data->DoLogMessage(kLogInfo, true, "Rad %d", {1});
    data->DoLogMessage(kLogInfo, true, "Rad %d", {2});
    platform::SetClock([] { return clockTime() + 1.0 / 86400; });
    data->DoLogMessage(kLogDone, true, u("Referens \"%s\" hittad"), {"4711"});
    ASSERT_EQ(log().RowCount(), 2);
    EXPECT_EQ(log().MessageText(0), u("--- Läser in betalningar ---"));
    EXPECT_EQ(log().MessageText(1), u("Referens \"4711\" hittad"));
    EXPECT_EQ(log().TimeText(1), "2024-03-05 14:07:10");
    EXPECT_EQ(log().ImageIndex(1), kLogDone);
    EXPECT_EQ(log().LastItem(), log().topLevelItem(1));

    // An empty text changes only the picture of the last row, or adds a row of a picture alone.
    form->LoggaMeddelande(data.get(), kLogWarning, true, {});
    ASSERT_EQ(log().RowCount(), 2);
    EXPECT_EQ(log().ImageIndex(1), kLogWarning);
    EXPECT_EQ(log().MessageText(1), u("Referens \"4711\" hittad"));
    form->LoggaMeddelande(data.get(), kLogInfo, false, {});
    ASSERT_EQ(log().RowCount(), 3);
    EXPECT_EQ(log().TimeText(2), "");
    EXPECT_EQ(log().MessageText(2), "");
    EXPECT_EQ(log().ImageIndex(2), kLogInfo);

    answers->pushMessage(platform::mrNo);
    form->RensaLoggenExecute(action("RensaLoggen"));
    EXPECT_EQ(log().RowCount(), 0);
    EXPECT_EQ(log().LastItem(), nullptr);
    data->DoLogMessage(kLogDone, true, "Efter rensning");
    ASSERT_EQ(log().RowCount(), 1);
    EXPECT_EQ(log().MessageText(0), "Efter rensning");
}

// Rows written within one second share their time's text, but not past a change of the
// date format.
TEST_F(MainFormTest, ARowTakesTheTimeFormatInForceWhenItIsWritten)
{
    start();
    data->DoLogMessage(kLogInfo, false, "Före");
    platform::FormatSettings fs = platform::FormatSettings::swedish();
    fs.shortDateFormat = QStringLiteral("d/M/yyyy");
    fs.dateSeparator = QLatin1Char('.');
    platform::setFormatSettings(fs);
    data->DoLogMessage(kLogInfo, false, "Efter");
    ASSERT_EQ(log().RowCount(), 2);
    EXPECT_EQ(log().TimeText(0), kNow);
    EXPECT_EQ(log().TimeText(1), "5.3.2024 14:07:09");
}

TEST_F(MainFormTest, TheDataModuleLogReachesTheWindowOnlyWhileItExists)
{
    start();
    data->DoLogMessage(kLogInfo, false, "Till fönstret");
    EXPECT_EQ(log().RowCount(), 1);
    form.reset();
    EXPECT_FALSE(data->OnLogMessage());
    EXPECT_NO_THROW(data->DoLogMessage(kLogInfo, false, "Ingen mottagare"));
}

// --- Saving ------------------------------------------------------------------------

class SaveLogTest : public MainFormTest {
protected:
    void fill()
    {
        start();
        data->DoLogMessage(kLogHeading, false, u("--- Skapar underlag för AutoGiro ---"));
        data->DoLogMessage(kLogDone, false, u("Faktura 1001 <Åkesson & Co> klar"));
        form->LoggaMeddelande(data.get(), kLogInfo, false, {});
    }
    QString file(const char* name) const { return dir.filePath(name); }
};

TEST_F(SaveLogTest, TextModeWritesTimeTabMessageLinesAfterWhatTheFileHeld)
{
    fill();
    const QString txt = file("logg.txt");
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tidigare rad\r\nsista utan radslut");
    }
    form->SaveLogToFile(txt);
    const QByteArray expected = QByteArray("tidigare rad\r\nsista utan radslut\r\n")
                                + "2024-03-05 14:07:09\t--- Skapar underlag f\xF6r AutoGiro ---\r\n"
                                + "2024-03-05 14:07:09\tFaktura 1001 <\xC5kesson & Co> klar\r\n"
                                + "\t\r\n";
    EXPECT_EQ(readAll(txt), expected);

    // No extension, or one that only resembles HTML, is text as well.
    for (const char* name : {"logg", "logg.xhtm", "logg.ht"}) {
        form->SaveLogToFile(file(name));
        EXPECT_TRUE(readAll(file(name)).startsWith("2024-03-05 14:07:09\t---")) << name;
    }
}

TEST_F(SaveLogTest, AFileWithAByteOrderMarkKeepsItsEncoding)
{
    fill();
    const QString txt = file("utf8.txt");
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" "f\xC3\xB6rsta\r\n");
    }
    form->SaveLogToFile(txt);
    const QByteArray bytes = readAll(txt);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "f\xC3\xB6rsta\r\n2024-03-05 14:07:09\t--- Skapar underlag f\xC3\xB6r"));
    EXPECT_TRUE(bytes.endsWith("\t\r\n"));
}

TEST_F(SaveLogTest, HtmlModeForHtmAndHtmlInAnyCaseAppendsAWholeDocumentEachTime)
{
    fill();
    for (const char* name : {"logg.htm", "Logg.HTML"}) {
        const QString html = file(name);
        form->SaveLogToFile(html);
        form->SaveLogToFile(html);
        const QStringList lines = QString::fromLatin1(readAll(html)).split("\r\n");
        const QStringList document = {
            "<html>",
            "<body>",
            "<p><h1>" + QCoreApplication::applicationName() + "</h1></p>",
            "<p>",
            "<table>",
            "<tr><td>2024-03-05 14:07:09</td><td> </td><td>--- Skapar underlag för AutoGiro ---</td></tr>",
            "<tr><td>2024-03-05 14:07:09</td><td> </td><td>Faktura 1001 &lt;Åkesson &amp; Co&gt; klar</td></tr>",
            "<tr><td></td><td> </td><td></td></tr>",
            "</table>",
            "</p>",
            "<p>Skapad: 2024-03-05 14:07:09</p>",
        };
        ASSERT_EQ(lines.size(), 2 * (document.size() + 3) + 1) << name;
        for (int copy = 0; copy < 2; ++copy) {
            const int at = copy * int(document.size() + 3);
            EXPECT_EQ(lines.mid(at, document.size()), document) << name << " copy " << copy;
            EXPECT_TRUE(lines.at(at + document.size()).startsWith("<p>")) << "notice";
            EXPECT_EQ(lines.at(at + document.size() + 1), "</body>");
            EXPECT_EQ(lines.at(at + document.size() + 2), "</html>");
        }
        EXPECT_EQ(lines.last(), "");
    }
}

TEST_F(SaveLogTest, AFileThatCannotBeWrittenRaisesAndStaysAsItWas)
{
    fill();
    ASSERT_TRUE(QDir(dir.path()).mkdir("mapp"));
    EXPECT_THROW(form->SaveLogToFile(file("mapp")), platform::Exception);
    EXPECT_THROW(form->SaveLogToFile(file("saknas/logg.txt")), platform::Exception);
    EXPECT_FALSE(QFileInfo::exists(file("saknas")));
}

TEST_F(SaveLogTest, SparaLoggenProposesATimedNameAndBeepsWhenSaved)
{
    fill();
    answers->pushFiles({});
    form->SparaLoggenExecute(action("SparaLoggen"));
    ASSERT_EQ(answers->fileRequests.size(), 1u);
    const platform::FileRequest& r = answers->fileRequests[0];
    EXPECT_EQ(r.kind, platform::FileRequest::Save);
    EXPECT_EQ(r.fileName, "AutoGiro loggfil 20240305_1407");
    EXPECT_EQ(r.defaultExt, "htm");
    EXPECT_EQ(r.filter, "HTML-formatterad loggfil (*.htm);;Textfil (*.txt);;Alla filer (*)");
    EXPECT_TRUE(answers->beeps.empty());

    answers->pushFiles({file("sparad")});
    form->SparaLoggenExecute(action("SparaLoggen"));
    EXPECT_TRUE(readAll(file("sparad.htm")).startsWith("<html>\r\n"));
    EXPECT_EQ(answers->beeps, std::vector<MsgDlgType>{MsgDlgType::mtInformation});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    form->SparaLoggenExecute(action("SparaLoggen"));
    ASSERT_EQ(answers->fileRequests.size(), 3u);
    EXPECT_EQ(answers->fileRequests[2].folder, dir.path()) << "the next opening starts where the last file went";
}

TEST_F(SaveLogTest, RensaLoggenAsksFirstAndClearsUnlessCancelled)
{
    start();
    form->RensaLoggenExecute(action("RensaLoggen"));
    EXPECT_TRUE(answers->messages.empty()) << "an empty log asks nothing";

    struct Case {
        int answer;
        QStringList saveAnswer;   // the save dialog's answer, when it comes
        bool cleared;
        bool saveAsked;
    };
    const Case cases[] = {
        {platform::mrCancel, {}, false, false},
        {platform::mrNo, {}, true, false},
        {platform::mrYes, {}, true, true},                              // save cancelled: cleared all the same
        {platform::mrYes, {dir.filePath("fore-rensning.txt")}, true, true},
    };
    for (const Case& c : cases) {
        log().ClearLog();
        answers->messages.clear();
        answers->fileRequests.clear();
        data->DoLogMessage(kLogDone, false, "En rad");
        answers->pushMessage(c.answer);
        if (c.saveAsked)
            answers->pushFiles(c.saveAnswer);
        form->RensaLoggenExecute(action("RensaLoggen"));
        ASSERT_EQ(answers->messages.size(), 1u);
        EXPECT_EQ(answers->messages[0].text, u("Vill du spara informationen i loggen innan den rensas?"));
        EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtWarning);
        EXPECT_EQ(answers->messages[0].buttons, platform::Buttons(platform::mbYes, platform::mbNo, platform::mbCancel));
        EXPECT_EQ(log().RowCount(), c.cleared ? 0 : 1) << c.answer;
        EXPECT_EQ(answers->fileRequests.size(), c.saveAsked ? 1u : 0u) << c.answer;
    }
    EXPECT_TRUE(readAll(dir.filePath("fore-rensning.txt")).endsWith("\tEn rad\r\n"));
}

// --- The log file ---------------------------------------------------------------------

TEST_F(MainFormTest, TheLogFileGetsEachRowOnceAsTheRowsCome)
{
    start();
    const auto process = [&](const QString& text) {
        return form->RunProcess({.Run = [&] {
            data->DoLogMessage(kLogDone, false, text);
            return TProcessEnd::peDone;
        }});
    };
    ASSERT_TRUE(process("Process 1"));
    ASSERT_TRUE(process("Process 2"));
    EXPECT_EQ(data->StandardLogFile(), logFile());
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tProcess 1\r\n"
                                  "2024-03-05 14:07:09\tProcess 2\r\n");

    // Within a process, a row is in the file as soon as it is shown, the last one too,
    // without a turn of the event loop: a run stopped on the way leaves what it showed.
    // A row written again takes its line's place, longer or shorter; a file removed on
    // the way is begun again.
    QFile::remove(logFile());
    data->DoLogMessage(kLogInfo, false, u("Första"));
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tF\xF6rsta\r\n");
    data->DoLogMessage(kLogInfo, false, u("Räknar %d"), {1});
    data->DoLogMessage(kLogInfo, true, u("Räknar %d"), {10});
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tF\xF6rsta\r\n"
                                  "2024-03-05 14:07:09\tR\xE4knar 10\r\n");
    data->DoLogMessage(kLogInfo, true, u("Räknar %d"), {2});
    form->LoggaMeddelande(data.get(), kLogWarning, true, {});   // the picture alone
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tF\xF6rsta\r\n"
                                  "2024-03-05 14:07:09\tR\xE4knar 2\r\n");
    data->DoLogMessage(kLogInfo, false, "Sist");
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tF\xF6rsta\r\n"
                                  "2024-03-05 14:07:09\tR\xE4knar 2\r\n"
                                  "2024-03-05 14:07:09\tSist\r\n");
    // Clearing the log, and closing the window, lose nothing.
    answers->pushMessage(platform::mrNo);
    form->RensaLoggenExecute(action("RensaLoggen"));
    data->DoLogMessage(kLogInfo, false, "Efter rensning");
    form.reset();
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tF\xF6rsta\r\n"
                                  "2024-03-05 14:07:09\tR\xE4knar 2\r\n"
                                  "2024-03-05 14:07:09\tSist\r\n"
                                  "2024-03-05 14:07:09\tEfter rensning\r\n");
}

// Two runs logging into one file at once (two companies' windows on the user's one work
// folder): each looks up references, whose "Söker efter referens" row is written again
// with its outcome, and books payments. Every line of the file is a whole row of one of
// them, and each run's rows are all there: a rewrite never writes over a row the other
// run appended after the row it rewrites.
TEST_F(MainFormTest, TwoProcessesLoggingIntoOneFileAtOnceLeaveEveryLineAWholeRow)
{
    platform::setFormatSettings(platform::FormatSettings::swedish());
    ASSERT_TRUE(QDir().mkpath(workFolder()));
    const QString file = logFile();
    constexpr int kPayments = 3000;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const auto writer = [&](char run) {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::close(go[1]);
        TLogView view;
        view.LogFileName = [&] { return file; };
        char start = 0;
        if (::read(go[0], &start, 1) != 0)
            ::_exit(3);
        for (int k = 0; k < kPayments; ++k) {
            const QString ref = QStringLiteral("%1 %2").arg(run).arg(k);
            view.WriteMessage(-1, false, u("Söker efter referens \"%1\"...").arg(ref));
            view.WriteMessage(-1, true, u("Referens \"%1\" finns på faktura \"%1\".").arg(ref));
            view.WriteMessage(-1, false, u("Inbetalning gjort för \"%1\"").arg(ref));
        }
        view.FinishLogFile();
        ::_exit(view.RowCount() == 2 * kPayments ? 0 : 4);
    };
    testenv::StartTogetherAndExpectSuccess(go, {writer('A'), writer('B')});

    const QString text = platform::AnsiToString(readAll(file));
    ASSERT_TRUE(text.endsWith("\r\n"));
    const QRegularExpression row(u("^2024-03-05 14:07:09\t(?:Söker efter referens \"([AB] \\d+)\"\\.\\.\\.|"
                                   "Referens \"([AB] \\d+)\" finns på faktura \"\\2\"\\.|"
                                   "Inbetalning gjort för \"([AB] \\d+)\")$"));
    QHash<QString, int> found, paid;
    int broken = 0;
    for (const QString& line : text.chopped(2).split("\r\n")) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch()) {
            if (++broken <= 5)
                ADD_FAILURE() << "not a whole row: " << line.toStdString();
            continue;
        }
        if (m.capturedLength(2) > 0)
            ++found[m.captured(2)];
        if (m.capturedLength(3) > 0)
            ++paid[m.captured(3)];
    }
    EXPECT_EQ(broken, 0);
    // A "Söker" row stays where the other run's row came between it and its outcome,
    // which then follows as a row of its own; nothing is lost.
    for (const char run : {'A', 'B'})
        for (int k = 0; k < kPayments; ++k) {
            const QString ref = QStringLiteral("%1 %2").arg(run).arg(k);
            ASSERT_EQ(found.value(ref), 1) << ref.toStdString();
            ASSERT_EQ(paid.value(ref), 1) << ref.toStdString();
        }
}

// A value from the accounting program or a file must not start a line of its own in the
// log: a customer's e-mail field could otherwise write a row that looks like the program's.
TEST(LogRowText, EveryMessageIsOneLineWithItsControlCharactersShown)
{
    const struct {
        const char* msg;
        const char* shown;
    } cases[] = {
        {"Skickar e-faktura \"1001\" till \"anna@example.se\r\n2024-03-05 14:07:09\tE-avisering klar\"",
         "Skickar e-faktura \"1001\" till \"anna@example.se \u00b6 2024-03-05 14:07:09\\x09E-avisering klar\""},
        // The program's own messages with a blank line read as one sentence after another.
        {"Det gick inte att hämta.\r\n\r\nServern svarade 404.", "Det gick inte att hämta. \u00b6 Servern svarade 404."},
        {"\r\nKlart. \r\n", "Klart."},
        {"a\rb\nc\u2028d\u0085e\fg", "a \u00b6 b \u00b6 c \u00b6 d \u00b6 e \u00b6 g"},
        {"\x1b[31mröd\x7f\u009b", "\\x1B[31mröd\\x7F\\x9B"},
        {"Åsa Öberg, Ängelholm", "Åsa Öberg, Ängelholm"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogRowText(u(c.msg)), u(c.shown)) << c.msg;
}

TEST_F(MainFormTest, AnEMailAddressHoldingALineBreakStaysOnItsRowInTheViewAndTheFile)
{
    start();
    const QString forged = u("anna@example.se\r\n2024-03-05 14:07:09\tE-avisering \"1002\" skickad till \"b@c.se\".");
    form->RunProcess({.Run = [&] {
        data->DoLogMessage(kLogInfo, false, u("Skickar e-faktura \"%d\" till \"%s\""), {1001, forged});
        data->DoLogMessage(kLogError, true, u("Det gick inte att skicka e-faktura \"%d\" till följande adress \"%s\"."),
                           {1001, forged});
        return TProcessEnd::peDone;
    }});
    ASSERT_EQ(log().RowCount(), 1);
    const QString shown = u("Det gick inte att skicka e-faktura \"1001\" till följande adress \"anna@example.se \u00b6 "
                            "2024-03-05 14:07:09\\x09E-avisering \"1002\" skickad till \"b@c.se\".\".");
    EXPECT_EQ(log().MessageText(0), shown);
    const QStringList lines = platform::SplitLines(platform::AnsiToString(readAll(logFile())));
    EXPECT_EQ(lines, QStringList({"2024-03-05 14:07:09\t" + shown}));
}

TEST_F(MainFormTest, TheLogFileKeepsTheEncodingOfItsByteOrderMark)
{
    start();
    QDir().mkpath(workFolder());
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8));
    }
    ASSERT_TRUE(form->RunProcess({.Run = [&] {
        data->DoLogMessage(kLogDone, false, u("å"));
        return TProcessEnd::peDone;
    }}));
    const QString text = u("2024-03-05 14:07:09\tå\r\n");
    EXPECT_EQ(readAll(logFile()),
              QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8)
                  + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

// The process's work is done when its log cannot be written: the user is told both, and
// the process ends as its work did.
TEST_F(MainFormTest, ALogFileThatCannotBeWrittenIsToldAndTheProcessEndsAsItsWorkDid)
{
    start();
    QDir().mkpath(logFile());   // a folder where the file should be
    answers->messages.clear();
    bool ended = false;
    EXPECT_NO_THROW(ended = form->RunProcess({.Run = [&] {
                        data->DoLogMessage(kLogDone, false, "Klar");
                        return TProcessEnd::peDone;
                    }}));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(form->WorkingGuard());
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_TRUE(answers->messages[0].text.startsWith(u("Arbetet är utfört, men loggfilen kunde inte skrivas.\r\nKan inte "
                                                       "skriva filen")))
        << answers->messages[0].text.toStdString();
}

// While the log file lacks rows it could not take, the data module hears why (the file
// and the cause) and stops a run that asks; the rows wait, and once the file takes rows
// again it gets them all, in order.
TEST_F(MainFormTest, TheDataModuleHearsWhileTheLogFileLacksRows)
{
    start();
    ASSERT_TRUE(QDir().mkpath(logFile()));   // a folder where the file should be
    data->DoLogMessage(kLogInfo, false, "Ett");
    EXPECT_TRUE(data->LogLacksRows());
    try {
        data->CheckLogFile(u("Nästa körning gör resten."));
        ADD_FAILURE() << "not raised";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), u("Kan inte skriva filen ") + logFile()
                                   + u(".\r\nDet finns en mapp med det namnet.\r\nLoggfilen kan inte skrivas, så "
                                       "körningen avbryts innan något mer ändras i Visma Administration.\r\nNästa "
                                       "körning gör resten."));
    }
    data->DoLogMessage(kLogInfo, false, u("Två"));
    EXPECT_TRUE(data->LogLacksRows());

    ASSERT_TRUE(QDir(logFile()).removeRecursively());
    data->DoLogMessage(kLogInfo, false, u("Tre"));
    EXPECT_FALSE(data->LogLacksRows());
    EXPECT_NO_THROW(data->CheckLogFile());
    EXPECT_EQ(readAll(logFile()), "2024-03-05 14:07:09\tEtt\r\n"
                                  "2024-03-05 14:07:09\tTv\xE5\r\n"
                                  "2024-03-05 14:07:09\tTre\r\n");
    // Without the window nothing tells: nothing stops.
    form.reset();
    EXPECT_FALSE(data->LogLacksRows());
}

// Mended: an action started from the shortcuts logs while the log page is hidden; when
// the page came to the front (at the action's end, or at a warning), the view stayed
// where the action before had left it, the new rows below its edge.
TEST_F(MainFormTest, TheLogShowsItsNewestRowInEveryActionAlsoOneStartedFromTheShortcuts)
{
    start();
    form->resize(900, 500);
    form->show();
    TLogView& view = log();
    const auto newestInView = [&] {
        // Within two seconds: the view lays itself out at most a thirtieth of the time.
        QElapsedTimer clock;
        clock.start();
        do {
            QApplication::processEvents();
            if (view.LastItem() && view.viewport()->rect().intersects(view.visualItemRect(view.LastItem())))
                return true;
            QThread::msleep(5);
        } while (clock.elapsed() < 2000);
        return false;
    };
    const auto action = [&](int nr, bool fromShortcuts, const std::function<void(int)>& afterRow = {}) {
        if (fromShortcuts)
            showShortcuts();
        QApplication::processEvents();
        form->RunProcess({.Run = [&] {
            for (int i = 0; i < 200; ++i) {
                data->DoLogMessage(kLogInfo, false, QStringLiteral("Rad %1 av åtgärd %2").arg(i).arg(nr));
                if (afterRow)
                    afterRow(i);
            }
            return TProcessEnd::peDone;
        }});
        ASSERT_TRUE(logInFront());
    };
    for (int nr = 1; nr <= 2; ++nr) {
        SCOPED_TRACE(nr);
        action(nr, true);
        EXPECT_TRUE(newestInView()) << view.verticalScrollBar()->value() << " of " << view.verticalScrollBar()->maximum();
    }
    // On the log page the newest row stays in view as the rows come.
    action(3, false, [&](int i) {
        if (i % 50 == 49) {
            EXPECT_TRUE(newestInView()) << i;
        }
    });
    // A view scrolled by hand stays where it is while no row comes.
    view.scrollToTop();
    showShortcuts();
    QApplication::processEvents();
    form->Pages()->setCurrentWidget(form->LogTab());
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

// Mended: the message column stayed 800 pixels wide, so in a large window the rows ended
// in "..." with half the window empty.
TEST_F(MainFormTest, TheMessagesTakeTheWindowsWidth)
{
    start();
    form->Pages()->setCurrentWidget(form->LogTab());
    form->show();
    TLogView& view = log();
    for (const int width : {1600, 1100}) {
        SCOPED_TRACE(width);
        form->resize(width, 700);
        QApplication::processEvents();
        EXPECT_EQ(view.header()->sectionSize(0), 175);
        EXPECT_EQ(view.header()->sectionSize(0) + view.header()->sectionSize(1), view.viewport()->width());
    }
}
