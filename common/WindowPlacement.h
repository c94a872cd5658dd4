#pragma once

#include <QPoint>
#include <Qt>
#include <QRect>
#include <optional>

class QWidget;

// Window sizes and places in the stored records and in the layouts are in twips
// (1440 per inch); these convert at the logical DPI of the screen the widget is on
// (the primary screen without a widget, 96 without any screen).
int twipsToPixels(int twips, const QWidget* onScreenOf = nullptr);
int pixelsToTwips(int pixels, const QWidget* onScreenOf = nullptr);
qreal logicalDpiFor(const QWidget* onScreenOf = nullptr);
// A rectangle given in twips, the form the window layouts are written in.
QRect twipsRect(int left, int top, int width, int height, const QWidget* onScreenOf = nullptr);

// The window flags of a dialog without minimise and maximise buttons: a title bar
// with a close box (or none), asked of the window manager through the hints it
// reads. A window manager that never drops the minimise button still draws no
// maximise button for a window of fixed size.
Qt::WindowFlags fixedDialogFlags(Qt::WindowType type = Qt::Dialog, bool closeBox = true);

// Where a window opens. The stored place is used only when the whole window then lies
// on the screens; otherwise, and when none is stored, it is centred over
// `mainWindow` (over the primary screen without one). It never opens at a negative
// position, and a small tool window never covers the main window's menu and toolbar.
// Moves the window (top-left of its frame) and returns where it went.
QPoint placeWindow(QWidget* window, std::optional<QPoint> storedTopLeft, const QWidget* mainWindow,
                   bool smallToolWindow = false);

// The greatest height the window itself may have and still lie whole, frame included as
// far as it is known, on the screen at `where` (the primary screen when none lies there).
int fittingHeight(const QWidget* window, QPoint where);
