#pragma once

struct AppState;
class frmMain;

// Connects the main window to the catalogue, the consist editor and the other
// subsystems' windows. The program and the tests call the same function.
void connectSubsystems(frmMain& window, AppState& state);
