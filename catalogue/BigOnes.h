#pragma once

#include <QString>

class UnitTable;
struct UnitRecord;

// The record holders of the catalogue, as table indices. Each search takes the first
// entry whose value is strictly greater than every earlier one, starting from 0 at
// entry 0: the first of equal maxima wins, and with no positive value entry 0 stands.
struct BigOnesRecords {
    int mostPowerful = 0;   // engineTable
    int longestEngine = 0;  // engineTable
    int heaviestEngine = 0; // engineTable
    int longestWagon = 0;   // wagonTable
    int heaviestWagon = 0;  // wagonTable
};

class BigOnes {
public:
    static BigOnesRecords find(const UnitTable& engines, const UnitTable& wagons);

    // The number a power text begins with; the unit after it is not looked at, so
    // 2000hp counts as more than 1500kW.
    static float powerValue(const UnitRecord& unit);

    // The value fields: the power text as stored, the length with "m", the mass with "t".
    static QString powerText(const UnitRecord& unit);
    static QString lengthText(const UnitRecord& unit);
    static QString massText(const UnitRecord& unit);
};
