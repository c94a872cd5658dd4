#include "common/WindowPlacement.h"

#include "common/Numbers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRegion>
#include <QScreen>
#include <QToolBar>
#include <QWidget>

namespace {
QScreen* screenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

QMargins marginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// The frame the window manager puts around the window, title bar included. A window
// manager tells it only once the window is on the screen, so until then the frame of
// another decorated window of the program stands in (they get the same decoration):
// placing by the bare window would put a title bar above the screen's top edge.
QMargins frameMargins(const QWidget* window, const QWidget* mainWindow)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (window->isVisible() || window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins own = marginsOf(window);
        if (!own.isNull())
            return own;
    }
    QList<const QWidget*> others;
    if (mainWindow)
        others.append(mainWindow);
    for (const QWidget* other : QApplication::topLevelWidgets())
        others.append(other);
    for (const QWidget* other : others) {
        if (other != window && other->isVisible() && !other->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            const QMargins margins = marginsOf(other);
            if (!margins.isNull())
                return margins;
        }
    }
    return {};
}

// The window's own size; before it was first shown its layout may still grow it.
QSize innerSize(const QWidget* window)
{
    QSize size = window->size();
    if (!window->testAttribute(Qt::WA_Resized))
        size = size.expandedTo(window->sizeHint());
    return size;
}

bool wholeOnScreens(const QRect& rect)
{
    QRegion covered;
    for (QScreen* screen : QGuiApplication::screens())
        covered += screen->availableGeometry();
    return QRegion(rect).subtracted(covered).isEmpty();
}

QRect availableAround(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Keeps the rectangle inside `area` (its top-left first when it is too big) and off
// negative coordinates.
QPoint clampInto(QRect rect, const QRect& area)
{
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    return QPoint(std::max(0, rect.left()), std::max(0, rect.top()));
}

// The band of the main window from its frame's top to the bottom of its menu bar and
// toolbars, in global coordinates; empty when it has neither.
QRect menuAndToolbarBand(const QWidget* mainWindow)
{
    if (!mainWindow || !mainWindow->isVisible())
        return {};
    int bottom = -1;
    const auto consider = [&bottom](const QWidget* bar) {
        if (bar->isVisible())
            bottom = std::max(bottom, bar->mapToGlobal(QPoint(0, bar->height())).y());
    };
    for (const QMenuBar* bar : mainWindow->findChildren<QMenuBar*>())
        consider(bar);
    for (const QToolBar* bar : mainWindow->findChildren<QToolBar*>()) {
        // Only bars along the top edge lie in the band.
        if (bar->orientation() == Qt::Horizontal)
            consider(bar);
    }
    if (bottom < 0)
        return {};
    const QRect frame = mainWindow->frameGeometry();
    return QRect(QPoint(frame.left(), frame.top()), QPoint(frame.right(), bottom - 1));
}
} // namespace

qreal logicalDpiFor(const QWidget* onScreenOf)
{
    const QScreen* screen = screenOf(onScreenOf);
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

int twipsToPixels(int twips, const QWidget* onScreenOf)
{
    return twipsToPixels(twips, logicalDpiFor(onScreenOf));
}

int pixelsToTwips(int pixels, const QWidget* onScreenOf)
{
    return pixelsToTwips(pixels, logicalDpiFor(onScreenOf));
}

QRect twipsRect(int left, int top, int width, int height, const QWidget* onScreenOf)
{
    const qreal dpi = logicalDpiFor(onScreenOf);
    return QRect(twipsToPixels(left, dpi), twipsToPixels(top, dpi), twipsToPixels(width, dpi),
                 twipsToPixels(height, dpi));
}

Qt::WindowFlags fixedDialogFlags(Qt::WindowType type, bool closeBox)
{
    // Without the customize hint Qt fills in the buttons of the window's type.
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

QPoint placeWindow(QWidget* window, std::optional<QPoint> storedTopLeft, const QWidget* mainWindow,
                   bool smallToolWindow)
{
    const QMargins margins = frameMargins(window, mainWindow);
    const QSize size = innerSize(window).grownBy(margins);
    QRect rect;
    if (storedTopLeft && storedTopLeft->x() >= 0 && storedTopLeft->y() >= 0
        && wholeOnScreens(QRect(*storedTopLeft, size))) {
        rect = QRect(*storedTopLeft, size);
    } else {
        QRect over;
        if (mainWindow && mainWindow->isVisible())
            over = mainWindow->frameGeometry();
        else
            over = availableAround(mainWindow ? mainWindow->frameGeometry().center() : QPoint());
        rect = QRect(QPoint(), size);
        rect.moveCenter(over.center());
    }
    QRect area = availableAround(rect.center());
    rect.moveTopLeft(clampInto(rect, area));

    if (smallToolWindow) {
        const QRect band = menuAndToolbarBand(mainWindow);
        if (band.isValid() && rect.intersects(band)) {
            rect.moveTop(band.bottom() + 1);
            // When there is no room below the band, it goes to the screen's bottom
            // rather than off it.
            area = availableAround(rect.center());
            rect.moveTopLeft(clampInto(rect, area));
        }
    }
    // A window not created yet takes the point as its frame's; a created one as its
    // own top-left less the part of the frame it already knows.
    QPoint target = rect.topLeft();
    if (window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins known = marginsOf(window);
        target += QPoint(margins.left() - known.left(), margins.top() - known.top());
    }
    window->move(target);
    return rect.topLeft();
}

int fittingHeight(const QWidget* window, QPoint where)
{
    const QMargins margins = frameMargins(window, nullptr);
    return availableAround(where).height() - margins.top() - margins.bottom();
}
