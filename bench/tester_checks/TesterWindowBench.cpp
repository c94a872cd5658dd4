// A test run of every engine and every wagon in the test window itself (offscreen),
// with the cab-view and sound boxes ticked: what the user waits for, the window's own
// updates and turns included. The installation is the one of tester_checks_bench (the
// same variables choose it); compare the figure with that program's BM_TestAllUnits.

#include "bench/BenchTiming.h"
#include "bench/tester_checks/BenchInstallation.h"
#include "tester/frmDiag.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>

namespace {

void BM_WindowTestAllUnits(benchmark::State& st)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError(qPrintable(QStringLiteral("generation failed: ") + inst.error));
        return;
    }
    ScopedScriptedQuestions answers;
    inst.state.paths.editorPath.clear(); // no report viewer at the end
    frmDiag* window = frmDiag::open(inst.state);
    {
        Stopwatch watch(st, "window");
        for (auto _ : st) {
            for (const int section : {0, 1}) { // engines, wagons
                window->Command1_Click(section);
                window->cmdCheckAll_Click();
                window->Check1->setChecked(section == 0);
                window->Check2->setChecked(true);
                window->cmdTest_Click();
            }
            benchmark::DoNotOptimize(window->tester().errorCount);
        }
    }
    st.counters["units"] = inst.state.engineTable.count() + inst.state.wagonTable.count();
    window->close();
    delete window;
}

} // namespace

BENCHMARK(BM_WindowTestAllUnits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
