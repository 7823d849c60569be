// Draws the program's pictures into the folder given as the only argument: the start-up
// picture "splash.jpg" (500 by 300), the logo "logo.png" (200 by 48, transparent) and the
// ten pictures of the main window's shortcut tiles "shortcut-<n>.png" (96 by 96,
// transparent), n being the picture's index.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <cstdio>

namespace {

const QColor kDeepBlue(0x12, 0x3f, 0x7a);
const QColor kGreen(0x2e, 0x9e, 0x5b);

// Two arrows chasing each other round a circle: money that comes back every period.
void drawEmblem(QPainter& p, const QRectF& box, qreal pen)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The ring is inset by the pen width so that the stroke, half a pen on each side of the path,
    // stays inside the box.
    const QRectF ring = box.adjusted(pen, pen, -pen, -pen);
    const QPointF c = ring.center();
    const qreal r = ring.width() / 2;
    const QColor colours[2] = {kDeepBlue, kGreen};
    for (int i = 0; i < 2; ++i) {
        // The two arcs run 100 to 240 and 280 to 420 (that is, 60) degrees, leaving 40-degree gaps
        // at 60 to 100 and 240 to 280 for the heads to point into.
        const qreal start = 100 + 180 * i;   // degrees, counter-clockwise from 3 o'clock
        const qreal span = 140;
        QPainterPath arc;
        arc.arcMoveTo(ring, start);
        arc.arcTo(ring, start, span);
        // A flat cap ends the stroke exactly at the tip where the head is drawn.
        p.setPen(QPen(colours[i], pen, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        // the head at the arc's end, pointing along the circle
        const qreal a = qDegreesToRadians(start + span);
        // Qt's y axis points down, so the sine is negated to place the point counter-clockwise on
        // screen.
        const QPointF tip = c + QPointF(r * std::cos(a), -r * std::sin(a));
        // The derivative of the tip's position with respect to the angle, that is, the way a
        // positive-span arc travels; out is the radial unit vector.
        const QPointF along(-std::sin(a), -std::cos(a));   // direction of travel
        const QPointF out(std::cos(a), -std::sin(a));
        QPolygonF head;
        // The head reaches 1.6 pens ahead of the tip and 1.4 pens to each side of it, so its base,
        // 2.8 pens wide, is wider than the stroke.
        head << tip + along * pen * 1.6 << tip + out * pen * 1.4 << tip - out * pen * 1.4;
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawPolygon(head);
    }
    p.restore();
}

QImage splash()
{
    // No alpha channel, since the picture is saved as JPEG; the white fill is the ground under the
    // band.
    QImage img(500, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The gradient runs over the same 120 pixels as the band it fills, light blue at the top
    // fading to white.
    QLinearGradient band(0, 0, 0, 120);
    band.setColorAt(0, QColor(0xdd, 0xe9, 0xf7));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, 500, 120), band);
    drawEmblem(p, QRectF(40, 80, 120, 120), 12);
    p.setPen(kDeepBlue);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(180, 95, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("AutoGiro"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(0x44, 0x44, 0x44));
    p.drawText(QRect(182, 155, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Betalningar med autogiro"));
    // Two stripes close the bottom edge: green from 280 to 286 and deep blue from 286 to 300.
    p.fillRect(QRect(0, 286, 500, 14), kDeepBlue);
    p.fillRect(QRect(0, 280, 500, 6), kGreen);
    return img;
}

QImage logo()
{
    // Premultiplied ARGB filled transparent, so the saved PNG keeps only the emblem and the text.
    QImage img(200, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The 44-pixel emblem with a 2-pixel margin fills the 48-pixel height, and the text starts at
    // 52, just right of it.
    drawEmblem(p, QRectF(2, 2, 44, 44), 5);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kDeepBlue);
    p.drawText(QRect(52, 0, 148, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("AutoGiro"));
    return img;
}


// --- Shortcut tiles: 96 by 96 on a transparent ground ---------------------------------

const QColor kPaper(0xfb, 0xfc, 0xfe);
const QColor kInk(0x5a, 0x6b, 0x80);
const QColor kAmber(0xf2, 0xb1, 0x34);
const QColor kRed(0xc6, 0x28, 0x28);

// Every tile starts from this 96 by 96 transparent canvas.
QImage tileCanvas()
{
    QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A sheet of paper with a folded corner and a few lines of text.
void drawSheet(QPainter& p, const QRectF& r, int lines = 4)
{
    p.save();
    // The fold is 28% of the width: the outline cuts the top-right corner diagonally and the
    // corner triangle is drawn over it in light blue.
    const qreal fold = r.width() * 0.28;
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(kDeepBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xdd, 0xe9, 0xf7));
    p.drawPath(corner);
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    const qreal left = r.left() + r.width() * 0.18;
    for (int i = 0; i < lines; ++i) {
        // Lines start 8 pixels below the fold and lie 9 apart, stopping when one would come within
        // 6 pixels of the bottom. For the sheet 14,6,54,72: fold 15.12, lines at about 29, 38, 47,
        // 56 and 65, all above the 72 limit.
        const qreal y = r.top() + fold + 8 + i * 9;
        if (y > r.bottom() - 6)
            break;
        // Odd lines end further from the right edge (35% against 18% of the width), so the lines
        // alternate in length.
        const qreal right = r.right() - r.width() * (i % 2 ? 0.35 : 0.18);
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
    p.restore();
}

// A filled round badge with a white sign drawn by sign().
template <class Sign>
void drawBadge(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour, Sign sign)
{
    p.save();
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
    // The sign's pen scales with the badge: radius 20 gives a 6.25-pixel stroke, drawn with no
    // brush.
    p.setPen(QPen(Qt::white, radius / 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p, centre, radius);
    p.restore();
}

void checkSign(QPainter& p, const QPointF& c, qreal r)
{
    QPolygonF tick;
    tick << c + QPointF(-r * 0.45, 0) << c + QPointF(-r * 0.1, r * 0.38) << c + QPointF(r * 0.5, -r * 0.35);
    p.drawPolyline(tick);
}

void questionSign(QPainter& p, const QPointF& c, qreal r)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(r * 1.5));
    f.setBold(true);
    p.setFont(f);
    // The question mark is text, so it sets its own plain white pen; its font is 1.5 radii high,
    // 30 pixels for radius 20.
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("?"));
}

// An arrow from a to b with a solid head.
void drawArrow(QPainter& p, const QPointF& a, const QPointF& b, const QColor& colour, qreal width)
{
    p.save();
    const QPointF d = b - a;
    const qreal len = std::hypot(d.x(), d.y());
    // a and b must lie apart: their distance is the divisor of the unit vector.
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    // The shaft stops 2.2 widths short of b with a flat cap, where the head begins; with width 6
    // the head is 13.2 long and 19.2 wide.
    const QPointF base = b - u * width * 2.2;
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, base);
    QPolygonF head;
    head << b << base + n * width * 1.6 << base - n * width * 1.6;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
    p.restore();
}

void drawGlobe(QPainter& p, const QPointF& c, qreal r)
{
    p.save();
    p.setPen(QPen(kDeepBlue, 2.5));
    p.setBrush(QColor(0xdd, 0xe9, 0xf7));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
    p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    const qreal y = r * 0.5;
    // The two parallels lie half a radius from the equator and reach the circle: for radius 38, y
    // is 19 and x about 32.9.
    const qreal x = std::sqrt(r * r - y * y);
    p.drawLine(c + QPointF(-x, -y), c + QPointF(x, -y));
    p.drawLine(c + QPointF(-x, y), c + QPointF(x, y));
    p.restore();
}

void drawCoins(QPainter& p, const QPointF& bottomCentre, int count)
{
    p.save();
    p.setPen(QPen(QColor(0x9a, 0x6a, 0x0a), 2));
    for (int i = 0; i < count; ++i) {
        // Each coin is 12 high and sits 8 above the one below, overlapping by 4; drawn bottom
        // first, the upper coins cover the lower. Four coins at 66,90 reach up to y 54, just below
        // the arrow's tip at 52.
        const QRectF coin(bottomCentre.x() - 18, bottomCentre.y() - 12 - i * 8, 36, 12);
        p.setBrush(kAmber);
        p.drawEllipse(coin);
    }
    p.restore();
}

void drawScreen(QPainter& p, const QRectF& r)
{
    p.save();
    p.setPen(QPen(kDeepBlue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xdd, 0xe9, 0xf7));
    p.drawRoundedRect(r, 4, 4);
    // A stand 8 pixels down from the screen's bottom centre, and a 28-pixel foot one pixel below
    // its end.
    p.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.bottom() + 8));
    p.drawLine(QPointF(r.center().x() - 14, r.bottom() + 9), QPointF(r.center().x() + 14, r.bottom() + 9));
    p.restore();
}

// In index order: "Autogirounderlag", "Inbetalningar", "Medgivande_fraga", "Medgivande_svar",
// "Bankens hemsida", "Medgivande via hemsida", "BGC", "Filmapp", "Medgivanden via inetbank",
// "Manual PDF".
QImage shortcutPicture(int index)
{
    QImage img = tileCanvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Shapes drawn later cover earlier ones: the emblem of tile 0 overlaps the sheet's lower
    // corner, and the front of the folder in tile 7 hides the lower part of the sheet. An index
    // with no case gives the transparent canvas unchanged.
    switch (index) {
    case 0:   // payment orders from invoices
        drawSheet(p, QRectF(14, 6, 54, 72), 5);
        drawEmblem(p, QRectF(50, 50, 42, 42), 6);
        break;
    case 1:   // payments coming in
        drawSheet(p, QRectF(8, 6, 48, 62), 4);
        drawCoins(p, QPointF(66, 90), 4);
        drawArrow(p, QPointF(66, 8), QPointF(66, 52), kGreen, 6);
        break;
    case 2:   // mandate requested
        drawSheet(p, QRectF(12, 6, 54, 74), 5);
        drawBadge(p, QPointF(68, 68), 20, kDeepBlue, questionSign);
        break;
    case 3:   // mandate answered
        drawSheet(p, QRectF(12, 6, 54, 74), 5);
        drawBadge(p, QPointF(68, 68), 20, kGreen, checkSign);
        break;
    case 4:   // the bank's web site
        drawGlobe(p, QPointF(48, 48), 38);
        break;
    case 5:   // mandates from the web site
        drawGlobe(p, QPointF(36, 36), 28);
        drawSheet(p, QRectF(46, 34, 40, 56), 4);
        break;
    case 6: { // Bankgirot
        p.setPen(Qt::NoPen);
        p.setBrush(kDeepBlue);
        p.drawRoundedRect(QRectF(6, 18, 84, 60), 12, 12);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(6, 18, 84, 60), Qt::AlignCenter, QStringLiteral("BGC"));
        p.fillRect(QRectF(18, 68, 60, 4), kGreen);
        break;
    }
    case 7: { // the folder of bank files
        QPainterPath back;
        back.moveTo(8, 22);
        back.lineTo(36, 22);
        back.lineTo(44, 30);
        back.lineTo(88, 30);
        back.lineTo(88, 80);
        back.lineTo(8, 80);
        back.closeSubpath();
        p.setPen(QPen(QColor(0x9a, 0x6a, 0x0a), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xe0, 0x9c, 0x1c));
        p.drawPath(back);
        drawSheet(p, QRectF(22, 14, 44, 50), 3);
        QPainterPath front;
        front.moveTo(8, 40);
        front.lineTo(88, 40);
        front.lineTo(84, 80);
        front.lineTo(12, 80);
        front.closeSubpath();
        p.setBrush(kAmber);
        p.drawPath(front);
        break;
    }
    case 8:   // mandates through the internet bank
        drawScreen(p, QRectF(6, 10, 62, 48));
        drawSheet(p, QRectF(52, 30, 38, 52), 3);
        drawBadge(p, QPointF(74, 76), 14, kGreen, checkSign);
        break;
    case 9: { // the user manual
        drawSheet(p, QRectF(14, 6, 60, 82), 6);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(30, 56, 58, 26), 5, 5);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(30, 56, 58, 26), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    }
    return img;
}

// Must match the cases of shortcutPicture; the files are numbered 0 to 9 by this count.
constexpr int kShortcutPictures = 10;

} // namespace

int main(int argc, char** argv)
{
    // Drawing text on a QImage needs a QGuiApplication, even though no window is shown.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        // Exit code 2 for wrong usage, 1 when a picture cannot be written.
        return 2;
    }
    // The folder name is decoded with the local 8-bit encoding, and a slash is appended before
    // each file name.
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The splash is saved as JPEG at quality 90; if it fails, the logo is not attempted.
    if (!splash().save(dir + QStringLiteral("splash.jpg"), "JPEG", 90)
        || !logo().save(dir + QStringLiteral("logo.png"), "PNG")) {
        std::fprintf(stderr, "could not write the pictures to %s\n", argv[1]);
        return 1;
    }
    // Stops at the first tile that cannot be saved; the tiles already written stay in the folder.
    for (int i = 0; i < kShortcutPictures; ++i)
        if (!shortcutPicture(i).save(dir + QStringLiteral("shortcut-%1.png").arg(i), "PNG")) {
            std::fprintf(stderr, "could not write the shortcut pictures to %s\n", argv[1]);
            return 1;
        }
    return 0;
}
