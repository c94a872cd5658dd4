// The duplicate file-name scan over full catalogue tables filled in memory: 6,000
// engines and 8,000 wagons, about one name in ten shared by two or three units.
#include "tester/DuplicateScan.h"

#include <benchmark/benchmark.h>

namespace {

UnitTable fullTable(int limit, const QString& extension)
{
    UnitTable table(limit);
    for (int i = 0; i < limit; ++i) {
        UnitRecord unit;
        unit.folderName = QStringLiteral("Folder%1").arg(i);
        unit.folderPath = QStringLiteral("/msts/TRAINS/TRAINSET/") + unit.folderName;
        // Every tenth unit reuses the name of one a little earlier.
        const int nameOf = (i % 10 == 9) ? i - 7 : i;
        unit.fileName = QStringLiteral("Unit%1").arg(nameOf) + extension;
        unit.displayName = unit.fileName.chopped(4);
        table.add(unit);
    }
    return table;
}

const UnitTable& engines()
{
    static const UnitTable table = fullTable(6000, QStringLiteral(".eng"));
    return table;
}

const UnitTable& wagons()
{
    static const UnitTable table = fullTable(8000, QStringLiteral(".wag"));
    return table;
}

// What the test window does: both tables, pausing for the event loop every 50 ms.
void BM_DuplicateScan_EnginesAndWagons(benchmark::State& state)
{
    int pairs = 0;
    for (auto _ : state) {
        const auto e = DuplicateScan::scan(engines(), true, [](int) { return false; });
        const auto w = DuplicateScan::scan(wagons(), false, [](int) { return false; });
        pairs = e.pairs + w.pairs;
        benchmark::DoNotOptimize(e.text.size() + w.text.size());
    }
    state.counters["pairs"] = pairs;
}
BENCHMARK(BM_DuplicateScan_EnginesAndWagons)->Unit(benchmark::kMillisecond);

// The same report by comparing every pair, as the yardstick the scan must beat.
void BM_DuplicateScan_EveryPair_Wagons(benchmark::State& state)
{
    for (auto _ : state) {
        const auto w = DuplicateScan::scanByComparingAllPairs(wagons(), false);
        benchmark::DoNotOptimize(w.text.size());
    }
}
BENCHMARK(BM_DuplicateScan_EveryPair_Wagons)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
