#pragma once

#include "common/UnitRecord.h"
#include "consist/StripSelection.h"

#include <span>

// The light program's strip does all its mouse work in the press: a plain left press
// selects the slot's look, a right press flips the unit, Shift+left marks it for
// deletion and Ctrl+left puts it into the selection buffer or takes it out. There is
// no click step, so a plain left press leaves the buffer alone.
namespace LightStripPress {

// Button numbers and modifier bits as the strip reports them; only the exact modifier
// states none, Shift alone and Ctrl alone act.
enum Button { Left = 1, Right = 2 };
enum Modifier { None = 0, Shift = 1, Ctrl = 2 };

// One press on picture pictureIndex (0..5) of the page shown. page holds the six slots
// of that page; only they change (the pressed one, and the selected looks of the page
// where a press clears them). consistChanged is set by a right press.
void press(std::span<UnitRecord, 6> page, int pictureIndex, int button, int modifiers,
           StripSelection& selection, bool& consistChanged);

// Every selected look of the page back to its plain key.
void deselect(std::span<UnitRecord, 6> page);

} // namespace LightStripPress
