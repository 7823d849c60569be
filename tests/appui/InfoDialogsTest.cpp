// The environment-information and About dialogs offscreen: the list and its order, the
// clipboard text, opening folders, the About texts and links, and the Alt key sequence.
#include "app/data/WebUpdate.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmEnvInfo.h"
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"
#include "platform/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace app;

namespace {

class InfoDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp saves the application name and the environment list, then clears the list so each
        // test sees only the entries it sets. The scripted dialog service records each message box
        // in answers->messages instead of showing it.
        savedTitle = QCoreApplication::applicationName();
        savedEnv = foundation::GetEnvInfoList();
        foundation::ClearEnvInfo();
        platform::setDialogService(answers);
    }
    void TearDown() override
    {
        platform::setDialogService(nullptr);
        QCoreApplication::setApplicationName(savedTitle);
        foundation::ClearEnvInfo();
        for (const QString& line : savedEnv)
            foundation::SetEnvInfo(line.section('=', 0, 0), line.section('=', 1));
    }

    QString savedTitle;
    QStringList savedEnv;
    // Scratch folder for the double-click test's real files. It is removed together with the
    // fixture.
    QTemporaryDir dir;
    std::shared_ptr<platform::ScriptedDialogService> answers = std::make_shared<platform::ScriptedDialogService>();
};

// Flattens each top-level row to "column0 | column1", so one comparison checks both the order and
// the values.
QStringList rows(const QTreeWidget& view)
{
    QStringList out;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        out << view.topLevelItem(i)->text(0) + " | " + view.topLevelItem(i)->text(1);
    return out;
}

} // namespace

TEST_F(InfoDialogsTest, EnvironmentListIsShownSortedAndCopiedAsText)
{
    foundation::SetEnvInfo("B", "2");
    foundation::SetEnvInfo("A", "1");
    foundation::SetEnvInfo("Url", "https://x.example/?a=b");
    // The list comes back sorted by name, although "B" was set before "A".
    TEnviromentInfoDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Systeminformation");
    EXPECT_EQ(rows(*dialog.ListView()), QStringList({"A | 1", "B | 2", "Url | https://x.example/?a=b"}));
    EXPECT_EQ(dialog.ListView()->headerItem()->text(0), "Info");
    EXPECT_EQ(dialog.ListView()->headerItem()->text(1), QString::fromUtf8("Värde"));

    // The text is the list as it was when the dialog opened.
    foundation::SetEnvInfo("C", "3");
    // Clearing the clipboard first means the next check can only pass if the action wrote the
    // text.
    QApplication::clipboard()->clear();
    // The expected text is a header, thirty dashes, then one name=value line per entry, each
    // ending in CRLF. "C" is missing because it was set after the dialog opened.
    dialog.CopyEnvInfoToClipboard()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Systeminformation\r\n------------------------------\r\nA=1\r\nB=2\r\nUrl=https://x.example/?a=b\r\n");
    // The button must produce the same text as the action, which the dialog keeps in ClipText.
    dialog.findChild<QPushButton*>("KopieraBtn")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.ClipText);
}

TEST_F(InfoDialogsTest, DoubleClickOpensTheFolderAValueNames)
{
    // The cases are a real folder given with a trailing slash, a real file, a plain word, a path
    // that does not exist, and a relative name.
    QDir(dir.path()).mkdir("prefs");
    QFile program(dir.filePath("AutoGiro"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    foundation::SetEnvInfo("Prefs Folder", dir.filePath("prefs") + "/");
    foundation::SetEnvInfo("Application Exe", dir.filePath("AutoGiro"));
    foundation::SetEnvInfo("Remote Session", "False");
    foundation::SetEnvInfo("Missing", dir.filePath("gone/file"));
    foundation::SetEnvInfo("Relative", "prefs");

    TEnviromentInfoDialog dialog;
    QStringList opened;
    // Replacing ShellOpen records each folder asked for, so nothing is really opened.
    dialog.ShellOpen = [&](const QString& folder) {
        opened << folder;
        return 0;
    };
    const struct {
        const char* name;
        QString opens;   // empty: nothing
    } cases[] = {
        {"Prefs Folder", dir.filePath("prefs") + "/"},
        {"Application Exe", dir.path()},
        {"Remote Session", {}},
        {"Missing", {}},
        {"Relative", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        const QList<QTreeWidgetItem*> found = dialog.ListView()->findItems(c.name, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1);
        // Emitting the signal directly reaches the dialog's double-click handling without a real
        // mouse event.
        emit dialog.ListView()->itemDoubleClicked(found.first(), 0);
        EXPECT_EQ(opened, c.opens.isEmpty() ? QStringList() : QStringList({c.opens}));
    }
}

TEST_F(InfoDialogsTest, AboutShowsTitleVersionAndTheMakersLinks)
{
    QCoreApplication::setApplicationName("Mirelkovand AutoGiro");
    TAboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Om Mirelkovand AutoGiro...");
    // The title label holds the name followed by one space. Its tooltip is the executable name.
    EXPECT_EQ(dialog.TitleLabel()->text(), "Mirelkovand AutoGiro ");
    EXPECT_EQ(dialog.TitleLabel()->toolTip(), foundation::ApplicationExeName());
    // The test program carries the project's four-part version.
    EXPECT_EQ(dialog.VersionLabel()->text(), QString("Version ") + AGX_PROJECT_VERSION);

    QList<std::pair<QString, bool>> opened;
    dialog.ShellOpen = [&](const QString& target, bool maximized) {
        opened.append({target, maximized});
        return 0;
    };
    // The link text passed is only "#", yet the maker addresses are opened. So the targets come
    // from the dialog, not from the activated link.
    emit dialog.WebLink()->linkActivated("#");
    emit dialog.EmailLink()->linkActivated("#");
    ASSERT_EQ(opened.size(), 2);
    // The web address opens maximized. The mail address opens with "mailto:" and not maximized.
    EXPECT_EQ(opened[0], std::make_pair(kMakerWebAddress, true));
    EXPECT_EQ(opened[1], std::make_pair("mailto:" + kMakerEmailAddress, false));
    EXPECT_TRUE(dialog.WebLink()->text().contains(kMakerWebAddress));
    EXPECT_TRUE(dialog.EmailLink()->text().contains(kMakerEmailAddress));
}

TEST_F(InfoDialogsTest, InformationOpensTheEnvironmentDialogOverTheAboutDialog)
{
    TAboutDialog about;
    int shown = 0;
    QWidget* parent = nullptr;
    // A zero-delay timer fires only once an event loop runs. The test expects that to happen while
    // the environment dialog is visible and before click() returns. Accepting the dialog closes it
    // so the click can finish.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TEnviromentInfoDialog*>(w); d && d->isVisible()) {
                ++shown;
                parent = d->parentWidget();
                d->accept();
            }
    });
    about.findChild<QPushButton*>("InformationBtn")->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(parent, &about);
}

TEST_F(InfoDialogsTest, AltAndTheCreditsLettersShowTheCreditsOnce)
{
    TAboutDialog dialog;
    QWidget* focus = dialog.findChild<QPushButton*>("StangBtn");
    // Presses each letter with Alt held. A '|' releases Alt, which breaks the sequence.
    const auto type = [&](const char* letters) {
        for (const char* p = letters; *p; ++p) {
            if (*p == '|')
                QTest::keyRelease(focus, Qt::Key_Alt);
            else {
                // Alt stays down between the letters (keyClick would release it each time).
                const auto key = Qt::Key(Qt::Key_A + (QChar(*p).toLower().toLatin1() - 'a'));
                QTest::keyPress(focus, key, Qt::AltModifier);
                QTest::keyRelease(focus, key);
            }
        }
    };
    const struct {
        const char* keys;     // '|' releases Alt
        size_t boxes;
    } cases[] = {
        {"QOVX", 1},
        {"qovx|", 1},
        {"QO|VX", 0},
        {"QOVXQ", 1},
        {"AQOVX", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        answers->messages.clear();
        // Releasing Alt before each case starts every sequence from an empty state.
        QTest::keyRelease(focus, Qt::Key_Alt);
        type(c.keys);
        EXPECT_EQ(answers->messages.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(answers->messages[0].type, platform::MsgDlgType::mtInformation);
        }
    }
    // A letter without Alt is no part of it.
    QTest::keyRelease(focus, Qt::Key_Alt);
    // A plain click, without Alt, must leave the key buffer empty.
    QTest::keyClick(focus, Qt::Key_Q);
    EXPECT_TRUE(dialog.KeyBuffer().isEmpty());
}
