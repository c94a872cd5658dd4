#include "consist/StripOperations.h"

#include "common/Questions.h"
#include "consist/ConsistModel.h"

namespace {

const QString kNoRoomToInsert = QStringLiteral(
    "There is no free slot left behind this place!\nThe unit cannot be inserted.");
const QString kSelectWagon = QStringLiteral("You must select a wagon from the list");
const QString kTooMany = QStringLiteral(
    "That number is too big! The maximum you can\nadd this way must be less than 100.");

bool isSelectedUnitKey(const QString& key)
{
    return key.endsWith(QLatin1String("SEL")) && key != QLatin1String("EMPSEL")
        && ConsistModel::isKnownKey(key);
}

} // namespace

namespace StripOperations {

bool insertUnit(ConsistModel& model, int sel)
{
    const int b = model.slotOfPicture(sel);
    if (b < ConsistModel::kStripSlots) {
        bool room = false;
        for (int i = b; i < ConsistModel::kStripSlots && !room; ++i)
            room = model.slot(i).displayName.isEmpty();
        if (!room) {
            showMessage(kNoRoomToInsert, MessageIcon::Exclamation);
            return false;
        }
    }
    model.insertUnit(sel);
    return true;
}

QString wagonNameOfLine(const QString& listLine)
{
    const qsizetype bracket = listLine.indexOf(u'[');
    return (bracket >= 0 ? listLine.left(bracket) : listLine).trimmed();
}

void insMultiple(ConsistModel& model, const QString& wagonListLine, const QuantityPrompt& askQuantity)
{
    if (wagonListLine.isEmpty()) {
        showMessage(kSelectWagon, MessageIcon::Exclamation);
        return;
    }
    const int count = askQuantity ? askQuantity(wagonNameOfLine(wagonListLine)) : 0;
    if (count == 0)
        return;
    if (count >= 100) {
        showMessage(kTooMany, MessageIcon::Critical);
        return;
    }
    int picture = ConsistModel::kPageSize;
    for (int i = 0; i < ConsistModel::kPageSize; ++i) {
        if (isSelectedUnitKey(model.pictureKey(i))) {
            picture = i;
            break;
        }
    }
    for (int pass = 0; pass < count; ++pass) {
        // A refused insert would refuse again on every later pass: one message is enough.
        if (!insertUnit(model, picture))
            break;
        model.addWagonFromList(wagonListLine);
    }
    model.reorderUnits();
}

} // namespace StripOperations
