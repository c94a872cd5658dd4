#include "shell/ProgramPickerWindow.h"

#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/WindowPlacement.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"
#include "shell/PathPickerWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProgramPickerWindow::ProgramPickerWindow(AppState& state, Setting member, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setFixedSize(twipsToPixels(5415), twipsToPixels(3990));

    heading = new QLabel(this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    picker = new PathPickerWidget(PathPickerWidget::Mode::Programs, this);
    note = new QLabel(this);
    note->setWordWrap(true);
    // The viewer dialog has its own numbers for the same two captions.
    const bool viewer = member == Setting::viewerPath;
    Command1 = new QPushButton(uiText(viewer ? 670 : 699, OutsideSetupTexts::kSet), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(uiText(viewer ? 671 : 700, OutsideSetupTexts::kCancel), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);

    // The buttons stand beside the lists, under the drive list: the lists keep the
    // window's height for whole lines.
    picker->besideLists()->addWidget(Command1);
    picker->besideLists()->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(picker, 1);
    layout->addWidget(note);

    connect(Command1, &QPushButton::clicked, this, &ProgramPickerWindow::onSet);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    // Start at the stored program: its drive, its folder and its name.
    const QString stored = OutsideSetup::openProgramPicker(state, member);
    if (state.lightEdition) {
        picker->setRepairsSeparators(false);
        placeAtStoredPath(picker, stored);
        return;
    }
    const QString folder = OutsideSetup::folderOf(stored);
    picker->setDriveOf(stored);
    if (!folder.isEmpty())
        picker->setFolder(folder);
    if (isNotSet(stored))
        picker->setFolder(QDir(picker->folder()).rootPath());
    const QString name = stored.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    picker->setText(OutsideSetup::collapseSeparators(picker->folder() + u'/' + name));
}

void ProgramPickerWindow::placeAtStoredPath(PathPickerWidget* picker, const QString& stored)
{
    // Each step that cannot be done is left out; with nothing stored the lists stay
    // where they are and the box shows their folder and a separator.
    const OutsideSetup::StoredPathPlace place = OutsideSetup::storedPathPlace(stored);
    if (!stored.isEmpty())
        picker->setDriveOf(stored);
    if (!place.folder.isEmpty())
        picker->setFolder(place.folder);
    picker->setText(picker->folder() + u'/' + place.rest);
}

void ProgramPickerWindow::onSet()
{
    if (storeChoice(picker->text()))
        accept();
}
