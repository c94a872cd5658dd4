#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

struct AppState;
class ConsistModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class RandomSource;

// "Random consist": draws checked wagons of one coupler kind and type in random order
// and puts them into the editor in place of the consist being edited. Modeless.
class frmRand : public QWidget {
    Q_OBJECT

public:
    frmRand(AppState& state, ConsistModel& model, QWidget* mainWindow);

    // The main window's "random" button: opens the window, or brings the open one
    // forward.
    static frmRand* open(AppState& state, ConsistModel& model, QWidget* mainWindow);
    static frmRand* current();
    static void closeCurrent();

    // The draws come from the program's generator unless another is set (tests fix
    // the seed this way). Not owned.
    void setRandomSource(RandomSource* source) { m_random = source; }

    void Option1_Click(int index); // coupler: "A", "C", "B"
    void Option2_Click(int index); // type: "Freight", "Carriage"
    void applyFilter();
    void wagList_Click();
    void cmdCheckAll_Click();
    void cmdUncheckAll_Click();
    void Command1_Click(); // "&Get wagons"
    void Command2_Click(); // "&Cancel"

    QString couplerFilter() const { return m_couplerFilter; }
    QString typeFilter() const { return m_typeFilter; }
    // The file Picture1 shows; empty when none.
    QString shownPicture() const { return m_shownPicture; }

    QListWidget* wagList = nullptr;
    QGroupBox* Frame2 = nullptr; // " Coupler "
    QGroupBox* Frame1 = nullptr; // " Type "
    std::array<QRadioButton*, 3> Option1{};
    std::array<QRadioButton*, 2> Option2{};
    QLabel* Label4 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr; // "Found"
    QLabel* lblWag = nullptr;
    QLabel* Label3 = nullptr; // "wagons" / "wagon"
    QLabel* Picture1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QToolButton* cmdCheckAll = nullptr;
    QToolButton* cmdUncheckAll = nullptr;
    QLabel* Label1 = nullptr; // the note

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setAllChecks(bool checked);

    AppState& m_state;
    ConsistModel& m_model;
    RandomSource* m_random;
    QString m_couplerFilter;
    QString m_typeFilter;
    QString m_shownPicture;
    static QPointer<frmRand> s_current;
};
