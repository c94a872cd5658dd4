/*
 * Tests the dependency window frmDep, which lists the consists naming a given engine or wagon,
 * lets the user check them and send them to the trash, and loads one on a double-click. SetUp
 * writes six consist files: four name Loco.eng in Stock with differing quotes, one names another
 * unit, and one names Loco in a folder that lacks the file. Each test builds the window in its
 * full or light form, or opens it through frmDep::open. It then checks entries, default buttons,
 * key handling and the questions recorded by the fixture's scripted answers.
 */
#include "WindowsTestSupport.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "consist/frmDep.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace conwin;

namespace {

QApplication& app()
{
    // QApplication keeps referring to argc and argv, so they are statics that outlive every test.
    static int argc = 1;
    static char name[] = "consist_dep_window_tests";
    static char* argv[] = {name, nullptr};
    // Created once and never deleted, so every test in the process shares one application object.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

QByteArray consistNaming(const QStringList& references)
{
    // Each reference goes into EngineData exactly as given, quotes included.
    QStringList lines{kMstsHeader, "", "Train (", "\tTrainCfg ( test", "\t\tDurability ( 1.00000 )"};
    for (const QString& reference : references)
        lines << "\t\tEngine (" << "\t\t\tEngineData ( " + reference + " )" << "\t\t)";
    lines << "\t)" << ")";
    return mstsFile(lines);
}

class frmDepTest : public WindowsFixture {
protected:
    void SetUp() override
    {
        app();
        // The engine Loco.eng of folder Stock in each spelling.
        writeBytes(consistPath("bare.con"), consistNaming({"Loco Stock"}));
        writeBytes(consistPath("quoted name.con"), consistNaming({"\"Loco\" Stock"}));
        writeBytes(consistPath("both quoted.con"), consistNaming({"\"Loco\" \"Stock\""}));
        writeBytes(consistPath("Mixed.con"), consistNaming({"Loco Stock", "\"Loco\" \"Stock\""}));
        writeBytes(consistPath("other.con"), consistNaming({"Other Stock"}));
        // Through the file name alone: Gone holds no Loco.eng.
        writeBytes(consistPath("gone.con"), consistNaming({"Loco Gone"}));
        QDir().mkpath(trainset + "/Stock");
        // Only Stock holds Loco.eng on disk, so gone.con's reference to Loco in Gone finds no file
        // there.
        writeBytes(trainset + "/Stock/Loco.eng", "engine");
        UnitRecord engine = makeWagon(trainset, "Loco", "Diesel");
        // makeWagon names the file with .wag; the engine needs .eng to match the references and
        // the file just written.
        engine.fileName = "Loco.eng";
        state.engineTable.add(engine);
        // Drops any path lookups cached before this test's files existed.
        MstsPath::clearCache();
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ConsistsUsingUnit::UnitToFind unitNamed(const QString& fileName, bool engine = true) const
    {
        // The table follows the kind: the engine table for an engine, the wagon table otherwise.
        return {engine, fileName, "Stock", engine ? &state.engineTable : &state.wagonTable, trainset, false};
    }
    // Safe to initialise here: the base constructor has already set state and trainset before
    // members of this class are built.
    const ConsistsUsingUnit::UnitToFind loco = unitNamed("Loco.eng");

    static void pressKey(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once, so the key's effect is visible when pressKey returns.
        QApplication::sendEvent(widget, &press);
    }
    // Every entry checked but those of the consists in unchecked.
    static bool checkedBut(const frmDep& window, const QStringList& unchecked)
    {
        // removeAll drops every row of a name, so "Mixed.con" unchecked would remove both of its
        // rows; the comparison also needs the checked entries in list order.
        QStringList expected = window.entries();
        for (const QString& name : unchecked)
            expected.removeAll(name);
        return window.checkedEntries() == expected;
    }
};

TEST_F(frmDepTest, FullWindowListsEachSpellingLightEachConsistOnce)
{
    frmDep full(loco, state.paths.consistsPath, nullptr);
    EXPECT_EQ(full.windowTitle(), "Engine dependencies...");
    // Sorted without regard to case; the consist holding two spellings stands twice; the
    // one reaching the unit through its file name alone is not checked.
    EXPECT_EQ(full.entries(), (QStringList{"bare.con", "both quoted.con", "gone.con", "Mixed.con", "Mixed.con",
                                           "quoted name.con"}));
    EXPECT_TRUE(checkedBut(full, {"gone.con"}));
    // In the full window Cancel is the default button, so Enter dismisses; the light window below
    // swaps this.
    EXPECT_TRUE(full.Command2->isDefault());
    EXPECT_FALSE(full.Command1->isDefault());
    EXPECT_EQ(full.Label1->text(), "Double-click on a consist to edit it.");
    EXPECT_EQ(full.Command1->text(), "&Delete");
    EXPECT_EQ(full.Command2->text(), "&Cancel");
    EXPECT_EQ(full.conList->toolTip(), "Double-click to edit highlighted consist");

    frmDep light(loco, state.paths.consistsPath, nullptr, frmDep::Options::light());
    // The light window shows Mixed.con once, although it names the engine in two spellings.
    EXPECT_EQ(light.entries(), (QStringList{"bare.con", "both quoted.con", "gone.con", "Mixed.con", "quoted name.con"}));
    EXPECT_TRUE(checkedBut(light, {"gone.con"}));
    EXPECT_TRUE(light.Command1->isDefault());
    EXPECT_FALSE(light.Command2->isDefault());

    // The kind comes with the unit: a wagon gets the wagon caption.
    frmDep wagon(unitNamed("Loco.eng", false), state.paths.consistsPath, nullptr);
    EXPECT_EQ(wagon.windowTitle(), "Wagon dependencies...");

    // Longer texts (another language, a larger font) get the room they need.
    frmDep::Texts longer;
    longer.label = QString("Double-click on a consist to edit it. ").repeated(3);
    longer.cancelButton = "&Cancel this window and go back";
    frmDep::Options options;
    options.texts = longer;
    frmDep wide(loco, state.paths.consistsPath, nullptr, options);
    wide.show();
    // Shown first so the layout has run; each widget is then at least as wide as its size hint
    // asks.
    EXPECT_GE(wide.Label1->width(), wide.Label1->sizeHint().width());
    EXPECT_GE(wide.Command2->width(), wide.Command2->sizeHint().width());
}

TEST_F(frmDepTest, NothingFoundSaysSoAndTheWindowIsNeverShown)
{
    bool loaded = false;
    bool shown = false;
    // A zero timer runs only inside an event loop; it would fire within a modal exec started by
    // open and see that window.
    QTimer::singleShot(0, [&shown] { shown = QApplication::activeModalWidget() != nullptr; });
    frmDep::open(unitNamed("Unused.wag", false), state.paths.consistsPath,
                 [&loaded](const QString&) { loaded = true; }, nullptr);
    // Runs the timer after open has returned, when no modal window is left.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, "There are no consists using this unit!");
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Information);
    EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::Ok);
}

TEST_F(frmDepTest, DeleteAsksFirstAndRecyclesOnlyTheCheckedConsists)
{
    frmDep window(loco, state.paths.consistsPath, nullptr);
    window.show();
    // Full-window rows: 0 bare, 1 both quoted, 2 gone, 3 Mixed, 4 Mixed, 5 quoted name.
    window.conList->item(5)->setCheckState(Qt::Unchecked); // quoted name.con

    // Queued before the click, because the question is asked inside the click.
    answers.script.queue(Answer::No);
    window.Command1->click();
    ASSERT_EQ(answers.script.asked.size(), 1);
    // The checked consists appear once each in list order: gone.con and quoted name.con are
    // unchecked, and Mixed.con's two rows give one name.
    EXPECT_EQ(answers.script.asked[0].text,
              "Do you really want to send these consists to the Recycle Bin?\n\n"
              "bare.con\nboth quoted.con\nMixed.con");
    EXPECT_TRUE(window.isVisible()); // No leaves the choice open
    for (const char* name : {"bare.con", "both quoted.con", "Mixed.con", "quoted name.con"})
        EXPECT_TRUE(fileExists(consistPath(name))) << name;

    answers.script.queue(Answer::Yes);
    window.Command1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    for (const char* name : {"bare.con", "both quoted.con", "Mixed.con"})
        EXPECT_FALSE(fileExists(consistPath(name))) << name;
    EXPECT_TRUE(fileExists(consistPath("quoted name.con")));
    EXPECT_TRUE(fileExists(consistPath("other.con")));
    EXPECT_EQ(answers.script.asked.size(), 2);
    // Every question had a queued answer.
    EXPECT_EQ(answers.script.unscripted, 0);
}

TEST_F(frmDepTest, DeleteWithNothingCheckedClosesAndAsksNothing)
{
    frmDep window(loco, state.paths.consistsPath, nullptr);
    window.show();
    for (int i = 0; i < window.conList->count(); ++i)
        window.conList->item(i)->setCheckState(Qt::Unchecked);
    // With nothing checked, Delete closes the window without asking.
    window.Command1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_TRUE(fileExists(consistPath("bare.con")));
}

TEST_F(frmDepTest, EnterCancelsInTheFullWindowAndNeverTrashesUnaskedInTheLightOne)
{
    frmDep full(loco, state.paths.consistsPath, nullptr);
    full.show();
    full.conList->setFocus();
    // Return reaches the default button, here Cancel, so the window is rejected with no question.
    pressKey(full.conList, Qt::Key_Return);
    EXPECT_FALSE(full.isVisible());
    EXPECT_EQ(full.result(), QDialog::Rejected);
    EXPECT_TRUE(answers.script.asked.isEmpty());

    frmDep light(loco, state.paths.consistsPath, nullptr, frmDep::Options::light());
    light.show();
    light.conList->setFocus();
    answers.script.queue(Answer::No);
    // In the light window Delete is the default, so Return leads to the question.
    pressKey(light.conList, Qt::Key_Return);
    ASSERT_EQ(answers.script.asked.size(), 1);
    // The consist that reaches the unit through its file name alone is not among them.
    EXPECT_TRUE(answers.script.asked[0].text.endsWith("bare.con\nboth quoted.con\nMixed.con\nquoted name.con"));
    EXPECT_TRUE(light.isVisible());
    EXPECT_TRUE(fileExists(consistPath("bare.con")));

    // Escape rejects the window without a second question.
    pressKey(light.conList, Qt::Key_Escape);
    EXPECT_FALSE(light.isVisible());
    EXPECT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(fileExists(consistPath("Mixed.con")));
}

// Enter and Yes in the light window: the consists naming the unit's folder go to the
// trash; one that reaches it through the file name alone, unchecked, and one that names
// another unit stay.
TEST_F(frmDepTest, EnterAndYesInTheLightWindowTrashOnlyTheCheckedConsists)
{
    frmDep light(loco, state.paths.consistsPath, nullptr, frmDep::Options::light());
    light.show();
    light.conList->setFocus();
    answers.script.queue(Answer::Yes);
    // Yes to the question trashes the checked consists and closes the window.
    pressKey(light.conList, Qt::Key_Return);
    EXPECT_FALSE(light.isVisible());
    for (const char* name : {"bare.con", "quoted name.con", "both quoted.con", "Mixed.con"})
        EXPECT_FALSE(fileExists(consistPath(name))) << name;
    for (const char* name : {"gone.con", "other.con"})
        EXPECT_TRUE(fileExists(consistPath(name))) << name;
}

TEST_F(frmDepTest, DoubleClickClosesTheWindowThenLoadsThatConsist)
{
    bool listFocused = false;
    QTimer::singleShot(0, [&listFocused] {
        // The timer fires inside open's modal loop, so the active modal widget is the frmDep.
        auto* window = qobject_cast<frmDep*>(QApplication::activeModalWidget());
        // An ASSERT here returns only from the lambda.
        ASSERT_NE(window, nullptr);
        listFocused = window->focusWidget() == window->conList;
        // Row 3 is the first Mixed.con row of the full window.
        emit window->conList->itemDoubleClicked(window->conList->item(3));
    });
    QString loadedPath;
    bool windowGone = false;
    frmDep::open(loco, state.paths.consistsPath,
                 [&](const QString& path) {
                     loadedPath = path;
                     // The load callback runs once the window is gone: no modal widget remains.
                     windowGone = QApplication::activeModalWidget() == nullptr;
                 },
                 nullptr);
    EXPECT_TRUE(listFocused);
    EXPECT_EQ(loadedPath, consistPath("Mixed.con"));
    EXPECT_TRUE(windowGone);
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

} // namespace
