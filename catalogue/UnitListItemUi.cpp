/*
 * Stores a UnitRef on a list item as three user-role values (table index, kind as 0 or 1, file
 * name) and reads it back. A line's unit is thus found without taking its text apart.
 */
#include "catalogue/UnitListItemUi.h"

#include <QListWidgetItem>

namespace {

constexpr int kTableIndexRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kFileNameRole = Qt::UserRole + 2;

} // namespace

QListWidgetItem* makeUnitListItem(const QString& line, const UnitRef& unit)
{
    auto* item = new QListWidgetItem(line);
    setUnitOfItem(item, unit);
    return item;
}

void setUnitOfItem(QListWidgetItem* item, const UnitRef& unit)
{
    item->setData(kTableIndexRole, unit.tableIndex);
    item->setData(kKindRole, unit.kind == UnitKind::Engine ? 0 : 1);
    item->setData(kFileNameRole, unit.fileName);
}

std::optional<UnitRef> unitOfItem(const QListWidgetItem* item)
{
    if (!item)
        return std::nullopt;
    // Kind and index must both be present. A missing file name reads as empty, which
    // tableIndexOfUnit answers with -1.
    const QVariant kind = item->data(kKindRole);
    const QVariant index = item->data(kTableIndexRole);
    if (!kind.isValid() || !index.isValid())
        return std::nullopt;
    UnitRef unit;
    // Any kind value other than 0 reads as a wagon.
    unit.kind = kind.toInt() == 0 ? UnitKind::Engine : UnitKind::Wagon;
    bool ok = false;
    unit.tableIndex = index.toInt(&ok);
    // A stored index that is not a number becomes -1, leaving the file name alone to find the
    // entry.
    if (!ok)
        unit.tableIndex = -1;
    unit.fileName = item->data(kFileNameRole).toString();
    return unit;
}
