/*
 * Builds the screenshots-folder dialog: a PathPickerWidget in folder mode, with Set and Cancel
 * placed beside its lists. The constructor asks OutsideSetup for the folder to start from and
 * points the picker at it, in a different way for each of the two editions. Set passes the
 * picker's text to OutsideSetup and closes only when it was stored. Cancel and Esc both go through
 * reject, which lets OutsideSetup handle the cancel before the dialog closes.
 */
#include "shell/frmScrshots.h"

#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/WindowPlacement.h"
#include "shell/OutsideSetupUi.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"
#include "shell/PathPickerWidget.h"
#include "shell/ProgramPickerWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmScrshots::frmScrshots(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowMinMaxButtonsHint),
      m_state(state)
{
    setObjectName(QStringLiteral("frmScrshots"));
    setWindowTitle(uiText(731, OutsideSetupTexts::kScreenshotsCaption));
    // The starting size is given in twips and converted to pixels; unlike the other dialogs, this
    // one stays resizable and has minimize and maximize buttons.
    resize(twipsToPixels(5385), twipsToPixels(3720));

    auto* heading = new QLabel(uiText(732, OutsideSetupTexts::kScreenshotsHeading), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    picker = new PathPickerWidget(PathPickerWidget::Mode::Folders, this);
    auto* note = new QLabel(OutsideSetupTexts::kScreenshotsNote.toString(), this);
    note->setFont(bold);
    note->setWordWrap(true);
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(red);
    note->setVisible(!textsFromTable()); // the light edition has no such note
    Command1 = new QPushButton(uiText(699, OutsideSetupTexts::kSet), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(uiText(700, OutsideSetupTexts::kCancel), this);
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

    connect(Command1, &QPushButton::clicked, this, &frmScrshots::onSet);
    connect(Command2, &QPushButton::clicked, this, &frmScrshots::reject);

    const QString folder = OutsideSetup::openScreenshotsPicker(state);
    // The light edition returns here, skipping the drive, folder and text steps below, but it is
    // still centred first.
    if (state.lightEdition) {
        // The folder list shows the stored folder's parent, the box the folder itself.
        ProgramPickerWindow::placeAtStoredPath(picker, folder);
        OutsideSetup::centreOnScreen(this);
        return;
    }
    picker->setDriveOf(folder);
    picker->setFolder(folder);
    // The box gets the folder the picker actually shows, with repeated separators collapsed, not
    // the string OutsideSetup returned.
    picker->setText(OutsideSetup::collapseSeparators(picker->folder()));
    OutsideSetup::centreOnScreen(this);
}

void frmScrshots::onSet()
{
    // When OutsideSetup refuses the path, the dialog stays open for another choice.
    if (OutsideSetup::setScreenshotsPath(m_state, picker->text()))
        accept();
}

void frmScrshots::reject()
{
    // This runs for the Cancel button as well as for Esc, because Command2 is connected here;
    // OutsideSetup acts before the dialog closes.
    OutsideSetup::cancelScreenshots(m_state);
    QDialog::reject();
}
