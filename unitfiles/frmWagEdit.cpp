#include "unitfiles/frmWagEdit.h"

frmWagEdit::frmWagEdit(UnitTable& wagonTable, QListWidget* wagList, QWidget* parent)
    : ParameterEditWindow(UnitKind::Wagon, wagonTable, wagList, parent)
{
}

void frmWagEdit::open(UnitTable& wagonTable, QListWidget* wagList, QWidget* parent)
{
    frmWagEdit window(wagonTable, wagList, parent);
    window.runModal(parent);
}
