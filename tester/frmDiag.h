#pragma once

#include "tester/FileTester.h"
#include "tester/TestObserver.h"
#include "tester/TestRun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>

struct AppState;
class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class QGroupBox;

// "Test units": choose engines, wagons or consists, check the items to test, run the
// checks with progress and Stop, see the counters and logs, open the reports, send a
// consist to the editor, and send the consists with errors to the trash. Modeless; one
// window at a time, made by its first use and gone when closed.
class frmDiag : public QDialog, private TestObserver, private TestRunHost {
    Q_OBJECT

public:
    // The window, made unseen when it is not there yet (which runs its load step).
    static frmDiag* instance(AppState& state, QWidget* opener = nullptr);
    // The window when it is there, else nullptr.
    static frmDiag* existing();
    // The main window's "&Missing files" and its toolbar's test button: makes the window
    // when needed, centres it on the opener the first time, shows and activates it.
    static frmDiag* open(AppState& state, QWidget* opener = nullptr);

    // The activity browser hands the consist files of an activity over: Check1 and
    // Check2 disabled, the list emptied and filled with the names, the section "con",
    // "Found <n> consists", the window shown and "Check all" pressed. The user starts
    // the run.
    static frmDiag* handConsists(AppState& state, QWidget* opener, const QStringList& consistFileNames);

    // How the window puts a consist into the editor: sets consistFilePath to the given
    // native path and calls loadConsistFile. Set once by whoever wires the program.
    static void setConsistLoader(std::function<void(const QString& consistFilePath)> loader);

    // -1 once the window was loaded with a readable consists folder; read by the
    // activity browser.
    static qint16 firstTestPending;

    ~frmDiag() override;

    // ---- Public operations ----
    void testThisEngine(int idx);
    void testThisWagon(int idx);
    void testThisConsist(const QString& con);
    void testCab(const QString& b1, const QString& b2);
    void testSms(const QString& b1, const QString& b2, const QString& b3);
    void testShapeDef(const QString& filePath, const QString& fileName, const QString& b);
    WriteResult writeErrorByType(const QString& msg, int listType);
    void checkCmdDelRepButtonState();

    FileTester& tester() { return m_tester; }
    TestRun& run() { return m_run; }
    bool isRunning() const { return m_run.isRunning(); }

    // ---- Handlers ----
    void Command1_Click(int index);
    void cmdCheckAll_Click();
    void cmdUncheckAll_Click();
    void cmdStop_Click();
    void cmdEditCon_Click();
    void cmdDelCon_Click();
    void cmdShowErr_Click();
    void cmdExit_Click();
    void cmdTest_Click();
    void cmdDelRep_Click();
    void diagList_Click();
    // Left button with Ctrl as the only modifier opens the unit file in the text editor.
    void diagList_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void listTestedSounds_DblClick();

    // Esc: the Stop button while it is shown; nothing otherwise.
    void reject() override;

    // Shows the report viewer, modeless.
    void showReportViewer() override;

    // ---- Controls ----
    QListWidget* diagList = nullptr;
    QPushButton* Command1[3] = {};
    QToolButton* cmdCheckAll = nullptr;
    QToolButton* cmdUncheckAll = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdEditCon = nullptr;
    QPushButton* cmdDelCon = nullptr;
    QPushButton* cmdShowErr = nullptr;
    QPushButton* cmdDelRep = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblErrors = nullptr;
    QLabel* imgErrors = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* listTestedShapes = nullptr;
    QListWidget* listTestedSounds = nullptr;
    QListWidget* listFailed = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Image1[3] = {};
    QLabel* Label6[3] = {};
    QLabel* Label7 = nullptr;
    QLabel* Label9[6] = {};
    QLabel* Label10 = nullptr; // "Syntax"
    QLabel* Label11 = nullptr; // "Missing"
    QLabel* Label12 = nullptr; // "Cabview"
    QLabel* Label13 = nullptr; // "Sounds"
    QLabel* Label14 = nullptr; // "Shapes"
    QLabel* Label15 = nullptr; // "Others"
    QProgressBar* pBar = nullptr;

    // The native path the next "Send consist to editor" loads.
    QString consistFilePath() const { return m_consistFilePath; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmDiag(AppState& state, QWidget* opener);
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void fillList(const QStringList& items);
    void clearList();
    void setAllChecked(bool checked);

    // TestObserver: what the checkers show.
    void showCurrentFile(const QString& text) override;
    void showTestedFiles(const QString& caption) override;
    void logTestedShape(const QString& item) override;
    bool logTestedSound(const QString& item) override;
    void clearTestedSounds() override;
    void logFailedConsist(const QString& path) override;
    void showErrorCount(qint32 count) override;
    void showErrorIcons() override;
    void showLevelCount(FindingLevel level, qint32 count) override;
    void showCategoryCount(int labelIndex, qint32 count) override;
    void yieldToEventLoop() override;

    // TestRunHost: the run's view of the window.
    int itemCount() const override;
    QString itemText(int index) const override;
    bool itemChecked(int index) const override;
    bool cabViewsTicked() const override;
    bool soundsTicked() const override;
    bool duplicatesTicked() const override;
    void showRunStarted() override;
    void showRunIdle() override;
    void showRunTotals(qint32 errorCount) override;
    void setTestEnabled(bool enabled) override;
    void setEditConsistEnabled(bool enabled) override;
    void setShowErrorsEnabled(bool enabled) override;
    void showDeleteConsists() override;
    bool anyFailedConsist() const override;
    void setBusy(bool busy) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void redrawTestedFiles() override;
    void yieldBetweenItems() override;

    void processEvents();
    void flushLogs();
    void clearLog(QListWidget* list, QStringList& pending);

    AppState& m_state;
    FileTester m_tester;
    TestRun m_run;
    QPointer<QWidget> m_opener;
    QString m_consistFilePath;
    QElapsedTimer m_sinceYield;
    QElapsedTimer m_sinceFlush;
    // Log entries not yet in listTestedShapes and listTestedSounds.
    QStringList m_pendingShapes;
    QStringList m_pendingSounds;
    bool m_busy = false;
    bool m_closeWhenRunEnds = false;
    bool m_centred = false;
    bool m_quietList = false; // the list changes from code: no Click
};
