/*
 * Checks the MSTS folder helpers against settings files written by the fixture.
 * normalizeTypedFolder cleans typed text, initialFolder reads the stored folder into the shared
 * AppState, and setFolder validates a folder before it writes the path variables or the settings
 * record.
 */
#include "ShellFixture.h"

#include "common/AppState.h"
#include "shell/MstsFolderChoice.h"

#include <QFile>

using namespace MstsFolderChoice;

class MstsFolderChoiceTest : public ShellFixture {};

TEST_F(MstsFolderChoiceTest, DoubledBackslashesBecomeSingle)
{
    EXPECT_EQ(normalizeTypedFolder(QStringLiteral("C:\\\\Games\\\\MSTS")), QStringLiteral("C:\\Games\\MSTS"));
    // The literal holds four backslashes in a row and the result has one, so a run of any length
    // collapses fully rather than pair by pair.
    EXPECT_EQ(normalizeTypedFolder(QStringLiteral("a\\\\\\\\b")), QStringLiteral("a\\b"));
    // Forward slashes pass through unchanged.
    EXPECT_EQ(normalizeTypedFolder(QStringLiteral("/srv/msts")), QStringLiteral("/srv/msts"));
}

TEST_F(MstsFolderChoiceTest, SetStoresFolderAndDerivedFoldersOnlyAfterTheCheck)
{
    const QString old = makeMsts(QStringLiteral("Old"));
    writeSettings(goodSettings(old));
    AppState state;
    EXPECT_EQ(initialFolder(state), old);
    // initialFolder returns the stored folder and also loads it into the state's path variables.
    EXPECT_EQ(state.paths.mstsPath, old);

    // A refused folder changes neither the path variables nor the record.
    EXPECT_EQ(setFolder(state, old + QStringLiteral("/missing")), SetResult::InvalidFolder);
    EXPECT_EQ(state.paths.mstsPath, old);
    EXPECT_EQ(storedSettings().trimmed(Setting::mstsPath), old);

    const QString other = makeMsts(QStringLiteral("Other"));
    ASSERT_EQ(setFolder(state, other), SetResult::Stored);
    EXPECT_EQ(state.paths.consistsPath, other + QStringLiteral("/TRAINS/CONSISTS"));
    EXPECT_EQ(state.paths.trainsetPath, other + QStringLiteral("/TRAINS/TRAINSET"));
    EXPECT_EQ(state.paths.soundPath, other + QStringLiteral("/SOUND"));
    const SettingsRecord stored = storedSettings();
    EXPECT_EQ(stored.trimmed(Setting::mstsPath), other);
    EXPECT_EQ(stored.trimmed(Setting::trainsetPath), other + QStringLiteral("/TRAINS/TRAINSET"));
    // The editor path from goodSettings survives, so setFolder rewrites only the folder entries of
    // the record.
    EXPECT_EQ(stored.trimmed(Setting::editorPath), QStringLiteral("/usr/bin/editor")); // rest kept
}

TEST_F(MstsFolderChoiceTest, OpeningWithNothingStoredShowsTheRootAndAGoneFolderNothing)
{
    AppState state;
    // With no settings stored, the starting folder is the root.
    EXPECT_EQ(initialFolder(state), QStringLiteral("/"));
    writeSettings(goodSettings(home() + QStringLiteral("/gone")));
    EXPECT_EQ(initialFolder(state), QString());
    // A stored folder that no longer exists yields an empty string, and the settings file stays on
    // disk.
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("/settings.bin")));
}
