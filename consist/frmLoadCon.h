#pragma once

#include "consist/ConsistChooser.h"

#include <QDialog>
#include <QVector>

struct AppState;
class ConsistModel;
class QLabel;
class QListWidget;
class QPushButton;

// "Load consist": the modal chooser of the consists folder's files with their wagon
// counts. Built anew at every opening.
class frmLoadCon : public QDialog {
    Q_OBJECT

public:
    frmLoadCon(AppState& state, ConsistModel& model, QWidget* mainWindow);

    // What the main window's "&Load" and "open" run: shows the chooser modally and,
    // after OK, empties the editor (asking to save) and loads the chosen file.
    static void open(AppState& state, ConsistModel& model, QWidget* mainWindow);

    // Builds the list from the consists folder.
    void readConsistFiles();
    // Each activation: the stored last choice is selected again.
    void activate();
    void OKButton_Click();
    void Command1_Click(); // Cancel
    // Del on the list: the selected file to the trash (asked first); its line goes
    // only when the file did.
    void deleteSelected();
    // Ctrl and the left button on the list: the selected file in the text editor.
    void openInEditor();
    // A key typed anywhere in the window: the first line starting with it.
    bool firstLetterSearch(QChar typed);

    // The file of the selected line; empty when none is selected.
    QString selectedFileName() const;
    // The consists folder as spelled on disk.
    QString consistsFolder() const;
    // Builds the list from a fresh listing of the folder.
    void showListing(const ConsistChooser::FolderListing& listing);

    QListWidget* conList = nullptr;
    QLabel* Label1 = nullptr; // description of the chosen consist
    QLabel* Label2 = nullptr; // number of consist files
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void lineChosen();
    int selectedRow() const;

    AppState& m_state;
    ConsistModel& m_model;
    QVector<ConsistChooser::ListEntry> m_entries;
    bool m_closeBox = false;
    bool m_activated = false;
};
