// The main window: menus and actions, the process frame and its working guard, caption
// and status, the shortcut tiles, the command line and the small actions.
#include "tests/appui/MainFormFixture.h"

#include "app/ui/frmEnterBankAddress.h"

#include "app/ui/ShortcutsView.h"
#include "platform/Ansi.h"
#include "foundation/WinUtil.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QScrollBar>
#include <QTimer>
#include <functional>

using namespace app;
using namespace apptest;
using platform::MsgDlgType;

namespace {

// Strips the '&' that marks a menu mnemonic, so a failure message names a menu as it reads on
// screen. For example, "&Arkiv" becomes "Arkiv".
QString plain(QString text)
{
    return text.remove('&');
}

} // namespace

// --- Menus and actions -------------------------------------------------------------

TEST_F(MainFormTest, MenuBarHoldsEveryItemInOrder)
{
    start();
    // One expected top-level menu: its caption with mnemonic, then its items in the order the menu
    // must list them.
    struct Menu {
        const char* title;
        std::vector<std::pair<const char*, const char*>> items;   // action, caption; "-" a separator
    };
    // The order of entries is checked position by position, so moving a menu item in the window
    // breaks this table even when every caption is still present.
    const std::vector<Menu> expected = {
        {"&Arkiv", {{"SelectCompanyA", "Välj företag"}, {"-", ""}, {"CloseApp", "&Avsluta"}}},
        {"&Redigera",
         {{"SparaLoggen", "Spara loggningsinformationen"}, {"RensaLoggen", "Töm listan med loggningsinformation"}}},
        {"&Åtgärder",
         {{"SkapaAutoGiroUnderl", "Fakturera"},
          {"CreateAGFromIntervalA", "Fakturera baserat på fakturanummer eller datum"},
          {"HandleAGReport", "Läs in betalningar"},
          {"KonvAutoGiro", "Konvertera betalningsfil till Automatisk avprickning"},
          {"-", ""},
          {"LasInXmlMedgivandeA", "Medgivande via hemsida"},
          {"LasInMedgivandeViaInetbankA", "Medgivande via Internetbank"},
          {"-", ""},
          {"SkapaMedgivandeunderlag", "Begär autogiro"},
          {"LasInMedgivandesvar", "Läs in medgivandesvar"},
          {"SkapaUnderlagFranFilA", "Skapa underlag från fil med fakturanummer"},
          {"-", ""},
          {"WashRefsInFile", "Kontrollera referenser i fil"},
          {"-", ""},
          {"ExamineFile", "Undersök fil..."}}},
        {"Gå till", {{"BankWebShortcut", "Bankens hemsida"}, {"MappGenvag", "Mapp för bankfiler"}}},
        {"Alternati&v",
         {{"EditPaymentTerms", "Betalningsvillkor i Visma Administration"}, {"-", ""}, {"EditPrefs", "&Inställningar..."}}},
        {"&Hjälp",
         {{"HelpContents", "&Innehåll"},
          {"-", ""},
          {"LetaUppdatering", "&Leta efter uppdatering på Internet"},
          {"InstallOLEDB", "Installera databas"},
          {"-", ""},
          {"GetRemoteAssistanceA", "Få fjärrhjälp"},
          {"-", ""},
          {"ShowAboutBox", "&Om..."}}},
    };
    // Top-level menus are matched by index, so the menu bar must hold exactly these six, in this
    // order.
    const QList<QAction*> top = form->menuBar()->actions();
    ASSERT_EQ(top.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(top[m]->text(), QString::fromUtf8(expected[m].title));
        ASSERT_NE(top[m]->menu(), nullptr);
        const QList<QAction*> items = top[m]->menu()->actions();
        // The item count is asserted first so that indexing items[i] below stays in range for this
        // menu.
        ASSERT_EQ(items.size(), qsizetype(expected[m].items.size())) << expected[m].title;
        for (int i = 0; i < int(items.size()); ++i) {
            const auto& [name, caption] = expected[m].items[i];
            // A separator entry is checked only for being a separator; its name and caption are
            // not compared.
            if (QString(name) == "-") {
                EXPECT_TRUE(items[i]->isSeparator()) << expected[m].title << " item " << i;
                continue;
            }
            EXPECT_EQ(items[i]->objectName(), name);
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(caption)) << name;
            // Every real menu item, not only the tiles, must carry a picture.
            EXPECT_FALSE(items[i]->icon().isNull()) << name;
        }
    }
    // The payment-terms item is the only one here checked for a keyboard shortcut.
    EXPECT_EQ(action("EditPaymentTerms")->shortcut(), QKeySequence("Ctrl+F2"));
}

TEST_F(MainFormTest, ActionsOutsideTheMenusHaveTheirCaptionsAndPictures)
{
    start();
    // These actions live on tiles or are reached by other actions, so no menu lists them; they are
    // found by object name through the fixture's action().
    const std::pair<const char*, const char*> actions[] = {
        {"KontrolleraBetvillk", "Kontrollera betalningsvillkor i Visma Administration"},
        {"ViewBankWeb", "Gå till bankens hemsida"},
        {"SkapaAutogirounderlagGenvag", "Fakturera"},
        {"LasInAutogirorapportGenvag", "Läs in betalningar"},
        {"HamtaMedgivandeFranNatetGenvag", "Medgivande via hemsida"},
        {"LasInMedgivandeViaInetbankGenvag", "Medgivande via Internetbank"},
        {"SkapaMedgivandenGenvag", "Begär autogiro"},
        {"LasInMedgivandesvarGenvag", "Läs in medgivandesvar"},
        {"UserManualPDFShortcut", "Användarmanual"},
    };
    for (const auto& [name, caption] : actions) {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
        EXPECT_FALSE(a->icon().isNull()) << name;
    }
}

TEST_F(MainFormTest, OnlyTheActionsThatThisProgramCanRunAreEnabled)
{
    start();
    // Each of these must be enabled right after start, with no handler set by the test.
    const char* available[] = {"SparaLoggen", "RensaLoggen", "CloseApp", "HelpContents", "UserManualPDFShortcut",
                               "InstallOLEDB", "CreateAGFromIntervalA", "SkapaUnderlagFranFilA",
                               "SkapaAutogirounderlagGenvag", "HandleAGReport", "WashRefsInFile",
                               "LasInAutogirorapportGenvag", "SkapaMedgivandeunderlag", "LasInMedgivandesvar",
                               "SkapaMedgivandenGenvag", "LasInMedgivandesvarGenvag", "KontrolleraBetvillk",
                               "ViewBankWeb", "BankWebShortcut", "EditPaymentTerms", "EditPrefs", "ExamineFile",
                               "MappGenvag", "ShowAboutBox", "LetaUppdatering", "GetRemoteAssistanceA",
                               "LasInMedgivandeViaInetbankA", "LasInXmlMedgivandeA", "HamtaMedgivandeFranNatetGenvag",
                               "LasInMedgivandeViaInetbankGenvag"};
    // These three start disabled in this program as built and as set up here, with incomplete
    // settings and no company list to choose from.
    const char* unavailable[] = {
        "SkapaAutoGiroUnderl", "KonvAutoGiro", "SelectCompanyA",
    };
    for (const char* name : available)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char* name : unavailable) {
        QAction* a = action(name);
        EXPECT_FALSE(a->isEnabled()) << name;
        // RunAction on a disabled action reports false instead of running anything.
        EXPECT_FALSE(form->RunAction(a)) << name;
        // Whatever triggering a disabled action does, the checks after the loop require that it
        // shows no box, asks for no file, logs no row and writes no log file.
        a->trigger();
    }
    EXPECT_TRUE(answers->messages.empty());
    EXPECT_TRUE(answers->fileRequests.empty());
    EXPECT_EQ(log().RowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(logFile()));
}

TEST_F(MainFormTest, AWiredProcessRunsFromItsMenuItemAndItsTileWithTheOneThatFired)
{
    start();
    std::vector<QAction*> senders;
    // The handler records which action fired it, so the test can tell the menu item from its tile.
    form->SetActionHandler(action("HandleAGReport"), [&](QAction* sender) { senders.push_back(sender); });
    form->SetActionHandler(action("KonvAutoGiro"), [&](QAction* sender) { senders.push_back(sender); });
    EXPECT_TRUE(action("HandleAGReport")->isEnabled());
    EXPECT_TRUE(action("LasInAutogirorapportGenvag")->isEnabled());
    // Having a handler is not enough for KonvAutoGiro: with the fixture's incomplete settings it
    // stays disabled.
    EXPECT_FALSE(action("KonvAutoGiro")->isEnabled()) << "converting needs complete settings";

    action("HandleAGReport")->trigger();
    action("LasInAutogirorapportGenvag")->trigger();
    action("KonvAutoGiro")->trigger();
    // The menu item and its tile share one handler, and each call receives the action that fired.
    // The disabled KonvAutoGiro never reaches its handler.
    EXPECT_EQ(senders, (std::vector<QAction*>{action("HandleAGReport"), action("LasInAutogirorapportGenvag")}));

    // Removing the handler with an empty function disables both the menu item and the tile bound
    // to it.
    form->SetActionHandler(action("HandleAGReport"), {});
    EXPECT_FALSE(action("HandleAGReport")->isEnabled());
    EXPECT_FALSE(action("LasInAutogirorapportGenvag")->isEnabled());
}

// The box goes away; what it said stays in the log, once: an error the process logged
// itself (as RapporteraFel does) is not logged again.
TEST_F(MainFormTest, AnExceptionInAnActionIsShownLoggedAndGoesNoFurther)
{
    start();
    // The error text holds a CRLF line break on purpose, to check how a multi-line error becomes
    // one log row.
    const QString why = u("Filen är inte en betalningsfil.\r\nInget lästes in.");
    // In a log row the line break is shown as " ¶ ", so the two lines of the error fit on a single
    // row.
    const QString row = u("Filen är inte en betalningsfil. ¶ Inget lästes in.");
    for (const bool loggedByTheProcess : {false, true}) {
        SCOPED_TRACE(loggedByTheProcess);
        // The log is cleared on each pass so that row indexes 0 and 1 always mean this pass's
        // heading and error.
        log().ClearLog();
        answers->messages.clear();
        showShortcuts();
        // The handler logs a heading, in one pass also logs the error itself through
        // RapporteraFel, then throws the same text.
        form->SetActionHandler(action("WashRefsInFile"), [&, loggedByTheProcess](QAction*) {
            data->DoLogMessage(kLogHeading, false, "--- Kontrollerar referenser ---");
            if (loggedByTheProcess)
                data->RapporteraFel(why, {});
            throw platform::Exception(why);
        });
        // Triggering an action catches the exception; it must not reach the event loop.
        EXPECT_NO_THROW(action("WashRefsInFile")->trigger());
        ASSERT_EQ(answers->messages.size(), 1u);
        EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
        EXPECT_EQ(answers->messages[0].text, why);
        // Heading plus error is exactly two rows in both passes. The error the process already
        // logged is not written a second time.
        ASSERT_EQ(log().RowCount(), 2);
        EXPECT_EQ(log().MessageText(1), row);
        EXPECT_EQ(log().ImageIndex(1), kLogError);
        // The page shown before was the shortcuts page, so this proves the error brings the log
        // page forward.
        EXPECT_TRUE(logInFront());
    }
    // The same error in an earlier action is no reason to leave it out now.
    answers->messages.clear();
    // The handler left from the last pass still calls RapporteraFel. Without clearing the log this
    // adds its heading and error row to the two already there: 2 + 2 = 4.
    action("WashRefsInFile")->trigger();
    EXPECT_EQ(log().RowCount(), 4);
    EXPECT_EQ(log().MessageText(3), row);
    // Unlike trigger(), RunAction lets the exception through to its caller.
    EXPECT_THROW(form->RunAction(action("WashRefsInFile")), platform::Exception);
}

// --- The process frame -------------------------------------------------------------

TEST_F(MainFormTest, WhileAProcessRunsASecondOneIsIgnoredAndMenusAndTilesAreDisabled)
{
    start();
    int inner = 0;
    // This handler would start a nested process; inner counts how often that nested Run actually
    // ran.
    form->SetActionHandler(action("SkapaMedgivandeunderlag"), [&](QAction*) {
        form->RunProcess({.Run = [&] {
            ++inner;
            return TProcessEnd::peDone;
        }});
    });
    bool secondRan = true;
    const bool ran = form->RunProcess({.Run = [&] {
        // Inside Run the working guard is set, a busy cursor is shown, and every menu and the tile
        // view are disabled.
        EXPECT_TRUE(form->WorkingGuard());
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        for (QAction* top : form->menuBar()->actions())
            EXPECT_FALSE(top->isEnabled()) << plain(top->text()).toStdString();
        EXPECT_FALSE(form->ShortcutsView()->isEnabled());
        // A second process through its menu action, its tile and the frame itself.
        action("SkapaMedgivandeunderlag")->trigger();
        action("SkapaMedgivandenGenvag")->trigger();
        // Calling RunProcess directly is refused too: it returns false before calling Ask.
        secondRan = form->RunProcess({.Ask = [] {
            ADD_FAILURE() << "a turned-away process asks nothing";
            return true;
        }});
        // Stopped is the end that has no beep, so the empty-beeps check below proves the refused
        // processes added none.
        return TProcessEnd::peStopped;
    }});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(answers->messages.empty()) << "nothing is shown";
    EXPECT_TRUE(answers->beeps.empty());

    // After the outer process the guard, the cursor and the enabled state of menus and tiles are
    // all restored.
    EXPECT_FALSE(form->WorkingGuard());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (QAction* top : form->menuBar()->actions())
        EXPECT_TRUE(top->isEnabled());
    EXPECT_TRUE(form->ShortcutsView()->isEnabled());
    // Once idle, the same menu action runs its nested process, so the earlier refusals were due
    // only to the running process.
    action("SkapaMedgivandeunderlag")->trigger();
    EXPECT_EQ(inner, 1);
}

TEST_F(MainFormTest, HowAProcessEndsDecidesBeepLogPageAndLogFile)
{
    start();
    struct Case {
        const char* what;
        bool asked;                 // Ask's answer
        TProcessEnd end;
        std::vector<MsgDlgType> beeps;
        bool logFileWritten;        // the row the run logged, however it ended
        bool logInFront;
    };
    // Done gives an information beep and nothing-done a warning beep, and both bring the log
    // forward. Stopped gives no beep and leaves the page. When Ask declines, Run never logs its
    // row, so no log file is written.
    const Case cases[] = {
        {"done", true, TProcessEnd::peDone, {MsgDlgType::mtInformation}, true, true},
        {"nothing done", true, TProcessEnd::peNothingDone, {MsgDlgType::mtWarning}, true, true},
        {"stopped", true, TProcessEnd::peStopped, {}, true, false},
        {"file dialog cancelled", false, TProcessEnd::peDone, {}, false, false},
    };
    for (const Case& c : cases) {
        // The log file is removed before each case, so its existence afterwards reflects this
        // case's run alone.
        QFile::remove(logFile());
        answers->beeps.clear();
        // The shortcuts page is put in front first, so logInFront() shows whether this run moved
        // the log page forward.
        showShortcuts();
        std::vector<std::string> steps;
        // RunProcess returns true even when Ask declines; only a process turned away by a running
        // one gets false.
        EXPECT_TRUE(form->RunProcess({
            .Ask = [&] { steps.push_back("ask"); return c.asked; },
            .Run = [&] {
                steps.push_back("run");
                data->DoLogMessage(kLogInfo, false, "Rad");
                return c.end;
            },
            .CleanUp = [&] {
                steps.push_back("clean-up");
                // The log rows are already flushed to the file by the time CleanUp runs.
                EXPECT_EQ(QFileInfo::exists(logFile()), c.logFileWritten) << "the log is in its file before clean-up";
            },
        }));
        // CleanUp runs in every case, and Run only when Ask said yes.
        const std::vector<std::string> expected = c.asked ? std::vector<std::string>{"ask", "run", "clean-up"}
                                                          : std::vector<std::string>{"ask", "clean-up"};
        EXPECT_EQ(steps, expected) << c.what;
        EXPECT_EQ(answers->beeps, c.beeps) << c.what;
        EXPECT_EQ(QFileInfo::exists(logFile()), c.logFileWritten) << c.what;
        EXPECT_EQ(logInFront(), c.logInFront) << c.what;
        EXPECT_FALSE(form->WorkingGuard());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(MainFormTest, AFailedProcessCleansUpSkipsTheBeepAndShowsItsErrorLoggedInTheFile)
{
    start();
    bool cleaned = false;
    form->SetActionHandler(action("LasInMedgivandesvar"), [&](QAction*) {
        form->RunProcess({
            .Run = [&]() -> TProcessEnd {
                // The connect callback reports failure. The status bar shows the connecting text
                // while it is called, and ConnectToCompany then throws, so the line after it must
                // never run.
                form->ConnectToCompany([&] {
                    EXPECT_EQ(form->StatusText(0), "Ansluter till Visma Integration...");
                    return false;
                }, "/data/Företag AB");
                ADD_FAILURE() << "not connected, yet going on";
                return TProcessEnd::peDone;
            },
            .CleanUp = [&] {
                cleaned = true;
                // CleanUp still runs after Run failed, and its own exception is dropped in favour
                // of the first one.
                throw platform::Exception("Fel vid nedkoppling");   // hidden by the first error
            },
        });
    });
    action("LasInMedgivandesvar")->trigger();
    EXPECT_TRUE(cleaned);
    EXPECT_FALSE(form->WorkingGuard());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The connecting text is cleared from the status bar although the process failed.
    EXPECT_EQ(form->StatusText(0), "");
    // The failed process gets no end-of-process beep; the only beep comes from the error box
    // itself.
    EXPECT_EQ(answers->beeps, std::vector<MsgDlgType>{MsgDlgType::mtError}) << "the error box's own only";
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
    EXPECT_EQ(answers->messages[0].text,
              u("Det går inte att komma åt mappen som angetts för Visma Administrationföretaget \"/data/Företag AB\"."));
    // The log file, read as ANSI, holds exactly one line: the fixed clock's time, a tab, and the
    // text shown in the box.
    EXPECT_EQ(platform::SplitLines(platform::AnsiToString(readAll(logFile()))),
              QStringList({"2024-03-05 14:07:09\t" + answers->messages[0].text}));
    // The action is enabled again once the failed process has released the guard.
    EXPECT_TRUE(action("LasInMedgivandesvar")->isEnabled());

    // An error of the clean-up alone is the process's error.
    EXPECT_THROW(form->RunProcess({.Run = [] { return TProcessEnd::peStopped; },
                                   .CleanUp = [] { throw platform::Exception("Fel vid nedkoppling"); }}),
                 platform::Exception);
    // The guard and cursor are restored even when RunProcess ends by throwing.
    EXPECT_FALSE(form->WorkingGuard());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// --- Caption, status, tiles --------------------------------------------------------

// Mended: "Kontrollera referenser i fil" has no clean-up of its own, and left
// "Ansluter till Visma Integration..." in the status bar after it ended.
TEST_F(MainFormTest, WhatAProcessWasDoingLeavesTheStatusBarWhenItEnds)
{
    start();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        // The process writes a status text and then either ends normally or throws, so both ways
        // out are checked for clearing it.
        const auto run = [&] {
            return form->RunProcess({.Run = [&] {
                form->ShowProcessStatus("Ansluter till Visma Integration...");
                if (fails)
                    throw platform::Exception("Fel");
                return TProcessEnd::peDone;
            }});
        };
        // A process run through RunProcess directly passes its exception on to the caller.
        if (fails)
            EXPECT_THROW(run(), platform::Exception);
        else
            EXPECT_TRUE(run());
        // The status text is cleared at the end in both cases, with no clean-up step of the
        // process's own.
        EXPECT_EQ(form->StatusText(0), "");
    }
    // A process turned away while another runs leaves the running one's text.
    form->RunProcess({.Run = [&] {
        // This runs inside the outer process, so the nested RunProcess below is turned away.
        form->ShowProcessStatus(u("Läser in Autogirobetalningar..."));
        EXPECT_FALSE(form->RunProcess({.Run = [] { return TProcessEnd::peDone; }}));
        // The refused process must not clear or replace the text of the process that is still
        // running.
        EXPECT_EQ(form->StatusText(0), u("Läser in Autogirobetalningar..."));
        // Ending as stopped keeps this case free of a beep and of a move to the log page.
        return TProcessEnd::peStopped;
    }});
}

// Mended: at 900 by 600 the labels of the last row of tiles were cut off.
TEST_F(MainFormTest, TheFirstSizeShowsEveryTileWithItsLabel)
{
    start();
    // The window is shown and events are processed so the tiles are laid out at the window's first
    // size before they are measured.
    form->show();
    QApplication::processEvents();
    TShortcutsView& view = *form->ShortcutsView();
    // At least one tile is required, or the loop below would prove nothing.
    ASSERT_GT(view.TileCount(), 0);
    // Also while a process runs (the view disabled), with no scroll bar.
    for (const bool working : {false, true}) {
        SCOPED_TRACE(working);
        // The working guard disables the tile view, as a running process would.
        form->SetWorkingGuard(working);
        QApplication::processEvents();
        // A scroll range of zero means every tile fits without scrolling.
        EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
        // Each tile's rectangle, label included, must lie inside the visible viewport.
        for (int i = 0; i < view.TileCount(); ++i)
            EXPECT_TRUE(view.viewport()->rect().contains(view.visualItemRect(view.TileItem(i))))
                << view.TileCaption(i).toStdString() << " at " << view.visualItemRect(view.TileItem(i)).y() << " of "
                << view.viewport()->height();
    }
    // The guard is released so the window is left idle for teardown.
    form->SetWorkingGuard(false);
}


// Mended: the caption showed three parts of the version while "Om" showed all four.
TEST_F(MainFormTest, CaptionShowsTitleVersionCompanyAndDebugMode)
{
    // The caption shows the full project version string, the same one "Om" shows.
    const QString title = QCoreApplication::applicationName() + " " + AGX_PROJECT_VERSION;
    struct Case {
        QStringList args;
        QString company;
        QString caption;
    };
    // "/debug" and "-DEBUG" both turn on debug mode, so either prefix and any letter case works. A
    // bare "debug" is not a switch. An empty company name leaves out the " - " part.
    const Case cases[] = {
        {{}, {}, title},
        {{}, u("Åkessons Rör AB"), title + u(" - Åkessons Rör AB")},
        {{"/debug"}, {}, title + " (debug mode)"},
        {{"-DEBUG"}, "Bolaget", title + " - Bolaget (debug mode)"},
        {{"debug"}, {}, title},
    };
    for (const Case& c : cases) {
        // The old window is destroyed first, because start() replaces the data module before it
        // builds a new window; otherwise the old window would briefly outlive its data.
        form.reset();
        start(c.args, {.CompanyName = [&] { return c.company; }});
        EXPECT_EQ(form->windowTitle(), c.caption) << c.args.join(' ').toStdString();
    }
}

TEST_F(MainFormTest, StatusPanelsShowInstanceAndProgress)
{
    // The argument "instance=Kund AB" sets the instance name that the second status panel shows.
    start({"instance=Kund AB"});
    // Exactly three labels named StatusPanel… make up the status bar: the process text, the
    // instance and the progress count.
    const QList<QLabel*> panels = form->statusBar()->findChildren<QLabel*>(QRegularExpression("^StatusPanel"));
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(form->StatusText(1), "Kund AB");
    EXPECT_EQ(form->StatusText(0), "");
    // Zero is shown as "0"; a negative count, as in SetProgressPanel(-1) below, empties the panel.
    form->SetProgressPanel(0);
    EXPECT_EQ(form->StatusText(2), "0");
    form->SetProgressPanel(1234);
    EXPECT_EQ(form->StatusText(2), "1234");
    form->SetProgressPanel(-1);
    EXPECT_EQ(form->StatusText(2), "");
    form->ShowProcessStatus(u("Läser in Autogirobetalningar..."));
    EXPECT_EQ(form->StatusText(0), u("Läser in Autogirobetalningar..."));

    // A fresh start without the instance argument must leave the panel empty, so the name is not
    // carried over.
    form.reset();
    start();
    EXPECT_EQ(form->StatusText(1), "") << "no instance";
}

TEST_F(MainFormTest, TheProgressPanelCountsThePaymentNoticesSent)
{
    start();
    for (const int n : {1, 2, 17}) {
        // The window follows the data module's PaymentNoticeProgress signal and shows each count
        // as it arrives, for example 17 as "17".
        emit data->PaymentNoticeProgress(n);
        EXPECT_EQ(form->StatusText(2), QString::number(n));
    }
}

TEST_F(MainFormTest, ReportActionsAskForFilesInFranBgcAndTouchNothingWithoutACompany)
{
    start();
    // The company's own number is set: reports are checked against it.
    platform::TClientDataSet* ag = data->AutoGiroInstallningar();
    ag->Edit();
    ag->FieldByName("BankGironr")->SetAsString("5050-1055");
    ag->Post();
    QDir().mkpath(dir.filePath("files/Från BGC"));
    const QString file = dir.filePath("files/Från BGC/rapport.txt");
    // A one-line file is enough here, since the run stops at the company connection before the
    // file is read.
    platform::SaveLinesToFile(file, {QStringLiteral("82")});
    // The report action, its tile and the reference check all take the same path here.
    for (const char* name : {"HandleAGReport", "LasInAutogirorapportGenvag", "WashRefsInFile"}) {
        answers->fileRequests.clear();
        answers->messages.clear();
        // Cancelled: nothing more happens.
        action(name)->trigger();
        ASSERT_EQ(answers->fileRequests.size(), 1u) << name;
        // The file request starts in the "Från BGC" folder.
        EXPECT_TRUE(answers->fileRequests[0].folder.endsWith(u("Från BGC"))) << name;
        EXPECT_TRUE(answers->messages.empty()) << name;
        // Chosen, but the company cannot be reached: the error is shown, the file stays.
        answers->pushFiles({file});
        action(name)->trigger();
        ASSERT_EQ(answers->messages.size(), 1u) << name;
        // With no company set, the connection fails and the error box says the company's folder
        // cannot be reached.
        EXPECT_TRUE(answers->messages[0].text.startsWith(u("Det går inte att komma åt mappen"))) << name;
        // The file stays where it was, because it is not moved before the run gets past the
        // connection.
        EXPECT_TRUE(QFileInfo::exists(file)) << name;
        EXPECT_FALSE(form->WorkingGuard());
    }
}

TEST_F(MainFormTest, InvoicingFollowsTheSettingsAndTheTilesDoNot)
{
    bool valid = false;
    // The settings link reads the flag each time it is asked, so changing it and calling
    // UpdateCaptionAndActions switches the actions.
    start({}, {.ValidSettings = [&] { return valid; }});
    const auto noop = [](QAction*) {};
    // Handlers are set so that these actions depend only on the settings, not on a missing
    // handler.
    for (const char* name : {"SkapaAutoGiroUnderl", "CreateAGFromIntervalA", "KonvAutoGiro", "HandleAGReport"})
        form->SetActionHandler(action(name), noop);
    const auto enabled = [&] {
        return std::vector<bool>{action("SkapaAutoGiroUnderl")->isEnabled(), action("KonvAutoGiro")->isEnabled(),
                                 action("CreateAGFromIntervalA")->isEnabled(), action("HandleAGReport")->isEnabled(),
                                 action("SkapaAutogirounderlagGenvag")->isEnabled()};
    };
    // With invalid settings, only SkapaAutoGiroUnderl and KonvAutoGiro are disabled. The interval
    // invoicing, the report reading and the "Fakturera" tile stay enabled.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true, true}));
    valid = true;
    // The enabled state is updated only when UpdateCaptionAndActions is called; flipping the flag
    // alone changes nothing.
    form->UpdateCaptionAndActions();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true}));
    valid = false;
    form->UpdateCaptionAndActions();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true, true}));
}

TEST_F(MainFormTest, ShortcutTilesInGroupsRunTheirActions)
{
    start();
    TShortcutsView& view = *form->ShortcutsView();
    // The order of groups, with group indexes starting at 0, is what Tile::group below refers to.
    EXPECT_EQ(view.Groups(), (QStringList{"Fakturor och betalningar", "Medgivanden", u("Gå till")}));
    // One expected tile: its action, its label, its group index and its picture index among the
    // shortcut images.
    struct Tile {
        const char* action;
        const char* caption;
        int group;
        int image;
    };
    const Tile tiles[] = {
        {"SkapaAutogirounderlagGenvag", "Fakturera", 0, 0},
        {"LasInAutogirorapportGenvag", "Läs in betalningar", 0, 1},
        {"HamtaMedgivandeFranNatetGenvag", "Medgivande via hemsida", 1, 5},
        {"LasInMedgivandeViaInetbankGenvag", "Medgivande via Internetbank", 1, 8},
        {"SkapaMedgivandenGenvag", "Begär autogiro", 1, 2},
        {"LasInMedgivandesvarGenvag", "Läs in medgivandesvar", 1, 3},
        {"BankWebShortcut", "Bankens hemsida", 2, 4},
        {"MappGenvag", "Mapp för bankfiler", 2, 7},
        {"UserManualPDFShortcut", "Användarmanual", 2, 9},
    };
    ASSERT_EQ(view.TileCount(), int(std::size(tiles)));
    // The window's own list of tile actions has the same length as the view's tiles.
    EXPECT_EQ(form->ShortCutActions().size(), qsizetype(std::size(tiles)));
    int lastRow = -1;
    for (int i = 0; i < view.TileCount(); ++i) {
        EXPECT_EQ(view.TileAction(i), action(tiles[i].action));
        EXPECT_EQ(view.TileCaption(i), QString::fromUtf8(tiles[i].caption));
        EXPECT_EQ(view.TileGroup(i), tiles[i].group);
        EXPECT_EQ(view.TileImageIndex(i), tiles[i].image);
        EXPECT_FALSE(view.TileItem(i)->icon().isNull()) << tiles[i].action;
        // Group headers sit between the tiles, so rows grow strictly even across groups while
        // keeping the order of this table.
        const int row = view.row(view.TileItem(i));
        EXPECT_GT(row, lastRow) << "tiles keep list order within their groups";
        lastRow = row;
    }
    // Each of the pictures 0 to 9 used by the tiles must give a full 96 by 96 pixmap.
    for (int image = 0; image < 10; ++image)
        EXPECT_EQ(ShortCutImages().Icon(image).pixmap(96, 96).size(), QSize(96, 96)) << image;

    // A click runs the tile's action; a greyed tile, a disabled view and a header run nothing.
    std::vector<QAction*> senders;
    form->SetActionHandler(action("LasInMedgivandesvar"), [&](QAction* s) { senders.push_back(s); });
    // Removing the handler of the internet bank menu action greys tile 3, its tile, as checked
    // below.
    form->SetActionHandler(action("LasInMedgivandeViaInetbankA"), {});
    view.ClickItem(view.TileItem(5));
    // Tile 3 is greyed, so clicking it runs nothing.
    view.ClickItem(view.TileItem(3));
    // With the guard on, the view is disabled and the second click on tile 5 runs nothing.
    form->SetWorkingGuard(true);
    view.ClickItem(view.TileItem(5));
    form->SetWorkingGuard(false);
    // Only the one click on the enabled tile ran, and it passed the tile's own action, not the
    // menu item.
    EXPECT_EQ(senders, std::vector<QAction*>{action("LasInMedgivandesvarGenvag")});
    EXPECT_EQ(view.TileItem(3)->flags() & Qt::ItemIsEnabled, Qt::NoItemFlags) << "greyed while unavailable";

    // A group's header is the row just above its first tile; tile 2 is the first of "Medgivanden".
    QListWidgetItem* header = view.item(view.row(view.TileItem(2)) - 1);
    EXPECT_EQ(header->text(), "Medgivanden");
    // Clicking a header folds its group, hiding tiles 2 to 5, while group 0 stays visible.
    view.ClickItem(header);
    EXPECT_TRUE(view.GroupCollapsed(1));
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(view.isRowHidden(view.row(view.TileItem(i))));
    EXPECT_FALSE(view.isRowHidden(view.row(view.TileItem(0))));
    // A second click on the header unfolds the group again.
    view.ClickItem(header);
    EXPECT_FALSE(view.isRowHidden(view.row(view.TileItem(2))));
    // Header clicks fold and unfold only; they run no action.
    EXPECT_EQ(senders.size(), 1u);

    // An action made invisible before the tiles are built gets none.
    action("MappGenvag")->setVisible(false);
    // Rebuilding the tiles skips the invisible action, so 9 tiles become 8.
    form->FillShortcutsView();
    EXPECT_EQ(view.TileCount(), int(std::size(tiles)) - 1);
}

// Mended: in a small window the logo was drawn under the tiles of the lower right corner.
TEST_F(MainFormTest, TheLogoGivesWayToTheTilesInASmallWindow)
{
    start();
    TShortcutsView& view = *form->ShortcutsView();
    // Reports whether any visible row of the view overlaps the given area.
    const auto tileUnder = [&](const QRect& area) {
        for (int i = 0; i < view.count(); ++i)
            if (!view.isRowHidden(i) && view.visualItemRect(view.item(i)).intersects(area))
                return true;
        return false;
    };
    form->show();
    // Large: the logo in the free corner. Small: tiles fill the corner, the logo is left out.
    for (const QSize size : {QSize(1100, 760), QSize(420, 330)}) {
        // At 1100 pixels wide the logo is drawn; at 420 it is left out, since it appears only from
        // 500 pixels up.
        SCOPED_TRACE(size.width());
        form->resize(size);
        QApplication::processEvents();
        const QRect logo = view.LogoArea();
        EXPECT_EQ(logo.isEmpty(), size.width() < 500);
        // An empty logo area overlaps nothing, so this holds in both sizes, and in the large
        // window no tile covers the logo.
        EXPECT_FALSE(tileUnder(logo));
        if (!logo.isEmpty()) {
            // A drawn logo sits 5 pixels in from the viewport's bottom right corner.
            EXPECT_EQ(logo.bottomRight(), view.viewport()->rect().bottomRight() - QPoint(5, 5));
        }
    }
}

// --- Command line ------------------------------------------------------------------

TEST_F(MainFormTest, ATaskSwitchWhoseProcessThisProgramLacksFailsTheRun)
{
    // Every switch has its process in this program: one is taken away as a build without
    // it would lack it.
    const struct {
        // The command-line switch, the caption named in the error, and the action whose handler is
        // removed.
        const char* sw;
        const char* caption;
        const char* action;
    } switches[] = {
        {"/betalningar", "Läs in betalningar", "HandleAGReport"},
        {"/medgivanden", "Begär autogiro", "SkapaMedgivandeunderlag"},
    };
    for (const auto& [sw, caption, name] : switches) {
        // The window is destroyed before start() rebuilds the data module, and the log file is
        // removed so its check below sees only this run.
        form.reset();
        QFile::remove(logFile());
        start({"/ftg", "/data/Företag AB", sw});
        // A null handler removes the switch's process from this window.
        form->SetActionHandler(action(name), nullptr);
        form->show();
        // The exit status stays 0 until the command line has run.
        EXPECT_EQ(form->ExitStatus(), 0);
        // The command-line timer's slot is called directly instead of waiting for the timer.
        form->CmdLineTimerTimer();
        // A failed command-line run hides the window and sets exit status 1.
        EXPECT_FALSE(form->isVisible()) << sw;
        EXPECT_EQ(form->ExitStatus(), 1) << sw;
        ASSERT_EQ(log().RowCount(), 1) << sw;
        EXPECT_EQ(log().ImageIndex(0), kLogError);
        const QString why = u("\"%1\" (%2) finns inte i den här versionen av programmet.").arg(u(caption), sw);
        EXPECT_EQ(log().MessageText(0), why);
        // The log file is read as Latin-1 and holds the fixed clock's time, a tab and the error,
        // ended by CRLF.
        EXPECT_EQ(QString::fromLatin1(readAll(logFile())), "2024-03-05 14:07:09\t" + why + "\r\n");
    }
}

TEST_F(MainFormTest, TaskSwitchesRunInTheirOrderForTheNamedCompanyThenTheWindowCloses)
{
    std::vector<QString> steps;
    int companies = 1;
    // The arguments give "/medgivandesvar" before "/betalningar", yet the expected steps run
    // payments first, so the program's order decides, not the order of the switches.
    start({"/medgivandesvar", "/ftg", "/data/Ftg 1", "/betalningar", "/id", "7"},
          {.CompanyCount = [&] { return companies; },
           .UseCommandLineCompany = [&](const QString& folder) { steps.push_back("ansluter " + folder); }});
    const auto record = [&](const char* name) {
        // The handler captures the action name, a string literal that outlives the lambda, and
        // records it together with the sender's name.
        form->SetActionHandler(action(name), [&steps, name](QAction* sender) {
            steps.push_back(QString(name) + " av " + sender->objectName());
        });
    };
    record("HandleAGReport");
    record("LasInMedgivandesvar");
    record("KontrolleraBetvillk");
    form->show();
    // Showing the window starts the command-line timer, with a 10 ms interval.
    ASSERT_TRUE(form->CmdLineTimer()->isActive());
    EXPECT_EQ(form->CmdLineTimer()->interval(), 10);
    form->CmdLineTimerTimer();
    // The timer is stopped after it fires, so the tasks run once.
    EXPECT_FALSE(form->CmdLineTimer()->isActive());
    // The named company is connected again before each of the two tasks; the check of payment
    // terms comes last, with no connection of its own.
    EXPECT_EQ(steps, (std::vector<QString>{"ansluter /data/Ftg 1", "HandleAGReport av HandleAGReport",
                                           "ansluter /data/Ftg 1", "LasInMedgivandesvar av LasInMedgivandesvar",
                                           "KontrolleraBetvillk av KontrolleraBetvillk"}));
    // After the tasks the window is hidden with exit status 0.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 0);

    // Shown again, the window does not start its timer again.
    form->show();
    EXPECT_FALSE(form->CmdLineTimer()->isActive());
}

TEST_F(MainFormTest, WithoutTaskSwitchesTheStartUpChecksTermsOrAsksForTheCompany)
{
    // With 0 or 1 companies there is nothing to choose; from 2 up, the company dialog comes first.
    for (int companies : {0, 1, 2, 3}) {
        form.reset();
        std::vector<QString> steps;
        start({}, {.CompanyName = [&] { return QString("Ftg"); },
                   .CompanyCount = [&] { return companies; },
                   .SelectCompanyDialog = [&](QWidget* owner) {
                       // The company dialog is owned by the main window.
                       EXPECT_EQ(owner, form.get());
                       steps.push_back("dialog");
                   }});
        form->SetActionHandler(action("KontrolleraBetvillk"), [&](QAction*) { steps.push_back("villkor"); });
        EXPECT_TRUE(action("SelectCompanyA")->isEnabled());
        // The title is blanked so the check below proves that the start-up rebuilt it with the
        // company name.
        form->setWindowTitle({});
        form->show();
        form->CmdLineTimerTimer();
        EXPECT_TRUE(form->isVisible());
        // The payment terms are checked in every case, after the dialog when there is one.
        EXPECT_EQ(steps, (companies >= 2 ? std::vector<QString>{"dialog", "villkor"} : std::vector<QString>{"villkor"}));
        EXPECT_TRUE(form->windowTitle().endsWith(" - Ftg")) << "caption updated";
        form->close();
    }
}

TEST_F(MainFormTest, AFailingTaskStopsTheCommandLineAndKeepsTheWindow)
{
    std::vector<QString> steps;
    start({"/medgivandesvar", "/betalningar"});
    // The payments task is the first to run and it fails.
    form->SetActionHandler(action("HandleAGReport"), [&](QAction*) {
        steps.push_back("betalningar");
        throw platform::Exception("Filen saknas");
    });
    form->SetActionHandler(action("LasInMedgivandesvar"), [&](QAction*) { steps.push_back("medgivandesvar"); });
    form->SetActionHandler(action("KontrolleraBetvillk"), [&](QAction*) { steps.push_back("villkor"); });
    form->show();
    form->CmdLineTimerTimer();
    // The failure stops everything after it: neither the reply reading nor the terms check runs.
    EXPECT_EQ(steps, std::vector<QString>{"betalningar"});
    // Unlike a successful run, a failed task leaves the window open, with the error shown and exit
    // status 1.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 1);
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].text, "Filen saknas");
    form->close();
}

TEST_F(MainFormTest, InvoicingFromTheCommandLineWithIncompleteSettingsDoesNotRunAndFails)
{
    bool ran = false;
    // Invoicing from the command line asks whether the settings are valid, and here they are not.
    start({"/fakturaunderlag"}, {.ValidSettings = [] { return false; }});
    form->SetActionHandler(action("SkapaAutoGiroUnderl"), [&](QAction*) { ran = true; });
    form->show();
    form->CmdLineTimerTimer();
    EXPECT_FALSE(ran);
    // The run is refused before the handler: no invoicing, the window hidden and exit status 1.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitStatus(), 1);
    ASSERT_EQ(log().RowCount(), 1);
    // The single log row names the caption, the switch and the reason.
    EXPECT_EQ(log().MessageText(0), u("\"Fakturera\" (/fakturaunderlag) kan inte köras: inställningarna är inte kompletta."));
}

TEST_F(MainFormTest, TheBetaSwitchIsRecorded)
{
    // The "-Beta" switch is recorded in the environment info list as "/beta=Yes".
    start({"-Beta"});
    EXPECT_TRUE(foundation::GetEnvInfoList().contains("/beta=Yes"));
    // A new start without the switch rebuilds the startup environment, so the mark does not carry
    // over.
    form.reset();
    start();
    EXPECT_FALSE(foundation::GetEnvInfoList().contains("/beta=Yes"));
}

// --- Small actions -----------------------------------------------------------------

namespace {

// Runs act on the bank-address dialog once it shows (the window pumps messages before
// it asks); rejects it afterwards when still open, so that no test hangs in a modal loop.
void whenAddressAsked(std::function<void(QDialog&)> act, int triesLeft = 200)
{
    // The first look comes at once and each retry after 5 ms, up to 200 retries, so about a second
    // of waiting before the search gives up.
    QTimer::singleShot(triesLeft == 200 ? 0 : 5, [act, triesLeft] {
        // The dialog is found as the active modal widget once the window has opened it.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Not open yet: look again, until the retries run out.
        if (!dialog) {
            if (triesLeft > 0)
                whenAddressAsked(act, triesLeft - 1);
            return;
        }
        act(*dialog);
        // Rejecting a dialog that act left open ends its modal loop, so the call that opened it
        // returns.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

TEST_F(MainFormTest, BankWebPageOpensTheStoredAddressOrAsksForOneAndOffersToKeepIt)
{
    start();
    // The window's hook for asking the address is set to the real dialog, so the test types into
    // its widgets.
    form->AskBankWebAddress = [] {   // the real dialog, answered below
        QString address;
        app::AskBankAddress(address);
        return address;
    };
    QStringList opened;
    // ShellOpen only records what would be opened, and returns 0.
    form->ShellOpen = [&](const QString& doc) {
        opened << doc;
        return 0;
    };
    QStringList remembered;
    // remember collects the addresses the window asks to have stored.
    const auto remember = [&](const QString& a) { remembered << a; };

    // A stored address is trimmed of spaces and opened directly.
    form->ViewBankWeb(" https://bank.example/ ", remember);
    EXPECT_EQ(opened, QStringList{"https://bank.example/"});
    EXPECT_TRUE(answers->messages.empty()) << "a stored address is not asked about";

    struct Case {
        const char* typed;   // nullptr: the dialog is cancelled
        int answer;
        QStringList opened;
        QStringList remembered;
    };
    const Case cases[] = {
        {"https://internetbank.example/login\n", platform::mrYes, {"https://internetbank.example/login"},
         {"https://internetbank.example/login"}},
        {"https://internetbank.example/login", platform::mrNo, {"https://internetbank.example/login"}, {}},
        {" https://internetbank.example/\r\nlogin?kund=1 \n", platform::mrYes, {"https://internetbank.example/login?kund=1"},
         {"https://internetbank.example/login?kund=1"}},
        {"   ", platform::mrYes, {}, {}},
        {nullptr, platform::mrYes, {}, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        remembered.clear();
        answers->messages.clear();
        // The answer is scheduled before ViewBankWeb, because the dialog is modal and the test's
        // own code does not run again until it closes.
        whenAddressAsked([&](QDialog& d) {
            if (!c.typed)
                return;
            // The address is typed into LinkMemo and the dialog confirmed with SparaBtn.
            d.findChild<QPlainTextEdit*>("LinkMemo")->setPlainText(c.typed);
            d.findChild<QPushButton*>("SparaBtn")->click();
        });
        // The queued answer goes to the question of whether the page was the right one.
        answers->pushMessage(c.answer);
        form->ViewBankWeb({}, remember);
        EXPECT_EQ(opened, c.opened) << (c.typed ? c.typed : "cancelled");
        EXPECT_EQ(remembered, c.remembered);
        // The question is asked only after a page has been opened.
        ASSERT_EQ(answers->messages.size(), c.opened.isEmpty() ? 0u : 1u);
        if (!c.opened.isEmpty()) {
            EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtConfirmation);
            EXPECT_EQ(answers->messages[0].buttons, platform::Buttons(platform::mbYes, platform::mbNo));
            EXPECT_EQ(answers->messages[0].text,
                      u("Var det rätt sida du hamnade på? I så fall sparas den så kommer du direkt dit nästa gång."));
        }
    }
}

TEST_F(MainFormTest, UserManualAndHelpOpenTheirFilesWhenThereAreAny)
{
    const QString programDir = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(programDir));
    // The program file is placed in its own folder, where the manual and the help file are looked
    // for.
    start({}, {}, programDir + "/AutoGiro");
    QStringList opened;
    form->ShellOpen = [&](const QString& doc) {
        opened << doc;
        return 0;
    };

    action("UserManualPDFShortcut")->trigger();
    EXPECT_TRUE(opened.isEmpty()) << "no manual, nothing opened";
    answers->messages.clear();   // what it says instead: UtilityActionsTest
    // An empty file with the manual's name is enough for it to be opened.
    QFile manual(programDir + u("/AnvändarmanualAutoGiro.pdf"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    action("UserManualPDFShortcut")->trigger();
    EXPECT_EQ(opened, QStringList{manual.fileName()});

    opened.clear();
    // The help file name is a global, so it is saved here and put back at the end.
    const QString savedHelp = foundation::ApplicationHelpFile;
    foundation::ApplicationHelpFile = "AutoGiro.chm";
    action("HelpContents")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
    // A missing help file gives an error box naming the file in brackets.
    EXPECT_EQ(answers->messages[0].text, u("Det finns ingen hjälpfil [AutoGiro.chm]."));

    QFile help(programDir + "/AutoGiro.chm");
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    action("HelpContents")->trigger();
    EXPECT_EQ(opened, QStringList{help.fileName()});
    foundation::ApplicationHelpFile = savedHelp;
}

TEST_F(MainFormTest, DatabaseInstallerRunsOutsideAProcessOnly)
{
    const QString programDir = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(programDir));
    // The installer script appends its first argument to the file "installed", which shows whether
    // it ran and with what.
    QFile installer(programDir + "/VFPOLEDBSetup.sh");
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.write(("echo \"$1\" >> '" + dir.filePath("installed") + "'\n").toLocal8Bit());
    installer.close();
    start({}, {}, programDir + "/AutoGiro");

    // With the guard set, as during a process, the installer is not run and nothing beeps.
    form->SetWorkingGuard(true);
    form->InstallOLEDBExecute(action("InstallOLEDB"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("installed")));
    EXPECT_TRUE(answers->beeps.empty());
    form->SetWorkingGuard(false);

    // Once idle, the installer runs with "/passive", the information beep sounds, and the guard
    // and cursor are released afterwards.
    action("InstallOLEDB")->trigger();
    EXPECT_EQ(readAll(dir.filePath("installed")), "/passive\n");
    EXPECT_EQ(answers->beeps, std::vector<MsgDlgType>{MsgDlgType::mtInformation});
    EXPECT_FALSE(form->WorkingGuard());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainFormTest, FileDialogsKeepTheirFiltersAndStartFolders)
{
    start();
    struct Case {
        TFileDialog* dialog;
        platform::FileRequest::Kind kind;
        QString filter;
        QString ext;
    };
    // The invoice dialog opens one tab-separated file with no default extension; the XML dialog
    // opens several files with "xml" as default.
    const Case cases[] = {
        {&form->OpenFakturorDialog, platform::FileRequest::Open, "Tabbseparerad textfil (*.txt);;Alla filer (*)", ""},
        {&form->OpenXmlMedgivDialog, platform::FileRequest::OpenMany, "Medgivanden i Xml-format (*.xml);;Alla filer (*)",
         "xml"},
    };
    for (const Case& c : cases) {
        answers->fileRequests.clear();
        // Two files are queued; a one-file dialog keeps only the first as FileName.
        answers->pushFiles({"/a/b/1.xml", "/a/b/2.xml"});
        ASSERT_TRUE(c.dialog->Execute());
        EXPECT_EQ(answers->fileRequests[0].kind, c.kind);
        EXPECT_EQ(answers->fileRequests[0].filter, c.filter);
        EXPECT_EQ(answers->fileRequests[0].defaultExt, c.ext);
        EXPECT_EQ(c.dialog->Files.size(), c.kind == platform::FileRequest::OpenMany ? 2 : 1);
        EXPECT_EQ(c.dialog->FileName, "/a/b/1.xml");
        // No answer is queued, so this second Execute is a cancel and returns false.
        EXPECT_FALSE(c.dialog->Execute()) << "cancelled";
        // The next request starts in the folder of the last file chosen, with no file name
        // proposed.
        EXPECT_EQ(answers->fileRequests[1].folder, "/a/b");
        EXPECT_EQ(answers->fileRequests[1].fileName, "") << "the last choice is not proposed again";
        EXPECT_EQ(c.dialog->FileName, "/a/b/1.xml") << "a cancel keeps the last choice";
    }
    // A start folder set by the caller wins over the folder of the last choice.
    form->OpenXmlMedgivDialog.InitialDir = "/hamtade";
    answers->pushFiles({"/annan/3.xml"});
    form->OpenXmlMedgivDialog.Execute();
    // The second Execute is a cancel, yet it still starts in "/hamtade" although the first chose a
    // file in "/annan".
    form->OpenXmlMedgivDialog.Execute();
    EXPECT_EQ(answers->fileRequests.back().folder, "/hamtade") << "a set start folder stays";

    // QtFileFilter turns the dialog's filter into Qt's "name (patterns);;name (patterns)" form.
    EXPECT_EQ(QtFileFilter(NewOpenAutoGiroDialog().Filter),
              "AutoGiro-filer (*.bgc *.txt *.ut *.out);;Alla filer (*)");
    EXPECT_EQ(NewOpenAutoGiroDialog().Kind, TFileDialog::fdOpenMany);
}
