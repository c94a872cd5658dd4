/*
 * Sets up the program picker for the shape viewer: caption and heading come from the text table,
 * the note is hidden and the window is centred. storeChoice returns the result of
 * OutsideSetup::setViewerPath for the chosen text.
 */
#include "shell/frm3DViewer.h"

#include "common/TextSource.h"
#include "shell/OutsideSetupUi.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"

#include <QLabel>

frm3DViewer::frm3DViewer(AppState& state, QWidget* parent)
    : ProgramPickerWindow(state, Setting::viewerPath, parent)
{
    setObjectName(QStringLiteral("frm3DViewer"));
    setWindowTitle(uiText(762, OutsideSetupTexts::kViewerCaption));
    heading->setText(uiText(669, OutsideSetupTexts::kViewerHeading));
    note->hide();
    // Unlike the editor dialog, this one stands in the middle of the screen.
    OutsideSetup::centreOnScreen(this);
}

bool frm3DViewer::storeChoice(const QString& text)
{
    return OutsideSetup::setViewerPath(m_state, text);
}
