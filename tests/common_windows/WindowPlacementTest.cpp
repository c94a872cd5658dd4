/*
 * Tests placeWindow, fittingHeight and the twips conversions against the primary screen's
 * available area. The Placement fixture shows a 400 × 300 main window with a menu bar and a tool
 * bar 100 and 80 pixels inside that area, and keeps an unshown 200 × 60 tool window that each test
 * places with a stored point, no point, or no main window.
 */
#include "common/WindowPlacement.h"
#include "TestApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class Placement : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        main.setGeometry(screen.left() + 100, screen.top() + 80, 400, 300);
        main.menuBar()->addMenu(QStringLiteral("&File"));
        main.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Open"));
        main.show();
        // Processing events lets the shown main window take its geometry and frame before the
        // tests measure them.
        QApplication::processEvents();
        tool.resize(200, 60);
    }
    bool onScreen(const QWidget& window) const
    {
        // Only the client rectangle is checked, not the frame, and the window must also lie at
        // non-negative coordinates.
        const QRect where(window.pos(), window.size());
        return screen.contains(where) && where.left() >= 0 && where.top() >= 0;
    }
    // Members are made in declaration order, so this one runs app() before main and tool are
    // constructed.
    QApplication& application = app(); // before any widget
    QRect screen;
    QMainWindow main;
    QWidget tool;
};

TEST_F(Placement, StoredPlaceOffTheScreenOpensOnIt)
{
    // Far beyond the screen, partly negative, overhanging the right or bottom edge, and the
    // smallest 16-bit coordinate.
    const QPoint places[] = {
        {5000, 5000}, {-200, -36}, {screen.right() - 50, 10}, {10, screen.bottom() - 5}, {-32768, -32768},
    };
    for (const QPoint& stored : places) {
        placeWindow(&tool, stored, &main);
        EXPECT_TRUE(onScreen(tool)) << stored.x() << "," << stored.y() << " -> " << tool.pos().x() << ","
                                    << tool.pos().y();
    }
}

TEST_F(Placement, StoredPlaceOnTheScreenIsKept)
{
    const QPoint stored(screen.left() + 30, screen.bottom() - 200);
    EXPECT_EQ(placeWindow(&tool, stored, &main), stored);
    EXPECT_EQ(tool.pos(), stored);
}

TEST_F(Placement, WithoutAPlaceCentredOverTheMainWindow)
{
    // Before it is shown, the tool window's frame is taken to be like the main window's.
    const QSize frameExtra = main.frameGeometry().size() - main.geometry().size();
    const auto toolFrame = [&] { return QRect(tool.pos(), tool.size() + frameExtra); };
    // A stored point off the screen, such as 9000,0, is treated like no point at all: the tool
    // window is centred over the main window's frame.
    for (const std::optional<QPoint>& stored : {std::optional<QPoint>(), std::optional<QPoint>(QPoint(9000, 0))}) {
        placeWindow(&tool, stored, &main);
        EXPECT_EQ(toolFrame().center(), main.frameGeometry().center());
    }
    // No main window: the screen's middle.
    placeWindow(&tool, std::nullopt, nullptr);
    EXPECT_EQ(toolFrame().center(), screen.center());
}

TEST_F(Placement, SmallToolWindowKeepsOffTheMenuAndToolbar)
{
    // With the main window at the screen's top-left, its bars cover the top of the screen, where a
    // stored point would put the tool window.
    main.move(screen.topLeft());
    QApplication::processEvents();
    const QToolBar* bar = main.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const int barBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
    for (const QPoint& stored : {screen.topLeft(), QPoint(screen.left() + 100, screen.top() + 5)}) {
        // The fourth argument marks a small tool window; only then is it pushed below the bar's
        // bottom edge.
        placeWindow(&tool, stored, &main, true);
        EXPECT_GE(tool.pos().y(), barBottom);
        EXPECT_TRUE(onScreen(tool));
    }
    // Below the bars it stays where it was stored; an ordinary window keeps its place.
    const QPoint below(screen.left() + 40, barBottom + 20);
    EXPECT_EQ(placeWindow(&tool, below, &main, true), below);
    EXPECT_EQ(placeWindow(&tool, screen.topLeft(), &main, false), screen.topLeft());
}

TEST_F(Placement, FittingHeightIsTheScreensLessTheFrame)
{
    // Before it is shown, the tool window's frame is taken to be like the main window's.
    const int frameExtra = main.frameGeometry().height() - main.geometry().height();
    // A point far off every screen still gets the primary screen's height less the frame.
    for (const QPoint& where : {screen.center(), QPoint(-100000, -100000)})
        EXPECT_EQ(fittingHeight(&tool, where), screen.height() - frameExtra) << where.x() << "," << where.y();
}

TEST_F(Placement, TwipsFollowTheScreensLogicalDpi)
{
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // 1440 twips are one inch, so they come to the screen's logical dots per inch in pixels.
    EXPECT_EQ(twipsToPixels(1440), qRound(dpi));
    EXPECT_EQ(twipsToPixels(1440, &main), qRound(main.screen()->logicalDotsPerInchY()));
    EXPECT_EQ(pixelsToTwips(twipsToPixels(2880, &tool), &tool), 2880);
    if (qFuzzyCompare(dpi, 96.0)) {
        EXPECT_EQ(twipsToPixels(1440), 96);
        // At 96 dpi, 100 pixels × 1440 / 96 = 1500 twips.
        EXPECT_EQ(pixelsToTwips(100), 1500);
    }
}

} // namespace
