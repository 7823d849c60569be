/*
 * Tests the splash window's lifetime, placement and content, where its picture comes from, and the
 * logo drawing. The fixture replaces the platform clock with one that returns a fixed day plus
 * m_ms milliseconds, sets no fade and a plain command line, so a test moves time with at() and
 * then calls HideTimerTimer() itself instead of waiting on real timers. The splash may close only
 * after AllowSplashClose and once its minimum time, counted again by RestartSplashTime, has
 * passed. TearDown frees any splash, runs pending deletions and restores the clock, fade time and
 * command line.
 */
#include "foundation/widgets/frmSplash.h"
#include "foundation/widgets/QarnUIUtils.h"

#include "foundation/AppStartup.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// The clock counts days, so at(ms) moves it by ms / kMsPerDay; 4000 ms is 4000 / 86,400,000 of a
// day.
constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;

// Processes events until done() holds or two seconds have passed.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not run deleteLater requests outside a running event loop, so without
        // this a window freed that way would never go away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A clock that moves only when told, no fades, and a plain command line.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetClock([this] { return kStart + m_ms / kMsPerDay; });
        // With no fade, freeing hides the window at once; the fade test sets its own time.
        SetSplashFadeTime(0);
        SetCommandLine({QStringLiteral("autogiro")});
    }
    void TearDown() override
    {
        FreeSplash();
        deleteLaterNow();
        platform::SetClock({});
        // Sets the fade back to 200 ms so later tests do not inherit this fixture's zero.
        SetSplashFadeTime(200);
        SetCommandLine({});
    }
    void at(qint64 ms) { m_ms = ms; }

    static constexpr double kStart = 45000.25;
    qint64 m_ms = 0;
};

// Must be the first test of the run to call AllowSplashClose: the flag is the run's.
TEST_F(SplashTest, StaysUntilMainWindowShownAndMinimumTimeSinceItsCreation)
{
    // 3000 ms minimum, and the hide timer checks every 100 ms.
    CreateSplash(3000);
    QPointer<TSplashWnd> wnd = SplashWnd();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->MinShowTime(), 3000);
    EXPECT_TRUE(wnd->HideTimer->isActive());
    EXPECT_EQ(wnd->HideTimer->interval(), 100);

    at(4000);
    // Past the minimum time, but the splash stays because no main window has been shown.
    wnd->HideTimerTimer();
    EXPECT_EQ(SplashWnd(), wnd) << "the main window was not shown yet";

    QWidget mainForm;
    RestartSplashTime(&mainForm);   // the main window is created: 3000 ms from now
    ASSERT_TRUE(wnd->windowHandle());
    // RestartSplashTime also makes the main window the transient parent of the splash.
    EXPECT_EQ(wnd->windowHandle()->transientParent(), mainForm.windowHandle());
    AllowSplashClose();
    // 10 ms short of 4000 + 3000, the restart time plus the minimum.
    at(6990);
    wnd->HideTimerTimer();
    EXPECT_EQ(SplashWnd(), wnd) << "the time restarted with the main window";

    // 10 ms past the restarted minimum: the splash is hidden, forgotten and queued for deletion.
    at(7010);
    wnd->HideTimerTimer();
    EXPECT_EQ(SplashWnd(), nullptr);
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_FALSE(wnd->HideTimer->isActive());
    deleteLaterNow();
    // Deletion is deferred, so the QPointer clears only after the posted deletions have run.
    EXPECT_FALSE(wnd);
}

// Mended: the main window came up over the splash, which then stayed hidden behind it.
TEST_F(SplashTest, StaysAboveTheMainWindowUntilItCloses)
{
    CreateSplash(3000);
    QPointer<TSplashWnd> wnd = SplashWnd();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "a window manager keeps it on top";
    // Counts the ZOrderChange events that reach the splash; each one marks a restack.
    struct Raises : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::ZOrderChange ? 1 : 0;
            return false;
        }
    } raises;
    wnd->installEventFilter(&raises);

    QWidget mainForm;
    RestartSplashTime(&mainForm);
    mainForm.show();
    AllowSplashClose();   // as the main window's show event calls it
    EXPECT_EQ(raises.count, 0) << "the main window is not on the screen yet";
    // Handling events lets the main window's show go through, after which the splash is raised
    // once.
    QCoreApplication::processEvents();
    EXPECT_EQ(raises.count, 1) << "raised above the main window once that is on the screen";
}

TEST_F(SplashTest, NoSplashSwitchShowsNothingAndTheTimerStillFreesTheWindow)
{
    // With -NoSplash the window is still created but never shown.
    SetCommandLine({QStringLiteral("autogiro"), QStringLiteral("-NoSplash")});
    CreateSplash(50);
    QPointer<TSplashWnd> wnd = SplashWnd();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->isVisible());
    AllowSplashClose();
    at(60);
    // Nothing calls HideTimerTimer here, so the window's own timer has to free it while waitFor
    // handles events.
    EXPECT_TRUE(waitFor([&] { return wnd.isNull(); })) << "freed by its own timer";
    EXPECT_EQ(SplashWnd(), nullptr);
}

TEST_F(SplashTest, DoubleClickHidesAtOnceAndTheTimerFreesLater)
{
    CreateSplash(3000);
    QPointer<TSplashWnd> wnd = SplashWnd();
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(wnd->isVisible());
    // on the picture, which passes it to the window
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), wnd->SplashImage->mapToGlobal(QPointF(1, 1)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The double-click hides the window at once but leaves SplashWnd() set until the timer frees
    // it.
    QApplication::sendEvent(wnd->SplashImage, &dbl);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(SplashWnd(), wnd);

    AllowSplashClose();
    at(3010);
    wnd->HideTimerTimer();
    EXPECT_EQ(SplashWnd(), nullptr);
}

TEST_F(SplashTest, FreeingFadesOutThenDeletesAndForgetsAtOnce)
{
    SetSplashFadeTime(30);
    CreateSplash(3000);
    QPointer<TSplashWnd> wnd = SplashWnd();
    ASSERT_TRUE(wnd);
    FreeSplash();
    EXPECT_EQ(SplashWnd(), nullptr);
    // FreeSplash clears SplashWnd() at once, while the window stays visible for the 30 ms fade and
    // then deletes itself.
    EXPECT_TRUE(wnd && wnd->isVisible()) << "still fading out";
    EXPECT_TRUE(waitFor([&] { return wnd.isNull(); }));
}

TEST_F(SplashTest, ASecondSplashReplacesTheFirst)
{
    CreateSplash(3000);
    QPointer<TSplashWnd> first = SplashWnd();
    // ShowSplash builds a new window and queues the old one for deletion; the new one keeps the
    // 3000 ms minimum.
    ShowSplash();
    deleteLaterNow();
    EXPECT_FALSE(first);
    ASSERT_TRUE(SplashWnd());
    EXPECT_EQ(SplashWnd()->MinShowTime(), 3000);
}

TEST_F(SplashTest, PictureOrTitle)
{
    const QString oldName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("AutoGiro"));
    SetCommandLine({QStringLiteral("autogiro"), QStringLiteral("/nosplash")});

    // Without a picture the window shows the application name and has a fixed size of 500×300.
    TSplashWnd titled(nullptr);
    EXPECT_TRUE(titled.AppNameL->isVisibleTo(&titled));
    EXPECT_EQ(titled.AppNameL->text(), "AutoGiro");
    EXPECT_FALSE(titled.SplashImage->isVisibleTo(&titled));
    EXPECT_EQ(titled.size(), QSize(500, 300));

    auto picture = std::make_unique<QImage>(60, 40, QImage::Format_RGB32);
    picture->fill(Qt::darkBlue);
    // With a picture the window takes the picture's exact size and hides the name label.
    TSplashWnd pictured(std::move(picture));
    EXPECT_TRUE(pictured.SplashImage->isVisibleTo(&pictured));
    EXPECT_EQ(pictured.SplashImage->size(), QSize(60, 40));
    EXPECT_FALSE(pictured.AppNameL->isVisibleTo(&pictured));
    EXPECT_EQ(pictured.size(), QSize(60, 40));

    QCoreApplication::setApplicationName(oldName);
}

TEST_F(SplashTest, PictureFromTheProgramsFolderBeforeTheResource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program's folder comes from the first command-line argument, and a startup.jpg there is
    // used before the built-in resource.
    SetCommandLine({dir.filePath(QStringLiteral("autogiro"))});
    const QString file = dir.filePath(QStringLiteral("startup.jpg"));

    auto picture = LoadSplashPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(4, 3)) << "the SPLASH resource";

    QImage own(7, 5, QImage::Format_RGB32);
    own.fill(Qt::red);
    ASSERT_TRUE(own.save(file, "JPEG"));
    picture = LoadSplashPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(7, 5));

    // A damaged file does not keep the program from starting: the resource is used.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a picture");
    damaged.close();
    picture = LoadSplashPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(4, 3));
}

TEST(Logo, DrawnIntoTheLowerRightCornerWithMargin)
{
    const auto logo = LoadPngResource(QStringLiteral("LOGO"));
    ASSERT_NE(logo, nullptr);
    ASSERT_EQ(logo->size(), QSize(200, 48));
    EXPECT_EQ(LoadPngResource(QStringLiteral("NOSUCHPICTURE")), nullptr);
    // A resource that is not a valid PNG raises platform::Exception.
    EXPECT_THROW(LoadPngResource(QStringLiteral("NOTJPEG")), platform::Exception);

    // Right 800 and bottom 600 whether the rectangle starts at the origin or not.
    for (const QRect r : {QRect(0, 0, 800, 600), QRect(100, 50, 700, 550)}) {
        SCOPED_TRACE(r.x());
        const QColor background(0x80, 0x80, 0x80);
        QImage canvas(820, 620, QImage::Format_RGB32);
        canvas.fill(background);
        {
            QPainter p(&canvas);
            DrawLogo(p, r, QPoint(10, 20));
        }
        // The logo's top-left corner is expected at (585, 527); it is compared after conversion to
        // the canvas format, so only pixel values count.
        EXPECT_EQ(canvas.copy(585, 527, 200, 48), logo->convertToFormat(QImage::Format_RGB32));
        // Each point lies one pixel outside the logo's left, top, right or bottom edge and must
        // keep the background.
        for (const QPoint outside : {QPoint(584, 527), QPoint(585, 526), QPoint(785, 574), QPoint(784, 575)})
            EXPECT_EQ(canvas.pixelColor(outside), background) << outside.x() << "," << outside.y();
    }
}

} // namespace
