#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

struct AppState;
class ConsistModel;
class QLabel;
class QPushButton;

// "Preview": the unit pictures of the six slots of the strip page shown, in a small
// modeless window beside the main window. Follows the model by itself: the paging
// buttons and the end of a load refresh it (unless minimised), every strip repaint
// refreshes it while it is shown, and clearAll empties it.
class frmPreview : public QWidget {
    Q_OBJECT

public:
    frmPreview(AppState& state, ConsistModel& model, QWidget* mainWindow);

    // The open window, created hidden when there is none.
    static frmPreview* open(AppState& state, ConsistModel& model, QWidget* mainWindow);
    // The main window's "Preview" button (and "Preview consist"): closes the window
    // when it is shown, else shows it and refreshes it.
    static void Command3_Click(AppState& state, ConsistModel& model, QWidget* mainWindow);
    // The open window, or nullptr.
    static frmPreview* current();
    // Closes the open window, if any (its place is stored).
    static void closeCurrent();

    // The refresh button "R": the six pictures of the current page again.
    void Command2_Click();
    // What clearAll does to the window: six empty boxes.
    void clearPictures();
    // Each activation: back to the stored place, unless minimised.
    void activate();

    // The file box k shows; empty when the box is empty.
    QString shownPicture(int k) const { return m_shown[k]; }

    std::array<QLabel*, 6> Picture1{};
    QPushButton* Command2 = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppState& m_state;
    ConsistModel& m_model;
    std::array<QString, 6> m_shown;
    static QPointer<frmPreview> s_current;
};
