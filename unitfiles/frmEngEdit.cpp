#include "unitfiles/frmEngEdit.h"

frmEngEdit::frmEngEdit(UnitTable& engineTable, QListWidget* locList, QWidget* parent)
    : ParameterEditWindow(UnitKind::Engine, engineTable, locList, parent)
{
}

void frmEngEdit::open(UnitTable& engineTable, QListWidget* locList, QWidget* parent)
{
    frmEngEdit window(engineTable, locList, parent);
    window.runModal(parent);
}
