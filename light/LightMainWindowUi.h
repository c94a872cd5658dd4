#pragma once

#include "light/LightStartUp.h"

#include <QObject>

class QAction;
class frmMain;
struct AppState;

// Makes the shared main window the light edition's: no Edit, Tests or Misc menus, no
// commands of the tester, activities or unit-file tools, "debug mode" and "Languages"
// in the Options menu; and gives the light start-up what it needs of the window.
class LightMainWindow : public QObject, public LightStartUpSteps {
    Q_OBJECT
public:
    LightMainWindow(frmMain& window, AppState& state);

    QAction* mnuDebug = nullptr;
    QAction* mnuLang = nullptr;

    void mnuDebug_Click();
    void mnuLang_Click();

    // LightStartUpSteps
    void setDebugItemChecked(bool checked) override;
    void closeDebugWindow() override;
    void closeSplash() override;

    // The full edition's menus, menu items and toolbar buttons the light edition has not.
    static QStringList fullEditionMenus();
    static QStringList fullEditionMenuItems();
    static QStringList fullEditionToolButtons();

private:
    frmMain& m_window;
    AppState& m_state;
};

// Turns a freshly made main window into the light edition's and wires it to the
// catalogue and the consist editor. The program and the tests call the same function.
LightMainWindow* connectLightEdition(frmMain& window, AppState& state, const CommandLine& commandLine);
