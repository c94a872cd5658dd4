#pragma once

#include <QString>
#include <functional>

class ConsistModel;

// Strip operations that combine several model calls: the insert that refuses
// when it has no room, and adding several copies of one wagon.
namespace StripOperations {

// Opens an empty slot at picture sel of the page shown (0..5, 6 = first slot of the
// next page). When every slot from there to the end of the strip holds a unit the
// insert is refused with a message and nothing moves (otherwise the last unit would
// be pushed off the strip while still counted). Returns true when a slot was opened
// or the place lies beyond the strip (nothing to move there).
bool insertUnit(ConsistModel& model, int sel);

// Asks how many copies to add; given the wagon's display name, returns the count
// typed (0 when cancelled).
using QuantityPrompt = std::function<int(const QString& wagonName)>;

// "Add several of same type": adds copies of the wagon at wagonIndex of the wagon
// table (wagonListLine is its list line, empty when none is selected; the prompt
// shows its name) in front of the selected picture of the
// page shown, or at the first slot of the next page when none is selected, then
// renumbers. Stops at the first insert refused for want of room.
void insMultiple(ConsistModel& model, const QString& wagonListLine, int wagonIndex, const QuantityPrompt& askQuantity);

} // namespace StripOperations
