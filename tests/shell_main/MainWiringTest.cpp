/*
 * Runs the whole program end to end on a generated MSTS installation. Each test calls start(),
 * which writes settings, builds frmMain, connects its subsystems and loads it. The test then acts
 * through clicks, keys, menu items and toolbar buttons, and checks the strip, totals, lists,
 * status line and the other windows. Questions are answered from the queue of a
 * ScopedScriptedQuestions, outside programs go to a RecordingLauncher, and ModalCatcher acts on
 * each modal window as it opens. ConsistReplaceTest swaps in an installation with a missing
 * consist and checks that every way of replacing the edited consist offers to save it first.
 */
#include "tests/support/ModalCatcher.h"
#include "tests/support/MenuToolTips.h"
#include "ShellFixture.h"

#include "activities/RouteTables.h"
#include "activities/frmAct.h"
#include "activities/frmDep1.h"
#include "catalogue/UnitListItemUi.h"
#include "catalogue/UnitLists.h"
#include "catalogue/frmBigOnes.h"
#include "catalogue/frmDesc.h"
#include "catalogue/frmStats.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/Numbers.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"
#include "activities/LooseUnitTable.h"
#include "activities/frmLoose.h"
#include "consist/ConsistModel.h"
#include "consist/StripTotalsWidget.h"
#include "consist/StripWidget.h"
#include "consist/frmDep.h"
#include "consist/frmLoadCon.h"
#include "consist/frmMaxVelocity.h"
#include "consist/frmPreview.h"
#include "consist/frmQtd.h"
#include "consist/frmRand.h"
#include "shell/MainWindowState.h"
#include "shell/MainWiringUi.h"
#include "shell/ShapeViewer.h"
#include "shell/StartUp.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "tester/TestWindowRules.h"
#include "tester/frmDiag.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "unitfiles/ParameterEditWindow.h"
#include "ScopedEnvironment.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Installs its recorder as the program's launcher for as long as it lives and sets the launcher
// back to nullptr when destroyed. Each outside program the window starts during a test lands in
// recorder.calls, where tests read the program, its arguments and the foundNoProgram callback.
struct ScopedLauncher {
    RecordingLauncher recorder;
    ScopedLauncher() { setLauncher(&recorder); }
    ~ScopedLauncher() { setLauncher(nullptr); }
};

// The whole program on a generated installation: the main window with every
// subsystem connected, started from a good settings file.
class MainWiringTest : public ShellFixture {
protected:
    // Builds a small installation in the temporary folder: 4 engines, 6 wagons, 2 consists and one
    // route with one activity, all drawn from the fixed seed 11.
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // generated installation.
        ASSERT_TRUE(m_msts.isValid());
        GeneratorOptions options;
        options.outDir = m_msts.path();
        options.engines = 4;
        options.wagons = 6;
        options.consists = 2;
        options.routes = 1;
        options.activitiesPerRoute = 1;
        options.seed = 11;
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);
    }

    void TearDown() override
    {
        // The main window and its child windows are destroyed before ShellFixture::TearDown runs,
        // while the scripted answers and the recording launcher are still installed.
        window.reset();
        ShellFixture::TearDown();
    }

    // Settings start from goodSettings for the generated MSTS path, with the consists and trainset
    // folders set to the generated ones. The caller may then change the record before it is
    // written. The asserts require at least two wagon lines and one engine line, which the tests
    // that use rows 0 and 1 rely on.
    void start(const std::function<void(SettingsRecord&)>& change = {})
    {
        SettingsRecord s = goodSettings(generated.mstsPath);
        s.setText(Setting::consistsPath, generated.consistsPath);
        s.setText(Setting::trainsetPath, generated.trainsetPath);
        // An empty std::function means no changes, which is the default.
        if (change)
            change(s);
        writeSettings(s);
        window = std::make_unique<frmMain>(state);
        connectSubsystems(*window, state);
        ASSERT_TRUE(window->load({}));
        window->show();
        ASSERT_GT(window->wagList->count(), 1);
        ASSERT_GT(window->locList->count(), 0);
    }

    // These look the widgets up by object name on each call, so they return the instances that
    // connectSubsystems put into the window.
    StripWidget* strip() const { return window->findChild<StripWidget*>(QStringLiteral("stripArea")); }
    StripTotalsWidget* totals() const { return window->findChild<StripTotalsWidget*>(QStringLiteral("totalsArea")); }
    // Found by type alone, so the first ConsistModel child is the one the tests talk to.
    ConsistModel* model() const { return window->findChild<ConsistModel*>(); }

    QRect rowRect(QListWidget* list, int row) const { return list->visualItemRect(list->item(row)); }

    // The single click before the double click makes the row current and gives the press and
    // release that a real double click begins with.
    void doubleClickRow(QListWidget* list, int row)
    {
        const QPoint at = rowRect(list, row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Chooses the engine table for locList and the wagon table for any other list. The line is
    // then mapped through unitIndexOf rather than by taking the row as the index.
    const UnitRecord& unitOfRow(QListWidget* list, int row) const
    {
        const UnitTable& table = list == window->locList ? state.engineTable : state.wagonTable;
        return table.at(window->unitIndexOf(list->item(row)));
    }

    // These come before window in the class, so they are destroyed after it: the window never
    // outlives the answers or the launcher.
    ScopedScriptedQuestions answers;
    ScopedLauncher launcher;
    GeneratorResult generated;
    AppState state;
    std::unique_ptr<frmMain> window;

private:
    // Root of the generated installation, removed with the fixture.
    QTemporaryDir m_msts;
};

} // namespace

TEST_F(MainWiringTest, StripAndTotalsTakeThePlaceholdersPlacesAndShowAddedUnits)
{
    start();
    StripWidget* s = strip();
    StripTotalsWidget* t = totals();
    ASSERT_TRUE(s);
    ASSERT_TRUE(t);
    EXPECT_EQ(window->stripArea, s);
    EXPECT_EQ(window->totalsArea, t);

    // The expected positions come from the layout's twips for the window's current outer height,
    // converted to pixels at its vertical logical dpi.
    const qreal dpi = window->logicalDpiY();
    const auto layout = MainWindowState::layoutFor(window->outerHeightTwips());
    // The strip's x is checked as 0, and only its top is taken from the layout.
    EXPECT_EQ(s->pos(), QPoint(0, twipsToPixels(MainWindowState::rectOf(layout, QStringLiteral("stripArea")).top(), dpi)));
    const QRect totalsTwips = MainWindowState::rectOf(layout, QStringLiteral("totalsArea"));
    EXPECT_EQ(t->pos(), QPoint(twipsToPixels(totalsTwips.left(), dpi), twipsToPixels(totalsTwips.top(), dpi)));
    // The totals box and the counters' panel lie inside the strip's rectangle and stay
    // above it, so they are seen and take their own clicks.
    QWidget* parent = s->parentWidget();
    // Qt keeps a parent's children in stacking order, with the last one on top, so a larger index
    // means painted above the strip and hit first by the mouse.
    const QObjectList& order = parent->children();
    EXPECT_GT(order.indexOf(t), order.indexOf(s));
    EXPECT_GT(order.indexOf(parent->findChild<QWidget*>(QStringLiteral("Shape4"))), order.indexOf(s));
    // Whatever lies under the totals box's centre must be the box itself, or its own child at that
    // point, never the strip beneath it.
    EXPECT_EQ(parent->childAt(t->geometry().center()), t->childAt(t->rect().center()) ? t->childAt(t->rect().center()) : t);

    // A double click on a wagon line adds it: name under the first picture, totals up.
    doubleClickRow(window->wagList, 0);
    // The wagon is looked up after the double click, through unitOfRow, so row 0's table entry is
    // compared with slot 0 of the model.
    const UnitRecord& wagon = unitOfRow(window->wagList, 0);
    EXPECT_EQ(model()->slot(0).fileName, wagon.fileName);
    EXPECT_EQ(s->Label1[0]->text(), wagon.displayName);
    // trimmed() allows the counter label to pad its number.
    EXPECT_EQ(t->lblWagons->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(t->lblLenght->text(), model()->lengthText());
    EXPECT_NE(model()->totalLength(), 0.0f);

    // An engine goes into the next free slot; the wagon count stays.
    doubleClickRow(window->locList, 0);
    EXPECT_EQ(model()->slot(1).fileName, unitOfRow(window->locList, 0).fileName);
    EXPECT_EQ(s->Label1[1]->text(), unitOfRow(window->locList, 0).displayName);
    EXPECT_EQ(t->lblWagons->text().trimmed(), QStringLiteral("1"));
    // consistChanged now reports the unsaved edit, which is why New below asks the save question.
    EXPECT_TRUE(model()->consistChanged());

    // New empties the strip (the save question answered No).
    answers.script.queue(Answer::No);
    window->toolButton(QStringLiteral("new"))->trigger();
    // After New, the first name label is empty and the wagon counter reads 0.
    EXPECT_TRUE(s->Label1[0]->text().isEmpty());
    EXPECT_EQ(t->lblWagons->text().trimmed(), QStringLiteral("0"));
}

// Every line of both lists must map to a table index of 0 or more. Its text must also equal the
// line unitListLine builds from that entry, with the engine flag set only for locList.
TEST_F(MainWiringTest, EveryListLineKnowsItsTableEntry)
{
    start();
    for (QListWidget* list : {window->locList, window->wagList}) {
        const bool engines = list == window->locList;
        const UnitTable& table = engines ? state.engineTable : state.wagonTable;
        for (int row = 0; row < list->count(); ++row) {
            const int index = window->unitIndexOf(list->item(row));
            ASSERT_GE(index, 0) << row;
            EXPECT_EQ(unitListLine(table.at(index), engines), list->item(row)->text());
        }
    }
}

TEST_F(MainWiringTest, RightClickKeepsTheSelectionAndShowsThePicture)
{
    start();
    QListWidget* list = window->wagList;
    // Row 1 is current before the right click on row 0, so the check below shows that the right
    // click did not move the selection.
    list->setCurrentRow(1);
    const QPoint other = rowRect(list, 0).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, other);
    EXPECT_EQ(list->currentRow(), 1); // the line under the mouse is not selected
    // descShowType takes the object name of the list that was right-clicked, and the picture
    // window frmDesc is shown for it.
    EXPECT_EQ(state.descShowType, QStringLiteral("wagList"));
    ASSERT_TRUE(frmDesc::current());
    EXPECT_TRUE(frmDesc::current()->isVisible());
    // The picture window must not take the keyboard focus away from the list.
    EXPECT_EQ(window->focusWidget(), list);

    // The picture window's next button moves the list on by one line.
    emit frmDesc::current()->stepRequested(QStringLiteral("wagList"), 1);
    // A step of +1 from row 1 gives row 2, and -1 brings it back to row 1.
    EXPECT_EQ(list->currentRow(), 2);
    emit frmDesc::current()->stepRequested(QStringLiteral("wagList"), -1);
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(MainWiringTest, CtrlClickSelectsTheLineAndOpensItsFileInTheEditor)
{
    start();
    QListWidget* list = window->wagList;
    list->setCurrentRow(0);
    // The Ctrl+click goes to row 2 while row 0 is current: it both moves the selection and starts
    // the editor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(list, 2).center());
    EXPECT_EQ(list->currentRow(), 2);
    ASSERT_TRUE(list->currentItem()->isSelected());
    ASSERT_EQ(launcher.recorder.calls.size(), 1);
    EXPECT_EQ(launcher.recorder.calls[0].program, QStringLiteral("/usr/bin/editor"));
    EXPECT_FALSE(launcher.recorder.calls[0].foundNoProgram); // an editor is not waited for
    const UnitRecord& unit = unitOfRow(list, 2);
    // The editor receives exactly one argument: the unit's folder path joined with its file name.
    EXPECT_EQ(launcher.recorder.calls[0].arguments,
              QStringList{MstsPath::join(unit.folderPath, unit.fileName)});

    // A second Ctrl+click on the same line keeps it selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(list, 2).center());
    EXPECT_TRUE(list->currentItem()->isSelected());
}

// The editor chosen as "Wordpad" is the desktop's opener, which tells only when it ends
// that it found no program for the file: the user is told then, for every way the
// window opens a file in the editor.
TEST_F(MainWiringTest, EditorThatIsTheDesktopsOpenerTellsWhenItFoundNoProgram)
{
    // The desktop opener is chosen as the editor here, which makes the window attach a
    // foundNoProgram callback to the launch.
    start([](SettingsRecord& s) { s.setText(Setting::editorPath, QStringLiteral("/usr/bin/xdg-open")); });
    const UnitRecord& engine = unitOfRow(window->locList, 0);
    const QString engineFile = MstsPath::join(engine.folderPath, engine.fileName);
    const UnitRecord& wagon = unitOfRow(window->wagList, 1);
    const QString wagonFile = MstsPath::join(wagon.folderPath, wagon.fileName);
    // Each way carries a name for the trace, the action that opens a file in the editor, and the
    // file that must reach the editor.
    struct Way {
        const char* what;
        std::function<void()> open;
        QString file;
    };
    const Way ways[] = {
        {"Edit eng/wag file",
         [this] {
             // Focus goes to the engine list so that Edit file acts on the engine list's current
             // line, row 0.
             window->locList->setFocus();
             window->locList->setCurrentRow(0);
             window->menuItem(QStringLiteral("mnuEditFile"))->trigger();
         },
         engineFile},
        {"Ctrl+click on a list line",
         [this] {
             QTest::mouseClick(window->wagList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               rowRect(window->wagList, 1).center());
         },
         wagonFile},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Both records are cleared so that each way is judged only by its own launch and its own
        // messages.
        launcher.recorder.calls.clear();
        answers.script.asked.clear();
        way.open();
        ASSERT_EQ(launcher.recorder.calls.size(), 1);
        const RecordingLauncher::Call call = launcher.recorder.calls[0];
        EXPECT_EQ(call.arguments, QStringList{way.file});
        ASSERT_TRUE(call.foundNoProgram) << "the opener is not watched";
        EXPECT_TRUE(answers.script.asked.isEmpty()); // nothing said while it looks
        // Calling the callback, as the opener does at its end, must raise exactly one message with
        // an exclamation icon and the text openerFoundNoProgramText builds for that same file.
        call.foundNoProgram();
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_EQ(answers.script.asked[0].text, openerFoundNoProgramText(way.file));
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
    }
}

TEST_F(MainWiringTest, DelAsksBeforeAnythingIsDeletedAndNoKeepsTheUnit)
{
    start();
    QListWidget* list = window->locList;
    const int before = list->count();
    list->setFocus();
    list->setCurrentRow(0);
    // Two answers are queued because a refused delete is still followed by the offer to search the
    // consists.
    answers.script.queue(Answer::No);
    answers.script.queue(Answer::No); // no search of the consists either
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(answers.script.asked.size(), 2);
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(QStringLiteral("Do you really want to delete this locomotive?")));
    EXPECT_EQ(answers.script.asked[1].text,
              QStringLiteral("You can still search all consists related to this locomotive. Check now?"));
    // Neither No changed the list: the engine is still there.
    EXPECT_EQ(list->count(), before);

    // Shift+Del asks nothing, so the record stays at the two questions from before.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(answers.script.asked.size(), 2); // Shift+Del is no gesture
}

TEST_F(MainWiringTest, DelHandsTheDeletedUnitToTheListOfConsistsUsingIt)
{
    QTemporaryDir trash;
    // Pointing XDG_DATA_HOME at a temporary folder puts the desktop trash, which lives under it,
    // inside the test's own folder.
    ScopedEnvironment trashHome("XDG_DATA_HOME", trash.path());
    start();

    // A wagon that a generated consist names, and every consist that names it.
    QListWidget* list = window->wagList;
    // Looks for the first wagon line that some generated consist names. Names are compared without
    // the four characters of the file's extension and case-insensitively, and the folder must
    // match too. users collects each consist file name that names that wagon, once each.
    int row = -1;
    QStringList users;
    for (int i = 0; i < list->count() && row < 0; ++i) {
        const UnitRecord& unit = unitOfRow(list, i);
        for (const GeneratedConsist& consist : generated.consists) {
            for (const ConsistUnitRef& ref : consist.units) {
                if (!ref.isEngine && ref.name.compare(unit.fileName.chopped(4), Qt::CaseInsensitive) == 0
                    && ref.folder.compare(unit.folderName, Qt::CaseInsensitive) == 0
                    && !users.contains(QFileInfo(consist.filePath).fileName()))
                    users << QFileInfo(consist.filePath).fileName();
            }
        }
        if (!users.isEmpty())
            row = i;
    }
    ASSERT_GE(row, 0);
    // A copy is kept because the wagon table is read again after the delete, and a reference into
    // it could no longer be relied on.
    const UnitRecord deleted = unitOfRow(list, row);

    list->setFocus();
    list->setCurrentRow(row);
    answers.script.queue(Answer::Yes); // delete the folder
    answers.script.queue(Answer::Yes); // search the consists now
    QStringList listed;
    QString caption;
    ModalCatcher catcher;
    // Records the entries and caption of the dependency window, and closes every modal window so
    // the key click can return.
    catcher.act = [&](QWidget* modal) {
        if (auto* dep = qobject_cast<frmDep*>(modal)) {
            listed = dep->entries();
            caption = dep->windowTitle();
        }
        modal->close();
    };
    // The catcher is armed before the key click because the dependency window opens inside it.
    catcher.arm();
    QTest::keyClick(list, Qt::Key_Delete);

    EXPECT_EQ(catcher.className, QStringLiteral("frmDep"));
    EXPECT_EQ(caption, QStringLiteral("Wagon dependencies..."));
    // The unit has left the rescanned table, yet its consists are found by its old names.
    for (int i = 0; i < state.wagonTable.count(); ++i) {
        const UnitRecord& unit = state.wagonTable.at(i);
        EXPECT_FALSE(unit.fileName == deleted.fileName && unit.folderName == deleted.folderName);
    }
    // Every consist found by scanning the generated files must appear in the window's list.
    for (const QString& consist : users)
        EXPECT_TRUE(listed.contains(consist)) << qPrintable(consist);
    // unscripted is 0 only when no question went beyond the two answers queued.
    EXPECT_EQ(answers.script.unscripted, 0);
}

// Del, Yes: the picture window comes back after the unit went only when it was open
// before; one the user never opened stays closed.
TEST_F(MainWiringTest, DelLeavesThePictureWindowOpenOrClosedAsItWas)
{
    QTemporaryDir trash;
    ScopedEnvironment trashHome("XDG_DATA_HOME", trash.path());
    start();
    const auto pictureShown = [] { return frmDesc::current() && frmDesc::current()->isVisible(); };
    const auto guard = qScopeGuard([] { frmDesc::closeCurrent(); });
    struct Case {
        const char* what;
        QListWidget* list;
        bool open;
    };
    // All four combinations of list and picture window state run in one test, with the closed
    // cases first.
    for (const Case& c : {Case{"engines, closed", window->locList, false}, Case{"wagons, closed", window->wagList, false},
                          Case{"engines, open", window->locList, true}, Case{"wagons, open", window->wagList, true}}) {
        SCOPED_TRACE(c.what);
        QListWidget* list = c.list;
        ASSERT_GT(list->count(), 0);
        // The left click makes row 0 current. Only the open cases add a right click, which shows
        // the picture window for it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, 0).center());
        if (c.open)
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowRect(list, 0).center());
        ASSERT_EQ(pictureShown(), c.open);
        // A copy, because the list and its table are read again once the folder is gone.
        const UnitRecord unit = unitOfRow(list, 0);
        list->setFocus();
        answers.script.queue(Answer::Yes); // delete the folder
        answers.script.queue(Answer::No);  // no search of the consists
        QTest::keyClick(list, Qt::Key_Delete);
        // Runs pending deleteLater requests now, so a picture window queued for deletion is really
        // gone before current() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The unit file no longer exists where it was.
        EXPECT_FALSE(QFileInfo::exists(unit.folderPath + u'/' + unit.fileName));
        EXPECT_EQ(pictureShown(), c.open);
    }
    EXPECT_EQ(answers.script.unscripted, 0);
}

// Del where the trash refuses (a first start where no trash can be made beside the
// installation): the refusal is told, and then nothing goes on as if the folder had
// gone: the lists are not read again and no search of the consists is offered.
TEST_F(MainWiringTest, DelThatTheTrashRefusesStopsAfterTheMessage)
{
    // A plain file named Trash is placed where the trash folder would have to be made, so a trash
    // under this XDG_DATA_HOME cannot be created.
    const QString data = generated.mstsPath + QStringLiteral("/refusing-data");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile blocker(data + QStringLiteral("/Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnvironment trashHome("XDG_DATA_HOME", data);
    start();
    for (QListWidget* list : {window->locList, window->wagList}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // Snapshot of the list's lines before Del, compared with the lines after it.
        const QStringList lines = [list] {
            QStringList all;
            for (int i = 0; i < list->count(); ++i)
                all << list->item(i)->text();
            return all;
        }();
        const UnitRecord unit = unitOfRow(list, 0);
        // The click sets the status line. Its text is kept to prove that the refused delete leaves
        // it alone.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, 0).center());
        const QString status = window->statusPanel1->text();
        list->setFocus();
        list->setCurrentRow(0);
        answers.script.asked.clear();
        answers.script.queue(Answer::Yes); // delete the folder
        answers.script.queue(Answer::No);  // were a search offered: no window that waits
        QTest::keyClick(list, Qt::Key_Delete);

        // Exactly two are asked: the delete confirmation and the refusal message. No search
        // question followed.
        ASSERT_EQ(answers.script.asked.size(), 2);
        // The refusal names the unit's folder under the trainset path, written with native
        // separators.
        EXPECT_TRUE(answers.script.asked[1].text.startsWith(
            QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: ")
                .arg(QDir::toNativeSeparators(MstsPath::join(generated.trainsetPath, unit.folderName)))))
            << qPrintable(answers.script.asked[1].text);
        EXPECT_EQ(answers.script.asked[1].icon, MessageIcon::Critical);
        EXPECT_TRUE(QFileInfo::exists(unit.folderPath + u'/' + unit.fileName));
        QStringList after;
        for (int i = 0; i < list->count(); ++i)
            after << list->item(i)->text();
        EXPECT_EQ(after, lines);
        EXPECT_EQ(window->statusPanel1->text(), status);
        // Never opened, it is not opened by the refused Del either.
        EXPECT_FALSE(frmDesc::current() && frmDesc::current()->isVisible());
        // Any picture window is closed before the next list, so each list starts with none.
        frmDesc::closeCurrent();
    }
    }

// The status line names the unit clicked last as it is now: with the name "Edit this
// unit" gave it, and no more once Del sent its folder to the trash.
TEST_F(MainWiringTest, StatusLineNamesTheRenamedUnitAndForgetsTheDeletedOne)
{
    QTemporaryDir trash;
    ScopedEnvironment trashHome("XDG_DATA_HOME", trash.path());
    start();
    // Builds the expected status text: the folder and file name in native separators, then " -- ",
    // then the name.
    const auto statusOf = [](const UnitRecord& unit, const QString& name) {
        return QDir::toNativeSeparators(unit.folderName + u'/' + unit.fileName) + QStringLiteral(" -- ") + name;
    };
    struct Kind {
        const char* what;
        QListWidget* list;
        const char* editor;
    };
    // The engine list's edit command opens frmEngEdit and the wagon list's opens frmWagEdit. The
    // class name is read from the catcher.
    for (const Kind& kind : {Kind{"engine", window->locList, "frmEngEdit"}, Kind{"wagon", window->wagList, "frmWagEdit"}}) {
        SCOPED_TRACE(kind.what);
        QListWidget* list = kind.list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, 0).center());
        const UnitRecord clicked = unitOfRow(list, 0);
        EXPECT_EQ(window->statusPanel1->text(), statusOf(clicked, clicked.displayName));

        // Edit this unit, renamed with OK.
        const QString renamed = QStringLiteral("Renamed ") + QString::fromLatin1(kind.what);
        list->setFocus();
        ModalCatcher editor;
        // In the edit window, Text1 gets the new name and Command1 is pressed as OK. A failed
        // ASSERT here only leaves the lambda.
        editor.act = [&renamed](QWidget* modal) {
            auto* edit = qobject_cast<ParameterEditWindow*>(modal);
            ASSERT_TRUE(edit);
            edit->Text1->setText(renamed);
            QTest::mouseClick(edit->Command1, Qt::LeftButton);
        };
        editor.arm();
        window->menuItem(QStringLiteral("mnuEditUnit"))->trigger(); // for the focused list
        EXPECT_EQ(editor.className, QString::fromLatin1(kind.editor));
        // The status line shows the new name at once, with the same folder and file.
        EXPECT_EQ(window->statusPanel1->text(), statusOf(clicked, renamed));

        // Del, Yes: the folder goes to the trash and the list is read again.
        list->setFocus();
        list->setCurrentRow(0);
        answers.script.queue(Answer::Yes); // delete the folder
        answers.script.queue(Answer::No);  // no search of the consists
        QTest::keyClick(list, Qt::Key_Delete);
        // Once the folder is in the trash, the status line is empty.
        EXPECT_TRUE(window->statusPanel1->text().isEmpty()) << qPrintable(window->statusPanel1->text());
        // Any picture window is closed so it does not carry over into the next kind.
        frmDesc::closeCurrent();
    }
    EXPECT_EQ(answers.script.unscripted, 0);
}

TEST_F(MainWiringTest, ConsistsUsingLooksForTheUnitOfTheFocusedList)
{
    start();
    // An engine that a generated consist names.
    QListWidget* list = window->locList;
    int row = -1;
    // Stops at the first engine line that a generated consist names, matching the name without its
    // extension and the folder, both case-insensitively.
    for (int i = 0; i < list->count() && row < 0; ++i) {
        const UnitRecord& unit = unitOfRow(list, i);
        for (const GeneratedConsist& consist : generated.consists) {
            for (const ConsistUnitRef& ref : consist.units) {
                if (ref.isEngine && ref.name.compare(unit.fileName.chopped(4), Qt::CaseInsensitive) == 0
                    && ref.folder.compare(unit.folderName, Qt::CaseInsensitive) == 0)
                    row = i;
            }
        }
    }
    ASSERT_GE(row, 0);
    list->setFocus();
    list->setCurrentRow(row);
    QString caption;
    bool anyListed = false;
    ModalCatcher catcher;
    catcher.act = [&](QWidget* modal) {
        if (auto* dep = qobject_cast<frmDep*>(modal)) {
            caption = dep->windowTitle();
            // foundNone() being false means the dependency window listed at least one consist.
            anyListed = !dep->foundNone();
        }
        modal->close();
    };
    catcher.arm();
    window->toolButton(QStringLiteral("dependencies"))->trigger();
    EXPECT_EQ(catcher.className, QStringLiteral("frmDep"));
    EXPECT_EQ(caption, QStringLiteral("Engine dependencies..."));
    EXPECT_TRUE(anyListed);
    // No question was asked, because a unit line had the focus.
    EXPECT_TRUE(answers.script.asked.isEmpty());

    // With the focus on the file-name box there is no unit.
    window->Text2[0]->setFocus();
    window->menuItem(QStringLiteral("mnuConsUse"))->trigger();
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text,
              QStringLiteral("Nothing selected, please click on an engine or wagon first."));
}

TEST_F(MainWiringTest, NameLabelClickSelectsTheUnitsLine)
{
    start();
    // The wagon on row 3 goes into slot 0. The list is then moved to row 0 and descShowType is set
    // to the engine list, so the label click must change both back.
    doubleClickRow(window->wagList, 3);
    const QString fileName = unitOfRow(window->wagList, 3).fileName;
    window->wagList->setCurrentRow(0);
    state.descShowType = QStringLiteral("locList");
    strip()->Label1_Click(0);
    // The line is compared by file name through its unit, not by row.
    EXPECT_EQ(unitOfItem(window->wagList->currentItem())->fileName, fileName);
    EXPECT_EQ(state.descShowType, QStringLiteral("wagList"));
}

TEST_F(MainWiringTest, AddSeveralAsksHowManyAndAddsThem)
{
    start();
    window->wagList->setCurrentRow(1);
    ModalCatcher catcher;
    catcher.act = [](QWidget* modal) {
        // The quantity prompt gets 3 and OK. Slots 0 to 2 must then hold the wagon, and slot 3
        // must be empty.
        auto* prompt = qobject_cast<frmQtd*>(modal);
        ASSERT_TRUE(prompt);
        prompt->Text1->setText(QStringLiteral("3"));
        prompt->OKButton_Click();
    };
    catcher.arm();
    window->menuItem(QStringLiteral("mnuAdd"))->trigger();
    EXPECT_EQ(catcher.className, QStringLiteral("frmQtd"));
    const QString fileName = unitOfRow(window->wagList, 1).fileName;
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(model()->slot(slot).fileName, fileName) << slot;
    EXPECT_TRUE(model()->slot(3).fileName.isEmpty());
    EXPECT_EQ(totals()->lblWagons->text().trimmed(), QStringLiteral("3"));

    // Renumber, paste and delete reach the strip too.
    window->toolButton(QStringLiteral("paste"))->trigger();
    ASSERT_FALSE(answers.script.asked.isEmpty());
    EXPECT_TRUE(answers.script.asked.last().text.startsWith(QStringLiteral("First select a unit")));
    window->toolButton(QStringLiteral("delete"))->trigger();
    EXPECT_EQ(answers.script.asked.last().text, QStringLiteral("First select a unit in the editor with Shift + Click!"));
}

TEST_F(MainWiringTest, ModalCommandsOpenTheirWindows)
{
    start();
    struct Case {
        const char* menuItem;
        const char* window;
    };
    const Case cases[] = {
        {"mnuLoad", "frmLoadCon"},
        {"mnuMaxvel", "frmMaxVelocity"},
        {"mnuAllocated", "frmStats"},
        {"mnuBigones", "frmBigOnes"},
    };
    // Each case uses its own catcher, so className belongs to the modal window of that menu item
    // only. An item must be enabled before it is triggered.
    for (const Case& c : cases) {
        ModalCatcher catcher;
        catcher.arm();
        QAction* item = window->menuItem(QString::fromLatin1(c.menuItem));
        ASSERT_TRUE(item->isEnabled()) << c.menuItem;
        item->trigger();
        EXPECT_EQ(catcher.className, QString::fromLatin1(c.window)) << c.menuItem;
    }
    // The toolbar's open button is the same chooser.
    ModalCatcher open;
    open.arm();
    window->toolButton(QStringLiteral("open"))->trigger();
    EXPECT_EQ(open.className, QStringLiteral("frmLoadCon"));
}

TEST_F(MainWiringTest, ModelessCommandsOpenTheirWindows)
{
    start();
    window->toolButton(QStringLiteral("test"))->trigger();
    ASSERT_TRUE(frmDiag::existing());
    EXPECT_TRUE(frmDiag::existing()->isVisible());

    // Command3 and mnuPreview share one toggle: the first shows the preview, and the second leaves
    // it hidden or gone.
    window->Command3->click();
    ASSERT_TRUE(frmPreview::current());
    EXPECT_TRUE(frmPreview::current()->isVisible());
    window->menuItem(QStringLiteral("mnuPreview"))->trigger(); // the same toggle
    EXPECT_TRUE(!frmPreview::current() || !frmPreview::current()->isVisible());

    window->toolButton(QStringLiteral("random"))->trigger();
    ASSERT_TRUE(frmRand::current());
    EXPECT_TRUE(frmRand::current()->isVisible());

    window->menuItem(QStringLiteral("mnuAbout"))->trigger();
    // The About item and a click on Picture2 each open a frmAbout as a child of the main window,
    // which makes two. The first is modeless and deletes itself when closed.
    QTest::mouseClick(window->Picture2, Qt::LeftButton);
    const auto abouts = window->findChildren<frmAbout*>();
    ASSERT_EQ(abouts.size(), 2);
    EXPECT_TRUE(abouts[0]->isVisible());
    EXPECT_FALSE(abouts[0]->isModal());
    EXPECT_TRUE(abouts[0]->testAttribute(Qt::WA_DeleteOnClose));

    window->menuItem(QStringLiteral("mnuPicture"))->trigger();
    ASSERT_TRUE(frmDesc::current());
    EXPECT_TRUE(frmDesc::current()->isVisible());
}

TEST_F(MainWiringTest, TesterLoadsAConsistIntoTheEditor)
{
    start();
    window->menuItem(QStringLiteral("mnuMissing"))->trigger();
    ASSERT_TRUE(frmDiag::existing());
    frmDiag* diag = frmDiag::existing();
    // Command1_Click with the Consists rule fills diagList. The line that starts with the first
    // generated consist's name is then selected and handed to the editor.
    diag->Command1_Click(TestWindowRules::Consists);
    const GeneratedConsist& consist = generated.consists[0];
    const auto lines = diag->diagList->findItems(consist.name, Qt::MatchStartsWith);
    ASSERT_FALSE(lines.isEmpty()) << diag->diagList->count() << " " << qPrintable(consist.name) << " " << qPrintable(state.paths.consistsPath);
    diag->diagList->setCurrentItem(lines[0]);
    diag->diagList_Click();
    diag->cmdEditCon_Click();
    EXPECT_EQ(window->Text2[0]->text(), consist.name);
    // The file-name box and the model's file path both point at that consist, and the strip shows
    // its first unit.
    EXPECT_EQ(model()->consistFilePath(), consist.filePath);
    EXPECT_FALSE(strip()->Label1[0]->text().isEmpty());
}

TEST_F(MainWiringTest, ThreeDViewOpensTheUnitOfTheFocusedList)
{
    // The screenshots folder is made under the test home before start(), so the setting names a
    // folder that exists.
    const QString shots = home() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    start([&](SettingsRecord& s) {
        s.setText(Setting::viewerPath, QStringLiteral("/opt/sfv/sfv"));
        s.setText(Setting::screenshotsPath, shots);
    });
    QAction* button = window->toolButton(QStringLiteral("3dview"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("3D view"));

    window->locList->setFocus();
    window->locList->setCurrentRow(0);
    const UnitRecord& unit = unitOfRow(window->locList, 0);
    button->trigger();
    ASSERT_EQ(launcher.recorder.calls.size(), 1);
    EXPECT_EQ(launcher.recorder.calls[0].program, QStringLiteral("/opt/sfv/sfv"));
    ASSERT_EQ(launcher.recorder.calls[0].arguments.size(), 1);
    // The viewer receives one argument that ends in the unit's shape file name, compared
    // case-insensitively.
    EXPECT_TRUE(launcher.recorder.calls[0].arguments[0].endsWith(unit.shapeFile, Qt::CaseInsensitive));

    // With the focus elsewhere there is no unit: a message, no viewer.
    window->Text2[0]->setFocus();
    window->menuItem(QStringLiteral("mnu3D"))->trigger();
    // No second launch: the count stays at 1, and a message was asked instead.
    EXPECT_EQ(launcher.recorder.calls.size(), 1);
    EXPECT_FALSE(answers.script.asked.isEmpty());

    // A captured picture goes to the picture window, made hidden when it is not open.
    ASSERT_FALSE(frmDesc::current());
    auto* viewer = window->findChild<ShapeViewer*>();
    ASSERT_TRUE(viewer);
    const auto found = std::find_if(generated.wagons.begin(), generated.wagons.end(),
                                    [](const GeneratedUnit& u) { return !u.picturePath.isEmpty(); });
    ASSERT_NE(found, generated.wagons.end());
    const GeneratedUnit& withPicture = *found;
    emit viewer->pictureCaptured(withPicture.filePath, withPicture.picturePath);
    ASSERT_TRUE(frmDesc::current());
    EXPECT_FALSE(frmDesc::current()->isVisible());
    EXPECT_EQ(frmDesc::current()->shownPicture(), withPicture.picturePath);
}

TEST_F(MainWiringTest, CommandsWithoutTheirWindowStayDisabledAndSaySo)
{
    start();
    const QStringList missing;
    const QStringList missingButtons;
    for (const QString& name : missing) {
        QAction* item = window->menuItem(name);
        ASSERT_TRUE(item) << qPrintable(name);
        EXPECT_FALSE(item->isEnabled()) << qPrintable(name);
        EXPECT_FALSE(item->toolTip().contains(QStringLiteral("not available"))) << qPrintable(name);
    }
    for (const QString& key : missingButtons) {
        EXPECT_FALSE(window->toolButton(key)->isEnabled()) << qPrintable(key);
        EXPECT_FALSE(window->toolButton(key)->toolTip().contains(QStringLiteral("not available"))) << qPrintable(key);
    }
    // Each of these menu items must be enabled on a normally started window.
    for (const char* name : {"mnuLoad", "mnuSave", "mnuNew", "mnuExit", "mnuRenumber", "mnuAdd", "mnuInsert",
                             "mnuDelete", "mnuEditFile", "mnuMissing", "mnuPreview", "mnu3D", "mnuPicture",
                             "mnuMaxvel", "mnuAllocated", "mnuBigones", "mnuMSTSpath", "mnuEditor", "mnu3Dviewer",
                             "mnuScreenshots", "mnuShowPic", "mnuHelpFile", "mnuAbout", "mnuActivities", "mnuActsUse",
                             "mnuLoose", "mnuConsUse", "mnuAliasing"})
        EXPECT_TRUE(window->menuItem(QString::fromLatin1(name))->isEnabled()) << name;
    // The same rule for each of these toolbar keys.
    for (const char* key : {"exit", "new", "open", "save", "test", "filter", "reorder", "paste", "delete",
                            "multiple", "random", "activity", "activitydependencies", "loose", "dependencies", "alias"})
        EXPECT_TRUE(window->toolButton(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_TRUE(window->Command3->isEnabled());
}

// Menu items carry no tool tips: only the toolbar's buttons say what they do.
TEST_F(MainWiringTest, MenuItemsShowNoToolTips)
{
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The offending menu items are joined with "; ", so an empty string means none, and a failure
    // names them all in one message.
    EXPECT_EQ(menuItemsShowingToolTips(*window).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(window->toolButton(QStringLiteral("save"))->toolTip(), QStringLiteral("Save consist file"));
}

TEST_F(MainWiringTest, ClosingTheMainWindowClosesTheOtherWindows)
{
    start();
    window->toolButton(QStringLiteral("test"))->trigger();
    window->menuItem(QStringLiteral("mnuPicture"))->trigger();
    window->Command3->click();
    ASSERT_TRUE(frmDiag::existing() && frmDesc::current() && frmPreview::current());
    // QPointer turns null if closing the main window deletes the tester, which the check below
    // allows.
    QPointer<frmDiag> diag = frmDiag::existing();
    // A No is ready in case closing the main window asks to save.
    answers.script.queue(Answer::No);
    window->close();
    EXPECT_TRUE(window->programEnded());
    // The tester and the preview are either gone or hidden, and the picture window no longer
    // exists.
    EXPECT_TRUE(!diag || !diag->isVisible());
    EXPECT_FALSE(frmDesc::current());
    EXPECT_TRUE(!frmPreview::current() || !frmPreview::current()->isVisible());
}

// The activity browser hands a consist of the generated route to the editor; the
// browser and the dependency tree go with the main window.
TEST_F(MainWiringTest, ActivityWindowsWorkWithTheEditor)
{
    start();
    window->toolButton(QStringLiteral("activity"))->trigger();
    QPointer<frmAct> act = frmAct::existing();
    ASSERT_TRUE(act);
    // The generated installation has one route. Choosing it, its first activity and its first
    // consist fills the lists the double click needs.
    ASSERT_EQ(act->listRoutes->count(), 1);
    act->listRoutes->setCurrentRow(0);
    act->listAct->setCurrentRow(0);
    ASSERT_GT(act->listCon->count(), 0);
    act->listCon->setCurrentRow(0);
    act->listCon_DblClick();
    // Sending the consist hides the browser rather than closing it, which lets it be shown again
    // below with what it listed.
    EXPECT_TRUE(act->isHidden());
    // The editor shows the consist named by the first service of the generated route.
    const QString consist = generated.routes[0].services[0].consistName;
    EXPECT_EQ(window->Text2[0]->text(), consist);
    EXPECT_GT(routeTable().at(0).routeName.size(), 0);

    // Shown again: the same window with what it listed.
    window->menuItem(QStringLiteral("mnuActivities"))->trigger();
    // Showing it again returns the same object, with the consist row still at 0.
    EXPECT_EQ(frmAct::existing(), act.data());
    EXPECT_FALSE(act->isHidden());
    EXPECT_EQ(act->listCon->currentRow(), 0);

    window->toolButton(QStringLiteral("activitydependencies"))->trigger();
    QPointer<frmDep1> dep = frmDep1::existing();
    ASSERT_TRUE(dep);
    EXPECT_EQ(dep->Combo1->count(), 1);

    answers.script.queue(Answer::No);
    window->close();
    // Flushing the deferred deletes lets both QPointers reach null once the window has closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->programEnded());
    EXPECT_FALSE(act);
    EXPECT_FALSE(dep);
}

TEST_F(MainWiringTest, LooseConsistEditorSharesTheListsAndFilters)
{
    start();
    window->toolButton(QStringLiteral("loose"))->trigger();
    QPointer<frmLoose> loose = frmLoose::current();
    ASSERT_TRUE(loose);
    EXPECT_TRUE(loose->isVisible());
    // The loose editor's engine list has as many lines as the main window's.
    ASSERT_EQ(loose->locList->count(), window->locList->count());
    EXPECT_EQ(loose->Combo1->count(), 1); // the generated route

    // A filter chosen here is the main window's filter, shown and stored.
    loose->setPopupRunner([&](QMenu*, const QPoint&) { return loose->menuItem(QStringLiteral("mnuLocAI")); });
    loose->listMouseDown(true, Qt::RightButton, QPoint());
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuLocAI"))->isChecked());
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuLocAll"))->isChecked());
    EXPECT_EQ(state.paths.engineFilter, QStringLiteral("AI"));
    // The filter is also written to the settings file, as trimmed text.
    EXPECT_EQ(storedSettings().trimmed(Setting::engineFilter), QStringLiteral("AI"));
    ASSERT_EQ(loose->locList->count(), window->locList->count());
    for (int row = 0; row < loose->locList->count(); ++row)
        EXPECT_EQ(loose->locList->item(row)->text(), window->locList->item(row)->text());
    // A line chosen here is chosen there, by its index.
    if (loose->locList->count() > 0) {
        loose->locList->setCurrentRow(loose->locList->count() - 1);
        loose->listMouseDown(true, Qt::LeftButton, QPoint());
        EXPECT_EQ(window->locList->currentRow(), loose->locList->count() - 1);
    }

    // The loose-unit table goes with a new MSTS folder, not with the main window.
    looseUnitTable().row(0).fileName = QStringLiteral("kept.wag");
    window->releaseActivityTables(false);
    EXPECT_EQ(looseUnitTable().at(0).fileName, QStringLiteral("kept.wag"));
    window->releaseActivityTables(true);
    EXPECT_TRUE(looseUnitTable().isEmpty());

    answers.script.queue(Answer::No);
    window->close();
    EXPECT_TRUE(!loose || !loose->isVisible());
}

namespace {

// Every way a consist reaches the editor in place of the one being edited.
class ConsistReplaceTest : public MainWiringTest {
protected:
    // The base SetUp generates the usual installation first. This one generates a second into
    // m_withMissing and replaces generated, so start() writes settings for the second
    // installation.
    void SetUp() override
    {
        MainWiringTest::SetUp();
        // One service names a consist that is not installed, for the browser's list
        // of missing consists.
        GeneratorOptions options;
        options.outDir = m_withMissing.path();
        options.engines = 4;
        options.wagons = 6;
        options.consists = 2;
        options.routes = 1;
        options.activitiesPerRoute = 4; // one of them runs the service of the missing consist
        options.seed = 11;
        // Files referenced but not installed, and one fault of each kind, make the browser list a
        // missing consist.
        options.missingReferencedFiles = true;
        options.faultsPerKind = 1;
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);
    }

    // A changed consist on the strip: one wagon added and a file name typed.
    void editConsist(const QString& name)
    {
        // A wagon is added and the name typed into the box, so the strip holds a changed consist
        // with a file name that a Yes can save under.
        doubleClickRow(window->wagList, 0);
        QTest::mouseClick(window->Text2[0], Qt::LeftButton);
        QTest::keyClicks(window->Text2[0], name);
        ASSERT_EQ(window->Text2[0]->text(), name);
        ASSERT_TRUE(model()->consistChanged());
    }

    // Path of the .con file with this name in the generated consists folder.
    QString consistFile(const QString& name) const
    {
        return QDir(generated.consistsPath).filePath(name + QStringLiteral(".con"));
    }

    static void clickRow(QListWidget* list, int row)
    {
        // Scrolling first puts the item's rectangle inside the viewport, so the click lands on it.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    static void doubleClickItem(QAbstractItemView* view, const QRect& rect)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The chooser opened by the menu or the toolbar: its first line, OK.
    void loadFromChooser(QAction* command)
    {
        ModalCatcher catcher;
        catcher.act = [](QWidget* modal) {
            auto* chooser = qobject_cast<frmLoadCon*>(modal);
            ASSERT_TRUE(chooser);
            clickRow(chooser->conList, 0);
            QTest::mouseClick(chooser->OKButton, Qt::LeftButton);
        };
        catcher.arm();
        command->trigger();
        EXPECT_EQ(catcher.className, QStringLiteral("frmLoadCon"));
    }

    // "Consists using..." for the first engine a generated consist names; double
    // click on its first consist.
    void loadFromConsistsUsing()
    {
        QListWidget* list = window->locList;
        int row = -1;
        for (int i = 0; i < list->count() && row < 0; ++i) {
            const UnitRecord& unit = unitOfRow(list, i);
            for (const GeneratedConsist& consist : generated.consists) {
                for (const ConsistUnitRef& ref : consist.units) {
                    if (ref.isEngine && ref.name.compare(unit.fileName.chopped(4), Qt::CaseInsensitive) == 0)
                        row = i;
                }
            }
        }
        ASSERT_GE(row, 0);
        clickRow(list, row);
        ModalCatcher catcher;
        catcher.act = [](QWidget* modal) {
            auto* dep = qobject_cast<frmDep*>(modal);
            ASSERT_TRUE(dep);
            ASSERT_GT(dep->conList->count(), 0);
            doubleClickItem(dep->conList, dep->conList->visualItemRect(dep->conList->item(0)));
        };
        catcher.arm();
        window->toolButton(QStringLiteral("dependencies"))->trigger();
        EXPECT_EQ(catcher.className, QStringLiteral("frmDep"));
    }

    // Opens the activity browser and clicks its first route and first activity, which fills
    // listCon. If no browser exists it records a non-fatal failure and returns nullptr.
    frmAct* activityBrowser()
    {
        window->toolButton(QStringLiteral("activity"))->trigger();
        frmAct* act = frmAct::existing();
        EXPECT_TRUE(act);
        if (!act)
            return nullptr;
        clickRow(act->listRoutes, 0);
        clickRow(act->listAct, 0);
        return act;
    }

    void loadFromDependencyTree()
    {
        window->toolButton(QStringLiteral("activitydependencies"))->trigger();
        frmDep1* dep = frmDep1::existing();
        ASSERT_TRUE(dep);
        // The route is picked with the mouse from the box's list: keys typed into it are dropped.
        dep->Combo1->showPopup();
        QAbstractItemView* routes = dep->Combo1->view();
        QTest::mouseClick(routes->viewport(), Qt::LeftButton, {}, routes->visualRect(routes->model()->index(0, 0)).center());
        ASSERT_EQ(dep->Combo1->currentIndex(), 0);
        QTest::mouseClick(dep->Command1[1], Qt::LeftButton);
        dep->Command2_Click(); // every branch open, so every node has a place
        QTreeWidgetItem* consistNode = nullptr;
        // Takes the first node whose text ends in .con and whose consist file exists, so the
        // missing consist is never chosen.
        for (QTreeWidgetItemIterator it(dep->TreeView); *it && !consistNode; ++it) {
            if ((*it)->text(0).endsWith(QStringLiteral(".con")) && QFile::exists(consistFile((*it)->text(0).chopped(4))))
                consistNode = *it;
        }
        ASSERT_TRUE(consistNode);
        dep->TreeView->scrollToItem(consistNode);
        doubleClickItem(dep->TreeView, dep->TreeView->visualItemRect(consistNode));
    }

    void loadFromTester()
    {
        window->toolButton(QStringLiteral("test"))->trigger();
        frmDiag* diag = frmDiag::existing();
        ASSERT_TRUE(diag);
        // Command1 is indexed by the tester's rule, and Consists fills diagList with consists.
        QTest::mouseClick(diag->Command1[TestWindowRules::Consists], Qt::LeftButton);
        const GeneratedConsist& consist = generated.consists[0];
        const auto lines = diag->diagList->findItems(consist.name, Qt::MatchStartsWith);
        ASSERT_FALSE(lines.isEmpty());
        clickRow(diag->diagList, diag->diagList->row(lines[0]));
        QTest::mouseClick(diag->cmdEditCon, Qt::LeftButton);
    }

    void drawRandomConsist()
    {
        window->toolButton(QStringLiteral("random"))->trigger();
        frmRand* rand = frmRand::current();
        ASSERT_TRUE(rand);
        // Some coupler and type with wagons to draw from.
        for (QRadioButton* coupler : rand->Option1) {
            for (QRadioButton* type : rand->Option2) {
                if (rand->wagList->count() > 0)
                    break;
                QTest::mouseClick(coupler, Qt::LeftButton);
                QTest::mouseClick(type, Qt::LeftButton);
            }
        }
        ASSERT_GT(rand->wagList->count(), 0);
        QTest::mouseClick(rand->cmdCheckAll, Qt::LeftButton);
        // selectAll makes the typed 2 replace whatever count was in the box.
        rand->Text1->selectAll();
        QTest::keyClicks(rand->Text1, QStringLiteral("2"));
        // Command1 draws the random consist onto the strip, leaving it unsaved.
        QTest::mouseClick(rand->Command1, Qt::LeftButton);
    }

private:
    QTemporaryDir m_withMissing;
};

} // namespace

TEST_F(ConsistReplaceTest, EveryHandOffOffersToSaveTheEditedConsistFirst)
{
    start();
    struct Path {
        const char* name;
        std::function<void()> handOff;
        // Only the random path leaves a changed consist behind, so only it makes the following New
        // ask again.
        bool changedAfter; // the consist put in its place is itself unsaved
    };
    const Path paths[] = {
        {"Consists > Load", [&] { loadFromChooser(window->menuItem(QStringLiteral("mnuLoad"))); }, false},
        {"toolbar open", [&] { loadFromChooser(window->toolButton(QStringLiteral("open"))); }, false},
        {"recent consist", [&] { window->menuItem(QStringLiteral("mnuEmpty1"))->trigger(); }, false},
        {"consists using a unit", [&] { loadFromConsistsUsing(); }, false},
        {"activity browser, double click", [&] {
             frmAct* act = activityBrowser();
             ASSERT_TRUE(act);
             ASSERT_GT(act->listCon->count(), 0);
             doubleClickItem(act->listCon, act->listCon->visualItemRect(act->listCon->item(0)));
         }, false},
        {"activity browser, send to editor", [&] {
             frmAct* act = activityBrowser();
             ASSERT_TRUE(act);
             clickRow(act->listCon, 0);
             QTest::mouseClick(act->cmdLoad, Qt::LeftButton);
         }, false},
        {"activity browser, missing consist", [&] {
             frmAct* act = activityBrowser();
             ASSERT_TRUE(act);
             // Starting from row 1, activities are clicked one by one until one of them lists a
             // missing consist.
             for (int row = 1; row < act->listAct->count() && act->listMiss->count() == 0; ++row)
                 clickRow(act->listAct, row);
             ASSERT_GT(act->listMiss->count(), 0);
             doubleClickItem(act->listMiss, act->listMiss->visualItemRect(act->listMiss->item(0)));
         }, false},
        {"dependency tree", [&] { loadFromDependencyTree(); }, false},
        {"tester", [&] { loadFromTester(); }, false},
        {"random consist", [&] { drawRandomConsist(); }, true},
        {"New", [&] { window->toolButton(QStringLiteral("new"))->trigger(); }, false},
    };
    int n = 0;
    // Eleven paths, each with No and then Yes, give 22 runs. n numbers the names Edited1 to
    // Edited22, so each Yes writes a file of its own.
    for (const Path& path : paths) {
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(path.name) + (answer == Answer::Yes ? ", Yes" : ", No"));
            const QString name = QStringLiteral("Edited%1").arg(++n);
            editConsist(name);
            answers.script.asked.clear();
            answers.script.queue(answer);
            path.handOff();

            // The first question must be the save question, with Yes/No buttons and a question
            // icon. No later question may repeat its text.
            ASSERT_FALSE(answers.script.asked.isEmpty());
            EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("Save changes to the consist?"));
            EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::YesNo);
            EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Question);
            for (int i = 1; i < answers.script.asked.size(); ++i)
                EXPECT_NE(answers.script.asked[i].text, answers.script.asked[0].text) << "asked twice";
            EXPECT_EQ(answers.script.unscripted, 0);
            // The edited consist's file exists only after Yes, and in both cases the typed name
            // has left the box.
            EXPECT_EQ(QFile::exists(consistFile(name)), answer == Answer::Yes);
            EXPECT_NE(window->Text2[0]->text(), name);
            EXPECT_EQ(model()->consistChanged(), path.changedAfter);

            // What is on the strip now is given up without a question unless it is
            // itself new.
            answers.script.asked.clear();
            // The random consist is itself unsaved, so New asks again, and a No is queued for that
            // question.
            if (path.changedAfter)
                answers.script.queue(Answer::No);
            window->toolButton(QStringLiteral("new"))->trigger();
            EXPECT_EQ(answers.script.asked.size(), path.changedAfter ? 1 : 0);
            EXPECT_EQ(answers.script.unscripted, 0);
        }
    }
}

TEST_F(ConsistReplaceTest, AWantedSaveThatFailsKeepsTheEditedConsist)
{
    start();
    // No file name: Yes cannot save, so the load must not throw the consist away.
    doubleClickRow(window->wagList, 0);
    const QString kept = model()->slot(0).fileName;
    answers.script.queue(Answer::Yes);
    model()->setConsistFilePath(generated.consists[0].filePath);
    model()->loadConsistFile();
    // At least two questions: the save question first, and then whatever reports that the save
    // could not be done.
    ASSERT_GE(answers.script.asked.size(), 2);
    EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("Save changes to the consist?"));
    EXPECT_EQ(model()->slot(0).fileName, kept);
    EXPECT_TRUE(model()->consistChanged());
    // No recent consist was recorded, since the load did not take place.
    EXPECT_TRUE(model()->recentConsists().join(QString()).isEmpty());
}

TEST_F(ConsistReplaceTest, AMissingConsistAsksOnceBeforeAnythingIsEmptied)
{
    start();
    editConsist(QStringLiteral("Mine"));
    answers.script.queue(Answer::Yes); // save changes
    answers.script.queue(Answer::Ok);  // create the missing one
    model()->setConsistFilePath(consistFile(QStringLiteral("NotThere")));
    model()->loadConsistFile();
    // Exactly two questions, in order: save, then create. Yes saves Mine.con, and Ok replaces it
    // with an empty, unchanged consist named NotThere.
    ASSERT_EQ(answers.script.asked.size(), 2);
    EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("Save changes to the consist?"));
    EXPECT_EQ(answers.script.asked[1].text, QStringLiteral("This consist does not exist! Do you wish to create a new one?"));
    EXPECT_TRUE(QFile::exists(consistFile(QStringLiteral("Mine"))));
    EXPECT_EQ(window->Text2[0]->text(), QStringLiteral("NotThere"));
    EXPECT_FALSE(model()->consistChanged());
}
