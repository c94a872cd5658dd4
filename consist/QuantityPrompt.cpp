#include "consist/QuantityPrompt.h"

#include "common/TextSource.h"
#include "common/Questions.h"
#include "consist/ConsistModel.h"

namespace QuantityPrompt {

namespace {

const QString kNoWagon = QStringLiteral("You must select a wagon from the list");
const QString kTooBig = QStringLiteral(
    "That number is too big! The maximum you can\nadd this way must be less than 100.");

bool isSelectedUnitPicture(const QString& key)
{
    static const QStringList keys{
        QStringLiteral("ENGSEL"), QStringLiteral("ENGINVSEL"), QStringLiteral("CARSEL"),
        QStringLiteral("CARINVSEL"), QStringLiteral("WAGSEL"), QStringLiteral("WAGINVSEL"),
        QStringLiteral("TENSEL"), QStringLiteral("TENINVSEL"), QStringLiteral("DSLSEL"),
        QStringLiteral("DSLINVSEL"), QStringLiteral("ELESEL"), QStringLiteral("ELEINVSEL")};
    return keys.contains(key);
}

bool stripFull(const ConsistModel& model)
{
    for (int s = 0; s < ConsistModel::kStripSlots; ++s) {
        if (model.slot(s).displayName.isEmpty())
            return false;
    }
    return true;
}

} // namespace

bool keyAllowed(int keyCode)
{
    return keyCode == 8 || (keyCode >= 47 && keyCode <= 57);
}

int countOf(const QString& text)
{
    int count = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        count = count * 10 + (c.unicode() - u'0');
        if (count > 100000)
            break; // the box holds three characters; a pasted long number is too big anyway
    }
    return count;
}

QString wagonNameOf(const QString& wagListLine)
{
    const qsizetype bracket = wagListLine.indexOf(u'[');
    return (bracket < 0 ? wagListLine : wagListLine.left(bracket)).trimmed();
}

void insMultiple(ConsistModel& model, const QString& wagListLine,
                 const std::function<int(const QString& wagonName)>& askCount)
{
    if (wagListLine.isEmpty()) {
        showMessage(uiText(656, kNoWagon), MessageIcon::Exclamation);
        return;
    }
    const int n = askCount ? askCount(wagonNameOf(wagListLine)) : 0;
    if (n <= 0)
        return;
    if (n > kMaxCount) {
        showMessage(uiTextLines({657, 658}, kTooBig), MessageIcon::Critical);
        return;
    }

    // The picture shown, not the slot's key: a selected empty slot does not count.
    int p = ConsistModel::kPageSize;
    for (int i = 0; i < ConsistModel::kPageSize; ++i) {
        if (isSelectedUnitPicture(model.pictureKey(i))) {
            p = i;
            break;
        }
    }

    for (int pass = 0; pass < n; ++pass) {
        // A full strip has no slot to open: stop rather than push a unit off its end.
        if (stripFull(model))
            break;
        model.insertUnit(p);
        model.addWagonFromList(wagListLine);
    }
    model.reorderUnits();
}

} // namespace QuantityPrompt
