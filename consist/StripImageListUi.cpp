/*
 * Draws the strip's unit pictures and button icons with QPainter. A picture key such as WAGINVSEL
 * is looked up in keys(), whose order gives each key its picture number. lookOf splits a unit key
 * into its kind, selected look and turned look, and paintUnit fills the ground colour, scales the
 * painter from the 91 x 45 design box to the target and calls the draw function for that kind.
 * Other keys get a black box, with a pale frame, a dashed frame or a red cross for some of them.
 * picture() and buttonIcon() render into pixmaps at a given screen scale; paintArrow draws
 * straight onto a painter.
 */
#include "consist/StripImageListUi.h"

#include "common/TextSource.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace ImageList1 {

namespace {

// Ground colours: orange behind an unselected unit, pale behind a selected one; the pale one also
// frames EMPSEL.
const QColor kOrangeGround(245, 140, 30);
const QColor kPaleGround(255, 238, 210);
const QColor kInk(18, 18, 18);
const QColor kRail(95, 60, 25);
const QColor kNotFoundText(255, 150, 40);
const QColor kCross(230, 20, 20);
const QColor kButtonInk(30, 30, 30);
const QColor kArrowYellow(255, 230, 0);

enum class Kind { Steam, Diesel, Electric, Carriage, Freight, Tender };

// Filled by lookOf from a key: selected when it ends in SEL, flipped when the part after the
// prefix starts with INV.
struct KeyLook {
    Kind kind;
    bool selected;
    bool flipped;
};

// Everything below is drawn in design units (91 x 45); the painter carries the
// stretch to the target box.
void wheel(QPainter& p, const QPointF& centre, qreal radius, const QColor& ground)
{
    // A black disc with a hub in the ground colour, 0.28 of the radius, so the wheel reads as a
    // rimmed hole.
    p.setBrush(kInk);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(ground);
    p.drawEllipse(centre, radius * 0.28, radius * 0.28);
}

void rail(QPainter& p)
{
    // A thin band across the full design width under the wheels.
    p.fillRect(QRectF(0, 42.6, kDesignWidth, 1.2), kRail);
}

// Thin openings (windows, plank joints) cut into a black body by painting the ground.
void cut(QPainter& p, const QRectF& r, const QColor& ground)
{
    // Only works after the body it cuts into has been painted; painted first, the body would cover
    // it.
    p.fillRect(r, ground);
}

void drawSteam(QPainter& p, const QColor& ground)
{
    // Faces left: smokebox and chimney between x 11.5 and 23, cab at the right from x 66.
    p.setBrush(kInk);
    p.drawRect(QRectF(8, 29, 78, 3));                       // running board
    p.drawRoundedRect(QRectF(22, 15, 45, 13), 3, 3);        // boiler
    p.drawRoundedRect(QRectF(11.5, 13.5, 12, 16), 2.5, 2.5); // smokebox
    p.drawPolygon(QPolygonF({{15, 6.5}, {21, 6.5}, {20, 14}, {16, 14}})); // chimney
    p.drawRect(QRectF(14, 5, 8, 2));
    p.drawRoundedRect(QRectF(38, 10, 8, 8), 3, 3);          // dome
    p.drawRect(QRectF(53, 11.5, 3, 4));                     // safety valve
    p.drawRect(QRectF(66, 9, 18, 21));                      // cab
    p.drawRect(QRectF(64, 7, 22, 2.6));                     // cab roof
    p.drawRect(QRectF(13, 26, 10, 7));                      // cylinder
    p.drawRect(QRectF(6, 27, 5, 4));                        // buffer beam
    p.drawRect(QRectF(3.5, 27.8, 2.5, 2.4));                // buffer
    cut(p, QRectF(70, 12, 9.5, 7), ground);                 // cab window
    for (qreal x : {36.0, 50.0, 64.0})
        wheel(p, {x, 35.5}, 6, ground);
    wheel(p, {20, 38.5}, 3.6, ground);
    wheel(p, {79, 38.5}, 3.6, ground);
    // The coupling rod is a line in the ground colour across the driving wheels from x 36 to 64;
    // NoPen comes back afterwards because every other shape here is fill only.
    p.setPen(QPen(ground, 1.1));
    p.drawLine(QPointF(36, 37), QPointF(64, 37));           // coupling rod
    p.setPen(Qt::NoPen);
}

void bogie(QPainter& p, qreal left, qreal width, qreal wheelRadius, const QColor& ground)
{
    p.setBrush(kInk);
    // A bar with two wheels inset one unit plus the radius from its ends: left 9, width 22 and
    // radius 4.1 put them at x 14.1 and 25.9.
    p.drawRect(QRectF(left, 33.5, width, 2.5));
    wheel(p, {left + wheelRadius + 1, 38.8}, wheelRadius, ground);
    wheel(p, {left + width - wheelRadius - 1, 38.8}, wheelRadius, ground);
}

void drawDiesel(QPainter& p, const QColor& ground)
{
    p.setBrush(kInk);
    p.drawRect(QRectF(3, 30.5, 85, 3));                     // frame
    p.drawRoundedRect(QRectF(3.5, 17, 8, 14), 2, 2);        // short nose
    p.drawRoundedRect(QRectF(9, 9, 17, 22), 2, 2);          // cab
    p.drawRect(QRectF(13, 7, 6, 2.2));                      // horn
    p.drawRoundedRect(QRectF(25, 13.5, 59, 17.5), 2, 2);    // long hood
    p.drawRoundedRect(QRectF(34, 33, 22, 5), 1.5, 1.5);     // fuel tank
    cut(p, QRectF(12.5, 12, 10, 7), ground);                // cab window
    // Eight louvres, at x 31, 37, ... 73; 79 fails the bound.
    for (qreal x = 31; x < 79; x += 6)
        cut(p, QRectF(x, 17.5, 1.8, 9), ground);           // louvres
    bogie(p, 9, 22, 4.1, ground);
    bogie(p, 60, 22, 4.1, ground);
}

void drawElectric(QPainter& p, const QColor& ground)
{
    // Sloped cab front and the raised pantograph at the rear show which way it faces.
    p.setBrush(kInk);
    p.drawRect(QRectF(3, 30.5, 84, 3));                     // frame
    // Body outline with the sloped cab front at the left end.
    p.drawPolygon(QPolygonF({{4, 31}, {4, 21}, {13, 12}, {85, 12}, {85, 31}}));
    p.drawRect(QRectF(58, 10, 20, 2.2));                    // pantograph base
    p.setBrush(Qt::NoBrush);
    // Round caps and joins keep the thin pantograph arms from ending in square stubs.
    p.setPen(QPen(kInk, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{61, 10}, {72, 5.5}, {63, 2}}));
    p.drawLine(QPointF(58, 2), QPointF(69, 2));
    p.setPen(Qt::NoPen);
    // From here the ground brush cuts windscreen, lamp and windows out of the black body.
    p.setBrush(ground);
    p.drawPolygon(QPolygonF({{7, 20.5}, {13.5, 14.5}, {18, 14.5}, {18, 20.5}})); // windscreen
    p.drawEllipse(QPointF(7.5, 26), 1.6, 1.6);              // head lamp
    for (qreal x : {26.0, 35.0, 53.0, 62.0, 71.0})
        cut(p, QRectF(x, 16, 5.5, 5), ground);             // side windows
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ground, 0.9));
    p.drawRect(QRectF(43, 15.5, 6.5, 13));                  // door
    p.drawRect(QRectF(80, 15.5, 3.5, 13));                  // rear door
    p.setPen(Qt::NoPen);
    bogie(p, 9, 22, 4.1, ground);
    bogie(p, 60, 22, 4.1, ground);
}

void drawCarriage(QPainter& p, const QColor& ground)
{
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(3.5, 10, 84, 21.5), 4, 4);     // body and roof
    p.drawRect(QRectF(6, 31, 79, 2.2));                     // underframe
    // Eight windows from x 12.5 to 78.3, between the two end doors.
    for (int k = 0; k < 8; ++k)
        cut(p, QRectF(12.5 + 8.6 * k, 14.5, 5.6, 6.5), ground); // windows
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ground, 0.9));
    p.drawRect(QRectF(6.5, 14, 3.6, 14));                   // doors at both ends
    p.drawRect(QRectF(81, 14, 3.6, 14));
    p.setPen(Qt::NoPen);
    for (qreal left : {8.0, 66.0}) {
        p.setBrush(kInk);
        p.drawRect(QRectF(left, 33, 17, 2));
        wheel(p, {left + 4, 37.8}, 3.6, ground);
        wheel(p, {left + 13, 37.8}, 3.6, ground);
    }
}

void drawFreight(QPainter& p, const QColor& ground)
{
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(8, 8, 75, 3.2), 1.2, 1.2);     // roof
    p.drawRect(QRectF(10, 10, 71, 21));                     // box
    p.drawRect(QRectF(7.5, 31, 76, 2.2));                   // underframe
    p.drawRect(QRectF(4.5, 29.8, 3, 2.4));                  // buffers
    p.drawRect(QRectF(83.5, 29.8, 3, 2.4));
    // Plank joints: three left of the door (16.5, 23, 29.5) and four right of it (58 to 77.5).
    for (qreal x = 16.5; x < 36; x += 6.5)
        cut(p, QRectF(x, 12.5, 0.9, 16.5), ground);        // planks
    for (qreal x = 58; x < 78; x += 6.5)
        cut(p, QRectF(x, 12.5, 0.9, 16.5), ground);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ground, 1.0));
    const QRectF door(38.5, 12.5, 14, 16.5);                // sliding door with brace
    p.drawRect(door);
    p.drawLine(door.topLeft(), door.bottomRight());
    p.drawLine(door.bottomLeft(), door.topRight());
    p.setPen(Qt::NoPen);
    wheel(p, {24, 37.5}, 5, ground);
    wheel(p, {67, 37.5}, 5, ground);
}

void drawTender(QPainter& p, const QColor& ground)
{
    p.setBrush(kInk);
    // The coal heap's uneven top, closed below by the tank drawn next.
    p.drawPolygon(QPolygonF({{14, 17}, {19, 12.5}, {27, 10.5}, {36, 12.5}, {46, 10}, {56, 12},
                             {64, 10.5}, {72, 14}, {76, 17}}));          // coal
    p.drawRect(QRectF(12, 17, 66, 14));                     // tank
    p.drawRect(QRectF(9.5, 31, 71, 2.2));                   // frame
    // The rim cut lies just inside the tank top, parting it from the coal.
    cut(p, QRectF(12, 17.6, 66, 1), ground);               // rim of the coal space
    cut(p, QRectF(16, 22, 58, 0.8), ground);               // tank panel
    cut(p, QRectF(16, 22, 0.8, 6), ground);
    cut(p, QRectF(73.2, 22, 0.8, 6), ground);
    for (qreal x : {24.0, 45.0, 66.0})
        wheel(p, {x, 37.8}, 4.6, ground);
}

// The arrow above a turned-round wagon: its body is the same either way round.
void flipArrow(QPainter& p)
{
    p.setBrush(kInk);
    p.drawRect(QRectF(33, 3.6, 22, 1.8));
    // Head at the right; only paintUnit calls this, for units it does not mirror, so the arrow
    // always points right.
    p.drawPolygon(QPolygonF({{54, 1}, {61, 4.5}, {54, 8}}));
}

bool lookOf(const QString& key, KeyLook& look)
{
    // A key matches when it starts with one of these prefixes and the rest is empty, SEL, INV or
    // INVSEL; ENGSELINV, EMP, DEL and NOTFOUND all give false.
    static const struct {
        const char* base;
        Kind kind;
    } bases[] = {{"ENG", Kind::Steam},     {"DSL", Kind::Diesel},  {"ELE", Kind::Electric},
                 {"CAR", Kind::Carriage},  {"WAG", Kind::Freight}, {"TEN", Kind::Tender}};
    for (const auto& b : bases) {
        const QString base = QString::fromLatin1(b.base);
        if (!key.startsWith(base))
            continue;
        // mid(3) relies on every prefix being three letters long.
        const QString rest = key.mid(3);
        if (rest.isEmpty() || rest == QLatin1String("SEL") || rest == QLatin1String("INV")
            || rest == QLatin1String("INVSEL")) {
            look = {b.kind, rest.endsWith(QLatin1String("SEL")), rest.startsWith(QLatin1String("INV"))};
            return true;
        }
    }
    return false;
}

void paintUnit(QPainter& p, const QRectF& target, const KeyLook& look)
{
    // The ground is filled in target units before the transform, so it covers the whole box
    // whatever the scaling.
    const QColor ground = look.selected ? kPaleGround : kOrangeGround;
    p.fillRect(target, ground);
    p.save();
    p.translate(target.topLeft());
    // x and y scale separately, so a box not in the 91 to 45 proportion stretches the drawing.
    p.scale(target.width() / kDesignWidth, target.height() / kDesignHeight);
    p.setPen(Qt::NoPen);
    rail(p);
    const bool engine =
        look.kind == Kind::Steam || look.kind == Kind::Diesel || look.kind == Kind::Electric;
    if (look.flipped && engine) {
        // An engine shows which way it faces, so a turned engine is its mirror image.
        p.translate(kDesignWidth, 0);
        p.scale(-1, 1);
    }
    switch (look.kind) {
    case Kind::Steam: drawSteam(p, ground); break;
    case Kind::Diesel: drawDiesel(p, ground); break;
    case Kind::Electric: drawElectric(p, ground); break;
    case Kind::Carriage: drawCarriage(p, ground); break;
    case Kind::Freight: drawFreight(p, ground); break;
    case Kind::Tender: drawTender(p, ground); break;
    }
    // Drawn last and unmirrored, on top of the body.
    if (look.flipped && !engine)
        flipArrow(p);
    p.restore();
}

} // namespace

const QStringList& keys()
{
    // The order fixes each key's picture number, 1 for ENG to 28 for DEL; moving an entry
    // renumbers the ones after it.
    static const QStringList list{
        QStringLiteral("ENG"),      QStringLiteral("ENGSEL"),    QStringLiteral("ENGINV"),
        QStringLiteral("ENGINVSEL"), QStringLiteral("CAR"),      QStringLiteral("CARSEL"),
        QStringLiteral("CARINV"),   QStringLiteral("CARINVSEL"), QStringLiteral("WAG"),
        QStringLiteral("WAGSEL"),   QStringLiteral("WAGINV"),    QStringLiteral("WAGINVSEL"),
        QStringLiteral("TEN"),      QStringLiteral("TENSEL"),    QStringLiteral("TENINV"),
        QStringLiteral("TENINVSEL"), QStringLiteral("EMP"),      QStringLiteral("EMPSEL"),
        QStringLiteral("NOTFOUND"), QStringLiteral("DSL"),       QStringLiteral("DSLSEL"),
        QStringLiteral("DSLINV"),   QStringLiteral("DSLINVSEL"), QStringLiteral("ELE"),
        QStringLiteral("ELESEL"),   QStringLiteral("ELEINV"),    QStringLiteral("ELEINVSEL"),
        QStringLiteral("DEL")};
    return list;
}

int pictureNumber(const QString& key)
{
    // indexOf is letter-case sensitive and gives -1 for an unknown key, so such a key gets 0.
    return int(keys().indexOf(key)) + 1;
}

void paint(QPainter& p, const QRectF& target, const QString& key)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The clip keeps strokes and fills inside the target box.
    p.setClipRect(target);
    KeyLook look{};
    const int number = pictureNumber(key);
    // Both tests are needed: EMP, EMPSEL, NOTFOUND and DEL have numbers but no unit look, so they
    // take the branch below.
    if (number > 0 && lookOf(key, look)) {
        paintUnit(p, target, look);
    } else {
        // Every key without a unit look starts as a black box; EMP and unknown keys get nothing
        // more.
        p.fillRect(target, kInk);
        // One design unit in target pixels, taken from the height only, so frame and cross widths
        // follow the box height: a 45-pixel-high box gives 1.
        const qreal unit = target.height() / kDesignHeight;
        if (key == QLatin1String("EMPSEL")) {
            p.setPen(QPen(kPaleGround, 2.2 * unit));
            p.setBrush(Qt::NoBrush);
            p.drawRect(target.adjusted(2.5 * unit, 2.5 * unit, -2.5 * unit, -2.5 * unit));
        } else if (key == QLatin1String("NOTFOUND")) {
            p.setPen(QPen(kNotFoundText, 1.2 * unit, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(target.adjusted(3 * unit, 3 * unit, -3 * unit, -3 * unit));
            // The light edition's text table has no words for this picture: there the
            // dashed frame alone marks it.
            if (!textsFromTable()) {
                QFont font(QStringLiteral("Arial"));
                font.setBold(true);
                font.setPixelSize(qMax(1, int(target.height() * 0.25)));
                p.setFont(font);
                p.setPen(kNotFoundText);
                p.drawText(target, Qt::AlignCenter, QStringLiteral("unit\nnot found"));
            }
        } else if (key == QLatin1String("DEL")) {
            p.setPen(QPen(kCross, 3.2 * unit, Qt::SolidLine, Qt::RoundCap));
            // Cross inset 6 units from the sides and 5 from top and bottom.
            const QRectF inner = target.adjusted(6 * unit, 5 * unit, -6 * unit, -5 * unit);
            p.drawLine(inner.topLeft(), inner.bottomRight());
            p.drawLine(inner.bottomLeft(), inner.topRight());
        }
    }
    p.restore();
}

QPixmap picture(const QString& key, const QSize& size, qreal devicePixelRatio)
{
    // The pixmap has size times the scale in device pixels while painting uses the logical size,
    // so the picture fills it at any scale.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)), key);
    return pixmap;
}

void paintArrow(QPainter& p, const QRectF& target, bool pointsRight)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(target.center());
    // Drawn about the centre pointing right; scale(-1, 1) mirrors it to point left.
    if (!pointsRight)
        p.scale(-1, 1);
    // Proportions come from the target: a 50 by 30 box gives width 40, height 18, a shaft 6.48
    // thick and a head 16.8 long.
    const qreal w = target.width() * 0.8;
    const qreal h = target.height() * 0.6;
    const qreal shaft = h * 0.36;
    const qreal head = w * 0.42;
    QPolygonF arrow({{-w / 2, -shaft / 2}, {w / 2 - head, -shaft / 2}, {w / 2 - head, -h / 2},
                     {w / 2, 0}, {w / 2 - head, h / 2}, {w / 2 - head, shaft / 2},
                     {-w / 2, shaft / 2}});
    // The outline width grows with the box height but stays at least one.
    p.setPen(QPen(QColor(120, 100, 0), qMax(1.0, target.height() / 40)));
    p.setBrush(kArrowYellow);
    p.drawPolygon(arrow);
    p.restore();
}

namespace {

QPixmap buttonPixmap(ButtonPicture which, const QSize& size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = size.width();
    const qreal h = size.height();
    // The origin moves to the middle so the mirror below turns the picture about its centre.
    p.translate(w / 2, h / 2);
    const bool right = which == ButtonPicture::ShiftRight || which == ButtonPicture::Next
        || which == ButtonPicture::End;
    if (right)
        p.scale(-1, 1); // every picture is drawn pointing left, then mirrored
    // Half the smaller side, less 15 per cent: a 24 by 24 icon gives s = 10.2.
    const qreal s = qMin(w, h) / 2 * 0.85;
    p.setPen(Qt::NoPen);
    p.setBrush(kButtonInk);
    // A triangle pointing left, its tip at tipX and its base 1.1 s to the right.
    auto triangle = [&p, s](qreal tipX) {
        p.drawPolygon(QPolygonF({{tipX, 0}, {tipX + s * 1.1, -s * 0.8}, {tipX + s * 1.1, s * 0.8}}));
    };
    switch (which) {
    case ButtonPicture::Home:
    case ButtonPicture::End:
        // A bar at the far left with a triangle pointing at it; End is the mirror image.
        p.drawRect(QRectF(-s * 0.95, -s * 0.8, s * 0.28, s * 1.6));
        triangle(-s * 0.55);
        break;
    case ButtonPicture::Previous:
    case ButtonPicture::Next:
        triangle(-s * 1.2);
        triangle(-s * 0.1);
        break;
    case ButtonPicture::ShiftLeft:
    case ButtonPicture::ShiftRight: {
        // A unit moving towards an empty place.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kButtonInk, qMax(1.0, s * 0.12), Qt::DashLine));
        // Dashed empty place at the left, an arrow pointing to it, a filled unit at the right.
        p.drawRect(QRectF(-s * 1.6, -s * 0.55, s * 0.9, s * 1.1));
        p.setPen(Qt::NoPen);
        p.setBrush(kButtonInk);
        p.drawPolygon(QPolygonF({{-s * 0.5, 0}, {0, -s * 0.55}, {0, s * 0.55}}));
        p.drawRect(QRectF(0, -s * 0.18, s * 0.5, s * 0.36));
        p.drawRect(QRectF(s * 0.65, -s * 0.55, s * 0.95, s * 1.1));
        break;
    }
    }
    // The painter is ended before the pixmap is returned, so all drawing is finished in it.
    p.end();
    return pixmap;
}

} // namespace

QIcon buttonIcon(ButtonPicture which, const QSize& size, qreal devicePixelRatio)
{
    // Drawn for the usual screen scales, so the icon stays sharp when the window moves
    // to another screen.
    QIcon icon;
    // The window's own scale is added last, also when it equals one of the listed ones.
    for (qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0, devicePixelRatio})
        icon.addPixmap(buttonPixmap(which, size, ratio));
    return icon;
}

} // namespace ImageList1
