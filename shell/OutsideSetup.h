#pragma once

struct AppState;
class QWidget;

// The set-up windows for the outside programs, shown modally where start-up and the
// Options menu need them. Each reads and writes the settings record itself and leaves
// the matching path variable in state.paths.
namespace OutsideSetup {
void showDefeditor(AppState& state, QWidget* parent);   // default-editor choice
void showSFVOption(AppState& state, QWidget* parent);   // shape-viewer question
void showFrmScrshots(AppState& state, QWidget* parent); // screenshot-folder dialog
void showFrmEditor(AppState& state, QWidget* parent);   // Options: text editor
void showFrm3DViewer(AppState& state, QWidget* parent); // Options: shape viewer
} // namespace OutsideSetup
