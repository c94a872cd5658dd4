#include "common/WholeLineList.h"

#include <QScopedValueRollback>

WholeLineList::WholeLineList(QWidget* parent) : QListWidget(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    // The room left below the last line looks like the rest of the list.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void WholeLineList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    keepWholeLines();
}

void WholeLineList::updateGeometries()
{
    QListWidget::updateGeometries();
    keepWholeLines();
}

void WholeLineList::keepWholeLines()
{
    // Changing the margins lays the view out again, which comes back here.
    if (m_keeping || count() == 0)
        return;
    const QScopedValueRollback<bool> keeping(m_keeping, true);
    const int line = sizeHintForRow(0) + spacing();
    if (line <= 0)
        return;
    const int below = viewportMargins().bottom();
    const int room = viewport()->height() + below;
    const int spare = room % line;
    // A list lower than one line shows what it can of it.
    if (spare != below && room >= line)
        setViewportMargins(0, 0, 0, spare);
}
