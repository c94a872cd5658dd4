#pragma once

#include <QDialog>
#include <QTimer>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

// The file pickers of the folder aliases: a tree of folders from the file system's
// root, opened on the start folder, the matching files of the chosen folder, "&Set"
// and "&Cancel". Modal; the result is the picked file's full path, empty when
// cancelled.
class AliasPickerWindow : public QDialog {
    Q_OBJECT

public:
    enum class Kind { EngineCab, CabSound, EngineSound };
    AliasPickerWindow(Kind kind, const QString& startFolder, QWidget* parent = nullptr);

    // Shows the picker modally and gives its result.
    static QString pick(Kind kind, const QString& startFolder, QWidget* parent);

    QString result() const { return m_result; }
    QString pattern() const { return m_pattern; }

    // The folder chosen in Dir1 (also what a click in the tree does).
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    void File1_Click();
    void Command1_Click(); // "&Set"
    void Command2_Click(); // "&Cancel"
    // lblPath from Label3, shown from TRAINS on.
    void strip();

    QLabel* Label1 = nullptr;
    QLabel* lblPath = nullptr;
    QTreeView* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label3 = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listFiles();
    // The start folder in view: every folder down to it open, it open and selected.
    void revealFolder();

    QFileSystemModel* m_model = nullptr;
    QString m_pattern;
    QString m_folder;
    QString m_result;
    bool m_revealing = false; // the start folder is kept in view until the user takes the tree
    QTimer m_revealAgain;
};

// "Alias engine cabview from folder", "Alias cab sounds from folder" and "Alias engine
// sounds from folder".
class frmAliasEngCab : public AliasPickerWindow {
public:
    explicit frmAliasEngCab(const QString& startFolder, QWidget* parent = nullptr)
        : AliasPickerWindow(Kind::EngineCab, startFolder, parent) {}
};
class frmAliasCabSnd : public AliasPickerWindow {
public:
    explicit frmAliasCabSnd(const QString& startFolder, QWidget* parent = nullptr)
        : AliasPickerWindow(Kind::CabSound, startFolder, parent) {}
};
class frmAliasEngSnd : public AliasPickerWindow {
public:
    explicit frmAliasEngSnd(const QString& startFolder, QWidget* parent = nullptr)
        : AliasPickerWindow(Kind::EngineSound, startFolder, parent) {}
};
