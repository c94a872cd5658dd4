#pragma once

#include "consist/MaxVelocity.h"

#include <QDialog>
#include <array>

class ConsistModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "Maxvelocity calculator": the two numbers of the MaxVelocity line from the expected
// top and bottom speeds and an efficiency factor. Modal.
class frmMaxVelocity : public QDialog {
    Q_OBJECT

public:
    frmMaxVelocity(ConsistModel& model, QWidget* parent);

    // The main window's "&Maxvelocity editor": shows the calculator modally.
    static void open(ConsistModel& model, QWidget* parent);

    void Command1_Click(); // "Calculate"
    void Command4_Click(); // "&Use values"
    void Command3_Click(); // "&Cancel"
    void Timer1_Timer();   // the warning's colour

    const MaxVelocity& calculator() const { return m_calculator; }
    bool warningIsBlue() const { return m_blue; }

    QLabel* Label12 = nullptr;
    // Text1..Text7 as in MaxVelocity::Box; element 0 unused.
    std::array<QLineEdit*, 8> Text{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBoxes();
    int boxOf(QObject* widget) const;

    ConsistModel& m_model;
    MaxVelocity m_calculator;
    bool m_blue = true;
    bool m_showing = false;
};
