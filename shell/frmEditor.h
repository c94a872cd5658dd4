#pragma once

#include "shell/ProgramPickerWindow.h"

// "Editor path": picks the text editor program.
class frmEditor : public ProgramPickerWindow {
    Q_OBJECT
public:
    frmEditor(AppState& state, QWidget* parent = nullptr);

protected:
    bool storeChoice(const QString& text) override;
};
