#pragma once

#include <QDialog>

struct AppState;
class QCheckBox;

// "Default Editor": WordPad (the system's proposal) or another editor. It offers no
// way to cancel.
class Defeditor : public QDialog {
    Q_OBJECT
public:
    Defeditor(AppState& state, QWidget* parent = nullptr);

    QCheckBox* Check1 = nullptr; // "Wordpad"
    QCheckBox* Other = nullptr;  // "Other"

    void reject() override {}

private:
    void onWordpad();
    void onOther();
    AppState& m_state;
};
