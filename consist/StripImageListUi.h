#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

// The strip's keyed pictures: every slot state key has its own drawing, painted
// as vector shapes so it stays sharp at any screen scale. Pictures are drawn on a
// 91 x 45 design grid and stretched to whatever box shows them.
namespace ImageList1 {

inline constexpr int kDesignWidth = 91;
inline constexpr int kDesignHeight = 45;
inline constexpr int kEmptyPicture = 17; // "EMP"

// The 28 keys in picture order: keys()[n - 1] is picture n.
const QStringList& keys();
// Picture number 1..28 of a key (compared exactly); 0 when the key is not one of them.
int pictureNumber(const QString& key);

// Paints the picture of key into target, stretched; a key that is not one of the
// 28 paints the empty picture.
void paint(QPainter& painter, const QRectF& target, const QString& key);
// The same as a pixmap of size (device-independent pixels) for the given pixel ratio.
QPixmap picture(const QString& key, const QSize& size, qreal devicePixelRatio = 1.0);

// The arrows beside the strip (imgLeft, imgRight).
void paintArrow(QPainter& painter, const QRectF& target, bool pointsRight);

// The pictures of the six buttons under the strip.
enum class ButtonPicture { Home, Previous, ShiftLeft, ShiftRight, Next, End };
QIcon buttonIcon(ButtonPicture which, const QSize& size, qreal devicePixelRatio = 1.0);

} // namespace ImageList1
