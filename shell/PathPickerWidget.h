#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

// The path box, folder list, drive list and (for program pickers) file list that the
// editor, viewer and screenshot-folder dialogs share. Paths are shown with the
// system's separators.
class PathPickerWidget : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Programs, Folders };
    explicit PathPickerWidget(Mode mode, QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QListWidget* File1 = nullptr; // Programs only

    // The folder the folder list shows ('/' separators).
    QString folder() const { return m_folder; }
    // Moves the lists to folder; false (lists unchanged) when it cannot be listed.
    bool setFolder(const QString& folder);
    // Puts the drive list on the drive (mount) holding path.
    void setDriveOf(const QString& path);

    // The path box's text with '/' separators.
    QString text() const;
    void setText(const QString& text);

    // Whether a folder change collapses doubled separators in the path box (on by
    // default; the light edition keeps them).
    void setRepairsSeparators(bool repairs) { m_repairsSeparators = repairs; }

    // The name selected in the file list (empty when none).
    QString selectedFile() const;

    // The right-hand column below the drive list, beside the lists: room for the
    // dialog's buttons, so the lists keep the window's height.
    QVBoxLayout* besideLists() const { return m_beside; }

private:
    void fillFolders();
    void fillFiles();
    void onFolderActivated(QListWidgetItem* item);
    void onFolderClicked();
    void onFileClicked();
    void onDriveChanged(int index);
    QString joined(const QString& name) const;

    Mode m_mode;
    QVBoxLayout* m_beside = nullptr;
    QString m_folder;
    bool m_fillingDrives = false;
    bool m_repairsSeparators = true;
};
