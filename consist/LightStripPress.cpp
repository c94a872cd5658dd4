/*
 * Handles the light program's strip in one call per press: press() picks the action by the exact
 * button and modifier state and works on the pressed slot of the six shown. deselect clears every
 * selected look of the page. plainLeft and right clear the selection's active flag and ctrlLeft
 * sets it, so a run of Ctrl presses builds one buffer, while a Ctrl press that follows a plain
 * left or right press first empties it.
 */
#include "consist/LightStripPress.h"

#include "consist/StripKeys.h"

using namespace StripKeys;

namespace LightStripPress {

void deselect(std::span<UnitRecord, 6> page)
{
    for (UnitRecord& unit : page)
        unit.imageKey = unselected(unit.imageKey);
}

namespace {

void plainLeft(std::span<UnitRecord, 6> page, UnitRecord& unit, StripSelection& selection)
{
    deselect(page);
    selection.setSelectionActive(false);
    if (isUnselectedUnitKey(unit.imageKey) || unit.imageKey == kEmp)
        unit.imageKey += kSel;
}

void right(UnitRecord& unit, StripSelection& selection, bool& consistChanged)
{
    consistChanged = true;
    selection.setSelectionActive(false);
    const QString plain = unselected(unit.imageKey);
    // Keys that are not unit looks stay as they are, though consistChanged was already set above.
    if (!isUnselectedUnitKey(plain))
        return;
    if (plain.endsWith(kInv)) {
        unit.imageKey = plain.chopped(3);
        unit.flipped = 0;
    } else {
        unit.imageKey = plain + kInv;
        unit.flipped = -1;
    }
}

void shiftLeft(UnitRecord& unit)
{
    if (unit.imageKey.isEmpty() || unit.imageKey == kEmp || unit.imageKey == kEmpSel)
        return;
    unit.imageKey = kDel;
    unit.deleteMark = -1;
}

void ctrlLeft(std::span<UnitRecord, 6> page, UnitRecord& unit, StripSelection& selection)
{
    // The first Ctrl press after a plain left or right press starts a fresh buffer and clears the
    // page's selected looks.
    if (!selection.selectionActive()) {
        deselect(page);
        selection.clear();
    }
    if (isUnselectedUnitKey(unit.imageKey)) {
        unit.imageKey += kSel;
        selection.append(unit);
    } else if (isSelectedUnitKey(unit.imageKey)) {
        unit.imageKey.chop(3);
        selection.takeOut(unit);
    }
    selection.setSelectionActive(true);
}

} // namespace

void press(std::span<UnitRecord, 6> page, int pictureIndex, int button, int modifiers,
           StripSelection& selection, bool& consistChanged)
{
    // Recorded before the range check, so an out-of-range index still sets the button.
    selection.setStripButton(button);
    if (pictureIndex < 0 || pictureIndex >= int(page.size()))
        return;
    UnitRecord& unit = page[pictureIndex];
    if (modifiers == None && button == Left)
        plainLeft(page, unit, selection);
    else if (modifiers == None && button == Right)
        right(unit, selection, consistChanged);
    else if (modifiers == Shift && button == Left)
        shiftLeft(unit);
    else if (modifiers == Ctrl && button == Left)
        ctrlLeft(page, unit, selection);
}

} // namespace LightStripPress
