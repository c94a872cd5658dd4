// Every window of the full edition, opened on a generated installation, shows every
// caption, label and button text whole. CTest runs this twice: on a screen of 96 dpi
// and on one of 144 dpi that Qt does not scale (a desktop at 150 %), where fonts grow
// by half while sizes given in pixels stay as they were.
#include "TextFit.h"
#include "WindowFitFixture.h"

#include "activities/LooseUnitTable.h"
#include "activities/frmAct.h"
#include "activities/frmDep1.h"
#include "activities/frmLoose.h"
#include "catalogue/frmBigOnes.h"
#include "catalogue/frmDesc.h"
#include "catalogue/frmStats.h"
#include "consist/frmDep.h"
#include "consist/frmLoadCon.h"
#include "consist/frmMaxVelocity.h"
#include "consist/frmPreview.h"
#include "consist/frmQtd.h"
#include "consist/frmRand.h"
#include "shell/DefeditorWindow.h"
#include "shell/MainWiringUi.h"
#include "shell/SFVOptionWindow.h"
#include "shell/frm3DViewer.h"
#include "shell/frmAbout.h"
#include "shell/frmDebug.h"
#include "shell/frmEditor.h"
#include "shell/frmPath.h"
#include "shell/frmScrshots.h"
#include "shell/frmSettings.h"
#include "shell/frmSplash.h"
#include "shell/frmWait.h"
#include "tester/frmDiag.h"
#include "tester/frmErrTyp.h"
#include "unitfiles/AliasPickerWindow.h"
#include "unitfiles/frmAlias.h"
#include "unitfiles/frmEngEdit.h"
#include "unitfiles/frmUnicode.h"
#include "unitfiles/frmWagEdit.h"
#include "tests/support/ListLineUnits.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Each test starts from a shown main window loaded on the generated installation, with
// full-edition settings written to disk, a strip of the longest engine names and six-digit
// counters.
class WindowTextsFit : public WindowFitFixture {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in the base SetUp only returns from that function, so
        // HasFatalFailure is checked here before anything is built on an installation that may not
        // exist.
        WindowFitFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The settings file has to be on disk before frmMain::load runs.
        writeFullEditionSettings();
        main = std::make_unique<frmMain>(state);
        connectSubsystems(*main, state);
        // load gets an empty argument; if it returns false, the test stops here before the strip
        // is filled.
        ASSERT_TRUE(main->load({}));
        main->show();
        // Needs main shown and loaded: fillStripAndCounters looks up the window's ConsistModel and
        // sorts the lines of locList.
        fillStripAndCounters();
    }
    void TearDown() override
    {
        // The main window is destroyed before the base TearDown clears VANTOREL_HOME and
        // XDG_DATA_HOME, so it goes while the environment it was loaded with is still set.
        main.reset();
        WindowFitFixture::TearDown();
    }
};

} // namespace

TEST_F(WindowTextsFit, ScreenIsAtTheScaleOfThisRun)
{
    // A run whose platform string names "screen150" must report 144 logical dpi; any other run
    // must report 96. The device pixel ratio must be 1 in both.
    expectScreenOfThisRun();
}

TEST_F(WindowTextsFit, MainWindow)
{
    // The status line of a unit in a deep folder with a long name.
    main->statusPanel1->setText(QStringLiteral("Amtrak_P42DC_Genesis_Phase_V_Heritage/Amtrak_P42DC_Genesis_115.eng -- ")
                                + state.engineTable.at(0).displayName + QStringLiteral(" with a long livery text"));
    // The status text joins a deep unit path with the first engine's display name, which
    // fillStripAndCounters may have set to one of its long names.
    expectAllTextsFit(QStringLiteral("frmMain"), main.get());
}

// Every toolbar button, the preview button, the start-up error button and the logo
// side by side: a wider preview caption takes free room, never a button's.
TEST_F(WindowTextsFit, ToolbarRowShowsEveryCommandWhole)
{
    // The start-up error button is shown by hand, so its place in the row is checked too.
    main->cmdStartErrors->show();
    QList<ControlsOnScreen::Problem> hidden = ControlsOnScreen::hiddenControls(main.get());
    // Only problems whose control path names one of the row's four controls are kept; hidden
    // controls elsewhere in the main window are not this test's concern.
    hidden.removeIf([](const ControlsOnScreen::Problem& p) {
        return !p.control.contains(QLatin1String("Toolbar1")) && !p.control.contains(QLatin1String("Command3"))
            && !p.control.contains(QLatin1String("cmdStartErrors")) && !p.control.contains(QLatin1String("Picture2"));
    });
    EXPECT_TRUE(hidden.isEmpty()) << "at " << dpi() << " dpi:\n" << ControlsOnScreen::describe(hidden);
}

// The program and folder pickers, opened from the Options menu, show whole lines
// only, in the window size of their design.
TEST_F(WindowTextsFit, ProgramPickersShowWholeLines)
{
    // 30 sub-folders and 30 executables, more than a picker's lists show at once, so the lists
    // must scroll and can cut a line.
    const QString programs = crowdedProgramsFolder();
    SettingsRecord s;
    // Starts from the settings written in SetUp and changes only the three paths, so each picker
    // opens in the crowded folder.
    ASSERT_TRUE(readSettings(s));
    s.setText(Setting::editorPath, programs + QStringLiteral("/tool01"));
    s.setText(Setting::viewerPath, programs + QStringLiteral("/tool02"));
    s.setText(Setting::screenshotsPath, programs);
    ASSERT_TRUE(writeSettings(s));
    // Each picker is opened by clicks on the Options menu; the picker's window must be the only
    // modal it handles.
    expectPickerListsShowWholeRows(QStringLiteral("the full edition"));
}

// The unit and consist files of a real installation (their folders and names as they
// come), copied to a temporary MSTS folder: the strip shows its longest names.
TEST_F(WindowTextsFit, MainWindowWithARealInstallationsNames)
{
    // VANTOREL_CORPUS_DIR is a string literal joined to the path at compile time; without the
    // corpus the test is skipped, not failed.
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS");
    if (!QFileInfo(corpus).isDir())
        GTEST_SKIP() << "no corpus at " << qPrintable(corpus);
    QTemporaryDir real;
    ASSERT_TRUE(real.isValid());
    // Only engine, wagon and consist files are copied, each keeping its folder path relative to
    // TRAINS.
    QDirIterator files(corpus, {QStringLiteral("*.eng"), QStringLiteral("*.wag"), QStringLiteral("*.con")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = real.path() + QStringLiteral("/TRAINS/") + QDir(corpus).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(path, target)) << qPrintable(path);
    }
    // An empty SOUND folder gives the sound path setting a folder that exists.
    QDir().mkpath(real.path() + QStringLiteral("/SOUND"));
    SettingsRecord s;
    s.setText(Setting::mstsPath, real.path());
    s.setText(Setting::consistsPath, real.path() + QStringLiteral("/TRAINS/CONSISTS"));
    s.setText(Setting::trainsetPath, real.path() + QStringLiteral("/TRAINS/TRAINSET"));
    s.setText(Setting::soundPath, real.path() + QStringLiteral("/SOUND"));
    s.setText(Setting::editorPath, QStringLiteral("/usr/bin/editor"));
    s.setText(Setting::viewerPath, QStringLiteral("NO"));
    ASSERT_TRUE(writeSettings(s));

    // The window from SetUp is dropped so that a new one, on a fresh AppState, loads from the
    // settings just written.
    main.reset();
    AppState realState;
    main = std::make_unique<frmMain>(realState);
    connectSubsystems(*main, realState);
    ASSERT_TRUE(main->load({}));
    main->show();
    ASSERT_GT(main->locList->count(), 0);
    auto* realModel = main->findChild<ConsistModel*>();
    ASSERT_TRUE(realModel);
    for (QListWidget* list : {main->locList, main->wagList}) {
        QStringList lines;
        for (int row = 0; row < list->count(); ++row)
            lines << list->item(row)->text();
        // Sorts by the position of '[' in each line, so the lines with the longest text before the
        // bracket come first; a line without '[' gives -1 and sorts last.
        std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
            return a.indexOf(u'[') > b.indexOf(u'[');
        });
        // The three lines ranked first from each list are added to the strip, engines from locList
        // and wagons from wagList.
        for (int i = 0; i < 3 && i < lines.size(); ++i)
            list == main->locList ? addEngineOfLine(*realModel, state, lines[i]) : addWagonOfLine(*realModel, state, lines[i]);
    }
    expectAllTextsFit(QStringLiteral("frmMain on a real installation"), main.get());
    // frmMain was built on realState, a local, so it is destroyed here while realState still
    // exists, not later in TearDown.
    main.reset();
}

TEST_F(WindowTextsFit, EveryOtherWindow)
{
    // The lambdas below capture by reference and only run inside expectAllWindowsFit, while main
    // and these locals still exist.
    QWidget* parent = main.get();
    // Selects the first line of each list, so the windows that start from the selected unit have
    // one.
    main->locList->setCurrentRow(0);
    main->wagList->setCurrentRow(0);
    // When the engine table is empty, both strings stay empty and frmDep is still built.
    const QString firstEngine = state.engineTable.count() > 0 ? state.engineTable.at(0).fileName : QString();
    const QString firstFolder = state.engineTable.count() > 0 ? state.engineTable.at(0).folderName : QString();
    // expectAllWindowsFit makes each window in turn, then shows, checks, hides and deletes it. A
    // lambda that returns null fails only its own entry.
    const QList<NamedWindow> windows = {
        {"frmSplash", [] { return new frmSplash; }},
        {"frmWait", [] { return new frmWait; }},
        {"frmDebug", [] { return new frmDebug; }},
        {"frmAbout", [&] { return new frmAbout(state, parent); }},
        {"frmSettings", [&] { return new frmSettings(state, parent); }},
        {"frmPath", [&] { return new frmPath(state, false, parent); }},
        {"frmPath at start-up", [&] { return new frmPath(state, true, parent); }},
        {"Defeditor", [&] { return new Defeditor(state, parent); }},
        {"SFVOption", [&] { return new SFVOption(state, parent); }},
        {"frmEditor", [&] { return new frmEditor(state, parent); }},
        {"frm3DViewer", [&] { return new frm3DViewer(state, parent); }},
        {"frmScrshots", [&] { return new frmScrshots(state, parent); }},
        {"frmStats", [&] { return new frmStats(state, parent); }},
        {"frmBigOnes", [&] { return new frmBigOnes(state, parent); }},
        {"frmDesc", [&] { return new frmDesc(state, parent); }},
        {"frmLoadCon", [&] { return new frmLoadCon(state, *model, parent); }},
        {"frmLoadCon showing a long description", [&] {
             auto* w = new frmLoadCon(state, *model, parent);
             // A consist description long enough to need more than one line.
             w->Label1->setText(QStringLiteral("Amtrak 115 with Genesis P42DC, Superliner coaches, baggage, "
                                               "dining and sleeping cars on the Southwest Chief run"));
             return w;
         }},
        {"frmMaxVelocity", [&] { return new frmMaxVelocity(*model, parent); }},
        {"frmPreview", [&] { return new frmPreview(state, *model, parent); }},
        {"frmQtd", [&] { return longestQuantityPrompt(parent); }},
        {"frmRand", [&] { return new frmRand(state, *model, parent); }},
        {"frmRand listing wagons", [&] {
             auto* w = new frmRand(state, *model, parent);
             // Tries type and coupler pairs in order and clicks one pair only while the wagon list
             // is still empty, so clicking stops at the first pair that lists wagons.
             for (QRadioButton* type : w->Option2)
                 for (QRadioButton* coupler : w->Option1)
                     if (w->wagList->count() == 0) {
                         type->click();
                         coupler->click();
                     }
             EXPECT_GT(w->wagList->count(), 0);
             return w;
         }},
        {"frmDep", [&] { return new frmDep({true, firstEngine, firstFolder, &state.engineTable, state.paths.trainsetPath}, state.paths.consistsPath, parent); }},
        {"frmDiag", [&] { return frmDiag::instance(state, parent); }},
        {"frmDiag with the results of a long run", [&] {
             frmDiag* w = frmDiag::instance(state, parent);
             // Shows the result labels as they appear after a run. The error and per-kind counts
             // get five digits; the Label9 counts get four.
             for (QLabel* result : {w->Label2, w->lblErrors, w->imgErrors, w->Label8, w->Label4})
                 result->show();
             for (QLabel* count : {w->lblErrors, w->Label4, w->Label6[0], w->Label6[1], w->Label6[2]})
                 count->setText(QStringLiteral("88888"));
             for (QLabel* count : w->Label9)
                 count->setText(QStringLiteral("8888"));
             return w;
         }},
        {"frmDiag testing a file deep in the installation", [&] {
             frmDiag* w = frmDiag::instance(state, parent);
             // The tested file's path is the generated trainset folder in native separators,
             // followed by a deep cab-view path.
             w->Label5->setText(QDir::toNativeSeparators(generated.trainsetPath)
                                + QStringLiteral("/Amtrak_P42DC_Genesis_Phase_V_Heritage/CABVIEW/Amtrak_P42DC_Genesis.cvf"));
             return w;
         }},
        {"frmErrTyp", [&] { return new frmErrTyp(state, parent); }},
        {"frmErrTyp with each hover help", [&] {
             auto* w = new frmErrTyp(state, parent);
             w->show();
             // Each hover help is shown alone and the whole window checked with it, then hidden
             // again, so the window is checked once more on return without any help showing.
             for (QLabel* help : w->Label1) {
                 help->show();
                 expectAllTextsFit(QStringLiteral("frmErrTyp help ") + help->objectName(), w);
                 help->hide();
             }
             return w;
         }},
        {"frmAct", [&] { return frmAct::open(state, parent); }},
        {"frmDep1", [&] { return frmDep1::open(state, parent); }},
        {"frmLoose", [&] {
             // The loose-unit window is given the main window's two lists through its hooks.
             frmLoose::Hooks hooks;
             hooks.mainLocList = main->locList;
             hooks.mainWagList = main->wagList;
             return frmLoose::open(state, looseUnitTable(), hooks, parent);
         }},
        {"frmLoose editing an activity with a long name", [&] {
             frmLoose::Hooks hooks;
             hooks.mainLocList = main->locList;
             hooks.mainWagList = main->wagList;
             frmLoose* w = frmLoose::open(state, looseUnitTable(), hooks, parent);
             w->Label9->setText(QStringLiteral("Now editing --> Westbound freight through the Cascade "
                                               "tunnel in the snow at dawn with helper engines (long_name.act)"));
             return w;
         }},
        {"frmAlias", [&] { return new frmAlias(state, parent); }},
        {"the aliasing warning", [&] { return new frmAlias::Dialog(parent); }},
        {"frmAliasEngCab", [&] { return new frmAliasEngCab(state.paths.trainsetPath, parent); }},
        {"frmAliasCabSnd", [&] { return new frmAliasCabSnd(state.paths.trainsetPath, parent); }},
        {"frmAliasEngSnd", [&] { return new frmAliasEngSnd(state.paths.soundPath, parent); }},
        {"frmEngEdit", [&] {
             // tableIndexOf maps a list line to its engine-table entry; loadUnit then fills the
             // editor, which here comes from the row selected above.
             auto* w = new frmEngEdit(state.engineTable, main->locList, parent, &frmMain::tableIndexOf);
             w->loadUnit();
             return w;
         }},
        {"frmWagEdit", [&] {
             auto* w = new frmWagEdit(state.wagonTable, main->wagList, parent, &frmMain::tableIndexOf);
             w->loadUnit();
             return w;
         }},
        {"frmUnicode", [&] { return new frmUnicode(state.paths.trainsetPath, {}, parent); }},
    };
    expectAllWindowsFit(windows);
}
