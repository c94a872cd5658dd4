#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The start-up window: product name, version, status text and the scan's progress.
// Whatever the program shows while it is up comes in front of it with the keyboard
// focus: a question or set-up dialog (a modal window) makes it step aside until the
// last one closes, since some window managers keep a splash window above all others;
// any other window is raised and activated over it.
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

    // True while it is hidden for a modal window and comes back when that closes.
    bool steppedAside() const { return !m_inFront.isEmpty(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> m_inFront; // modal windows it stepped aside for
    bool m_closed = false;
};
