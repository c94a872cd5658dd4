/*
 * Builds a generated MSTS installation in a temporary folder and loads its catalogued engines and
 * wagons into the tables. It then runs every unit and consist through one FileTester and groups
 * the finding tags by upper-cased file name. SetUp must come first, since it points VANTOREL_HOME
 * at a fresh home whose Reports folder receives the reports. generate must come before
 * testEverything, which reads the tables and the consist list that generate fills. One test
 * expects a clean installation to give no tag and no report; the other plants missing shape,
 * cab-view and sound references and expects each on its own unit.
 */
#include "TesterFixture.h"

#include "tools/mstsgen/MstsGenerator.h"

#include <QFileInfo>
#include <QSet>

namespace {

class GeneratedInstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        ensureReportsFolder();
        // Cached path lookups from an earlier test would otherwise answer for this installation's
        // folders.
        MstsPath::clearCache();
    }
    void TearDown() override { qunsetenv("VANTOREL_HOME"); }

    void generate(bool faults)
    {
        GeneratorOptions options;
        options.outDir = out.path();
        options.engines = 30;
        options.wagons = 50;
        options.consists = 8;
        // A fixed seed gives the same units and the same planted faults on each run, so the counts
        // checked below stay stable.
        options.seed = 7;
        // One switch turns on both missing references and mixed-case names; mixed case alone must
        // still give no finding.
        options.missingReferencedFiles = faults;
        options.mixedCase = faults;
        result = MstsGenerator().generate(options);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        state.paths.trainsetPath = result.trainsetPath;
        state.paths.consistsPath = result.consistsPath;
        state.paths.soundPath = result.soundPath;
        auto fill = [](UnitTable& table, const QVector<GeneratedUnit>& units) {
            for (const GeneratedUnit& u : units) {
                // Units the generator left out of the catalogue never reach a table, so they are
                // never tested.
                if (!u.catalogued)
                    continue;
                table.add(u.tableEntry());
            }
        };
        fill(state.engineTable, result.engines);
        fill(state.wagonTable, result.wagons);
    }

    // Runs every checker on every unit and consist; returns the tags per unit file name.
    QHash<QString, QStringList> testEverything()
    {
        QHash<QString, QStringList> tags;
        FileTester tester(state, &observer);
        tester.testCabViews = true;
        tester.testSoundFiles = true;
        auto collect = [&](const QString& key) {
            for (const ReportedFinding& f : observer.findings)
                tags[key].append(f.tag);
            // Clearing after each unit keeps one unit's findings from being credited to the next
            // key.
            observer.findings.clear();
        };
        // The section chooses which report each finding is written to, so it is set again before
        // each loop.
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
        // Consists are tested by the file names in the generator's own list, since no table holds
        // them.
        for (const GeneratedConsist& c : result.consists) {
            const QString name = QFileInfo(c.filePath).fileName();
            tester.testThisConsist(name);
            collect(name.toUpper());
        }
        return tags;
    }

    QTemporaryDir home;
    QTemporaryDir out;
    AppState state;
    GeneratorResult result;
    RecordingObserver observer;
    ScopedScriptedQuestions answers;
};

QString dump(const QHash<QString, QStringList>& tags)
{
    QString s;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        s += it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", ")) + u'\n';
    return s;
}

TEST_F(GeneratedInstallationTest, CleanInstallationGivesNoFinding)
{
    generate(false);
    const QHash<QString, QStringList> tags = testEverything();
    EXPECT_TRUE(tags.isEmpty()) << dump(tags).toStdString();
    // Shapes, definitions, cab views, textures and sounds were all looked at.
    EXPECT_GT(observer.shapes.size(), 150);
    EXPECT_GT(observer.sounds.size(), 100);
    // No finding also means that no report file was created.
    EXPECT_TRUE(QDir(reportsFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(GeneratedInstallationTest, PlantedMissingFilesAreFound)
{
    generate(true);
    const QHash<QString, QStringList> tags = testEverything();
    int planted = 0;
    for (const QVector<GeneratedUnit>* units : {&result.engines, &result.wagons}) {
        for (const GeneratedUnit& u : *units) {
            if (!u.catalogued)
                continue;
            const QString key = QFileInfo(u.filePath).fileName().toUpper();
            const QStringList got = tags.value(key);
            // Engines and wagons report a missing shape under different tags, and both also raise
            // the definition-missing tag.
            const QString shapeTag = u.isEngine ? QStringLiteral("[Engine SHAPE FILE]") : QStringLiteral("[Wagon SHAPE FILE]");
            SCOPED_TRACE(key.toStdString() + " -> " + got.join(u',').toStdString());
            if (u.hasFault(UnitFault::MissingShape)) {
                ++planted;
                EXPECT_TRUE(got.contains(shapeTag));
                EXPECT_TRUE(got.contains(QStringLiteral("[SHAPE DEFINITION FILE MISSING]")));
            }
            if (u.hasFault(UnitFault::MissingCabView)) {
                ++planted;
                EXPECT_TRUE(got.contains(QStringLiteral("[CAB DEFINITION FILE]")));
            }
            if (u.hasFault(UnitFault::MissingSound)) {
                ++planted;
                EXPECT_TRUE(got.contains(QStringLiteral("[SOUND DEFINITION FILE]")));
            }
            // A unit with no fault, or with only mixed-case names, must come through with no tag,
            // so file lookup has to ignore case.
            if (u.faults.isEmpty() || (u.faults.size() == 1 && u.hasFault(UnitFault::MixedCase)))
                EXPECT_TRUE(got.isEmpty());
        }
    }
    // More than three planted faults shows that this seed really planted some, so the checks above
    // did not pass for want of cases.
    EXPECT_GT(planted, 3);
    // Either shape report proves that the missing-shape findings were written to disk and not only
    // counted.
    EXPECT_TRUE(QFile::exists(reportsFolder() + QStringLiteral("/EngShapes.txt"))
                || QFile::exists(reportsFolder() + QStringLiteral("/WagShapes.txt")));
}

} // namespace
