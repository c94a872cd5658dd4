/*
 * Paints the main window's pictures in code at run time, so no image files are loaded. Toolbar
 * icons, the start-error icon and the program icon are each drawn with antialiasing on a fresh
 * transparent 32-pixel canvas; the painter is ended and the pixmap is wrapped in a QIcon.
 * parameterIcon and logo paint at whatever size they are given instead. Two shared helpers, one
 * for a page outline and one for a wagon body with two wheels, are reused by the toolbar keys, the
 * parameter picture and the program icon.
 */
#include "shell/ShellIconsUi.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ShellIcons {
namespace {

// Every fixed coordinate in the icon functions below is laid out on this 32 by 32 grid.
constexpr int kSize = 32; // drawn large, scaled down by the toolkit

// The transparent fill is needed because a new QPixmap's contents are undefined, and only the
// drawn shapes should show.
QPixmap canvas()
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Outlines the body in black and fills it with colour, then adds two black wheels a quarter of the
// width in from each end. Each wheel centre sits r below the bottom edge, so the wheel's top just
// touches the body. r is a quarter of the body height but at least 2: a body 14 high gives r = 3,
// and one 8 or 9 high gives r = 2. Callers must leave room below the rectangle for the wheels.
void drawWagon(QPainter& p, const QRect& body, const QColor& colour)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(colour);
    p.drawRect(body);
    p.setBrush(Qt::black);
    const int r = std::max(2, body.height() / 4);
    p.drawEllipse(QPoint(body.left() + body.width() / 4, body.bottom() + r), r, r);
    p.drawEllipse(QPoint(body.right() - body.width() / 4, body.bottom() + r), r, r);
}

// A sheet from (7,3) to (26,29) with its top right corner cut off; the two extra lines draw the
// folded corner as a 6-pixel square.
void drawPage(QPainter& p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.drawPath(page);
    p.drawLine(20, 3, 20, 9);
    p.drawLine(20, 9, 26, 9);
}

} // namespace

// Chooses the drawing by exact, case-sensitive comparison of key. A key that matches no branch
// still returns an icon, made from the empty transparent canvas.
QIcon toolbarIcon(const QString& key)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("exit")) {
        p.setPen(QPen(QColor(110, 70, 30), 2));
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(8, 3, 14, 26);
        p.setPen(QPen(QColor(180, 0, 0), 3));
        p.drawLine(14, 16, 29, 16);
        p.drawLine(24, 11, 29, 16);
        p.drawLine(24, 21, 29, 16);
    } else if (key == QLatin1String("new")) {
        drawPage(p);
        p.setPen(QPen(QColor(230, 170, 0), 2.5));
        p.drawLine(22, 18, 30, 26);
        p.drawLine(30, 18, 22, 26);
    } else if (key == QLatin1String("open")) {
        p.setPen(QPen(QColor(120, 90, 20), 1.5));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(3, 9, 24, 18);
        p.setBrush(QColor(250, 220, 120));
        QPolygon flap({QPoint(6, 14), QPoint(30, 14), QPoint(26, 27), QPoint(3, 27)});
        p.drawPolygon(flap);
    } else if (key == QLatin1String("save")) {
        p.setPen(QPen(QColor(20, 40, 90), 1.5));
        p.setBrush(QColor(50, 90, 170));
        p.drawRect(4, 4, 24, 24);
        p.setBrush(Qt::white);
        p.drawRect(9, 4, 14, 9);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(8, 18, 16, 10);
    } else if (key == QLatin1String("test")) {
        p.setPen(QPen(QColor(40, 40, 40), 3));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(4, 4, 17, 17);
        p.setPen(QPen(QColor(90, 60, 20), 4));
        p.drawLine(19, 19, 28, 28);
    } else if (key == QLatin1String("activity")) {
        p.setPen(QPen(QColor(40, 100, 40), 2));
        p.setBrush(QColor(190, 230, 190));
        p.drawEllipse(3, 3, 26, 26);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(16, 16, 16, 7);
        p.drawLine(16, 16, 23, 19);
    } else if (key == QLatin1String("alias")) {
        drawWagon(p, QRect(2, 6, 12, 8), QColor(160, 40, 30));
        // The second wagon repeats the first colour with alpha 120, so it shows as a faded copy.
        drawWagon(p, QRect(17, 16, 12, 8), QColor(160, 40, 30, 120));
        p.setPen(QPen(QColor(0, 90, 170), 2));
        p.drawLine(10, 24, 16, 18);
    } else if (key == QLatin1String("filter")) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(90, 160, 220));
        QPolygon funnel({QPoint(3, 5), QPoint(29, 5), QPoint(19, 17), QPoint(19, 28), QPoint(13, 24),
                         QPoint(13, 17)});
        p.drawPolygon(funnel);
    } else if (key == QLatin1String("reorder")) {
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(20, 60, 140));
        // Two lines of bold 13-pixel digits, each centred in one half of the canvas height.
        p.drawText(QRect(0, 0, 32, 16), Qt::AlignCenter, QStringLiteral("1 2"));
        p.drawText(QRect(0, 16, 32, 16), Qt::AlignCenter, QStringLiteral("3 4"));
    } else if (key == QLatin1String("paste")) {
        p.setPen(QPen(QColor(110, 70, 30), 1.5));
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(5, 5, 20, 24);
        p.setBrush(Qt::white);
        p.drawRect(11, 11, 17, 19);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(10, 2, 10, 5);
    } else if (key == QLatin1String("delete")) {
        p.setPen(QPen(QColor(200, 0, 0), 4));
        p.drawLine(7, 7, 25, 25);
        p.drawLine(25, 7, 7, 25);
    } else if (key == QLatin1String("multiple")) {
        drawWagon(p, QRect(2, 10, 9, 9), QColor(60, 110, 60));
        drawWagon(p, QRect(12, 10, 9, 9), QColor(60, 110, 60));
        drawWagon(p, QRect(22, 10, 9, 9), QColor(60, 110, 60));
    } else if (key == QLatin1String("random")) {
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(4, 4, 24, 24, 5, 5);
        p.setBrush(Qt::black);
        for (const QPoint pt : {QPoint(10, 10), QPoint(16, 16), QPoint(22, 22), QPoint(22, 10), QPoint(10, 22)})
            p.drawEllipse(pt, 2, 2);
    } else if (key == QLatin1String("3dview")) {
        p.setPen(QPen(QColor(30, 30, 120), 1.5));
        p.setBrush(QColor(120, 160, 230));
        p.drawPolygon(QPolygon({QPoint(4, 10), QPoint(16, 4), QPoint(28, 10), QPoint(16, 16)}));
        p.setBrush(QColor(80, 120, 200));
        p.drawPolygon(QPolygon({QPoint(4, 10), QPoint(16, 16), QPoint(16, 29), QPoint(4, 23)}));
        p.setBrush(QColor(50, 90, 170));
        p.drawPolygon(QPolygon({QPoint(28, 10), QPoint(16, 16), QPoint(16, 29), QPoint(28, 23)}));
    } else if (key == QLatin1String("activitydependencies") || key == QLatin1String("dependencies")) {
        // Both keys draw the same three linked nodes; only the node colour tells them apart.
        const QColor node = key == QLatin1String("dependencies") ? QColor(200, 120, 30) : QColor(40, 130, 60);
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(16, 8, 8, 24);
        p.drawLine(16, 8, 24, 24);
        p.setBrush(node);
        p.drawEllipse(QPoint(16, 7), 5, 5);
        p.drawEllipse(QPoint(8, 25), 5, 5);
        p.drawEllipse(QPoint(24, 25), 5, 5);
    } else if (key == QLatin1String("loose")) {
        drawWagon(p, QRect(2, 12, 12, 9), QColor(60, 90, 160));
        drawWagon(p, QRect(18, 12, 12, 9), QColor(60, 90, 160));
        // The dotted red line bridges the 4-pixel gap between the two wagons, from x 14 to x 18.
        p.setPen(QPen(QColor(200, 0, 0), 2, Qt::DotLine));
        p.drawLine(14, 16, 18, 16);
    }
    // The painter is ended before the pixmap is copied into the icon, so the drawing is complete.
    p.end();
    return QIcon(pixmap);
}

// Draws a wagon over the left two thirds and a slanted spanner line in the right third. For a 32
// by 32 size the body is QRect(2, 5, 17, 16), and the line runs from (23, 29) to (29, 3) with a
// pen 4 wide. highlighted adds a pale yellow background, a lighter body, a blue line and a blue
// border.
QPixmap parameterIcon(bool wagon, bool highlighted, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(highlighted ? QColor(255, 240, 150) : Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = size.height();
    const int w = size.width();
    // Only the wagon flag chooses the body colour: green when set, otherwise the red the program
    // icon also uses.
    const QColor body = wagon ? QColor(60, 110, 60) : QColor(160, 40, 30);
    drawWagon(p, QRect(2, h / 6, w * 2 / 3 - 4, h / 2), highlighted ? body.lighter(130) : body);
    // A small spanner: the parameters can be changed.
    p.setPen(QPen(highlighted ? QColor(0, 70, 170) : QColor(90, 90, 90), std::max(2, h / 8)));
    p.drawLine(w * 2 / 3 + 2, h - 3, w - 3, 3);
    if (highlighted) {
        p.setPen(QPen(QColor(0, 70, 170), 1));
        p.setBrush(Qt::NoBrush);
        // Shrunk by one pixel on the right and bottom; otherwise those two sides of a 1-pixel
        // outline of the full rect would fall outside the pixmap.
        p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    }
    return pixmap;
}

// Fills a rounded rectangle with a horizontal gradient and centres the name on it in white bold
// italic. The text is 70 percent of the height but at least 8 pixels tall, so a height of 20 gives
// 14.
QPixmap logo(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(34, 62, 110));
    g.setColorAt(1, QColor(90, 130, 190));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The half-pixel inset keeps the antialiased edge inside the pixmap.
    p.drawRoundedRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QFont f = p.font();
    f.setBold(true);
    f.setItalic(true);
    f.setPixelSize(std::max(8, size.height() * 7 / 10));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Vantorel"));
    return pixmap;
}

QIcon startErrorsIcon()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(230, 190, 40));
    p.drawPolygon(QPolygon({QPoint(16, 3), QPoint(30, 28), QPoint(2, 28)}));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(16, 11, 16, 20);
    p.drawPoint(16, 24);
    p.end();
    return QIcon(pixmap);
}

QIcon programIcon()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawWagon(p, QRect(3, 8, 26, 14), QColor(160, 40, 30));
    p.end();
    return QIcon(pixmap);
}

} // namespace ShellIcons
