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
#include <vector>

namespace Texts = TestWindowTexts;

TestRun::TestRun(AppState& state, FileTester& tester, TestRunHost& host)
    : m_state(state), m_tester(tester), m_host(host), m_workerThreads(QThread::idealThreadCount())
{
}

void TestRun::cmdTest_Click()
{
    if (m_running || m_host.itemCount() == 0)
        return;

    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_running);
    m_abandoned = false;
    m_itemMark = false;

    m_host.showRunStarted();
    m_tester.startRun();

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
    FileTester::deleteSectionReports(section, m_host.cabViewsTicked(), m_host.soundsTicked(),
                                     m_host.duplicatesTicked());
    m_host.setShowErrorsEnabled(false);

    if (section == QLatin1String("eng") || section == QLatin1String("wag")) {
        testUnits(section == QLatin1String("eng"));
    } else if (section == QLatin1String("con")) {
        testConsists();
    } else {
        m_host.setBusy(false);
        showMessage(Texts::provideSection, MessageIcon::Exclamation, Texts::caption);
        m_host.showRunIdle();
        return;
    }

    m_host.setBusy(false);
    m_host.setTestEnabled(true);
    if (m_abandoned) {
        m_host.showRunIdle();
        return;
    }
    if (!m_itemMark) {
        showMessage(Texts::selectOneFromList, MessageIcon::Critical, Texts::caption);
        m_host.showRunIdle();
        return;
    }
    m_host.showRunTotals(m_tester.errorCount);
    if (m_tester.errorCount > 0) {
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
    int checked = 0;
    for (int i = 0; i < m_host.itemCount(); ++i) {
        if (m_host.itemChecked(i))
            ++checked;
    }
    m_host.setTestEnabled(false);
    m_host.setProgressMaximum(checked);
    int progress = 1;
    m_host.setBusy(true);

    const TestWindowRules::UnitItemIndex index(table);
    const int items = m_host.itemCount();

    // Most of a run is reading files, so the checked units are tested ahead on worker
    // threads and each is played back here when the run reaches it. A unit whose entry
    // or settings changed since it was tested ahead (the window and the main window
    // stay usable) is tested again here, as are units checked later.
    const auto settingsNow = [&] {
        UnitTestAhead::Settings s;
        s.engines = engines;
        s.testSection = m_tester.testSection;
        s.testCabViews = m_tester.testCabViews;
        s.testSoundFiles = m_tester.testSoundFiles;
        s.paths = m_state.paths;
        return s;
    };
    std::unique_ptr<UnitTestAhead> ahead;
    std::vector<int> jobOfItem(size_t(items), -1);
    const auto startAhead = [&](int fromItem) {
        ahead.reset();
        std::fill(jobOfItem.begin(), jobOfItem.end(), -1);
        if (m_workerThreads < 2)
            return;
        QVector<UnitRecord> units;
        for (int i = fromItem; i < items && i < m_host.itemCount(); ++i) {
            if (!m_host.itemChecked(i))
                continue;
            const int unit = index.find(m_host.itemText(i));
            if (unit < 0)
                continue;
            jobOfItem[size_t(i)] = int(units.size());
            units.append(table.at(unit));
        }
        if (units.isEmpty())
            return;
        MstsPath::setInstallationRoot(m_state.paths.mstsPath);
        ahead = std::make_unique<UnitTestAhead>(settingsNow(), std::move(units), m_workerThreads);
    };
    startAhead(0);

    for (int i = 0; i < items; ++i) {
        m_host.yieldBetweenItems();
        if (m_abandoned)
            break;
        if (i >= m_host.itemCount() || !m_host.itemChecked(i))
            continue;
        m_itemMark = true;
        const int unit = index.find(m_host.itemText(i));
        if (unit < 0)
            continue;
        bool replayed = false;
        if (ahead && jobOfItem[size_t(i)] >= 0) {
            if (!ahead->settings().sameChecks(settingsNow())) {
                startAhead(i + 1);
            } else if (ahead->unit(jobOfItem[size_t(i)]) == table.at(unit)) {
                const RecordedUnit record = ahead->take(jobOfItem[size_t(i)], [this] {
                    m_tester.observer()->yieldToEventLoop();
                });
                m_tester.replay(record);
                replayed = true;
            }
        }
        if (!replayed) {
            if (engines)
                m_tester.testThisEngine(unit);
            else
                m_tester.testThisWagon(unit);
        }
        m_host.redrawTestedFiles();
        m_host.setProgressValue(progress);
        ++progress;
    }
    ahead.reset();

    if (m_host.duplicatesTicked() && !m_abandoned)
        runDuplicateScan(engines);
}

void TestRun::runDuplicateScan(bool engines)
{
    const UnitTable& table = engines ? m_state.engineTable : m_state.wagonTable;
    stopTest = 0;
    m_host.setProgressMaximum(table.storedLimit());
    m_host.setProgressValue(0);
    const DuplicateScan::Result result = DuplicateScan::scan(table, engines, [this](int reached) {
        m_host.setProgressValue(reached);
        m_host.yieldBetweenItems();
        return stopTest == -1 || m_abandoned;
    });
    m_tester.errorCount += result.pairs;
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

    m_host.setEditConsistEnabled(true);
    if (m_host.anyFailedConsist())
        m_host.showDeleteConsists();
}
