/*
 * Drives frmLoose, the loose-consist editor, both through its handlers and through real mouse and
 * key events, on an MSTS tree in a temporary folder. The fixture stands in for the main window
 * with two QListWidgets the window copies, hooks that log filter and row choices, a fixed route
 * list and a settings store; addUnit fills both the unit table in state and those lists.
 * Activities written with activityText are opened as the user would, route first and then
 * activity, and a unit is chosen by clicking its tree node twice. Replace, Replace all and Cancel
 * are checked against the bytes of the activity, its .bak and the scratch copy. Questions are
 * scripted, and popups return popupChoice instead of waiting for the user.
 */
#include "activities/LooseUnitTable.h"
#include "activities/frmLoose.h"
#include "catalogue/UnitListItemUi.h"
#include "catalogue/UnitLists.h"
#include "common/AppState.h"
#include "common/Questions.h"
#include "common/ScratchFolder.h"
#include "common/SettingsStore.h"
#include "LooseFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

QApplication& app()
{
    // Qt needs argc and argv to stay valid as long as the QApplication, hence the statics; the
    // instance is made once for all tests and never deleted.
    static int argc = 1;
    static char name[] = "loose_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

class LooseWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        msts = dir.path() + "/MSTS";
        trainset = msts + "/TRAINS/TRAINSET";
        route = msts + "/ROUTES/Route One";
        acts = route + "/ACTIVITIES";
        program = dir.path() + "/program";
        QDir().mkpath(acts);
        QDir().mkpath(program);
        state.paths.mstsPath = msts;
        // The store is installed for the code under test and taken out again in TearDown, before
        // the unique_ptr frees it.
        store = std::make_unique<SettingsFileStore>(program + "/settings.bin");
        setSettingsStore(store.get());
        scratch = std::make_unique<ScratchFolder>(program);

        // The window reads the fixture's mainLoc and mainWag as the main window's unit lists.
        hooks.mainLocList = &mainLoc;
        hooks.mainWagList = &mainWag;
        hooks.mainFilterItem = [this](const QString& item) { filterCalls << item; };
        // Selects the row in the matching list, then logs it as passed on to the main window.
        hooks.selectMainLine = [this](bool engines, int row) {
            (engines ? mainLoc : mainWag).setCurrentRow(row);
            selections << row;
        };
        hooks.readRoutes = [] { return QStringList({"Route One", "Another"}); };
        // Only "Route One" has a folder; "Another" maps to an empty path.
        hooks.routePathOf = [this](const QString& name) { return name == "Route One" ? route : QString(); };
    }

    void TearDown() override
    {
        // window is a QPointer, null once the window has deleted itself on close, so this deletes
        // only a window still open.
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSettingsStore(nullptr);
    }

    void addUnit(bool engine, const QString& folder, const QString& fileName, float length)
    {
        UnitRecord unit;
        unit.folderPath = trainset + "/" + folder;
        unit.folderName = folder;
        unit.fileName = fileName;
        // The display name is the file name without its four-character extension, so "Box car.wag"
        // gives "Display Box car".
        unit.displayName = "Display " + fileName.chopped(4);
        unit.unitType = engine ? "Diesel" : "Freight";
        unit.frontCoupler = unit.rearCoupler = "A";
        unit.maxPower = "1000kW";
        unit.length = length;
        QDir().mkpath(unit.folderPath);
        // A small picture next to the unit and named like it, so the window has one to show for
        // each installed unit.
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(unit.folderPath + "/" + fileName.chopped(4) + ".jpg", "JPG");
        UnitTable& table = engine ? state.engineTable : state.wagonTable;
        table.add(unit);
        // The item carries the unit's index in its table, the last one just added, and not its
        // row, so sorting the list afterwards still leaves it pointing at the right unit.
        auto* item = makeUnitListItem(unitListLine(unit, engine),
                                      {engine ? UnitKind::Engine : UnitKind::Wagon, table.count() - 1, unit.fileName});
        (engine ? mainLoc : mainWag).addItem(item);
        (engine ? mainLoc : mainWag).sortItems();
    }

    void openWindow()
    {
        // Deleted on close, as in the program.
        window = new frmLoose(state, table, hooks, mainWindow, scratch.get());
        // Popups are not shown: the menu is logged and popupChoice is returned as the chosen
        // action, where nullptr means closed without a choice.
        window->setPopupRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            popups << menu;
            return popupChoice;
        });
    }

    // Chooses the route and the activity as the user would.
    void openActivity(const QString& fileName)
    {
        window->Combo1->setCurrentText("Route One");
        window->Combo1_Click();
        // Activity lines read like "run.act --> \"Run\"", so they are matched by their start.
        const QList<QListWidgetItem*> found = window->ListView1->findItems(fileName, Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << fileName.toStdString();
        window->ListView1->setCurrentItem(found.first());
        window->ListView1_Click();
    }

    void click(const QString& key)
    {
        // Tests call this twice to choose a unit: the first click in a loose consist only shows
        // it, and the second makes the node the current unit.
        QTreeWidgetItem* node = window->nodeByKey(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        window->TreeView->setCurrentItem(node);
        window->TreeView_Click();
    }

    void chooseListLine(bool engines, const QString& fileName)
    {
        // Command1 switches between the engine and the wagon list.
        if (window->showingEngines() != engines)
            window->Command1_Click();
        QListWidget* list = engines ? window->locList : window->wagList;
        // There is no break, so if several lines hold the file the last of them stays selected.
        for (int row = 0; row < list->count(); ++row)
            if (unitOfItem(list->item(row))->fileName == fileName)
                list->setCurrentRow(row);
    }

    // Real mouse events on a line of a list and on a node of the tree.
    void pressListLine(QListWidget* list, int row, Qt::MouseButton button)
    {
        const QRect place = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), button, {}, place.center());
    }
    void pressNode(const QString& key, Qt::MouseButton button)
    {
        QTreeWidgetItem* node = window->nodeByKey(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        const QRect place = window->TreeView->visualItemRect(node);
        QTest::mouseClick(window->TreeView->viewport(), button, {}, place.center());
    }
    // Returns -1 when no line holds the file.
    int rowOf(const QListWidget* list, const QString& fileName) const
    {
        for (int row = 0; row < list->count(); ++row)
            if (unitOfItem(list->item(row))->fileName == fileName)
                return row;
        return -1;
    }

    QStringList treeKeys() const
    {
        QStringList keys;
        // The iterator goes depth first, so parents come before their children: "Activity", "A1",
        // "E1_1" and so on.
        for (QTreeWidgetItemIterator it(window->TreeView); *it; ++it)
            keys << window->nodeKey(*it);
        return keys;
    }

    QStringList lines(const QListWidget& list) const
    {
        QStringList out;
        for (int row = 0; row < list.count(); ++row)
            out << list.item(row)->text();
        return out;
    }

    // Members are made in declaration order, so this calls app() before mainLoc, mainWag and the
    // other widget members, which need a QApplication.
    bool appMade = (app(), true); // before any widget member
    QTemporaryDir dir;
    QString msts, trainset, route, acts, program;
    AppState state;
    LooseUnitTable table;
    QListWidget mainLoc, mainWag;
    frmLoose::Hooks hooks;
    std::unique_ptr<SettingsFileStore> store;
    std::unique_ptr<ScratchFolder> scratch;
    QWidget* mainWindow = nullptr;
    QPointer<frmLoose> window;
    // Its script.asked collects every message the window asks, with text and icon.
    ScopedScriptedQuestions answers;
    QStringList filterCalls;
    QList<int> selections;
    QList<QMenu*> popups;
    QAction* popupChoice = nullptr;
};

// Loose consist 1 holds Loco1 and two wagons; loose consist 2 holds Ghost in Nowhere, which no
// test installs with addUnit.
const QVector<LooseConsistPlan> kTwoLooseConsists = {
    {engineLine("Loco1", "Locos"), wagonLine("Box car", "Freight"), wagonLine("Hopper", "Freight")},
    {engineLine("Ghost", "Nowhere")}};

} // namespace

TEST_F(LooseWindowTest, LoadingCopiesTheListsAndReadsTheStoredFilters)
{
    addUnit(true, "Locos", "Loco1.eng", 20);
    addUnit(false, "Freight", "Hopper.wag", 14);
    addUnit(false, "Freight", "Box car.wag", 12.4f);
    // Only the wagon filter is stored; the engine filter is left unset.
    store->setValue(SettingKey::wagonFilter, "Tender");
    openWindow();
    EXPECT_EQ(lines(*window->locList), lines(mainLoc));
    EXPECT_EQ(lines(*window->wagList), lines(mainWag));
    EXPECT_TRUE(window->showingEngines());
    EXPECT_EQ(window->Command1->text(), "&Wagons");
    EXPECT_EQ(window->Combo1->count(), 2);
    EXPECT_EQ(window->Combo1->itemText(0), "Another"); // sorted
    EXPECT_EQ(window->Combo1->currentIndex(), -1);
    // Not stored: "All"; stored: its item.
    EXPECT_TRUE(window->menuItem("mnuLocAll")->isChecked());
    EXPECT_TRUE(window->menuItem("mnuTenders")->isChecked());
    EXPECT_FALSE(window->menuItem("mnuWagAll")->isChecked());
    EXPECT_EQ(state.paths.wagonFilter, "Tender");
    window->Command1_Click();
    EXPECT_FALSE(window->showingEngines());
    EXPECT_EQ(window->Command1->text(), "&Engines");
}

TEST_F(LooseWindowTest, ExtractionShowsTheTreeAndTheLength)
{
    addUnit(true, "Locos", "Loco1.eng", 20.3f);
    addUnit(false, "Freight", "Box car.wag", 12.4f);
    addUnit(false, "Freight", "Hopper.wag", 14.0f);
    writeFileBytes(acts + "/run.act", unicodeBytes(activityText("Run", kTwoLooseConsists)));
    writeFileBytes(acts + "/plain.act", unicodeBytes(activityText("Plain", {})));
    openWindow();
    openActivity("run.act");
    EXPECT_EQ(window->ListView1->count(), 1);
    EXPECT_EQ(window->ListView1->item(0)->text(), "run.act --> \"Run\"");
    EXPECT_EQ(window->Label9->text(), "Now editing:    --> \"Run\"");
    // Keys are "Activity", A<n> for loose consist n, then E for an engine or C for a wagon with
    // consist and position, so "C1_3" is the third unit of the first loose consist.
    EXPECT_EQ(treeKeys(), QStringList({"Activity", "A1", "E1_1", "C1_2", "C1_3", "A2", "E2_1"}));
    EXPECT_EQ(window->nodeIcon(window->nodeByKey("E1_1")), 3);
    EXPECT_EQ(window->nodeIcon(window->nodeByKey("C1_2")), 4);
    EXPECT_EQ(window->nodeIcon(window->nodeByKey("E2_1")), 5);
    EXPECT_EQ(window->TreeView->currentItem(), window->nodeByKey("Activity"));

    // The C locale makes lengths read with a dot whatever the machine's locale.
    QLocale::setDefault(QLocale::c());
    click("C1_2");
    EXPECT_TRUE(window->pictureShown(1));
    EXPECT_TRUE(window->pictureShown(3));
    EXPECT_FALSE(window->pictureShown(4));
    // The shown loose consist measures 20.3 + 12.4 + 14.0 = 46.7.
    EXPECT_EQ(window->lblLenght->text(), "46.7");
    EXPECT_EQ(window->lblFeet->text(), "153.21");
    EXPECT_TRUE(window->editor().currentUnit().isEmpty()); // the first click only shows
    click("C1_2");
    EXPECT_EQ(window->editor().currentUnit(), "Box car.wag");
    EXPECT_TRUE(window->pictureMarked(2));
    EXPECT_EQ(window->statusPanel1->text(), "Display Box car");
    // The first click in the other loose consist shows it, and chooses nothing yet.
    click("E2_1");
    EXPECT_EQ(window->editor().currentUnit(), "Box car.wag");
    EXPECT_TRUE(window->pictureShown(1)); // the placeholder of a unit that is not installed
    // Ghost is in no unit table, so its loose consist adds nothing and reads 0.
    EXPECT_EQ(window->lblLenght->text(), "0");
    click("E2_1");
    EXPECT_EQ(window->editor().currentUnit(), "Ghost.eng");
}

TEST_F(LooseWindowTest, SixtyOneUnitsFillTabNine)
{
    addUnit(false, "Freight", "Hopper.wag", 10.0f);
    // The activity holds 61 copies of the Hopper line at 10 each, so the shown length is 610.
    writeFileBytes(acts + "/long.act",
                   unicodeBytes(activityText("Long", {LooseConsistPlan(61, wagonLine("Hopper", "Freight"))})));
    openWindow();
    openActivity("long.act");
    // Before any click only the first tab is enabled; showing the loose consist enables tab 9,
    // where unit 60 has its picture.
    for (int t = 1; t < 10; ++t)
        EXPECT_FALSE(window->SSTab1->isTabEnabled(t)) << t;
    click("C1_60");
    EXPECT_TRUE(window->SSTab1->isTabEnabled(9));
    EXPECT_TRUE(window->pictureShown(60));
    EXPECT_EQ(window->lblLenght->text(), "610");
    click("C1_60");
    EXPECT_EQ(window->SSTab1->currentIndex(), 9);
    window->SSTab1->setCurrentIndex(2);
    click("C1_61");
    EXPECT_EQ(window->SSTab1->currentIndex(), 2); // no box for 61: the tab stays
    EXPECT_EQ(window->editor().currentUnit(), "Hopper.wag");
}

TEST_F(LooseWindowTest, FilterPopupsAndListCopies)
{
    addUnit(true, "Locos", "Loco1.eng", 20);
    addUnit(true, "Locos", "Loco2.eng", 20);
    openWindow();
    // A filter chosen here is the main window's filter: it runs the main item.
    popupChoice = window->menuItem("mnuDiesel");
    addUnit(true, "Locos", "Loco3.eng", 20); // the main list changed meanwhile
    window->locList->setCurrentRow(1);
    // The right button opens the engines popup; the choice goes to the main window's filter, and
    // the list is copied again from mainLoc, which by now also holds Loco3.
    window->listMouseDown(true, Qt::RightButton, QPoint());
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first(), window->mnuEngines);
    EXPECT_EQ(filterCalls, QStringList({"mnuDiesel"}));
    EXPECT_TRUE(window->menuItem("mnuDiesel")->isChecked());
    EXPECT_FALSE(window->menuItem("mnuLocAll")->isChecked());
    EXPECT_EQ(lines(*window->locList), lines(mainLoc));
    // The copy may hold other lines at that row: nothing is selected and nothing passed on.
    EXPECT_EQ(window->locList->currentRow(), -1);
    EXPECT_TRUE(selections.isEmpty());

    // Closed without a choice: the list is still copied again.
    popupChoice = nullptr;
    addUnit(true, "Locos", "Loco4.eng", 20);
    window->listMouseDown(true, Qt::RightButton, QPoint());
    EXPECT_EQ(filterCalls.size(), 1);
    EXPECT_EQ(lines(*window->locList), lines(mainLoc));
    // With no line selected nothing is selected there.
    window->wagList->setCurrentRow(-1);
    selections.clear();
    window->listMouseDown(false, Qt::LeftButton, QPoint());
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(LooseWindowTest, ClosingStoresThePlaceAndRemovesOnlyScratchFiles)
{
    // Files the user keeps in the program folder, with the same extensions as scratch copies;
    // closing must leave them alone.
    writeFileBytes(program + "/mine.act", "user's");
    writeFileBytes(program + "/mine.lse", "user's");
    addUnit(false, "Freight", "Box car.wag", 12.4f);
    addUnit(false, "Freight", "Hopper.wag", 14.0f);
    writeFileBytes(acts + "/run.act", unicodeBytes(activityText("Run", kTwoLooseConsists)));
    openWindow();
    openActivity("run.act");
    click("C1_3");
    click("C1_3");
    chooseListLine(false, "Box car.wag");
    // The first Replace leaves a copy of run.act in the scratch folder, which Cancel relies on and
    // closing removes.
    ASSERT_TRUE(window->Command2_Click());
    EXPECT_TRUE(QFileInfo::exists(scratch->path() + "/run.act"));
    // The window's position is stored under looseFormLeft when it closes.
    window->move(150, 90);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()); // deleted on close
    EXPECT_FALSE(QFileInfo::exists(scratch->path() + "/run.act"));
    EXPECT_EQ(fileBytes(program + "/mine.act"), "user's");
    EXPECT_EQ(fileBytes(program + "/mine.lse"), "user's");
    EXPECT_TRUE(store->integer(SettingKey::looseFormLeft).has_value());
    // The loose-unit table outlives the window.
    EXPECT_EQ(table.at(0).fileName, "Loco1.eng");
}

namespace {

class LooseWindowReplaceTest : public LooseWindowTest {
protected:
    void SetUp() override
    {
        LooseWindowTest::SetUp();
        // Loose consist 1 below measures 12.4 + 12.6 + 20.0 + 13.4 = 58.4; Long car sits in its
        // own folder, and both its names hold a space.
        addUnit(false, "Freight", "W1.wag", 12.4f);
        addUnit(false, "Freight", "W2.wag", 12.6f);
        addUnit(true, "Locos", "E3.eng", 20.0f);
        addUnit(false, "Freight", "W4.wag", 13.4f);
        addUnit(false, "Long Cars", "Long car.wag", 12.6f);
        // W1 appears twice: first in loose consist 1 together with W2, E3 and W4, then alone in
        // loose consist 2.
        text = activityText("Run", {{wagonLine("W1", "Freight"), wagonLine("W2", "Freight"), engineLine("E3", "Locos"),
                                     wagonLine("W4", "Freight")},
                                    {wagonLine("W1", "Freight")}});
        // The bytes as first written, kept to compare the file and its .bak with later.
        original = unicodeBytes(text);
        path = acts + "/run.act";
        writeFileBytes(path, original);
        openWindow();
        openActivity("run.act");
        QLocale::setDefault(QLocale::c());
    }

    QString text;
    QByteArray original;
    QString path;
};

} // namespace

TEST_F(LooseWindowReplaceTest, ReplaceChangesTheFileThenTheWindow)
{
    click("C1_1");
    click("C1_1");
    EXPECT_EQ(window->lblLenght->text(), "58.4");
    chooseListLine(false, "W2.wag");
    EXPECT_TRUE(window->Command2_Click());
    QString expected = text; // the first loose consist's W1 only
    const QString oldLine = "WagonData ( W1 Freight )";
    // indexOf finds the first W1 line, the one in loose consist 1, so the W1 of loose consist 2
    // must stay as it was.
    expected.replace(text.indexOf(oldLine), oldLine.size(), "WagonData ( W2 Freight )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    // The .bak holds the file as it stood before this Replace.
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "W2.wag");
    EXPECT_EQ(window->lblLenght->text(), "59.4"); // 12 whole metres out, 13 in
    EXPECT_FALSE(window->Label8->isHidden());
    EXPECT_FALSE(window->imgErrors->isHidden());
    EXPECT_TRUE(window->pictureShown(1));
    // Label8 and imgErrors appear after a change; one Timer1 tick hides Label8 again.
    window->Timer1_Timer();
    EXPECT_TRUE(window->Label8->isHidden());
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

TEST_F(LooseWindowReplaceTest, ReplaceWithoutAllItNeedsSaysWhatToDo)
{
    const QString chooseUnit = "Choose the unit to be replaced first: click it in the list of loose consists (in "
                               "another loose consist than the one shown, click it twice).";
    const QString chooseNew = "Choose the new unit first: select it in the list of available wagons.";
    chooseListLine(false, "W2.wag");
    window->TreeView->setCurrentItem(window->nodeByKey("C1_1"));
    QTest::mouseClick(window->Command2, Qt::LeftButton); // no current unit yet
    click("C1_1");
    click("C1_1");
    window->TreeView->setCurrentItem(window->nodeByKey("A1"));
    QTest::mouseClick(window->Command2, Qt::LeftButton); // a loose consist
    window->TreeView->setCurrentItem(window->nodeByKey("C1_1"));
    window->wagList->setCurrentRow(-1);
    QTest::mouseClick(window->Command2, Qt::LeftButton); // no new unit
    // None of the three refusals touches the file, and each is told with the Information icon.
    EXPECT_EQ(fileBytes(path), original);
    QStringList texts;
    for (const Message& message : answers.script.asked) {
        texts << message.text;
        EXPECT_EQ(message.icon, MessageIcon::Information);
    }
    EXPECT_EQ(texts, QStringList({chooseUnit, chooseUnit, chooseNew}));

    // An activity only clicked in the list, not opened: nothing to replace in yet.
    answers.script.asked.clear();
    window->TreeView->clear();
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked.first().text, "Open an activity first: double-click it in the Activities list.");
}

TEST_F(LooseWindowReplaceTest, FailureTellsWhatHappenedAndChangesNothing)
{
    click("E1_3");
    click("E1_3");
    chooseListLine(false, "W2.wag"); // a wagon for an engine
    // The failed Replace returns false and leaves the node, the length and the hidden warning as
    // they were.
    EXPECT_FALSE(window->Command2_Click());
    ASSERT_EQ(answers.script.asked.size(), 1);
    const Message message = answers.script.asked.first();
    EXPECT_TRUE(message.text.startsWith("An error ocurred while trying to change this activity and\n"
                                        "your original file hasn't been changed. The cause for this error was:\n"));
    EXPECT_EQ(message.icon, MessageIcon::Critical);
    EXPECT_EQ(window->nodeByKey("E1_3")->text(0), "E3.eng");
    EXPECT_EQ(window->lblLenght->text(), "58.4");
    EXPECT_TRUE(window->Label8->isHidden());
    EXPECT_EQ(fileBytes(path), original);

    // Changed behind the editor's back: refused the same way, their file kept.
    const QByteArray theirs = unicodeBytes(text + "\r\n");
    // An added line ending makes the file differ from what the editor read, so the next Replace is
    // refused and these bytes are kept.
    writeFileBytes(path, theirs);
    click("C1_2");
    click("C1_2");
    chooseListLine(false, "W4.wag");
    EXPECT_FALSE(window->Command2_Click());
    EXPECT_EQ(window->nodeByKey("C1_2")->text(0), "W2.wag");
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_EQ(fileBytes(path), theirs);
}

TEST_F(LooseWindowReplaceTest, ReplaceAllOccurrencesInEveryLooseConsist)
{
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "Long car.wag");
    // Replace all puts the chosen Long car in place of every W1 of the activity, in both loose
    // consists.
    window->mnuRep_Click();
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "Long car.wag");
    EXPECT_EQ(window->nodeByKey("C2_1")->text(0), "Long car.wag");
    const QString after = decodeUtf16Le(fileBytes(path));
    // Names with a space are written in quotes.
    EXPECT_EQ(after.count("WagonData ( \"Long car\" \"Long Cars\" )"), 2);
    EXPECT_EQ(after.count("WagonData ( W1 Freight )"), 0);
    // One action: the backup holds the activity as it was before it.
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    EXPECT_EQ(window->editor().currentUnit(), "W1.wag");
}

TEST_F(LooseWindowReplaceTest, ReplaceAllFromThePopupNeedsNoUnitChosenBefore)
{
    // Straight after opening the activity: the new unit picked in the list, the old one
    // only right-clicked.
    window->Command1_Click(); // the wagon list
    pressListLine(window->wagList, rowOf(window->wagList, "Long car.wag"), Qt::LeftButton);
    ASSERT_TRUE(window->editor().currentUnit().isEmpty());
    // The right-clicked node C2_1 holds W1, so Replace all swaps both W1 nodes and leaves W2 at
    // C1_2 alone.
    popupChoice = window->mnuRep;
    pressNode("C2_1", Qt::RightButton);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first(), window->mnuReplace);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "Long car.wag");
    EXPECT_EQ(window->nodeByKey("C2_1")->text(0), "Long car.wag");
    EXPECT_EQ(window->nodeByKey("C1_2")->text(0), "W2.wag");
    const QString after = decodeUtf16Le(fileBytes(path));
    EXPECT_EQ(after.count("WagonData ( \"Long car\" \"Long Cars\" )"), 2);
    EXPECT_EQ(fileBytes(path + ".bak"), original);

    // Off the nodes the popup works on the selected node, as the menu's own click does.
    const QByteArray before = fileBytes(path);
    window->TreeView->setCurrentItem(window->nodeByKey("C1_2"));
    pressListLine(window->wagList, rowOf(window->wagList, "W4.wag"), Qt::LeftButton);
    const QPoint belowTheNodes(window->TreeView->viewport()->width() / 2, window->TreeView->viewport()->height() - 2);
    ASSERT_EQ(window->TreeView->itemAt(belowTheNodes), nullptr);
    // popupChoice is still mnuRep, so with no node under the click, Replace all runs on the
    // current node C1_2 and puts W4 there.
    QTest::mouseClick(window->TreeView->viewport(), Qt::RightButton, {}, belowTheNodes);
    EXPECT_EQ(window->nodeByKey("C1_2")->text(0), "W4.wag");
    EXPECT_NE(fileBytes(path), before);
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

TEST_F(LooseWindowReplaceTest, CancelRestoresAndRebuilds)
{
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "W4.wag");
    ASSERT_TRUE(window->Command2_Click());
    // W4 is still selected, so the second Replace puts it into C1_2 as well and makes another
    // backup.
    click("C1_2");
    ASSERT_TRUE(window->Command2_Click());
    const QByteArray lastBackup = fileBytes(path + ".bak");
    // Cancel brings back the activity as it was opened, from the scratch copy and without asking;
    // the .bak keeps the second Replace's backup.
    window->Command6_Click();
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(fileBytes(path + ".bak"), lastBackup);
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "W1.wag");
    EXPECT_EQ(window->TreeView->currentItem(), window->nodeByKey("Activity"));
    EXPECT_FALSE(window->pictureShown(1));
    EXPECT_EQ(window->lblLenght->text(), "58.4"); // the restored loose consist's length
}

TEST_F(LooseWindowReplaceTest, CancelWithoutTheCopyLeavesTheActivity)
{
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "W4.wag");
    ASSERT_TRUE(window->Command2_Click());
    const QByteArray replaced = fileBytes(path);
    // Without the scratch copy Cancel cannot restore: it says so and leaves both the replaced file
    // and the tree.
    QFile::remove(scratch->path() + "/run.act");
    window->Command6_Click();
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked.first().text.startsWith("The activity could not be restored"));
    EXPECT_EQ(fileBytes(path), replaced);
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "W4.wag");
}

TEST_F(LooseWindowTest, TextsFitTheirControlsAtBothScales)
{
    openWindow();
    // A five-digit length gives lblLenght a wide text to fit.
    window->setLength(12345.6f);
    window->Command3_Click();
    // Fonts are scaled in place, so the first pass leaves them as they are and the second makes
    // every child 1.5 times its starting size.
    for (const qreal scale : {1.0, 1.5}) {
        for (QWidget* child : window->findChildren<QWidget*>()) {
            QFont font = child->font();
            font.setPointSizeF(font.pointSizeF() * scale);
            child->setFont(font);
        }
        window->fitTexts();
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            // Empty labels, wrapped ones and those inside other widgets are skipped.
            if (label->text().isEmpty() || label->wordWrap() || label->parentWidget() != window.data())
                continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << qPrintable(label->objectName()) << " at " << scale;
            EXPECT_GE(label->height(), label->sizeHint().height()) << qPrintable(label->objectName()) << " at " << scale;
        }
        for (const QPushButton* button : window->findChildren<QPushButton*>()) {
            const QFontMetrics metrics(button->font());
            // The & only marks a mnemonic and is not drawn, so it is left out of the width.
            const QString text = QString(button->text()).remove(u'&');
            EXPECT_GE(button->width(), metrics.horizontalAdvance(text)) << qPrintable(button->objectName()) << " at " << scale;
        }
        EXPECT_GE(window->Frame1->height(), window->Frame1->sizeHint().height()) << scale;
    }
}

TEST_F(LooseWindowReplaceTest, ClicksAndKeysOfTheWindow)
{
    // A click on a unit list reaches its handler: the warning goes, the line goes on.
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "W2.wag");
    ASSERT_TRUE(window->Command2_Click());
    ASSERT_FALSE(window->Label8->isHidden());
    selections.clear();
    const int w4 = rowOf(window->wagList, "W4.wag");
    pressListLine(window->wagList, w4, Qt::LeftButton);
    EXPECT_TRUE(window->Label8->isHidden());
    EXPECT_TRUE(window->imgErrors->isHidden());
    EXPECT_EQ(window->wagList->currentRow(), w4);
    EXPECT_EQ(selections, QList<int>({w4}));

    // A right click copies the list again: nothing selected, nothing passed on, and a
    // Replace then names what is missing instead of writing another unit.
    selections.clear();
    pressListLine(window->wagList, w4, Qt::RightButton);
    EXPECT_EQ(window->wagList->currentRow(), -1);
    EXPECT_TRUE(selections.isEmpty());
    const QByteArray before = fileBytes(path);
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    EXPECT_EQ(fileBytes(path), before);
    ASSERT_EQ(answers.script.asked.size(), 1);

    // Replace all acts on the node under the right click, not the one chosen before.
    pressListLine(window->wagList, rowOf(window->wagList, "Long car.wag"), Qt::LeftButton);
    click("C2_1");
    click("C2_1"); // W1 of the second loose consist is the chosen unit
    popupChoice = window->mnuRep;
    answers.script.asked.clear();
    // C1_4 holds W4, and only that node changes, so the file gains exactly one Long car line while
    // C2_1 keeps W1.
    pressNode("C1_4", Qt::RightButton);
    EXPECT_EQ(window->nodeByKey("C1_4")->text(0), "Long car.wag");
    EXPECT_EQ(window->nodeByKey("C2_1")->text(0), "W1.wag");
    EXPECT_EQ(decodeUtf16Le(fileBytes(path)).count("WagonData ( \"Long car\" \"Long Cars\" )"), 1);
    EXPECT_TRUE(answers.script.asked.isEmpty());

    // Keys typed into the route box are dropped: no route, no search.
    const int activities = window->ListView1->count();
    window->Combo1->setCurrentIndex(-1);
    window->Combo1->setFocus();
    for (const Qt::Key key : {Qt::Key_R, Qt::Key_A, Qt::Key_Down, Qt::Key_End})
        QTest::keyClick(window->Combo1, key);
    EXPECT_EQ(window->Combo1->currentIndex(), -1);
    EXPECT_EQ(window->ListView1->count(), activities);
    EXPECT_NE(window->TreeView->topLevelItemCount(), 0);
}

TEST_F(LooseWindowTest, AltCPressesCancelEvenWhereTheMainWindowHasAnAltCMenu)
{
    // A main window whose menu bar has &Consists, which Qt opens with Alt+C.
    QMainWindow main;
    QMenu* consists = main.menuBar()->addMenu("&Consists");
    consists->addAction("Load");
    int menusShown = 0;
    QObject::connect(consists, &QMenu::aboutToShow, [&menusShown] { ++menusShown; });
    main.show();
    mainWindow = &main;
    addUnit(false, "Freight", "W1.wag", 12.4f);
    addUnit(false, "Freight", "W2.wag", 12.6f);
    const QByteArray original = unicodeBytes(activityText("Run", {{wagonLine("W1", "Freight")}}));
    writeFileBytes(acts + "/run.act", original);
    openWindow();
    window->show();
    // Made active so the keys typed below reach it.
    QApplication::setActiveWindow(window);
    openActivity("run.act");
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "W2.wag");
    ASSERT_TRUE(window->Command2_Click());
    ASSERT_NE(fileBytes(acts + "/run.act"), original);
    pressListLine(window->wagList, 0, Qt::LeftButton);
    // Alt+C in the loose window runs Cancel: the file is back to the original and the main
    // window's menu never opens.
    QTest::keyClick(window->wagList, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(fileBytes(acts + "/run.act"), original);
    EXPECT_EQ(menusShown, 0);
    // The window goes first, while main still exists; main itself is destroyed when the test
    // returns.
    delete window.data();
    mainWindow = nullptr;
}

TEST_F(LooseWindowTest, ClosingWhileWorkYieldsStopsItFirst)
{
    // Deleted on close as in the program: a close while the search or the opening
    // yields must not delete the window under the running code.
    addUnit(false, "Freight", "W1.wag", 12.4f);
    // 30 activities of 400 loose consists each, so the route search and the opening of an activity
    // take long enough to yield.
    QVector<LooseConsistPlan> many(400, {wagonLine("W1", "Freight"), wagonLine("W1", "Freight")});
    // Writes the files a00.act to a29.act.
    for (int a = 0; a < 30; ++a)
        writeFileBytes(acts + QString("/a%1.act").arg(a, 2, 10, QLatin1Char('0')), unicodeBytes(activityText("A", many)));
    // All four pairs: closing through the window or through frmLoose::closeCurrent, while either
    // the route search or the opening of an activity runs.
    for (const bool viaMainWindow : {false, true}) {
        for (const bool whileOpening : {false, true}) {
            openWindow();
            window->show();
            if (whileOpening) {
                window->Combo1->setCurrentText("Route One");
                window->Combo1_Click();
                ASSERT_EQ(window->ListView1->count(), 30);
            }
            QPointer<frmLoose> closing = window;
            // The work runs from an event of the program's own loop, as a click does.
            QEventLoop loop;
            bool aliveAfterWork = false;
            // The inner timer is queued before the work starts, so the close fires only once the
            // work lets events run.
            QTimer::singleShot(0, &loop, [&] {
                // The close arrives while the work yields.
                QTimer::singleShot(0, [closing, viaMainWindow] {
                    if (viaMainWindow)
                        frmLoose::closeCurrent();
                    else if (closing)
                        closing->close();
                });
                if (whileOpening) {
                    const QRect place = window->ListView1->visualItemRect(window->ListView1->item(3));
                    QTest::mouseClick(window->ListView1->viewport(), Qt::LeftButton, {}, place.center());
                } else {
                    window->Combo1->setCurrentText("Route One");
                    window->Combo1_Click();
                }
                aliveAfterWork = !closing.isNull(); // still there while its handler returns
                // The loop ends 20 ms later, after any close has been handled.
                QTimer::singleShot(20, &loop, &QEventLoop::quit);
            });
            loop.exec();
            EXPECT_TRUE(aliveAfterWork);
            // Only now does the deferred delete run: the window is gone, and its scratch copies
            // with it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(closing.isNull()) << viaMainWindow << whileOpening;
            EXPECT_TRUE(QDir(scratch->path()).entryList({"*.act"}, QDir::Files).isEmpty());
        }
    }
}
