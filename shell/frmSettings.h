#pragma once

#include <QDialog>
#include <array>

struct AppState;
class QLineEdit;
class QPushButton;

// "Vantorel registry settings": one box per member of the settings record, for
// support and repair. OK stores and writes the record; the close box stores nothing.
class frmSettings : public QDialog {
    Q_OBJECT
public:
    frmSettings(AppState& state, QWidget* parent = nullptr);

    std::array<QLineEdit*, 31> Text1{};
    QPushButton* Command1 = nullptr; // OK

private:
    void onOk();
    AppState& m_state;
};
