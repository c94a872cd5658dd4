/*
 * Tests the start-up sequence without real windows. parseCommandLine and the small helpers are
 * checked against tables. StartUp::initProg is driven through RecordingSteps, a StartUpSteps that
 * logs each step's name and lets a test script what the folder, editor, viewer and screenshot
 * dialogs do. Tests compare the logged order, the questions collected by ScopedScriptedQuestions
 * and the settings written under the fixture's temporary home. The last test installs MemoryStore
 * with setSettingsStore to show start-up reading and writing through that store while settings.bin
 * stays as it was.
 */
#include "ShellFixture.h"

#include "common/AppState.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "shell/StartUp.h"

#include <QFile>
#include <functional>
#include <map>

TEST(CommandLineTest, SwitchesAndConsistPaths)
{
    struct Case {
        const char* text;
        bool debug;
        const char* consist;
    };
    // Each row is parsed against the start folder /home/u/msts/. In these rows only a bare /D or
    // /d turns on debug mode; anything else, switch-like or not, becomes the consist path after
    // outer spaces and one pair of quotes are removed. A relative path is appended to the start
    // folder unchanged, so "../x.con" gives "/home/u/msts/../x.con" and backslashes stay as typed.
    const Case cases[] = {
        {"", false, ""},
        {"/D", true, ""},
        {"/d", true, ""},
        {"/D my.con", false, "/D my.con"},          // the whole line is the path
        {"\"/tmp/My Consist.con\"", false, "/tmp/My Consist.con"},
        {"  /tmp/a.con ", false, "/tmp/a.con"},
        {" /D", false, "/D"},                        // not exactly the switch
        {"\"\"", false, ""},
        // Relative paths are taken from the folder the program started in.
        {"TRAINS/CONSISTS/x.con", false, "/home/u/msts/TRAINS/CONSISTS/x.con"},
        {"\"My Train.con\"", false, "/home/u/msts/My Train.con"},
        {"TRAINS\\CONSISTS\\x.con", false, "/home/u/msts/TRAINS\\CONSISTS\\x.con"},
        {"../x.con", false, "/home/u/msts/../x.con"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(QString::fromUtf8(c.text), QStringLiteral("/home/u/msts/"));
        // The row text is streamed into each failure so a mismatch names its row.
        EXPECT_EQ(line.debugMode, c.debug) << c.text;
        EXPECT_EQ(line.consistFilePath, QString::fromUtf8(c.consist)) << c.text;
    }
    // commandLineText joins the arguments with one space and adds no quotes, so "/tmp/a b.con"
    // comes back as is and {"/D", "x.con"} becomes "/D x.con".
    EXPECT_EQ(commandLineText({QStringLiteral("/tmp/a b.con")}), QStringLiteral("/tmp/a b.con"));
    EXPECT_EQ(commandLineText({QStringLiteral("/D"), QStringLiteral("x.con")}), QStringLiteral("/D x.con"));
}

TEST(StartUpHelpersTest, ViewerFolderAndFilterItems)
{
    // viewerFolder cuts the path at its last separator of either kind; a bare file name such as
    // sfv.exe has no folder and gives an empty string.
    EXPECT_EQ(viewerFolder(QStringLiteral("C:\\SFV\\sfv.exe")), QStringLiteral("C:\\SFV"));
    EXPECT_EQ(viewerFolder(QStringLiteral("/opt/sfv/sfv")), QStringLiteral("/opt/sfv"));
    EXPECT_EQ(viewerFolder(QStringLiteral("sfv.exe")), QString());

    // The filter words map to menu items by exact, case-sensitive match: "All" gives mnuLocAll,
    // but "all" and "steam" give an empty name, and the wagon side expects "Carriage", not
    // "Carriages".
    EXPECT_EQ(engineFilterMenuItem(QStringLiteral("AI")), QStringLiteral("mnuLocAI"));
    EXPECT_EQ(engineFilterMenuItem(QStringLiteral("All")), QStringLiteral("mnuLocAll"));
    EXPECT_EQ(engineFilterMenuItem(QStringLiteral("steam")), QString());
    EXPECT_EQ(engineFilterMenuItem(QStringLiteral("all")), QString());
    EXPECT_EQ(wagonFilterMenuItem(QStringLiteral("Carriage")), QStringLiteral("mnuCarriages"));
    EXPECT_EQ(wagonFilterMenuItem(QStringLiteral("Carriages")), QString());
}

namespace {
// Records the sequence's calls; the dialogs act through functions the test sets.
class RecordingSteps : public StartUpSteps {
public:
    QStringList calls;
    // Returning true means the folder dialog ended with Set; a false return ends start-up, as the
    // cancel test shows.
    std::function<bool()> frmPath = [] { return true; };
    std::function<void()> defeditor = [] {};
    std::function<void()> sfvOption = [] {};
    std::function<void()> scrshots = [] {};

    // Not logged, so the busy pointer never shows up in the expected call lists.
    void setBusyPointer(bool) override {}
    bool showFrmPath() override { calls << QStringLiteral("frmPath"); return frmPath(); }
    void showDefeditor() override { calls << QStringLiteral("Defeditor"); defeditor(); }
    void showSFVOption() override { calls << QStringLiteral("SFVOption"); sfvOption(); }
    void showFrmScrshots() override { calls << QStringLiteral("frmScrshots"); scrshots(); }
    void set3DViewButton(bool enabled, const QString& tip) override
    {
        // arg(bool) prints 1 or 0, giving entries such as "3dview:1:3D view".
        calls << QStringLiteral("3dview:%1:%2").arg(enabled).arg(tip);
    }
    void readEngineFiles() override { calls << QStringLiteral("readEngineFiles"); }
    void readWagonFiles() override { calls << QStringLiteral("readWagonFiles"); }
    void emptyStripPictures() override { calls << QStringLiteral("emptyStrip"); }
    // Both filter checks share the "check:" prefix, so the log keeps their order but not which
    // list each came from; an empty item logs as a bare "check:".
    void checkEngineFilterItem(const QString& item) override { calls << QStringLiteral("check:") + item; }
    void checkWagonFilterItem(const QString& item) override { calls << QStringLiteral("check:") + item; }
    void readEngFilter() override { calls << QStringLiteral("readEngFilter"); }
    void readWagFilter() override { calls << QStringLiteral("readWagFilter"); }
    void setHelpFile(const QString&) override { calls << QStringLiteral("help"); }
    void applyShowPicture(bool on) override { calls << QStringLiteral("picture:%1").arg(on); }
    void resetSelection() override { calls << QStringLiteral("resetSelection"); }
    void closeSplashAndDebug() override { calls << QStringLiteral("closeSplash"); }
    void loadCommandLineConsist(const QString& path) override { calls << QStringLiteral("load:") + path; }
};

// What the folder dialog's Set does to the record.
void storeFolder(AppState& state, const QString& msts)
{
    // Only the MSTS and trainset paths change, and the record is written to disk at once as well
    // as being changed in state.settings.
    state.settings.setText(Setting::mstsPath, msts);
    state.settings.setText(Setting::trainsetPath, msts + QStringLiteral("/TRAINS/TRAINSET"));
    writeSettings(state.settings);
}
} // namespace

class InitProgTest : public ShellFixture {};

// The first folder has no TRAINS/TRAINSET, so initProg shows the error and opens the folder dialog
// again; the second folder ends the loop. With no editor or viewer stored, the editor, viewer and
// screenshot dialogs follow before the scans.
TEST_F(InitProgTest, FirstStartAsksFolderThenLoopsUntilTrainsetThenSetUpDialogsInOrder)
{
    const QString bad = makeMsts(QStringLiteral("NoTrains"), false);
    const QString good = makeMsts(QStringLiteral("Msts"));
    AppState state;
    RecordingSteps steps;
    QStringList folders{bad, good};
    steps.frmPath = [&] {
        storeFolder(state, folders.takeFirst());
        return true;
    };
    // Sets the viewer in the record and in state.paths; the screenshot folder C:\SFV checked below
    // is the folder part of this path.
    steps.sfvOption = [&] {
        state.settings.setText(Setting::viewerPath, QStringLiteral("C:\\SFV\\sfv.exe"));
        writeSettings(state.settings);
        state.paths.viewerPath = QStringLiteral("C:\\SFV\\sfv.exe");
    };
    // Collects every question asked while it lives in answers.script.asked instead of showing a
    // box.
    ScopedScriptedQuestions answers;

    ASSERT_TRUE(StartUp::initProg(state, {}, steps));

    // No "picture:" entry appears because showPicture was never stored, and no "load:" because the
    // command line is empty; the viewer set by the script gives the enabled 3D view button.
    const QStringList expected{
        "frmPath", "frmPath", "Defeditor", "SFVOption", "3dview:1:3D view", "frmScrshots",
        "readEngineFiles", "readWagonFiles", "emptyStrip", "check:mnuLocAll", "readEngFilter",
        "check:mnuWagAll", "readWagFilter", "help", "resetSelection", "closeSplash"};
    EXPECT_EQ(steps.calls, expected);
    // The folder dialog came first without the message; the second pass had it.
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, cannotFindMstsText());
    EXPECT_EQ(answers.script.asked[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);

    // Defaults written back: both filters, and the viewer's folder for screenshots.
    const SettingsRecord stored = storedSettings();
    EXPECT_EQ(stored.trimmed(Setting::engineFilter), QStringLiteral("All"));
    EXPECT_EQ(stored.trimmed(Setting::wagonFilter), QStringLiteral("All"));
    EXPECT_EQ(stored.trimmed(Setting::screenshotsPath), QStringLiteral("C:\\SFV"));
    EXPECT_EQ(state.paths.screenshotsPath, QStringLiteral("C:\\SFV"));
    // The folder left in state is the second, accepted one.
    EXPECT_EQ(state.paths.mstsPath, good);
}

TEST_F(InitProgTest, CancelWithEmptyBoxEndsBeforeAnyScan)
{
    AppState state;
    RecordingSteps steps;
    // Nothing is stored yet and the dialog is cancelled, so initProg returns false and the log
    // holds only that one dialog call.
    steps.frmPath = [] { return false; };
    EXPECT_FALSE(StartUp::initProg(state, {}, steps));
    EXPECT_EQ(steps.calls, QStringList{QStringLiteral("frmPath")});
}

TEST_F(InitProgTest, StoredSettingsRunStraightThroughAndKeepTheirFilters)
{
    const QString msts = makeMsts(QStringLiteral("Msts"));
    SettingsRecord s = goodSettings(msts);
    // "AI" matches mnuLocAI exactly; "freight" matches no item, so the wagon check is logged with
    // an empty item while the value itself is still kept in state.paths.wagonFilter.
    s.setText(Setting::engineFilter, QStringLiteral("AI"));
    s.setText(Setting::wagonFilter, QStringLiteral("freight")); // not exact: nothing checked
    s.setText(Setting::showPicture, QStringLiteral("on"));
    writeSettings(s);
    // Leaves an empty start-errors report behind, which must be gone once start-up has run.
    ensureReportsFolder();
    QFile old(startErrorsPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();

    AppState state;
    RecordingSteps steps;
    ScopedScriptedQuestions answers;
    // The quotes around the path are removed and the consist is loaded as the last step.
    ASSERT_TRUE(StartUp::initProg(state, parseCommandLine(QStringLiteral("\"/x/My.con\"")), steps));
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_FALSE(steps.calls.contains(QStringLiteral("frmPath")));
    EXPECT_FALSE(steps.calls.contains(QStringLiteral("frmScrshots")));
    // Viewer NO gives a disabled button with the "not installed" tip.
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("3dview:0:3D view (not installed)")));
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("check:mnuLocAI")));
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("check:")));
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("picture:1")));
    EXPECT_EQ(steps.calls.last(), QStringLiteral("load:/x/My.con"));
    EXPECT_EQ(state.paths.wagonFilter, QStringLiteral("freight"));
    EXPECT_FALSE(QFile::exists(startErrorsPath()));
}

TEST_F(InitProgTest, PathVariablesHoldNoNulsAndTakeTheDiskSpelling)
{
    // A copy from Windows: the folders are spelled differently from the settings.
    const QString msts = makeMsts(QStringLiteral("Msts"), false);
    ASSERT_TRUE(QDir().mkpath(msts + QStringLiteral("/Trains/Trainset/Unit1")));
    ASSERT_TRUE(QDir().mkpath(msts + QStringLiteral("/trains/consists")));
    ASSERT_TRUE(QDir().mkpath(msts + QStringLiteral("/Sound")));
    SettingsRecord s;
    s.setText(Setting::mstsPath, msts);
    s.setText(Setting::consistsPath, msts + QStringLiteral("/TRAINS/CONSISTS"));
    s.setText(Setting::trainsetPath, msts + QStringLiteral("/TRAINS/TRAINSET"));
    s.setText(Setting::soundPath, msts + QStringLiteral("/SOUND"));
    s.setText(Setting::viewerPath, QStringLiteral("NO"));
    // editorPath never written: its member is all NULs.
    ASSERT_TRUE(s.text(Setting::editorPath).startsWith(QChar(0)));
    writeSettings(s);

    AppState state;
    RecordingSteps steps; // the editor choice closed with Esc: nothing stored
    ScopedScriptedQuestions answers;
    ASSERT_TRUE(StartUp::initProg(state, {}, steps));
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("Defeditor")));
    EXPECT_TRUE(answers.script.asked.isEmpty());
    // The editor path comes out empty rather than as a string of NULs.
    EXPECT_TRUE(state.paths.editorPath.isEmpty());
    // Every path variable is checked for an embedded NUL character.
    for (const QString* path : {&state.paths.mstsPath, &state.paths.consistsPath, &state.paths.trainsetPath,
                                &state.paths.soundPath, &state.paths.editorPath, &state.paths.viewerPath,
                                &state.paths.screenshotsPath})
        EXPECT_FALSE(path->contains(QChar(0))) << qPrintable(*path);
    EXPECT_EQ(state.paths.trainsetPath, msts + QStringLiteral("/Trains/Trainset"));
    EXPECT_EQ(state.paths.consistsPath, msts + QStringLiteral("/trains/consists"));
    EXPECT_EQ(state.paths.soundPath, msts + QStringLiteral("/Sound"));
    // The record keeps what the user stored.
    EXPECT_EQ(storedSettings().trimmed(Setting::trainsetPath), msts + QStringLiteral("/TRAINS/TRAINSET"));
}

TEST_F(InitProgTest, DebugSwitchLoadsNoConsist)
{
    writeSettings(goodSettings(makeMsts(QStringLiteral("Msts"))));
    // Both spellings parse to debug mode with no consist path, so the last logged step is never a
    // load.
    for (const char* line : {"/D", "/d"}) {
        AppState state;
        RecordingSteps steps;
        ASSERT_TRUE(StartUp::initProg(state, parseCommandLine(QString::fromLatin1(line)), steps));
        EXPECT_FALSE(steps.calls.last().startsWith(QStringLiteral("load:"))) << line;
    }
}

namespace {
// A store that is no file: start-up must take every value from it by name.
class MemoryStore : public SettingsStore {
public:
    std::map<SettingKey, QString> values;
    // A key never set gives nullopt, which start-up treats as unset; the default for the missing
    // wagon filter is then written back through setValue.
    std::optional<QString> value(SettingKey key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool setValue(SettingKey key, const QString& value) override
    {
        // Overwrites a key already present and reports success every time.
        values[key] = value;
        return true;
    }
};
} // namespace

TEST_F(InitProgTest, TakesEveryValueFromTheInstalledStore)
{
    const QString msts = makeMsts(QStringLiteral("Msts"));
    // Snapshot of what readSettings returns before the run, compared at the end to show the file
    // was not touched.
    const QByteArray fileBefore = storedSettings().bytes();
    MemoryStore store;
    // "Diesel" should check mnuDiesel and "on" should turn the picture on; no wagon filter is
    // given.
    store.values = {{SettingKey::mstsPath, msts},
                    {SettingKey::trainsetPath, msts + QStringLiteral("/TRAINS/TRAINSET")},
                    {SettingKey::editorPath, QStringLiteral("/usr/bin/editor")},
                    {SettingKey::viewerPath, QStringLiteral("NO")},
                    {SettingKey::engineFilter, QStringLiteral("Diesel")},
                    {SettingKey::showPicture, QStringLiteral("on")}};
    setSettingsStore(&store);
    AppState state;
    RecordingSteps steps;
    ScopedScriptedQuestions answers;
    const bool started = StartUp::initProg(state, {}, steps);
    // Removed before any ASSERT so an early return cannot leave the test store installed for later
    // tests.
    setSettingsStore(nullptr);

    ASSERT_TRUE(started);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_FALSE(steps.calls.contains(QStringLiteral("frmPath")));
    EXPECT_FALSE(steps.calls.contains(QStringLiteral("Defeditor")));
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("check:mnuDiesel")));
    EXPECT_TRUE(steps.calls.contains(QStringLiteral("picture:1")));
    EXPECT_EQ(state.paths.mstsPath, msts);
    EXPECT_EQ(state.paths.editorPath, QStringLiteral("/usr/bin/editor"));
    EXPECT_EQ(state.paths.engineFilter, QStringLiteral("Diesel"));
    // The unset wagon filter is written back to the store, and settings.bin is left alone.
    EXPECT_EQ(store.values[SettingKey::wagonFilter], QStringLiteral("All"));
    EXPECT_EQ(storedSettings().bytes(), fileBefore);
}
