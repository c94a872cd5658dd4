#pragma once

#include "catalogue/UnitLists.h"

#include <optional>

class QListWidgetItem;

// A line of the engine or wagon list: its text as shown, its unit as item data.
QListWidgetItem* makeUnitListItem(const QString& line, const UnitRef& unit);
void setUnitOfItem(QListWidgetItem* item, const UnitRef& unit);
// The unit an item carries; nullopt for no item or one that carries none.
std::optional<UnitRef> unitOfItem(const QListWidgetItem* item);
