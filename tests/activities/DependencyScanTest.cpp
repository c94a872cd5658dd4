/*
 * Checks DependencyScan in two ways: readUnitReference turns one reference line into a name, a
 * folder and a file name, and scanOne walks one route's activity and service files and reports a
 * tree of nodes to a Sink. RecordingSink keeps every reported node in a list. It refuses a
 * repeated key or an unknown parent, and counts yields and stop tests so a test can end a scan at
 * a chosen point. The assertions read the keys as R for the root, A1 for the route, B<n> for loose
 * consists in activity order and C<n> for service files in order, with units beneath them. The
 * fixture writes files into a temporary installation, and two tests copy a corpus route when it is
 * present.
 */
#include "LooseFixture.h"
#include "RouteFixture.h"

#include "activities/DependencyScan.h"
#include "activities/RouteScan.h"
#include "common/MstsText.h"

#include <QDirIterator>
#include <QMap>

#include <numeric>

namespace {

using namespace DependencyScan;

TEST(UnitReferenceRule, NamesAndFoldersBareOrQuoted)
{
    struct Case {
        const char* line;
        const char* name;
        const char* folder;
    };
    // Each line has a keyword, then "(", then a name and an optional folder, each bare or quoted.
    // Leading tabs are allowed.
    const Case cases[] = {
        {"\t\t\tWagonData ( ATSF_74902 \"Santa Fe Ga-152 Weathered\" )", "ATSF_74902", "Santa Fe Ga-152 Weathered"},
        {"\t\t\tEngineData ( dash9 DASH9 )", "dash9", "DASH9"},
        {"EngineData ( \"Name A\" \"Folder B\" )", "Name A", "Folder B"},
        // The name alone: the folder is named like the unit.
        {"WagonData ( alone )", "alone", "alone"},
        // A service's consist: the name part only counts, blanks inside quotes included.
        {"\tTrain_Config ( \"h-badv \" )", "h-badv ", "h-badv "},
        {"\tTrain_Config ( c-ycmc1 )", "c-ycmc1", "c-ycmc1"},
        {"\tTrain_Config ( \"southwest chief alt plus\" )", "southwest chief alt plus", "southwest chief alt plus"},
    };
    // fileName is always the name plus the extension passed in. For Train_Config lines that
    // extension is still ".wag" here, because that is what the call supplies.
    for (const Case& c : cases) {
        const std::optional<UnitReference> ref = readUnitReference(QString::fromLatin1(c.line), QStringLiteral(".wag"));
        ASSERT_TRUE(ref) << c.line;
        EXPECT_EQ(ref->name, QString::fromLatin1(c.name)) << c.line;
        EXPECT_EQ(ref->folder, QString::fromLatin1(c.folder)) << c.line;
        EXPECT_EQ(ref->fileName, QString::fromLatin1(c.name) + QStringLiteral(".wag"));
    }
    // These lines are rejected: one with no "(", one with no blank between "(" and the value, one
    // with an unclosed quote, and one with no ")" after the folder.
    for (const char* unreadable : {"WagonData no parenthesis", "WagonData (x)", "WagonData ( \"never closed", "WagonData ( a b"})
        EXPECT_FALSE(readUnitReference(QString::fromLatin1(unreadable), QStringLiteral(".wag"))) << unreadable;
}

// One reported node: its parent key, its own key (which may be empty), its text, its icon as an
// int, and whether scrollLastIntoView came while it was the last node.
struct Node {
    QString parent;
    QString key;
    QString text;
    int icon = 0;
    bool scrolled = false;
};

class RecordingSink : public Sink {
public:
    // Refuses a non-empty key that is already present, and a parent key not added yet. An empty
    // parent key is always accepted as top level, and empty keys are never checked for repeats.
    bool addNode(const QString& parentKey, const QString& key, const QString& text, Icon icon) override
    {
        if (!key.isEmpty()) {
            for (const Node& n : nodes)
                if (n.key == key)
                    return false;
        }
        bool parentThere = parentKey.isEmpty();
        for (const Node& n : nodes)
            parentThere = parentThere || n.key == parentKey;
        if (!parentThere)
            return false;
        nodes.append({parentKey, key, text, int(icon), false});
        return true;
    }
    // Marks only the most recent node, so scrolled shows which nodes the scan brought into view
    // right after adding them.
    void scrollLastIntoView() override
    {
        if (!nodes.isEmpty())
            nodes.last().scrolled = true;
    }
    void showRouteName(const QString& name) override { routeName = name; }
    // Returns false once yields reaches abandonAfter, and 0 means never. With abandonAfter 1, the
    // first call makes yields 1 and returns false.
    bool yieldBeforeLine() override
    {
        ++yields;
        return !abandonAfter || yields < abandonAfter;
    }
    // Returns true from call stopAfterTests + 1 onward, and 0 never stops. With 1, the first test
    // answers false and the second answers true.
    bool stopRequested() override
    {
        ++stopTests;
        return stopAfterTests && stopTests > stopAfterTests;
    }
    // Children come back in the order they were added, which is the order the scan reported them.
    QList<Node> children(const QString& key) const
    {
        QList<Node> list;
        for (const Node& n : nodes)
            if (n.parent == key)
                list.append(n);
        return list;
    }
    QStringList texts(const QString& key) const
    {
        QStringList list;
        for (const Node& n : children(key))
            list.append(n.text);
        return list;
    }

    QList<Node> nodes;
    QString routeName;
    int yields = 0;
    int abandonAfter = 0;
    int stopTests = 0;
    int stopAfterTests = 0;
};

class DependencyScanTest : public RouteFixture {
public:
    // Each test starts with an empty TRAINS/TRAINSET folder for unit files.
    void SetUp() override { makeFolder(QStringLiteral("TRAINS/TRAINSET")); }
    // The route table is read afresh from the installation on each call, so files written after an
    // earlier scan are seen.
    Outcome scan(RecordingSink& sink, const QString& routeName = QStringLiteral("Main"))
    {
        RouteTable table;
        getRoutes(root(), table);
        Input input{root(), path(QStringLiteral("TRAINS/CONSISTS")), routeName, &table};
        return scanOne(input, sink);
    }
    // Unit files get one byte by default, because an empty unit file counts as missing (see
    // empty.wag below).
    void unit(const QString& relative, const QByteArray& bytes = "x") { writeRaw(QStringLiteral("TRAINS/TRAINSET/") + relative, bytes); }
    void service(const QString& file, const QStringList& lines) { writeMsts(QStringLiteral("ROUTES/Main/SERVICES/") + file, lines); }
    // The corpus's amtrak installation, its ROUTE folder as ROUTES; false when absent.
    bool copyAmtrakCorpus()
    {
        const QString amtrak = QStringLiteral(VANTOREL_CORPUS_DIR) + QStringLiteral("/amtrak115+ORTS-Activity");
        if (!QFileInfo(amtrak).isDir())
            return false;
        QDirIterator it(amtrak, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(amtrak).relativeFilePath(file);
            QString target = relative;
            // mid(6) drops the six characters of "ROUTE/", moving the route under ROUTES.
            if (relative.startsWith(QLatin1String("ROUTE/")))
                target = QStringLiteral("ROUTES/") + relative.mid(6);
            QDir().mkpath(QFileInfo(path(target)).absolutePath());
            EXPECT_TRUE(QFile::copy(file, path(target)));
            // Every copied file gets owner read and write permission, so a test can rewrite an
            // activity afterwards.
            QFile::setPermissions(path(target), QFile::ReadOwner | QFile::WriteOwner);
        }
        // The corpus route has no route file, so one is written whose name matches scan(sink,
        // "atsfrp3").
        writeRoute(QStringLiteral("atsfrp3"), QStringLiteral("Name ( atsfrp3 )"));
        return true;
    }
};

TEST_F(DependencyScanTest, LooseConsistsOfActivitiesAndTheirUnits)
{
    writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( Main )"));
    // here.wag and loco.ENG exist with content, and empty.wag exists with no bytes.
    unit(QStringLiteral("F/here.wag"));
    unit(QStringLiteral("F/empty.wag"), QByteArray());
    unit(QStringLiteral("LOCOS/loco.ENG"));
    writeMsts(QStringLiteral("ROUTES/Main/ACTIVITIES/a.act"),
              {QStringLiteral("\tRouteID ( Main )"), QStringLiteral("\tName ( \"Yard \"job\"\" )"),
               QStringLiteral("\tDescription ( \"Couple to the loose consist in the yard.\" )"), // words: none
               QStringLiteral("\t\tWagonData ( before F )"), // before the first loose consist: nothing
               // Loose consists are known by what they are, whatever their authors named them.
               QStringLiteral("\t\tTrain_Config ("), QStringLiteral("\t\t\tTrainCfg ( \"Yard Coal-gon-string\""),
               QStringLiteral("\t\tEngineData ( loco locos )"),
               QStringLiteral("\t\tWagonData ( here F )"), QStringLiteral("\t\twagondata ( lower F )"),
               QStringLiteral("\t\tTrain_Config ("),
               QStringLiteral("\t\t\tName ( \"C-YCMC2 Second section York Canyon - McCook\" )"),
               QStringLiteral("\t\tWagonData ( gone F )"), QStringLiteral("\t\tWagonData ( empty F )")});
    writeRaw(QStringLiteral("ROUTES/Main/ACTIVITIES/b.act"), QByteArray()); // empty: skipped
    // Named like one, but no loose consist: a service and the activity's own name.
    writeMsts(QStringLiteral("ROUTES/Main/ACTIVITIES/c.act"),
              {QStringLiteral("\tRouteID ( Main )"), QStringLiteral("\tName ( \"Loose consist practice\" )"),
               QStringLiteral("\tPlayer_Service_Definition ( \"Loose consist\""),
               QStringLiteral("\t\tName ( \"LOOSE CONSIST.\" )")});
    makeFolder(QStringLiteral("ROUTES/Main/SERVICES"));
    RecordingSink sink;
    EXPECT_EQ(scan(sink), Outcome::Complete);
    ASSERT_GE(sink.nodes.size(), 2);
    // Node 0 is the root R. Node 1 is the route A1, with the route icon and scrolled into view,
    // and its name goes to showRouteName.
    EXPECT_EQ(sink.nodes[0].key, QStringLiteral("R"));
    EXPECT_EQ(sink.nodes[0].text, QStringLiteral("ROUTE"));
    EXPECT_EQ(sink.nodes[1].key, QStringLiteral("A1"));
    EXPECT_EQ(sink.nodes[1].icon, RouteIcon);
    EXPECT_TRUE(sink.nodes[1].scrolled);
    EXPECT_EQ(sink.routeName, QStringLiteral("Main"));
    // Only a.act contributes: its two Train_Config lines give B1 and B2. Both are labelled with
    // the activity's name, not the TrainCfg or Name values inside them.
    const QList<Node> loose = sink.children(QStringLiteral("A1"));
    ASSERT_EQ(loose.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loose[i].key, QStringLiteral("B%1").arg(i + 1));
        EXPECT_EQ(loose[i].text, QStringLiteral("Yard  job")); // quotes become blanks
        EXPECT_EQ(loose[i].icon, LooseConsistIcon);
    }
    // loco.ENG is found and listed as loco.eng. The lower-case wagondata line is not read, so
    // lower.wag never appears.
    EXPECT_EQ(sink.texts(QStringLiteral("B1")), QStringList({QStringLiteral("loco.eng"), QStringLiteral("here.wag")}));
    EXPECT_EQ(sink.texts(QStringLiteral("B2")), QStringList({QStringLiteral("gone.wag"), QStringLiteral("empty.wag")}));
    for (const Node& n : sink.children(QStringLiteral("B1"))) {
        EXPECT_EQ(n.icon, PresentUnitIcon);
        EXPECT_FALSE(n.scrolled);
    }
    // gone.wag has no file and empty.wag has no bytes, so both are missing and both are scrolled
    // into view.
    for (const Node& n : sink.children(QStringLiteral("B2"))) {
        EXPECT_EQ(n.icon, MissingUnitIcon);
        EXPECT_TRUE(n.scrolled);
    }
    EXPECT_TRUE(messages().isEmpty());
}

// A service's consist is read by the name part of the reference rule alone: what
// follows the name (no folder, a ")" on the next line) does not matter.
TEST_F(DependencyScanTest, ServiceConsistLinesAreReadByTheirNamePart)
{
    writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( Main )"));
    makeFolder(QStringLiteral("ROUTES/Main/ACTIVITIES"));
    writeMsts(QStringLiteral("TRAINS/CONSISTS/Coal.con"), {QStringLiteral("Train ("), QStringLiteral(")")});
    service(QStringLiteral("a.srv"), {QStringLiteral("\tTrain_Config ( Coal 1"), QStringLiteral("\t)")});
    service(QStringLiteral("b.srv"), {QStringLiteral("\tTrain_Config ( \"Coal\" 1 2")});
    service(QStringLiteral("c.srv"), {QStringLiteral("\tTrain_Config ( Coal")}); // no blank after the name: unreadable
    // a.srv and b.srv each give a Coal.con node under A1. c.srv gives one error message and no
    // node.
    RecordingSink sink;
    EXPECT_EQ(scan(sink), Outcome::Complete);
    EXPECT_EQ(sink.texts(QStringLiteral("A1")), QStringList({QStringLiteral("Coal.con"), QStringLiteral("Coal.con")}));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The service c.srv contains an error.")});
}

TEST_F(DependencyScanTest, KeywordsFollowedByTabsReadAsWithBlanks)
{
    // Tabs, or blanks and tabs, between each keyword and its "(", in the activity, the
    // service and its consist; a keyword with nothing before its "(" still counts for none.
    writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( Main )"));
    unit(QStringLiteral("F/here.wag"));
    unit(QStringLiteral("LOCOS/loco.eng"));
    writeMsts(QStringLiteral("ROUTES/Main/ACTIVITIES/a.act"),
              {QStringLiteral("\tRouteID\t( Main )"), QStringLiteral("\tName ( \"Tabbed\" )"),
               QStringLiteral("\t\tTrain_Config\t("), QStringLiteral("\t\t\tEngineData\t( loco LOCOS )"),
               QStringLiteral("\t\t\tWagonData \t\t( here F )"), QStringLiteral("\t\t\tWagonData( close F )"),
               QStringLiteral("\t\tTrain_Config \t(")});
    writeMsts(QStringLiteral("TRAINS/CONSISTS/Tabbed.con"),
              {QStringLiteral("Train ("), QStringLiteral("\t\t\tEngineData\t( loco LOCOS )"),
               QStringLiteral("\t\t\tWagonData\t\t( here F )"), QStringLiteral("\t\t\tWagonData( close F )")});
    service(QStringLiteral("s.srv"), {QStringLiteral("\tTrain_Config\t( Tabbed )")});
    RecordingSink sink;
    EXPECT_EQ(scan(sink), Outcome::Complete);
    // B1 and B2 come from a.act's two Train_Config lines, and C1 from s.srv. The WagonData line
    // with "(" right after the keyword is skipped in both the activity and the consist.
    const QList<Node> nodes = sink.children(QStringLiteral("A1"));
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0].key, QStringLiteral("B1"));
    EXPECT_EQ(nodes[0].text, QStringLiteral("Tabbed"));
    EXPECT_EQ(nodes[1].key, QStringLiteral("B2"));
    EXPECT_EQ(nodes[2].key, QStringLiteral("C1"));
    EXPECT_EQ(nodes[2].text, QStringLiteral("Tabbed.con"));
    EXPECT_EQ(nodes[2].icon, ServiceConsistIcon);
    for (const QString key : {QStringLiteral("B1"), QStringLiteral("C1")}) {
        EXPECT_EQ(sink.texts(key), QStringList({QStringLiteral("loco.eng"), QStringLiteral("here.wag")})) << key.toStdString();
        for (const Node& n : sink.children(key))
            EXPECT_EQ(n.icon, PresentUnitIcon) << n.text.toStdString();
    }
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(DependencyScanTest, ServiceConsistsCountEveryServiceFile)
{
    writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( Main )"));
    makeFolder(QStringLiteral("ROUTES/Main/ACTIVITIES"));
    unit(QStringLiteral("F/w.wag"));
    writeMsts(QStringLiteral("TRAINS/CONSISTS/Shared.con"),
              {QStringLiteral("Train ("), QStringLiteral("\tEngineData ( nowhere F )"), QStringLiteral("\tWagonData ( w F )")});
    writeRaw(QStringLiteral("ROUTES/Main/SERVICES/a.srv"), QByteArray());                    // C1: empty
    service(QStringLiteral("b.srv"), {QStringLiteral("Name ( b )")});                        // C2: no consist line
    service(QStringLiteral("c.srv"), {QStringLiteral("\tTrain_Config ( Lost )")});           // C3: missing consist
    service(QStringLiteral("d.srv"), {QStringLiteral("\tTrain_Config ( \"shared\" )")});     // C4: other letter case
    service(QStringLiteral("e.srv"), {QStringLiteral("\tTrain_Config ( Shared )")});         // C5: the same consist
    service(QStringLiteral("f.srv"), {QStringLiteral("\tTrain_Config ( ..\\..\\x )")});      // C6: never leaves CONSISTS
    RecordingSink sink;
    EXPECT_EQ(scan(sink), Outcome::Complete);
    // The empty a.srv and the consist-less b.srv still use up C1 and C2, so keys follow file
    // order, not the number of nodes shown.
    const QList<Node> consists = sink.children(QStringLiteral("A1"));
    ASSERT_EQ(consists.size(), 4);
    EXPECT_EQ(consists[0].key, QStringLiteral("C3"));
    EXPECT_EQ(consists[0].text, QStringLiteral("Lost.con"));
    EXPECT_EQ(consists[0].icon, MissingConsistIcon);
    EXPECT_TRUE(consists[0].scrolled);
    EXPECT_EQ(consists[1].key, QStringLiteral("C4"));
    EXPECT_EQ(consists[1].text, QStringLiteral("shared.con"));
    EXPECT_EQ(consists[1].icon, ServiceConsistIcon);
    EXPECT_EQ(consists[2].key, QStringLiteral("C5"));
    EXPECT_EQ(consists[3].key, QStringLiteral("C6"));
    EXPECT_EQ(consists[3].icon, MissingConsistIcon);
    // d.srv and e.srv both resolve to Shared.con despite the letter case. Its engine "nowhere" has
    // no file, and w.wag does.
    for (const QString key : {QStringLiteral("C4"), QStringLiteral("C5")}) {
        const QList<Node> units = sink.children(key);
        ASSERT_EQ(units.size(), 2);
        EXPECT_EQ(units[0].text, QStringLiteral("nowhere.eng"));
        EXPECT_EQ(units[0].icon, MissingUnitIcon);
        EXPECT_EQ(units[1].text, QStringLiteral("w.wag"));
        EXPECT_EQ(units[1].icon, PresentUnitIcon);
    }
}

TEST_F(DependencyScanTest, FailuresAndStops)
{
    // No installation: the root alone. No ROUTES: the root and a message.
    RecordingSink empty;
    // With an empty installation path, the scan returns NoMstsPath after adding only the root
    // node.
    Input none{QString(), QString(), QStringLiteral("x"), nullptr};
    EXPECT_EQ(scanOne(none, empty), Outcome::NoMstsPath);
    EXPECT_EQ(empty.nodes.size(), 1);
    RecordingSink noRoutes;
    RouteTable noTable;
    Input nowhere{root(), path(QStringLiteral("TRAINS/CONSISTS")), QStringLiteral("Main"), &noTable};
    EXPECT_EQ(scanOne(nowhere, noRoutes), Outcome::NoRoutesFolder);
    EXPECT_EQ(noRoutes.nodes.size(), 1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The folder \"ROUTES\" does not exist or cannot be read from!")});

    writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( Main )"));
    // In a.act, WagonData (x) is unreadable, so the line after it is never read. b.act holds a
    // loose consist with no units.
    writeMsts(QStringLiteral("ROUTES/Main/ACTIVITIES/a.act"),
              {QStringLiteral("Train_Config ("), QStringLiteral("WagonData (x)"), QStringLiteral("WagonData ( never reached )")});
    writeMsts(QStringLiteral("ROUTES/Main/ACTIVITIES/b.act"), {QStringLiteral("Train_Config (")});
    service(QStringLiteral("s.srv"), {QStringLiteral("Train_Config (x)")});
    m_questions.script.asked.clear();
    RecordingSink broken;
    EXPECT_EQ(scan(broken), Outcome::Complete);
    // Each broken file gives one message, and the first question asked has the title Critical
    // error.
    EXPECT_EQ(messages(), QStringList({QStringLiteral("The activity a.act contains an error."),
                                       QStringLiteral("The service s.srv contains an error.")}));
    EXPECT_EQ(m_questions.script.asked.first().title, QStringLiteral("Critical error"));
    // Two nodes stand under the route, and B1 has no units.
    EXPECT_EQ(broken.children(QStringLiteral("A1")).size(), 2); // b.act still read
    EXPECT_TRUE(broken.children(QStringLiteral("B1")).isEmpty());

    // Stop is seen before the next file; the nodes added so far stay.
    RecordingSink stopped;
    // With stopAfterTests 1, the second stop test answers true, and one node under the route
    // remains.
    stopped.stopAfterTests = 1;
    EXPECT_EQ(scan(stopped), Outcome::Stopped);
    EXPECT_EQ(stopped.children(QStringLiteral("A1")).size(), 1);

    // A window going away ends the scan at once.
    RecordingSink abandoned;
    // With abandonAfter 1, the first yield ends the scan with Abandoned, leaving only the root and
    // route nodes.
    abandoned.abandonAfter = 1;
    EXPECT_EQ(scan(abandoned), Outcome::Abandoned);
    EXPECT_EQ(abandoned.nodes.size(), 2);
}

TEST_F(DependencyScanTest, GeneratedLooseConsistsAndServices)
{
    QTemporaryDir dir;
    GeneratorOptions options;
    options.outDir = dir.path();
    options.engines = 8;
    options.wagons = 16;
    options.consists = 6;
    options.routes = 2;
    options.activitiesPerRoute = 6;
    options.looseConsistFaults = true;
    options.missingReferencedFiles = true;
    const GeneratorResult generated = MstsGenerator().generate(options);
    ASSERT_TRUE(generated.ok);
    RouteTable table;
    getRoutes(generated.mstsPath, table);
    for (const GeneratedRoute& route : generated.routes) {
        RecordingSink sink;
        Input input{generated.mstsPath, generated.consistsPath, route.routeName, &table};
        ASSERT_EQ(scanOne(input, sink), Outcome::Complete);
        int n = 0;
        QStringList activityFiles;
        for (const GeneratedActivity& activity : route.activities)
            activityFiles.append(activity.fileName);
        // Activities are sorted by file name without regard to case, matching the order in which
        // the scan numbers loose consists.
        QVector<const GeneratedActivity*> byName;
        for (const GeneratedActivity& activity : route.activities)
            byName.append(&activity);
        std::sort(byName.begin(), byName.end(), [](auto* a, auto* b) {
            return a->fileName.compare(b->fileName, Qt::CaseInsensitive) < 0;
        });
        for (const GeneratedActivity* activity : byName) {
            for (const QVector<ConsistUnitRef>& loose : activity->looseConsists) {
                // n runs across all activities of the route, so B keys continue from one activity
                // to the next.
                const QString key = QStringLiteral("B") + QString::number(++n);
                const QList<Node> units = sink.children(key);
                ASSERT_EQ(units.size(), loose.size()) << qPrintable(key);
                for (int u = 0; u < loose.size(); ++u) {
                    EXPECT_EQ(units[u].text, loose[u].name + (loose[u].isEngine ? QStringLiteral(".eng") : QStringLiteral(".wag")));
                    EXPECT_EQ(units[u].icon, loose[u].installed ? PresentUnitIcon : MissingUnitIcon);
                }
            }
        }
        // The route holds one node per loose consist and one per service.
        EXPECT_EQ(sink.children(QStringLiteral("A1")).size(), n + route.services.size());
        QVector<const GeneratedService*> services;
        for (const GeneratedService& service : route.services)
            services.append(&service);
        // Services are sorted by file name without regard to case, giving the order of C1, C2 and
        // so on.
        std::sort(services.begin(), services.end(), [](auto* a, auto* b) {
            return QFileInfo(a->filePath).fileName().compare(QFileInfo(b->filePath).fileName(), Qt::CaseInsensitive) < 0;
        });
        for (int j = 0; j < services.size(); ++j) {
            const QString key = QStringLiteral("C") + QString::number(j + 1);
            const auto nodes = sink.children(QStringLiteral("A1"));
            const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const Node& x) { return x.key == key; });
            ASSERT_NE(it, nodes.end()) << qPrintable(key);
            EXPECT_EQ(it->text, services[j]->consistName + QStringLiteral(".con"));
            EXPECT_EQ(it->icon, services[j]->consistInstalled ? ServiceConsistIcon : MissingConsistIcon);
        }
    }
}

// The amtrak route of the corpus, in an installation assembled from it.
TEST_F(DependencyScanTest, CorpusAmtrakRoute)
{
    if (!copyAmtrakCorpus())
        GTEST_SKIP() << "corpus not present";
    RecordingSink sink;
    EXPECT_EQ(scan(sink, QStringLiteral("atsfrp3")), Outcome::Complete);
    EXPECT_TRUE(messages().isEmpty()) << qPrintable(messages().join(u'\n'));

    // "Amtrak #3.act" comes first with one loose consist, named after its train;
    // C-YCCH.act holds twelve, the last named "Yard Coal-gon-string" with its 25 wagons.
    const QList<Node> loose = sink.children(QStringLiteral("A1"));
    QStringList looseNames;
    QVector<int> unitCounts;
    for (const Node& x : loose) {
        // Service nodes, keyed C, are skipped here; only loose consists are counted.
        if (!x.key.startsWith(u'B'))
            continue;
        EXPECT_EQ(x.key, QStringLiteral("B") + QString::number(looseNames.size() + 1));
        EXPECT_EQ(x.icon, LooseConsistIcon);
        looseNames.append(x.text);
        unitCounts.append(int(sink.children(x.key).size()));
    }
    // Thirteen loose consists are expected: one from the first activity file and twelve from
    // C-YCCH.act.
    ASSERT_EQ(looseNames.size(), 13);
    EXPECT_EQ(looseNames.first(), QStringLiteral("Amtrak #3 1995"));
    for (int n = 2; n <= 13; ++n)
        EXPECT_EQ(looseNames[n - 1], QStringLiteral("C-YCCH Detroit Edison York Canyon Coal")) << n;
    EXPECT_GT(unitCounts.first(), 0);
    EXPECT_EQ(unitCounts.last(), 25);
    // The sum starts after index 0, so it covers only the twelve C-YCCH loose consists.
    EXPECT_EQ(std::accumulate(unitCounts.begin() + 1, unitCounts.end(), 0), 252);
    for (const int count : unitCounts)
        EXPECT_GT(count, 0);

    // Five services, one consist each, all installed.
    QStringList serviceConsists;
    // C1 to C5 are looked up in key order. Two services share the southwest chief consist.
    for (int j = 1; j <= 5; ++j) {
        for (const Node& n : sink.children(QStringLiteral("A1")))
            if (n.key == QStringLiteral("C") + QString::number(j)) {
                serviceConsists.append(n.text);
                EXPECT_EQ(n.icon, ServiceConsistIcon);
            }
    }
    EXPECT_EQ(serviceConsists, QStringList({QStringLiteral("southwest chief alt plus.con"),
                                            QStringLiteral("southwest chief alt plus.con"), QStringLiteral("c-ycmc1.con"),
                                            QStringLiteral("h-badv .con"), QStringLiteral("h-balj .con")}));

    // Units whose files are there stay closed; only missing ones are opened into view.
    int presentIcons = 0;
    // Every node is checked, so the rule holds in every loose consist and service consist.
    for (const Node& n : sink.nodes) {
        presentIcons += n.icon == PresentUnitIcon ? 1 : 0;
        if (n.icon == PresentUnitIcon)
            EXPECT_FALSE(n.scrolled);
        if (n.icon == MissingUnitIcon)
            EXPECT_TRUE(n.scrolled);
    }
    EXPECT_GT(presentIcons, 0);
}

// The amtrak route with the references of its first activity spread by runs of blanks
// and tabs, after their "(" too: the tree is the one the activity gives as written.
TEST_F(DependencyScanTest, CorpusReferencesAmongRunsOfBlanksAndTabs)
{
    if (!copyAmtrakCorpus())
        GTEST_SKIP() << "corpus not present";
    RecordingSink asWritten;
    ASSERT_EQ(scan(asWritten, QStringLiteral("atsfrp3")), Outcome::Complete);

    // The activity is decoded from UTF-16 LE, spread by withSpreadValues, and written back through
    // makeUnicode. The sample line checks that the spreading took effect.
    const QString activity = path(QStringLiteral("ROUTES/atsfrp3/ACTIVITIES/Amtrak #3.act"));
    QFile file(activity);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = withSpreadValues(decodeUtf16Le(file.readAll()));
    file.close();
    ASSERT_TRUE(text.contains(QStringLiteral("WagonData (  ATSF_74912   \"Santa Fe Ga-152\" \t )")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(makeUnicode(text));
    file.close();

    RecordingSink spread;
    ASSERT_EQ(scan(spread, QStringLiteral("atsfrp3")), Outcome::Complete);
    EXPECT_TRUE(messages().isEmpty()) << qPrintable(messages().join(u'\n'));
    const QList<Node> units = spread.children(QStringLiteral("B1"));
    // B1 is the first activity's loose consist. After the respacing it still holds 51 units, each
    // being one of two wagon files.
    ASSERT_EQ(units.size(), 51);
    for (const Node& n : units) {
        EXPECT_TRUE(n.text == QStringLiteral("ATSF_74912.wag") || n.text == QStringLiteral("ATSF_74902.wag"))
            << n.text.toStdString();
        EXPECT_EQ(n.icon, PresentUnitIcon) << n.text.toStdString();
    }
    // The whole tree must match the scan of the unaltered files, node by node, in both text and
    // icon.
    ASSERT_EQ(spread.nodes.size(), asWritten.nodes.size());
    for (qsizetype i = 0; i < spread.nodes.size(); ++i) {
        EXPECT_EQ(spread.nodes[i].text, asWritten.nodes[i].text) << i;
        EXPECT_EQ(spread.nodes[i].icon, asWritten.nodes[i].icon) << i;
    }
}

} // namespace
