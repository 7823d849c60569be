#pragma once
// The program's logo: the raw-data resource "LOGO" (a PNG picture of 200 by 48 pixels),
// drawn into the lower right corner of a drawing area.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

class QPainter;

namespace foundation {

// The PNG picture held by the raw-data resource ResourceName (":/rcdata/<name>"), owned
// by the caller; nullptr when there is no such resource. Raises platform::Exception
// when the resource is no PNG picture.
std::unique_ptr<QImage> LoadPngResource(const QString& ResourceName);

// Draws the logo with its top left corner at (right - 5 - width - Margin.x,
// bottom - 5 - height - Margin.y), right and bottom being the outer edges of Rect
// (x + width, y + height). The logo is loaded on the first call and kept; without a
// readable logo nothing is drawn and the next call tries again.
void DrawLogo(QPainter& Canvas, const QRect& Rect, const QPoint& Margin);
// Where DrawLogo draws the logo; empty without a readable logo.
QRect LogoRect(const QRect& Rect, const QPoint& Margin);

} // namespace foundation
