// Loose-consist editor speed.
//
//   loose_editor_bench [--benchmark_...]
//
// Three activities: about 90 KB (25 loose consists of 2-12 units), 2 MB (1,000 loose
// consists) and 21 MB (100,000 loose consists of one wagon, 2,000 of them naming the
// same wagon), written into $VANTOREL_BENCH_DIR or the temporary folder.
// VANTOREL_BENCH_MSTS=<MSTS folder> takes the smallest, the middle and the largest
// activity holding a loose consist of that installation instead; they are copied
// first, so the installation is only read.
//
// Each operation is timed against reading and decoding the same activity once, and
// the replacements also against the safe rewrite of the same bytes (its backup, its
// synced write and its checks), which they cannot undercut. The ratios are printed at
// the end.
#include "activities/LooseEditor.h"
#include "activities/LooseText.h"
#include "activities/LooseUnitTable.h"
#include "bench/BenchTiming.h"
#include "common/MstsText.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "common/UnitRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One activity under test. The copy sits in its own folder, so edits never reach the source. The
// label makes up the benchmark names and the stopwatch keys.
struct Activity {
    std::string label;  // "90KB", "2MB", "21MB" or the file's size
    QString folder;     // the copy's folder
    QString fileName;
    qint64 bytes = 0;
    QString wagon;      // the wagon named most often: what Replace all replaces
};

// The whole folder is removed at the start of prepare and again at the end of main.
QString benchDir()
{
    const QString base = qEnvironmentVariableIsSet("VANTOREL_BENCH_DIR") ? qEnvironmentVariable("VANTOREL_BENCH_DIR")
                                                                          : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("vantorel-loose-editor-bench"));
}

// An activity as MSTS writes it: FF FE, UTF-16LE, CR LF, blocks nested by tabs.
QByteArray generatedActivity(int looseConsists, int minUnits, int maxUnits, int wagonNames, int padChars,
                             bool compact = false)
{
    QString t;
    // Size guess in characters. For the 2MB plan: 1,000 × (8 × 60 + 200) + 100,000 + 1,000 =
    // 781,000.
    t.reserve(looseConsists * (maxUnits * 60 + 200) + padChars + 1000);
    t += QStringLiteral("SIMISA@@@@@@@@@@JINX0a0t______\r\n\r\nTr_Activity (\r\n\tTr_Activity_Header (\r\n"
                        "\t\tName ( \"Bench run\" )\r\n\t\tBriefing ( \"");
    // The padding goes into the briefing string, so the file reaches its size without adding loose
    // consists.
    t += QString(padChars, u'x');
    t += QStringLiteral("\" )\r\n\t)\r\n\tTr_Activity_File (\r\n\t\tActivityObjects (\r\n");
    int unit = 0;
    for (int l = 0; l < looseConsists; ++l) {
        // One wagon per consist, its name cycling through wagonNames. 100,000 consists over 50
        // names give each name 2,000 times.
        if (compact) {
            // As short as a loose consist gets: 100,000 of them in about 21 MB.
            t += QStringLiteral("\t\tActivityObject (\r\n\t\t\tTrain_Config (\r\n\t\t\t\tWagon ( WagonData ( W%1 F ) "
                                "UiD ( 0 ) )\r\n\t\t\t)\r\n\t\t\tDirection ( 1 )\r\n\t\t)\r\n")
                     .arg(l % wagonNames);
            continue;
        }
        t += QStringLiteral("\t\t\tActivityObject (\r\n\t\t\t\tObjectType ( WagonsList )\r\n\t\t\t\tTrain_Config (\r\n"
                            "\t\t\t\t\tTrainCfg ( \"Loose consist.\"\r\n");
        // Unit counts cycle from minUnits to maxUnits. With 2 to 12, l = 0 gives 2, l = 10 gives
        // 12 and l = 11 gives 2 again. When maxUnits is not above minUnits, every consist gets
        // minUnits.
        const int units = minUnits + (maxUnits > minUnits ? l % (maxUnits - minUnits + 1) : 0);
        for (int u = 0; u < units; ++u, ++unit) {
            // Every fourth consist starts with an engine E0 to E39. Wagon names follow a unit
            // counter that runs across consists, modulo wagonNames, so each name is spread over
            // the whole file. UiD is the position within the consist.
            if (u == 0 && l % 4 == 0)
                t += QStringLiteral("\t\t\t\t\t\tEngine ( EngineData ( E%1 Locos ) UiD ( %2 ) )\r\n").arg(l % 40).arg(u);
            else
                t += QStringLiteral("\t\t\t\t\t\tWagon ( WagonData ( W%1 Freight ) UiD ( %2 ) )\r\n")
                         .arg(unit % wagonNames)
                         .arg(u);
        }
        t += QStringLiteral("\t\t\t\t\t)\r\n\t\t\t\t)\r\n\t\t\t\tDirection ( 1 )\r\n\t\t\t\tID ( %1 )\r\n\t\t\t)\r\n").arg(l + 1);
    }
    t += QStringLiteral("\t\t)\r\n\t)\r\n)\r\n");
    return encodeMstsUnicode(t);
}

// Counts wagon references, never engine ones, over every loose consist block. Only a strictly
// higher count replaces the best, so a tie goes to the name met first in the hash's iteration
// order. With no wagon at all, the result is an empty string.
QString mostNamedWagon(const QByteArray& bytes)
{
    const QString text = decodeUtf16Le(bytes);
    QHash<QString, int> counts;
    for (const LooseText::Block& block : LooseText::cutLooseConsists(text))
        for (const LooseText::Reference& r : LooseText::unitReferencesIn(QStringView(text).mid(block.start, block.length())))
            if (!r.engine)
                ++counts[r.fileName];
    QString best;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (best.isEmpty() || it.value() > counts.value(best))
            best = it.key();
    return best;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first. The result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Filled by prepare before registerAll runs. Each benchmark picks its entry by its Arg index.
std::vector<Activity>& activities()
{
    static std::vector<Activity> list;
    return list;
}

// Builds the activities. With VANTOREL_BENCH_MSTS set, every .act or .ACT file below it is read
// under the editor's size cap. A file is kept if its text contains a Train_Config block; the kept
// files are sorted by size, and three of them are copied into folders 0, 1 and 2.
void prepare()
{
    const QString dir = benchDir();
    // Files left by an earlier run are removed, so every run starts from fresh copies.
    QDir(dir).removeRecursively();
    const QString msts = qEnvironmentVariable("VANTOREL_BENCH_MSTS");
    if (!msts.isEmpty()) {
        QVector<QFileInfo> found;
        QDirIterator it(msts, {QStringLiteral("*.act"), QStringLiteral("*.ACT")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const FileSnapshot read = snapshotUserFile(info.filePath(), LooseEditor::kActivityFileCap);
            if (read.ok && decodeUtf16Le(read.bytes).contains(u"Train_Config ("))
                found.append(info);
        }
        std::sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.size() < b.size(); });
        // With nothing found, no activity exists, so nothing gets registered and main prints only
        // its heading.
        if (found.isEmpty()) {
            std::fprintf(stderr, "no activity with a loose consist under %s\n", qPrintable(msts));
            return;
        }
        // With 7 found, the picks are 0, 3 and 6. With 2 found, they are 0, 1 and 1.
        const QVector<qsizetype> picks = {0, found.size() / 2, found.size() - 1};
        for (int i = 0; i < picks.size(); ++i) {
            const QFileInfo& source = found[picks[i]];
            const FileSnapshot read = snapshotUserFile(source.filePath(), LooseEditor::kActivityFileCap);
            const QString folder = dir + QStringLiteral("/%1").arg(i);
            writeFile(folder + QLatin1Char('/') + source.fileName(), read.bytes);
            // The label is the size in whole KB: 90,000 bytes give "87KB".
            activities().push_back({std::to_string(read.bytes.size() / 1024) + "KB", folder, source.fileName(),
                                    read.bytes.size(), mostNamedWagon(read.bytes)});
        }
        return;
    }
    struct Plan {
        const char* label;
        int looseConsists, minUnits, maxUnits, wagonNames, pad;
        bool compact;
    };
    // Each row lists the generatedActivity arguments in order. The largest plan is compact and has
    // no padding.
    const Plan plans[] = {
        {"90KB", 25, 2, 12, 40, 20'000, false},
        {"2MB", 1'000, 2, 8, 200, 100'000, false},
        {"21MB", 100'000, 1, 1, 50, 0, true},
    };
    for (const Plan& p : plans) {
        const QByteArray bytes =
            generatedActivity(p.looseConsists, p.minUnits, p.maxUnits, p.wagonNames, p.pad, p.compact);
        const QString folder = dir + QLatin1Char('/') + QLatin1String(p.label);
        writeFile(folder + QStringLiteral("/run.act"), bytes);
        activities().push_back({p.label, folder, QStringLiteral("run.act"), bytes.size(), mostNamedWagon(bytes)});
    }
}

// The units' folder: it exists (as an installed unit's does), without pictures.
QString unitsFolder()
{
    // Created once per process and removed together with benchDir at the end of main.
    static const QString folder = [] {
        const QString path = benchDir() + QStringLiteral("/units");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// A full catalogue: every name the activities use, among thousands of others.
struct Catalogue {
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
    // Fills 5,000 engines (E0 to E4999) and 7,000 wagons (W0 to W6999). These cover every
    // generated name, which uses only E0 to E39 and W0 to W199. All of them sit in the units
    // folder.
    Catalogue()
    {
        for (int i = 0; i < 5000; ++i) {
            UnitRecord e;
            e.folderName = QStringLiteral("Locos");
            e.folderPath = unitsFolder();
            e.fileName = QStringLiteral("E%1.eng").arg(i);
            e.length = 20;
            engines.add(e);
        }
        for (int i = 0; i < 7000; ++i) {
            UnitRecord w;
            w.folderName = QStringLiteral("Freight");
            w.folderPath = unitsFolder();
            w.fileName = QStringLiteral("W%1.wag").arg(i);
            w.length = 12.5f;
            wagons.add(w);
        }
    }
    // Adds one more wagon. Each replace benchmark adds Other.wag this way before making its
    // editor, so the replacement name is in the catalogue.
    void add(const QString& fileName)
    {
        UnitRecord w;
        w.folderName = QStringLiteral("Freight");
        w.folderPath = unitsFolder();
        w.fileName = fileName;
        w.length = 13;
        wagons.add(w);
    }
};

Catalogue& catalogue()
{
    // Built on first use and shared by every editor in the process.
    static Catalogue c;
    return c;
}

std::string nameOf(const char* what, const Activity& a)
{
    // Gives keys such as "open/2MB", used both for the stopwatch and for the ratios printed by
    // main.
    return std::string(what) + "/" + a.label;
}

void BM_ReadDecode(benchmark::State& state)
{
    // This is the baseline: the file is read under the same cap the editor uses, then decoded.
    const Activity& a = activities().at(size_t(state.range(0)));
    Stopwatch watch(state, nameOf("read+decode", a));
    const QString path = a.folder + QLatin1Char('/') + a.fileName;
    for (auto _ : state) {
        const FileSnapshot read = snapshotUserFile(path, LooseEditor::kActivityFileCap);
        const QString text = decodeUtf16Le(read.bytes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetLabel(a.label);
}

void BM_Open(benchmark::State& state)
{
    const Activity& a = activities().at(size_t(state.range(0)));
    LooseUnitTable table;
    // The scratch folder lives under benchDir and is removed with it.
    ScratchFolder scratch(benchDir());
    LooseEditor editor(catalogue().engines, catalogue().wagons, table, scratch);
    {
        Stopwatch watch(state, nameOf("open", a));
        // The same editor opens the same activity again in every iteration.
        for (auto _ : state) {
            const LooseEditor::OpenResult opened = editor.openActivity(a.folder, a.fileName, a.fileName);
            benchmark::DoNotOptimize(opened.nodes.size());
        }
    }
    state.SetLabel(a.label);
}

// Replace all of the most named wagon, to and fro so every round changes the file.
void BM_ReplaceAll(benchmark::State& state)
{
    const Activity& a = activities().at(size_t(state.range(0)));
    catalogue().add(QStringLiteral("Other.wag"));
    LooseUnitTable table;
    ScratchFolder scratch(benchDir());
    LooseEditor editor(catalogue().engines, catalogue().wagons, table, scratch);
    const LooseEditor::OpenResult opened = editor.openActivity(a.folder, a.fileName, a.fileName);
    QVector<LooseEditor::ReplaceRequest> forth;
    QVector<LooseEditor::ReplaceRequest> back;
    // A node is matched only if it shows the chosen wagon, its key contains an underscore and the
    // parsed position is at most 60. Each match gets a request to Other.wag and one back again.
    for (const LooseEditor::Node& node : opened.nodes) {
        if (node.text != a.wagon || !node.key.contains(u'_'))
            continue;
        const std::optional<LooseText::UnitKey> key = LooseText::parseUnitNodeKey(node.key);
        if (!key || key->position > 60)
            continue;
        forth.append({node.key, a.wagon, QStringLiteral("Other.wag"), -1, false});
        back.append({node.key, QStringLiteral("Other.wag"), a.wagon, -1, false});
    }
    // there alternates each iteration: odd ones send the wagon to Other.wag, even ones send it
    // back. Every call therefore changes the file, and an outcome other than Replaced stops the
    // run with the counts in the message.
    bool there = true;
    {
        Stopwatch watch(state, nameOf("replace all", a));
        for (auto _ : state) {
            const LooseEditor::ReplaceAllResult result = editor.replaceAll(there ? forth : back);
            if (result.outcome != LooseEditor::ReplaceResult::Replaced) {
                const std::string why = "outcome " + std::to_string(int(result.outcome)) + ", " +
                                        std::to_string(forth.size()) + " matches of " + a.wagon.toStdString() +
                                        " among " + std::to_string(opened.nodes.size()) + " nodes (" +
                                        std::to_string(int(opened.outcome)) + "): " + result.error.toStdString();
                state.SkipWithError(why.c_str());
                break;
            }
            there = !there;
        }
    }
    if (!there)
        editor.replaceAll(back); // the next run of this benchmark finds the same matches
    state.counters["matches"] = double(forth.size());
    state.SetLabel(a.label);
    // Unloaded at the end, before the editor and the scratch folder go.
    editor.unload();
}

void BM_ReplaceOne(benchmark::State& state)
{
    const Activity& a = activities().at(size_t(state.range(0)));
    catalogue().add(QStringLiteral("Other.wag"));
    LooseUnitTable table;
    ScratchFolder scratch(benchDir());
    LooseEditor editor(catalogue().engines, catalogue().wagons, table, scratch);
    const LooseEditor::OpenResult opened = editor.openActivity(a.folder, a.fileName, a.fileName);
    // The key of the first node showing the chosen wagon with an underscore in its key. The
    // replacement then alternates between Other.wag and the wagon, as in replace all.
    QString key;
    for (const LooseEditor::Node& node : opened.nodes)
        if (node.text == a.wagon && node.key.contains(u'_')) {
            key = node.key;
            break;
        }
    bool there = true;
    {
        Stopwatch watch(state, nameOf("replace one", a));
        for (auto _ : state) {
            const LooseEditor::ReplaceResult result =
                editor.replace(there ? LooseEditor::ReplaceRequest{key, a.wagon, QStringLiteral("Other.wag"), -1, false}
                                     : LooseEditor::ReplaceRequest{key, QStringLiteral("Other.wag"), a.wagon, -1, false});
            if (result.outcome != LooseEditor::ReplaceResult::Replaced) {
                state.SkipWithError(qPrintable(result.error));
                break;
            }
            there = !there;
        }
    }
    state.SetLabel(a.label);
}

// The safe rewrite alone: read, backup, write and checks of the same size, to and fro.
void BM_SafeRewrite(benchmark::State& state)
{
    const Activity& a = activities().at(size_t(state.range(0)));
    const QString path = a.folder + QLatin1Char('/') + a.fileName;
    FileSnapshot snapshot = snapshotUserFile(path, LooseEditor::kActivityFileCap);
    QByteArray other = snapshot.bytes;
    // The copy differs from the original in exactly one byte and keeps its size. A byte other than
    // ')' becomes ')', and a ')' becomes ']'. The file must hold at least two bytes.
    other[other.size() - 2] = other[other.size() - 2] == ')' ? ']' : ')';
    const QByteArray original = snapshot.bytes;
    bool there = true;
    {
        Stopwatch watch(state, nameOf("safe rewrite", a));
        for (auto _ : state) {
            // A fresh snapshot is read in every iteration, so each rewrite starts from the file as
            // it now is.
            snapshot = snapshotUserFile(path, LooseEditor::kActivityFileCap);
            rewriteUserFile(snapshot, there ? other : original, path + QStringLiteral(".bak"), BackupRule::Replace);
            there = !there;
        }
    }
    // After an odd number of iterations the file holds the changed bytes, so it is written back to
    // the original.
    if (!there)
        rewriteUserFile(snapshotUserFile(path, LooseEditor::kActivityFileCap), original);
    state.SetLabel(a.label);
}

void registerAll()
{
    // Registers five benchmarks per activity, named "name/label", each with the activity's index
    // as its Arg. It must run after prepare, because it reads the list that prepare fills.
    for (size_t i = 0; i < activities().size(); ++i) {
        const std::string label = activities()[i].label;
        const auto sized = [&](const char* name, auto* fn) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + label).c_str(), fn)
                ->Arg(int64_t(i))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
        };
        sized("BM_ReadDecode", BM_ReadDecode);
        sized("BM_Open", BM_Open);
        sized("BM_SafeRewrite", BM_SafeRewrite);
        sized("BM_ReplaceOne", BM_ReplaceOne);
        sized("BM_ReplaceAll", BM_ReplaceAll);
    }
}

// Prints nothing when either run is missing or the baseline is not positive.
void printRatio(const std::string& what, const std::string& name, const std::string& baseline, double goal)
{
    const auto& m = meanSeconds();
    const auto a = m.find(name);
    const auto b = m.find(baseline);
    if (a == m.end() || b == m.end() || b->second <= 0.0)
        return;
    const double ratio = a->second / b->second;
    std::printf("%-52s %7.2fx  (goal <= %.1fx: %s)\n", what.c_str(), ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepare();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nOne run; other work on the machine moves these figures.\n");
    for (const Activity& a : activities()) {
        const std::string base = nameOf("read+decode", a);
        // Activities over 4,000,000 bytes get the 3.0 goal for opening and the others 5.0. So the
        // generated 21MB file gets 3.0 and the 2MB one gets 5.0.
        printRatio("open " + a.label + " / read+decode", nameOf("open", a), base, a.bytes > 4'000'000 ? 3.0 : 5.0);
        printRatio("replace all " + a.label + " / read+decode", nameOf("replace all", a), base, 3.0);
        printRatio("replace all " + a.label + " / safe rewrite", nameOf("replace all", a), nameOf("safe rewrite", a), 3.0);
        printRatio("replace one " + a.label + " / safe rewrite", nameOf("replace one", a), nameOf("safe rewrite", a), 3.0);
    }
    benchmark::Shutdown();
    // Removes the copies and the units folder once every ratio has been printed.
    QDir(benchDir()).removeRecursively();
    return 0;
}
