#include "ControlsOnScreen.h"
#include "TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

#include "common/WindowPlacement.h"

namespace ControlsOnScreen {
namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Widgets that are parts of a composite control (a list's viewport and scroll bars, a
// spin box's line edit): the composite answers for them.
bool insideComposite(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w)
            || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w))
            return true;
    }
    return false;
}

// What the user reads or works with; panels, frames and containers behind them are
// not controls of their own.
bool isControl(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QGroupBox*>(w)
        || qobject_cast<const QMenuBar*>(w) || qobject_cast<const QTabBar*>(w)
        || w->focusPolicy() != Qt::NoFocus;
}

QRect inWindow(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The part of w its parents leave visible, in the window's coordinates.
QRect visibleInWindow(const QWidget* w, const QWidget* window)
{
    QRect visible = inWindow(w, window);
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        visible &= inWindow(p, window);
    return visible & window->rect();
}

// The child of ancestor that holds w (w itself when it is a child).
const QWidget* branchOf(const QWidget* w, const QWidget* ancestor)
{
    while (w && w->parentWidget() != ancestor)
        w = w->parentWidget();
    return w;
}

bool isAncestorOf(const QWidget* ancestor, const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

// True when `above` is painted over `below` (neither holds the other): the later of
// their branches in their common parent's stacking order.
bool paintedAbove(const QWidget* above, const QWidget* below)
{
    for (const QWidget* common = below->parentWidget(); common; common = common->parentWidget()) {
        if (!isAncestorOf(common, above))
            continue;
        const QObjectList& order = common->children();
        return order.indexOf(const_cast<QWidget*>(branchOf(above, common)))
            > order.indexOf(const_cast<QWidget*>(branchOf(below, common)));
    }
    return false;
}

// The part of a control that shows something, in the window's coordinates: a label
// without a background of its own shows only its text, and only that may not be
// covered nor cover another control.
QRect showingPart(const QWidget* w, const QWidget* window)
{
    auto* label = qobject_cast<const QLabel*>(w);
    if (!label || label->text().isEmpty() || !label->pixmap().isNull() || label->autoFillBackground()
        || label->frameShape() != QFrame::NoFrame || !label->styleSheet().isEmpty())
        return inWindow(w, window);
    const int margin = label->margin();
    const QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    QSize size;
    if (label->wordWrap())
        size = label->fontMetrics()
                   .boundingRect(QRect(0, 0, std::max(area.width(), 1), 1 << 20), Qt::TextWordWrap, label->text())
                   .size();
    else
        size = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
    QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, area) & area;
    // A line's ink reaches from its capitals down to its descent: the room above them
    // (for accents) may lie under the line above.
    const QFontMetrics metrics = label->fontMetrics();
    text.setTop(text.top() + std::max(0, metrics.ascent() - metrics.capHeight()));
    return text.translated(w->mapTo(window, QPoint(0, 0)));
}

QList<const QWidget*> shownWidgets(const QWidget* window)
{
    QList<const QWidget*> out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // A control inside another top-level window (a dialog the window owns) is
        // that window's business.
        if (w->window() == window && w->isVisibleTo(window))
            out.append(w);
    }
    return out;
}

} // namespace

QList<Problem> hiddenControls(const QWidget* window, const QStringList& stackedOnPurpose)
{
    QList<Problem> out;
    const QList<const QWidget*> shown = shownWidgets(window);
    for (const QWidget* control : shown) {
        if (!isControl(control) || insideComposite(control, window))
            continue;
        const QString path = TextFit::controlPath(control, window);
        const QRect whole = inWindow(control, window);
        // Neighbours of the design share a border line of 15 twips.
        const int sharedBorder = std::max(1, twipsToPixels(15, window));
        const QRect visible = visibleInWindow(control, window);
        if (visible != whole) {
            out.append({path, QStringLiteral("%1, of which the window shows only %2").arg(rectText(whole), rectText(visible))});
            continue;
        }
        for (const QWidget* other : shown) {
            if (other == control || isAncestorOf(other, control) || isAncestorOf(control, other)
                || other->testAttribute(Qt::WA_TransparentForMouseEvents) || insideComposite(other, window))
                continue;
            const QRect overlap = showingPart(control, window) & visible & showingPart(other, window)
                & visibleInWindow(other, window);
            if (overlap.isEmpty() || std::min(overlap.width(), overlap.height()) <= sharedBorder
                || !paintedAbove(other, control))
                continue;
            const QString otherPath = TextFit::controlPath(other, window);
            if (stackedOnPurpose.contains(path + u'|' + otherPath))
                continue;
            out.append({path, QStringLiteral("%1 is covered by %2 (%3) over %4")
                                  .arg(rectText(whole), otherPath, rectText(inWindow(other, window)), rectText(overlap))});
        }
    }
    // A toolbar too short for its buttons hides the last ones behind a chevron.
    for (const QWidget* w : shown) {
        if (auto* bar = qobject_cast<const QToolBar*>(w)) {
            for (QAction* action : bar->actions()) {
                const QWidget* button = bar->widgetForAction(action);
                if (action->isVisible() && !action->isSeparator() && (!button || !button->isVisibleTo(window)))
                    out.append({TextFit::controlPath(bar, window),
                                QStringLiteral("button %1 is not shown").arg(action->objectName().isEmpty()
                                                                                 ? action->toolTip()
                                                                                 : action->objectName())});
            }
        }
    }
    return out;
}

QList<Problem> elidedRows(const QWidget* window)
{
    QList<Problem> out;
    for (const QWidget* w : shownWidgets(window)) {
        auto* view = qobject_cast<const QAbstractItemView*>(w);
        if (!view || !view->model() || view->textElideMode() == Qt::ElideNone)
            continue;
        const QAbstractItemModel* model = view->model();
        const QStyle* style = view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // The rows in sight, the first level of a tree: enough to see what the list does.
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect rect = view->visualRect(index);
                if (text.isEmpty() || !rect.isValid())
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.rect = rect;
                option.font = view->font();
                option.text = text;
                option.features = QStyleOptionViewItem::HasDisplay;
                if (index.data(Qt::CheckStateRole).isValid())
                    option.features |= QStyleOptionViewItem::HasCheckIndicator;
                if (!index.data(Qt::DecorationRole).isNull()) {
                    option.features |= QStyleOptionViewItem::HasDecoration;
                    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                }
                // The text starts after the check box and the icon and has the rest of the row.
                const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
                // A row as wide as its text still ends at the list's visible edge.
                const int right = std::min(rect.right(), view->viewport()->rect().right());
                const int room = right + 1 - textRect.left() - 2 * margin;
                const int needed = QFontMetrics(option.font).horizontalAdvance(text.section(u'\n', 0, 0));
                if (needed > room)
                    out.append({TextFit::controlPath(view, window),
                                QStringLiteral("row %1 \"%2\" needs %3 px, has %4, and is shortened with an ellipsis")
                                    .arg(row).arg(text.trimmed()).arg(needed).arg(room)});
                // One shortened row is enough to tell.
                if (!out.isEmpty() && out.last().control == TextFit::controlPath(view, window))
                    break;
            }
            if (!out.isEmpty() && out.last().control == TextFit::controlPath(view, window))
                break;
        }
    }
    return out;
}

std::string describe(const QList<Problem>& problems)
{
    std::string text;
    for (const Problem& p : problems)
        text += QStringLiteral("%1: %2\n").arg(p.control, p.what).toStdString();
    return text;
}

} // namespace ControlsOnScreen
