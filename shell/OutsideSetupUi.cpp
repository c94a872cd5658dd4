#include "shell/OutsideSetupUi.h"

#include "common/AppState.h"
#include "shell/DefeditorWindow.h"
#include "shell/SFVOptionWindow.h"
#include "shell/frm3DViewer.h"
#include "shell/frmEditor.h"
#include "shell/frmScrshots.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>

namespace OutsideSetup {

void centreOnScreen(QWidget* window)
{
    const QWidget* parent = window->parentWidget();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The layout may still grow the window to its minimum when it is first shown.
    if (QLayout* layout = window->layout())
        layout->activate();
    QRect frame(QPoint(0, 0), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool showDefeditor(AppState& state, QWidget* parent)
{
    Defeditor dialog(state, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showSFVOption(AppState& state, QWidget* parent)
{
    SFVOption dialog(state, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showFrmScrshots(AppState& state, QWidget* parent)
{
    frmScrshots dialog(state, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showFrmEditor(AppState& state, QWidget* parent)
{
    frmEditor dialog(state, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showFrm3DViewer(AppState& state, QWidget* parent)
{
    bool stored = false;
    {
        frm3DViewer dialog(state, parent);
        stored = dialog.exec() == QDialog::Accepted;
    }
    // At first start the shape-viewer question is still open, and start-up asks for
    // the folder itself right afterwards.
    // The light edition leaves the screenshot folder to its own menu item.
    if (stored && !state.lightEdition && isNotSet(state.paths.screenshotsPath)
        && !QApplication::activeModalWidget()) {
        auto* folders = new frmScrshots(state, parent);
        folders->setAttribute(Qt::WA_DeleteOnClose);
        folders->show();
    }
    return stored;
}

} // namespace OutsideSetup
