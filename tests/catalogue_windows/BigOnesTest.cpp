/*
 * Tests for BigOnes::find, which picks from engine and wagon tables the index of the unit with the
 * highest power, length or mass, and for the texts made from those values.
 */
#include "catalogue/BigOnes.h"

#include "CatalogueTestFiles.h"

using namespace cattest;

namespace {

UnitRecord sized(const QString& name, const QString& power, float length, float mass)
{
    UnitRecord u = unit("/t/" + name, name + ".eng", name);
    u.maxPower = power;
    u.length = length;
    u.mass = mass;
    return u;
}

} // namespace

TEST(BigOnesRecords, FirstOfEqualMaximaWinsAndPowerUnitsAreIgnored)
{
    UnitTable engines(kEngineTableLimit), wagons(kWagonTableLimit);
    // Power is compared by its leading number alone, with the unit ignored, so 2000hp beats
    // 1999.5kW and 1500kW.
    engines.add(sized("a", "1500kW", 20, 100));
    engines.add(sized("b", "2000hp", 22.5f, 120));
    engines.add(sized("c", "abc 9999kW", 22.5f, 120));  // no leading number: 0
    engines.add(sized("d", " 1999.5kW", 10, 119.99f));
    wagons.add(sized("w1", "", 12, 80.45f));
    wagons.add(sized("w2", "", 14.2f, 80.45f));
    const BigOnesRecords r = BigOnes::find(engines, wagons);
    EXPECT_EQ(r.mostPowerful, 1);
    EXPECT_EQ(r.longestEngine, 1);
    // b and c tie on length 22.5 and mass 120, so index 1 is expected because the first of equal
    // maxima is kept.
    EXPECT_EQ(r.heaviestEngine, 1);
    EXPECT_EQ(r.longestWagon, 1);
    // Both wagons weigh 80.45, so the earlier one, index 0, wins.
    EXPECT_EQ(r.heaviestWagon, 0);
    EXPECT_EQ(BigOnes::powerText(engines.at(r.mostPowerful)), QStringLiteral("2000hp"));
    EXPECT_EQ(BigOnes::lengthText(engines.at(r.longestEngine)), QStringLiteral("22.5m"));
    EXPECT_EQ(BigOnes::massText(wagons.at(r.heaviestWagon)), QStringLiteral("80.45t"));
}

TEST(BigOnesRecords, NothingPositiveLeavesEntryZero)
{
    UnitTable engines(kEngineTableLimit), wagons(kWagonTableLimit);
    const BigOnesRecords empty = BigOnes::find(engines, wagons);
    EXPECT_EQ(empty.mostPowerful, 0);
    // With empty tables, at(0) still yields a record, giving an empty power text, 0m and 0t.
    EXPECT_EQ(BigOnes::powerText(engines.at(0)), QString());
    EXPECT_EQ(BigOnes::lengthText(engines.at(0)), QStringLiteral("0m"));
    EXPECT_EQ(BigOnes::massText(engines.at(0)), QStringLiteral("0t"));

    wagons.add(sized("w1", "", 0, 0));
    wagons.add(sized("w2", "", 0, -1));
    engines.add(sized("e1", "-50kW", 0, 0));
    engines.add(sized("e2", "kW", 0, 0));
    const BigOnesRecords r = BigOnes::find(engines, wagons);
    // Zero, negative and number-less values never beat the starting entry, so every index stays 0.
    EXPECT_EQ(r.mostPowerful, 0);
    EXPECT_EQ(r.longestWagon, 0);
    EXPECT_EQ(r.heaviestWagon, 0);
}
