#pragma once

#include <QWidget>

class QLabel;

// Shows which file, folder and step the scans are at, in debug mode.
class frmDebug : public QWidget {
    Q_OBJECT
public:
    explicit frmDebug(QWidget* parent = nullptr);

    QLabel* lblDebug1 = nullptr; // file name
    QLabel* lblDebug2 = nullptr; // folder path
    QLabel* lblDebug3 = nullptr; // current step
};
