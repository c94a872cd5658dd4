// A run that tests units on worker threads must leave the same reports, byte for byte,
// and show the window the same things in the same order as one that tests each unit
// on the window's thread, also when the window or the main window changes settings,
// checks or table entries while the run goes on.

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "tester/FileTester.h"
#include "tester/TestObserver.h"
#include "tester/TestRun.h"
#include "tester/TestWindowRules.h"
#include "tests/support/HeadlessRunHost.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Every call the window would get, in order, except the yields: waiting for a worker
// offers the window extra turns.
class CallLog : public TestObserver {
public:
    void showCurrentFile(const QString& t) override { calls << QStringLiteral("file ") + t; }
    void showTestedFiles(const QString& c) override { calls << QStringLiteral("tested ") + c; }
    void logTestedShape(const QString& i) override { calls << QStringLiteral("shape ") + i; }
    bool logTestedSound(const QString& i) override
    {
        calls << QStringLiteral("sound ") + i;
        // A small list, so emptying a full one is part of the run.
        return ++sounds % 40 != 0;
    }
    void clearTestedSounds() override { calls << QStringLiteral("clear sounds"); }
    void showErrorCount(qint32 n) override { calls << QStringLiteral("errors %1").arg(n); }
    void showErrorIcons() override { calls << QStringLiteral("icons"); }
    void showLevelCount(FindingLevel l, qint32 n) override { calls << QStringLiteral("level %1 %2").arg(int(l)).arg(n); }
    void showCategoryCount(int i, qint32 n) override { calls << QStringLiteral("category %1 %2").arg(i).arg(n); }
    void findingReported(const ReportedFinding& f) override
    {
        calls << QStringLiteral("finding %1 %2 %3\n%4").arg(f.reportName).arg(int(f.level)).arg(f.written).arg(f.message);
        ++findings;
    }
    void yieldToEventLoop() override
    {
        if (onYield)
            onYield();
    }

    QStringList calls;
    int sounds = 0;
    int findings = 0;
    std::function<void()> onYield;
};

using Host = HeadlessRunHost;

struct Outcome {
    QStringList calls;
    QMap<QString, QByteArray> reports;
    qint32 tested = 0;
    qint32 errors = 0;
    QString unitFolder;
    QString unitRef;
    int findings = 0;
};

class ParallelRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        ASSERT_TRUE(ensureReportsFolder());
        MstsPath::clearCache();
        GeneratorOptions options;
        options.outDir = out.path();
        options.engines = 40;
        options.wagons = 60;
        options.consists = 2;
        options.routes = 0;
        options.seed = 23;
        options.missingReferencedFiles = true;
        options.mixedCase = true;
        options.missingMass = true;
        options.badEngineType = true;
        options.wagonNameMismatch = true;
        options.nonUnicodeFiles = true;
        options.faultsPerKind = 5;
        result = MstsGenerator().generate(options);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        paths.mstsPath = out.path();
        paths.trainsetPath = result.trainsetPath;
        paths.consistsPath = result.consistsPath;
        paths.soundPath = result.soundPath;
    }
    void TearDown() override { qunsetenv("VANTOREL_HOME"); }

    // A fresh state and window for each run, so the two runs start alike.
    void fill(AppState& state, Host& host, bool engines)
    {
        state.paths = paths;
        UnitTable& table = engines ? state.engineTable : state.wagonTable;
        for (const GeneratedUnit& u : engines ? result.engines : result.wagons) {
            if (!u.catalogued)
                continue;
            const UnitRecord r = u.tableEntry();
            table.add(r);
            host.items.append({TestWindowRules::testListLine(r), true});
        }
    }

    // item: the number of the item about to be visited, -1 before the run.
    using Hook = std::function<void(int item, AppState&, FileTester&, Host&)>;

    Outcome run(int threads, bool engines, const Hook& hook = {})
    {
        QDir(reportsFolder()).removeRecursively();
        EXPECT_TRUE(ensureReportsFolder());
        MstsPath::clearCache();
        AppState state;
        Host host;
        fill(state, host, engines);
        CallLog log;
        FileTester tester(state, &log);
        tester.testSection = engines ? QStringLiteral("eng") : QStringLiteral("wag");
        tester.testCabViews = true;
        tester.testSoundFiles = true;
        if (hook) {
            hook(-1, state, tester, host); // before the run starts
            host.beforeItem = [&](int item) { hook(item, state, tester, host); };
        }
        TestRun testRun(state, tester, host);
        testRun.setWorkerThreads(threads);
        testRun.cmdTest_Click();

        Outcome o;
        o.calls = log.calls;
        o.findings = log.findings;
        o.tested = tester.testedCount;
        o.errors = tester.errorCount;
        o.unitFolder = tester.unitFolder;
        o.unitRef = tester.unitRef;
        const QDir reports(reportsFolder());
        for (const QString& name : reports.entryList(QDir::Files)) {
            QFile f(reports.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            o.reports.insert(name, f.readAll());
        }
        return o;
    }

    static void expectSame(const Outcome& one, const Outcome& many)
    {
        EXPECT_EQ(one.tested, many.tested);
        EXPECT_EQ(one.errors, many.errors);
        EXPECT_EQ(one.unitFolder, many.unitFolder);
        EXPECT_EQ(one.unitRef, many.unitRef);
        EXPECT_EQ(one.reports.keys(), many.reports.keys());
        for (auto it = one.reports.begin(); it != one.reports.end(); ++it)
            EXPECT_TRUE(it.value() == many.reports.value(it.key())) << it.key().toStdString();
        ASSERT_EQ(one.calls.size(), many.calls.size());
        for (qsizetype i = 0; i < one.calls.size(); ++i)
            ASSERT_EQ(one.calls[i], many.calls[i]) << "call " << i;
    }

    QTemporaryDir home;
    QTemporaryDir out;
    GeneratorResult result;
    PathVariables paths;
    ScopedScriptedQuestions answers;
};

TEST_F(ParallelRunTest, WorkerThreadsGiveTheSameReportsAndWindowCallsAsOneThread)
{
    for (const bool engines : {true, false}) {
        SCOPED_TRACE(engines ? "engines" : "wagons");
        const Outcome one = run(1, engines);
        const Outcome many = run(4, engines);
        // The planted faults make findings of several kinds and reports.
        EXPECT_GE(one.findings, 5);
        EXPECT_GE(one.reports.size(), 2);
        EXPECT_GT(one.tested, 100);
        expectSame(one, many);
    }
}

TEST_F(ParallelRunTest, ChangesDuringTheRunCountFromTheNextUnitAsOnOneThread)
{
    // Between items: the cab-view box is cleared and set again, the sound folder moves,
    // a later unit's table entry changes, one checked item is unchecked and one that
    // was not checked at the start is checked.
    const Hook hook = [](int item, AppState& state, FileTester& tester, Host& host) {
        if (item == -1)
            host.items[24].checked = false;
        if (item == 3)
            tester.testCabViews = false;
        if (item == 7)
            tester.testCabViews = true;
        if (item == 10)
            state.paths.soundPath += QStringLiteral("/elsewhere");
        if (item == 14) {
            UnitTable& table = state.engineTable.count() > 0 ? state.engineTable : state.wagonTable;
            table.entry(20).folderPath = table.at(21).folderPath;
        }
        if (item == 16) {
            host.items[18].checked = false;
            host.items[24].checked = true;
        }
    };
    for (const bool engines : {true, false}) {
        SCOPED_TRACE(engines ? "engines" : "wagons");
        const Outcome one = run(1, engines, hook);
        const Outcome many = run(3, engines, hook);
        // The changes made a difference.
        EXPECT_NE(one.calls, run(1, engines).calls);
        expectSame(one, many);
    }
}

} // namespace
