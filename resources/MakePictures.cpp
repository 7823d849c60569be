// Draws the program's pictures into the folder given as the only argument: the start-up
// picture "splash.jpg" (500 by 300) and the logo "logo.png" (200 by 48, transparent).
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
    const QRectF ring = box.adjusted(pen, pen, -pen, -pen);
    const QPointF c = ring.center();
    const qreal r = ring.width() / 2;
    const QColor colours[2] = {kDeepBlue, kGreen};
    for (int i = 0; i < 2; ++i) {
        const qreal start = 100 + 180 * i;   // degrees, counter-clockwise from 3 o'clock
        const qreal span = 140;
        QPainterPath arc;
        arc.arcMoveTo(ring, start);
        arc.arcTo(ring, start, span);
        p.setPen(QPen(colours[i], pen, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        // the head at the arc's end, pointing along the circle
        const qreal a = qDegreesToRadians(start + span);
        const QPointF tip = c + QPointF(r * std::cos(a), -r * std::sin(a));
        const QPointF along(-std::sin(a), -std::cos(a));   // direction of travel
        const QPointF out(std::cos(a), -std::sin(a));
        QPolygonF head;
        head << tip + along * pen * 1.6 << tip + out * pen * 1.4 << tip - out * pen * 1.4;
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawPolygon(head);
    }
    p.restore();
}

QImage splash()
{
    QImage img(500, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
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
    p.fillRect(QRect(0, 286, 500, 14), kDeepBlue);
    p.fillRect(QRect(0, 280, 500, 6), kGreen);
    return img;
}

QImage logo()
{
    QImage img(200, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawEmblem(p, QRectF(2, 2, 44, 44), 5);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kDeepBlue);
    p.drawText(QRect(52, 0, 148, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("AutoGiro"));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    if (!splash().save(dir + QStringLiteral("splash.jpg"), "JPEG", 90)
        || !logo().save(dir + QStringLiteral("logo.png"), "PNG")) {
        std::fprintf(stderr, "could not write the pictures to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
