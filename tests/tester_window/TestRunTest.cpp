/*
 * Tests TestRun, which cmdTest_Click drives, against FakeHost, which records what the window would
 * be told. Each test sets the section, fills the engine or wagon table and the host's list, and
 * may hook onYield to untick the list, set stopTest or abandon the run between items. After
 * cmdTest_Click the test checks the recorded events, the message boxes kept in answers.script, the
 * tester's counts and which reports exist in the reports folder.
 */
#include "TesterWindowFixture.h"

#include "tester/FileTester.h"
#include "tester/TestRun.h"
#include "tester/TestWindowRules.h"

#include <functional>

namespace {

// The window as the run sees it, without widgets.
class FakeHost : public TestRunHost {
public:
    // One row of the test list: its text and whether it is ticked.
    struct Item {
        QString text;
        bool checked = false;
    };
    QList<Item> items;
    // The three tick boxes, read by the run through the *Ticked methods.
    bool cabViews = false, sounds = false, duplicates = false;

    int itemCount() const override { return int(items.size()); }
    // An index past the end reads as an empty row that is not ticked.
    QString itemText(int i) const override { return i < items.size() ? items[i].text : QString(); }
    bool itemChecked(int i) const override { return i < items.size() && items[i].checked; }
    bool cabViewsTicked() const override { return cabViews; }
    bool soundsTicked() const override { return sounds; }
    bool duplicatesTicked() const override { return duplicates; }
    // Each of these three calls appends an event and sets the Stop and Exit states. The totals
    // call also records the count it is given.
    void showRunStarted() override { events << QStringLiteral("started"); stopShown = true; exitEnabled = false; }
    void showRunIdle() override { events << QStringLiteral("idle"); stopShown = false; exitEnabled = true; }
    void showRunTotals(qint32 count) override
    {
        events << QStringLiteral("totals %1").arg(count);
        stopShown = false;
        exitEnabled = true;
    }
    // Counts disable calls, so a test can tell whether the run ever got as far as disabling Test.
    void setTestEnabled(bool on) override { testEnabled = on; if (!on) ++testDisabled; }
    void setEditConsistEnabled(bool on) override { editConEnabled = on; }
    void setShowErrorsEnabled(bool on) override { showErrEnabled = on; }
    void showDeleteConsists() override { delConShown = true; }
    // failedConsist is set by the test, often from onYield, to decide whether a consist failed.
    bool anyFailedConsist() const override { return failedConsist; }
    void setBusy(bool) override {}
    void setProgressMaximum(int m) override { progressMaximums << m; }
    void setProgressValue(int) override {}
    void redrawTestedFiles() override {}
    void showReportViewer() override { ++viewerShown; }
    // The run calls this between items. Through onYield a test can untick the list, stop or
    // abandon at a chosen call, and yields says which call this is.
    void yieldBetweenItems() override
    {
        ++yields;
        if (onYield)
            onYield();
    }

    // Matches a list refilled with nothing ticked, which the run treats like a pressed Stop.
    void uncheckAll()
    {
        for (Item& item : items)
            item.checked = false;
    }

    QStringList events;
    bool stopShown = false, exitEnabled = true, testEnabled = true, editConEnabled = false;
    bool showErrEnabled = true, delConShown = false, failedConsist = false;
    int testDisabled = 0, viewerShown = 0, yields = 0;
    QList<int> progressMaximums;
    std::function<void()> onYield;
};

class TestRunTest : public TesterWindowFixture {
protected:
    void SetUp() override
    {
        TesterWindowFixture::SetUp();
        // The tester and the run are built anew for each test, on the state that the base SetUp
        // prepared.
        tester = std::make_unique<FileTester>(state);
        run = std::make_unique<TestRun>(state, *tester, host);
    }

    // Engines whose files are not on disk: each test gives one "missing" finding.
    void addEngines(const QStringList& fileNames)
    {
        for (const QString& name : fileNames) {
            const UnitRecord u = unit(QStringLiteral("F_") + name.chopped(4), name);
            state.engineTable.add(u);
            host.items.append({TestWindowRules::testListLine(u), true});
        }
    }
    // The section is set in both the tester and the app state, so the two always agree.
    void startSection(const QString& section)
    {
        tester->testSection = section;
        state.testSection = section;
    }
    // The texts of every message box shown, in order.
    QStringList messages() const
    {
        QStringList texts;
        for (const Message& m : answers.script.asked)
            texts << m.text;
        return texts;
    }

    FakeHost host;
    std::unique_ptr<FileTester> tester;
    std::unique_ptr<TestRun> run;
};

// All seven engine reports, used to check which ones a run deletes.
const QStringList kAllEngineReports = {
    QStringLiteral("EngCabViews.txt"), QStringLiteral("EngSounds.txt"), QStringLiteral("EngDuplicate.txt"),
    QStringLiteral("EngMissing.txt"),  QStringLiteral("EngSyntax.txt"), QStringLiteral("EngShapes.txt"),
    QStringLiteral("EngOthers.txt")};

// With an empty list, cmdTest_Click returns before any event, message or deletion.
TEST_F(TestRunTest, AnEmptyListChangesNothing)
{
    startSection(QStringLiteral("eng"));
    writeFile(reportPath(QStringLiteral("EngMissing.txt")));
    run->cmdTest_Click();
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_TRUE(reportExists(QStringLiteral("EngMissing.txt")));
}

// The refusal comes after the run has started and reset the error count from 7 to 0, but before
// any report is deleted.
TEST_F(TestRunTest, NothingCheckedIsRefusedBeforeAnyReportIsDeleted)
{
    startSection(QStringLiteral("eng"));
    addEngines({QStringLiteral("A.eng")});
    host.uncheckAll();
    writeFile(reportPath(QStringLiteral("EngMissing.txt")));
    tester->errorCount = 7;
    run->cmdTest_Click();
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("You must select at least one item to test!"));
    EXPECT_EQ(answers.script.asked[0].title, QStringLiteral("Error"));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("started"), QStringLiteral("idle")}));
    EXPECT_EQ(tester->errorCount, 0) << "the resets stay";
    EXPECT_TRUE(reportExists(QStringLiteral("EngMissing.txt")));
}

// "act" is not a section that can be tested, so the run shows the message and goes idle without
// disabling Test or deleting any report.
TEST_F(TestRunTest, AnotherSectionIsRefusedWithoutDeletingAnything)
{
    startSection(QStringLiteral("act"));
    addEngines({QStringLiteral("A.eng")});
    for (const QString& name : kAllEngineReports)
        writeFile(reportPath(name));
    run->cmdTest_Click();
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("First, you must provide a section to test (engines, wagons or consists)")});
    EXPECT_EQ(answers.script.asked[0].title, QStringLiteral("Test units"));
    EXPECT_EQ(host.testDisabled, 0);
    EXPECT_EQ(host.events.last(), QStringLiteral("idle"));
    for (const QString& name : kAllEngineReports)
        EXPECT_TRUE(reportExists(name)) << name.toStdString();
}

// kept lists the reports expected to remain. Without ticks, "eng" keeps its cab-view, sound and
// duplicate reports and deletes the other four. "wag" keeps its sound and duplicate reports. The
// activity reports are never touched.
TEST_F(TestRunTest, EachSectionDeletesOnlyItsOwnReportsAndTheTickedOnes)
{
    struct Case {
        const char* section;
        bool cab, sounds, duplicates;
        QStringList kept;
    };
    const QStringList wagonReports = {QStringLiteral("WagSounds.txt"), QStringLiteral("WagDuplicate.txt"),
                                      QStringLiteral("WagMissing.txt"), QStringLiteral("WagSyntax.txt"),
                                      QStringLiteral("WagShapes.txt"), QStringLiteral("WagOthers.txt")};
    const QStringList consistReports = {QStringLiteral("ConMissing.txt"), QStringLiteral("ConSyntax.txt")};
    const QStringList activity = {QStringLiteral("ActMissing.txt"), QStringLiteral("ActSyntax.txt")};
    const Case cases[] = {
        {"eng", false, false, false,
         QStringList{QStringLiteral("EngCabViews.txt"), QStringLiteral("EngSounds.txt"),
                     QStringLiteral("EngDuplicate.txt")}
             + wagonReports + consistReports + activity},
        {"eng", true, true, true, wagonReports + consistReports + activity},
        {"wag", false, false, false,
         kAllEngineReports + QStringList{QStringLiteral("WagSounds.txt"), QStringLiteral("WagDuplicate.txt")}
             + consistReports + activity},
        {"con", true, true, true, kAllEngineReports + wagonReports + activity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        for (const QString& name : kAllEngineReports + wagonReports + consistReports + activity)
            writeFile(reportPath(name));
        startSection(QString::fromLatin1(c.section));
        // This row matches no unit, and onYield unties the list at the first pause, so only the
        // deletions made at the start of the run take place.
        host.items = {{QStringLiteral("nothing that matches^none.xyz"), true}};
        host.cabViews = c.cab;
        host.sounds = c.sounds;
        host.duplicates = c.duplicates;
        // Stopped before the first item: only the deletions of the start take place.
        host.onYield = [&] { host.uncheckAll(); };
        run->cmdTest_Click();
        QStringList present = QDir(reportsFolder()).entryList(QDir::Files);
        QStringList kept = c.kept;
        present.sort();
        kept.sort();
        EXPECT_EQ(present, kept);
        answers.script.asked.clear();
    }
}

// B is unticked, so two items are tested: the progress maximum is 2 and the total is 2. The
// lower-cased text still finds C. A is reported before C, which is list order.
TEST_F(TestRunTest, TestsTheCheckedItemsInListOrderAndShowsTheViewerWhenThereAreFindings)
{
    startSection(QStringLiteral("eng"));
    addEngines({QStringLiteral("A.eng"), QStringLiteral("B.eng"), QStringLiteral("C.eng")});
    host.items[1].checked = false;
    // A name differing only in letter case still finds its unit.
    host.items[2].text = host.items[2].text.toLower();
    run->cmdTest_Click();
    EXPECT_EQ(tester->testedCount, 0) << "missing unit files are not counted as tested";
    EXPECT_EQ(tester->errorCount, 2);
    EXPECT_EQ(host.progressMaximums, QList<int>{2});
    EXPECT_EQ(host.events.last(), QStringLiteral("totals 2"));
    EXPECT_EQ(host.viewerShown, 1);
    EXPECT_TRUE(host.showErrEnabled);
    EXPECT_TRUE(host.testEnabled);
    const QByteArray missing = readFile(reportPath(QStringLiteral("EngMissing.txt")));
    EXPECT_TRUE(missing.contains("F_A/A.eng"));
    EXPECT_FALSE(missing.contains("F_B/B.eng"));
    EXPECT_TRUE(missing.contains("F_C/C.eng"));
    EXPECT_LT(missing.indexOf("A.eng"), missing.indexOf("C.eng"));
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

// With no editor path set, the run shows the message instead of the viewer and disables Show
// errors.
TEST_F(TestRunTest, FindingsWithoutAnEditorGiveTheMessageInsteadOfTheViewer)
{
    state.paths.editorPath.clear();
    startSection(QStringLiteral("eng"));
    addEngines({QStringLiteral("A.eng")});
    run->cmdTest_Click();
    EXPECT_EQ(host.viewerShown, 0);
    EXPECT_FALSE(host.showErrEnabled);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("It isn't possible to show the error list.\nPlease select "
                                                     "\"Options\" from the menu and select a text editor program.")});
}

// At the second pause the list is unticked and stopTest set, so only A.eng is tested and gives one
// error. The duplicate scan still runs and adds one more, for the A.eng in Other, which makes the
// total 2.
TEST_F(TestRunTest, StopInTheItemLoopPassesOverTheRestButTheScanStillRuns)
{
    startSection(QStringLiteral("eng"));
    addEngines({QStringLiteral("A.eng"), QStringLiteral("B.eng"), QStringLiteral("C.eng"), QStringLiteral("D.eng")});
    state.engineTable.add(unit(QStringLiteral("Other"), QStringLiteral("A.eng")));
    host.duplicates = true;
    host.onYield = [&] {
        if (host.yields == 2) { // at the second item: Stop refills the list unchecked
            host.uncheckAll();
            run->stopTest = -1;
        }
    };
    run->cmdTest_Click();
    EXPECT_EQ(tester->errorCount, 1 + 1) << "one engine tested, one duplicate pair";
    EXPECT_TRUE(reportExists(QStringLiteral("EngDuplicate.txt")));
    EXPECT_EQ(host.events.last(), QStringLiteral("totals 2"));
}

// The first pause comes before any ticked item has been tested. Unlike the earlier refusal, this
// message uses the Critical icon.
TEST_F(TestRunTest, StopBeforeTheFirstCheckedItemEndsWithTheListMessage)
{
    startSection(QStringLiteral("eng"));
    addEngines({QStringLiteral("A.eng"), QStringLiteral("B.eng")});
    host.items[0].checked = false;
    host.onYield = [&] { host.uncheckAll(); };
    run->cmdTest_Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You must select at least one item from the list!")});
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_EQ(host.events.last(), QStringLiteral("idle"));
}

// The second progress maximum set is the scan's, kWagonTableLimit, so at that point the stop lands
// inside the scan, before its first pair. Wagon A's missing file gives the one error.
TEST_F(TestRunTest, StopDuringTheScanWritesThePairsFoundSoFar)
{
    startSection(QStringLiteral("wag"));
    state.wagonTable.add(unit(QStringLiteral("A"), QStringLiteral("Box.wag")));
    state.wagonTable.add(unit(QStringLiteral("B"), QStringLiteral("Box.wag")));
    host.items = {{TestWindowRules::testListLine(state.wagonTable.at(0)), true}};
    host.duplicates = true;
    host.onYield = [&] {
        if (host.progressMaximums.size() == 2) // the scan has begun
            run->stopTest = -1;
    };
    run->cmdTest_Click();
    EXPECT_EQ(host.progressMaximums.last(), kWagonTableLimit);
    EXPECT_FALSE(reportExists(QStringLiteral("WagDuplicate.txt"))) << "stopped before the first pair";
    EXPECT_EQ(tester->errorCount, 1);
}

// abandon at the second pause ends the run after the first engine, with no scan, no viewer and no
// message, and leaves it no longer running.
TEST_F(TestRunTest, AnAbandonedRunEndsQuietly)
{
    startSection(QStringLiteral("eng"));
    addEngines({QStringLiteral("A.eng"), QStringLiteral("B.eng"), QStringLiteral("C.eng")});
    state.engineTable.add(unit(QStringLiteral("Other"), QStringLiteral("A.eng")));
    host.duplicates = true;
    host.onYield = [&] {
        if (host.yields == 2)
            run->abandon();
    };
    run->cmdTest_Click();
    EXPECT_EQ(tester->errorCount, 1) << "the first engine only, and no scan";
    EXPECT_FALSE(reportExists(QStringLiteral("EngDuplicate.txt")));
    EXPECT_EQ(host.viewerShown, 0);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_EQ(host.events.last(), QStringLiteral("idle"));
    EXPECT_FALSE(run->isRunning());
}

// Missing.con is not on disk, so ConMissing.txt is written. Because failedConsist was set during
// the run, deletion is offered and consist editing is enabled.
TEST_F(TestRunTest, AConsistRunWithAnErrorOffersTheDeletion)
{
    startSection(QStringLiteral("con"));
    host.items = {{QStringLiteral("Missing.con"), true}};
    host.onYield = [&] { host.failedConsist = true; };
    run->cmdTest_Click();
    EXPECT_TRUE(reportExists(QStringLiteral("ConMissing.txt")));
    EXPECT_TRUE(host.delConShown);
    EXPECT_TRUE(host.editConEnabled);
    EXPECT_EQ(host.progressMaximums, QList<int>{1});
}

} // namespace
