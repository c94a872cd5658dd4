/*
 * Handles the full program's strip in two steps: press() acts on one of the six shown slots by
 * button and modifiers, and click() then edits the selection buffer. The two share the selection's
 * active flag: plain left and right presses clear it, so the next click empties the buffer first,
 * while a Ctrl press leaves it set and the click adds to the buffer or takes out of it.
 */
#include "consist/FullStripPress.h"

#include "consist/LightStripPress.h"
#include "consist/StripKeys.h"

using namespace StripKeys;

namespace FullStripPress {

void press(std::span<UnitRecord, 6> page, int pictureIndex, int button, int modifiers,
           StripSelection& selection, bool& consistChanged)
{
    // The button is recorded even when the index is out of range and nothing else happens.
    selection.setStripButton(button);
    if (pictureIndex < 0 || pictureIndex >= int(page.size()))
        return;
    UnitRecord& unit = page[pictureIndex];
    if (modifiers == 0 && button == 1) {
        LightStripPress::deselect(page);
        selection.setSelectionActive(false);
        if (isUnselectedUnitKey(unit.imageKey) || unit.imageKey == kEmp)
            unit.imageKey += kSel;
    } else if (modifiers == 0 && button == 2) {
        consistChanged = true;
        selection.setSelectionActive(false);
        // Flipping works on the plain key, so a selected unit loses its selected look here, e.g.
        // WAGSEL becomes WAGINV.
        const QString plain = unselected(unit.imageKey);
        if (isUnselectedUnitKey(plain)) {
            if (plain.endsWith(kInv)) {
                unit.imageKey = plain.chopped(3);
                unit.flipped = 0;
            } else {
                unit.imageKey = plain + kInv;
                unit.flipped = -1;
            }
        }
    } else if (modifiers == 1 && button == 1) {
        if (!unit.imageKey.isEmpty() && unit.imageKey != kEmp && unit.imageKey != kEmpSel) {
            unit.imageKey = kDel;
            unit.deleteMark = -1;
        }
    }
}

void click(std::span<UnitRecord, 6> page, int pictureIndex, StripSelection& selection,
           int largestSlotPosition)
{
    if (pictureIndex < 0 || pictureIndex >= int(page.size()))
        return;
    if (!selection.selectionActive()) {
        LightStripPress::deselect(page);
        selection.clear();
    }
    UnitRecord& unit = page[pictureIndex];
    QVector<UnitRecord>& entries = selection.entries();
    if (isUnselectedUnitKey(unit.imageKey)) {
        unit.imageKey += kSel;
        // Numbered after every slot and every buffer entry: slots up to 12 and entries 13 and 14
        // give 15.
        int largest = largestSlotPosition;
        for (const UnitRecord& entry : entries)
            largest = qMax<int>(largest, entry.position);
        UnitRecord entry = unit;
        entry.position = qint16(largest + 1);
        // last() needs at least one record in entries; the last one is filled and a blank one
        // appended after it, so each addition leaves a blank record at the end.
        entries.last() = entry;
        entries.append(UnitRecord());
    } else if (isSelectedUnitKey(unit.imageKey)) {
        // The slot keeps no link to its buffer entry; the entry is the copy that
        // matches it in everything but key and selection number.
        auto sameUnit = [](UnitRecord a, UnitRecord b) {
            a.position = b.position = 0;
            a.imageKey.clear();
            b.imageKey.clear();
            return a == b;
        };
        for (UnitRecord& entry : entries) {
            if (!entry.fileName.isEmpty() && sameUnit(entry, unit)) {
                // Only the first match is blanked, in place rather than removed, so the buffer
                // keeps its length.
                entry = UnitRecord();
                break;
            }
        }
        unit.imageKey.chop(3);
    }
    selection.setSelectionActive(true);
}

} // namespace FullStripPress
