/*
 * Tests the main window's height rules, the twips layout of its controls for a given height, and
 * how its position is stored in a settings file. clampHeight raises any height below a floor of
 * 6500, and layoutFor gives each named control a rectangle in twips for an outer height.
 * storeMainWindowPosition writes left, top and height through a SettingsFileStore, but keeps the
 * stored left and top when the window is minimised or a coordinate is out of range.
 */
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "shell/MainWindowState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace MainWindowState;

TEST(MainWindowStateTest, HeightNeverBelowTheFloor)
{
    // Both 0 and 6499 come up to the 6500 floor, and 9000, above it, passes through unchanged.
    EXPECT_EQ(clampHeight(0), 6500);
    EXPECT_EQ(clampHeight(6499), 6500);
    EXPECT_EQ(clampHeight(9000), 9000);
    // Converting 7777 to a central height and back gives 7777 again, so the two conversions undo
    // each other.
    EXPECT_EQ(outerHeightFor(centralHeightFor(7777)), 7777);
}

TEST(MainWindowStateTest, TallerWindowGrowsListsAndMovesTheLowerControls)
{
    const auto low = layoutFor(6500);
    const auto high = layoutFor(8000);
    // The lists grow one for one with the window. The engine list is 6500 - 4400 = 2100 tall at
    // the floor, and the wagon list is 8000 - 4380 = 3620 at 8000.
    EXPECT_EQ(rectOf(low, QStringLiteral("locList")).height(), 6500 - 4400);
    EXPECT_EQ(rectOf(high, QStringLiteral("wagList")).height(), 8000 - 4380);
    for (const char* name : {"stripArea", "Command1", "Command2", "Text2_0", "Text2_1", "Label3",
                             "Label4", "Image1", "totalsArea", "Shape4"}) {
        const QString n = QString::fromLatin1(name);
        // Each control below the lists moves down by the whole height difference, 8000 - 6500 =
        // 1500, and keeps its left edge.
        EXPECT_EQ(rectOf(high, n).top() - rectOf(low, n).top(), 1500) << name;
        EXPECT_EQ(rectOf(high, n).left(), rectOf(low, n).left()) << name;
    }
    // Picture2 is the one control checked to stay exactly where it was at both heights.
    EXPECT_EQ(rectOf(high, QStringLiteral("Picture2")), rectOf(low, QStringLiteral("Picture2")));
    // The lowest control still ends above the status bar at the minimum height.
    int lowest = 0;
    for (const Placed& p : low)
        lowest = std::max(lowest, p.twips.bottom());
    EXPECT_LE(lowest, centralHeightFor(6500));
}

TEST(MainWindowStateTest, StoredPositionKeepsLeftAndTopWhenMinimisedOrOutOfRange)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.bin"));
    // A default record is written first so that the store has an existing file to open.
    ASSERT_TRUE(writeSettings(SettingsRecord(), file));
    SettingsFileStore s(file);
    storeMainWindowPosition(s, 300, 450, 7000, false);
    EXPECT_EQ(s.integer(SettingKey::mainFormLeft), 300);
    EXPECT_EQ(s.integer(SettingKey::mainFormTop), 450);
    EXPECT_EQ(s.integer(SettingKey::mainFormHeight), 7000);

    // With the minimised flag set, the far-off left and top are ignored and 300 and 450 stay, but
    // the height is still written.
    storeMainWindowPosition(s, -48000, -48000, 6500, true);
    EXPECT_EQ(s.integer(SettingKey::mainFormLeft), 300);
    EXPECT_EQ(s.integer(SettingKey::mainFormTop), 450);
    EXPECT_EQ(s.integer(SettingKey::mainFormHeight), 6500);

    // 40000 is above 32767, so left keeps 300, while top, which fits, is written as 90: each
    // coordinate is checked on its own.
    storeMainWindowPosition(s, 40000, 90, 6600, false); // left does not fit 16 bits
    EXPECT_EQ(s.integer(SettingKey::mainFormLeft), 300);
    EXPECT_EQ(s.integer(SettingKey::mainFormTop), 90);
}
