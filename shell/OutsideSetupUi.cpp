#include "shell/OutsideSetup.h"

// Until the set-up windows exist each one counts as closed without a choice.
namespace OutsideSetup {
void showDefeditor(AppState&, QWidget*) {}
void showSFVOption(AppState&, QWidget*) {}
void showFrmScrshots(AppState&, QWidget*) {}
void showFrmEditor(AppState&, QWidget*) {}
void showFrm3DViewer(AppState&, QWidget*) {}
} // namespace OutsideSetup
