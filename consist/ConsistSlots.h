#pragma once

#include "common/UnitRecord.h"
#include "consist/ConsistFile.h"

#include <QLocale>
#include <array>
#include <span>

// The 600 slots of the consist (the strip and the writer use 0..299, six to a page)
// and what can be done to them without showing anything: finding free slots and gaps,
// moving units across a gap, opening a slot, numbering. A slot is used when its unit
// has a display name.
class ConsistSlots {
public:
    static constexpr int kSlotCount = ConsistFile::kSlotCount;
    static constexpr int kStripSlots = ConsistFile::kStripSlots;
    static constexpr int kPageSize = 6;
    using Array = std::array<UnitRecord, kSlotCount>;

    const Array& all() const { return m_slots; }
    UnitRecord& operator[](int index) { return m_slots[index]; }
    const UnitRecord& operator[](int index) const { return m_slots[index]; }
    // Slot index, or the empty record outside 0..599.
    const UnitRecord& at(int index) const;
    Array::iterator begin() { return m_slots.begin(); }
    Array::iterator end() { return m_slots.end(); }
    Array::const_iterator begin() const { return m_slots.begin(); }
    Array::const_iterator end() const { return m_slots.end(); }
    // The six slots of a page (0..49).
    std::span<UnitRecord, kPageSize> page(int page);

    bool used(int index) const { return !m_slots[index].displayName.isEmpty(); }
    bool anyUsed(int from, int to) const;   // slots from..to-1
    int firstFree() const;                  // first strip slot without a position; -1: none
    int lastUsed() const;                   // highest used strip slot; 0 when none
    int firstGap() const;                   // lowest unused slot followed by a used one; -1: none
    bool roomFrom(int from) const;          // an unused strip slot at or behind from
    qint16 largestPosition() const;         // among the strip slots
    qint64 nextUnitNumber(const QLocale& locale) const; // one more than the largest whole UiD
    bool couplersMismatch(int index) const; // index's couplers against its neighbours'
    // A strip slot with a unit that is not installed: "NOTFOUND" or a used slot, without
    // a file name (such a unit marked for deletion has lost its key, not its fault).
    bool holdsUnitNotInstalled() const;
    // What the writer writes: the strip slots from 0 up to the first without a type (a
    // unit only its named folder holds has none, and is written).
    QVector<UnitRecord> unitsToWrite() const;

    void emptyAll() { m_slots.fill(UnitRecord()); }
    // Every used strip slot numbered 1, 2, ... in slot order; empty slots keep theirs.
    void setNewPositions();
    // Moves every unit from `from` on by one towards the end as far as the first unused
    // slot, and leaves `from` free with the key emptyKey. false (nothing moved) when no
    // unused strip slot lies at or behind from.
    bool openSlotAt(int from, const QString& emptyKey);
    // One step of closing (left) or widening (right) the first gap. The gap that was
    // acted on, or -1 when nothing moved (no gap; widening a strip that ends at 299).
    int shiftLeft();
    int shiftRight();

private:
    Array m_slots;
};
