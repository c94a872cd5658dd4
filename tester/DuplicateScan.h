#pragma once

#include "common/AtomicFile.h"
#include "common/UnitRecord.h"

#include <QString>
#include <functional>

// Finds the units of one catalogue table that share a file name (exact letter case)
// and writes the entries of the duplicate-name report. Every pair is told once, the
// first unit being the one with the lower table index, in the order of (first index,
// second index).
namespace DuplicateScan {

// Entries before the first entry with an empty file name: the part of the table the
// scan looks at.
int filledLength(const UnitTable& table);

// The four lines (each ended by CR LF) that tell one pair.
QString pairEntry(bool engines, const UnitRecord& first, const UnitRecord& second);

struct Result {
    QString text;    // the entries, in report order
    int pairs = 0;
    bool stopped = false;
    int reached = 0; // table index the scan had come to when it ended
};

// Comparing every pair: the plain definition of the report. Kept for the tests and as
// the benchmark's yardstick; far too slow for a full wagon table in the window.
Result scanByComparingAllPairs(const UnitTable& table, bool engines);

// Called now and then with the table index reached; returns true to stop.
// The pairs found before the stop stay in the result.
using Pause = std::function<bool(int reachedIndex)>;

// The same report as scanByComparingAllPairs, at the cost of one pass over the table
// plus the pairs found. pause is called at the start and then whenever about
// pauseIntervalMs have gone by, never per comparison.
Result scan(const UnitTable& table, bool engines, const Pause& pause = {}, int pauseIntervalMs = 50);

// "EngDuplicate.txt" or "WagDuplicate.txt".
QString reportName(bool engines);

// Appends the text and one CR LF to the section's report in the Reports folder, as
// 8-bit text. Nothing is written for an empty text.
WriteResult appendReport(bool engines, const QString& text);

} // namespace DuplicateScan
