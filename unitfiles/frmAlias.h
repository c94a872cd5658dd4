#pragma once

#include "unitfiles/Aliasing.h"

#include <QDialog>
#include <functional>

struct AppState;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QToolButton;

// The shared wait window, shown and closed for the aliasing window by its owner.
struct WaitWindowHooks {
    std::function<void(const QString& text)> show; // shows it with that text, painted at once
    std::function<void()> close;
};

// "Aliases": makes one engine use the cab view and sounds of another engine or of a
// folder, and restores an aliased engine. Modal.
class frmAlias : public QDialog {
    Q_OBJECT

public:
    frmAlias(AppState& state, QWidget* parent = nullptr);
    ~frmAlias() override;

    // The main window's "&Aliasing": the warning (unless switched off), the wait window
    // while the engines are sorted, then the window itself, modally.
    static void open(AppState& state, QWidget* parent, const WaitWindowHooks& wait = {});

    // The load steps after the warning: scratch clean-up and the sorting.
    void load(const WaitWindowHooks& wait = {});
    // Fills the three lists from engineTable.
    void readEngineFiles();

    void cmdEngAlias_Click();
    void cmdEngCabFolderAlias_Click();
    void cmdEngSndFolderAlias_Click();
    void cmdRestore_Click();
    void Command1_Click(); // "E&xit"
    void listBaseEngineCabs_Click();
    void listBaseEngineSounds_Click();
    void listNotAliased_Click();

    // The aliasing warning.
    class Dialog : public QDialog {
    public:
        explicit Dialog(QWidget* parent = nullptr);
        void OKButton_Click();
        QLabel* Label1 = nullptr;
        QPushButton* OKButton = nullptr;
        QCheckBox* Check1 = nullptr;
    };
    // True when the warning is still to be shown.
    static bool warningWanted();

    // The pickers, replaceable by tests: each returns the picked file's full path or
    // empty when cancelled.
    std::function<QString(const QString& startFolder)> pickEngineCab;
    std::function<QString()> pickCabSound;
    std::function<QString(const QString& startFolder)> pickEngineSound;

    QLabel* Label2 = nullptr;
    QListWidget* listBaseEngineCabs = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* listBaseEngineSounds = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* listNotAliased = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* cmdEngAlias = nullptr;
    QPushButton* cmdEngSndFolderAlias = nullptr;
    QPushButton* cmdEngCabFolderAlias = nullptr;
    QPushButton* Command1 = nullptr;
    QToolButton* cmdRestore = nullptr;
    QLabel* Label5 = nullptr;
    QCheckBox* Check1 = nullptr;
    QStatusBar* StatusBar = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AliasContext context() const;
    void setBusy(bool on);
    void showDisplayName(QListWidget* list, bool noAliasEntry);

    AppState& m_state;
    bool m_busy = false;
};

// Module-wide results of the pickers; they keep their values for the whole run.
extern QString aliasCabPath;
extern QString aliasCabSoundPath;
extern QString aliasEngineSoundPath;
