/*
 * Sets up the shared program-picker window for choosing the text editor. The base class, given the
 * editor-path setting, does the picking, and storeChoice hands the chosen text to
 * OutsideSetup::setEditorPath.
 */
#include "shell/frmEditor.h"

#include "common/TextSource.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"

#include <QLabel>

frmEditor::frmEditor(AppState& state, QWidget* parent)
    : ProgramPickerWindow(state, Setting::editorPath, parent)
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(uiText(696, OutsideSetupTexts::kEditorCaption));
    heading->setText(uiText(697, OutsideSetupTexts::kEditorHeading));
    note->setText(uiText(698, OutsideSetupTexts::kEditorNote));
}

bool frmEditor::storeChoice(const QString& text)
{
    return OutsideSetup::setEditorPath(m_state, text);
}
