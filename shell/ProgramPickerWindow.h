#pragma once

#include "common/Settings.h"

#include <QDialog>

struct AppState;
class PathPickerWidget;
class QLabel;
class QPushButton;

// The shared frame of the editor and viewer program dialogs: heading, path box,
// folder, drive and program lists, Set and Cancel. Cancel stores nothing.
class ProgramPickerWindow : public QDialog {
    Q_OBJECT
public:
    PathPickerWidget* picker = nullptr;
    QLabel* heading = nullptr;
    QLabel* note = nullptr;
    QPushButton* Command1 = nullptr; // Set
    QPushButton* Command2 = nullptr; // Cancel

    // The light edition's opening: the lists and the box from a stored path as it is.
    static void placeAtStoredPath(PathPickerWidget* picker, const QString& stored);

protected:
    ProgramPickerWindow(AppState& state, Setting member, QWidget* parent);
    // Set: stores the choice; false when it was refused (the dialog stays open).
    virtual bool storeChoice(const QString& text) = 0;

    AppState& m_state;

private:
    void onSet();
};
