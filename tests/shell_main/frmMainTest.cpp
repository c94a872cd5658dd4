/*
 * Tests the main window frmMain with its catalogue, consist and set-up work replaced by hooks:
 * Sides records hook calls and serves fixed list lines, PathScript answers the folder dialog
 * through frmPath::testDriver, and ScopedScriptedQuestions answers message boxes. Most tests write
 * a record into the fixture's home, build the window on a fresh AppState, attach the fakes, call
 * load with a parsed command line, then drive menus, toolbar actions and click handlers. Checks
 * cover start-up order, placement in twips, resizing, closing with unsaved edits, the busy guard,
 * list line resolution and menu and toolbar layout.
 */
#include "ShellFixture.h"

#include "catalogue/UnitListItemUi.h"
#include "catalogue/UnitLists.h"
#include "common/AppState.h"
#include "common/OutsideProgram.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "shell/MainWindowState.h"
#include "shell/MainWiringUi.h"
#include "shell/StartUp.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "shell/frmMain.h"
#include "shell/frmPath.h"
#include "shell/frmWait.h"

#include "StoredPlacesOffTheScreen.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

// The folder dialog answered by a script: each entry types a folder (or clears the
// box) and presses Set or Cancel. Records what the box held when it opened.
struct PathScript {
    struct Step {
        QString text;
        bool set;
    };
    QList<Step> steps;
    QStringList openedWith;
    int asked = 0;

    PathScript()
    {
        // Replaces the dialog's own run: each time the window opens the folder dialog, this logs
        // what the box held, types the step's folder and presses Set or Cancel.
        frmPath::testDriver = [this](frmPath& dialog) {
            ++asked;
            openedWith << dialog.Text1->text();
            // With no step left the test fails, and the dialog is cancelled with an empty box,
            // which on first start ends the program.
            if (steps.isEmpty()) {
                ADD_FAILURE() << "folder dialog opened unexpectedly";
                dialog.Text1->clear();
                dialog.clickCancel();
                return;
            }
            const Step step = steps.takeFirst();
            dialog.Text1->setText(step.text);
            if (step.set) {
                dialog.clickSet();
                if (dialog.result() != QDialog::Accepted) // refused: the user cancels next
                    dialog.clickCancel();
            } else {
                dialog.clickCancel();
            }
        };
    }
    // Clears the static driver, because its lambda captures this and must not run once the script
    // is gone.
    ~PathScript() { frmPath::testDriver = nullptr; }
};

// Fake catalogue and consist sides that record what the window asked of them.
struct Sides {
    QStringList calls;
    // Stands for unsaved consist edits; saveSucceeds decides whether a save clears it.
    bool changed = false;
    bool saveSucceeds = true;
    QString fileNameBox;
    // Each line has padded columns and ends with "^" and the file name; the window counts these
    // for Label3 and Label4, here 2 engines and 1 wagon.
    QStringList engines{QStringLiteral("Class 66                       [AA] 2385kW        ^class66.eng"),
                        QStringLiteral("A4                             [AA] steam        ^a4.eng")};
    QStringList wagons{QStringLiteral("Box                            [AA] Freight        ^box.wag")};
    // Runs inside readEngineFiles, letting a test look at or poke the window in the middle of a
    // scan.
    std::function<void()> duringEngineScan;

    void attach(frmMain& w)
    {
        frmMain::CatalogueHooks c;
        c.readEngineFiles = [this] {
            calls << QStringLiteral("readEngineFiles");
            if (duringEngineScan)
                duringEngineScan();
        };
        c.readWagonFiles = [this] { calls << QStringLiteral("readWagonFiles"); };
        c.engineListLines = [this] { return engines; };
        c.wagonListLines = [this] { return wagons; };
        w.setCatalogueHooks(c);
        frmMain::ConsistHooks k;
        k.isChanged = [this] { return changed; };
        k.clearChanged = [this] { changed = false; };
        k.saveConsistFile = [this] {
            calls << QStringLiteral("save");
            if (!saveSucceeds)
                return false;
            changed = false;
            return true;
        };
        k.clearAll = [this] { calls << QStringLiteral("clearAll"); };
        // The editor's one save question, as the consist model asks it.
        k.offerToSaveChanges = [this](bool keepMarkOnNo) {
            if (!changed)
                return true;
            if (askQuestion(QStringLiteral("Save changes to the consist?"), MessageButtons::YesNo) == Answer::Yes) {
                calls << QStringLiteral("save");
                if (!saveSucceeds)
                    return false;
                changed = false;
                return true;
            }
            if (!keepMarkOnNo)
                changed = false;
            return true;
        };
        k.loadConsistFile = [this, &w](const QString& path) {
            // Adds " (hidden)" when the window is not yet visible, so a test can tell whether the
            // consist was loaded before or after the window was shown.
            calls << QStringLiteral("load:") + path + (w.isVisible() ? "" : " (hidden)");
        };
        w.setConsistHooks(k);
        frmMain::SetupHooks s;
        s.defeditor = [this] { calls << QStringLiteral("Defeditor"); };
        s.sfvOption = [this] { calls << QStringLiteral("SFVOption"); };
        s.frmScrshots = [this] { calls << QStringLiteral("frmScrshots"); };
        w.setSetupHooks(s);
        // Logs whether loose consists were released too, so the folder change and the close can be
        // told apart.
        w.releaseActivityTables = [this](bool loose) {
            calls << (loose ? QStringLiteral("releaseActivities+loose") : QStringLiteral("releaseActivities"));
        };
    }
};

// Looks at the nine filter items in a fixed order and returns the checked ones, so a test can see
// exactly one engine item and one wagon item checked.
QStringList checkedFilterItems(frmMain& w)
{
    QStringList checked;
    for (const char* name : {"mnuSteam", "mnuDiesel", "mnuElectric", "mnuLocAI", "mnuLocAll", "mnuFreight",
                             "mnuCarriages", "mnuTenders", "mnuWagAll"})
        if (w.menuItem(QString::fromLatin1(name))->isChecked())
            checked << QString::fromLatin1(name);
    return checked;
}

int countOf(const QStringList& list, const QString& item)
{
    // QStringList::count returns qsizetype; the cast keeps comparisons with int literals plain.
    return int(list.count(item));
}

} // namespace

class frmMainTest : public ShellFixture {
protected:
    // Lets a test change goodSettings before it is written.
    void writeGood(const QString& msts, const std::function<void(SettingsRecord&)>& change = {})
    {
        SettingsRecord s = goodSettings(msts);
        if (change)
            change(s);
        writeSettings(s);
    }
};

TEST_F(frmMainTest, FirstStartAsksForTheFolderThenRepeatsUntilTrainsetExists)
{
    const QString bad = makeMsts(QStringLiteral("Empty"), false);
    const QString good = makeMsts(QStringLiteral("Msts"));
    PathScript dialog;
    // The first folder has no trainset and is refused with the error; the second is accepted.
    dialog.steps = {{bad, true}, {good, true}};
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);

    ASSERT_TRUE(w.load({}));
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(dialog.openedWith.value(0), QStringLiteral("/")); // nothing stored: the root
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(QStringLiteral("Cannot find MSTS in the specified directory!")));
    EXPECT_EQ(state.paths.mstsPath, good);
    EXPECT_EQ(storedSettings().trimmed(Setting::mstsPath), good);
    // With nothing stored the three set-up dialogs run first, then the engine scan.
    EXPECT_EQ(sides.calls.mid(0, 4), (QStringList{"Defeditor", "SFVOption", "frmScrshots", "readEngineFiles"}));
    EXPECT_EQ(checkedFilterItems(w), (QStringList{"mnuLocAll", "mnuWagAll"}));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("1"));
    // With no stored place the window opens at the screen's top left corner.
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    w.show();
    // A window with no stored height opens at 6500 twips, the same height the resize test finds as
    // the floor.
    EXPECT_EQ(w.outerHeightTwips(), 6500);
}

TEST_F(frmMainTest, FirstStartCancelWithEmptyBoxEndsTheProgram)
{
    PathScript dialog;
    dialog.steps = {{QString(), false}};
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    // load returns false and not one hook is called.
    EXPECT_FALSE(w.load({}));
    EXPECT_TRUE(sides.calls.isEmpty());
}

TEST_F(frmMainTest, GoodSettingsStartWithoutQuestionsAndStoredFilterChecksItsItem)
{
    const QString msts = makeMsts(QStringLiteral("Msts"));
    writeGood(msts, [](SettingsRecord& s) {
        s.setText(Setting::engineFilter, QStringLiteral("Diesel"));
        s.setText(Setting::wagonFilter, QStringLiteral("Tender"));
        // Positions are in twips at 15 per pixel: left 1500 and top 750 give the pixel point (100,
        // 50) checked below.
        s.setInteger(Setting::mainFormLeft, 1500);
        s.setInteger(Setting::mainFormTop, 750);
        s.setInteger(Setting::mainFormHeight, 8000);
    });
    PathScript dialog;
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_EQ(checkedFilterItems(w), (QStringList{"mnuDiesel", "mnuTenders"}));
    EXPECT_EQ(sides.calls, (QStringList{"readEngineFiles", "readWagonFiles"}));
    EXPECT_FALSE(w.toolButton(QStringLiteral("3dview"))->isEnabled()); // viewer "NO"
    EXPECT_EQ(w.toolButton(QStringLiteral("3dview"))->toolTip(), QStringLiteral("3D view (not installed)"));
    EXPECT_FALSE(w.cmdStartErrors->isVisibleTo(&w));
    w.show();
    EXPECT_EQ(w.pos(), QPoint(100, 50));
    // 8000 twips is not a whole number of pixels (533.3), so one pixel, 15 twips, of difference is
    // allowed.
    EXPECT_NEAR(w.outerHeightTwips(), 8000, 15); // whole pixels

    // Another filter from the toolbar's drop-down: checked, list refilled, stored.
    sides.engines = {sides.engines[0]};
    QAction* filter = w.toolButton(QStringLiteral("filter"));
    QAction* steamEntry = nullptr;
    for (QAction* a : filter->menu()->actions())
        if (a->text() == QLatin1String("Steam"))
            steamEntry = a;
    ASSERT_NE(steamEntry, nullptr);
    steamEntry->trigger();
    EXPECT_EQ(checkedFilterItems(w), (QStringList{"mnuSteam", "mnuTenders"}));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("1"));
    EXPECT_EQ(state.paths.engineFilter, QStringLiteral("Steam"));
    // The record stores the text space-padded, here "Steam" plus five spaces to ten characters.
    EXPECT_EQ(storedSettings().text(Setting::engineFilter), QStringLiteral("Steam     "));
}

TEST_F(frmMainTest, StartErrorsButtonShowsWhenTheScanWroteTheReport)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    // Because the report is written during the scan, after start-up has removed any old one, the
    // button must show.
    sides.duringEngineScan = [] {
        QFile report(startErrorsPath());
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("block");
    };
    ASSERT_TRUE(w.load({}));
    EXPECT_TRUE(w.cmdStartErrors->isVisibleTo(&w));
}

TEST_F(frmMainTest, DebugSwitchAndCommandLineConsist)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    for (const char* line : {"/D", "/d"}) {
        AppState state;
        frmMain w(state);
        Sides sides;
        sides.attach(w);
        ASSERT_TRUE(w.load(parseCommandLine(QString::fromLatin1(line))));
        EXPECT_TRUE(w.debugMode()) << line;
        for (const QString& call : sides.calls)
            EXPECT_FALSE(call.startsWith(QStringLiteral("load:"))) << line;
    }
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    // The path is quoted as a user would type it; parsing takes the quotes off.
    ASSERT_TRUE(w.load(parseCommandLine(commandLineText({QStringLiteral("\"/data/My Train.con\"")}))));
    EXPECT_FALSE(w.debugMode());
    // The window is already shown when the consist is loaded.
    EXPECT_EQ(sides.calls.last(), QStringLiteral("load:/data/My Train.con"));
}

TEST_F(frmMainTest, MstsPathCommandToTheSameAndToAnotherFolder)
{
    const QString msts = makeMsts(QStringLiteral("Msts"));
    const QString other = makeMsts(QStringLiteral("Other"));
    writeGood(msts);
    PathScript dialog;
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    w.show();
    // Cleared after start-up so only what the menu command does is counted.
    sides.calls.clear();

    // Same folder: nothing happens.
    dialog.steps = {{msts, true}};
    // Choosing the folder already in use calls no hook.
    w.mnuMSTSpath_Click();
    EXPECT_TRUE(sides.calls.isEmpty());

    // Cancel with an empty box from the menu only closes the dialog.
    dialog.steps = {{QString(), false}};
    w.mnuMSTSpath_Click();
    EXPECT_TRUE(sides.calls.isEmpty());
    EXPECT_FALSE(w.programEnded());

    // A refused folder, then Cancel: nothing stored, nothing reloaded.
    dialog.steps = {{other + QStringLiteral("/nope"), true}};
    w.mnuMSTSpath_Click();
    EXPECT_TRUE(sides.calls.isEmpty());
    EXPECT_EQ(answers.script.asked.last().text, QStringLiteral("Invalid folder!"));
    EXPECT_EQ(state.paths.mstsPath, msts);

    // Another folder: everything again behind the wait window, then both refreshes.
    bool waitShown = false;
    // Records whether the wait window is up with its text while the rescan runs.
    sides.duringEngineScan = [&] {
        waitShown = w.waitWindow()->isVisible() &&
                    w.waitWindow()->Label1->text() == QLatin1String("Updating information...");
    };
    // A leftover unit, to show the folder change empties the engine table.
    state.engineTable.add(UnitRecord{});
    dialog.steps = {{other, true}};
    w.mnuMSTSpath_Click();
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(w.waitWindow()->isVisible());
    EXPECT_EQ(state.paths.mstsPath, other);
    EXPECT_EQ(state.paths.trainsetPath, other + QStringLiteral("/TRAINS/TRAINSET"));
    // Activities, including loose consists, are released and the consist cleared before the
    // rescans.
    EXPECT_EQ(sides.calls.value(0), QStringLiteral("releaseActivities+loose"));
    EXPECT_EQ(sides.calls.value(1), QStringLiteral("clearAll"));
    EXPECT_EQ(countOf(sides.calls, QStringLiteral("readEngineFiles")), 2); // initProg and Command1
    EXPECT_EQ(countOf(sides.calls, QStringLiteral("readWagonFiles")), 2);
    EXPECT_EQ(state.engineTable.count(), 0);
}

TEST_F(frmMainTest, ResizeKeepsWidthAndMinimumHeight)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    w.show();
    const int width = w.width();
    // The width is held fixed and the height held at its least value of 6500 twips.
    w.resize(width + 300, 40);
    // Lets the resize events be delivered before the sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(w.width(), width);
    EXPECT_EQ(w.outerHeightTwips(), 6500);

    // Taller: the lists grow, the lower controls move by the same amount.
    const int listHeight = w.locList->height();
    const int textTop = w.Text2[0]->y();
    const int stripTop = w.stripArea->y();
    // 100 pixels taller: the lists take all of it and the controls below them move down by 100.
    w.resize(width, w.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(w.locList->height() - listHeight, 100);
    EXPECT_EQ(w.Text2[0]->y() - textTop, 100);
    EXPECT_EQ(w.stripArea->y() - stripTop, 100);
    EXPECT_EQ(w.locList->y() + w.locList->height() < w.stripArea->y(), true);
}

TEST_F(frmMainTest, CloseAsksAboutChangesAndKeepsTheProgramWhenTheSaveFails)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    w.show();
    // Stored on close as 150 × 15 = 2250 and 90 × 15 = 1350 twips.
    w.move(150, 90);
    QApplication::processEvents();

    // Toolbar exit, empty file name, unsaved changes, Yes, and the save refused.
    sides.changed = true;
    sides.saveSucceeds = false;
    answers.script.queue(Answer::Yes);
    w.toolButton(QStringLiteral("exit"))->trigger();
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("Save changes to the consist?"));
    EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Question);
    EXPECT_FALSE(w.programEnded());
    EXPECT_TRUE(w.isVisible());

    // Menu exit answered No: closes without a second question and stores the place.
    answers.script.queue(Answer::No);
    w.menuItem(QStringLiteral("mnuExit"))->trigger();
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_TRUE(w.programEnded());
    const SettingsRecord stored = storedSettings();
    EXPECT_EQ(stored.integer(Setting::mainFormLeft), 150 * 15);
    EXPECT_EQ(stored.integer(Setting::mainFormTop), 90 * 15);
    EXPECT_EQ(stored.integer(Setting::mainFormHeight), 6500);
    // The engine table is emptied on close.
    EXPECT_EQ(state.engineTable.count(), 0);
    EXPECT_TRUE(sides.calls.contains(QStringLiteral("releaseActivities")));
}

// A place stored at a larger scale or on a larger screen: the window opens whole on this
// screen, no taller than it and never below the layout's least height.
TEST_F(frmMainTest, StoredPlaceOffTheScreenOpensTheWindowWholeOnIt)
{
    // Fills the list of stored places for a screen at 0, 0 with the least window height;
    // ASSERT_NO_FATAL_FAILURE stops the test if filling failed.
    std::vector<StoredPlacesOffTheScreen::Stored> places;
    ASSERT_NO_FATAL_FAILURE(StoredPlacesOffTheScreen::fill(places, 0, 0, MainWindowState::kMinMainFormHeight));
    const QString msts = makeMsts(QStringLiteral("Msts"));
    for (const StoredPlacesOffTheScreen::Stored& place : places) {
        // Labels any failure with the place being tried.
        SCOPED_TRACE(place.what);
        writeGood(msts, [&place](SettingsRecord& s) {
            s.setInteger(Setting::mainFormLeft, place.left);
            s.setInteger(Setting::mainFormTop, place.top);
            s.setInteger(Setting::mainFormHeight, place.height);
        });
        ScopedScriptedQuestions answers;
        AppState state;
        frmMain w(state);
        Sides sides;
        sides.attach(w);
        ASSERT_TRUE(w.load({}));
        w.show();
        StoredPlacesOffTheScreen::expectWholeOnIt(w);
    }
}

TEST_F(frmMainTest, CloseWithYesSavesAndMinimisedCloseKeepsLeftAndTop)
{
    writeGood(makeMsts(QStringLiteral("Msts")), [](SettingsRecord& s) {
        s.setInteger(Setting::mainFormLeft, 600);
        s.setInteger(Setting::mainFormTop, 300);
    });
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    w.show();
    w.move(333, 222);
    // Moved away from the stored 600, 300 and then minimised; the stored left and top must stay
    // 600 and 300.
    w.setWindowState(Qt::WindowMinimized);
    sides.changed = true;
    answers.script.queue(Answer::Yes);
    // The Yes answer saves the consist before the program ends.
    w.close();
    EXPECT_TRUE(sides.calls.contains(QStringLiteral("save")));
    EXPECT_TRUE(w.programEnded());
    EXPECT_EQ(storedSettings().integer(Setting::mainFormLeft), 600);
    EXPECT_EQ(storedSettings().integer(Setting::mainFormTop), 300);
}

TEST_F(frmMainTest, LongWorkTakesNoCommand)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    w.show();
    sides.calls.clear();
    bool closedDuringScan = true;
    bool once = false;
    // std::exchange returns the old value, so the body runs only on the first call. During that
    // scan the refresh button, a filter item and closing the window are each tried and must all be
    // refused.
    sides.duringEngineScan = [&] {
        if (std::exchange(once, true))
            return;
        EXPECT_TRUE(w.isBusy());
        w.Command2_Click();
        w.menuItem(QStringLiteral("mnuFreight"))->trigger();
        closedDuringScan = w.close();
    };
    w.Command1_Click();
    EXPECT_FALSE(closedDuringScan);
    // Only the command's own clear and engine scan ran; the refresh during the scan did nothing.
    EXPECT_EQ(sides.calls, (QStringList{"clearAll", "readEngineFiles"}));
    EXPECT_FALSE(w.menuItem(QStringLiteral("mnuFreight"))->isChecked());
    EXPECT_FALSE(w.isBusy());
    // The engine list is visible again once the work has ended.
    EXPECT_TRUE(w.locList->isVisible());
}

TEST_F(frmMainTest, RefreshAsksOnceAndStopsOnlyWhenAWantedSaveFails)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    sides.calls.clear();
    sides.changed = true;
    sides.saveSucceeds = false;
    // Yes with a failing save: the refresh stops after the save attempt and the changes mark
    // stays.
    answers.script.queue(Answer::Yes);
    w.Command2_Click();
    EXPECT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(sides.changed);
    EXPECT_EQ(sides.calls, (QStringList{"save"}));

    sides.calls.clear();
    // No: the mark is dropped and the refresh goes on, clearing and rescanning wagons only.
    answers.script.queue(Answer::No);
    w.Command2_Click();
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_FALSE(sides.changed);
    EXPECT_EQ(sides.calls, (QStringList{"clearAll", "readWagonFiles"}));
}

TEST_F(frmMainTest, CommandsOfOtherWindowsAreDisabledUntilTheyArrive)
{
    AppState state;
    frmMain w(state);
    // No load here: commands handled by other windows start disabled.
    QAction* missing = w.menuItem(QStringLiteral("mnuMissing"));
    QAction* test = w.toolButton(QStringLiteral("test"));
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(test->toolTip(), QStringLiteral("Searches for missing files"));
    // Without the parameter editors their pictures are not there at all.
    EXPECT_TRUE(w.Image1->isHidden());
    EXPECT_TRUE(w.Image2->isHidden());
    EXPECT_FALSE(w.menuItem(QStringLiteral("mnuSave"))->isEnabled()); // no consist editor yet

    int opened = 0;
    // Registering the frmDiag target enables both the menu item and the test button, and both open
    // it.
    w.setCommand(QStringLiteral("frmDiag"), [&] { ++opened; });
    EXPECT_TRUE(missing->isEnabled());
    EXPECT_TRUE(test->isEnabled());
    EXPECT_EQ(test->toolTip(), QStringLiteral("Searches for missing files"));
    missing->trigger();
    test->trigger();
    EXPECT_EQ(opened, 2);

    // Every command target has a place, and the always-present ones work.
    EXPECT_TRUE(frmMain::commandTargets().contains(QStringLiteral("frmLoose")));
    EXPECT_TRUE(w.menuItem(QStringLiteral("mnuMSTSpath"))->isEnabled());
    EXPECT_EQ(w.menuItem(QStringLiteral("mnuExit"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    // baseTip keeps the button's own tip text as spelled.
    EXPECT_EQ(w.toolButton(QStringLiteral("activitydependencies"))->property("baseTip").toString(),
              QStringLiteral("Shows units that are used by actvities"));
}

TEST_F(frmMainTest, MinimisingPassesToEveryOpenWindow)
{
    AppState state;
    frmMain w(state);
    w.show();
    QWidget other;
    other.show();
    // Minimising the main window minimises the other open window, and restoring it restores that
    // one.
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(other.isMinimized());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(other.isMinimized());
}

TEST_F(frmMainTest, RecentConsistItemsLoadFromTheConsistsFolder)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    ASSERT_TRUE(w.load({}));
    w.show();
    EXPECT_FALSE(w.menuItem(QStringLiteral("mnuDummy3"))->isVisible());
    // With two names, mnuEmpty2 carries the second and mnuEmpty3 stays hidden.
    w.showRecentConsists({QStringLiteral("First.con"), QStringLiteral("Second.con")});
    EXPECT_TRUE(w.menuItem(QStringLiteral("mnuDummy3"))->isVisible());
    EXPECT_TRUE(w.menuItem(QStringLiteral("mnuEmpty2"))->isVisible());
    EXPECT_FALSE(w.menuItem(QStringLiteral("mnuEmpty3"))->isVisible());
    w.menuItem(QStringLiteral("mnuEmpty2"))->trigger();
    // The name is joined to the consists folder with "/".
    EXPECT_EQ(sides.calls.last(), QStringLiteral("load:") + state.paths.consistsPath + QStringLiteral("/Second.con"));
}

TEST_F(frmMainTest, ListClickShowsTheUnitInTheStatusLine)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    sides.duringEngineScan = [&] {
        UnitRecord unit;
        unit.folderName = QStringLiteral("Class66");
        unit.fileName = QStringLiteral("class66.eng");
        unit.displayName = QStringLiteral("Class 66");
        state.engineTable.add(unit);
        // The line is built from the unit itself, so selecting it must resolve back to this unit.
        sides.engines = {unitListLine(unit, true)};
    };
    ASSERT_TRUE(w.load({}));
    const auto items = w.locList->findItems(QStringLiteral("Class 66"), Qt::MatchStartsWith);
    ASSERT_EQ(items.size(), 1);
    w.locList->setCurrentItem(items[0]);
    EXPECT_EQ(w.statusPanel1->text(), QStringLiteral("Class66/class66.eng -- Class 66"));
}

// A "^" inside a name or a file name, or a file name found in two folders, must not
// send a line to another unit.
TEST_F(frmMainTest, EveryListLineResolvesToItsOwnUnit)
{
    writeGood(makeMsts(QStringLiteral("Msts")));
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    struct Unit {
        const char* folder;
        const char* file;
        const char* name;
    };
    // B's name holds "^a.eng", C's file name holds a "^", and D has A's file name in another
    // folder; each line must still lead to its own table index.
    const Unit units[] = {
        {"A", "a.eng", "Plain"},
        {"B", "b.eng", "Caret ^a.eng in its name"},
        {"C", "x^a.eng", "Caret in its file name"},
        {"D", "a.eng", "Same file, other folder"},
    };
    sides.duringEngineScan = [&] {
        for (const Unit& u : units) {
            UnitRecord unit;
            unit.folderName = QString::fromLatin1(u.folder);
            unit.folderPath = QStringLiteral("/msts/TRAINS/TRAINSET/") + unit.folderName;
            unit.fileName = QString::fromLatin1(u.file);
            unit.displayName = QString::fromLatin1(u.name);
            unit.unitType = QStringLiteral("Diesel");
            state.engineTable.add(unit);
        }
        // The list lines come from the real filter with "All", not the fixed lines in Sides.
        sides.engines = readEngFilter(state.engineTable, QStringLiteral("All")).lines;
    };
    ASSERT_TRUE(w.load({}));
    ASSERT_EQ(w.locList->count(), 4);
    for (int index = 0; index < 4; ++index) {
        const QString name = QString::fromLatin1(units[index].name);
        SCOPED_TRACE(name.toStdString());
        const auto items = w.locList->findItems(name, Qt::MatchStartsWith);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(w.unitIndexOf(items[0]), index);
        const std::optional<UnitRef> unit = unitOfItem(items[0]);
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->kind, UnitKind::Engine);
        w.locList->setCurrentItem(items[0]);
        EXPECT_EQ(w.statusPanel1->text(), QString::fromLatin1(units[index].folder) + u'/'
                      + QString::fromLatin1(units[index].file) + QStringLiteral(" -- ") + name);
    }
    // Selecting by file name takes the whole name, not what follows a "^".
    ASSERT_TRUE(w.selectLineOfFile(w.locList, QStringLiteral("X^A.ENG")));
    EXPECT_EQ(w.unitIndexOf(w.locList->currentItem()), 2);
    // A strip unit brings its folder: the line of that folder's unit, else the first.
    ASSERT_TRUE(w.selectLineOfFile(w.locList, QStringLiteral("A.ENG"), QStringLiteral("/msts/TRAINS/TRAINSET/D")));
    EXPECT_EQ(w.unitIndexOf(w.locList->currentItem()), 3);
    ASSERT_TRUE(w.selectLineOfFile(w.locList, QStringLiteral("a.eng"), QStringLiteral("/msts/TRAINS/TRAINSET/E")));
    EXPECT_EQ(w.unitIndexOf(w.locList->currentItem()), 0);
}

TEST_F(frmMainTest, WiredStartScansTheInstallationAndFillsBothLists)
{
    const QString msts = makeMsts(QStringLiteral("Generated"));
    EngineSpec engine;
    engine.wagonName = QStringLiteral("loco1");
    engine.displayName = QStringLiteral("Loco One");
    engine.cabView = QStringLiteral("loco1.cvf");
    ASSERT_TRUE(writeEngineFile(msts + QStringLiteral("/TRAINS/TRAINSET/Unit1/loco1.eng"), engine));
    WagonSpec wagon;
    wagon.wagonName = QStringLiteral("box1");
    wagon.displayName = QStringLiteral("Box One");
    ASSERT_TRUE(writeWagonFile(msts + QStringLiteral("/TRAINS/TRAINSET/Unit1/box1.wag"), wagon));
    writeGood(msts);

    ScopedScriptedQuestions answers;
    AppState state;
    frmMain w(state);
    // Replaces the fake hooks with the real subsystems, which scan the generated engine and wagon
    // files.
    connectSubsystems(w, state);
    bool debugShown = false;
    ASSERT_TRUE(w.load(parseCommandLine(QStringLiteral("/D"))));
    // After a /D start the debug label holds box1.wag, the wagon file.
    debugShown = w.debugWindow()->lblDebug1->text() == QLatin1String("box1.wag");
    EXPECT_TRUE(debugShown);
    EXPECT_FALSE(w.debugWindow()->isVisible()); // closed at the end of start-up
    EXPECT_EQ(w.Label3->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("1"));
    ASSERT_EQ(w.locList->count(), 1);
    EXPECT_TRUE(w.locList->item(0)->text().startsWith(QStringLiteral("Loco One")));
    EXPECT_TRUE(w.locList->item(0)->text().endsWith(QStringLiteral("^loco1.eng")));
    // With the real consist editor connected, Save is enabled, unlike the bare window in the
    // commands test.
    EXPECT_TRUE(w.menuItem(QStringLiteral("mnuSave"))->isEnabled());
    EXPECT_TRUE(w.menuItem(QStringLiteral("mnuPicture"))->isEnabled());
}

namespace {
// One line per menu entry: its caption ("-" for a separator, "-hidden" for a hidden
// one), "[hidden]" for a hidden item, the shortcut after a tab; sub-menus are opened.
QStringList menuLines(const QMenu* menu, const QString& indent = {})
{
    QStringList lines;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            // Each sub-menu level adds two spaces of indent.
            lines << indent + (action->isVisible() ? QStringLiteral("-") : QStringLiteral("-hidden"));
            continue;
        }
        QString line = indent + action->text();
        if (!action->shortcut().isEmpty())
            line += QLatin1Char('\t') + action->shortcut().toString();
        if (!action->isVisible())
            line += QStringLiteral("[hidden]");
        // Checkable items are marked "[check]".
        if (action->isCheckable())
            line += QStringLiteral("[check]");
        lines << line;
        if (action->menu())
            lines << menuLines(action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}
} // namespace

TEST_F(frmMainTest, MenuBarHasEveryItemInItsPlace)
{
    AppState state;
    frmMain w(state);
    QStringList lines;
    for (QAction* top : w.menuBar()->actions()) {
        lines << top->text();
        lines << menuLines(top->menu(), QStringLiteral("  "));
    }
    // "[hidden]" lines are items with empty captions that are hidden.
    const QStringList expected{
        "&Consists", "  &Load", "  &Save", "  &New", "  -", "  &Exit\tCtrl+X", "  -hidden",
        "  [hidden]", "  [hidden]", "  [hidden]", "  [hidden]",
        "&Units", "  &Renumber units", "  &Add several of same type", "  -", "  &Insert selected",
        "  &Delete selected",
        "&Edit", "  &Edit this unit", "  Edit eng/wag &file", "  &Loose consists",
        "&Tests", "  &Missing files", "  &Activities", "  &Check for non-Unicode files",
        "&View", "  Preview consist", "  &3D view", "  &Picture && description", "  &Consists using...",
        "  &Dependencies", "  &Select type to view", "    Show &locomotive types", "      &Steam[check]",
        "      &Diesel[check]", "      &Electric[check]", "      AI engines[check]", "      &All[check]",
        "    Show &wagon types", "      &Freight[check]", "      &Carriages[check]", "      &Tenders[check]",
        "      &All[check]",
        "&Misc", "  &Aliasing", "  &Maxvelocity editor", "  Allocated &space", "  &Big ones",
        "&Options", "  &MSTS path", "  Select &editor", "  Select &3D viewer", "  &Folder for screenshots",
        "  &Always show picture[check]",
        "&Help", "  &Help", "  &About Vantorel"};
    EXPECT_EQ(lines, expected);
}

TEST_F(frmMainTest, ToolbarHasItsButtonsInOrderWithTheirTips)
{
    AppState state;
    frmMain w(state);
    QStringList keys;
    for (QAction* action : w.Toolbar1->actions()) {
        if (action->isSeparator()) {
            keys << QStringLiteral("-");
            continue;
        }
        QString key = action->data().toString();
        if (key.isEmpty()) // the drop-down button stands on the bar as a widget
            if (auto* button = qobject_cast<QToolButton*>(w.Toolbar1->widgetForAction(action)))
                key = button->defaultAction()->data().toString();
        keys << key;
    }
    EXPECT_EQ(keys, (QStringList{"exit", "-", "new", "open", "save", "-", "test", "activity", "alias", "-",
                                 "filter", "reorder", "paste", "delete", "multiple", "random", "-", "3dview",
                                 "activitydependencies", "dependencies", "loose"}));

    // Each button's own tip (the command's window may not be there yet).
    const QList<QPair<const char*, const char*>> tips = {
        {"exit", "Exit program"},
        {"new", "New consist"},
        {"open", "Open consist file"},
        {"save", "Save consist file"},
        {"test", "Searches for missing files"},
        {"activity", "Consists making part of activities"},
        {"alias", "Create aliases for engines"},
        {"filter", "Filter for locomotives and wagons"},
        {"reorder", "Number all units in a sequence"},
        {"paste", "Paste selected units (Ctrl-click image to select)"},
        {"delete", "Delete selected units (Shift-click to select)"},
        {"multiple", "Adds a number of the same unit"},
        {"random", "Creates a random consist"},
        {"3dview", "3D view"},
        {"activitydependencies", "Shows units that are used by actvities"},
        {"dependencies", "Shows which consists include this unit"},
        {"loose", "Loose consist editor"},
    };
    for (const auto& [key, tip] : tips) {
        const QAction* button = w.toolButton(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        // Tips are matched by their start because some get more text added, such as the 3D view's
        // "(not installed)"; the exit tip is checked whole below.
        EXPECT_TRUE(button->toolTip().startsWith(QString::fromLatin1(tip))) << key;
    }
    EXPECT_EQ(w.toolButton(QStringLiteral("exit"))->toolTip(), QStringLiteral("Exit program"));

    QStringList entries;
    for (const QAction* entry : w.toolButton(QStringLiteral("filter"))->menu()->actions())
        entries << entry->text() + QLatin1Char('=') + entry->data().toString();
    // Each entry shows its caption and, after "=", the key stored in its data.
    EXPECT_EQ(entries, (QStringList{"Steam=steam", "Diesel=diesel", "Electric=electric", "AI engines=AIengines",
                                    "All engines=allengines", "Freight=freight", "Carriages=carriages",
                                    "Tenders=tenders", "All wagons=allwagons"}));
}

TEST_F(frmMainTest, StartErrorsButtonOpensTheReportAndRightClickRecyclesIt)
{
    QTemporaryDir trash;
    ASSERT_TRUE(trash.isValid());
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The desktop trash lives under XDG_DATA_HOME, so pointing it at a temporary folder keeps the
    // recycled report out of the real trash.
    qputenv("XDG_DATA_HOME", trash.path().toUtf8());
    writeGood(makeMsts(QStringLiteral("Msts")));
    ScopedScriptedQuestions answers;
    RecordingLauncher recorder;
    // Launches go to the recorder, so no editor is started.
    setLauncher(&recorder);
    AppState state;
    frmMain w(state);
    Sides sides;
    sides.attach(w);
    sides.duringEngineScan = [] {
        QFile report(startErrorsPath());
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("block");
    };
    ASSERT_TRUE(w.load({}));
    ASSERT_TRUE(w.cmdStartErrors->isVisibleTo(&w));

    w.cmdStartErrors_Click();
    ASSERT_EQ(recorder.calls.size(), 1);
    // The editor stored in the settings is started with the report path as its one argument.
    EXPECT_EQ(recorder.calls[0].program, QStringLiteral("/usr/bin/editor"));
    EXPECT_EQ(recorder.calls[0].arguments, QStringList{startErrorsPath()});
    EXPECT_TRUE(answers.script.asked.isEmpty());

    // The editor cannot be started: critical message, two lines split by a carriage return.
    recorder.succeed = false;
    // The failed launch is recorded too, bringing the launch count to 2.
    w.cmdStartErrors_Click();
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("An error ocurred while trying to open the editor!\r"
                                                           "Please check if the given path is correct."));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);

    // Right click answered No: the report stays, and so does its button.
    answers.script.queue(Answer::No);
    w.cmdStartErrors_RightClick();
    EXPECT_TRUE(w.cmdStartErrors->isVisibleTo(&w));
    EXPECT_TRUE(QFile::exists(startErrorsPath()));

    // Right click: the report goes to the trash (after the recycle question) and the button hides.
    answers.script.queue(Answer::Yes);
    w.cmdStartErrors_RightClick();
    EXPECT_FALSE(w.cmdStartErrors->isVisibleTo(&w));
    EXPECT_FALSE(QFile::exists(startErrorsPath()));

    // The report gone: a click does nothing.
    recorder.succeed = true;
    const qsizetype asked = answers.script.asked.size();
    w.cmdStartErrors_Click();
    // Still 2: with the report gone the click launches nothing and asks nothing.
    EXPECT_EQ(recorder.calls.size(), 2);
    EXPECT_EQ(answers.script.asked.size(), asked);

    // Uninstalls the recorder and restores XDG_DATA_HOME so later tests see the usual environment.
    setLauncher(nullptr);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}
