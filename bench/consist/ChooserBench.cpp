// How long the consist chooser takes to build its list: every consist of a consists
// folder read by the loader's own reading, wagons looked up in the catalogue, as each
// opening of the chooser does. The yardstick is reading the same files whole.
//
// The installation is generated once per process into a temporary folder:
// CHOOSER_BENCH_CONSISTS consists (3,000 unless set) over 1,500 engines and 3,000 wagons.

#include "bench/BenchTiming.h"
#include "catalogue/UnitScan.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "consist/ConsistChooser.h"
#include "consist/ConsistModel.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Process-wide holder for the generated installation. The temporary folder owns the files and
// removes them when the holder is destroyed at exit. The app state carries the paths and the two
// unit tables the chooser reads. ok stays false, with error filled in, when generation fails.
struct Installation {
    QTemporaryDir dir;
    AppState state;
    bool ok = false;
    QString error;
};

// Reads a positive count from the environment. An unset, non-numeric, zero or negative value gives
// the fallback: CHOOSER_BENCH_CONSISTS=abc or =0 both give 3000.
int envCount(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

Installation& installation()
{
    static Installation inst;
    // made is set before generation starts, so a failed generation is not retried: every later
    // call returns the same holder with ok false and the first error.
    static bool made = false;
    if (made)
        return inst;
    made = true;
    GeneratorOptions options;
    options.outDir = inst.dir.path() + QStringLiteral("/Msts");
    options.engines = 1500;
    options.wagons = 3000;
    options.consists = envCount("CHOOSER_BENCH_CONSISTS", 3000);
    // No routes are needed: only the trainset and the consists folder are read.
    options.routes = 0;
    options.seed = 7;
    const GeneratorResult result = MstsGenerator().generate(options);
    if (!result.ok) {
        inst.error = result.error;
        return inst;
    }
    inst.state.paths.mstsPath = result.mstsPath;
    inst.state.paths.trainsetPath = result.trainsetPath;
    inst.state.paths.consistsPath = result.consistsPath;
    // Set once, before the tables are filled and before any benchmark runs.
    MstsPath::setInstallationRoot(result.mstsPath);
    // The catalogue is scanned once here and shared by every benchmark, so no list timing includes
    // the scan.
    readEngineFiles(result.trainsetPath, inst.state.engineTable);
    readWagonFiles(result.trainsetPath, inst.state.wagonTable);
    inst.ok = true;
    return inst;
}

// Times one full read of the consists folder. light switches the model to the light editor
// options. coldListings forgets cached folder listings in every iteration, as at the first opening
// of the chooser.
void listFolder(benchmark::State& st, bool light, bool coldListings)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError(qPrintable(QStringLiteral("generation failed: ") + inst.error));
        return;
    }
    ScopedScriptedQuestions answers;
    ConsistModel model(inst.state);
    if (light)
        model.setOptions(ConsistEditorOptions::light());
    // The loader reading is worked out once, outside the stopwatch, so only the folder read is
    // timed.
    const ConsistChooser::LoaderReading reading = ConsistChooser::loaderReadingOf(inst.state, model);
    qint64 wagons = 0;
    qsizetype lines = 0;
    {
        // The stopwatch name is the key main looks up. If light and coldListings were both set,
        // light would win the name.
        Stopwatch watch(st, light ? "list_light" : coldListings ? "list_cold" : "list_warm");
        for (auto _ : st) {
            if (coldListings)
                MstsPath::clearCache();
            const ConsistChooser::FolderListing listing =
                ConsistChooser::readConsistFolder(inst.state.paths.consistsPath, reading);
            // Each iteration reads the same folder, so the last count stands for all of them.
            lines = listing.entries.size();
            benchmark::DoNotOptimize(lines);
        }
    }
    // The wagon total is counted once, untimed, over every .con file. A file whose count comes
    // back empty adds zero.
    for (const QString& name : MstsPath::listFiles(inst.state.paths.consistsPath, QStringLiteral("*.con")))
        wagons += ConsistChooser::countWagons(MstsPath::join(inst.state.paths.consistsPath, name), reading).value_or(0);
    st.counters["consists"] = double(lines);
    st.counters["wagons"] = double(wagons);
    // kIsRate divides by the elapsed time and kInvert turns the rate into seconds per consist. For
    // example, 3,000 entries over 5 iterations in 1.5 s gives 1.5 / 15,000 = 0.1 ms per consist.
    st.counters["per_consist"] = benchmark::Counter(double(lines) * double(st.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ChooserListColdListings(benchmark::State& st) { listFolder(st, false, true); }
void BM_ChooserListWarm(benchmark::State& st) { listFolder(st, false, false); }
void BM_ChooserListLight(benchmark::State& st) { listFolder(st, true, false); }

// Reading every consist file whole and decoding it: what no list can do without.
void BM_ReadConsistFiles(benchmark::State& st)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError("generation failed");
        return;
    }
    // The file names are listed once, outside the loop, so only reading and decoding are timed.
    const QStringList names = MstsPath::listFiles(inst.state.paths.consistsPath, QStringLiteral("*.con"));
    Stopwatch watch(st, "read");
    for (auto _ : st) {
        qsizetype characters = 0;
        for (const QString& name : names)
            characters += mstsStatementText(readUserFile(MstsPath::join(inst.state.paths.consistsPath, name)).bytes).size();
        benchmark::DoNotOptimize(characters);
    }
    st.counters["consists"] = double(names.size());
}

} // namespace

// Registered first, so the installation is generated inside this benchmark, before its stopwatch
// starts. Every benchmark here runs exactly five iterations on real time.
BENCHMARK(BM_ReadConsistFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ChooserListColdListings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ChooserListWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ChooserListLight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Ratios are printed only when the read baseline was timed and is positive, and a list run
    // left out by a filter is skipped. For example, list_warm at 0.6 s over read at 0.2 s prints
    // 3.00x.
    const auto& m = meanSeconds();
    const auto read = m.find("read");
    std::printf("\nOne run; other work on the machine moves these figures.\n");
    if (read != m.end() && read->second > 0.0) {
        for (const char* run : {"list_cold", "list_warm", "list_light"}) {
            const auto t = m.find(run);
            if (t != m.end())
                std::printf("chooser list (%s) / reading the files: %6.2fx\n", run, t->second / read->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
