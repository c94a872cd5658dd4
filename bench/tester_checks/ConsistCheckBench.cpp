// How long the file tester's consist check takes on consists of many units: written one
// unit block to a line as MSTS's own tools write them, and all on one line as hostile or
// machine-made files hold them (brackets balanced, a ")" after the end, which the
// loader still reads as statements, or one left open so that the file is read line by
// line). The time should grow with the file's size, not with its square; so should the
// report of a hostile one-line consist whose every unit lacks the brackets of its
// reference (one finding each, each quoting only the part of the line around it).

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/ProgramFolder.h"
#include "tester/FileTester.h"
#include "tester/TestObserver.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class QuietObserver : public TestObserver {
public:
    void findingReported(const ReportedFinding&) override { ++findings; }
    qint64 findings = 0;
};

enum class Layout { LinePerStatement, OneLine, OneLineCloseAfterTheEnd, OneLineUnbalanced, OneLineBareReferences };

struct Installation {
    QTemporaryDir home;
    QTemporaryDir msts;
    AppState state;
    bool ok = false;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// An installation holding the engine and the wagon every unit of the consist names.
Installation& installation()
{
    static Installation inst;
    static bool made = false;
    if (!made) {
        made = true;
        qputenv("VANTOREL_HOME", inst.home.path().toUtf8());
        const QString root = inst.msts.path();
        inst.state.paths.mstsPath = root;
        inst.state.paths.trainsetPath = root + QStringLiteral("/TRAINS/TRAINSET");
        inst.state.paths.consistsPath = root + QStringLiteral("/TRAINS/CONSISTS");
        inst.state.paths.soundPath = root + QStringLiteral("/SOUND");
        QDir(root).mkpath(QStringLiteral("TRAINS/CONSISTS"));
        QDir(root).mkpath(QStringLiteral("SOUND"));
        writeFile(inst.state.paths.trainsetPath + QStringLiteral("/dash9/dash9.eng"), "x");
        writeFile(inst.state.paths.trainsetPath + QStringLiteral("/Hoppers/hopper.wag"), "x");
        inst.ok = inst.home.isValid() && inst.msts.isValid() && ensureReportsFolder();
    }
    return inst;
}

QString consistText(int units, Layout layout)
{
    const QString end = layout == Layout::LinePerStatement ? QStringLiteral("\r\n") : QStringLiteral(" ");
    QString text = QString::fromLatin1(kMstsHeader) + QStringLiteral("\r\n\r\nTrain (") + end
        + QStringLiteral("TrainCfg ( bench") + end;
    for (int i = 0; i < units; ++i) {
        if (layout == Layout::OneLineBareReferences)
            text += QStringLiteral("Engine ( UiD ( %1 ) EngineData dash9 dash9 )").arg(i, 7, 10, QChar(u'0'));
        else if (i % 2 == 0)
            text += QStringLiteral("Engine ( UiD ( %1 ) EngineData ( dash9 dash9 ) )").arg(i);
        else
            text += QStringLiteral("Wagon ( WagonData ( hopper Hoppers ) UiD ( %1 ) )").arg(i);
        text += end;
    }
    text += QStringLiteral(")") + end + QStringLiteral(")");
    if (layout == Layout::OneLineCloseAfterTheEnd)
        text += QStringLiteral(" )");
    if (layout == Layout::OneLineUnbalanced)
        text += QStringLiteral(" (");
    return text;
}

void checkConsist(benchmark::State& st, Layout layout)
{
    Installation& inst = installation();
    if (!inst.ok) {
        st.SkipWithError("no installation");
        return;
    }
    const int units = int(st.range(0));
    const QString name = QStringLiteral("bench.con");
    writeFile(inst.state.paths.consistsPath + u'/' + name, encodeMstsUnicode(consistText(units, layout)));
    MstsPath::setInstallationRoot(inst.state.paths.mstsPath);
    QuietObserver observer;
    FileTester tester(inst.state, &observer);
    tester.testSection = QStringLiteral("con");
    const QString report = reportsFolder() + QStringLiteral("/ConSyntax.txt");
    QFile::remove(report);
    for (auto _ : st) {
        tester.testedCount = 0;
        tester.testThisConsist(name);
        benchmark::DoNotOptimize(tester.testedCount);
    }
    st.counters["tested"] = tester.testedCount;
    st.counters["findings"] = double(observer.findings);
    st.counters["report_bytes"] = double(QFileInfo(report).size()) / double(st.iterations());
    st.counters["per_unit"] = benchmark::Counter(double(units) * double(st.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ConsistLinePerStatement(benchmark::State& st) { checkConsist(st, Layout::LinePerStatement); }
void BM_ConsistOneLine(benchmark::State& st) { checkConsist(st, Layout::OneLine); }
void BM_ConsistOneLineCloseAfterTheEnd(benchmark::State& st) { checkConsist(st, Layout::OneLineCloseAfterTheEnd); }
void BM_ConsistOneLineUnbalanced(benchmark::State& st) { checkConsist(st, Layout::OneLineUnbalanced); }
void BM_ConsistOneLineBareReferences(benchmark::State& st) { checkConsist(st, Layout::OneLineBareReferences); }

} // namespace

BENCHMARK(BM_ConsistLinePerStatement)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsistOneLine)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsistOneLineCloseAfterTheEnd)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsistOneLineUnbalanced)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
// 9,000 units: a file of 0.9 MB, its line 450,000 characters.
BENCHMARK(BM_ConsistOneLineBareReferences)->Arg(900)->Arg(9000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
