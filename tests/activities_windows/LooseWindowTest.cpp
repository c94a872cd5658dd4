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
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

namespace {

QApplication& app()
{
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
        store = std::make_unique<SettingsFileStore>(program + "/settings.bin");
        setSettingsStore(store.get());
        scratch = std::make_unique<ScratchFolder>(program);

        hooks.mainLocList = &mainLoc;
        hooks.mainWagList = &mainWag;
        hooks.mainFilterItem = [this](const QString& item) { filterCalls << item; };
        hooks.selectMainLine = [this](bool engines, int row) {
            (engines ? mainLoc : mainWag).setCurrentRow(row);
            selections << row;
        };
        hooks.readRoutes = [] { return QStringList({"Route One", "Another"}); };
        hooks.routePathOf = [this](const QString& name) { return name == "Route One" ? route : QString(); };
    }

    void TearDown() override
    {
        window.reset();
        setSettingsStore(nullptr);
    }

    void addUnit(bool engine, const QString& folder, const QString& fileName, float length)
    {
        UnitRecord unit;
        unit.folderPath = trainset + "/" + folder;
        unit.folderName = folder;
        unit.fileName = fileName;
        unit.displayName = "Display " + fileName.chopped(4);
        unit.unitType = engine ? "Diesel" : "Freight";
        unit.frontCoupler = unit.rearCoupler = "A";
        unit.maxPower = "1000kW";
        unit.length = length;
        QDir().mkpath(unit.folderPath);
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(unit.folderPath + "/" + fileName.chopped(4) + ".jpg", "JPG");
        UnitTable& table = engine ? state.engineTable : state.wagonTable;
        table.add(unit);
        auto* item = makeUnitListItem(unitListLine(unit, engine),
                                      {engine ? UnitKind::Engine : UnitKind::Wagon, table.count() - 1, unit.fileName});
        (engine ? mainLoc : mainWag).addItem(item);
        (engine ? mainLoc : mainWag).sortItems();
    }

    void openWindow()
    {
        window = std::make_unique<frmLoose>(state, table, hooks, nullptr, scratch.get());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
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
        const QList<QListWidgetItem*> found = window->ListView1->findItems(fileName, Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << fileName.toStdString();
        window->ListView1->setCurrentItem(found.first());
        window->ListView1_Click();
    }

    void click(const QString& key)
    {
        QTreeWidgetItem* node = window->nodeByKey(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        window->TreeView->setCurrentItem(node);
        window->TreeView_Click();
    }

    void chooseListLine(bool engines, const QString& fileName)
    {
        if (window->showingEngines() != engines)
            window->Command1_Click();
        QListWidget* list = engines ? window->locList : window->wagList;
        for (int row = 0; row < list->count(); ++row)
            if (unitOfItem(list->item(row))->fileName == fileName)
                list->setCurrentRow(row);
    }

    QStringList treeKeys() const
    {
        QStringList keys;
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

    bool appMade = (app(), true); // before any widget member
    QTemporaryDir dir;
    QString msts, trainset, route, acts, program;
    AppState state;
    LooseUnitTable table;
    QListWidget mainLoc, mainWag;
    frmLoose::Hooks hooks;
    std::unique_ptr<SettingsFileStore> store;
    std::unique_ptr<ScratchFolder> scratch;
    std::unique_ptr<frmLoose> window;
    ScopedScriptedQuestions answers;
    QStringList filterCalls;
    QList<int> selections;
    QList<QMenu*> popups;
    QAction* popupChoice = nullptr;
};

const QVector<LooseConsistPlan> kTwoLooseConsists = {
    {engineLine("Loco1", "Locos"), wagonLine("Box car", "Freight"), wagonLine("Hopper", "Freight")},
    {engineLine("Ghost", "Nowhere")}};

} // namespace

TEST_F(LooseWindowTest, LoadingCopiesTheListsAndReadsTheStoredFilters)
{
    addUnit(true, "Locos", "Loco1.eng", 20);
    addUnit(false, "Freight", "Hopper.wag", 14);
    addUnit(false, "Freight", "Box car.wag", 12.4f);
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
    EXPECT_EQ(treeKeys(), QStringList({"Activity", "A1", "E1_1", "C1_2", "C1_3", "A2", "E2_1"}));
    EXPECT_EQ(window->nodeIcon(window->nodeByKey("E1_1")), 3);
    EXPECT_EQ(window->nodeIcon(window->nodeByKey("C1_2")), 4);
    EXPECT_EQ(window->nodeIcon(window->nodeByKey("E2_1")), 5);
    EXPECT_EQ(window->TreeView->currentItem(), window->nodeByKey("Activity"));

    QLocale::setDefault(QLocale::c());
    click("C1_2");
    EXPECT_TRUE(window->pictureShown(1));
    EXPECT_TRUE(window->pictureShown(3));
    EXPECT_FALSE(window->pictureShown(4));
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
    EXPECT_EQ(window->lblLenght->text(), "0");
    click("E2_1");
    EXPECT_EQ(window->editor().currentUnit(), "Ghost.eng");
}

TEST_F(LooseWindowTest, SixtyOneUnitsFillTabNine)
{
    addUnit(false, "Freight", "Hopper.wag", 10.0f);
    writeFileBytes(acts + "/long.act",
                   unicodeBytes(activityText("Long", {LooseConsistPlan(61, wagonLine("Hopper", "Freight"))})));
    openWindow();
    openActivity("long.act");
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
    window->listMouseDown(true, Qt::RightButton, QPoint());
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first(), window->mnuEngines);
    EXPECT_EQ(filterCalls, QStringList({"mnuDiesel"}));
    EXPECT_TRUE(window->menuItem("mnuDiesel")->isChecked());
    EXPECT_FALSE(window->menuItem("mnuLocAll")->isChecked());
    EXPECT_EQ(lines(*window->locList), lines(mainLoc));
    // The selection goes on to the main list by its index.
    EXPECT_EQ(selections, QList<int>({1}));
    EXPECT_EQ(mainLoc.currentRow(), 1);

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
    writeFileBytes(program + "/mine.act", "user's");
    writeFileBytes(program + "/mine.lse", "user's");
    writeFileBytes(acts + "/run.act", unicodeBytes(activityText("Run", kTwoLooseConsists)));
    openWindow();
    openActivity("run.act");
    EXPECT_TRUE(QFileInfo::exists(scratch->path() + "/run.act"));
    window->move(150, 90);
    window->close();
    EXPECT_FALSE(QFileInfo::exists(scratch->path() + "/run.act"));
    EXPECT_FALSE(QFileInfo::exists(scratch->path() + "/LOOSE CONSIST 1.old.lse"));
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
        addUnit(false, "Freight", "W1.wag", 12.4f);
        addUnit(false, "Freight", "W2.wag", 12.6f);
        addUnit(true, "Locos", "E3.eng", 20.0f);
        addUnit(false, "Freight", "W4.wag", 13.4f);
        addUnit(false, "Long Cars", "Long car.wag", 12.6f);
        text = activityText("Run", {{wagonLine("W1", "Freight"), wagonLine("W2", "Freight"), engineLine("E3", "Locos"),
                                     wagonLine("W4", "Freight")},
                                    {wagonLine("W1", "Freight")}});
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
    expected.replace(text.indexOf(oldLine), oldLine.size(), "WagonData ( W2 Freight )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "W2.wag");
    EXPECT_EQ(window->lblLenght->text(), "59.4"); // 12 whole metres out, 13 in
    EXPECT_FALSE(window->Label8->isHidden());
    EXPECT_FALSE(window->imgErrors->isHidden());
    EXPECT_TRUE(window->pictureShown(1));
    window->Timer1_Timer();
    EXPECT_TRUE(window->Label8->isHidden());
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

TEST_F(LooseWindowReplaceTest, NothingHappensWithoutAllItNeeds)
{
    chooseListLine(false, "W2.wag");
    window->TreeView->setCurrentItem(window->nodeByKey("C1_1"));
    EXPECT_FALSE(window->Command2_Click()); // no current unit yet
    click("C1_1");
    click("C1_1");
    window->TreeView->setCurrentItem(window->nodeByKey("A1"));
    EXPECT_FALSE(window->Command2_Click()); // a loose consist
    window->TreeView->setCurrentItem(window->nodeByKey("Activity"));
    EXPECT_FALSE(window->Command2_Click()); // the root
    window->TreeView->setCurrentItem(window->nodeByKey("C1_1"));
    window->wagList->setCurrentRow(-1);
    EXPECT_FALSE(window->Command2_Click()); // no new unit
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

TEST_F(LooseWindowReplaceTest, FailureTellsWhatHappenedAndChangesNothing)
{
    click("E1_3");
    click("E1_3");
    chooseListLine(false, "W2.wag"); // a wagon for an engine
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
    window->mnuRep_Click();
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "Long car.wag");
    EXPECT_EQ(window->nodeByKey("C2_1")->text(0), "Long car.wag");
    const QString after = decodeUtf16Le(fileBytes(path));
    EXPECT_EQ(after.count("WagonData ( \"Long car\" \"Long Cars\" )"), 2);
    EXPECT_EQ(after.count("WagonData ( W1 Freight )"), 0);
    // The backup holds the activity before the last of them.
    EXPECT_EQ(decodeUtf16Le(fileBytes(path + ".bak")).count("WagonData ( W1 Freight )"), 1);
    EXPECT_EQ(window->editor().currentUnit(), "W1.wag");
}

TEST_F(LooseWindowReplaceTest, CancelRestoresAndRebuilds)
{
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "W4.wag");
    ASSERT_TRUE(window->Command2_Click());
    click("C1_2");
    ASSERT_TRUE(window->Command2_Click());
    const QByteArray lastBackup = fileBytes(path + ".bak");
    window->Command6_Click();
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(fileBytes(path + ".bak"), lastBackup);
    EXPECT_EQ(window->nodeByKey("C1_1")->text(0), "W1.wag");
    EXPECT_EQ(window->TreeView->currentItem(), window->nodeByKey("Activity"));
    EXPECT_FALSE(window->pictureShown(1));
}

TEST_F(LooseWindowReplaceTest, CancelWithoutTheCopyLeavesTheActivity)
{
    click("C1_1");
    click("C1_1");
    chooseListLine(false, "W4.wag");
    ASSERT_TRUE(window->Command2_Click());
    const QByteArray replaced = fileBytes(path);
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
    window->setLength(12345.6f);
    window->Command3_Click();
    for (const qreal scale : {1.0, 1.5}) {
        for (QWidget* child : window->findChildren<QWidget*>()) {
            QFont font = child->font();
            font.setPointSizeF(font.pointSizeF() * scale);
            child->setFont(font);
        }
        window->fitTexts();
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || label->wordWrap() || label->parentWidget() != window.get())
                continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << qPrintable(label->objectName()) << " at " << scale;
            EXPECT_GE(label->height(), label->sizeHint().height()) << qPrintable(label->objectName()) << " at " << scale;
        }
        for (const QPushButton* button : window->findChildren<QPushButton*>()) {
            const QFontMetrics metrics(button->font());
            const QString text = QString(button->text()).remove(u'&');
            EXPECT_GE(button->width(), metrics.horizontalAdvance(text)) << qPrintable(button->objectName()) << " at " << scale;
        }
        EXPECT_GE(window->Frame1->height(), window->Frame1->sizeHint().height()) << scale;
    }
}
