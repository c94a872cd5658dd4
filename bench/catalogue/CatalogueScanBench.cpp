// Catalogue scan speed and memory on a full-size installation.
//
//   catalogue_scan_bench [--benchmark_...]
//
// The installation is generated once (6,000 engines, 8,000 wagons of 20-60 KB) into
// $VANTOREL_BENCH_DIR or the temporary folder and kept for later runs. Generation
// runs in a child process so the peak memory counters see only the scan.
// VANTOREL_BENCH_MSTS=<MSTS folder> takes the figures on an existing installation
// instead (its TRAINS/TRAINSET is only read).
//
// After the run the ratios that matter are printed: the scan with folder listings
// forgotten first (as at start-up) and the headless start-up (scan plus list filling)
// against reading and decoding the same files on one thread.
#include "bench/BenchTiming.h"
#include "catalogue/UnitLists.h"
#include "catalogue/UnitScan.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kEngines = 6000;
constexpr int kWagons = 8000;

QString installationDir()
{
    const QString base = qEnvironmentVariableIsSet("VANTOREL_BENCH_DIR")
        ? qEnvironmentVariable("VANTOREL_BENCH_DIR")
        : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("vantorel-catalogue-bench"));
}

QString trainsetOf(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("TRAINS/TRAINSET"));
}

bool ensureInstallation(const QString& dir)
{
    const QString marker = QDir(dir).filePath(QStringLiteral("complete"));
    if (QFile::exists(marker))
        return true;
    QDir(dir).removeRecursively();
    const pid_t child = fork();
    if (child == 0) {
        GeneratorOptions o;
        o.outDir = dir;
        o.engines = kEngines;
        o.wagons = kWagons;
        o.seed = 2024;
        o.consists = 0;
        o.routes = 0;
        o.activitiesPerRoute = 0;
        o.realisticSize = true;
        const GeneratorResult r = MstsGenerator().generate(o);
        if (!r.ok)
            _exit(1);
        QFile f(marker);
        _exit(f.open(QIODevice::WriteOnly) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFile::exists(marker);
}

QString existingInstallation()
{
    return qEnvironmentVariable("VANTOREL_BENCH_MSTS");
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Installation {
    QString trainset;
    QList<QString> files; // every unit file the scans read, in scan order
    qint64 bytes = 0;
    bool ok = false;
};

const Installation& installation()
{
    static const Installation inst = [] {
        Installation i;
        const QString existing = existingInstallation();
        if (!existing.isEmpty()) {
            const MstsPath::Resolved r = MstsPath::resolve(existing, QStringLiteral("TRAINS\\TRAINSET"));
            if (!r.found())
                return i;
            i.trainset = r.path;
        } else {
            const QString dir = installationDir();
            if (!ensureInstallation(dir))
                return i;
            i.trainset = trainsetOf(dir);
        }
        for (const QString& pattern : {QStringLiteral("*.eng"), QStringLiteral("*.wag")}) {
            for (const QString& sub : MstsPath::listFolders(i.trainset)) {
                const QString folder = MstsPath::join(i.trainset, sub);
                for (const QString& name : MstsPath::listFiles(folder, pattern)) {
                    const QString path = MstsPath::join(folder, name);
                    i.files << path;
                    i.bytes += QFileInfo(path).size();
                }
            }
        }
        i.ok = true;
        return i;
    }();
    return inst;
}

// Reads one file whole and decodes it: what any scan must do at the least.
qsizetype readAndDecode(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return decodeUtf16Le(f.readAll()).size();
}

void setCounters(benchmark::State& state, const Installation& inst)
{
    state.counters["files"] = double(inst.files.size());
    state.counters["MB"] = double(inst.bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakRssMb();
}

// Counts what the splash window would be told, without a window.
class CountingProgress : public ScanProgress {
public:
    void setStatus(const QString&) override { ++calls; }
    void setRange(int) override { ++calls; }
    void setValue(int) override { ++calls; }
    qint64 calls = 0;
};

enum class ScanKind { Warm, ColdListings, StartUp };

void scan(benchmark::State& state, bool parallel, ScanKind kind = ScanKind::Warm)
{
    const Installation& inst = installation();
    if (!inst.ok) {
        state.SkipWithError("installation could not be generated");
        return;
    }
    QTemporaryDir home;
    qputenv("VANTOREL_HOME", home.path().toLocal8Bit());
    ScopedScriptedQuestions answers;
    UnitTable engines(kEngineTableLimit);
    UnitTable wagons(kWagonTableLimit);
    CountingProgress progress;
    ScanOptions o;
    o.parallel = parallel;
    if (kind == ScanKind::StartUp)
        o.progress = &progress;
    qsizetype lines = 0;
    {
        Stopwatch watch(state, kind == ScanKind::Warm        ? (parallel ? "warm" : "onebyone")
                                   : kind == ScanKind::ColdListings ? "cold"
                                                                    : "startup");
        for (auto _ : state) {
            if (kind != ScanKind::Warm)
                MstsPath::clearCache();
            readEngineFiles(inst.trainset, engines, o);
            readWagonFiles(inst.trainset, wagons, o);
            if (kind == ScanKind::StartUp) {
                // What start-up puts into the two lists (the widest filter).
                lines = readEngFilter(engines, QStringLiteral("All")).count()
                    + readWagFilter(wagons, QStringLiteral("All")).count();
            }
            benchmark::DoNotOptimize(engines.count() + wagons.count() + lines);
        }
    }
    if (existingInstallation().isEmpty() && (engines.count() != kEngines || wagons.count() != kWagons))
        state.SkipWithError("the scan did not store every unit");
    state.counters["engines"] = engines.count();
    state.counters["wagons"] = wagons.count();
    if (kind == ScanKind::StartUp) {
        state.counters["list_lines"] = double(lines);
        state.counters["progress_calls"] = double(progress.calls) / double(state.iterations());
    }
    setCounters(state, inst);
}

void BM_Scan(benchmark::State& state)
{
    scan(state, true);
}

// As at start-up: no folder listing is cached yet.
void BM_ScanColdListings(benchmark::State& state)
{
    scan(state, true, ScanKind::ColdListings);
}

// Start-up up to filled lists, without a window: the cold scan with a progress
// receiver, then both lists filled.
void BM_StartUpHeadless(benchmark::State& state)
{
    scan(state, true, ScanKind::StartUp);
}

void BM_ScanOneByOne(benchmark::State& state)
{
    scan(state, false);
}

void BM_BaselineReadDecode(benchmark::State& state)
{
    const Installation& inst = installation();
    if (!inst.ok) {
        state.SkipWithError("installation could not be generated");
        return;
    }
    {
        Stopwatch watch(state, "baseline");
        for (auto _ : state) {
            qsizetype total = 0;
            for (const QString& path : inst.files)
                total += readAndDecode(path);
            benchmark::DoNotOptimize(total);
        }
    }
    setCounters(state, inst);
}

void BM_BaselineReadDecodeParallel(benchmark::State& state)
{
    const Installation& inst = installation();
    if (!inst.ok) {
        state.SkipWithError("installation could not be generated");
        return;
    }
    for (auto _ : state) {
        QFuture<qsizetype> sizes = QtConcurrent::mapped(inst.files, readAndDecode);
        qsizetype total = 0;
        for (int i = 0; i < inst.files.size(); ++i)
            total += sizes.resultAt(i);
        benchmark::DoNotOptimize(total);
    }
    setCounters(state, inst);
}

} // namespace

// The scans run first so their peak memory is measured before the baselines run.
BENCHMARK(BM_ScanColdListings)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_StartUpHeadless)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ScanOneByOne)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_BaselineReadDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_BaselineReadDecodeParallel)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

namespace {

void printRatio(const char* what, const char* name, const char* baseline, double goal)
{
    const auto& m = meanSeconds();
    const auto a = m.find(name);
    const auto b = m.find(baseline);
    if (a == m.end() || b == m.end() || b->second <= 0.0)
        return;
    const double ratio = a->second / b->second;
    std::printf("%-46s %6.2fx  (goal <= %.1fx: %s)\n", what, ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nOne run; other work on the machine moves these figures.\n");
    printRatio("scan, cold listings / read+decode one thread", "cold", "baseline", 1.0);
    printRatio("start-up headless / read+decode one thread", "startup", "baseline", 1.2);
    std::printf("peak memory of the process: %.0f MB\n", peakRssMb());
    benchmark::Shutdown();
    return 0;
}
