#pragma once

struct AppState;
class ConsistModel;
class StripWidget;
class frmMain;

// What both editions wire the same way: the catalogue, the consist editor and its
// windows, the picture window, the shape viewer and the About box.
struct SharedWiring {
    ConsistModel* model = nullptr;
    StripWidget* strip = nullptr;
};
SharedWiring connectSharedSubsystems(frmMain& window, AppState& state);
