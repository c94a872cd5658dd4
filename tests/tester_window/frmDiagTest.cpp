/*
 * Drives the frmDiag test window through its slot methods, as button presses would, and checks
 * button states, lists, counters, reports and messages against the fixture's temporary
 * installation. cmdTest_Click returns only when the run is over. Anything meant for the middle of
 * a run is therefore scheduled with duringRun, whose zero-interval timers fire as the run turns
 * the event loop. Most tests list engines whose files are absent, so each tested engine gives one
 * finding. One test generates a whole installation with planted faults and compares the window's
 * logs with those of a separate FileTester.
 */
#include "WindowFixture.h"

#include "tester/TestWindowRules.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

class frmDiagTest : public WindowFixture {
protected:
    // A null result marks the test failed but is still returned, since EXPECT_NE does not stop the
    // test.
    frmDiag* openWindow()
    {
        frmDiag* window = frmDiag::open(state);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Engines whose files are not on disk: each tested one gives one finding.
    void addPaperEngines(int count)
    {
        // Folders F0, F1 and so on with files E0.eng, E1.eng and so on, all under /nowhere.
        for (int i = 0; i < count; ++i)
            state.engineTable.add(unit(QStringLiteral("F%1").arg(i), QStringLiteral("E%1.eng").arg(i)));
    }

    // Six button states in one value, so a whole state compares in one EXPECT_EQ; Stop and
    // delete-consists are read as shown, the rest as enabled.
    struct Buttons {
        bool test, stopShown, exit, editCon, delConShown, showErr;
        bool operator==(const Buttons&) const = default;
    };
    static Buttons buttons(frmDiag* w)
    {
        return {w->cmdTest->isEnabled(),    !w->cmdStop->isHidden(),  w->cmdExit->isEnabled(),
                w->cmdEditCon->isEnabled(), !w->cmdDelCon->isHidden(), w->cmdShowErr->isEnabled()};
    }
    // Check state of each list row in order, true for checked.
    static QList<bool> checks(frmDiag* w)
    {
        QList<bool> states;
        for (int i = 0; i < w->diagList->count(); ++i)
            states << (w->diagList->item(i)->checkState() == Qt::Checked);
        return states;
    }

    // Runs f at every turn of the event loop while the run lasts.
    void duringRun(std::function<void(QTimer&)> f)
    {
        // No parent: the timer is kept in m_timers and deleted in TearDown.
        auto* timer = new QTimer;
        timer->setInterval(0);
        // The callback gets the timer so it can stop itself once its condition is met; the timer
        // is also the context, so the connection ends with it.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, f] { f(*timer); });
        timer->start();
        m_timers.append(timer);
    }
    // Timers go before the windows, so no callback can run against a deleted window.
    void TearDown() override
    {
        qDeleteAll(m_timers);
        WindowFixture::TearDown();
    }
    QList<QTimer*> m_timers;
};

// Prints a QList<bool> as a string of 1s and 0s for failed comparisons.
std::ostream& operator<<(std::ostream& out, const QList<bool>& list)
{
    for (bool b : list)
        out << (b ? '1' : '0');
    return out;
}

TEST_F(frmDiagTest, ButtonStatesFollowTheTable)
{
    // Two engines, and two consists B.con and a.con for the case-blind sort.
    addPaperEngines(2);
    writeFile(state.paths.consistsPath + QStringLiteral("/B.con"));
    writeFile(state.paths.consistsPath + QStringLiteral("/a.con"));
    frmDiag* w = openWindow();
    // window created
    EXPECT_EQ(buttons(w), (Buttons{true, false, true, false, false, false}));
    EXPECT_FALSE(w->Check1->isEnabled() || w->Check2->isEnabled() || w->Check3->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Test units"));

    // Consists pressed: sorted without regard to case; the editor button keeps its state.
    w->Command1_Click(2);
    // Section 2 is consists, as 0 is engines and 1 wagons.
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("Found 2 consists"));
    // a.con comes before B.con although B comes first by character code.
    EXPECT_EQ(w->diagList->item(0)->text(), QStringLiteral("a.con"));
    EXPECT_EQ(buttons(w), (Buttons{true, false, true, false, false, false}));
    // consist item clicked
    w->diagList->setCurrentRow(1);
    // Selecting a consist row enables the edit button and gives that file's full path.
    EXPECT_TRUE(w->cmdEditCon->isEnabled());
    EXPECT_EQ(w->consistFilePath(), state.paths.consistsPath + QStringLiteral("/B.con"));

    // Engines pressed with an engine report present
    writeFile(reportPath(QStringLiteral("EngOthers.txt")));
    w->Command1_Click(0);
    // Show errors turns on because a report starting with Eng now exists.
    EXPECT_EQ(buttons(w), (Buttons{true, false, true, false, false, true}));
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("Found 2 engines"));
    // The three options are enabled for engines here, and off for wagons below.
    EXPECT_TRUE(w->Check1->isEnabled() && w->Check2->isEnabled() && w->Check3->isEnabled());
    // ... and a section without reports leaves "show lists" enabled.
    w->Command1_Click(1);
    EXPECT_TRUE(w->cmdShowErr->isEnabled());
    EXPECT_FALSE(w->Check1->isEnabled());

    // run in progress, then run ended, for a consist run with an error
    writeFile(state.paths.consistsPath + QStringLiteral("/a.con"), "not unicode");
    // a.con now holds plain bytes rather than UTF-16 text, so its test gives an error.
    w->Command1_Click(2);
    w->cmdCheckAll_Click();
    // Filled once, at the first timer turn while isRunning is true.
    std::optional<Buttons> during;
    duringRun([&](QTimer& t) {
        if (w->isRunning() && !during) {
            during = buttons(w);
            t.stop();
        }
    });
    w->cmdTest_Click();
    ASSERT_TRUE(during.has_value());
    // During a run only Stop is shown; every other button is off.
    EXPECT_EQ(*during, (Buttons{false, true, false, false, false, false}));
    // After a run with an error, edit, delete-consists and show errors become available.
    EXPECT_EQ(buttons(w), (Buttons{true, false, true, true, true, true}));
    EXPECT_FALSE(w->Label2->isHidden());
    EXPECT_NE(w->lblErrors->text(), QStringLiteral("0"));
    // The progress bar hides again once the run ends.
    EXPECT_TRUE(w->pBar->isHidden());
}

TEST_F(frmDiagTest, AiFilterListsOnlyNonDriveableEnginesAndDisablesCabViews)
{
    addPaperEngines(3);
    // Only the second engine, E1.eng, has driveable 0.
    state.engineTable.entry(1).driveable = 0;
    // With the AI filter, the list holds that engine alone and the cab view option is off.
    state.paths.engineFilter = QStringLiteral("AI");
    frmDiag* w = openWindow();
    w->Command1_Click(0);
    ASSERT_EQ(w->diagList->count(), 1);
    EXPECT_TRUE(w->diagList->item(0)->text().endsWith(QStringLiteral("^E1.eng")));
    EXPECT_FALSE(w->Check1->isEnabled());
}

TEST_F(frmDiagTest, StopMidRunUnchecksTheRestAndTheRunEnds)
{
    addPaperEngines(6);
    frmDiag* w = openWindow();
    w->Command1_Click(0);
    w->cmdCheckAll_Click();
    duringRun([&](QTimer& t) {
        // Each paper engine gives one finding, so two errors means two engines tested.
        if (w->tester().errorCount >= 2) {
            t.stop();
            // Stop is pressed from inside the run.
            w->cmdStop_Click();
        }
    });
    w->cmdTest_Click();
    EXPECT_EQ(w->tester().errorCount, 2);
    // stopTest reads -1 once the stopped run has ended.
    EXPECT_EQ(w->run().stopTest, -1);
    // Every row, tested or not, ends unchecked.
    EXPECT_EQ(checks(w), QList<bool>(6, false));
    EXPECT_TRUE(w->cmdTest->isEnabled());
    EXPECT_TRUE(w->cmdStop->isHidden());
    EXPECT_EQ(w->lblErrors->text(), QStringLiteral("2"));
    // Stop refilled the list and zeroed the level labels.
    EXPECT_EQ(w->Label6[0]->text(), QStringLiteral("0"));
}

TEST_F(frmDiagTest, EscStopsARunAndDoesNothingOtherwise)
{
    addPaperEngines(4);
    frmDiag* w = openWindow();
    w->Command1_Click(0);
    w->cmdCheckAll_Click();
    // Esc calls reject on a dialog; with no run it neither closes the window nor changes the
    // checks.
    w->reject();
    EXPECT_TRUE(w->isVisible()) << "Esc does not close the window";
    EXPECT_EQ(checks(w), QList<bool>(4, true));
    duringRun([&](QTimer& t) {
        if (w->tester().errorCount >= 1) {
            t.stop();
            // During a run, reject acts as Stop, so the run ends after the first finding.
            w->reject();
        }
    });
    w->cmdTest_Click();
    EXPECT_EQ(w->tester().errorCount, 1);
}

TEST_F(frmDiagTest, ClosingDuringARunStopsItFirstAndClosesWhenItHasEnded)
{
    addPaperEngines(5);
    // A second engine with E0.eng's file name, so a duplicate scan would have a pair to report.
    state.engineTable.add(unit(QStringLiteral("Twin"), QStringLiteral("E0.eng")));
    // QPointer, so the test can see when the window has been deleted.
    QPointer<frmDiag> w = openWindow();
    w->Command1_Click(0);
    // Check3 is the option that led to EngDuplicate.txt in the duplicate test; here the stopped
    // run must skip that scan.
    w->Check3->setChecked(true);
    w->cmdCheckAll_Click();
    bool stillThereAfterClose = false;
    duringRun([&](QTimer& t) {
        if (w && w->tester().errorCount >= 1) {
            t.stop();
            // close during the run must not delete the window while cmdTest_Click is still on the
            // stack.
            w->close();
            // Posted deletions run now, so a premature delete shows as a null pointer.
            flushDeletes();
            stillThereAfterClose = !w.isNull() && w->isRunning();
        }
    });
    w->cmdTest_Click();
    EXPECT_TRUE(stillThereAfterClose) << "the window may not go while its run is on the stack";
    flushDeletes();
    EXPECT_TRUE(w.isNull()) << "closed once the run had ended";
    // No question and no viewer window after the stop.
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_EQ(frmErrTyp::existing(), nullptr);
    EXPECT_FALSE(reportExists(QStringLiteral("EngDuplicate.txt"))) << "the scan was passed over";
}

TEST_F(frmDiagTest, DuplicateFileNamesAreReportedAndOpenTheViewer)
{
    const QString trainset = state.paths.trainsetPath;
    for (const char* folder : {"GP38_BN", "GP38_UP"}) {
        UnitRecord gp38 = unit(QString::fromLatin1(folder), QStringLiteral("GP38.eng"));
        // Placed under the trainset so the report names them relative to it, as
        // ../GP38_BN/GP38.eng and ../GP38_UP/GP38.eng.
        gp38.folderPath = trainset + u'/' + gp38.folderName;
        state.engineTable.add(gp38);
    }
    frmDiag* w = openWindow();
    w->Command1_Click(0);
    w->Check3->setChecked(true);
    // No item checked after the first: only the scan finds anything of the list's units.
    w->cmdTest_Click();
    // With no row checked the run does not start; the only output is this message.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You must select at least one item to test!")});
    answers.script.asked.clear();

    // Both display names otherwise default to GP38; distinct names give distinct rows once the
    // list is rebuilt.
    state.engineTable.entry(0).displayName = QStringLiteral("GP38 one");
    state.engineTable.entry(1).displayName = QStringLiteral("GP38 two");
    w->Command1_Click(0);
    w->diagList->item(0)->setCheckState(Qt::Checked);
    // The first engine's file is missing: one finding, and one duplicate pair.
    w->cmdTest_Click();
    // The pair is one entry: first path, a line of words, second path, then 40 dashes and a blank
    // line, all ending in CR LF.
    EXPECT_EQ(readFile(reportPath(QStringLiteral("EngDuplicate.txt"))),
              "The Engine\t../GP38_BN/GP38.eng\r\nhas the same file name as\r\n\t../GP38_UP/GP38.eng\r\n"
                  + QByteArray(40, '-') + "\r\n\r\n");
    // Two errors: the checked engine's missing file and the duplicate pair.
    EXPECT_EQ(w->lblErrors->text(), QStringLiteral("2"));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("1")) << "a pair does not count on the finding labels";
    EXPECT_NE(frmErrTyp::existing(), nullptr);
    EXPECT_TRUE(w->cmdShowErr->isEnabled());
}

TEST_F(frmDiagTest, ARunOverAGeneratedInstallationWithPlantedFaults)
{
    // Eight engines, twelve wagons, four consists and one route, with referenced files left
    // missing and two faults of each kind planted.
    GeneratorOptions options;
    options.outDir = msts.path() + QStringLiteral("/gen");
    options.engines = 8;
    options.wagons = 12;
    options.consists = 4;
    options.routes = 1;
    options.missingReferencedFiles = true;
    options.faultsPerKind = 2;
    const GeneratorResult generated = MstsGenerator().generate(options);
    ASSERT_TRUE(generated.ok) << generated.error.toStdString();
    // The paths now point at the generated root.
    useInstallation(generated.mstsPath);
    for (const GeneratedUnit& u : generated.engines) {
        // Only catalogued units enter the tables; the report checks below skip the rest too.
        if (u.catalogued)
            state.engineTable.add(u.expected);
    }
    for (const GeneratedUnit& u : generated.wagons) {
        if (u.catalogued)
            state.wagonTable.add(u.expected);
    }

    frmDiag* w = openWindow();
    w->Command1_Click(0);
    EXPECT_EQ(w->diagList->count(), state.engineTable.count());
    // Both options are set so the logs can be compared with a tester that tests cab views and
    // sound files.
    w->Check1->setChecked(true);
    w->Check2->setChecked(true);
    w->cmdCheckAll_Click();
    w->cmdTest_Click();

    const FileTester& t = w->tester();
    // Every engine and the files it names count as tested.
    EXPECT_GT(t.testedCount, state.engineTable.count());
    EXPECT_GT(t.errorCount, 0);
    // Every finding falls into exactly one of the three levels.
    EXPECT_EQ(t.errorCount, t.criticalCount + t.seriousCount + t.minorCount);
    EXPECT_EQ(w->lblErrors->text(), QString::number(t.errorCount));
    EXPECT_EQ(w->Label4->text(), QString::number(t.errorCount));
    // One label per category, six in all, each shown from categoryCounts.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->Label9[i]->text(), QString::number(t.categoryCounts[i])) << i;
    EXPECT_EQ(w->Label1->text(), QStringLiteral("%1 files tested").arg(t.testedCount));

    // The logs hold every file the checkers logged, in the run's order, the last one
    // selected, however the window gathered them.
    {
        QStringList shapes, sounds;
        // A second tester with the same options, used without a window to rebuild the expected
        // logs.
        FileTester plain(state);
        plain.testCabViews = true;
        plain.testSoundFiles = true;
        plain.testSection = QStringLiteral("eng");
        const TestWindowRules::UnitItemIndex index(state.engineTable);
        for (int i = 0; i < w->diagList->count(); ++i) {
            // Each list row is mapped back to its table entry through the item index.
            const int unit = index.find(w->diagList->item(i)->text());
            ASSERT_GE(unit, 0);
            // Only shape and sound events of each unit's record are kept, in list order.
            for (const RecordedUnit::Event& e : plain.record(state.engineTable.at(unit), true).events) {
                if (e.kind == RecordedUnit::Kind::Shape)
                    shapes << e.text;
                if (e.kind == RecordedUnit::Kind::Sound)
                    sounds << e.text;
            }
        }
        const auto texts = [](const QListWidget* list) {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out;
        };
        EXPECT_FALSE(shapes.isEmpty());
        EXPECT_FALSE(sounds.isEmpty());
        // The window's logs must hold exactly these texts in this order.
        EXPECT_EQ(texts(w->listTestedShapes), shapes);
        EXPECT_EQ(texts(w->listTestedSounds), sounds);
        EXPECT_EQ(w->listTestedShapes->currentRow(), w->listTestedShapes->count() - 1);
        EXPECT_EQ(w->listTestedSounds->currentRow(), w->listTestedSounds->count() - 1);
    }

    // Every planted missing shape or cab view of an engine stands in its report.
    const QByteArray shapes = readFile(reportPath(QStringLiteral("EngShapes.txt")));
    const QByteArray cabViews = readFile(reportPath(QStringLiteral("EngCabViews.txt")));
    int planted = 0;
    for (const GeneratedUnit& u : generated.engines) {
        if (!u.catalogued)
            continue;
        if (u.hasFault(UnitFault::MissingShape)) {
            ++planted;
            // Compared in upper case, so a difference in case does not hide a planted fault.
            EXPECT_TRUE(shapes.toUpper().contains(u.expected.fileName.toUpper().toLatin1()))
                << u.expected.fileName.toStdString();
        }
        if (u.hasFault(UnitFault::MissingCabView)) {
            ++planted;
            // Missing cab views are looked for by folder name rather than file name.
            EXPECT_TRUE(cabViews.toUpper().contains(u.expected.folderName.toUpper().toLatin1()))
                << u.expected.folderName.toStdString();
        }
    }
    // Guards against a generation that planted nothing, which would let both loops pass empty.
    EXPECT_GT(planted, 0);
    EXPECT_NE(frmErrTyp::existing(), nullptr);

    // The wagons of the same installation, then its consists.
    w->Command1_Click(1);
    w->cmdCheckAll_Click();
    w->cmdTest_Click();
    EXPECT_GT(w->tester().testedCount, state.wagonTable.count());
    w->Command1_Click(2);
    // Every generated consist is listed, catalogued or not.
    EXPECT_EQ(w->diagList->count(), generated.consists.size());
    w->cmdCheckAll_Click();
    w->cmdTest_Click();
    EXPECT_GE(w->tester().testedCount, generated.consists.size());
    // For consists, listTestedShapes logs each tested consist.
    EXPECT_GE(w->listTestedShapes->count(), generated.consists.size()) << "every tested consist is logged";
    EXPECT_TRUE(w->cmdEditCon->isEnabled());
}

TEST_F(frmDiagTest, DeletingReportsSaysSoOnlyWhenTheyWere)
{
    writeFile(reportPath(QStringLiteral("EngMissing.txt")));
    writeFile(reportPath(QStringLiteral("ActMissing.txt")));
    frmDiag* w = openWindow();
    EXPECT_TRUE(w->cmdDelRep->isEnabled());
    // A category label is set non-zero to see that deleting reports resets it.
    w->Label9[1]->setText(QStringLiteral("5"));
    w->cmdDelRep_Click();
    // ActMissing.txt is not deletable and stays, yet the deletion still counts as done.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Reports deleted!")});
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Information);
    EXPECT_FALSE(reportExists(QStringLiteral("EngMissing.txt")));
    EXPECT_TRUE(reportExists(QStringLiteral("ActMissing.txt")));
    // The delete button turns off once no deletable report remains.
    EXPECT_FALSE(w->cmdDelRep->isEnabled());
    EXPECT_EQ(w->Label9[1]->text(), QStringLiteral("0"));

    answers.script.asked.clear();
    writeFile(reportPath(QStringLiteral("WagOthers.txt")));
    // A folder named like a report cannot be removed as a file.
    QDir(reportsFolder()).mkpath(QStringLiteral("ConSyntax.txt/inside"));
    // The button state is checked again by hand, since files were added without the window
    // knowing.
    w->checkCmdDelRepButtonState();
    w->cmdDelRep_Click();
    ASSERT_EQ(answers.script.asked.size(), 1);
    // Failures follow the heading one per line, joined with CR LF.
    EXPECT_EQ(answers.script.asked[0].text,
              QStringLiteral("These reports could not be deleted:\r\nConSyntax.txt"));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    // Deletable reports that can go are still removed.
    EXPECT_FALSE(reportExists(QStringLiteral("WagOthers.txt")));
}

TEST_F(frmDiagTest, ConsistsWithErrorsGoToTheTrashOnlyAfterAYes)
{
    // Bad.con holds plain bytes and Missing.con is empty; both are expected to fail and be offered
    // for the trash.
    writeFile(state.paths.consistsPath + QStringLiteral("/Bad.con"), "not unicode");
    writeFile(state.paths.consistsPath + QStringLiteral("/Missing.con"), "");
    frmDiag* w = openWindow();
    w->Command1_Click(2);
    w->cmdCheckAll_Click();
    w->cmdTest_Click();
    ASSERT_FALSE(w->cmdDelCon->isHidden());
    // For consists, listTestedSounds holds the names offered for the trash.
    ASSERT_GE(w->listTestedSounds->count(), 1);
    // A name that leads out of the folder never reaches the trash.
    w->listTestedSounds->addItem(QStringLiteral("../../outside.con"));
    // The file the leading-out name points at is created so its survival can be checked.
    writeFile(msts.path() + QStringLiteral("/outside.con"));
    answers.script.asked.clear();

    answers.script.queue(Answer::No);
    // A No leaves the files and the list as they were.
    w->cmdDelCon_Click();
    EXPECT_TRUE(QFileInfo::exists(state.paths.consistsPath + QStringLiteral("/Bad.con")));
    EXPECT_GE(w->listTestedSounds->count(), 2);

    answers.script.queue(Answer::Yes);
    w->cmdDelCon_Click();
    for (const char* name : {"Bad.con", "Missing.con"}) {
        EXPECT_FALSE(QFileInfo::exists(state.paths.consistsPath + u'/' + QLatin1String(name))) << name;
        EXPECT_TRUE(QFileInfo::exists(dataHome.path() + QStringLiteral("/Trash/files/") + QLatin1String(name))) << name;
    }
    EXPECT_TRUE(QFileInfo::exists(msts.path() + QStringLiteral("/outside.con")));
    // The last message names the entry that was not recycled.
    EXPECT_TRUE(messages().last().contains(QStringLiteral("../../outside.con")));
    // After recycling the list empties, the delete button hides and the consist list is rebuilt.
    EXPECT_EQ(w->listTestedSounds->count(), 0);
    EXPECT_TRUE(w->cmdDelCon->isHidden());
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("Found 0 consists")) << "the list was refreshed";
}

TEST_F(frmDiagTest, CtrlClickOpensTheUnitFileWithAnArgumentList)
{
    // Folder and file names hold a semicolon, spaces and quotes; the launcher must still get the
    // path as one argument, unchanged.
    UnitRecord gp38 = unit(QStringLiteral("GP38; rm -rf"), QStringLiteral("GP38 \"x\".eng"), QStringLiteral("GP38"));
    state.engineTable.add(gp38);
    frmDiag* w = openWindow();
    w->Command1_Click(0);
    w->diagList->setCurrentRow(0);
    // Only a left click with Ctrl alone opens the editor; Ctrl+Shift, a right click and no
    // modifier do nothing.
    w->diagList_MouseDown(Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    w->diagList_MouseDown(Qt::RightButton, Qt::ControlModifier);
    w->diagList_MouseDown(Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(launcher.calls.isEmpty());
    w->diagList_MouseDown(Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].program, state.paths.editorPath);
    // The program is the editor path; the only argument is the unit's folder path joined to its
    // file name.
    EXPECT_EQ(launcher.calls[0].arguments, QStringList{gp38.folderPath + u'/' + gp38.fileName});

    state.paths.editorPath.clear();
    // With no editor set, Ctrl+click shows a message and launches nothing.
    w->diagList_MouseDown(Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Please select \"Options\" from the menu and choose a text editor program.")});
    EXPECT_EQ(launcher.calls.size(), 1);
}

TEST_F(frmDiagTest, ActivityBrowserHandsConsistsOver)
{
    // Duplicates are kept: three names give three rows, all checked.
    frmDiag::handConsists(state, nullptr,
                          {QStringLiteral("Zeta.con"), QStringLiteral("alpha.con"), QStringLiteral("Zeta.con")});
    frmDiag* w = frmDiag::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // Handing consists over switches the shared state to the consist section.
    EXPECT_EQ(state.testSection, QStringLiteral("con"));
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("Found 3 consists"));
    EXPECT_EQ(checks(w), QList<bool>(3, true));
    // Sorted like the consist list, alpha.con first.
    EXPECT_EQ(w->diagList->item(0)->text(), QStringLiteral("alpha.con"));
    EXPECT_FALSE(w->Check1->isEnabled());
    EXPECT_FALSE(w->Check2->isEnabled());
}

TEST_F(frmDiagTest, ConsistsGoToTheEditor)
{
    QStringList loaded;
    // The loader records paths instead of opening an editor; WindowFixture's TearDown resets it.
    frmDiag::setConsistLoader([&](const QString& path) { loaded << path; });
    writeFile(state.paths.consistsPath + QStringLiteral("/Freight.con"), "bad");
    frmDiag* w = openWindow();
    w->Command1_Click(2);
    w->cmdCheckAll_Click();
    w->cmdTest_Click();
    ASSERT_GE(w->listTestedSounds->count(), 1);
    w->listTestedSounds->setCurrentRow(0);
    // A double-click on a row offered for the trash loads that consist and keeps the window shown.
    w->listTestedSounds_DblClick();
    EXPECT_TRUE(w->isVisible()) << "a double-click keeps the window shown";
    // A log entry is added to check that hiding and showing again keeps the lists.
    w->listTestedShapes->addItem(QStringLiteral("x.s"));
    // Clicking the first consist row selects it for the edit button.
    emit w->diagList->itemClicked(w->diagList->item(0));
    // Edit hands the selected consist to the loader and hides the window.
    w->cmdEditCon_Click();
    EXPECT_FALSE(w->isVisible());
    const QString path = state.paths.consistsPath + QStringLiteral("/Freight.con");
    // The double-click and the edit button passed the same path.
    EXPECT_EQ(loaded, (QStringList{path, path}));
    // Shown again, it is as it was.
    frmDiag::open(state);
    EXPECT_GT(w->listTestedShapes->count(), 0);
}

TEST_F(frmDiagTest, AMissingConsistsFolderIsToldAtLoad)
{
    // The static is set to 0 first and must still be 0 after the load.
    frmDiag::firstTestPending = 0;
    state.paths.consistsPath = msts.path() + QStringLiteral("/NoSuchFolder");
    openWindow();
    // A missing consist folder gives one error, titled ERROR, when the window loads.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The consist folder doesn't exist!")});
    EXPECT_EQ(answers.script.asked[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(frmDiag::firstTestPending, 0);
    frmDiag::existing()->Command1_Click(2);
    // Choosing consists then lists nothing rather than failing.
    EXPECT_EQ(frmDiag::existing()->lblCount->text(), QStringLiteral("Found 0 consists"));
}

TEST_F(frmDiagTest, ClosingTheTestWindowClosesTheViewer)
{
    frmDiag* w = openWindow();
    state.testSection = QStringLiteral("act");
    w->cmdShowErr_Click();
    ASSERT_NE(frmErrTyp::existing(), nullptr);
    // Exit closes the test window and, with it, the viewer.
    w->cmdExit_Click();
    flushDeletes();
    EXPECT_EQ(frmErrTyp::existing(), nullptr);
    EXPECT_EQ(frmDiag::existing(), nullptr);
}

} // namespace

namespace {

TEST_F(frmDiagTest, OpensOnTheScreenOverAShortOpener)
{
    // Centred over a short window at the screen's top, the taller test window would
    // start above the screen.
    QWidget opener;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A 300 by 40 opener at the very top of the available area.
    opener.setGeometry(screen.left() + 20, screen.top(), 300, 40);
    opener.show();
    frmDiag* w = frmDiag::open(state, &opener);
    // The window's top edge is not above the screen.
    EXPECT_GE(w->pos().y(), screen.top());
    EXPECT_GE(w->pos().x(), 0);
    // The whole frame fits on the screen, unless the window is taller than the screen itself.
    EXPECT_TRUE(screen.contains(QRect(w->pos(), w->frameGeometry().size())) || w->height() > screen.height());
}

} // namespace
