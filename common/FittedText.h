#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QFontMetrics;
class QLabel;
class QPushButton;
class QWidget;

// Texts that must stay whole in a control of fixed size: a translation or a large
// screen font may need more room than the window's design gives.
namespace FittedText {

// The room a single line of text needs, rounded up to whole pixels.
QSize lineSize(const QFontMetrics& metrics, const QString& text);

// Text on one line of width, ending in an ellipsis where it is longer: what is drawn fits
// whole, also where the font's letters reach past their advance.
QString elided(const QString& text, const QFontMetrics& metrics, int width);

// Below this a text is no longer comfortable to read at 100 %; where a text would
// need less, its control gets more room instead.
inline constexpr qreal kSmallestPoints = 8.0;

// The design font, or the largest smaller one (in half points, not below minPoints)
// in which text fits room: on one line, or wrapped at spaces when wordWrap is set.
QFont shrunkToFit(const QFont& design, const QString& text, const QSize& room, bool wordWrap,
                  qreal minPoints = kSmallestPoints);

// Gives label its text in the design font or a smaller one that fits its contents.
void setShrinkingText(QLabel* label, const QString& text, const QFont& design);

// Gives a push button its design font, or a smaller one in which its text fits.
void fitButtonFont(QPushButton* button, const QFont& design);

// Labels placed by hand (not by a layout) below root that are lower than the lines of
// their text grow about their middle to that height, staying inside their parent: the
// fonts a desktop resolves to have taller lines than the design's. Empty labels (those
// that show pictures, or texts set later) are left as they are.
void giveLabelsTheirLineHeight(QWidget* root);

// Fixes a window with a layout at its design size, or larger where its texts (a
// translation, a larger screen font, wrapped lines) need more.
void setFixedSizeFitting(QWidget* window, const QSize& design);

// Text in at most maxLines lines of width, broken at spaces only. What does not fit
// ends in an ellipsis, and a word wider than a line is shortened with one rather than
// split, so no word is ever cut off at the edge.
QString wrappedAtWords(const QString& text, const QFontMetrics& metrics, int width, int maxLines);

} // namespace FittedText
