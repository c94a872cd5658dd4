#pragma once

#include "common/AtomicFile.h"
#include "common/UnitRecord.h"
#include "tester/RecordedUnit.h"
#include "tester/TestObserver.h"
#include "tester/TesterTypes.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

struct AppState;

// The file tester's working state and its checkers: one instance lives with the test
// window ("Test units"), which shows what the observer is told. The engine, wagon and
// consist checkers read the catalogue tables and path variables of AppState; every
// problem becomes a finding that is counted here and appended to a report in
// reportsFolder().
//
// The checkers yield through the observer every few lines (and at each unit and each
// further chunk of a long file); the window may change the
// options, reset counters or delete reports during a yield, and the checkers carry on
// with whatever they find afterwards. The instance must outlive a running check.
class FileTester {
public:
    explicit FileTester(AppState& state, TestObserver* observer = nullptr);
    ~FileTester();
    FileTester(const FileTester&) = delete;
    FileTester& operator=(const FileTester&) = delete;

    void setObserver(TestObserver* observer);
    TestObserver* observer() const { return m_observer; }

    // The section under test: "eng", "wag", "con" or "act"; with the type it chooses
    // the report file. The activity browser sets "act" for its loose-consist test.
    QString testSection;

    // Check boxes of the test window, read anew for every line: Check1 "Test cab
    // views", Check2 "Test sound files".
    bool testCabViews = false;
    bool testSoundFiles = false;

    // Counters of the current run.
    qint32 testedCount = 0;
    qint32 errorCount = 0;
    qint32 criticalCount = 0;
    qint32 seriousCount = 0;
    qint32 minorCount = 0;
    // Category counters, by category label index (0 Syntax, 1 Missing, 2 Cabview,
    // 3 Sounds, 4 Shapes, 5 Others).
    std::array<qint32, 6> categoryCounts{};

    // Set by the engine and wagon checks; they keep their values until the next one.
    // unitFolder: the unit's folder as a native path in its on-disk letter case,
    // ending in a separator.
    // unitRef: folder name, separator and file name in the catalogue's letter case.
    QString unitFolder;
    QString unitRef;

    // --- The checkers -------------------------------------------------------------
    void testThisEngine(int idx);
    void testThisWagon(int idx);
    // The same checks on a copy of the table entry.
    void testEngine(const UnitRecord& unit);
    void testWagon(const UnitRecord& unit);
    void testThisConsist(const QString& con);
    // b1: a unit folder as unitFolder holds it; b2: the cab-view name as the CabView
    // line gives it, relative to the unit's CABVIEW folder.
    void testCab(const QString& b1, const QString& b2);
    // b1: unit folder (as unitFolder); b2: the sound-definition name of the Sound line;
    // b3: the unit file's name, for messages.
    void testSms(const QString& b1, const QString& b2, const QString& b3);
    // filePath: unit folder (as unitFolder); fileName: the unit file, for messages;
    // b: the shape name of the WagonShape line.
    void testShapeDef(const QString& filePath, const QString& fileName, const QString& b);

    // --- Findings and reports -------------------------------------------------------
    // Appends msg, CR LF, 40 "-", CR LF to the report of testSection and listType and
    // raises that category counter. A pair without a report writes nothing and
    // returns ok. A failed write raises nothing, tells the user once per run (see
    // startRun) and is returned to the caller.
    WriteResult writeErrorByType(const QString& msg, int listType);

    // The one finding step of every checker. quotedLine, when given, is the checker's
    // copy of the line under test: Tabs become blanks and the blanks at both ends go,
    // in place, before body() composes the body lines (which may quote it). A body line
    // longer than LineText::kFindingTextLength is shown cut to that length.
    void reportFinding(const QString& tag, ListType listType, FindingLevel level, QString* quotedLine,
                       const std::function<QStringList()>& body);

    // True when any of the eighteen reports that "Del Reports" deletes is present
    // (the state checkCmdDelRepButtonState gives the button).
    static bool anyDeletableReportPresent();
    // The eighteen report names "Del Reports" deletes, in its order.
    static QStringList deletableReportNames();
    // "Del Reports": deletes those reports outright (passing over what cannot be
    // deleted) and shows "0" on the error, level and category labels. The counters
    // errorCount and the level counts keep their values.
    void deleteAllReports();
    // Deletes the reports a test run of section deletes at its start, in its order.
    static void deleteSectionReports(const QString& section, bool cabViewsTicked, bool soundsTicked,
                                     bool duplicatesTicked);

    // The start of a test run: zeroes every counter and shows the zeros, and allows
    // the next unwritable report to be told to the user again.
    void startRun();
    // A section button: the level counters and their labels go back to 0.
    void resetLevelCounts();
    // Allows the next unwritable report to be told again (the loose-consist test).
    void clearReportFailureNotice() { m_reportFailureTold = false; }

    // "<testedCount> files tested".
    QString testedFilesCaption() const;

    // --- Testing on another thread ----------------------------------------------------
    // record() tests a unit without counting, writing or showing anything: what the
    // checker would show and find is kept, and replay() on the window's tester later
    // does it all in the same order. Recording leaves the installation root alone;
    // the window's thread sets it before the workers start.
    RecordedUnit record(const UnitRecord& unit, bool engine);
    void replay(const RecordedUnit& unit);

private:
    struct FolderPair {
        QString native; // real folder to resolve against
        QString text;   // as the messages quote it
    };
    FolderPair folderFor(const QString& unitFolderText) const;
    // A sub-folder of a unit folder as findings name it: native, in the disk's letter
    // case as far as it exists.
    QString shownFolder(const QString& unitFolderText, const QString& subFolder) const;
    // The folder a reference relative to a unit folder leads to ("CABVIEW\\..\\..\\COMMON\\x.ace"
    // leads out of the unit), as findings name it.
    QString folderReferenceLeadsTo(const QString& unitFolderText, const QString& reference) const;
    void beginUnit(const QString& folderPath, const QString& folderName, const QString& fileName);

    void logShape(const QString& item);
    // The FreightAnim shape between opening and closing of line: logged, counted and
    // reported when missing; engines and wagons share the rule.
    void testFreightAnimShape(QString& line, qsizetype opening, qsizetype closing, const QString& file);
    // The Sound line of an engine or wagon file: its quotes, its sound definition file
    // and that file's own test.
    void testSoundLine(QString& line, const QString& file, bool engine);
    void logSound(const QString& item);
    // After each line read: passed on to the observer once per batch of lines.
    void yield();
    void yieldNow();
    void raiseLevel(FindingLevel level);
    void countTestedFile();
    // The counting, writing and showing half of reportFinding.
    void deliverFinding(const QString& tag, const QString& body, ListType listType, FindingLevel level);
    void tellReportFailure(const QString& path, const QString& reason);

    // Reports written to while nothing else can run (within a unit, between two turns
    // of the window) stay open: a run over a real installation writes thousands of
    // entries, and each would otherwise open and close its report. Every turn of the
    // window, and the end of the unit, closes them.
    struct OpenReport {
        QString path;
        int fd = -1;
        qint64 size = 0; // where the next entry begins
    };
    class HoldReports {
    public:
        explicit HoldReports(FileTester& tester);
        ~HoldReports();
        HoldReports(const HoldReports&) = delete;
        HoldReports& operator=(const HoldReports&) = delete;

    private:
        FileTester& m_tester;
    };
    WriteResult appendToReport(const QString& folder, const QString& path, const QByteArray& bytes);
    void closeReports();

    bool lookUpSoundFile(const FolderPair& unit, const QString& b2, const QString& name, bool firstName);

    AppState& m_state;
    TestObserver* m_observer;
    TestObserver m_silent;
    UnitRecorder* m_recorder = nullptr;
    QString m_unitBase; // native folder behind unitFolder
    bool m_reportFailureTold = false;
    QString m_reportsFolder; // set by startRun; empty: worked out at each entry
    std::vector<OpenReport> m_openReports;
    int m_holdReports = 0;
    int m_linesSinceYield = 0;
};
