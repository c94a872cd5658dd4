#pragma once

struct AppState;
class frmMain;

// The full edition: the shared wiring plus the tester, activities and unit-file
// tools. The program and the tests call the same function.
void connectSubsystems(frmMain& window, AppState& state);
