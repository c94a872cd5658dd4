/*
 * Ties the shared parameter editor to engines by passing UnitKind::Engine; open builds the window
 * on the stack, so it lasts only while runModal runs.
 */
#include "unitfiles/frmEngEdit.h"

frmEngEdit::frmEngEdit(UnitTable& engineTable, QListWidget* locList, QWidget* parent, TableIndexOf tableIndexOf)
    : ParameterEditWindow(UnitKind::Engine, engineTable, locList, parent, std::move(tableIndexOf))
{
}

void frmEngEdit::open(UnitTable& engineTable, QListWidget* locList, QWidget* parent, TableIndexOf tableIndexOf)
{
    frmEngEdit window(engineTable, locList, parent, std::move(tableIndexOf));
    window.runModal(parent);
}
