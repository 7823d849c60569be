/*
 * Replaces a form's font with the desktop font once, when the form is first polished, unless
 * OnFontChange declines. The form's previous font is kept as the designed font, and point sizes of
 * both are compared at the screen's resolution.
 */
#include "foundation/widgets/FntMaster.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace foundation {

namespace {

QFont designFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

double screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 dots per inch when there is no screen.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Points of a font; one sized in pixels is converted at Dpi dots per inch.
int fontPointSize(const QFont& Font, double Dpi)
{
    if (Font.pointSizeF() > 0)
        return int(std::lround(Font.pointSizeF()));
    // 11 pixels at 96 dpi give 11 × 72 / 96 = 8.25, rounded to 8 points.
    return int(std::lround(Font.pixelSize() * 72.0 / Dpi));
}

} // namespace

TFormFontMaster::TFormFontMaster(QObject* Owner)
    : TFormFontMaster(Owner, QFontDatabase::systemFont(QFontDatabase::GeneralFont))
{
}

TFormFontMaster::TFormFontMaster(QObject* Owner, const QFont& DesktopFont)
    : QObject(Owner)
    , FDesktopFont(DesktopFont)
    , FDsgnFont(designFont())
    , FOwner(Owner)
{
    if (auto* form = qobject_cast<QWidget*>(Owner); form && form->isWindow()) {
        // An already polished form gets the font now; otherwise the filter waits for its first
        // polish.
        if (form->testAttribute(Qt::WA_WState_Polished))
            UpdateFont();
        else
            form->installEventFilter(this);
    }
}

bool TFormFontMaster::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FOwner && event->type() == QEvent::Polish) {
        // Removing the filter makes this a one-time change.
        FOwner->removeEventFilter(this);
        UpdateFont();
    }
    return false;
}

int TFormFontMaster::DesktopIconFontSizeDiff() const
{
    const double dpi = screenDpi();
    return fontPointSize(FDesktopFont, dpi) - fontPointSize(FDsgnFont, dpi);
}

void TFormFontMaster::UpdateFont()
{
    bool applyOnForm = true;
    if (OnFontChange)
        OnFontChange(*this, applyOnForm);
    auto* form = qobject_cast<QWidget*>(FOwner);
    if (form && form->isWindow() && applyOnForm) {
        // Taken before setFont so the designed font is the form's own.
        FDsgnFont = form->font();
        form->setFont(FDesktopFont);
    }
}

} // namespace foundation
