/*
 * Queries and edits over the fixed array of unit slots. Most searches, renumbering, writing and
 * shifting look only at the first kStripSlots, while at() and anyUsed() reach the whole array. A
 * slot counts as used by its display name, but firstFree tests the position and unitsToWrite tests
 * the unit type, so these tests can disagree about the same slot. shiftLeft and shiftRight each
 * take a single step at the gap firstGap finds, so a caller repeats them to move units by more
 * than one slot.
 */
#include "consist/ConsistSlots.h"

const UnitRecord& ConsistSlots::at(int index) const
{
    static const UnitRecord empty;
    // An index outside the array yields one shared default record, so a caller can probe a
    // neighbour such as index - 1 at slot 0 without a bounds check.
    return index >= 0 && index < kSlotCount ? m_slots[index] : empty;
}

std::span<UnitRecord, ConsistSlots::kPageSize> ConsistSlots::page(int page)
{
    // The page number is clamped to the strip's pages, so the span never leaves the strip: page 3
    // starts at slot 18, and any page past the last gives the last page.
    return std::span<UnitRecord, kPageSize>(m_slots.data() + qBound(0, page, kStripSlots / kPageSize - 1) * kPageSize,
                                            kPageSize);
}

bool ConsistSlots::anyUsed(int from, int to) const
{
    // A half-open range clipped to the whole array, not just the strip; from >= to gives false.
    for (int i = qMax(0, from); i < qMin(to, kSlotCount); ++i) {
        if (used(i))
            return true;
    }
    return false;
}

int ConsistSlots::firstFree() const
{
    // Free means position 0 here, not an empty display name, so a named unit not yet numbered also
    // counts as free.
    for (int i = 0; i < kStripSlots; ++i) {
        if (m_slots[i].position == 0)
            return i;
    }
    return -1;
}

int ConsistSlots::lastUsed() const
{
    for (int i = kStripSlots - 1; i >= 0; --i) {
        if (used(i))
            return i;
    }
    // Returns 0 both when slot 0 is the only used slot and when no slot is used, so the result
    // cannot tell these cases apart.
    return 0;
}

int ConsistSlots::firstGap() const
{
    // With slots 0, 1 and 3 used, 2 is returned; unused slots after the last unit are never a gap.
    for (int g = 0; g < kStripSlots - 1; ++g) {
        if (!used(g) && used(g + 1))
            return g;
    }
    return -1;
}

bool ConsistSlots::roomFrom(int from) const
{
    // from is clipped at 0, and a from at or past kStripSlots finds no room.
    for (int i = qMax(0, from); i < kStripSlots; ++i) {
        if (!used(i))
            return true;
    }
    return false;
}

qint16 ConsistSlots::largestPosition() const
{
    qint16 largest = 0;
    for (int i = 0; i < kStripSlots; ++i)
        largest = qMax(largest, m_slots[i].position);
    return largest;
}

qint64 ConsistSlots::nextUnitNumber(const QLocale& locale) const
{
    qint64 largest = 0;
    for (int i = 0; i < kStripSlots; ++i)
        largest = qMax(largest, ConsistFile::wholeNumberUid(m_slots[i].uid, locale));
    return largest + 1;
}

bool ConsistSlots::couplersMismatch(int s) const
{
    // s must be a strip index because m_slots[s] is unchecked. A neighbour whose front coupler is
    // empty is never compared.
    const UnitRecord& unit = m_slots[s];
    if (s > 0) {
        const UnitRecord& previous = m_slots[s - 1];
        if (!previous.frontCoupler.isEmpty() && previous.rearCoupler != unit.frontCoupler)
            return true;
    }
    if (s < kStripSlots - 1) {
        const UnitRecord& next = m_slots[s + 1];
        if (!next.frontCoupler.isEmpty() && next.frontCoupler != unit.rearCoupler)
            return true;
    }
    return false;
}

bool ConsistSlots::holdsUnitNotInstalled() const
{
    for (int s = 0; s < kStripSlots; ++s) {
        // A unit the catalogue passed over in the folder its line names is installed:
        // it keeps its file name and is written back as it was read.
        if ((m_slots[s].imageKey == QLatin1String("NOTFOUND") || used(s)) && m_slots[s].fileName.isEmpty())
            return true;
    }
    return false;
}

QVector<UnitRecord> ConsistSlots::unitsToWrite() const
{
    QVector<UnitRecord> units;
    // Stops at the first slot with no type that is not on-disk-only, so used slots after it are
    // not written.
    for (int s = 0; s < kStripSlots && (!m_slots[s].unitType.isEmpty() || ConsistFile::isUnitOnDiskOnly(m_slots[s]));
         ++s)
        units.append(m_slots[s]);
    return units;
}

void ConsistSlots::setNewPositions()
{
    // Used slots 0, 2 and 5 get positions 1, 2 and 3.
    qint16 next = 1;
    for (int i = 0; i < kStripSlots; ++i) {
        if (used(i))
            m_slots[i].position = next++;
    }
}

bool ConsistSlots::openSlotAt(int from, const QString& emptyKey)
{
    if (from < 0 || from >= kStripSlots)
        return false;
    int free = -1;
    for (int i = from; i < kStripSlots && free < 0; ++i) {
        if (!used(i))
            free = i;
    }
    // With no unused slot up to 299 the last unit would be pushed off the strip while
    // it stays counted: refuse instead.
    if (free < 0)
        return false;
    // Copies from the back so each record moves before it is overwritten: with from 2 and free 5,
    // slot 4 goes to 5, then 3 to 4, then 2 to 3.
    for (int d = free; d > from; --d)
        m_slots[d] = m_slots[d - 1];
    m_slots[from] = UnitRecord();
    m_slots[from].imageKey = emptyKey;
    return true;
}

int ConsistSlots::shiftLeft()
{
    const int gap = firstGap();
    if (gap < 0)
        return -1;
    const int last = lastUsed();
    // Each slot from the gap up to the last used one takes its right neighbour's record; the last
    // strip slot is cleared instead, so nothing is read past the strip.
    for (int j = gap; j <= last; ++j) {
        if (j == kStripSlots - 1)
            m_slots[j] = UnitRecord();
        else
            m_slots[j] = m_slots[j + 1];
    }
    return gap;
}

int ConsistSlots::shiftRight()
{
    const int gap = firstGap();
    const int last = lastUsed();
    if (gap < 0 || last == kStripSlots - 1)
        return -1;
    // Copies from the back: with gap 2 and last 5, slots 5 to 3 move to 6 to 4, and slot 3 is
    // cleared.
    for (int j = last; j >= gap + 1; --j)
        m_slots[j + 1] = m_slots[j];
    m_slots[gap + 1] = UnitRecord();
    return gap;
}
