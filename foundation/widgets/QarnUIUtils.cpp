/*
 * Loads PNG pictures from the raw-data resources and places the program's logo in a drawing area's
 * lower right corner. LogoRect and DrawLogo share one lazily loaded logo held in a function-local
 * static. An absent or unreadable logo leaves that static empty, so the next call tries again.
 */
#include "foundation/widgets/QarnUIUtils.h"

#include "foundation/widgets/JpegResource.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace foundation {

namespace {
std::unique_ptr<QImage>& heldLogo()
{
    static std::unique_ptr<QImage> logo;
    return logo;
}
} // namespace

std::unique_ptr<QImage> LoadPngResource(const QString& ResourceName)
{
    QFile file(QString::fromLatin1(kRcDataPrefix) + ResourceName);
    if (ResourceName.isEmpty() || !file.exists())
        return nullptr;
    QImageReader reader(&file, "png");
    // With detection off, only the PNG decoder is tried, so a resource in another format fails the
    // read and raises.
    reader.setAutoDetectImageFormat(false);
    auto image = std::make_unique<QImage>();
    if (!reader.read(image.get()))
        throw platform::Exception(QStringLiteral("PNG error: %1 [%2]").arg(reader.errorString(), ResourceName));
    return image;
}

namespace {
const QImage* logoPicture()
{
    std::unique_ptr<QImage>& logo = heldLogo();
    if (!logo) {
        // Drawing happens while painting: a broken picture must not escape from there.
        try {
            logo = LoadPngResource(QStringLiteral("LOGO"));
        } catch (const platform::Exception&) {
            logo.reset();
        }
    }
    return logo.get();
}
} // namespace

QRect LogoRect(const QRect& Rect, const QPoint& Margin)
{
    const QImage* logo = logoPicture();
    if (!logo)
        return {};
    const int right = Rect.x() + Rect.width();
    const int bottom = Rect.y() + Rect.height();
    // Example: Rect (0,0,800,600), a 200 by 48 logo and Margin (10,10) give the top left corner
    // (585, 537).
    return QRect(QPoint(right - 5 - logo->width() - Margin.x(), bottom - 5 - logo->height() - Margin.y()), logo->size());
}

void DrawLogo(QPainter& Canvas, const QRect& Rect, const QPoint& Margin)
{
    const QRect at = LogoRect(Rect, Margin);
    // A non-empty rectangle means the logo is loaded, so this second call returns the same cached
    // picture.
    if (!at.isEmpty())
        Canvas.drawImage(at.topLeft(), *logoPicture());
}

} // namespace foundation
