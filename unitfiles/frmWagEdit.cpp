/*
 * Ties the shared parameter editor to wagons by passing UnitKind::Wagon; open builds the window on
 * the stack, so it lasts only while runModal runs.
 */
#include "unitfiles/frmWagEdit.h"

frmWagEdit::frmWagEdit(UnitTable& wagonTable, QListWidget* wagList, QWidget* parent, TableIndexOf tableIndexOf)
    : ParameterEditWindow(UnitKind::Wagon, wagonTable, wagList, parent, std::move(tableIndexOf))
{
}

void frmWagEdit::open(UnitTable& wagonTable, QListWidget* wagList, QWidget* parent, TableIndexOf tableIndexOf)
{
    frmWagEdit window(wagonTable, wagList, parent, std::move(tableIndexOf));
    window.runModal(parent);
}
