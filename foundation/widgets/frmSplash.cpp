/*
 * Creates, times and frees the one start-up window that the file-scope statics track. CreateSplash
 * builds a TSplashWnd from LoadSplashPicture and records it in s_splash. RestartSplashTime moves
 * its deadline and AllowSplashClose sets s_mayClose. HideTimer checks every 100 ms until the
 * deadline has passed and closing is allowed, then frees the window through FreeSplash with a
 * fade. s_splash is cleared before any fade starts, so SplashWnd stops returning a window that is
 * on its way out.
 */
#include "foundation/widgets/frmSplash.h"

#include "foundation/AppStartup.h"
#include "foundation/widgets/JpegResource.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace foundation {

namespace {

constexpr char kSplashFileName[] = "startup.jpg";
constexpr int kDesignWidth = 500;
constexpr int kDesignHeight = 300;
// platform::Now() counts in days, so milliseconds are divided by this before they are added.
constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;

QPointer<TSplashWnd> s_splash;
QPointer<QWidget> s_mainForm;
// Only AllowSplashClose sets this, and nothing sets it back to false, so a splash created later
// may close as soon as its own time has passed.
bool s_mayClose = false;
int s_fadeTime = 200;

std::unique_ptr<QImage> readJpegFile(const QString& path)
{
    QImageReader reader(path, "jpeg");
    reader.setAutoDetectImageFormat(false);
    auto image = std::make_unique<QImage>();
    if (!reader.read(image.get()))
        return nullptr;
    return image;
}

void freeSplash(bool fade)
{
    // The global is cleared first, so a second call, or HideTimerTimer during the fade, finds
    // nothing and returns.
    TSplashWnd* wnd = s_splash;
    s_splash = nullptr;
    if (!wnd)
        return;
    wnd->HideTimer->stop();
    if (fade) {
        QPointer<TSplashWnd> guard(wnd);
        // The callback deletes the window only if it still exists when the fade ends.
        wnd->FadeOut([guard] {
            if (guard)
                guard->deleteLater();
        });
    } else {
        wnd->hide();
        wnd->deleteLater();
    }
}

} // namespace

std::unique_ptr<QImage> LoadSplashPicture()
{
    const QString file = QFileInfo(ApplicationExeName()).absolutePath() + QLatin1Char('/')
                         + QLatin1String(kSplashFileName);
    // A picture that cannot be read is no reason to keep the program from starting.
    if (QFileInfo::exists(file))
        if (auto picture = readJpegFile(file))
            return picture;
    // Only EJPEG is caught; when there is no resource LoadJpegResource itself gives nullptr.
    try {
        return LoadJpegResource(QStringLiteral("SPLASH"));
    } catch (const EJPEG&) {
        return nullptr;
    }
}

TSplashWnd::TSplashWnd(std::unique_ptr<QImage> picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , jpgSplash(std::move(picture))
{
    setWindowTitle(QString());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    HideTimer = new QTimer(this);
    HideTimer->setInterval(100);
    connect(HideTimer, &QTimer::timeout, this, &TSplashWnd::HideTimerTimer);

    SplashImage = new QLabel(this);
    SplashImage->move(0, 0);

    AppNameL = new QLabel(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(32);
    AppNameL->setFont(font);
    AppNameL->setAlignment(Qt::AlignCenter);
    AppNameL->setTextFormat(Qt::PlainText);
    QPalette black = AppNameL->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    AppNameL->setPalette(black);
    AppNameL->setAttribute(Qt::WA_TranslucentBackground);

    Image3 = new QLabel(this);
    Image3->resize(0, 0);

    // The window takes the picture's size; without a usable picture it uses the 500 by 300 design
    // size, with the title filling it.
    QSize size(kDesignWidth, kDesignHeight);
    if (jpgSplash && !jpgSplash->isNull()) {
        SplashImage->setPixmap(QPixmap::fromImage(*jpgSplash));
        SplashImage->resize(jpgSplash->size());
        size = jpgSplash->size();
        AppNameL->hide();
    } else {
        SplashImage->hide();
        AppNameL->setText(QCoreApplication::applicationName());
        AppNameL->setGeometry(0, 0, size.width(), size.height());
    }
    setFixedSize(size);
    Image3->move(size.width() - Image3->width(), size.height() - Image3->height());

    // With nosplash the window is built and timed but never shown, so it is freed along the same
    // path.
    if (FindCmdLineSwitch(QStringLiteral("nosplash")))
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Pending events are handled first and repaint paints at once, so the window appears before
    // the start-up work goes on.
    QCoreApplication::processEvents();
    show();
    repaint();
    if (s_mainForm && s_mainForm->isVisible())
        s_mainForm->activateWindow();
}

TSplashWnd::~TSplashWnd() = default;

void TSplashWnd::SetMinShowTime(quint16 MinTime)
{
    FMinTime = MinTime;
    // Example: 3000 ms adds 3000 / 86,400,000 of a day to the current time.
    FHideTime = platform::Now() + MinTime / kMsPerDay;
    HideTimer->start();
}

void TSplashWnd::HideTimerTimer()
{
    // The window closes only when both hold: the deadline has passed and AllowSplashClose has been
    // called.
    if (platform::Now() >= FHideTime && s_mayClose) {
        HideTimer->stop();
        if (s_splash == this)
            FreeSplash();
        else
            deleteLater();
    }
}

void TSplashWnd::FadeOut(std::function<void()> Done)
{
    if (m_fade)
        m_fade->stop();
    // A hidden window, or a fade time of 0 or less, hides at once and runs Done before FadeOut
    // returns.
    if (!isVisible() || s_fadeTime <= 0) {
        hide();
        if (Done)
            Done();
        return;
    }
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade = fade;
    fade->setDuration(s_fadeTime);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this, Done] {
        hide();
        setWindowOpacity(1.0);
        if (Done)
            Done();
    });
    // DeleteWhenStopped frees the animation when it ends, and the QPointer m_fade then reads null.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TSplashWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (s_fadeTime <= 0)
        return;
    if (m_fade)
        m_fade->stop();
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade = fade;
    fade->setDuration(s_fadeTime);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TSplashWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The picture passes its double clicks on to the window.
    event->accept();
    // This only hides the window; s_splash still holds it, and HideTimer frees it later.
    FadeOut();
}

void ShowSplash()
{
    CreateSplash(3000);
}

void CreateSplash(quint16 MinTime)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QCoreApplication::closingDown())
        return;
    // An existing splash is dropped at once, without a fade.
    freeSplash(false);
    auto* wnd = new TSplashWnd(LoadSplashPicture());
    s_splash = wnd;
    wnd->SetMinShowTime(MinTime);
    // The window belongs to the application: it goes when the message loop ends.
    QObject::connect(app, &QCoreApplication::aboutToQuit, wnd, [wnd] {
        if (s_splash == wnd)
            freeSplash(false);
    });
}

void RestartSplashTime(QWidget* MainForm)
{
    if (MainForm)
        s_mainForm = MainForm->window();
    if (!s_splash)
        return;
    // Re-applying the stored minimum time makes the deadline count from now.
    s_splash->SetMinShowTime(s_splash->MinShowTime());
    if (s_mainForm) {
        // winId forces native windows, so both window handles exist before the transient parent is
        // set.
        s_splash->winId();
        s_mainForm->winId();
        if (QWindow* own = s_splash->windowHandle())
            own->setTransientParent(s_mainForm->windowHandle());
    }
}

void AllowSplashClose()
{
    s_mayClose = true;
    // The main window is put on the screen after its show event, above the splash; the
    // splash goes back on top once that has happened (also where no window manager
    // keeps it there).
    if (s_splash)
        QTimer::singleShot(0, s_splash.data(), [] {
            if (s_splash && s_splash->isVisible())
                s_splash->raise();
        });
}

void FreeSplash()
{
    freeSplash(true);
}

TSplashWnd* SplashWnd()
{
    return s_splash;
}

void SetSplashFadeTime(int ms)
{
    s_fadeTime = ms;
}

} // namespace foundation
