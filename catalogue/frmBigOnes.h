#pragma once

#include <QDialog>

#include <array>

struct AppState;
class QLineEdit;
class QPushButton;

// "The big ones": the record holders of the catalogue. Modal; found when the window
// is made.
class frmBigOnes : public QDialog {
    Q_OBJECT

public:
    frmBigOnes(AppState& state, QWidget* mainWindow);

    // Opens the window modal over the main window.
    static void open(AppState& state, QWidget* mainWindow);

    // Row 1..5: the name field and the value field as shown.
    QString nameText(int row) const;
    QString valueText(int row) const;

private:
    std::array<QLineEdit*, 5> m_names{};
    std::array<QLineEdit*, 5> m_values{};
    QPushButton* OKButton = nullptr;
};
