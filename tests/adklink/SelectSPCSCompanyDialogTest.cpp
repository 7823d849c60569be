/*
 * Tests of the company selection dialog over the CompanyTree folders. Every message box and folder
 * request goes to a scripted dialog service, which records them. Most cases show the dialog, or
 * run it with exec, and wait until its search has finished. Then they act through its buttons,
 * actions, list and header and check the companies table, the list rows and the chosen folder.
 * QTest::qWaitFor spins the event loop while it waits, so the dialog goes on handling events
 * during each wait. TearDown puts back the dialog service and the clock before the fixture
 * restores the current folder and the environment.
 */
#include "CompanyTreeFixture.h"

#include "adklink/widgets/frmSelectSPCSCompany.h"
#include "foundation/widgets/DBListView.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <utility>

using adk::TSelectSPCSCompanyDialog;

namespace {

// Adds the scripted dialog service to the fixture's folders, so a test can answer folder requests
// and read back any message the dialog shows.
class SelectCompanyDialog : public CompanyTree {
protected:
    void SetUp() override
    {
        CompanyTree::SetUp();
        // Set before any dialog exists, so that warnings and folder requests go to the scripted
        // answers from the first search on.
        platform::setDialogService(answers);
    }
    void TearDown() override
    {
        platform::setDialogService(nullptr);
        // Resets the clock that the cancel case replaces. An empty function is what each test
        // starts from, so later tests are not affected.
        platform::SetClock({});
        CompanyTree::TearDown();
    }

    // Shows the dialog and waits for the search that showing starts.
    static void showAndSearch(TSelectSPCSCompanyDialog& d)
    {
        d.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return searched(d); }, 5000));
    }
    static bool searched(TSelectSPCSCompanyDialog& d)
    {
        // A search counts as done only when the walk has stopped and the current row is a real
        // company. A row whose Program reads "<Info>" does not count. An empty table never counts,
        // so showAndSearch only suits trees that hold at least one company.
        return !d.Walking() && !d.Companies().IsEmpty()
               && d.Companies().FieldByName("Program")->AsString() != "<Info>";
    }
    // Each company's "Name|SubFolder" in list order.
    static QStringList rows(TSelectSPCSCompanyDialog& d)
    {
        QStringList r;
        // Column 0 is the company name and column 1 the folder, as the header test expects
        // ("Företag", "Mapp").
        QAbstractItemModel* m = d.CompaniesList()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            r << m->index(i, 0).data().toString() + "|" + m->index(i, 1).data().toString();
        return r;
    }
    static QString current(TSelectSPCSCompanyDialog& d) { return d.Companies().FieldByName("Name")->AsString(); }
    static int selectedRow(TSelectSPCSCompanyDialog& d)
    {
        const auto sel = d.CompaniesList()->selectionModel()->selectedRows();
        // Gives -1 when no row is selected and also when more than one is.
        return sel.size() == 1 ? sel.first().row() : -1;
    }
    // The last company the accounting program used, as its INI file in the current
    // folder names it.
    void lastUsed(const QString& folder)
    {
        // The root is m_dir/root, so "../cwd" is the current folder that SetUp set, where the
        // dialog looks for this INI file.
        file("../cwd/SPCSAdm.ini", "[Company]\nPath=" + folder + "\n");
    }

    // Shared with the platform layer through setDialogService. It queues answers for folder
    // requests and records each message and file request.
    std::shared_ptr<platform::ScriptedDialogService> answers = std::make_shared<platform::ScriptedDialogService>();
};

TEST_F(SelectCompanyDialog, ShowingSearchesTheConfiguredRootAndOkReturnsTheChosenFolder)
{
    standardTree();
    TSelectSPCSCompanyDialog d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Val av företag"));
    // A full path with a trailing slash is split into the root, which keeps a slash, and the
    // company folder "Beta". The label shows the root without the slash.
    d.SetFullPath(at("Beta/"));
    EXPECT_EQ(d.Root(), root() + "/");
    EXPECT_EQ(d.RootLabel()->text(), root());
    EXPECT_EQ(d.Company(), "Beta");

    // exec blocks in its own event loop, so the wait and the OK click are posted to run inside it.
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitFor([&] { return searched(d); }, 5000))
            d.OkBtn()->click();
    });
    ASSERT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(d.FullPath(), at("Beta"));
    EXPECT_EQ(d.Company(), "Beta");
    EXPECT_EQ(d.CompanyName(), "Beta AB");

    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << d.CompaniesList()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({QString::fromUtf8("Företag"), "Mapp", "Version"}));
    // The folder holding both company files is one company.
    EXPECT_EQ(rows(d), QStringList({"Alfa AB|Alfa", "Beta AB|Beta", QString::fromUtf8("Båda AB (ini)|Both"),
                                    "Roten AB|root", "Versaler AB|PRM"}));
    EXPECT_TRUE(answers->messages.empty());
}

TEST_F(SelectCompanyDialog, SubFoldersBureausAndSortingByAColumn)
{
    standardTree();
    TSelectSPCSCompanyDialog d;
    d.SetRoot(root());
    showAndSearch(d);
    EXPECT_EQ(d.Companies().RecordCount(), 5);

    // Ticking the box starts a new search: the 5 top-level companies plus Deep/Sub and the
    // bureau's two companies make 8. The link back to the root does not add anything to the count.
    d.IncludeSubDirectoriesChk()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return searched(d); }, 5000));
    EXPECT_EQ(d.Companies().RecordCount(), 8);
    EXPECT_EQ(current(d), "Alfa AB");   // the first row after a new search

    // Moves the current record to the first row whose folder is 1234. The bureau's number is the
    // one its folder name carries.
    d.SetCompany("1234");
    EXPECT_EQ(d.Companies().FieldByName("SubFolder")->AsString(), "1234");
    EXPECT_TRUE(d.Companies().FieldByName("IsBureau")->AsBoolean());
    EXPECT_EQ(d.Companies().FieldByName("BureauID")->AsInteger(), 1234);
    // RecNo counts from 1, while view rows count from 0.
    EXPECT_EQ(selectedRow(d), d.Companies().RecNo() - 1);

    // A click on "Mapp" sorts by folder; the bureau's two companies come first.
    d.CompaniesList()->header()->sectionClicked(1);
    QStringList sorted = rows(d);
    for (QString& r : sorted)
        r = r.section('|', 1);
    // "PRM" comes before "root", and "root" before "Sub", so the folder sort ignores case. A plain
    // byte order would put "Sub" before "root".
    EXPECT_EQ(sorted, QStringList({"1234", "1234", "Alfa", "Beta", "Both", "PRM", "root", "Sub"}));
    // The current record stays on the bureau while the view is reordered.
    EXPECT_EQ(d.Companies().FieldByName("SubFolder")->AsString(), "1234");
}

TEST_F(SelectCompanyDialog, AvbrytStopsARunningSearchAndClosesAnIdleDialog)
{
    // Forty company folders F00 to F39. The two-digit padding keeps their names in sort order.
    for (int i = 0; i < 40; ++i)
        ftgIni(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Ftg %1").arg(i, 2, 10, QLatin1Char('0')),
               "19.0");
    TSelectSPCSCompanyDialog d;
    d.SetRoot(root());
    d.show();
    QTest::qWait(50);   // the first search, over all of them
    ASSERT_TRUE(QTest::qWaitFor([&] { return searched(d); }, 5000));
    ASSERT_EQ(d.Companies().RecordCount(), 40);

    // Every call of the message pump handles the window's events: Avbryt is clicked
    // while the tenth folder is walked.
    double t = platform::Now();
    // Each reading of the clock is one second later than the last one.
    platform::SetClock([&t] { return t += 1.0; });
    int pumps = 0;
    // Re-posts itself each time it runs, so it runs once per pass of the event loop; on the tenth
    // pass it clicks Avbryt.
    std::function<void()> tick = [&] {
        if (++pumps == 10)
            d.CancelBtn()->click();
        else
            QTimer::singleShot(0, tick);
    };
    QTimer::singleShot(0, tick);
    // Runs a search directly; it returns only once the search ends or is stopped, here by the
    // click from tick.
    d.FindAdmins(d.Root());
    EXPECT_GT(d.Companies().RecordCount(), 0);
    // A stopped search keeps the companies found so far and leaves no "<Info>" row behind.
    EXPECT_LT(d.Companies().RecordCount(), 40);
    EXPECT_FALSE(d.Companies().Locate("Program", "<Info>"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.OkBtn()->isEnabled());

    // With no search running, the same button rejects and hides the dialog.
    d.CancelBtn()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(SelectCompanyDialog, UnreadableCompanyFilesAreNamedInOneWarningAfterTheSearch)
{
    dbf("A", "A AB");
    // Overwrites A's company file with plain text and, below, B's with nothing, so only C can be
    // read.
    file("A/prm.dbf", "trasig");
    dbf("B", "B AB");
    file("B/prm.dbf", "");
    ftgIni("C", "C AB", "19.0");
    TSelectSPCSCompanyDialog d;
    d.SetRoot(root());
    showAndSearch(d);
    EXPECT_EQ(rows(d), QStringList({"C AB|C"}));
    // Both unreadable files are named in one single warning after the walk, not in one warning per
    // file.
    ASSERT_EQ(answers->messages.size(), 1u);
    const platform::MessageRequest& m = answers->messages[0];
    EXPECT_EQ(m.type, platform::MsgDlgType::mtWarning);
    EXPECT_TRUE(m.text.contains(at("A/prm.dbf"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(at("B/prm.dbf"))) << m.text.toStdString();
}

TEST_F(SelectCompanyDialog, AnEmptyRootComesFromTheLastUsedCompanyAndAPastedFolderSelectsIt)
{
    standardTree();
    lastUsed(at("Beta"));
    TSelectSPCSCompanyDialog d;
    // With no root given, the root is the parent folder of the last used company, with a trailing
    // slash.
    EXPECT_EQ(d.Root(), root() + "/");

    d.SetRoot(at("Deep"));
    showAndSearch(d);
    // Deep holds no company of its own, but Deep/Sub is found, because the search looks one level
    // into the root.
    EXPECT_EQ(rows(d), QStringList({"Djup AB|Sub"}));

    // The pasted folder is taken as holding a company "tom", which is not found.
    QApplication::clipboard()->setText(root());
    d.PastePathA()->trigger();
    EXPECT_EQ(d.Root(), root() + "/");
    ASSERT_TRUE(searched(d));
    // Beta AB is the company the INI file names. It is row 1 because Alfa AB sorts first.
    EXPECT_EQ(current(d), "Beta AB");
    EXPECT_EQ(selectedRow(d), 1);

    d.CopyPath()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), root() + "/");
}

TEST_F(SelectCompanyDialog, BrowsingChoosesANewRootAndAnEmptyFolderGivesNoCompany)
{
    standardTree();
    folder("Tom");
    TSelectSPCSCompanyDialog d;
    d.SetRoot(root());
    showAndSearch(d);

    // Queues the folder the next folder request answers with.
    answers->pushFiles({at("Tom")});
    d.BrowseRoot()->click();
    ASSERT_EQ(answers->fileRequests.size(), 1u);
    EXPECT_EQ(answers->fileRequests[0].kind, platform::FileRequest::Folder);
    // The browse starts in the current root, given without its trailing slash.
    EXPECT_EQ(answers->fileRequests[0].folder, root());
    EXPECT_EQ(d.Root(), at("Tom"));
    EXPECT_TRUE(d.Companies().IsEmpty());
    EXPECT_EQ(d.FullPath(), "");

    // An empty answer stands for a cancelled choice.
    answers->pushFiles({});   // cancelled: nothing changes
    d.BrowseRoot()->click();
    EXPECT_EQ(d.Root(), at("Tom"));
}

} // namespace

// Mended: Enter in the company list moved the focus on and chose nothing. It presses OK,
// choosing the company selected; the keypad's Enter too.
TEST_F(SelectCompanyDialog, EnterInTheListChoosesTheSelectedCompany)
{
    standardTree();
    // Both Enter keys are checked, each on a fresh dialog.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        SCOPED_TRACE(key);
        TSelectSPCSCompanyDialog d;
        d.SetFullPath(at("Beta/"));
        bool pressed = false;
        bool closed = false;
        // The structured bindings are copied into the lambda by init-capture, because C++17
        // lambdas cannot capture them directly.
        QTimer::singleShot(0, [&, key = key, modifiers = modifiers] {
            d.activateWindow();
            if (!QTest::qWaitFor([&] { return searched(d); }, 5000) || !QTest::qWaitForWindowActive(&d))
                return;
            QWidget* list = d.CompaniesList();
            list->setFocus();
            // Where the window cannot get the focus, nothing is pressed and the ASSERT below
            // reports it.
            if (QApplication::focusWidget() != list)
                return;
            QTest::keyClick(list, Qt::Key_Down);   // from Beta to Båda
            pressed = true;
            QTest::keyClick(list, key, modifiers);
            closed = !d.isVisible();
            // Rejecting lets exec return, so that a failing Enter shows up as a failed expectation
            // instead of a dialog that never closes.
            if (!closed)
                d.reject();
        });
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        ASSERT_TRUE(pressed) << "the list never had the focus";
        EXPECT_TRUE(closed);
        // Both is the folder of "Båda AB (ini)", the row below Beta.
        EXPECT_EQ(d.FullPath(), at("Both"));
    }
}
