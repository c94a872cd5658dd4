/*
 * Runs a test over the window's checked items. cmdTest_Click validates the list and deletes the
 * section's old reports. It then hands engines and wagons to testUnits and consists to
 * testConsists, and ends with the totals and the report viewer. For units, UnitsAhead queues the
 * checked units on worker threads; testUnits replays each finished record, or tests the unit on
 * the window's thread when no record fits. The loops yield at every item, so Stop, a changed list
 * or a closing window can change m_abandoned, the list and the settings while a run is in
 * progress.
 */
#include "tester/TestRun.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "tester/DuplicateScan.h"
#include "tester/FileTester.h"
#include "tester/TestWindowRules.h"
#include "tester/TestWindowTexts.h"
#include "tester/UnitTestAhead.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace Texts = TestWindowTexts;

// Most of a run is reading files, so the checked units are tested ahead on worker
// threads and each is played back when the run reaches it. A unit whose table entry or
// settings changed since it was tested ahead (the test window and the main window stay
// usable during a run) is tested again on the window's thread, as are units checked
// after the start; a change of settings starts the workers again from the next item.
class TestRun::UnitsAhead {
public:
    // One job slot per item that the list holds now, with a negative count clamped to zero; -1
    // means the item was not tested ahead.
    UnitsAhead(TestRun& run, bool engines, const TestWindowRules::UnitItemIndex& index)
        : m_run(run), m_engines(engines), m_index(index),
          m_jobOfItem(size_t(std::max(run.m_host.itemCount(), 0)), -1)
    {
    }

    // Tests the checked units from item fromItem on, ahead of the run.
    void start(int fromItem)
    {
        // The current workers are dropped and every mapping is cleared, so items before fromItem
        // fall back to testing in place.
        stop();
        std::fill(m_jobOfItem.begin(), m_jobOfItem.end(), -1);
        // With fewer than two threads nothing is queued, so recordOf returns none and every unit
        // is tested in place.
        if (m_run.m_workerThreads < 2)
            return;
        const UnitTable& table = this->table();
        QVector<UnitRecord> units;
        // Taking the smaller count keeps the loop within both the slots and a list that may have
        // shrunk since construction.
        const int items = std::min(int(m_jobOfItem.size()), m_run.m_host.itemCount());
        for (int i = fromItem; i < items; ++i) {
            if (!m_run.m_host.itemChecked(i))
                continue;
            const int unit = m_index.find(m_run.m_host.itemText(i));
            if (unit < 0)
                continue;
            // A job number is the unit's position in the queue; for example, checked items 0, 3
            // and 4 get jobs 0, 1 and 2.
            m_jobOfItem[size_t(i)] = int(units.size());
            units.append(table.at(unit));
        }
        if (units.isEmpty())
            return;
        // The installation root is set before the workers start reading files.
        MstsPath::setInstallationRoot(m_run.m_state.paths.mstsPath);
        m_ahead = std::make_unique<UnitTestAhead>(settingsNow(), std::move(units), m_run.m_workerThreads);
    }

    void stop() { m_ahead.reset(); }

    // The record of item item (unit: its table index now) when it was tested ahead and
    // still fits; none when the run must test it itself.
    std::optional<RecordedUnit> recordOf(int item, int unit)
    {
        // An item beyond the slots made at construction has no job.
        const int job = item < int(m_jobOfItem.size()) ? m_jobOfItem[size_t(item)] : -1;
        if (!m_ahead || job < 0)
            return std::nullopt;
        // When the settings have changed, the workers restart from the next item, and this item is
        // tested in place.
        if (!m_ahead->settings().sameChecks(settingsNow())) {
            start(item + 1);
            return std::nullopt;
        }
        // A table entry edited since it was queued makes the record stale.
        if (!(m_ahead->unit(job) == table().at(unit)))
            return std::nullopt;
        // take is given a callback that lets the window yield to the event loop.
        return m_ahead->take(job, [this] { m_run.m_tester.observer()->yieldToEventLoop(); });
    }

private:
    const UnitTable& table() const
    {
        return m_engines ? m_run.m_state.engineTable : m_run.m_state.wagonTable;
    }
    UnitTestAhead::Settings settingsNow() const
    {
        UnitTestAhead::Settings s;
        s.engines = m_engines;
        s.testSection = m_run.m_tester.testSection;
        s.testCabViews = m_run.m_tester.testCabViews;
        s.testSoundFiles = m_run.m_tester.testSoundFiles;
        s.paths = m_run.m_state.paths;
        return s;
    }

    TestRun& m_run;
    const bool m_engines;
    const TestWindowRules::UnitItemIndex& m_index;
    std::vector<int> m_jobOfItem;
    std::unique_ptr<UnitTestAhead> m_ahead;
};

TestRun::TestRun(AppState& state, FileTester& tester, TestRunHost& host)
    : m_state(state), m_tester(tester), m_host(host), m_workerThreads(QThread::idealThreadCount())
{
}

void TestRun::cmdTest_Click()
{
    if (m_running || m_host.itemCount() == 0)
        return;

    // This guard holds m_running true for the whole handler and clears it on every return, the
    // early ones included.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_running);
    m_abandoned = false;
    m_itemMark = false;

    m_host.showRunStarted();
    m_tester.startRun();

    // The check for a ticked item is skipped when the first item's text is empty.
    if (!m_host.itemText(0).isEmpty()) {
        bool anyChecked = false;
        for (int i = 0; i < m_host.itemCount() && !anyChecked; ++i)
            anyChecked = m_host.itemChecked(i);
        if (!anyChecked) {
            showMessage(Texts::selectOneToTest, MessageIcon::Exclamation, Texts::selectOneToTestTitle);
            m_host.showRunIdle();
            return;
        }
    }

    const QString section = m_tester.testSection;
    // The section's reports are deleted before any testing, so findings from an earlier run do not
    // mix in.
    FileTester::deleteSectionReports(section, m_host.cabViewsTicked(), m_host.soundsTicked(),
                                     m_host.duplicatesTicked());
    m_host.setShowErrorsEnabled(false);

    if (section == QLatin1String("eng") || section == QLatin1String("wag")) {
        testUnits(section == QLatin1String("eng"));
    } else if (section == QLatin1String("con")) {
        testConsists();
    } else {
        // Any other section, "act" included, undoes the busy cursor and ends with a message.
        m_host.setBusy(false);
        showMessage(Texts::provideSection, MessageIcon::Exclamation, Texts::caption);
        m_host.showRunIdle();
        return;
    }

    m_host.setBusy(false);
    m_host.setTestEnabled(true);
    // An abandoned run ends quietly, with no totals, messages or viewer.
    if (m_abandoned) {
        m_host.showRunIdle();
        return;
    }
    // m_itemMark is set only once a loop reaches a checked item, so a run that met none ends with
    // an error message.
    if (!m_itemMark) {
        showMessage(Texts::selectOneFromList, MessageIcon::Critical, Texts::caption);
        m_host.showRunIdle();
        return;
    }
    m_host.showRunTotals(m_tester.errorCount);
    if (m_tester.errorCount > 0) {
        // The report viewer opens only when an editor path is set.
        if (!m_state.paths.editorPath.isEmpty()) {
            m_host.setShowErrorsEnabled(true);
            m_host.showReportViewer();
        } else {
            showMessage(Texts::cannotShowErrorList + u'\n' + Texts::selectEditor, MessageIcon::Exclamation);
        }
    }
}

void TestRun::testUnits(bool engines)
{
    const UnitTable& table = engines ? m_state.engineTable : m_state.wagonTable;
    // The checked count sets the progress maximum once; later changes to the list do not update
    // it.
    int checked = 0;
    for (int i = 0; i < m_host.itemCount(); ++i) {
        if (m_host.itemChecked(i))
            ++checked;
    }
    m_host.setTestEnabled(false);
    m_host.setProgressMaximum(checked);
    // Progress starts at 1 and advances only for units found in the table.
    int progress = 1;
    m_host.setBusy(true);

    const TestWindowRules::UnitItemIndex index(table);
    const int items = m_host.itemCount();
    UnitsAhead ahead(*this, engines, index);
    ahead.start(0);

    for (int i = 0; i < items; ++i) {
        // The loop yields before each item; the list may change meanwhile, so the index is checked
        // again against its current size.
        m_host.yieldBetweenItems();
        if (m_abandoned)
            break;
        if (i >= m_host.itemCount() || !m_host.itemChecked(i))
            continue;
        // The item counts as reached even when its text matches no unit in the table.
        m_itemMark = true;
        const int unit = index.find(m_host.itemText(i));
        if (unit < 0)
            continue;
        if (std::optional<RecordedUnit> record = ahead.recordOf(i, unit))
            m_tester.replay(*record);
        else if (engines)
            m_tester.testThisEngine(unit);
        else
            m_tester.testThisWagon(unit);
        m_host.redrawTestedFiles();
        m_host.setProgressValue(progress);
        ++progress;
    }
    // The workers are stopped before the duplicate scan reads the table.
    ahead.stop();

    if (m_host.duplicatesTicked() && !m_abandoned)
        runDuplicateScan(engines);
}

void TestRun::runDuplicateScan(bool engines)
{
    const UnitTable& table = engines ? m_state.engineTable : m_state.wagonTable;
    // Clearing stopTest keeps an earlier Stop from ending this scan at once.
    stopTest = 0;
    m_host.setProgressMaximum(table.storedLimit());
    m_host.setProgressValue(0);
    // The callback updates progress, yields, and returns true to end the scan early.
    const DuplicateScan::Result result = DuplicateScan::scan(table, engines, [this](int reached) {
        m_host.setProgressValue(reached);
        m_host.yieldBetweenItems();
        return stopTest == -1 || m_abandoned;
    });
    // Each duplicate pair adds one error.
    m_tester.errorCount += result.pairs;
    // The report is appended even when the scan ended early, and holds whatever the scan found.
    const WriteResult written = DuplicateScan::appendReport(engines, result.text);
    if (!written) {
        showMessage(Texts::duplicateReportFailed + QStringLiteral("\r\n")
                        + QDir::toNativeSeparators(reportsFolder() + u'/' + DuplicateScan::reportName(engines)) + QStringLiteral("\r\n(") + written.error + u')',
                    MessageIcon::Critical);
    }
}

void TestRun::testConsists()
{
    m_host.setTestEnabled(false);
    m_host.setEditConsistEnabled(false);
    m_host.setProgressMaximum(m_host.itemCount());
    m_host.setBusy(true);

    const int items = m_host.itemCount();
    for (int i = 0; i < items; ++i) {
        // Consist progress starts at 0 and is set before the yield, unlike units, which start at
        // 1.
        m_host.setProgressValue(i);
        m_host.yieldBetweenItems();
        if (m_abandoned)
            break;
        if (i >= m_host.itemCount() || !m_host.itemChecked(i))
            continue;
        m_itemMark = true;
        m_tester.testThisConsist(m_host.itemText(i));
        m_host.redrawTestedFiles();
    }

    // Consist editing is enabled again even after an abandoned run.
    m_host.setEditConsistEnabled(true);
    if (m_host.anyFailedConsist())
        m_host.showDeleteConsists();
}
