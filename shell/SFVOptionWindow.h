#pragma once

#include <QDialog>

struct AppState;
class QCheckBox;

// "SFV": does the user have a shape viewer? The close box stores nothing.
class SFVOption : public QDialog {
    Q_OBJECT
public:
    SFVOption(AppState& state, QWidget* parent = nullptr);

    QCheckBox* Check1 = nullptr; // "Yes"
    QCheckBox* Check2 = nullptr; // "No"

private:
    void onYes();
    void onNo();
    AppState& m_state;
};
