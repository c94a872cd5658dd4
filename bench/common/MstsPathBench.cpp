// Resolving a reference of n elements, for n from a thousand to 400,000: one that
// misses (its whole guess is built), one that exists as spelled, and one that climbs
// back out of every name it enters. The complexity fit printed at the end should say
// N, not N^2.

#include "common/MstsPath.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir& installation()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/Sound"));
        QFile file(dir.path() + QStringLiteral("/Sound/horn.wav"));
        return file.open(QIODevice::WriteOnly);
    }();
    (void)made;
    return dir;
}

QString repeated(const QString& element, qsizetype times, const QString& end)
{
    QString reference;
    reference.reserve(element.size() * times + end.size());
    for (qsizetype i = 0; i < times; ++i)
        reference += element;
    return reference + end;
}

void resolveEach(benchmark::State& state, const QString& reference)
{
    const QString base = QDir::cleanPath(installation().path());
    MstsPath::clearCache();
    for (auto _ : state)
        benchmark::DoNotOptimize(MstsPath::resolve(base, reference));
    state.SetComplexityN(state.range(0));
}

void BM_ResolveDeepMissing(benchmark::State& state)
{
    resolveEach(state, repeated(QStringLiteral("a\\"), state.range(0), QStringLiteral("x.sms")));
}

void BM_ResolveDeepClimbingBack(benchmark::State& state)
{
    resolveEach(state, repeated(QStringLiteral("a\\..\\"), state.range(0) / 2, QStringLiteral("SOUND\\HORN.WAV")));
}

void BM_ResolveDeepCurrentFolder(benchmark::State& state)
{
    resolveEach(state, repeated(QStringLiteral(".\\"), state.range(0), QStringLiteral("Sound\\horn.wav")));
}

} // namespace

BENCHMARK(BM_ResolveDeepMissing)->RangeMultiplier(4)->Range(1 << 10, 400000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveDeepClimbingBack)->RangeMultiplier(4)->Range(1 << 10, 400000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveDeepCurrentFolder)->RangeMultiplier(4)->Range(1 << 10, 400000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
