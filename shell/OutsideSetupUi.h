#pragma once

struct AppState;
class QWidget;

// The set-up windows for the outside programs, shown modally where start-up and the
// Options menu need them. Each reads and writes the settings record itself and leaves
// the matching path variable in state.paths. Each returns true when the user's
// choice was stored (false: closed or cancelled without one).
namespace OutsideSetup {
bool showDefeditor(AppState& state, QWidget* parent);   // default-editor choice
bool showSFVOption(AppState& state, QWidget* parent);   // shape-viewer question
bool showFrmScrshots(AppState& state, QWidget* parent); // screenshot-folder dialog
bool showFrmEditor(AppState& state, QWidget* parent);   // Options: text editor
// Options: shape viewer. True when a viewer was stored: the caller then enables the
// "3dview" toolbar button with the tool tip "3D view". When no screenshot folder is set
// and no other dialog is shown modally, the screenshot-folder dialog is then opened
// without waiting.
bool showFrm3DViewer(AppState& state, QWidget* parent);

// Places a window of fixed or already set size in the middle of its screen (the
// parent's screen when it has a parent). Used before showing, so Qt's own placement
// over the parent does not apply.
void centreOnScreen(QWidget* window);
} // namespace OutsideSetup
