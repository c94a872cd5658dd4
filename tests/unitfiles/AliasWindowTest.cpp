/*
 * Tests the aliasing window and its three file pickers against a train-set tree that the shared
 * fixture writes to disk. Most tests follow one order: fill the tree, copy the fixture's engines
 * into the AppState's engine table with catalogue(), construct frmAlias on that state, then
 * load(), select or click list rows, and press buttons. They check the questions recorded by the
 * fixture's scripted answers, file bytes and whole-tree snapshots. Answers the code will ask for
 * are queued beforehand, in the order they are asked. The picker tests build a picker on a start
 * folder and check its file list, its path label, its result and the folder tree's scrolling.
 */
#include "AliasFixture.h"

#include "common/AppState.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "unitfiles/AliasPickerWindow.h"
#include "unitfiles/frmAlias.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QToolButton>

#include <memory>

namespace {

using namespace AliasTexts;

// Creates one QApplication for the whole test process on the first call and never deletes it. argc
// and argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "unitfiles_alias_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

class AliasWindowTest : public AliasFixture {
protected:
    // app() must run first because the fixture and the tests create widgets, and widgets need a
    // QApplication. The paths are set after the fixture's SetUp so that they point at the folders
    // it has just made.
    void SetUp() override
    {
        app();
        AliasFixture::SetUp();
        state.paths.mstsPath = msts.path();
        state.paths.trainsetPath = trainset();
    }
    // The catalogue as the window sees it.
    void catalogue()
    {
        // Every test that opens frmAlias calls this before load(), so the lists are filled from
        // the engines written so far.
        for (const UnitRecord& unit : engines.units())
            state.engineTable.add(unit);
    }
    // Returns the row texts in row order, so comparisons check the order as well as the contents.
    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
    // The text must match exactly one row; if not, ASSERT_EQ fails and leaves only this helper. It
    // sets the selection directly and sends no mouse event, so the tests call the matching _Click
    // handler themselves.
    static void select(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
        found.first()->setSelected(true);
    }

    // Unlike select(), this sends a real click through the viewport. Scrolling first puts the
    // row's rectangle inside the viewport, so the click lands on that row.
    static void click(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }

    // "Alias cabs (or sounds) from Folder", OK to the erase question, then Restore, on
    // an engine whose folder and sub-folders are spelled in mixed case.
    void eraseThenRestore(bool sounds)
    {
        // The engine's folder and sub-folders use mixed case (Gp38Mixed, CabView, Sound), while
        // the standard engines use capitals.
        addStandardEngines();
        addEngineInFolder("Gp38Mixed", "Gp38.eng",
                          {"Wagon ( Gp38", "\tSound ( \"Gp38Eng.sms\" )", "\tEngine ( Gp38",
                           "\t\tCabView ( Gp38.cvf )", "\t\tSound ( \"Gp38Cab.sms\" )", ")"},
                          "Gp38 mixed");
        // Its cab view refers into another folder: an engine to alias.
        writeFile("Gp38Mixed/CabView/Gp38.cvf", cvf({"Graphic ( ..\\\\Shared\\\\Dial.ace )"}));
        writeFile("Gp38Mixed/CabView/Dial.ace", "ace");
        writeFile("Gp38Mixed/Sound/Gp38Eng.sms", sms({"File ( \"Horn.wav\" -1 )"}));
        writeFile("Gp38Mixed/Sound/Gp38Cab.sms", sms({"File ( \"Bell.wav\" -1 )"}));
        writeFile("Gp38Mixed/Sound/Horn.wav", "wav");
        catalogue();
        // Taken before any change, so that after the restore the whole tree can be compared byte
        // for byte, including the erased folder.
        const QMap<QString, QByteArray> original = snapshotTree();
        // Only the sub-folder of the button pressed is expected to disappear: Sound for the sound
        // button, CabView for the cab button.
        const QString erased = trainset() + (sounds ? "/Gp38Mixed/Sound" : "/Gp38Mixed/CabView");

        frmAlias window(state);
        window.load();
        window.show();
        // The pickers are replaced with lambdas that return files from DASH9, so no picker window
        // opens during the test.
        window.pickEngineCab = [&](const QString&) { return trainset() + "/DASH9/CABVIEW/dash9.cvf"; };
        window.pickCabSound = [&] { return trainset() + "/DASH9/SOUND/d9cab.sms"; };
        window.pickEngineSound = [&](const QString&) { return trainset() + "/DASH9/SOUND/d9eng.sms"; };
        click(window.listNotAliased, "Gp38.eng");
        // Queued answers are used in order: first the success message, then OK to the question
        // about erasing the sub-folder.
        answers.script.queue(Answer::Ok); // the success message
        answers.script.queue(Answer::Ok); // erase the sub-folder
        QTest::mouseClick(sounds ? window.cmdEngSndFolderAlias : window.cmdEngCabFolderAlias, Qt::LeftButton);
        ASSERT_EQ(answers.script.asked.size(), 2);
        EXPECT_EQ(answers.script.asked[0].text, kAliased);
        EXPECT_EQ(answers.script.asked[1].text, kEraseSubFolder);
        EXPECT_FALSE(QFileInfo::exists(erased));
        EXPECT_NE(fileBytes("Gp38Mixed/Gp38.eng"), original["Gp38Mixed/Gp38.eng"]);

        // Opened again, the window still offers the engine for the restore.
        frmAlias again(state);
        // A new window on the same state checks that the aliased engine is still listed after a
        // fresh load.
        again.load();
        again.show();
        ASSERT_TRUE(items(again.listNotAliased).contains("Gp38.eng"));
        click(again.listNotAliased, "Gp38.eng");
        // Clearing the record lets expectOnlyMessage see only what the restore asks.
        answers.script.asked.clear();
        QTest::mouseClick(again.cmdRestore, Qt::LeftButton);
        expectOnlyMessage(restored("Gp38 mixed"), MessageIcon::Information);
        // Besides the bytes, the restore must bring back the erased folder and must leave no
        // Trash/files folder under the fixture's trash folder.
        EXPECT_EQ(snapshotTree(), original);
        EXPECT_TRUE(QFileInfo(erased).isDir());
        EXPECT_FALSE(QFileInfo::exists(trash.path() + "/Trash/files"));
    }

    // Owned by the fixture and passed by reference to every window a test opens. Its paths are set
    // in SetUp.
    AppState state;
};

TEST_F(AliasWindowTest, WarningIsShownUntilItsBoxIsTickedOnOk)
{
    // With fresh settings the warning is wanted. OK with the box unticked keeps it wanted, and
    // only a ticked OK turns it off.
    EXPECT_TRUE(frmAlias::warningWanted());
    {
        frmAlias::Dialog warning;
        EXPECT_EQ(warning.Label1->text(), kWarning);
        EXPECT_EQ(warning.Check1->text(), QStringLiteral("Don't show this warning anymore"));
        EXPECT_FALSE(warning.Check1->isChecked());
        warning.OKButton_Click();
    }
    EXPECT_TRUE(frmAlias::warningWanted());
    {
        frmAlias::Dialog warning;
        warning.Check1->setChecked(true);
        warning.OKButton_Click();
    }
    EXPECT_FALSE(frmAlias::warningWanted());
    SettingsRecord record;
    ASSERT_TRUE(readSettings(record));
    // Turning it off is stored as aliasWarningOff = 1 in the saved settings, not only in memory.
    EXPECT_EQ(record.integer(Setting::aliasWarningOff), 1);
}

TEST_F(AliasWindowTest, LoadingSortsTheEnginesBehindTheWaitWindow)
{
    addStandardEngines();
    catalogue();
    frmAlias window(state);
    QStringList waitCalls;
    // load() takes two callbacks, one to show a text and one to close the wait window. The test
    // records both and expects exactly one text followed by one close.
    window.load({[&](const QString& text) { waitCalls.append(text); }, [&] { waitCalls.append("closed"); }});
    EXPECT_EQ(waitCalls, (QStringList{"Please wait. Selecting engines...", "closed"}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Aliases"));
    // kNoAlias comes first in both lists. other.eng appears only in the sound list, and no engine
    // is offered in listNotAliased with the standard tree.
    EXPECT_EQ(items(window.listBaseEngineCabs), (QStringList{kNoAlias, "dash9.eng", "Target.eng"}));
    EXPECT_EQ(items(window.listBaseEngineSounds), (QStringList{kNoAlias, "dash9.eng", "Target.eng", "other.eng"}));
    EXPECT_EQ(items(window.listNotAliased), QStringList{});
    EXPECT_TRUE(window.Check1->isChecked());
    EXPECT_EQ(window.Check1->text(), QStringLiteral("  Backup aliased engine"));
    // No override cursor may remain once load() returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Choosing a sound engine shows its description in the status bar, and choosing kNoAlias
    // clears it.
    select(window.listBaseEngineSounds, "Target.eng");
    window.listBaseEngineSounds_Click();
    EXPECT_EQ(window.StatusBar->currentMessage(), QStringLiteral("Target engine"));
    select(window.listBaseEngineSounds, kNoAlias);
    window.listBaseEngineSounds_Click();
    EXPECT_EQ(window.StatusBar->currentMessage(), QString());
}

TEST_F(AliasWindowTest, ButtonsAliasAndRestoreTheSelectedEngine)
{
    addStandardEngines();
    // Make the target one to alias: its cab view already refers elsewhere.
    writeFile("TARGET/CABVIEW/target.cvf", cvf({"Graphic ( ..\\\\x.ace )"}));
    catalogue();
    const QByteArray original = fileBytes("TARGET/Target.eng");
    frmAlias window(state);
    window.load();
    ASSERT_EQ(items(window.listNotAliased), QStringList{"Target.eng"});

    // Each step checks a single message: restore with nothing chosen, then aliasing with a target
    // but no cab source.
    window.cmdRestore_Click();
    expectOnlyMessage(kNoRestoreTarget, MessageIcon::Exclamation);

    answers.script.asked.clear();
    select(window.listNotAliased, "Target.eng");
    window.cmdEngAlias_Click();
    expectOnlyMessage(kNoCabSource, MessageIcon::Exclamation);

    answers.script.asked.clear();
    // A cab view from dash9.eng and no sound alias is enough to alias, and the engine file
    // changes.
    select(window.listBaseEngineCabs, "dash9.eng");
    select(window.listBaseEngineSounds, kNoAlias);
    window.cmdEngAlias_Click();
    expectOnlyMessage(kAliased, MessageIcon::Information);
    EXPECT_NE(fileBytes("TARGET/Target.eng"), original);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    answers.script.asked.clear();
    // The same selection restores the original bytes, and the message names the engine by its
    // description.
    window.cmdRestore_Click();
    expectOnlyMessage(restored("Target engine"), MessageIcon::Information);
    EXPECT_EQ(fileBytes("TARGET/Target.eng"), original);
}

// Two engines with one file name in two folders: each line carries its own engine,
// names its folder in its tool tip, and the one clicked is the one that changes.
TEST_F(AliasWindowTest, EachLineActsOnItsOwnEngine)
{
    addStandardEngines();
    // Both engines share the file name twin.eng and differ only in their folder and their
    // description.
    for (const char* folder : {"TWINA", "TWINB"}) {
        addEngineInFolder(folder, "twin.eng", {"Wagon ( Twin", "\tCabView ( t.cvf )", ")"},
                          QStringLiteral("Twin in ") + folder);
        writeFile(QString::fromLatin1(folder) + "/CABVIEW/t.cvf", cvf({"Graphic ( ..\\\\x.ace )"}));
    }
    catalogue();
    const QMap<QString, QByteArray> before = snapshotTree();
    frmAlias window(state);
    window.load();
    window.show();
    ASSERT_EQ(items(window.listNotAliased), (QStringList{"twin.eng", "twin.eng"}));
    // Two rows have the same text, so each row's tool tip shows its folder with native separators.
    EXPECT_EQ(window.listNotAliased->item(0)->toolTip(), QDir::toNativeSeparators(trainset() + "/TWINA"));
    EXPECT_EQ(window.listNotAliased->item(1)->toolTip(), QDir::toNativeSeparators(trainset() + "/TWINB"));

    // Clicks by row, because the fixture's click() would find two rows named twin.eng and fail its
    // assertion.
    auto click = [](QListWidget* list, int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    click(window.listNotAliased, 1);
    EXPECT_EQ(window.StatusBar->currentMessage(), QStringLiteral("Twin in TWINB"));
    // Row 0 of each base list is kNoAlias, so row 1 of the cab list is dash9.eng.
    click(window.listBaseEngineCabs, 1); // dash9.eng
    click(window.listBaseEngineSounds, 0); // -- NO ALIAS --
    QTest::mouseClick(window.cmdEngAlias, Qt::LeftButton);
    expectOnlyMessage(kAliased, MessageIcon::Information);
    // After aliasing, TWINB's cab view folder holds only dash9.cvf, while every file under TWINA
    // must stay byte for byte the same.
    EXPECT_EQ(listing("TWINB/CABVIEW"), QStringList{"dash9.cvf"});
    const QMap<QString, QByteArray> after = snapshotTree();
    for (const QString& name : before.keys())
        if (name.startsWith("TWINA/"))
            EXPECT_EQ(after.value(name), before[name]) << name.toStdString();

    answers.script.asked.clear();
    QTest::mouseClick(window.cmdRestore, Qt::LeftButton);
    expectOnlyMessage(restored("Twin in TWINB"), MessageIcon::Information);
    // The restore acts on the same row, and the whole tree, TWINB included, returns to its first
    // state.
    EXPECT_EQ(snapshotTree(), before);
}

TEST_F(AliasWindowTest, FolderButtonsUseThePickersAndOfferTheOldFolder)
{
    addStandardEngines();
    writeFile("TARGET/CABVIEW/target.cvf", cvf({"Graphic ( ..\\\\x.ace )"}));
    catalogue();
    frmAlias window(state);
    window.load();
    QStringList starts;
    // Records each start folder given to the picker, so the test can check where the picker would
    // open.
    window.pickEngineCab = [&](const QString& start) {
        starts.append(start);
        return trainset() + "/DASH9/CABVIEW/dash9.cvf";
    };

    // With no target chosen the button fails with kNoTarget before it calls the picker.
    window.cmdEngCabFolderAlias_Click();
    expectOnlyMessage(kNoTarget, MessageIcon::Exclamation);
    EXPECT_TRUE(starts.isEmpty());

    answers.script.asked.clear();
    select(window.listNotAliased, "Target.eng");
    // Cancel to the erase question keeps the CABVIEW folder. The picker opened on the train-set
    // folder itself.
    answers.script.queue(Answer::Ok);     // the success message
    answers.script.queue(Answer::Cancel); // keep the folder
    window.cmdEngCabFolderAlias_Click();
    EXPECT_EQ(starts, QStringList{trainset()});
    ASSERT_EQ(answers.script.asked.size(), 2);
    EXPECT_EQ(answers.script.asked[0].text, kAliased);
    EXPECT_EQ(answers.script.asked[1].text, kEraseSubFolder);
    // The test expects the fixture's aliasCabPath to equal the file the picker returned.
    EXPECT_EQ(aliasCabPath, trainset() + "/DASH9/CABVIEW/dash9.cvf");

    // Cancelling the second sound picker ends it without a word.
    answers.script.asked.clear();
    // The cab-sound picker succeeds and the engine-sound picker returns an empty string, which the
    // window treats as a cancel and asks nothing.
    window.pickCabSound = [&] { return trainset() + "/DASH9/SOUND/d9cab.sms"; };
    window.pickEngineSound = [&](const QString& start) {
        starts.append(start);
        return QString();
    };
    window.cmdEngSndFolderAlias_Click();
    EXPECT_TRUE(answers.script.asked.isEmpty());
    // The second picker starts in the folder of the first picked file, keeping the trailing slash.
    EXPECT_EQ(starts.last(), trainset() + "/DASH9/SOUND/");
}

TEST_F(AliasWindowTest, RestoreBringsBackTheCabViewFolderErasedAfterAFolderAlias)
{
    eraseThenRestore(false);
}

TEST_F(AliasWindowTest, RestoreBringsBackTheSoundFolderErasedAfterAFolderAlias)
{
    eraseThenRestore(true);
}

TEST_F(AliasWindowTest, PickerShowsTheFolderFromTrainsAndSetsOnlyAPickedFile)
{
    addStandardEngines();
    writeFile("DASH9/CABVIEW/other file.cvf", cvf({}));
    // A picker built directly on a start folder lists that folder's files in name order.
    frmAliasEngCab picker(trainset() + "/DASH9/CABVIEW");
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Alias engine cabview from folder"));
    EXPECT_EQ(picker.Label1->text(), QStringLiteral("Please select the path for the source cabview"));
    EXPECT_EQ(items(picker.File1), (QStringList{"dash9.cvf", "other file.cvf"}));
    // The label shows the path from TRAINS onward, with ".." in front and native separators.
    EXPECT_EQ(picker.lblPath->text(), QDir::toNativeSeparators("../TRAINS/TRAINSET/DASH9/CABVIEW"));

    // Command1 with no file chosen leaves the result empty and the button's text in place.
    picker.Command1_Click(); // nothing picked: stays open
    EXPECT_TRUE(picker.result().isEmpty());
    EXPECT_NE(picker.Command1->text(), QString());

    select(picker.File1, "other file.cvf");
    // Choosing a file adds its name to the label, and Command1 then returns the file's full path.
    picker.File1_Click();
    EXPECT_EQ(picker.lblPath->text(), QDir::toNativeSeparators("../TRAINS/TRAINSET/DASH9/CABVIEW/other file.cvf"));
    picker.Command1_Click();
    EXPECT_EQ(picker.result(), trainset() + "/DASH9/CABVIEW/other file.cvf");

    frmAliasEngSnd sounds(trainset() + "/DASH9/SOUND/");
    EXPECT_EQ(items(sounds.File1), (QStringList{"d9cab.sms", "d9eng.sms"}));
    select(sounds.File1, "d9eng.sms");
    sounds.File1_Click();
    // Command2 after choosing a file still leaves the result empty.
    sounds.Command2_Click();
    EXPECT_TRUE(sounds.result().isEmpty());

    // A start folder that does not exist leaves the tree at the root.
    frmAliasCabSnd lost(trainset() + "/NOWHERE");
    // A start folder that does not exist leaves the picker at the file system's root.
    EXPECT_EQ(lost.folder(), QDir::rootPath());
}

TEST(AliasPickerTree, OpensOnItsStartFolderWithEveryNameInView)
{
    app();
    // An installation copied from Windows, deep below the file system's root, its
    // folders made in no order of their names.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path is deep, contains spaces and uses "Trains/Trainset" in mixed case, so the tree must
    // scroll both down and sideways to show the start folder.
    const QString trainset = dir.path() + "/home/user/games/Program Files/Microsoft Games/Train Simulator/Trains/Trainset";
    const QStringList engines{"6pack20", "ACELA", "ATSF804", "DASH9", "GP38", "LLW 89' Flat Cars"};
    // The folders are made in an order unlike their sorted order, so the sort check below cannot
    // pass because of creation order.
    for (const char* folder : {"/LLW 89' Flat Cars", "/DASH9/SOUND", "/ATSF804", "/GP38/CABVIEW", "/6pack20",
                               "/DASH9/CABVIEW", "/ACELA/CABVIEW"})
        ASSERT_TRUE(QDir().mkpath(trainset + folder));
    for (const char* file : {"/DASH9/CABVIEW/dash9.cvf", "/DASH9/SOUND/d9eng.sms"}) {
        QFile made(trainset + file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }

    // Both sound pickers and the cab-view picker: the second sound picker starts in the
    // folder of the file picked in the first, as the aliasing window gives it.
    enum class Picker { Cab, EngineSound };
    // Each case names which picker to build, its start folder, the files expected in File1 and a
    // font scale factor.
    struct Case {
        Picker picker;
        QString start;
        QStringList files;
        qreal scale;
    };
    // Each start folder is tried at normal size and at 1.5 times the font size, so wider names
    // must still fit.
    const Case cases[] = {{Picker::Cab, trainset, {}, 1.0},
                          {Picker::Cab, trainset, {}, 1.5},
                          {Picker::Cab, trainset + "/DASH9/CABVIEW", {"dash9.cvf"}, 1.0},
                          {Picker::Cab, trainset + "/DASH9/CABVIEW", {"dash9.cvf"}, 1.5},
                          {Picker::EngineSound, trainset + "/DASH9/SOUND/", {"d9eng.sms"}, 1.0},
                          {Picker::EngineSound, trainset + "/DASH9/SOUND/", {"d9eng.sms"}, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 at %2").arg(c.start).arg(c.scale)));
        std::unique_ptr<AliasPickerWindow> picker;
        if (c.picker == Picker::Cab)
            picker = std::make_unique<frmAliasEngCab>(c.start);
        else
            picker = std::make_unique<frmAliasEngSnd>(c.start);
        // The font is changed before show(), so the first layout already uses the scaled text.
        QFont font = picker->font();
        font.setPointSizeF(font.pointSizeF() * c.scale);
        picker->setFont(font);
        picker->show();
        QTreeView* tree = picker->Dir1;
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_NE(model, nullptr);
        const QString startPath = QDir::cleanPath(c.start);
        // The start folder must be known to the picker's QFileSystemModel before any waiting is
        // done.
        ASSERT_TRUE(model->index(startPath).isValid());
        // The folder's name, whole, inside the tree's visible part.
        auto inView = [tree](const QModelIndex& index) {
            const QRect place = tree->visualRect(index);
            const int name = tree->fontMetrics().horizontalAdvance(index.data().toString());
            return place.isValid() && tree->viewport()->rect().contains(place.topLeft()) &&
                   place.bottom() <= tree->viewport()->height() &&
                   place.left() + tree->iconSize().width() + name <= tree->viewport()->width();
        };
        // Taken again once the folders are read: sorting moves the rows.
        QModelIndex start;
        // Every folder from the start folder up to the root must be expanded, and the start folder
        // must be current and in view.
        auto opened = [&] {
            for (QModelIndex up = start; up.isValid(); up = up.parent())
                if (!tree->isExpanded(up))
                    return false;
            return tree->currentIndex() == start && inView(start);
        };
        // Lists only the rows the model has loaded so far under the folder.
        auto children = [model](const QString& folder) {
            QStringList names;
            const QModelIndex parent = model->index(folder);
            for (int row = 0; row < model->rowCount(parent); ++row)
                names << model->index(row, 0, parent).data().toString();
            return names;
        };
        // The folders are read in the background: it must still be in view once they are.
        const bool inEngine = startPath != trainset;
        // QFileSystemModel reads folders in the background, so the test waits up to five seconds
        // until fetching has ended and the row counts match the tree on disk.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            start = model->index(startPath);
            return !model->canFetchMore(start) && model->rowCount(start) == (inEngine ? 0 : 6)
                && children(trainset).size() == 6 && (!inEngine || children(trainset + "/DASH9").size() == 2);
        }, 5000));
        // Gives the picker time to react to the last loaded folder before its position is judged.
        QTest::qWait(300);
        // On a busy machine the window may take longer to answer the last read.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            start = model->index(startPath);
            return opened();
        }, 5000));
        EXPECT_TRUE(tree->selectionModel()->isSelected(start));
        // Its sub-folders whole, as far as the tree's height shows them.
        for (int row = 0; row < model->rowCount(start); ++row) {
            const QModelIndex child = model->index(row, 0, start);
            if (tree->visualRect(child).bottom() <= tree->viewport()->height())
                EXPECT_TRUE(inView(child)) << qPrintable(child.data().toString());
        }
        // Every row in view, the folders above and after it included, with the start of
        // its name in view; other programs add and remove folders in the temporary folder
        // meanwhile, and the tree follows them.
        const auto cutRows = [&] {
            QStringList cut;
            for (QModelIndex row = tree->indexAt(QPoint(0, 0));
                 row.isValid() && tree->visualRect(row).top() < tree->viewport()->height(); row = tree->indexBelow(row))
                if (tree->visualRect(row).left() < 0)
                    cut << model->filePath(row);
            return cut;
        };
        // Waits for other programs' changes to the temporary folder to settle. The result is
        // ignored because the next line checks the same thing.
        QTest::qWaitFor([&] { return cutRows().isEmpty(); }, 5000);
        EXPECT_EQ(cutRows(), QStringList());
        // Sorted as a folder list sorts, in every picker.
        EXPECT_EQ(children(trainset), engines);
        if (inEngine)
            EXPECT_EQ(children(trainset + "/DASH9"), (QStringList{"CABVIEW", "SOUND"}));
        // File1 lists only files in the start folder, so it is empty when the picker starts on the
        // train-set folder.
        QStringList files;
        for (int row = 0; row < picker->File1->count(); ++row)
            files << picker->File1->item(row)->text();
        EXPECT_EQ(files, c.files);
        // startPath has passed through cleanPath, so for ".../Train
        // Simulator/Trains/Trainset/DASH9/SOUND/" the label is "../Trains/Trainset/DASH9/SOUND",
        // without the trailing slash.
        EXPECT_EQ(picker->lblPath->text(), QDir::toNativeSeparators(".." + startPath.mid(startPath.indexOf("/Trains"))));
    }
}

} // namespace
