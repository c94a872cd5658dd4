/*
 * Runs MstsGenerator into temporary folders and checks the installation it writes against the
 * GeneratorResult it returns. The checks cover: byte-identical output for a repeated seed, the
 * requested unit counts and kinds, UTF-16 text files with the expected header apart from planted
 * 8-bit files, each planted fault lying where the result records it, consists and activities that
 * name only catalogued units, unit file sizes in realistic mode, the settings file from
 * writeDemoSettings, and refusal of an empty output folder. The helpers decode whole files or map
 * a tree's relative paths to bytes.
 */
#include "tools/mstsgen/MstsGenerator.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString decoded(const QString& path)
{
    // An unreadable file gives an empty string, so text checks on it fail.
    const ReadResult read = readWholeFile(path);
    return read.ok ? decodeUtf16Le(read.bytes) : QString();
}

QMap<QString, QByteArray> treeBytes(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the root, so trees written to different folders compare equal when
        // their files match.
        files.insert(QDir(root).relativeFilePath(path), readWholeFile(path).bytes);
    }
    return files;
}

GeneratorOptions smallOptions(const QString& out, quint32 seed = 7)
{
    GeneratorOptions options;
    options.outDir = out;
    options.engines = 40;
    options.wagons = 70;
    options.seed = seed;
    // Later tests count against these numbers: 6 consists, 3 activities per route, one
    // missing-consist fault per route.
    options.consists = 6;
    options.routes = 2;
    options.activitiesPerRoute = 3;
    return options;
}

bool resolves(const QString& nativePath)
{
    // Uses the program's own lookup, which finds files regardless of letter case, as the
    // mixed-case checks rely on.
    return MstsPath::resolvePath(nativePath).found();
}

} // namespace

TEST(MstsGenerator, SameSeedGivesSameBytesAndAnotherSeedDoesNot)
{
    QTemporaryDir dir;
    GeneratorOptions options = smallOptions(dir.filePath(QStringLiteral("a")));
    options.setAllFaults(true);
    // Faults and realistic padding are on, so planted faults and padding are also compared between
    // runs.
    options.realisticSize = true;
    const GeneratorResult first = MstsGenerator().generate(options);
    options.outDir = dir.filePath(QStringLiteral("b"));
    const GeneratorResult second = MstsGenerator().generate(options);
    options.outDir = dir.filePath(QStringLiteral("c"));
    options.seed = 8;
    const GeneratorResult other = MstsGenerator().generate(options);
    ASSERT_TRUE(first.ok && second.ok && other.ok) << qPrintable(first.error);

    const auto a = treeBytes(first.mstsPath);
    const auto b = treeBytes(second.mstsPath);
    // More than 300 files keeps two empty trees from passing as equal.
    EXPECT_GT(a.size(), 300);
    // File lists are compared first, then each file's bytes. A key missing from b yields an empty
    // array, which fails the check.
    EXPECT_EQ(a.keys(), b.keys());
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        EXPECT_TRUE(it.value() == b.value(it.key())) << qPrintable(it.key());
    // A different seed must change at least one file name or content.
    EXPECT_NE(a, treeBytes(other.mstsPath));
}

TEST(MstsGenerator, MakesTheRequestedUnitsAndEveryKind)
{
    QTemporaryDir dir;
    const GeneratorResult result = MstsGenerator().generate(smallOptions(dir.path()));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.engines.size(), 40);
    EXPECT_EQ(result.wagons.size(), 70);
    QSet<QString> types;
    bool ai = false, driveable = false;
    for (const GeneratedUnit& unit : result.engines) {
        types.insert(unit.expected.unitType.toUpper());
        (unit.expected.driveable ? driveable : ai) = true;
        EXPECT_TRUE(unit.filePath.endsWith(QLatin1String(".eng")));
    }
    for (const GeneratedUnit& unit : result.wagons)
        types.insert(unit.expected.unitType.toUpper());
    // Types are upper-cased first, so any letter case in the files passes.
    for (const char* type : {"STEAM", "DIESEL", "ELECTRIC", "FREIGHT", "CARRIAGE", "TENDER"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    EXPECT_TRUE(ai && driveable);
    // Every unit file lies in a direct sub-folder of TRAINSET, as the scan expects.
    for (const auto* list : {&result.engines, &result.wagons})
        for (const GeneratedUnit& unit : *list)
            EXPECT_EQ(QFileInfo(unit.expected.folderPath).absolutePath(), result.trainsetPath);
}

TEST(MstsGenerator, EveryTextFileIsMstsUnicodeExceptPlantedEightBitFiles)
{
    QTemporaryDir dir;
    GeneratorOptions options = smallOptions(dir.path());
    options.setAllFaults(true);
    const GeneratorResult result = MstsGenerator().generate(options);
    ASSERT_TRUE(result.ok);

    // Planted 8-bit files are collected so the loop below can check them the opposite way.
    QSet<QString> eightBit, stubs;
    for (const PlantedFault& fault : result.faults) {
        if (fault.fault == UnitFault::NonUnicode)
            eightBit.insert(fault.path);
        if (fault.fault == UnitFault::OpenRailsStub)
            stubs.insert(fault.path);
    }
    EXPECT_FALSE(eightBit.isEmpty());
    QSet<QString> suffixes;
    for (const QString& path : result.textFiles) {
        suffixes.insert(QFileInfo(path).suffix().toLower());
        const QByteArray bytes = readWholeFile(path).bytes;
        if (eightBit.contains(path)) {
            // 8-bit files carry no UTF-16 byte-order mark and fail the first-line test.
            EXPECT_FALSE(bytes.startsWith("\xFF\xFE")) << qPrintable(path);
            EXPECT_FALSE(unicodeFirstLineTest(path)) << qPrintable(path);
            continue;
        }
        // Every other file starts with the little-endian UTF-16 mark FF FE and has an even byte
        // count.
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << qPrintable(path);
        EXPECT_TRUE(unicodeFirstLineTest(path)) << qPrintable(path);
        EXPECT_EQ(bytes.size() % 2, 0) << qPrintable(path);
        const QString text = decodeUtf16Le(bytes);
        // Character 0 is the byte-order mark, so the header is looked for from index 1.
        EXPECT_TRUE(text.mid(1, 30).startsWith(QLatin1String("SIMISA@@@@@@@@@@JINX0"))) << qPrintable(path);
        // A line feed preceded by any character but a carriage return fails the check.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n")))) << "bare LF in " << qPrintable(path);
    }
    // Each listed suffix must appear at least once among the text files.
    for (const char* suffix : {"eng", "wag", "con", "trk", "act", "srv", "sms", "sd", "s", "cvf"})
        EXPECT_TRUE(suffixes.contains(QLatin1String(suffix))) << suffix;
    // The file-type letter follows the file kind.
    EXPECT_TRUE(decoded(result.routes[0].folderPath + QLatin1Char('/') + result.routes[0].trkFile)
                    .contains(QLatin1String("JINX0r0t______")));
    EXPECT_TRUE(decoded(result.consists[0].filePath).contains(QLatin1String("JINX0D0t______")));
    EXPECT_TRUE(decoded(result.routes[0].activities[0].filePath).contains(QLatin1String("JINX0a0t______")));
    EXPECT_TRUE(decoded(result.routes[0].services[0].filePath).contains(QLatin1String("JINX0v0t______")));
}

TEST(MstsGenerator, PlantedFaultsAreWhereTheResultSays)
{
    QTemporaryDir dir;
    GeneratorOptions options = smallOptions(dir.path(), 3);
    options.setAllFaults(true);
    // Every unit fault kind must then appear exactly twice.
    options.faultsPerKind = 2;
    const GeneratorResult result = MstsGenerator().generate(options);
    ASSERT_TRUE(result.ok);

    QMap<UnitFault, int> counts;
    for (const PlantedFault& fault : result.faults)
        ++counts[fault.fault];
    for (UnitFault kind : {UnitFault::NonUnicode, UnitFault::MissingMass, UnitFault::BadEngineType,
                           UnitFault::WagonNameMismatch, UnitFault::MissingShape, UnitFault::MissingCabView,
                           UnitFault::MissingSound, UnitFault::MixedCase, UnitFault::OpenRailsStub})
        EXPECT_EQ(counts.value(kind), 2) << qPrintable(unitFaultName(kind));
    EXPECT_EQ(counts.value(UnitFault::MissingConsist), 2); // one per route

    for (const auto* list : {&result.engines, &result.wagons}) {
        for (const GeneratedUnit& unit : *list) {
            // No unit carries more than one fault, so each check below sees at most one.
            ASSERT_LE(unit.faults.size(), 1);
            const QByteArray bytes = readWholeFile(unit.filePath).bytes;
            // 8-bit files are read as Latin-1 and all others as UTF-16.
            const QString text = unit.hasFault(UnitFault::NonUnicode) ? QString::fromLatin1(bytes) : decodeUtf16Le(bytes);
            const QString stem = QFileInfo(unit.filePath).completeBaseName();
            // A missing-mass fault means the tab-indented Mass line is absent.
            EXPECT_EQ(unit.hasFault(UnitFault::MissingMass), !text.contains(QLatin1String("\tMass ( ")));
            EXPECT_EQ(unit.hasFault(UnitFault::BadEngineType), text.contains(QLatin1String("Type ( Hybrid )")));
            // The Wagon line must name the file's stem, bare or quoted, ignoring case. Only the
            // name-mismatch fault breaks this.
            const bool wagonLineMatches = text.contains(QLatin1String("Wagon ( ") + stem + QLatin1String("\r\n"), Qt::CaseInsensitive)
                                          || text.contains(QLatin1String("Wagon ( \"") + stem + QLatin1String("\"\r\n"), Qt::CaseInsensitive);
            EXPECT_EQ(unit.hasFault(UnitFault::WagonNameMismatch), !wagonLineMatches) << qPrintable(unit.filePath);
            // Only 8-bit files and name mismatches keep a unit out of the catalogue.
            EXPECT_EQ(unit.catalogued, !unit.hasFault(UnitFault::NonUnicode) && !unit.hasFault(UnitFault::WagonNameMismatch));
            EXPECT_EQ(unit.hasFault(UnitFault::MissingShape), !resolves(unit.shapePath)) << qPrintable(unit.shapePath);
            if (!unit.soundPath.isEmpty()) {
                const QString name = QFileInfo(unit.soundPath).fileName();
                // A sound counts as found in the unit's own SOUND folder or in the shared sound
                // folder.
                const bool found = MstsPath::fileExists(unit.expected.folderPath + QLatin1String("/SOUND"), name)
                                   || MstsPath::fileExists(result.soundPath, name);
                EXPECT_EQ(unit.hasFault(UnitFault::MissingSound), !found) << qPrintable(unit.soundPath);
            }
            if (!unit.cabViewPath.isEmpty())
                EXPECT_EQ(unit.hasFault(UnitFault::MissingCabView), !resolves(unit.cabViewPath));
            // Mixed case: stored in another case than the Wagon line and the shape reference,
            // yet both are found without regard to case.
            const bool sameCase = QFileInfo(unit.filePath).fileName() == unit.expected.fileName;
            // The file name on disk differs from the recorded name exactly for mixed-case and
            // name-mismatch units.
            EXPECT_EQ(unit.hasFault(UnitFault::MixedCase) || unit.hasFault(UnitFault::WagonNameMismatch), !sameCase)
                << qPrintable(unit.filePath);
            if (unit.hasFault(UnitFault::MixedCase)) {
                // The shape does not exist under its exact name, yet it resolves, so only a
                // case-blind lookup finds it.
                EXPECT_FALSE(QFileInfo::exists(unit.shapePath));
                EXPECT_TRUE(resolves(unit.shapePath));
                EXPECT_TRUE(MstsPath::fileExists(unit.expected.folderPath, unit.expected.fileName));
            }
        }
    }
    for (const PlantedFault& fault : result.faults) {
        if (fault.fault == UnitFault::OpenRailsStub) {
            // Two folders below TRAINSET or deeper, headerless, pointing back at the unit.
            EXPECT_TRUE(QDir(result.trainsetPath).relativeFilePath(fault.path).count(QLatin1Char('/')) >= 2);
            const QString text = decoded(fault.path);
            // The text is the byte-order mark, a CRLF and an include of a path one folder up, with
            // no header, so the first-line test fails.
            EXPECT_TRUE(text.startsWith(QStringLiteral("\uFEFF\r\ninclude ( \"../")));
            EXPECT_FALSE(unicodeFirstLineTest(fault.path));
        }
        if (fault.fault == UnitFault::MissingConsist)
            EXPECT_TRUE(decoded(fault.path).contains(QLatin1String("Train_Config (")));
    }
    for (const GeneratedRoute& route : result.routes)
        for (const GeneratedService& service : route.services)
            EXPECT_EQ(service.consistInstalled,
                      MstsPath::fileExists(result.consistsPath, service.consistName + QLatin1String(".con")));
}

TEST(MstsGenerator, ConsistsAndLooseConsistsNameInstalledUnits)
{
    QTemporaryDir dir;
    const GeneratorResult result = MstsGenerator().generate(smallOptions(dir.path()));
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.consists.size(), 6);
    // A reference counts as installed when a catalogued unit with that file name lies in the named
    // folder.
    auto installed = [&](const ConsistUnitRef& ref) {
        const GeneratedUnit* unit = result.findUnit(ref.name + (ref.isEngine ? QLatin1String(".eng") : QLatin1String(".wag")));
        return unit && unit->catalogued && unit->expected.folderName == ref.folder;
    };
    for (const GeneratedConsist& consist : result.consists) {
        ASSERT_FALSE(consist.units.isEmpty());
        const QByteArray bytes = readWholeFile(consist.filePath).bytes;
        // UTF-16 stores ")" as that byte followed by 0, so these two bytes must end the file.
        EXPECT_TRUE(bytes.endsWith(QByteArray(")\0", 2))); // nothing after the last ")"
        const QString text = decodeUtf16Le(bytes);
        for (const ConsistUnitRef& ref : consist.units) {
            EXPECT_TRUE(installed(ref)) << qPrintable(ref.name);
            EXPECT_TRUE(text.contains(ref.name));
        }
    }
    int loose = 0;
    for (const GeneratedRoute& route : result.routes) {
        EXPECT_TRUE(MstsPath::fileExists(route.folderPath, route.trkFile));
        EXPECT_TRUE(decoded(route.folderPath + QLatin1Char('/') + route.trkFile)
                        .contains(QLatin1String("Name ( \"") + route.routeName + QLatin1String("\" )")));
        // smallOptions asks for three activities per route.
        EXPECT_EQ(route.activities.size(), 3);
        for (const GeneratedActivity& activity : route.activities) {
            const QString text = decoded(activity.filePath);
            EXPECT_TRUE(text.contains(QLatin1String("Player_Service_Definition ( ") + activity.playerService));
            for (const QString& traffic : activity.trafficServices)
                EXPECT_TRUE(text.contains(QLatin1String("\tService_Definition ( ") + traffic));
            // Each loose consist appears as one WagonsList and one Train_Config, so both counts
            // equal the number of loose consists.
            EXPECT_EQ(text.count(QLatin1String("WagonsList")), activity.looseConsists.size());
            EXPECT_EQ(text.count(QLatin1String("Train_Config (")), activity.looseConsists.size());
            for (const auto& units : activity.looseConsists) {
                ++loose;
                for (const ConsistUnitRef& ref : units)
                    EXPECT_TRUE(installed(ref));
            }
        }
    }
    // At least one loose consist must exist, so the unit checks above ran on something.
    EXPECT_GT(loose, 0);
}

TEST(MstsGenerator, RealisticUnitFilesAreTwentyToSixtyKilobytes)
{
    QTemporaryDir dir;
    GeneratorOptions options = smallOptions(dir.path());
    options.engines = 30;
    options.wagons = 30;
    options.realisticSize = true;
    options.setAllFaults(true);
    const GeneratorResult result = MstsGenerator().generate(options);
    ASSERT_TRUE(result.ok);
    for (const auto* list : {&result.engines, &result.wagons})
        for (const GeneratedUnit& unit : *list) {
            const qint64 size = QFileInfo(unit.filePath).size();
            // 8-bit faults are half the size of the same text in UTF-16.
            const qint64 min = unit.hasFault(UnitFault::NonUnicode) ? 10 * 1024 : 20 * 1024;
            const qint64 max = unit.hasFault(UnitFault::NonUnicode) ? 30 * 1024 : 60 * 1024;
            EXPECT_GE(size, min) << qPrintable(unit.filePath);
            EXPECT_LE(size, max) << qPrintable(unit.filePath);
        }
}

TEST(MstsGenerator, DemoSettingsPointAtTheInstallation)
{
    QTemporaryDir dir;
    const QString msts = dir.filePath(QStringLiteral("MSTS"));
    const QString program = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(MstsGenerator().generate(smallOptions(msts)).ok);
    // Writes settings.bin into the program folder, pointing at the generated tree.
    ASSERT_TRUE(writeDemoSettings(program, msts));

    SettingsRecord record;
    ASSERT_TRUE(readSettings(record, program + QLatin1String("/settings.bin")));
    // The file must be exactly one fixed-size record.
    EXPECT_EQ(QFileInfo(program + QLatin1String("/settings.bin")).size(), kSettingsRecordSize);
    PathVariables paths;
    paths.takeFrom(record);
    // Stored paths are absolute, built from the tree's root.
    const QString root = QDir(msts).absolutePath();
    EXPECT_EQ(paths.mstsPath, root);
    EXPECT_EQ(paths.consistsPath, root + QLatin1String("/TRAINS/CONSISTS"));
    EXPECT_EQ(paths.trainsetPath, root + QLatin1String("/TRAINS/TRAINSET"));
    EXPECT_EQ(paths.soundPath, root + QLatin1String("/SOUND"));
    EXPECT_EQ(paths.viewerPath, QLatin1String("NO"));
    EXPECT_EQ(paths.screenshotsPath, root + QLatin1String("/Screenshots"));
    EXPECT_TRUE(QFileInfo(paths.screenshotsPath).isDir());
    // An editor path is stored even when the caller gives none.
    EXPECT_FALSE(isNotSet(paths.editorPath));
    EXPECT_EQ(paths.engineFilter, QLatin1String("All"));
    EXPECT_EQ(paths.wagonFilter, QLatin1String("All"));
    // The stored TRAINSET path must be a folder that can be listed.
    EXPECT_TRUE(MstsPath::folderListable(paths.trainsetPath));

    // An editor of the caller's: stored as given, whatever this machine has.
    const QString editor = dir.filePath(QStringLiteral("bin/an editor"));
    ASSERT_TRUE(writeDemoSettings(program, msts, editor));
    ASSERT_TRUE(readSettings(record, program + QLatin1String("/settings.bin")));
    paths.takeFrom(record);
    EXPECT_EQ(paths.editorPath, editor);
    // Rewriting with an editor leaves the stored root unchanged.
    EXPECT_EQ(paths.mstsPath, root);
}

TEST(MstsGenerator, EmptyOutputFolderIsRefused)
{
    GeneratorOptions options;
    // Default options leave outDir empty, which must fail with an error message.
    const GeneratorResult result = MstsGenerator().generate(options);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}
