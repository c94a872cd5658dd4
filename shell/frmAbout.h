#pragma once

#include <QDialog>

struct AppState;
class QLabel;
class QPushButton;

// "About Vantorel": title, version, description, credits and the home-page link. Ctrl
// and a left click on the picture open the raw settings editor.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    frmAbout(AppState& state, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* LblLink = nullptr;
    QPushButton* cmdOK = nullptr;

    // The version line: "Version " and the program's major, minor and revision numbers.
    static QString versionText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setLinkHot(bool hot);
    AppState& m_state;
};
