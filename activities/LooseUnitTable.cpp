/*
 * Empties and searches the program-wide loose-unit table. Both rely on rows being filled from row
 * 0 without gaps, so the first default row marks where the used part ends.
 */
#include "activities/LooseUnitTable.h"

void LooseUnitTable::clearFrom(int from)
{
    // Rows are filled from 0 without gaps: the first empty one ends the filled part.
    const LooseUnitRecord empty;
    for (int row = qMax(0, from); row < kRows; ++row) {
        LooseUnitRecord& record = m_rows[row];
        if (record == empty)
            break;
        record = empty;
    }
}

bool LooseUnitTable::isEmpty() const
{
    for (const LooseUnitRecord& record : m_rows)
        if (!(record == LooseUnitRecord()))
            return false;
    return true;
}

int LooseUnitTable::firstRowOf(const QString& label) const
{
    for (int row = 0; row < kRows - 1; ++row)
        if (m_rows[row].looseConsistLabel == label)
            return row;
    return -1;
}

LooseUnitTable& looseUnitTable()
{
    // A function-local static: the 2000 rows are built on the first call and kept for the run.
    static LooseUnitTable table;
    return table;
}
