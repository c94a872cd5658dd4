// How the activity features compare with reading the files they read: the loose-consist
// test of every activity, the dependency tree of every route, the browser's route and
// activity listing, and the consists of one activity, each against one thread reading
// and decoding (line by line, as the program's reader does) the files that operation
// opens, in the same run, with warm caches.
//
// Three generated installations (ACTS_BENCH_SIZES, default "40,400,2000" activities;
// activities of 5-80 KB with events and loose consists of 5-60 units, 10 activities a
// route), generated once per process into temporary folders. VANTOREL_BENCH_MSTS=<MSTS
// folder> measures an existing installation instead; nothing in it is written.
//
// Baselines, per operation:
//   loose test, dependency tree: every file it opens read and decoded whole (activities;
//     for the tree also the services and the consist of each service, once per service);
//   browser listing: each route file and each activity down to its name line, each
//     service file whole (the listing reads no further);
//   consists of one activity: the activity whole, each service it names once per
//     naming, each consist found once per naming.

#include "activities/ActivityConsists.h"
#include "activities/ActivityListing.h"
#include "activities/DependencyScan.h"
#include "activities/LooseConsistTest.h"
#include "activities/RouteScan.h"
#include "activities/RouteText.h"
#include "bench/BenchTiming.h"
#include "common/MstsLineReader.h"
#include "common/MstsPath.h"
#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One route of an installation: its name and folder, and its activity table and listing, filled
// once by listRoutes before any timing so the timed loops can reuse them.
struct Route {
    QString name;
    QString path;
    ActivityTable table;
    ActivityListing::Result listed;
};

// The label names the benchmarks: the size as given, or "existing". ok is set only by listRoutes,
// and only when it found a route; every benchmark is skipped when it is false. dir owns the
// generated folder for as long as the Installation lives.
struct Installation {
    std::unique_ptr<QTemporaryDir> dir;
    QString label;
    QString msts;
    QString trainset;
    QString consists;
    std::vector<Route> routes;
    int activities = 0;
    bool ok = false;
};

QByteArray crlf(const QByteArray& line) { return line + "\r\n"; }

// One activity: a header, player and traffic services, events padding it to its size,
// and loose consists of installed units (a few of them missing).
QByteArray activityText(QRandomGenerator& rng, int number, const QString& route, const QStringList& units,
                        int services)
{
    // The header line of kind 'a', followed by one empty line.
    QByteArray t = crlf(mstsHeaderLine(QLatin1Char('a')).toLatin1()) + "\r\n";
    t += crlf("Tr_Activity (");
    t += crlf("\tTr_Activity_Header (");
    t += crlf("\t\tRouteID ( " + route.toLatin1() + " )");
    t += crlf("\t\tName ( \"Activity " + QByteArray::number(number) + "\" )");
    t += crlf("\t\tDescription ( \"A generated activity\" )");
    t += crlf("\t)");
    t += crlf("\tTr_Activity_File (");
    // The player service is one of S0 to S(services - 1), chosen at random; traffic services may
    // repeat it.
    t += crlf("\t\tPlayer_Service_Definition ( S" + QByteArray::number(rng.bounded(services)) + " (");
    t += crlf("\t\t)");
    // bounded(1, 6) excludes 6: one to five traffic service lines.
    const int traffic = rng.bounded(1, 6);
    for (int i = 0; i < traffic; ++i)
        t += crlf("\t\t\tService_Definition ( S" + QByteArray::number(rng.bounded(services)) + " 3600");
    // The size the events pad to: 5 to 80 KB, e.g. 17 gives 17408 bytes.
    const int target = rng.bounded(5, 81) * 1024;
    // Zero to four loose consists, each of 5 to 60 units.
    const int looseCount = rng.bounded(0, 5);
    t += crlf("\t\tActivityObjects (");
    for (int l = 0; l < looseCount; ++l) {
        t += crlf("\t\t\tActivityObject (");
        t += crlf("\t\t\t\tObjectType ( WagonsList )");
        t += crlf("\t\t\t\tTrain_Config (");
        t += crlf("\t\t\t\t\tTrainCfg ( \"Loose consist\"");
        const int n = rng.bounded(5, 61);
        for (int u = 0; u < n; ++u) {
            // Each entry of units reads "folder|file|e" or "folder|file|w", as built in generate.
            const QString unit = units[rng.bounded(int(units.size()))];
            // About one unit in fifty gets an "x" appended to its file name: the missing units.
            const bool missing = rng.bounded(50) == 0;
            const QByteArray folder = unit.section(u'|', 0, 0).toLatin1();
            const QByteArray file = unit.section(u'|', 1, 1).toLatin1() + (missing ? "x" : "");
            const bool engine = unit.section(u'|', 2, 2) == QLatin1String("e");
            t += crlf("\t\t\t\t\t\tWagon (");
            // Engines are written as EngineData and wagons as WagonData, the file name before the
            // folder.
            t += crlf(QByteArray("\t\t\t\t\t\t\t") + (engine ? "EngineData" : "WagonData") + " ( " + file + " " + folder
                      + " )");
            t += crlf("\t\t\t\t\t\t\tUiD ( " + QByteArray::number(u) + " )");
            t += crlf("\t\t\t\t\t\t)");
        }
        t += crlf("\t\t\t\t\t)");
        t += crlf("\t\t\t\t)");
        t += crlf("\t\t\t\tDirection ( 1 )");
        t += crlf("\t\t\t)");
    }
    t += crlf("\t\t)");
    t += crlf("\t\tEvents (");
    int e = 0;
    // Events are appended until the text reaches target, so the last one can overshoot it; when
    // the loose consists have already passed target, no event is written.
    while (t.size() < target) {
        t += crlf("\t\t\tEventCategoryLocation (");
        t += crlf("\t\t\t\tID ( " + QByteArray::number(++e) + " )");
        t += crlf("\t\t\t\tName ( \"Event " + QByteArray::number(e) + "\" )");
        t += crlf("\t\t\t\tLocation ( -6120 14912 480.5 1023.7 30 )");
        t += crlf("\t\t\t\tOutcomes ( DisplayMessage ( \"Stop at the platform and wait for the signal\" ) )");
        t += crlf("\t\t\t)");
    }
    t += crlf("\t\t)");
    t += crlf("\t)");
    t += crlf(")");
    return t;
}

// Takes the text as Latin-1 and writes it through writeUnicodeText.
bool writeUnicode(const QString& path, const QByteArray& latin1)
{
    return writeUnicodeText(path, QString::fromLatin1(latin1));
}

// The generator makes the trainset, 200 engines, 500 wagons, 60 consists and one route, seeded
// with the activity count; the bench routes, services and activities are written beside it. When
// the generator fails the result has no folders and ok stays false.
Installation generate(int activities)
{
    Installation inst;
    inst.dir = std::make_unique<QTemporaryDir>();
    GeneratorOptions options;
    options.outDir = inst.dir->filePath(QStringLiteral("msts"));
    options.engines = 200;
    options.wagons = 500;
    options.consists = 60;
    options.routes = 1;
    options.activitiesPerRoute = 1;
    options.seed = quint32(activities);
    const GeneratorResult g = MstsGenerator().generate(options);
    if (!g.ok)
        return inst;
    inst.msts = g.mstsPath;
    inst.trainset = g.trainsetPath;
    inst.consists = g.consistsPath;
    QStringList units;
    // Each unit becomes "parent folder|base name|e or w", the form activityText reads back.
    for (const GeneratedUnit& u : g.engines + g.wagons) {
        const QFileInfo f(u.filePath);
        units << QFileInfo(f.absolutePath()).fileName() + u'|' + f.completeBaseName() + u'|'
                     + (u.isEngine ? QStringLiteral("e") : QStringLiteral("w"));
    }
    QStringList consistNames;
    for (const GeneratedConsist& c : g.consists)
        consistNames << c.name;
    // A second generator, seeded from the size as well, chooses the services, consists and
    // activity contents.
    QRandomGenerator rng(quint32(activities) * 7919u);
    const int perRoute = 10;
    const int services = 20;
    // Ten activities a route: 40 gives routes 0 to 3, 45 gives five, the last with five
    // activities, since the inner loop stops at the count.
    for (int r = 0; r * perRoute < activities; ++r) {
        // Route names are Bench followed by four zero-padded digits, e.g. Bench0007.
        const QString name = QStringLiteral("Bench%1").arg(r, 4, 10, QLatin1Char('0'));
        const QString route = g.routesPath + u'/' + name;
        QDir().mkpath(route + QStringLiteral("/ACTIVITIES"));
        QDir().mkpath(route + QStringLiteral("/SERVICES"));
        // The route file is named after its folder, which is how planFor's listing baseline finds
        // it.
        writeUnicode(route + u'/' + name + QStringLiteral(".trk"),
                     crlf(mstsHeaderLine(QLatin1Char('r')).toLatin1()) + "\r\nTr_RouteFile (\r\n\tRouteID ( " + name.toLatin1()
                         + " )\r\n\tName ( \"" + name.toLatin1() + "\" )\r\n)\r\n");
        for (int s = 0; s < services; ++s) {
            // One service in ten names NotInstalled instead of a generated consist, so its consist
            // lookup finds nothing.
            const QString consist = rng.bounded(10) == 0 ? QStringLiteral("NotInstalled")
                                                         : consistNames[rng.bounded(int(consistNames.size()))];
            writeUnicode(route + QStringLiteral("/SERVICES/S%1.srv").arg(s),
                         crlf(mstsHeaderLine(QLatin1Char('v')).toLatin1()) + "\r\nService_Definition (\r\n\tName ( S"
                             + QByteArray::number(s) + " )\r\n\tTrain_Config ( \"" + consist.toLatin1()
                             + "\" )\r\n\tPathID ( p )\r\n)\r\n");
        }
        for (int a = 0; a < perRoute && r * perRoute + a < activities; ++a)
            writeUnicode(route + QStringLiteral("/ACTIVITIES/a%1.act").arg(a),
                         activityText(rng, r * perRoute + a, name, units, services));
    }
    // ok is still false here; listRoutes decides it.
    inst.activities = activities;
    return inst;
}

// The routes as the browser lists them, with their activities listed once.
void listRoutes(Installation& inst)
{
    ScopedScriptedQuestions answers;
    RouteTable table;
    // The same browser scan that the listing operation times, run once here to fill the cached
    // routes.
    const RouteScan::Result scanned = RouteScan::scan(inst.msts, RouteScan::Variant::Browser, table);
    for (const RouteRecord& r : scanned.routes) {
        Route route;
        route.name = r.routeName;
        route.path = r.routePath;
        route.listed = ActivityListing::listActivities(r.routePath, route.table, r.routeName);
        inst.routes.push_back(std::move(route));
    }
    // A size that is not a number reaches here as generate(0), which writes no route, so ok stays
    // false and its benchmarks are skipped.
    inst.ok = !inst.routes.empty();
}

std::vector<std::unique_ptr<Installation>>& installations()
{
    // Built once, on the first call: main calls this both to register the benchmarks and to print
    // the ratios, so both loops see the same installations in the same order and the keys match.
    static std::vector<std::unique_ptr<Installation>> all = [] {
        std::vector<std::unique_ptr<Installation>> list;
        const QString existing = qEnvironmentVariable("VANTOREL_BENCH_MSTS");
        // An existing installation is only read: its trainset and consists folders are resolved
        // under it and its routes listed, and it returns before the pause below.
        if (!existing.isEmpty()) {
            auto inst = std::make_unique<Installation>();
            inst->label = QStringLiteral("existing");
            inst->msts = existing;
            inst->trainset = MstsPath::resolve(existing, QStringLiteral("TRAINS\\TRAINSET")).path;
            inst->consists = MstsPath::resolve(existing, QStringLiteral("TRAINS\\CONSISTS")).path;
            listRoutes(*inst);
            list.push_back(std::move(inst));
            return list;
        }
        QString sizes = qEnvironmentVariable("ACTS_BENCH_SIZES");
        if (sizes.isEmpty())
            sizes = QStringLiteral("40,400,2000");
        for (const QString& size : sizes.split(u',')) {
            auto inst = std::make_unique<Installation>(generate(size.toInt()));
            inst->label = size;
            listRoutes(*inst);
            list.push_back(std::move(inst));
        }
        // The resolver trusts a folder listing only once the folder has been left alone
        // for a moment; an installation in use was not written a second ago.
        QThread::msleep(2700);
        return list;
    }();
    return all;
}

// Reads and decodes a file line by line, as far as `until` lets it (every line when
// none): the baseline's one unit of work.
qint64 readDecode(const QString& path, const char* until = nullptr)
{
    // The program's split rule, with a line feed alone also ending a line.
    MstsLineReader::Options options = MstsLineReader::splitRule();
    options.lineFeedEndsLine = true;
    MstsLineReader reader(options);
    // A file that does not open counts 0 characters and is otherwise skipped.
    if (!reader.open(path))
        return 0;
    QString line;
    qint64 characters = 0;
    while (reader.next(line) == MstsLineReader::Next::Line) {
        characters += line.size();
        // The line that holds until is counted before reading stops; the match ignores case.
        if (until && line.contains(QLatin1String(until), Qt::CaseInsensitive))
            break;
    }
    return characters;
}

QString activityPath(const Route& route, const QString& file)
{
    return RouteText::findFile(ActivityListing::activitiesFolder(route.path), file);
}

// The service named on an activity line, and the consist its first Train_Config names.
QStringList servicesNamed(const QString& activity)
{
    QStringList names;
    // Every line is visited (the callback always returns true), so a service named twice is listed
    // twice: the baseline reads it once per naming.
    RouteText::forEachLine(activity, [&names](const QString& line) {
        if (line.contains(QLatin1String("PLAYER_SERVICE_DEFINITION"), Qt::CaseInsensitive))
            names << ActivityConsists::playerServiceName(line);
        else if (line.contains(QLatin1String("\tSERVICE_DEFINITION"), Qt::CaseInsensitive))
            names << ActivityConsists::trafficServiceName(line);
        return true;
    });
    return names;
}

QString consistOfService(const QString& service)
{
    QString consist;
    // Returning false ends the walk at the first TRAIN_CONFIG line; a service without one, or
    // whose line gives no name, yields an empty name.
    RouteText::forEachLine(service, [&consist](const QString& line) {
        if (!line.contains(QLatin1String("TRAIN_CONFIG"), Qt::CaseInsensitive))
            return true;
        consist = ActivityConsists::trafficConsistName(line).value_or(QString());
        return false;
    });
    return consist;
}

enum class Op { Loose, Tree, Listing, Consists };

const char* opName(Op op)
{
    switch (op) {
    case Op::Loose: return "loose_test";
    case Op::Tree: return "dependency_tree";
    case Op::Listing: return "browser_listing";
    case Op::Consists: return "activity_consists";
    }
    return "";
}

// The files each baseline reads, worked out once, outside the timing.
struct Plan {
    QStringList whole;    // read whole
    QStringList upToName; // read down to the first line holding NAME
};

// Works out, route by route, the files the baseline for op reads; it runs before the Stopwatch
// starts, so it is never timed.
Plan planFor(const Installation& inst, Op op)
{
    Plan plan;
    for (const Route& route : inst.routes) {
        const QString services = ActivityListing::servicesFolder(route.path);
        QStringList acts;
        for (const QString& file : route.listed.activityFiles)
            acts << activityPath(route, file);
        switch (op) {
        case Op::Loose:
            plan.whole += acts;
            break;
        case Op::Tree:
            plan.whole += acts;
            // Every service file of the route, plus the consist it names when it is found; a
            // NotInstalled service adds only itself.
            for (const QString& srv : RouteText::filesMatching(services, QStringLiteral("*.srv"))) {
                const QString path = MstsPath::join(services, srv);
                plan.whole << path;
                const QString con = RouteText::findFile(inst.consists, consistOfService(path) + QStringLiteral(".con"));
                if (!con.isEmpty())
                    plan.whole << con;
            }
            break;
        case Op::Listing:
            // The route file is read only down to its name line, as are the activities.
            plan.upToName << RouteText::findFile(route.path, QFileInfo(route.path).fileName() + QStringLiteral(".trk"));
            plan.upToName += acts;
            for (const QString& srv : RouteText::filesMatching(services, QStringLiteral("*.srv")))
                plan.whole << MstsPath::join(services, srv);
            break;
        case Op::Consists:
            // The first activity of the first route.
            if (!acts.isEmpty() && plan.whole.isEmpty()) {
                plan.whole << acts.first();
                for (const QString& s : servicesNamed(acts.first())) {
                    const QString srv = RouteText::findFile(services, s + QStringLiteral(".srv"));
                    if (srv.isEmpty())
                        continue;
                    plan.whole << srv;
                    const QString con = RouteText::findFile(inst.consists, consistOfService(srv) + QStringLiteral(".con"));
                    if (!con.isEmpty())
                        plan.whole << con;
                }
            }
            break;
        }
    }
    return plan;
}

// A sink that keeps nothing but a count of nodes and the keys seen: an empty key is always
// accepted, a key seen before is answered with false.
class NullSink : public DependencyScan::Sink {
public:
    bool addNode(const QString&, const QString& key, const QString&, DependencyScan::Icon) override
    {
        ++nodes;
        if (key.isEmpty())
            return true;
        if (keys.contains(key))
            return false;
        keys.insert(key);
        return true;
    }
    QSet<QString> keys;
    qint64 nodes = 0;
};

// E.g. "loose_test/400/baseline"; used both as the benchmark name and as the key into meanSeconds,
// so the report pairs each operation with its baseline.
std::string key(const Installation& inst, Op op, bool baseline)
{
    return std::string(opName(op)) + "/" + inst.label.toStdString() + (baseline ? "/baseline" : "");
}

void runBaseline(benchmark::State& st, Installation* inst, Op op)
{
    if (!inst->ok) {
        st.SkipWithError("no installation");
        return;
    }
    // Built before the Stopwatch, so the plan is outside the recorded mean.
    const Plan plan = planFor(*inst, op);
    qint64 characters = 0;
    Stopwatch watch(st, key(*inst, op, true));
    for (auto _ : st) {
        // Reset on each iteration, so the counter shows one pass, not the sum of all.
        characters = 0;
        for (const QString& path : plan.whole)
            characters += readDecode(path);
        for (const QString& path : plan.upToName)
            characters += readDecode(path, "NAME");
        benchmark::DoNotOptimize(characters);
    }
    st.counters["files"] = double(plan.whole.size() + plan.upToName.size());
    st.counters["characters"] = double(characters);
}

void runOperation(benchmark::State& st, Installation* inst, Op op)
{
    if (!inst->ok) {
        st.SkipWithError("no installation");
        return;
    }
    // Lives over every iteration; the record of the questions it was asked is cleared at the end
    // of each one.
    ScopedScriptedQuestions answers;
    qint64 count = 0;
    Stopwatch watch(st, key(*inst, op, false));
    for (auto _ : st) {
        count = 0;
        switch (op) {
        case Op::Loose:
            for (const Route& route : inst->routes) {
                LooseConsistTest::Run run{ActivityListing::activitiesFolder(route.path), inst->trainset, inst->msts, true};
                // The callback only counts its calls and returns a default WriteResult.
                LooseConsistTest::testActivities(route.listed.activityFiles, run, [&count](const QString&, int) {
                    ++count;
                    return WriteResult{};
                });
            }
            break;
        case Op::Tree: {
            // The route table is rebuilt inside the timing on every iteration, so the tree's time
            // includes getRoutes.
            RouteTable table;
            getRoutes(inst->msts, table);
            for (const Route& route : inst->routes) {
                NullSink sink;
                DependencyScan::scanOne({inst->msts, inst->consists, route.name, &table}, sink);
                // Nodes counted with repeats; each route gets a fresh sink, so keys are not shared
                // between routes.
                count += sink.nodes;
            }
            break;
        }
        case Op::Listing: {
            RouteTable table;
            // The listing scans the routes again inside the timing rather than using the cached
            // routes.
            const RouteScan::Result scanned = RouteScan::scan(inst->msts, RouteScan::Variant::Browser, table);
            for (const RouteRecord& r : scanned.routes) {
                ActivityTable activities;
                count += ActivityListing::listActivities(r.routePath, activities, r.routeName).activityNames.size();
            }
            break;
        }
        case Op::Consists: {
            // front() is safe: ok is true only when there is at least one route.
            const Route& route = inst->routes.front();
            if (route.listed.activityNames.isEmpty())
                break;
            const ActivityConsists::Listing listing =
                ActivityConsists::listConsists(route.listed.activityNames.first(), route.table,
                                               route.listed.filesListed - 1, route.path, inst->consists);
            // Found and missing consists are both counted as items.
            count += listing.consists.size() + listing.missing.size();
            break;
        }
        }
        // Keeps the record from growing over a long run.
        answers.script.asked.clear();
        benchmark::DoNotOptimize(count);
    }
    st.counters["items"] = double(count);
}

} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows; anything left over ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The first call generates and lists every installation here, before any benchmark runs, so
    // none of that is timed.
    for (auto& inst : installations()) {
        for (Op op : {Op::Loose, Op::Tree, Op::Listing, Op::Consists}) {
            Installation* i = inst.get();
            // The lambdas keep raw pointers; the static vector in installations() keeps each
            // Installation alive until the program ends.
            benchmark::RegisterBenchmark(key(*i, op, true).c_str(), [i, op](benchmark::State& st) { runBaseline(st, i, op); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(key(*i, op, false).c_str(), [i, op](benchmark::State& st) { runOperation(st, i, op); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    const auto& m = meanSeconds();
    std::printf("\nEach operation over its own read-and-decode baseline (one run; other work on the machine moves these):\n");
    // The largest ratio of operation to baseline counted as met, per operation.
    const std::map<Op, double> goals = {{Op::Loose, 5.0}, {Op::Tree, 5.0}, {Op::Listing, 2.0}, {Op::Consists, 3.0}};
    for (auto& inst : installations()) {
        for (Op op : {Op::Loose, Op::Tree, Op::Listing, Op::Consists}) {
            const auto base = m.find(key(*inst, op, true));
            const auto run = m.find(key(*inst, op, false));
            // A pair with no mean prints nothing: filtered out, skipped with an error before its
            // Stopwatch was made, or run zero iterations.
            if (base == m.end() || run == m.end() || base->second <= 0.0)
                continue;
            // E.g. 12 ms over a 3 ms baseline gives 4.00x, which meets the loose test's goal of 5.
            const double ratio = run->second / base->second;
            std::printf("%-20s %-9s %8.2f ms / %8.2f ms = %6.2fx  (goal <= %.0fx: %s)\n", opName(op),
                        qPrintable(inst->label), run->second * 1e3, base->second * 1e3, ratio, goals.at(op),
                        ratio <= goals.at(op) ? "met" : "NOT met");
        }
    }
    benchmark::Shutdown();
    return 0;
}
