#pragma once

#include "tester/ReportViewerRules.h"

#include <QDialog>
#include <QPointer>

struct AppState;
class QLabel;
class QPushButton;

// "Error reports by type": one button a report type of the current section, each
// opening its report in the text editor; a help text for the button under the pointer.
// Modeless; made when shown, gone when closed.
class frmErrTyp : public QDialog {
    Q_OBJECT

public:
    explicit frmErrTyp(AppState& state, QWidget* parent = nullptr);
    ~frmErrTyp() override;

    // Shows the window (making it when it is not there), centred, and activates it.
    static frmErrTyp* open(AppState& state, QWidget* parent = nullptr);
    // The open window, or nullptr.
    static frmErrTyp* existing();

    // Activation: enables the buttons whose reports exist; for "con" without either
    // consist report it tells so and closes.
    void Form_Activate();
    void Command1_Click(int index);
    // Hover help.
    void Command1_MouseMove(int index);
    void Form_MouseMove();
    // A new test run takes the buttons away.
    void disableReportButtons();

    int shownHelpIndex = 99;

    QPushButton* Command1[ReportViewerRules::kReportTypes] = {};
    QLabel* Label1[ReportViewerRules::kReportTypes] = {};
    QPushButton* cmdExit = nullptr;
    QLabel* Label2 = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    AppState& m_state;
    bool m_closing = false;
};
