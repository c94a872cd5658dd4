#pragma once

#include "common/UnitRecord.h"
#include "consist/StripSelection.h"

#include <span>

// The full program's strip divides its mouse work between the press and the click
// that follows: the press selects the look, flips or marks for deletion; the click
// builds the selection buffer (a plain click starts a new one holding the unit, Ctrl
// adds to it or takes the unit out).
namespace FullStripPress {

// Press on picture pictureIndex of the page shown: button 1 left, 2 right, others;
// modifier bits 1 Shift, 2 Ctrl, 4 Alt. Only no modifier and Shift alone act.
void press(std::span<UnitRecord, 6> page, int pictureIndex, int button, int modifiers,
           StripSelection& selection, bool& consistChanged);

// The click after a left or right press. largestSlotPosition: the largest position
// among the strip's slots (an appended entry is numbered after it and after the
// buffer's own entries).
void click(std::span<UnitRecord, 6> page, int pictureIndex, StripSelection& selection,
           int largestSlotPosition);

} // namespace FullStripPress
