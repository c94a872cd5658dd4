#pragma once

#include <QDialog>

struct AppState;
class PathPickerWidget;
class QPushButton;

// "Path for screenshots": picks the folder the shape viewer saves its pictures in.
// Cancel (or Esc) uses the viewer's own folder when a viewer is stored.
class frmScrshots : public QDialog {
    Q_OBJECT
public:
    frmScrshots(AppState& state, QWidget* parent = nullptr);

    PathPickerWidget* picker = nullptr;
    QPushButton* Command1 = nullptr; // Set
    QPushButton* Command2 = nullptr; // Cancel

    void reject() override;

private:
    void onSet();
    AppState& m_state;
};
