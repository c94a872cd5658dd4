/*
 * Builds the picker shared by the set-up dialogs: a path box, a folder list, a list of mounted
 * volumes and, in Programs mode, a list of runnable files. m_folder is the state everything
 * follows: setFolder cleans and checks a folder, refills the folder list, rewrites the path box
 * and refills the file list. Folder and file clicks only rewrite the path box, while activating a
 * folder or choosing a drive calls setFolder. m_fillingDrives silences onDriveChanged while the
 * code itself fills or moves the drive list. Paths are kept with '/' inside and shown in the box
 * with native separators.
 */
#include "shell/PathPickerWidget.h"

#include "common/MstsPath.h"
#include "common/WholeLineList.h"
#include "shell/OutsideSetupRules.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {
const QColor kBoxColour(229, 241, 159);
const QString kUp = QStringLiteral("..");

void colour(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, kBoxColour);
    widget->setPalette(palette);
}

// Windows lists by the "*.exe" pattern; elsewhere each file, joined to the folder, is tested for
// execute permission.
QStringList programNames(const QString& folder)
{
#if defined(Q_OS_WIN)
    return MstsPath::listFiles(folder, QStringLiteral("*.exe"));
#else
    // Programs carry no extension here: list the files the user may run.
    QStringList names;
    for (const QString& name : MstsPath::listFiles(folder)) {
        if (QFileInfo(MstsPath::join(folder, name)).isExecutable())
            names.append(name);
    }
    return names;
#endif
}
} // namespace

PathPickerWidget::PathPickerWidget(Mode mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Both lists show whole lines only, as folder and file lists do.
    Dir1 = new WholeLineList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    // Mount points can be long; the lists need the room more.
    Drive1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Drive1->setMinimumContentsLength(8);
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Dir1), static_cast<QWidget*>(Drive1)})
        colour(w);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Text1, 0, 0, 1, 2);
    // In Programs mode the folder list takes row 1 and the file list row 2 below it; in Folders
    // mode the folder list spans both rows.
    grid->addWidget(Dir1, 1, 0, mode == Mode::Programs ? 1 : 2, 1);
    grid->addWidget(Drive1, 1, 1, Qt::AlignTop);
    if (mode == Mode::Programs) {
        File1 = new WholeLineList(this);
        File1->setObjectName(QStringLiteral("File1"));
        colour(File1);
        // A long file name is cut at the list's edge, as a file list does.
        File1->setTextElideMode(Qt::ElideNone);
        grid->addWidget(File1, 2, 0);
        connect(File1, &QListWidget::itemClicked, this, &PathPickerWidget::onFileClicked);
    }
    // The stretch goes in first, so buttons the dialog adds later through besideLists sit at the
    // bottom of the column.
    m_beside = new QVBoxLayout;
    m_beside->addStretch();
    grid->addLayout(m_beside, 2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);

    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged;
    // the flag keeps that from moving the lists.
    m_fillingDrives = true;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out; the item data keeps the '/' root
        // path that setDriveOf searches for.
        if (volume.isValid() && volume.isReady())
            Drive1->addItem(QDir::toNativeSeparators(volume.rootPath()), volume.rootPath());
    }
    m_fillingDrives = false;

    connect(Dir1, &QListWidget::itemActivated, this, &PathPickerWidget::onFolderActivated);
    connect(Dir1, &QListWidget::itemClicked, this, &PathPickerWidget::onFolderClicked);
    connect(Drive1, &QComboBox::currentIndexChanged, this, &PathPickerWidget::onDriveChanged);

    setFolder(QDir::currentPath());
    setDriveOf(m_folder);
}

QString PathPickerWidget::text() const
{
    return QDir::fromNativeSeparators(Text1->text());
}

void PathPickerWidget::setText(const QString& text)
{
    Text1->setText(QDir::toNativeSeparators(text));
}

QString PathPickerWidget::selectedFile() const
{
    // An item that is current but no longer selected counts as no file.
    if (!File1 || !File1->currentItem() || !File1->currentItem()->isSelected())
        return {};
    return File1->currentItem()->text();
}

QString PathPickerWidget::joined(const QString& name) const
{
    return m_folder + u'/' + name;
}

bool PathPickerWidget::setFolder(const QString& folder)
{
    // cleanPath drops "." and ".." parts, doubled separators and a trailing '/' except at a root.
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || !MstsPath::folderListable(clean))
        return false;
    // Refreshing the same folder refills the lists but leaves the path box alone.
    const bool changed = clean != m_folder;
    m_folder = clean;
    fillFolders();
    if (changed) {
        // The path box follows a folder change with the file still selected.
        if (m_mode == Mode::Programs)
            setText(m_repairsSeparators ? OutsideSetup::collapseSeparators(joined(selectedFile()))
                                        : joined(selectedFile()));
        else
            setText(m_folder);
    }
    // Filled after setText, so the name read from the old file list still reaches the box;
    // refilling first would lose the selection.
    fillFiles();
    return true;
}

void PathPickerWidget::setDriveOf(const QString& path)
{
    // A path that does not exist falls back to the volume of the folder shown.
    const QStorageInfo volume(QFileInfo(path).exists() ? path : m_folder);
    const int index = Drive1->findData(volume.rootPath());
    // No matching volume leaves the drive list where it is.
    if (index >= 0) {
        m_fillingDrives = true;
        Drive1->setCurrentIndex(index);
        m_fillingDrives = false;
    }
}

void PathPickerWidget::fillFolders()
{
    Dir1->clear();
    if (!QDir(m_folder).isRoot())
        Dir1->addItem(kUp);
    Dir1->addItems(MstsPath::listFolders(m_folder));
}

void PathPickerWidget::fillFiles()
{
    if (!File1)
        return;
    File1->clear();
    File1->addItems(programNames(m_folder));
}

void PathPickerWidget::onFolderActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    // ".." goes to the parent: "C:/A/B" becomes "C:/A".
    const QString target = item->text() == kUp ? QFileInfo(m_folder).absolutePath()
                                               : joined(item->text());
    setFolder(target);
}

void PathPickerWidget::onFolderClicked()
{
    // A single click does not move the lists; it only writes the current folder, with the selected
    // file in Programs mode, into the box.
    if (m_mode == Mode::Programs)
        setText(joined(selectedFile()));
    else
        setText(m_folder);
}

void PathPickerWidget::onFileClicked()
{
    setText(joined(selectedFile()));
}

void PathPickerWidget::onDriveChanged(int index)
{
    // Index -1 comes when the combo box is emptied.
    if (m_fillingDrives || index < 0)
        return;
    // A drive that cannot be read leaves the lists where they were.
    setFolder(Drive1->itemData(index).toString());
}
