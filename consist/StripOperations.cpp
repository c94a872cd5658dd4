/*
 * Runs multi-step strip edits on ConsistModel and reports refusals through showMessage. insertUnit
 * checks for room before opening a slot. insMultiple checks the wagon line and the prompted count,
 * then repeats insert-and-add at one fixed picture, and renumbers once at the end.
 */
#include "consist/StripOperations.h"

#include "common/Questions.h"
#include "common/TextSource.h"
#include "consist/ConsistModel.h"
#include "consist/QuantityPrompt.h"
#include "consist/StripKeys.h"

namespace {

const QString kSelectWagon = QStringLiteral("You must select a wagon from the list");
const QString kTooMany = QStringLiteral(
    "That number is too big! The maximum you can\nadd this way must be less than 100.");

} // namespace

namespace StripOperations {

bool insertUnit(ConsistModel& model, int sel)
{
    if (!model.roomToInsertAt(sel)) {
        showMessage(ConsistModel::noRoomToInsertText(), MessageIcon::Exclamation);
        return false;
    }
    model.insertUnit(sel);
    return true;
}

void insMultiple(ConsistModel& model, const QString& wagonListLine, int wagonIndex, const QuantityPrompt& askQuantity)
{
    if (wagonListLine.isEmpty()) {
        showMessage(uiText(656, kSelectWagon), MessageIcon::Exclamation);
        return;
    }
    // With no prompt set the count is 0, so nothing is added, the same as a cancelled prompt.
    const int count = askQuantity ? askQuantity(::QuantityPrompt::wagonNameOf(wagonListLine)) : 0;
    if (count == 0)
        return;
    if (count > ::QuantityPrompt::kMaxCount) {
        showMessage(uiTextLines({657, 658}, kTooMany), MessageIcon::Critical);
        return;
    }
    // The picture shown, not the slot's key, and found once before the first pass.
    int picture = ConsistModel::kPageSize;
    // picture stays kPageSize, the first slot of the next page, when no shown slot has a selected
    // key.
    for (int i = 0; i < ConsistModel::kPageSize; ++i) {
        if (StripKeys::isSelectedUnitKey(model.pictureKey(i))) {
            picture = i;
            break;
        }
    }
    for (int pass = 0; pass < count; ++pass) {
        // A refused insert would refuse again on every later pass: one message is enough.
        if (!insertUnit(model, picture))
            break;
        model.addUnitFromList(false, wagonIndex);
    }
    // Renumbering runs once after the loop, also after a refused insert, so the copies already
    // added get their numbers.
    model.reorderUnits();
}

} // namespace StripOperations
