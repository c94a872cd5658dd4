#include "shell/frm3DViewer.h"

#include "shell/OutsideSetup.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"

#include <QLabel>

frm3DViewer::frm3DViewer(AppState& state, QWidget* parent)
    : ProgramPickerWindow(state, Setting::viewerPath, parent)
{
    setObjectName(QStringLiteral("frm3DViewer"));
    setWindowTitle(OutsideSetupTexts::kViewerCaption.toString());
    heading->setText(OutsideSetupTexts::kViewerHeading.toString());
    note->hide();
    // Unlike the editor dialog, this one stands in the middle of the screen.
    OutsideSetup::centreOnScreen(this);
}

bool frm3DViewer::storeChoice(const QString& text)
{
    return OutsideSetup::setViewerPath(m_state, text);
}
