#pragma once

#include "shell/ProgramPickerWindow.h"

// "3D viewer path": picks the shape viewer program.
class frm3DViewer : public ProgramPickerWindow {
    Q_OBJECT
public:
    frm3DViewer(AppState& state, QWidget* parent = nullptr);

protected:
    bool storeChoice(const QString& text) override;
};
