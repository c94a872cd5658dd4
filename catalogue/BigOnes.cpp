/*
 * Finds the catalogue's record holders in one pass over the engine table, which feeds three Search
 * trackers (power, length, mass), and one pass over the wagon table, which feeds two. Each pass
 * stops at the first entry with an empty fileName. The text helpers format the winning values for
 * display, using Statistics::decimalText for length and mass.
 */
#include "catalogue/BigOnes.h"

#include "catalogue/Statistics.h"
#include "common/Numbers.h"
#include "common/UnitRecord.h"

namespace {

// Keeps the index of the first value strictly above all earlier ones; best starts at 0, so zero or
// negative values never displace entry 0, and for 5, 8, 8 the index ends at 1.
struct Search {
    float best = 0;
    int index = 0;
    void offer(float value, int i)
    {
        if (value > best) {
            best = value;
            index = i;
        }
    }
};

} // namespace

float BigOnes::powerValue(const UnitRecord& unit)
{
    return float(leadingNumber(unit.maxPower));
}

BigOnesRecords BigOnes::find(const UnitTable& engines, const UnitTable& wagons)
{
    Search power, engineLength, engineMass;
    for (int i = 0; i < engines.count(); ++i) {
        const UnitRecord& unit = engines.at(i);
        // Entries after the first empty fileName are never looked at, even if they are filled.
        if (unit.fileName.isEmpty())
            break;
        power.offer(powerValue(unit), i);
        engineLength.offer(unit.length, i);
        engineMass.offer(unit.mass, i);
    }
    Search wagonLength, wagonMass;
    for (int i = 0; i < wagons.count(); ++i) {
        const UnitRecord& unit = wagons.at(i);
        if (unit.fileName.isEmpty())
            break;
        wagonLength.offer(unit.length, i);
        wagonMass.offer(unit.mass, i);
    }
    return {power.index, engineLength.index, engineMass.index, wagonLength.index,
            wagonMass.index};
}

QString BigOnes::powerText(const UnitRecord& unit)
{
    return unit.maxPower;
}

QString BigOnes::lengthText(const UnitRecord& unit)
{
    return Statistics::decimalText(unit.length) + u'm';
}

QString BigOnes::massText(const UnitRecord& unit)
{
    return Statistics::decimalText(unit.mass) + u't';
}
