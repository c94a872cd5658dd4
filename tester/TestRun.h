#pragma once

#include <QString>
#include <QtGlobal>

struct AppState;
class FileTester;

// What a test run needs of the test window: its list of items with their check marks,
// its option boxes, and the buttons, labels and progress bar it sets. The window
// implements it; tests implement it without widgets.
class TestRunHost {
public:
    virtual ~TestRunHost() = default;

    // diagList. The list may change during a yield (Stop refills it unchecked); an
    // index beyond its current end counts as not checked.
    virtual int itemCount() const = 0;
    virtual QString itemText(int index) const = 0;
    virtual bool itemChecked(int index) const = 0;

    // Check1, Check2, Check3: ticked when their mark is set, enabled or not.
    virtual bool cabViewsTicked() const = 0;
    virtual bool soundsTicked() const = 0;
    virtual bool duplicatesTicked() const = 0;

    // The start of a run: Exit disabled, Stop shown, the progress bar shown at 0, the
    // totals and error icons hidden, "Delete consists with errors" hidden, the logs
    // and listFailed emptied, the report viewer's buttons disabled.
    virtual void showRunStarted() = 0;
    // A run that ended without its totals: Exit enabled, Stop and the progress bar hidden.
    virtual void showRunIdle() = 0;
    // The totals of a finished run: "Files with errors:" and the count shown, the file
    // under test emptied, "Del Reports" set by the reports present.
    virtual void showRunTotals(qint32 errorCount) = 0;

    virtual void setTestEnabled(bool enabled) = 0;       // cmdTest
    virtual void setEditConsistEnabled(bool enabled) = 0; // cmdEditCon
    virtual void setShowErrorsEnabled(bool enabled) = 0;  // cmdShowErr
    virtual void showDeleteConsists() = 0;                // cmdDelCon
    virtual bool anyFailedConsist() const = 0;            // listFailed's first item set
    virtual void setBusy(bool busy) = 0;                  // hourglass
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void redrawTestedFiles() = 0;                 // Label1 at once
    virtual void showReportViewer() = 0;

    // Lets the window repaint and take clicks (at every item and during the scan).
    virtual void yieldBetweenItems() = 0;
};

// The Start test button: tests every checked item of the window's list with the
// checker of the section, then, for engines and wagons with "Check duplicated files"
// ticked, scans the whole table for units that share a file name. Lives inside the
// button's handler and yields to the event loop at every item and, during the scan,
// every few hundredths of a second.
class TestRun {
public:
    TestRun(AppState& state, FileTester& tester, TestRunHost& host);

    void cmdTest_Click();

    bool isRunning() const { return m_running; }

    // Threads that test engines and wagons ahead of the run; 1 tests every unit on the
    // window's thread, one after the other. The reports and what the window shows are
    // the same either way.
    void setWorkerThreads(int threads) { m_workerThreads = threads; }

    // stopTest: -1 once the user asked to stop; read by the duplicate scan.
    qint16 stopTest = 0;

    // The window is closing: the run passes over every remaining item and the scan,
    // and ends without messages or the report viewer.
    void abandon() { m_abandoned = true; }
    bool abandoned() const { return m_abandoned; }

private:
    class UnitsAhead;
    void testUnits(bool engines);
    void testConsists();
    void runDuplicateScan(bool engines);

    AppState& m_state;
    FileTester& m_tester;
    TestRunHost& m_host;
    bool m_running = false;
    bool m_abandoned = false;
    bool m_itemMark = false;
    int m_workerThreads;
};
