/*
 * Draws a label's text shortened with FittedText::elided to fit its contents width, and lets
 * layouts shrink the label to one ellipsis wide.
 */
#include "common/ElidedLabel.h"

#include "common/FittedText.h"

#include <QPainter>
#include <QStyle>

QString ElidedLabel::shownText() const
{
    return FittedText::elided(text(), fontMetrics(), contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize full = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // The narrowest width is one ellipsis plus the left and right margins, and the height stays
    // QLabel's own.
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right(), full.height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // When the whole text fits, QLabel draws it as usual; only a shortened text is painted here,
    // on one line.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shown, foregroundRole());
}
