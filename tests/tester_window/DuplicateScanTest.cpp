/*
 * Tests DuplicateScan. scan walks a unit table in order, pairs every two units whose file names
 * are equal with letter case counted, and returns the pair count and the report text. appendReport
 * adds that text to EngDuplicate.txt or WagDuplicate.txt, depending on its bool. The tests check
 * the exact report bytes and how an empty file name ends the table. They also check that scan
 * matches scanByComparingAllPairs, and that the callback passed to scan can pause the scan and
 * stop it partway.
 */
#include "TesterWindowFixture.h"

#include "tester/DuplicateScan.h"

#include <QRandomGenerator>

namespace {

class DuplicateScanTest : public TesterWindowFixture {};

// The run of 40 hyphens that closes every entry.
const QByteArray kHyphens(40, '-');

// Dash9 sits between the two GP38.eng units and does not affect the pair. The file ends in one
// more CRLF than the scanned text, which appendReport adds.
TEST_F(DuplicateScanTest, TwoEnginesOfOneNameGiveOneEntryByteForByte)
{
    UnitTable engines(kEngineTableLimit);
    engines.add(unit(QStringLiteral("GP38_BN"), QStringLiteral("GP38.eng")));
    engines.add(unit(QStringLiteral("Dash9"), QStringLiteral("Dash9.eng")));
    engines.add(unit(QStringLiteral("GP38_UP"), QStringLiteral("GP38.eng")));

    const DuplicateScan::Result found = DuplicateScan::scan(engines, true);
    EXPECT_EQ(found.pairs, 1);
    ASSERT_TRUE(bool(DuplicateScan::appendReport(true, found.text)));
    EXPECT_EQ(readFile(reportPath(QStringLiteral("EngDuplicate.txt"))),
              "The Engine\t../GP38_BN/GP38.eng\r\nhas the same file name as\r\n\t../GP38_UP/GP38.eng\r\n"
                  + kHyphens + "\r\n\r\n");
    EXPECT_FALSE(reportExists(QStringLiteral("WagDuplicate.txt")));
}

// appendReport(false, …) writes to the wagon report and keeps the lines already in it, here "old".
TEST_F(DuplicateScanTest, WagonsSayWagonAndAppendToAnEarlierReport)
{
    UnitTable wagons(kWagonTableLimit);
    wagons.add(unit(QStringLiteral("A"), QStringLiteral("Box.wag")));
    wagons.add(unit(QStringLiteral("B"), QStringLiteral("Box.wag")));
    writeFile(reportPath(QStringLiteral("WagDuplicate.txt")), "old\r\n");
    ASSERT_TRUE(bool(DuplicateScan::appendReport(false, DuplicateScan::scan(wagons, false).text)));
    EXPECT_EQ(readFile(reportPath(QStringLiteral("WagDuplicate.txt"))),
              "old\r\nThe Wagon\t../A/Box.wag\r\nhas the same file name as\r\n\t../B/Box.wag\r\n" + kHyphens
                  + "\r\n\r\n");
}

// gp38.eng and GP38.eng are different names. The record with an empty file name ends the table, so
// the two Box.eng units, C and E, are never paired. With no pairs, no file is written.
TEST_F(DuplicateScanTest, LetterCaseCountsAndAnEmptyFileNameEndsTheTable)
{
    UnitTable engines(kEngineTableLimit);
    engines.add(unit(QStringLiteral("A"), QStringLiteral("gp38.eng")));
    engines.add(unit(QStringLiteral("B"), QStringLiteral("GP38.eng")));
    engines.add(unit(QStringLiteral("C"), QStringLiteral("Box.eng")));
    UnitRecord gap = unit(QStringLiteral("D"), QStringLiteral("x.eng"));
    gap.fileName.clear();
    engines.add(gap);
    engines.add(unit(QStringLiteral("E"), QStringLiteral("Box.eng")));

    const DuplicateScan::Result found = DuplicateScan::scan(engines, true);
    EXPECT_EQ(found.pairs, 0);
    EXPECT_TRUE(found.text.isEmpty());
    ASSERT_TRUE(bool(DuplicateScan::appendReport(true, found.text)));
    EXPECT_FALSE(reportExists(QStringLiteral("EngDuplicate.txt"))) << "a scan without pairs writes no file";
}

// Three units with one name give 3·2/2 = 3 pairs, listed as (X,Y), (X,Z), (Y,Z), each unit with
// every later one.
TEST_F(DuplicateScanTest, ThreeOfOneNameGiveThreeEntriesInTableOrder)
{
    UnitTable engines(kEngineTableLimit);
    for (const char* folder : {"X", "Y", "Z"})
        engines.add(unit(QString::fromLatin1(folder), QStringLiteral("SD40.eng")));
    const DuplicateScan::Result found = DuplicateScan::scan(engines, true);
    EXPECT_EQ(found.pairs, 3);
    const auto entry = [](const char* a, const char* b) {
        return QStringLiteral("The Engine\t../%1/SD40.eng\r\nhas the same file name as\r\n\t../%2/SD40.eng\r\n")
                   .arg(QLatin1String(a), QLatin1String(b))
            + QString(40, u'-') + QStringLiteral("\r\n");
    };
    EXPECT_EQ(found.text, entry("X", "Y") + entry("X", "Z") + entry("Y", "Z"));
}

// The quick scan must give exactly the report of comparing every pair.
TEST_F(DuplicateScanTest, MatchesThePairByPairDefinitionOnALargeTableWithManyDuplicates)
{
    // 3000 units drawn from 700 names, about one in five upper-cased, give many repeated names,
    // and the upper-cased ones form separate groups.
    QRandomGenerator random(20240611);
    UnitTable wagons(kWagonTableLimit);
    for (int i = 0; i < 3000; ++i) {
        QString name = QStringLiteral("Car%1.wag").arg(random.bounded(700));
        if (random.bounded(5) == 0)
            name = name.toUpper(); // another letter case is another name
        wagons.add(unit(QStringLiteral("F%1").arg(i), name));
    }
    const DuplicateScan::Result quick = DuplicateScan::scan(wagons, false);
    const DuplicateScan::Result plain = DuplicateScan::scanByComparingAllPairs(wagons, false);
    EXPECT_GT(plain.pairs, 1000);
    EXPECT_EQ(quick.pairs, plain.pairs);
    EXPECT_TRUE(quick.text == plain.text);
    EXPECT_FALSE(quick.stopped);
}

TEST_F(DuplicateScanTest, AStopKeepsThePairsFoundSoFar)
{
    UnitTable engines(kEngineTableLimit);
    for (int i = 0; i < 40; ++i)
        engines.add(unit(QStringLiteral("F%1").arg(i), QStringLiteral("E%1.eng").arg(i % 4)));

    // Pausing before every unit, stopping when unit 10 is reached.
    int pauses = 0;
    // The callback receives the index of the unit reached, and returning true stops the scan
    // there.
    const DuplicateScan::Result stopped = DuplicateScan::scan(
        engines, true,
        [&](int reached) {
            ++pauses;
            return reached == 10;
        },
        0);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.reached, 10);
    QString expected;
    int pairs = 0;
    // Rebuilds what a stop at unit 10 should keep: units 0 to 9, each paired with every later unit
    // of the same index mod 4. That is 9 pairs each for units 0 to 3, 8 each for 4 to 7 and 7 each
    // for 8 and 9, 82 pairs in all.
    for (int c = 0; c < 10; ++c) {
        for (int d = c + 1; d < 40; ++d) {
            if (c % 4 == d % 4) {
                expected += DuplicateScan::pairEntry(true, engines.at(c), engines.at(d));
                ++pairs;
            }
        }
    }
    EXPECT_EQ(stopped.pairs, pairs);
    EXPECT_TRUE(stopped.text == expected);

    // A stop at the very start finds nothing.
    const DuplicateScan::Result atOnce = DuplicateScan::scan(engines, true, [](int) { return true; });
    EXPECT_TRUE(atOnce.stopped);
    EXPECT_EQ(atOnce.pairs, 0);
}

TEST_F(DuplicateScanTest, AFullWagonTablePausesByTimeNotByComparison)
{
    UnitTable wagons(kWagonTableLimit);
    // Names repeat every 2000 units. The comment below takes this as four units per name, so each
    // name gives 4·3/2 = 6 pairs.
    for (int i = 0; i < kWagonTableLimit; ++i)
        wagons.add(unit(QStringLiteral("F%1").arg(i), QStringLiteral("W%1.wag").arg(i % 2000)));
    int pauses = 0;
    const DuplicateScan::Result found = DuplicateScan::scan(wagons, false, [&](int) {
        ++pauses;
        return false;
    });
    EXPECT_EQ(found.pairs, 2000 * 6); // four of each name: six pairs
    // The bounds check that the callback ran at least once and fewer than 200 times over the whole
    // table.
    EXPECT_GE(pauses, 1);
    EXPECT_LT(pauses, 200);
}

} // namespace
