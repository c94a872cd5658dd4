#pragma once

#include <QDialog>
#include <functional>

struct AppState;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The MSTS folder dialog: the user names the folder in which MSTS is installed.
class frmPath : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Stored, Closed, EndProgram };

    // duringStartUp: no usable folder exists yet, so Cancel with an empty box ends the
    // program; opened from the Options menu it only closes the dialog.
    frmPath(AppState& state, bool duringStartUp, QWidget* parent = nullptr);

    // Shows the dialog modally (or hands it to the test driver) and says how it ended.
    Outcome run();

    // Tests act on the open dialog through this instead of a blocking exec().
    static std::function<void(frmPath&)> testDriver;

    QLineEdit* Text1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Set"
    QPushButton* Command2 = nullptr; // "&Cancel"

    void clickSet();
    void clickCancel();
    void openFolder(const QString& folder); // moves the folder list, fills the text box

protected:
    void reject() override; // Esc is the Cancel button

private:
    void fillFolderList();

    AppState& m_state;
    bool m_duringStartUp;
    Outcome m_outcome = Outcome::Closed;
    QString m_currentFolder;
};
