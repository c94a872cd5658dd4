// A generated installation holding what broken and hostile ones hold: start-up's scan,
// the consist chooser and the tester all come through it, keeping the good files and
// never reading outside the MSTS folder.

#include "TesterFixture.h"

#include "catalogue/UnitScan.h"
#include "common/ProgramFolder.h"
#include "consist/ConsistChooser.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

// Upper-cases each entry's file name so that the sets compare without regard to case.
QSet<QString> fileNames(const UnitTable& table)
{
    QSet<QString> names;
    for (int i = 0; i < table.count(); ++i)
        names.insert(table.at(i).fileName.toUpper());
    return names;
}

// Reads every file under the Reports folder, subfolders included, as Latin-1 so that the marker
// text can be searched for in any report.
QString allReports()
{
    QString text;
    QDirIterator it(reportsFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(file.readAll());
    }
    return text;
}

} // namespace

using namespace ConsistChooser;

TEST(HostileInstallation, ScanChooserAndTesterComeThrough)
{
    QTemporaryDir home;
    QTemporaryDir top;
    ASSERT_TRUE(home.isValid() && top.isValid());
    qputenv("VANTOREL_HOME", home.path().toUtf8());
    // VANTOREL_HOME has to be set first, because the Reports folder is made inside that home.
    ASSERT_TRUE(ensureReportsFolder());
    MstsPath::clearCache();

    GeneratorOptions options;
    // The installation sits one level below the top folder, which leaves room beside it for a file
    // outside the MSTS folder.
    options.outDir = top.path() + QStringLiteral("/Msts");
    options.engines = 6;
    options.wagons = 8;
    options.consists = 4;
    options.routes = 0;
    options.seed = 11;
    options.hostileFiles = true;
    const GeneratorResult result = MstsGenerator().generate(options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Beside the MSTS folder, where the climbing reference aims: a line no report may
    // ever quote.
    {
        // The file holds UTF-16 text with a byte-order mark and carries the marker that the
        // findings and reports are later searched for.
        QFile outside(top.path() + QStringLiteral("/outside.sms"));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("\xFF\xFE" "O\0U\0T\0S\0I\0D\0E\0-\0S\0E\0C\0R\0E\0T\0\r\0\n\0", 32);
    }

    // Start-up: both lists get every good unit and nothing else.
    AppState state;
    state.paths.mstsPath = result.mstsPath;
    state.paths.trainsetPath = result.trainsetPath;
    state.paths.consistsPath = result.consistsPath;
    state.paths.soundPath = result.soundPath;
    // From here on, references are resolved within this root; the last step of the test clears it
    // to show the difference.
    MstsPath::setInstallationRoot(result.mstsPath);
    readEngineFiles(result.trainsetPath, state.engineTable);
    readWagonFiles(result.trainsetPath, state.wagonTable);
    QSet<QString> engines, wagons;
    for (const GeneratedUnit& u : result.engines)
        if (u.catalogued)
            engines.insert(QFileInfo(u.filePath).fileName().toUpper());
    for (const GeneratedUnit& u : result.wagons)
        if (u.catalogued)
            wagons.insert(QFileInfo(u.filePath).fileName().toUpper());
    // Three of the hostile units are still whole enough to be catalogued, so the scan must keep
    // them alongside the generated good ones.
    engines.insert(QStringLiteral("HOSTILEBIG.ENG"));
    wagons.insert(QStringLiteral("HOSTILECLIMB.WAG"));
    wagons.insert(QStringLiteral("HOSTILEDEEP.WAG"));
    EXPECT_EQ(fileNames(state.engineTable), engines);
    EXPECT_EQ(fileNames(state.wagonTable), wagons);

    // The chooser lists and previews the good consists; the others are unreadable.
    LoaderReading reading;
    reading.engines = &state.engineTable;
    reading.wagons = &state.wagonTable;
    reading.trainsetPath = result.trainsetPath;
    const FolderListing listing = readConsistFolder(result.consistsPath, reading);
    QSet<QString> listed;
    for (const ListEntry& e : listing.entries) {
        listed.insert(e.fileName);
        // Reading the description of each listed consist must finish; its result is not checked
        // here.
        readDescription(result.consistsPath + u'/' + e.fileName);
    }
    for (const GeneratedConsist& c : result.consists)
        EXPECT_TRUE(listed.contains(QFileInfo(c.filePath).fileName())) << qPrintable(c.filePath);
    // Each of these consists must be left off the list, be described as Unreadable and give no
    // wagon count.
    for (const char* hostile : {"fifo.con", "zero.con", "loop.con", "sparse.con"}) {
        EXPECT_FALSE(listed.contains(QString::fromLatin1(hostile))) << hostile;
        const DescriptionResult d = readDescription(result.consistsPath + u'/' + QString::fromLatin1(hostile));
        EXPECT_EQ(d.status, DescriptionStatus::Unreadable) << hostile;
        EXPECT_FALSE(countWagons(result.consistsPath + u'/' + QString::fromLatin1(hostile), reading).has_value())
            << hostile;
    }

    // The tester tests every unit and every consist, hostile names included.
    RecordingObserver observer;
    FileTester tester(state, &observer);
    tester.testCabViews = true;
    tester.testSoundFiles = true;
    QHash<QString, QStringList> tags;
    auto collect = [&](const QString& key) {
        for (const ReportedFinding& f : observer.findings) {
            tags[key].append(f.tag);
            // A message quoting the marker would mean that a reference was followed out of the
            // installation.
            EXPECT_FALSE(f.message.contains(QStringLiteral("OUTSIDE-SECRET"))) << qPrintable(key);
        }
        observer.findings.clear();
    };
    tester.testSection = QStringLiteral("eng");
    for (int i = 0; i < state.engineTable.count(); ++i) {
        tester.testThisEngine(i);
        collect(state.engineTable.at(i).fileName.toUpper());
    }
    tester.testSection = QStringLiteral("wag");
    for (int i = 0; i < state.wagonTable.count(); ++i) {
        tester.testThisWagon(i);
        collect(state.wagonTable.at(i).fileName.toUpper());
    }
    tester.testSection = QStringLiteral("con");
    // AllEntries with System also lists special entries such as a FIFO, so the consists that are
    // not regular files are still tested by name.
    for (const QString& name : QDir(result.consistsPath).entryList({QStringLiteral("*.con")}, QDir::AllEntries | QDir::System)) {
        tester.testThisConsist(name);
        collect(name.toUpper());
    }
    // The climbing and deep references are reported as missing sound definitions instead of being
    // followed.
    EXPECT_TRUE(tags.value(QStringLiteral("HOSTILECLIMB.WAG")).contains(QStringLiteral("[SOUND DEFINITION FILE]")));
    EXPECT_TRUE(tags.value(QStringLiteral("HOSTILEDEEP.WAG")).contains(QStringLiteral("[SOUND DEFINITION FILE]")));
    // Consist names that cannot be read as ordinary files come out as missing consist files.
    EXPECT_TRUE(tags.value(QStringLiteral("FIFO.CON")).contains(QStringLiteral("[CONSIST FILE MISSING]")));
    EXPECT_TRUE(tags.value(QStringLiteral("ZERO.CON")).contains(QStringLiteral("[CONSIST FILE MISSING]")));
    // The marker must not reach any report written during the run either.
    EXPECT_FALSE(allReports().contains(QStringLiteral("OUTSIDE-SECRET")));

    // Without the limit the climbing reference does reach the file beside the folder.
    MstsPath::setInstallationRoot(QString());
    const QString climber = result.trainsetPath + QStringLiteral("/HostileClimb");
    // With no root set, the parent steps leave the MSTS folder and find outside.sms, so the
    // earlier checks show the root limit at work.
    EXPECT_TRUE(MstsPath::resolve(climber, QStringLiteral("SOUND\\..\\..\\..\\..\\..\\outside.sms")).found());
    // There is no fixture TearDown here, so the variable is removed by hand.
    qunsetenv("VANTOREL_HOME");
}
