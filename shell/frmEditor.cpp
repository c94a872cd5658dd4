#include "shell/frmEditor.h"

#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"

#include <QLabel>

frmEditor::frmEditor(AppState& state, QWidget* parent)
    : ProgramPickerWindow(state, Setting::editorPath, parent)
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(OutsideSetupTexts::kEditorCaption.toString());
    heading->setText(OutsideSetupTexts::kEditorHeading.toString());
    note->setText(OutsideSetupTexts::kEditorNote.toString());
}

bool frmEditor::storeChoice(const QString& text)
{
    return OutsideSetup::setEditorPath(m_state, text);
}
