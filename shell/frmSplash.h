#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The start-up window: product name, version, status text and the scan's progress.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label2 = nullptr;     // status text, written by the scans
    QProgressBar* PBar1 = nullptr;

    // What the scans write; each repaints at once so the text shows while they run.
    void setStatus(const QString& text);
    void setMaximum(int maximum);
    void setValue(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
