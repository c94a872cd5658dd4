/*
 * Keeps the selection buffer as copies that end in one empty entry; ids from a running counter tie
 * each entry to its unit.
 */
#include "consist/StripSelection.h"

void StripSelection::clear()
{
    m_entries = {UnitRecord()};
}

void StripSelection::append(UnitRecord& slot)
{
    slot.selectionId = ++m_lastId;
    if (m_entries.isEmpty())
        m_entries.append(UnitRecord());
    m_entries.last() = slot;
    m_entries.append(UnitRecord());
}

bool StripSelection::takeOut(const UnitRecord& slot)
{
    if (slot.selectionId == 0)
        return false;
    // The i + 1 bound leaves the end entry out of the search.
    for (qsizetype i = 0; i + 1 < m_entries.size(); ++i) {
        if (m_entries[i].selectionId == slot.selectionId) {
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}
