#pragma once

#include "shell/StartUp.h"

struct AppState;

// What the light edition's start-up needs of its main window beyond the shared steps.
class LightStartUpSteps {
public:
    virtual ~LightStartUpSteps() = default;
    virtual void setDebugItemChecked(bool checked) = 0;
    virtual void closeDebugWindow() = 0;
    virtual void closeSplash() = 0;
};

// The light edition's start-up, with its settings in the registry store (settingsStore()).
namespace LightStartUp {

// The main window's place on a first start (twips); the width never changes.
inline constexpr int kDefaultLeft = 1000;
inline constexpr int kDefaultTop = 1000;
inline constexpr int kDefaultHeight = 6540;

struct MainPlace {
    int left = kDefaultLeft;
    int top = kDefaultTop;
    int height = kDefaultHeight;
};
// A stored value that is empty or no number gives the default.
MainPlace storedMainPlace();

// Load handler step 3: "/D" in any case stores debug mode "on" for this and later starts.
void noteDebugSwitch(const CommandLine& commandLine);

// initProg. False only when the user ended the program in the MSTS-folder dialog.
// Steps that fail are passed over; nothing but what the dialogs store is written.
bool initProg(AppState& state, const CommandLine& commandLine, StartUpSteps& steps,
              LightStartUpSteps& light);

// The MSTS-folder message, from the text table.
QString cannotFindMstsText();

} // namespace LightStartUp
