#pragma once

#include "common/UnitRecord.h"

#include <QVector>

// The strip's selection: the buffer of selected units that paste appends (copies of
// slot records in the order they were chosen, then one empty end entry), whether the
// buffer holds the current selection, and the button of the latest press on the strip.
class StripSelection {
public:
    // Copies in selection order followed by the empty end entry.
    const QVector<UnitRecord>& selectedUnits() const { return m_entries; }
    // The full strip's click step edits entries in place.
    QVector<UnitRecord>& entries() { return m_entries; }

    bool selectionActive() const { return m_active; }
    void setSelectionActive(bool active) { m_active = active; }
    int stripButton() const { return m_button; }
    void setStripButton(int button) { m_button = button; }

    // Back to the single end entry; the flag stays as it is.
    void clear();
    // The end entry takes a copy of slot, then a new end entry follows. The slot gets a
    // fresh selection id first, so the entry still finds its unit after the unit moved.
    void append(UnitRecord& slot);
    // Removes the first entry appended for this slot's unit; false (buffer unchanged)
    // when there is none.
    bool takeOut(const UnitRecord& slot);
    // How many units the buffer holds (the end entry not counted).
    int count() const { return int(m_entries.size()) - 1; }

private:
    QVector<UnitRecord> m_entries{UnitRecord()};
    bool m_active = false;
    int m_button = 0;
    quint32 m_lastId = 0;
};
