#include "activities/LooseUnitTable.h"

void LooseUnitTable::clear()
{
    for (LooseUnitRecord& record : m_rows)
        record = LooseUnitRecord();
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
    static LooseUnitTable table;
    return table;
}
