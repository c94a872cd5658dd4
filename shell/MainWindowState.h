#pragma once

#include <QRect>
#include <QString>
#include <QVector>

class SettingsStore;

// The main window's geometry rules, in twips, independent of any widget so they can
// be checked on their own. H is the window's outer height as the settings record
// stores it (mainFormHeight).
namespace MainWindowState {

inline constexpr int kMainFormWidth = 10365;   // outer width, never changes
inline constexpr int kMinMainFormHeight = 6500; // outer height floor
// The original frame around the client area (caption, menu bar, borders) and the
// status bar, which our toolkit keeps outside the central widget. Positions below are
// measured from the top of the central widget, which starts under the menu bar.
inline constexpr int kFrameAllowance = 690;
inline constexpr int kStatusBarHeight = 300;
inline constexpr int kClientWidth = 10245; // kMainFormWidth less the two side borders
// The strip's first paging button, level with the top of the installed units' box:
// the box may not reach it.
inline constexpr int kPagingButtonsLeft = 1965;

// The resize rule's result for a wanted outer height.
int clampHeight(int wantedHeight);
// Central widget height for an outer height, and back.
int centralHeightFor(int outerHeight);
int outerHeightFor(int centralHeight);

// One placed control: name as the window's controls are called, rectangle in twips.
struct Placed {
    QString name;
    QRect twips;
};

// Every control whose rectangle the window places, for outer height H (already
// clamped). Fixed controls are included, so a window can place everything from one
// table.
QVector<Placed> layoutFor(int outerHeight);
QRect rectOf(const QVector<Placed>& layout, const QString& name);

// Close sequence, step 2: the stored position. Left and top are kept as they were
// when the window is minimised; a value that does not fit a 16-bit member is not
// stored either (the member keeps its value).
void storeMainWindowPosition(SettingsStore& settings, int leftTwips, int topTwips,
                             int heightTwips, bool minimised);

} // namespace MainWindowState
