/*
 * Writes generated engine and wagon files and reads each one back through readEngineFile or
 * readWagonFile. Each record read is compared field by field with the record the generator
 * expected. The first test runs full generator passes with every fault kind planted, once at
 * realistic size and once not. The second writes one engine and one wagon from hand-built specs to
 * pin particular parsing rules.
 */
#include "tools/mstsgen/MstsGenerator.h"

#include "catalogue/UnitScan.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void expectSameUnit(const UnitRecord& read, const UnitRecord& expected, const QString& where)
{
    // The location is converted once so every failing check can print it.
    const QByteArray w = where.toUtf8();
    EXPECT_EQ(read.folderPath, expected.folderPath) << w.constData();
    EXPECT_EQ(read.folderName, expected.folderName) << w.constData();
    EXPECT_EQ(read.fileName, expected.fileName) << w.constData();
    EXPECT_EQ(read.displayName, expected.displayName) << w.constData();
    EXPECT_EQ(read.unitType, expected.unitType) << w.constData();
    EXPECT_EQ(read.frontCoupler, expected.frontCoupler) << w.constData();
    EXPECT_EQ(read.rearCoupler, expected.rearCoupler) << w.constData();
    // Mass and length are floats and are compared within a few units in the last place, not
    // exactly.
    EXPECT_FLOAT_EQ(read.mass, expected.mass) << w.constData();
    EXPECT_FLOAT_EQ(read.length, expected.length) << w.constData();
    EXPECT_EQ(read.maxPower, expected.maxPower) << w.constData();
    EXPECT_EQ(read.shapeFile, expected.shapeFile) << w.constData();
    EXPECT_EQ(read.driveable, expected.driveable) << w.constData();
}

void checkAll(const GeneratorResult& result)
{
    for (const auto* list : {&result.engines, &result.wagons}) {
        for (const GeneratedUnit& unit : *list) {
            const QFileInfo info(unit.filePath);
            // The unit's kind picks the reader, and the path is split because the readers take the
            // file name and folder apart.
            const UnitFileOutcome outcome = unit.isEngine
                                                ? readEngineFile(info.fileName(), info.absolutePath())
                                                : readWagonFile(info.fileName(), info.absolutePath());
            // A unit is added exactly when the generator marked it catalogued.
            EXPECT_EQ(outcome.added, unit.catalogued) << qPrintable(unit.filePath);
            // Missing shape, cab view or sound and mixed case leave the file itself readable, so
            // it reports no blocks. Any other planted fault must report at least one.
            if (unit.faults.isEmpty() || unit.hasFault(UnitFault::MissingShape)
                || unit.hasFault(UnitFault::MissingCabView) || unit.hasFault(UnitFault::MissingSound)
                || unit.hasFault(UnitFault::MixedCase))
                EXPECT_TRUE(outcome.blocks.isEmpty()) << qPrintable(unit.filePath) << " "
                                                      << qPrintable(outcome.blocks.join(QLatin1Char('|')));
            else
                EXPECT_FALSE(outcome.blocks.isEmpty()) << qPrintable(unit.filePath);
            // Values are compared only when both sides agree the unit is catalogued, since a
            // disagreement is already reported above.
            if (outcome.added && unit.catalogued)
                expectSameUnit(outcome.unit, unit.expected, unit.filePath);
        }
    }
}

} // namespace

TEST(GeneratedUnitsParse, EveryUnitReadsWithTheExpectedValues)
{
    for (bool realistic : {false, true}) {
        QTemporaryDir dir;
        GeneratorOptions options;
        options.outDir = dir.path();
        options.engines = 60;
        options.wagons = 90;
        // Each pass uses its own seed, so the two passes produce different units.
        options.seed = realistic ? 11 : 12;
        options.realisticSize = realistic;
        // Planting every fault kind makes the readers meet each kind.
        options.setAllFaults(true);
        const GeneratorResult result = MstsGenerator().generate(options);
        ASSERT_TRUE(result.ok);
        checkAll(result);
    }
}

TEST(GeneratedUnitsParse, OneFileFixturesReadAsTheirSpec)
{
    QTemporaryDir dir;
    EngineSpec engine;
    engine.wagonName = QStringLiteral("Fixture loco");
    engine.displayName = QStringLiteral("Fixture (blue)");
    engine.engineType = QStringLiteral("Electric");
    // The trailing " #2" must be dropped, so maxPower reads back as "3000kW".
    engine.maxPower = QStringLiteral("3000kW #2");
    engine.cabView = QStringLiteral("fixture.cvf");
    // Listed as Bar then Chain, these read back as front "C" and rear "B".
    engine.couplingTypes = {QStringLiteral("Bar"), QStringLiteral("Chain")};
    engine.massText = QStringLiteral("80.456t");
    // The file is padded toward 30000 bytes, and the check below accepts anything over 29000.
    engine.targetBytes = 30000;
    ASSERT_TRUE(writeEngineFile(dir.filePath(QStringLiteral("Fixture loco.eng")), engine));
    UnitRecord expected = expectedEngineRecord(engine);
    // The folder fields depend on where the file lies, so they are set here instead of by
    // expectedEngineRecord.
    expected.folderPath = dir.path();
    expected.folderName = QFileInfo(dir.path()).fileName();
    const UnitFileOutcome read = readEngineFile(QStringLiteral("Fixture loco.eng"), dir.path());
    ASSERT_TRUE(read.added);
    expectSameUnit(read.unit, expected, QStringLiteral("engine fixture"));
    EXPECT_EQ(read.unit.maxPower, QLatin1String("3000kW"));
    EXPECT_EQ(read.unit.frontCoupler, QLatin1String("C"));
    EXPECT_EQ(read.unit.rearCoupler, QLatin1String("B"));
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("Fixture loco.eng"))).size(), 29000);

    WagonSpec wagon;
    wagon.wagonName = QStringLiteral("flatcar");
    wagon.wagonType = QStringLiteral("Hopper");
    // With no mass text, the wagon must still be added and match its expected record.
    wagon.massText.clear();
    ASSERT_TRUE(writeWagonFile(dir.filePath(QStringLiteral("flatcar.wag")), wagon));
    expected = expectedWagonRecord(wagon);
    expected.folderPath = dir.path();
    expected.folderName = QFileInfo(dir.path()).fileName();
    const UnitFileOutcome readWagon = readWagonFile(QStringLiteral("flatcar.wag"), dir.path());
    ASSERT_TRUE(readWagon.added);
    expectSameUnit(readWagon.unit, expected, QStringLiteral("wagon fixture"));
    EXPECT_EQ(readWagon.unit.unitType, QLatin1String("????????"));
    EXPECT_EQ(readWagon.unit.displayName, QLatin1String("flatcar"));
}
