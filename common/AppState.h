#pragma once

#include "common/Settings.h"
#include "common/UnitRecord.h"

// Program-wide data that lives for the whole run: the settings copy, the path
// variables taken from it and the two catalogue tables. One instance, owned by the
// program's entry point and handed to whoever needs it.
struct AppState {
    SettingsRecord settings;
    PathVariables paths;
    UnitTable engineTable{kEngineTableLimit};
    UnitTable wagonTable{kWagonTableLimit};
    bool debugMode = false;
    // The light edition runs: its own reading rules and texts where the editions differ.
    bool lightEdition = false;
    // Which unit list the picture and description window follows: "locList" or
    // "wagList" (empty until a list has been used).
    QString descShowType;
    // The section the tester's reports and report window are about: "eng", "wag",
    // "con" or "act" (empty until a section was chosen). Set by the test window and
    // the activity browser.
    QString testSection;
};
