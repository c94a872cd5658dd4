// The consist loader on a hostile file: one unit block holding n Flip statements
// (100,000 of them make 2 MB), read as statements, and with a ")" inside the block so
// that it is read line by line and compared with its statements.
#include "common/MstsText.h"
#include "consist/ConsistFile.h"

#include <QBuffer>
#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

QByteArray flipsFile(qsizetype flips, bool strayClose)
{
    QString text = QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( hostile\r\n"
                                  "\t\tSerial ( 1 )\r\n\t\tMaxVelocity ( 40.00000 1.00000 )\r\n"
                                  "\t\tNextWagonUID ( 2 )\r\n\t\tDurability ( 1.00000 )\r\n\t\tEngine (\r\n");
    const QString flip = QStringLiteral("\t\t\tFlip ( )\r\n");
    text.reserve(text.size() + flip.size() * flips + 200);
    for (qsizetype i = 0; i < flips; ++i)
        text += flip;
    if (strayClose)
        text += QStringLiteral("\t\t\tComment ( x ) )\r\n");
    text += QStringLiteral("\t\t\tUiD ( 1 )\r\n\t\t\tEngineData ( dash9 DASH9 )\r\n\t\t)\r\n\t)\r\n)");
    return encodeMstsUnicode(text);
}

void load(benchmark::State& state, bool strayClose)
{
    const QByteArray bytes = flipsFile(state.range(0), strayClose);
    const UnitTable engines{kEngineTableLimit};
    const UnitTable wagons{kWagonTableLimit};
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const ConsistFile::ReadResult result = ConsistFile::read(buffer, engines, wagons, locale);
        benchmark::DoNotOptimize(result.units.size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_LoadFlipsAsStatements(benchmark::State& state)
{
    load(state, false);
}

void BM_LoadFlipsLineByLine(benchmark::State& state)
{
    load(state, true);
}

} // namespace

BENCHMARK(BM_LoadFlipsAsStatements)->RangeMultiplier(4)->Range(1 << 12, 400000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFlipsLineByLine)->RangeMultiplier(4)->Range(1 << 12, 400000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
