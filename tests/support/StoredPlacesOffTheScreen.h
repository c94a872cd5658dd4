#pragma once

#include "common/WindowPlacement.h"
#include "shell/MainWindowState.h"
#include "shell/frmMain.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Main window places stored at a larger scale or on a larger screen, for both editions.
namespace StoredPlacesOffTheScreen {

// A place and outer height in twips, as the settings keep them.
struct Stored {
    const char* what;
    int left, top, height;
};

// The places, each with the edition's own first-start place or height where only the
// other values matter.
inline void fill(std::vector<Stored>& places, int usualLeft, int usualTop, int usualHeight)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int screenWidth = pixelsToTwips(screen.width());
    const int screenHeight = pixelsToTwips(screen.height());
    // Within what the stored record's 16-bit members hold.
    const int tallerThanTheScreen = std::min(2 * screenHeight, 32767);
    ASSERT_GT(tallerThanTheScreen, screenHeight + 1500);
    places = {
        {"beyond the right and bottom edges", screenWidth + 3000, screenHeight + 3000, usualHeight},
        {"only the title bar's corner on the screen", screenWidth - 300, screenHeight - 200, usualHeight},
        {"taller than the screen", usualLeft, usualTop, tallerThanTheScreen},
        {"at a larger scale: taller than the screen and reaching past its corner", screenWidth / 2,
         screenHeight / 2, tallerThanTheScreen},
        {"left of and above the screen", -6000, -3000, usualHeight},
    };
}

// Its frame's top-left, where the title bar begins, and its right edge lie on the screen,
// and the window is no taller than the screen nor shorter than the layout's least height.
// (Where its frame ends below is known only once a window manager framed it: the desktop
// tests look there.)
inline void expectWholeOnIt(const frmMain& window)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(screen.contains(frame.topLeft()) && frame.right() <= screen.right()
                && window.height() <= screen.height())
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GE(window.outerHeightTwips(), MainWindowState::kMinMainFormHeight);
}

} // namespace StoredPlacesOffTheScreen
