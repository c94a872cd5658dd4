// How long the file tester takes over a whole installation: every engine and every
// wagon of a generated installation of 6,000 engines and 8,000 wagons (realistic unit
// files of 20-60 KB, with cab views and sound definitions), tested with the cab-view and
// sound boxes ticked, as a test run over all units does (through the Start test
// button's run, worker threads included).
//
// The installation is generated once per process into a temporary folder and reused by
// every benchmark. Smaller installations (for profiling under callgrind) are chosen with
// TESTER_BENCH_ENGINES and TESTER_BENCH_WAGONS; TESTER_BENCH_DIR puts the installation
// in a given folder (generated anew there) instead of a temporary one.
// VANTOREL_BENCH_MSTS=<MSTS folder> tests an existing installation instead: its units
// are found by the catalogue scan, as at start-up, and nothing in it is written.
//
// BM_ScanSameTree scans the same installation with cold folder listings; at the end
// the full test run is printed as a multiple of that scan.

#include "bench/BenchTiming.h"
#include "bench/tester_checks/BenchInstallation.h"
#include "catalogue/UnitScan.h"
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

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// Counts what a test window would show, without showing anything.
class CountingObserver : public TestObserver {
public:
    void logTestedShape(const QString&) override { ++shapes; }
    bool logTestedSound(const QString&) override
    {
        ++sounds;
        return true;
    }
    void findingReported(const ReportedFinding& finding) override
    {
        ++findings;
        if (finding.written)
            ++written;
    }
    void yieldToEventLoop() override { ++yields; }

    qint64 shapes = 0;
    qint64 sounds = 0;
    qint64 findings = 0;
    qint64 written = 0;
    qint64 yields = 0;
};

enum class Units { Engines, Wagons, Both };

// Every unit listed and checked, as after "Check all".
QList<HeadlessRunHost::Item> listOf(const UnitTable& table)
{
    QList<HeadlessRunHost::Item> items;
    for (const UnitRecord& unit : table.units())
        items.append({TestWindowRules::testListLine(unit), true});
    return items;
}

// What the Start test button does for the engines, then for the wagons: counters reset,
// the section's reports deleted, every listed unit tested. TESTER_BENCH_THREADS sets the
// worker threads (1: every unit on the calling thread).
void runUnits(benchmark::State& st, Units which, bool coldListings)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError(qPrintable(QStringLiteral("generation failed: ") + inst.error));
        return;
    }
    ScopedScriptedQuestions answers;
    CountingObserver observer;
    FileTester tester(inst.state, &observer);
    tester.testCabViews = true;
    tester.testSoundFiles = true;
    HeadlessRunHost engineList;
    HeadlessRunHost wagonList;
    if (which != Units::Wagons)
        engineList.items = listOf(inst.state.engineTable);
    if (which != Units::Engines)
        wagonList.items = listOf(inst.state.wagonTable);
    const int threads = envCount("TESTER_BENCH_THREADS", QThread::idealThreadCount());
    qint64 tested = 0;

    Stopwatch watch(st, which != Units::Both ? "part" : coldListings ? "test_cold" : "test_warm");
    for (auto _ : st) {
        observer = CountingObserver();
        if (coldListings)
            MstsPath::clearCache();
        tested = 0;
        for (HeadlessRunHost* list : {&engineList, &wagonList}) {
            if (list->items.isEmpty())
                continue;
            tester.testSection = list == &engineList ? QStringLiteral("eng") : QStringLiteral("wag");
            TestRun run(inst.state, tester, *list);
            run.setWorkerThreads(threads);
            run.cmdTest_Click();
            tested += tester.testedCount;
        }
        benchmark::DoNotOptimize(tester.errorCount);
    }
    const double units = engineList.items.size() + wagonList.items.size();
    st.counters["units"] = units;
    st.counters["threads"] = threads;
    st.counters["per_unit"] = benchmark::Counter(units * double(st.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["tested"] = double(tested);
    st.counters["findings"] = double(observer.findings);
    st.counters["written"] = double(observer.written);
    st.counters["shapes"] = double(observer.shapes);
    st.counters["sounds"] = double(observer.sounds);
    st.counters["yields"] = double(observer.yields);
}

void BM_TestEngines(benchmark::State& st) { runUnits(st, Units::Engines, false); }
void BM_TestWagons(benchmark::State& st) { runUnits(st, Units::Wagons, false); }
void BM_TestAllUnits(benchmark::State& st) { runUnits(st, Units::Both, false); }
// The same run with the folder listings forgotten first, as the first run after start-up.
void BM_TestAllUnitsColdListings(benchmark::State& st) { runUnits(st, Units::Both, true); }

// The catalogue scan of the same installation, folder listings forgotten first as at
// start-up: the yardstick for a full test run.
void BM_ScanSameTree(benchmark::State& st)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError(qPrintable(QStringLiteral("generation failed: ") + inst.error));
        return;
    }
    ScopedScriptedQuestions answers;
    UnitTable engines(kEngineTableLimit);
    UnitTable wagons(kWagonTableLimit);
    {
        Stopwatch watch(st, "scan_cold");
        for (auto _ : st) {
            MstsPath::clearCache();
            readEngineFiles(inst.state.paths.trainsetPath, engines);
            readWagonFiles(inst.state.paths.trainsetPath, wagons);
            benchmark::DoNotOptimize(engines.count() + wagons.count());
        }
    }
    st.counters["engines"] = engines.count();
    st.counters["wagons"] = wagons.count();
}

// The cost of one finding on its own: counted, composed and appended to its report.
void BM_ReportFindings(benchmark::State& st)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError("generation failed");
        return;
    }
    ScopedScriptedQuestions answers;
    CountingObserver observer;
    FileTester tester(inst.state, &observer);
    tester.testSection = QStringLiteral("eng");
    const int findings = int(st.range(0));
    const QString unit = QStringLiteral("GEN_UNIT\\GEN_UNIT.ENG");
    for (auto _ : st) {
        tester.startRun();
        FileTester::deleteSectionReports(tester.testSection, true, true, false);
        for (int i = 0; i < findings; ++i) {
            tester.reportFinding(QStringLiteral("[SHAPE FILE MISSING]"), ListType::Shapes, FindingLevel::Critical,
                                 nullptr, [&] {
                                     return QStringList{QStringLiteral("The shape file unit.s specified by the file ") + unit,
                                                        QStringLiteral("is missing from the folder "), unit};
                                 });
        }
    }
    st.counters["per_finding"] = benchmark::Counter(double(findings) * double(st.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["written"] = double(observer.written);
}

} // namespace

BENCHMARK(BM_ScanSameTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReportFindings)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TestEngines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TestWagons)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TestAllUnits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TestAllUnitsColdListings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto& m = meanSeconds();
    const auto scan = m.find("scan_cold");
    std::printf("\nOne run; other work on the machine moves these figures.\n");
    if (scan != m.end() && scan->second > 0.0) {
        for (const char* run : {"test_cold", "test_warm"}) {
            const auto t = m.find(run);
            if (t == m.end())
                continue;
            const double ratio = t->second / scan->second;
            std::printf("full tester run (%s listings) / scan: %6.2fx  (goal <= 3x: %s)\n",
                        run == std::string("test_cold") ? "cold" : "warm", ratio, ratio <= 3.0 ? "met" : "NOT met");
        }
    }
    benchmark::Shutdown();
    return 0;
}
