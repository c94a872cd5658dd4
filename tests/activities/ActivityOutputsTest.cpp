/*
 * Runs the route scan, the activity listing, the consists listing, the loose-consist test and the
 * dependency tree over whole installations, and turns everything they report into one text. A
 * SHA-256 digest of that text must match a fixed value. DumpSink turns each tree node into a line.
 * dump() walks every scanned route in order and appends the messages after each step, so each
 * message appears where it was raised. plantWayOut adds links and parent-folder climbs that lead
 * out of the installation. A second test checks that the cached InstalledFiles look-up answers as
 * each single look-up does. MstsPath::clearCache is called whenever files change, so earlier
 * look-ups do not carry over.
 */
#include "RouteFixture.h"

#include "activities/ActivityConsists.h"
#include "activities/ActivityListing.h"
#include "activities/DependencyScan.h"
#include "activities/LooseConsistTest.h"
#include "activities/RouteScan.h"
#include "activities/RouteText.h"
#include "common/MstsPath.h"

#include <QCryptographicHash>
#include <QDirIterator>

// What the browser, the loose-consist test and the dependency tree give on whole
// installations, written out as one text per installation and held against the
// digest of the text the same test wrote when these outputs were last known good.
// A change to how files are found or read must leave every byte of it alone. Set
// VANTOREL_OUTPUTS_DUMP to a folder to get the texts themselves for a comparison.
namespace {

// Each node becomes one "node parent|key|text|icon" line. A non-empty key that was already added
// is refused with false and writes nothing. Empty keys are never checked for repeats, so adding
// key "k" twice gives one line, while an empty key added twice gives two.
class DumpSink : public DependencyScan::Sink {
public:
    explicit DumpSink(QString& out) : m_out(out) {}
    bool addNode(const QString& parentKey, const QString& key, const QString& text, DependencyScan::Icon icon) override
    {
        if (!key.isEmpty() && m_keys.contains(key))
            return false;
        if (!key.isEmpty())
            m_keys.insert(key);
        // The three-string arg fills %1 to %3, and the chained arg fills %4 with the icon as a
        // number.
        m_out += QStringLiteral("node %1|%2|%3|%4\n").arg(parentKey, key, text).arg(int(icon));
        return true;
    }
    void scrollLastIntoView() override { m_out += QStringLiteral("scroll\n"); }
    void showRouteName(const QString& name) override { m_out += QStringLiteral("label ") + name + u'\n'; }

private:
    // The sink writes into the caller's string by reference, so it must not outlive that string.
    // dump() keeps it inside the loop that owns out.
    QString& m_out;
    QSet<QString> m_keys;
};

class ActivityOutputsTest : public RouteFixture {
public:
    // Clearing the path cache keeps look-ups from an earlier test out of this one.
    void SetUp() override { MstsPath::clearCache(); }

    // Every route as the browser lists it, each activity's consists, the loose test of
    // each activity alone and of all of them, and the dependency tree of each route.
    QString dump(const QString& msts, const QString& trainset, const QString& consists)
    {
        QString out;
        // Appending the collected messages and then clearing them ties each message to the step
        // that raised it, and keeps any message from being written twice.
        auto takeMessages = [&] {
            for (const QString& m : messages())
                out += QStringLiteral("message ") + m + u'\n';
            m_questions.script.asked.clear();
        };
        RouteTable routes;
        const RouteScan::Result scanned = RouteScan::scan(msts, RouteScan::Variant::Browser, routes);
        takeMessages();
        for (const RouteRecord& route : scanned.routes) {
            out += QStringLiteral("route ") + route.routeName + u'\n';
            ActivityTable table;
            const ActivityListing::Result listed = ActivityListing::listActivities(route.routePath, table, route.routeName);
            takeMessages();
            for (const QString& name : listed.activityNames) {
                out += QStringLiteral("activity ") + name + u'\n';
                const ActivityConsists::Listing listing =
                    ActivityConsists::listConsists(name, table, listed.filesListed - 1, route.routePath, consists);
                for (const ActivityConsists::ConsistLine& line : listing.consists)
                    out += QStringLiteral("con ") + line.text + u'\n';
                for (const QString& missing : listing.missing)
                    out += QStringLiteral("miss ") + missing + u'\n';
                out += QStringLiteral("loose %1 complete %2\n").arg(listing.looseCount).arg(listing.complete);
                takeMessages();
            }
            // The same Run serves first for each activity alone and then, with allActivities set,
            // for all of them together.
            LooseConsistTest::Run run{ActivityListing::activitiesFolder(route.routePath), trainset, msts, false};
            // The writer records each entry's type and text, and returns a default WriteResult for
            // every entry.
            const auto writer = [&out](const QString& msg, int type) {
                out += QStringLiteral("entry %1\n").arg(type) + msg + u'\n';
                return WriteResult{};
            };
            for (const QString& file : listed.activityFiles) {
                out += QStringLiteral("loose test ") + file + u'\n';
                LooseConsistTest::testActivities({file}, run, writer);
            }
            run.allActivities = true;
            out += QStringLiteral("loose test all\n");
            const LooseConsistTest::Result all = LooseConsistTest::testActivities(listed.activityFiles, run, writer);
            out += QStringLiteral("found %1 unreadable %2\n").arg(all.foundProblem).arg(all.activityUnreadable);

            DumpSink sink(out);
            DependencyScan::Input input{msts, consists, route.routeName, &routes};
            // The result of scanOne is written as a number, so that a change in the tree's outcome
            // also changes the digest.
            out += QStringLiteral("tree %1\n").arg(int(DependencyScan::scanOne(input, sink)));
            takeMessages();
        }
        // The installation path is replaced last, so that paths in messages and entries too leave
        // the temporary folder's name out of the digest.
        out.replace(msts, QStringLiteral("<MSTS>"));
        return out;
    }

    // When VANTOREL_OUTPUTS_DUMP is set, the text is written to that folder before the checks.
    // Requiring more than ten lines makes a nearly empty dump fail on its own, not only through
    // the digest.
    void expectDigest(const QString& what, const QString& text, const char* digest)
    {
        const QByteArray bytes = text.toUtf8();
        if (const QByteArray folder = qgetenv("VANTOREL_OUTPUTS_DUMP"); !folder.isEmpty()) {
            QFile file(QString::fromLocal8Bit(folder) + u'/' + what + QStringLiteral(".txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        EXPECT_GT(bytes.count('\n'), 10) << qPrintable(what);
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), QByteArray(digest))
            << qPrintable(what);
    }

    // Links and climbs a reference may take out of the installation, beside a unit
    // folder that is there.
    void plantWayOut(const GeneratorResult& generated, const QString& outside)
    {
        // The folder outside/Far holds far.wag, a one-byte file outside the installation.
        QDir().mkpath(outside + QStringLiteral("/Far"));
        QFile far(outside + QStringLiteral("/Far/far.wag"));
        ASSERT_TRUE(far.open(QIODevice::WriteOnly));
        far.write("x");
        far.close();
        // LinkedOut is a folder link from the trainset to outside/Far. outlink.wag links to
        // far.wag from the first wagon's folder. inlink.wag links to that wagon file itself.
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Far"), generated.trainsetPath + QStringLiteral("/LinkedOut")));
        const GeneratedUnit& any = generated.wagons.first();
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Far/far.wag"),
                                QFileInfo(any.filePath).absolutePath() + QStringLiteral("/outlink.wag")));
        ASSERT_TRUE(QFile::link(any.filePath, QFileInfo(any.filePath).absolutePath() + QStringLiteral("/inlink.wag")));
        const QString unitFolder = QFileInfo(QFileInfo(any.filePath).absolutePath()).fileName();
        const GeneratedRoute& route = generated.routes.first();
        // The activity uses CRLF line ends. Its loose consist reaches these files through the link
        // folder, through climbs of one to three levels, through "." and through case-changed or
        // quoted folder names.
        writeRawAt(route.folderPath + QStringLiteral("/ACTIVITIES/zz_ways.act"),
                   "Tr_Activity (\r\n\tTr_Activity_Header (\r\n\t\tName ( \"Ways out\" )\r\n\t)\r\n"
                   "\tTrain_Config (\r\n\tTrainCfg ( \"Loose consist\"\r\n"
                   "\t\tWagonData ( far LinkedOut )\r\n"
                   "\t\tWagonData ( inlink ..\\..\\TRAINSET\\" + unitFolder.toUtf8() + " )\r\n"
                   "\t\tWagonData ( far ..\\..\\..\\outside\\Far )\r\n"
                   "\t\tWagonData ( outlink " + unitFolder.toUtf8() + " )\r\n"
                   "\t\tWagonData ( inlink " + unitFolder.toUtf8() + " )\r\n"
                   "\t\tEngineData ( inlink ..\\" + unitFolder.toUtf8() + " )\r\n"
                   "\t\tWagonData ( inlink " + unitFolder.toUpper().toUtf8() + "\\.\\ )\r\n"
                   "\t\tWagonData ( \"" + QFileInfo(any.filePath).completeBaseName().toUtf8() + "\" \""
                       + unitFolder.toLower().toUtf8() + "\" )\r\n"
                   "\t)\r\n)\r\n");
    }
    // Unlike the fixture's writers, this one takes a full path, because the generated
    // installations live in their own temporary folders.
    void writeRawAt(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Each installation gives its generator settings and the digest that its dump must match.
struct Installation {
    const char* what;
    std::function<void(GeneratorOptions&)> options;
    const char* digest;
};

TEST_F(ActivityOutputsTest, GeneratedInstallationsGiveTheSameOutputsAsBefore)
{
    const Installation installations[] = {
        {"faults",
         [](GeneratorOptions& o) {
             o.seed = 7;
             o.engines = 30;
             o.wagons = 60;
             o.consists = 14;
             o.routes = 3;
             o.activitiesPerRoute = 6;
             o.looseConsistFaults = true;
             o.routeNameCaseDiffers = true;
             o.missingReferencedFiles = true;
             o.mixedCase = true;
         },
         "523c8d8efbee6b88e38ee307a36e56b5ab2ecc89db8a5423be9bccbdc92e3b52"},
        {"copied folder case",
         [](GeneratorOptions& o) {
             o.seed = 11;
             o.routes = 2;
             o.activitiesPerRoute = 5;
             o.looseConsistFaults = true;
             o.copiedFolderCase = true;
         },
         "b8364caf33ca71eb185116421897664b782f6fb7b08dac1485d4d342715c8bef"},
    };
    // Each installation is generated in its own temporary folder. The options are applied after
    // outDir is set. The cache is cleared after the links are planted, so the dump sees them.
    for (const Installation& installation : installations) {
        SCOPED_TRACE(installation.what);
        QTemporaryDir dir;
        GeneratorOptions options;
        options.outDir = dir.filePath(QStringLiteral("msts"));
        installation.options(options);
        const GeneratorResult generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);
        plantWayOut(generated, dir.filePath(QStringLiteral("outside")));
        MstsPath::clearCache();
        expectDigest(QString::fromLatin1(installation.what),
                     dump(generated.mstsPath, generated.trainsetPath, generated.consistsPath), installation.digest);
    }
}

// The run's look-up of each distinct reference gives what the look-up of each
// reference on its own gives, links and climbs out of the installation included, also
// after the files changed between two runs.
TEST_F(ActivityOutputsTest, OneLookUpPerReferenceGivesWhatEachLookUpGives)
{
    QTemporaryDir dir;
    GeneratorOptions options;
    options.outDir = dir.filePath(QStringLiteral("msts"));
    options.seed = 3;
    options.looseConsistFaults = true;
    options.mixedCase = true;
    const GeneratorResult generated = MstsGenerator().generate(options);
    ASSERT_TRUE(generated.ok);
    plantWayOut(generated, dir.filePath(QStringLiteral("outside")));
    QStringList references;
    // Each unit is referenced three ways: as written, with its folder in lower case and its file
    // name in upper case, and through a climb back into TRAINSET.
    for (const GeneratedUnit& unit : generated.engines + generated.wagons) {
        const QString folder = QFileInfo(QFileInfo(unit.filePath).absolutePath()).fileName();
        const QString name = QFileInfo(unit.filePath).fileName();
        references << folder + u'\\' + name << folder.toLower() + u'\\' + name.toUpper()
                   << QStringLiteral("..\\TRAINSET\\") + folder + u'\\' + name;
    }
    const QString unitFolder = QFileInfo(QFileInfo(generated.wagons.first().filePath).absolutePath()).fileName();
    // These references add the link and climb routes out of the installation, a "." step, a
    // leading backslash, a missing file, an empty reference and a climb that ends on a folder.
    references << QStringLiteral("LinkedOut\\far.wag") << QStringLiteral("..\\..\\..\\outside\\Far\\far.wag")
               << unitFolder + QStringLiteral("\\outlink.wag") << unitFolder + QStringLiteral("\\inlink.wag")
               << unitFolder + QStringLiteral("\\.\\inlink.wag") << QStringLiteral("\\") + unitFolder + QStringLiteral("\\inlink.wag")
               << QStringLiteral("nowhere\\x.wag") << QString() << QStringLiteral("..\\..");
    // Two folders whose names differ only in case, the file in the second; a folder
    // named like a unit file; a unit in two spellings.
    QDir(generated.trainsetPath).mkpath(QStringLiteral("Twin/dir.wag"));
    QDir(generated.trainsetPath).mkpath(QStringLiteral("TWIN"));
    for (const char* file : {"TWIN/t.wag", "Twin/Two.wag", "Twin/two.WAG"}) {
        QFile f(generated.trainsetPath + u'/' + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file is filled with as many bytes as its path string has characters, for example 10
        // for "TWIN/t.wag" and 12 for "Twin/Two.wag", so the lengths tell the files apart.
        f.write(QByteArray(int(qstrlen(file)), 'x'));
    }
    references << QStringLiteral("Twin\\t.wag") << QStringLiteral("TWIN\\t.WAG") << QStringLiteral("twin\\T.wag")
               << QStringLiteral("Twin\\dir.wag") << QStringLiteral("Twin\\TWO.wag") << QStringLiteral("Twin\\two.WAG");
    // The second round builds a new InstalledFiles after the files have changed, so it checks that
    // answers from before the change are not reused.
    for (int round = 0; round < 2; ++round) {
        RouteText::InstalledFiles installed(generated.mstsPath, generated.trainsetPath);
        int present = 0;
        for (const QString& reference : references) {
            const qint64 each = RouteText::installedFileLength(generated.mstsPath, generated.trainsetPath, reference);
            // Asking twice checks the repeated, cached answer as well as the first one.
            EXPECT_EQ(installed.length(reference), each) << qPrintable(reference);
            EXPECT_EQ(installed.length(reference), each) << qPrintable(reference);
            present += each > 0;
        }
        // At least one reference must find a file that is not empty, so that matching answers of
        // zero alone cannot pass.
        EXPECT_GT(present, 0);
        // Between the runs a unit is emptied and the way out points inside.
        QFile emptied(generated.wagons.first().filePath);
        // Truncating the wagon to zero bytes changes its reported length for the next round.
        ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
        emptied.close();
        QFile::remove(generated.trainsetPath + QStringLiteral("/LinkedOut"));
        ASSERT_TRUE(QFile::link(QFileInfo(generated.wagons.first().filePath).absolutePath(),
                                generated.trainsetPath + QStringLiteral("/LinkedOut")));
        // Clearing the cache lets the next round's single look-ups see the emptied file and the
        // moved link.
        MstsPath::clearCache();
    }
}

TEST_F(ActivityOutputsTest, CorpusRoutesGiveTheSameOutputsAsBefore)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    // The test is skipped unless the corpus folder exists.
    if (!QFileInfo(corpus + QStringLiteral("/amtrak115+ORTS-Activity")).isDir())
        GTEST_SKIP() << "corpus not present";
    // The routes that hold activities or services, with the consists and units that
    // came with them, in one installation.
    const auto copyFolder = [this](const QString& from, const QString& to) {
        // Files are copied recursively and keep their paths relative to the source folder. When
        // two sources give the same target, the file copied first stays.
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = path(to + u'/' + QDir(from).relativeFilePath(file));
            if (QFileInfo::exists(target))
                continue; // the first copy of a shared name stays
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(file, target)) << qPrintable(file);
        }
    };
    const QString reda = corpus + QStringLiteral("/MarekNowosad+Open-Rails-Reda-Hel_ver1");
    const QString amtrak = corpus + QStringLiteral("/amtrak115+ORTS-Activity");
    const QString dk24 = corpus + QStringLiteral("/pgroenbaek+openrails-route-dk24");
    QDir().mkpath(path(QStringLiteral("ROUTES/Reda-Hel_ver1")));
    // The route's .trk file is copied into its route folder next to the ACTIVITIES and SERVICES
    // that are copied after it.
    ASSERT_TRUE(QFile::copy(reda + QStringLiteral("/Reda-Hel_ver1.trk"), path(QStringLiteral("ROUTES/Reda-Hel_ver1/Reda-Hel_ver1.trk"))));
    copyFolder(reda + QStringLiteral("/ACTIVITIES"), QStringLiteral("ROUTES/Reda-Hel_ver1/ACTIVITIES"));
    copyFolder(reda + QStringLiteral("/SERVICES"), QStringLiteral("ROUTES/Reda-Hel_ver1/SERVICES"));
    copyFolder(reda + QStringLiteral("/Consists"), QStringLiteral("TRAINS/CONSISTS"));
    copyFolder(amtrak + QStringLiteral("/ROUTE/atsfrp3"), QStringLiteral("ROUTES/atsfrp3"));
    // The route gets a .trk with a Name line, written through the fixture.
    writeRoute(QStringLiteral("atsfrp3"), QStringLiteral("Name ( \"ATSF Raton Pass\" )"));
    copyFolder(amtrak + QStringLiteral("/TRAINS"), QStringLiteral("TRAINS"));
    copyFolder(dk24 + QStringLiteral("/ROUTES"), QStringLiteral("ROUTES"));
    copyFolder(dk24 + QStringLiteral("/TRAINS"), QStringLiteral("TRAINS"));
    // The cache is cleared after all the copying, so the dump looks at the finished installation.
    MstsPath::clearCache();
    // The dependency tree knows loose consists by their "Train_Config (" lines: one in
    // "Amtrak #3.act", twelve in C-YCCH.act, whatever their authors named them.
    expectDigest(QStringLiteral("corpus"),
                 dump(root(), path(QStringLiteral("TRAINS/TRAINSET")), path(QStringLiteral("TRAINS/CONSISTS"))), "4665f19bec9a24d0500f2d6af87a79b8f018be97e58cd4f8dfbff38cca52dea4");
}

} // namespace
