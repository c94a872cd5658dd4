#pragma once

#include <QSize>
#include <QWidget>

class QLabel;

// "Please wait" window: the caller sets the label, shows it, works, and closes it.
class frmWait : public QWidget {
    Q_OBJECT
public:
    explicit frmWait(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitText();
    QSize m_designSize;
};
