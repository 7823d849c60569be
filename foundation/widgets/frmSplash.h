#pragma once
// The borderless start-up window. It shows while the modules and the main window are
// created and stays until the main window has been shown (AllowSplashClose) and its
// minimum time has passed since it was last (re)started; the main window's creation
// restarts it (RestartSplashTime). The switch "nosplash" keeps it from being shown; the
// window still exists and is freed the same way. Times are read from platform::Now().
#include "platform/DateTime.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPropertyAnimation;
class QTimer;

namespace foundation {

class TSplashWnd : public QWidget {
    Q_OBJECT
public:
    // Picture: the start-up picture; without one the window shows the application's
    // title. Shows itself unless the command line holds "nosplash".
    explicit TSplashWnd(std::unique_ptr<QImage> picture);
    ~TSplashWnd() override;

    quint16 MinShowTime() const { return FMinTime; }
    // The window may close MinTime ms from now at the earliest; starts HideTimer.
    void SetMinShowTime(quint16 MinTime);
    platform::TDateTime HideTime() const { return FHideTime; }

    // Hides the window, fading it out when it is visible; Done runs once it is hidden.
    void FadeOut(std::function<void()> Done = {});

    QTimer* HideTimer = nullptr;    // every 100 ms: may the window close?
    QLabel* SplashImage = nullptr;  // the picture, at the top left
    QLabel* AppNameL = nullptr;     // the title, when there is no picture
    QLabel* Image3 = nullptr;       // empty, at the bottom right corner

public slots:
    // Frees the window once its time has come and the main window was shown.
    void HideTimerTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<QImage> jpgSplash;
    quint16 FMinTime = 0;
    platform::TDateTime FHideTime = 0;
    QPointer<QPropertyAnimation> m_fade;
};

// The start-up picture: the file "startup.jpg" in the program's folder, else the raw-data
// resource "SPLASH"; nullptr when neither gives a readable JPEG picture.
std::unique_ptr<QImage> LoadSplashPicture();

// CreateSplash with 3000 ms.
void ShowSplash();
// Creates the window (replacing one that exists) with the minimum time MinTime ms,
// unless the application is closing down or has no widgets.
void CreateSplash(quint16 MinTime);
// The minimum time starts anew; MainForm, when given, becomes the window's parent
// window, so that the splash stays in front of it.
void RestartSplashTime(QWidget* MainForm = nullptr);
// The main window was shown: the window may close once its time has passed. Until it
// closes it stays above the main window.
void AllowSplashClose();
// Hides (fading out) and frees the window; it is forgotten at once.
void FreeSplash();
// The window while it exists.
TSplashWnd* SplashWnd();

// Length of the fade in and out, 200 ms unless set; 0 shows and hides at once.
void SetSplashFadeTime(int ms);

} // namespace foundation
