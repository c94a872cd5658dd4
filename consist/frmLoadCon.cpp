/*
 * Runs the modal chooser used to load a consist. The constructor places each control at a fixed
 * twip position and reads the consists folder through ConsistChooser, showing one message per
 * unreadable file. m_entries holds the listing row for row with conList, so a row index yields
 * both a file name and a line. Choosing a line sets the model's consist file path and shows that
 * file's description in Label1. On first activation the stored last consist is preselected. OK
 * stores the line and accepts, and open() then runs ConsistChooser::loadChosen after the dialog is
 * destroyed. An event filter adds Delete to recycle a file, letter keys to jump by first letter,
 * and Ctrl+click to open the file in a text editor.
 */
#include "consist/frmLoadCon.h"

#include "common/FittedText.h"
#include "common/ElidedLabel.h"
#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"
#include "consist/ConsistModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("Load consist");
const QString kOk = QStringLiteral("&OK");
const QString kCancel = QStringLiteral("&Cancel");
const QString kListError = QStringLiteral("There has been an error in the consist file ");
const QString kFileError = QStringLiteral("There is an error in the consist file ");
const QString kNameError = QStringLiteral("There is an error in the name of this consist!");
const QString kNoEditor = QStringLiteral(
    "Please select \"Options\" from the menu and choose a text editor program.");

const QColor kListGround(229, 241, 159);

// The little train under the list: a steam engine and two wagons, black on orange.
QPixmap trainPicture(bool engine)
{
    // The 32×16 pixmap is stretched into the 480×240-twip image labels by setScaledContents.
    QPixmap picture(32, 16);
    picture.fill(QColor(255, 140, 0));
    QPainter p(&picture);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (engine) {
        p.drawRect(4, 6, 18, 5);   // boiler
        p.drawRect(20, 2, 8, 9);   // cab
        p.drawRect(6, 2, 3, 4);    // chimney
        p.drawRect(0, 10, 31, 1);  // frame
    } else {
        p.drawRect(2, 3, 28, 8);   // body
    }
    // Both drawings share four wheels of radius 2 centred on y = 13.
    for (int x : {5, 13, 21, 27})
        p.drawEllipse(QPoint(x, 13), 2, 2);
    return picture;
}

} // namespace

frmLoadCon::frmLoadCon(AppState& state, ConsistModel& model, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state), m_model(model)
{
    setObjectName(QStringLiteral("frmLoadCon"));
    setWindowTitle(uiText(703, kCaption));
    setModal(true);
    setFixedSize(twipsToPixels(7575), twipsToPixels(4890));

    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPointSizeF(8.25);
    // The Window role is set too, because Label1 fills its background with that role.
    QPalette ground;
    ground.setColor(QPalette::Base, kListGround);
    ground.setColor(QPalette::Window, kListGround);

    conList = new QListWidget(this);
    conList->setObjectName(QStringLiteral("conList"));
    conList->setGeometry(twipsRect(60, 60, 7335, 3420));
    conList->setFont(listFont);
    conList->setPalette(ground);
    conList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse presses land on the viewport, not on the list, so both are filtered: keys come from
    // the list and Ctrl+clicks from the viewport.
    conList->installEventFilter(this);
    conList->viewport()->installEventFilter(this);

    Label1 = new ElidedLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(60, 3540, 7335, 255));
    Label1->setFont(listFont);
    Label1->setAutoFillBackground(true);
    Label1->setPalette(ground);
    Label1->setFrameShape(QFrame::Box);
    Label1->setAlignment(Qt::AlignCenter);

    // Loops over the member pointers; Image1 gets the engine, and each image is 480 twips right of
    // the last, e.g. i = 2 gives left 240 + 960 = 1200.
    QLabel** images[] = {&Image1, &Image2, &Image3};
    for (int i = 0; i < 3; ++i) {
        *images[i] = new QLabel(this);
        (*images[i])->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        (*images[i])->setGeometry(twipsRect(240 + i * 480, 4020, 480, 240));
        (*images[i])->setPixmap(trainPicture(i == 0));
        (*images[i])->setScaledContents(true);
    }

    Label2 = new QLabel(QStringLiteral("0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(480, 4290, 960, 255));
    Label2->setAlignment(Qt::AlignCenter);
    QFont countFont(QStringLiteral("MS Sans Serif"));
    countFont.setPointSizeF(9.75);
    Label2->setFont(countFont);

    OKButton = new QPushButton(uiText(704, kOk), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(twipsRect(4320, 4020, 1335, 375));
    OKButton->setDefault(true);
    // The buttons are filtered too, so a letter typed while a button has focus still searches the
    // list.
    OKButton->installEventFilter(this);
    Command1 = new QPushButton(uiText(705, kCancel), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(5820, 4020, 1335, 375));
    Command1->installEventFilter(this);
    FittedText::giveLabelsTheirLineHeight(this);

    connect(OKButton, &QPushButton::clicked, this, &frmLoadCon::OKButton_Click);
    connect(Command1, &QPushButton::clicked, this, &frmLoadCon::Command1_Click);
    connect(conList, &QListWidget::itemSelectionChanged, this, &frmLoadCon::lineChosen);
    connect(conList, &QListWidget::itemDoubleClicked, this, &frmLoadCon::OKButton_Click);

    // The folder is read before exec, so the list is full when the window first shows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    readConsistFiles();
    QApplication::restoreOverrideCursor();
}

// The block destroys the chooser before loadChosen can ask its save question.
void frmLoadCon::open(AppState& state, ConsistModel& model, QWidget* mainWindow)
{
    bool accepted = false;
    {
        frmLoadCon chooser(state, model, mainWindow);
        accepted = chooser.exec() == QDialog::Accepted;
    }
    // The chooser is gone before the editor asks its save question and loads.
    if (accepted)
        ConsistChooser::loadChosen(model);
}

// The unreadable-file messages come before the list is filled; Label2 shows listing.fileCount and
// is set nowhere else, so a later reread leaves it unchanged.
void frmLoadCon::readConsistFiles()
{
    const ConsistChooser::FolderListing listing =
        ConsistChooser::readConsistFolder(consistsFolder(), ConsistChooser::loaderReadingOf(m_state, m_model));
    for (const QString& name : listing.unreadable)
        showMessage(uiText(707, kListError) + name, MessageIcon::Critical);
    showListing(listing);
    Label2->setText(QString::number(listing.fileCount));
}

// m_entries is replaced before the list is refilled, keeping row i matched to m_entries[i]. The
// blocker stops clear() and addItem from emitting itemSelectionChanged, so lineChosen does not run
// during the refill.
void frmLoadCon::showListing(const ConsistChooser::FolderListing& listing)
{
    m_entries = listing.entries;
    const QSignalBlocker quiet(conList);
    conList->clear();
    for (const ConsistChooser::ListEntry& entry : m_entries)
        conList->addItem(entry.line);
}

QString frmLoadCon::consistsFolder() const
{
    return MstsPath::onDisk(m_state.paths.consistsPath);
}

// m_activated is never reset, so later activations, such as after a message box closes, go
// straight to the base class.
bool frmLoadCon::event(QEvent* event)
{
    // Modal, so it becomes active once when shown; a message box closing over it
    // must not throw the user's choice back to the stored one.
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        const bool handled = QDialog::event(event);
        activate();
        return handled;
    }
    return QDialog::event(event);
}

// An unset lastConsist setting is passed as an empty string, and -1 leaves nothing selected. With
// single selection, setCurrentRow selects the row, which runs lineChosen and shows that consist's
// description.
void frmLoadCon::activate()
{
    conList->setFocus();
    const int row = ConsistChooser::preselectedIndex(
        m_entries, settingsStore().value(SettingKey::lastConsist).value_or(QString()), m_state.lightEdition);
    if (row >= 0)
        conList->setCurrentRow(row);
}

// The first selected item's row, or -1 when nothing is selected.
int frmLoadCon::selectedRow() const
{
    const QList<QListWidgetItem*> selected = conList->selectedItems();
    return selected.isEmpty() ? -1 : conList->row(selected.first());
}

// Gives an empty name when nothing is selected or when the row lies beyond m_entries.
QString frmLoadCon::selectedFileName() const
{
    const int row = selectedRow();
    return row >= 0 && row < m_entries.size() ? m_entries[row].fileName : QString();
}

// The model's path is set before the description is read, so it stays set even when reading fails;
// Label1 changes only on Ok.
void frmLoadCon::lineChosen()
{
    const QString name = selectedFileName();
    if (name.isEmpty())
        return;
    const QString path = MstsPath::join(consistsFolder(), name);
    m_model.setConsistFilePath(path);
    const ConsistChooser::DescriptionResult result = ConsistChooser::readDescription(path);
    switch (result.status) {
    case ConsistChooser::DescriptionStatus::Unreadable:
        showMessage(kFileError + name, MessageIcon::Critical);
        return;
    case ConsistChooser::DescriptionStatus::NameError:
        showMessage(uiText(708, kNameError), MessageIcon::Critical);
        return;
    case ConsistChooser::DescriptionStatus::Ok:
        Label1->setText(ConsistChooser::labelText(result, name));
        return;
    }
}

// On no match it returns false and leaves the selection as it was.
bool frmLoadCon::firstLetterSearch(QChar typed)
{
    const int row = ConsistChooser::firstLetterIndex(m_entries, typed);
    if (row < 0)
        return false;
    conList->setCurrentRow(row);
    return true;
}

// Stores an empty line when nothing is selected, and accepts either way.
void frmLoadCon::OKButton_Click()
{
    const int row = selectedRow();
    ConsistChooser::storeChoice(m_state, row >= 0 ? m_entries[row].line : QString());
    accept();
}

// Calls the base reject directly, because the overridden reject() would call back here.
void frmLoadCon::Command1_Click()
{
    m_model.setConsistFilePath(QString());
    QDialog::reject();
}

// Esc reaches reject with m_closeBox false and so clears the model's path; the close box reaches
// it through closeEvent and keeps the path.
void frmLoadCon::reject()
{
    // Esc is the Cancel button; the close box only closes.
    if (m_closeBox)
        QDialog::reject();
    else
        Command1_Click();
}

void frmLoadCon::closeEvent(QCloseEvent* event)
{
    // True only while the base closeEvent runs, since that call is what invokes reject().
    m_closeBox = true;
    QDialog::closeEvent(event);
    m_closeBox = false;
}

// With no selection nothing happens.
void frmLoadCon::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    recycleFile(MstsPath::join(consistsFolder(), m_entries[row].fileName));
    // The list is read again from the folder, so it shows what is there now (a file
    // the trash refused keeps its line, other changes show up too); the count, the
    // description and the chosen path stay as they were.
    showListing(
        ConsistChooser::readConsistFolder(consistsFolder(), ConsistChooser::loaderReadingOf(m_state, m_model)));
    // The blocker keeps clearing the selection from running lineChosen.
    const QSignalBlocker quiet(conList);
    conList->clearSelection();
    conList->setCurrentRow(-1);
}

// In the light edition the editor opens maximised.
void frmLoadCon::openInEditor()
{
    if (m_state.paths.editorPath.isEmpty()) {
        showMessage(uiText(706, kNoEditor), MessageIcon::Exclamation);
        return;
    }
    const QString name = selectedFileName();
    if (name.isEmpty())
        return;
    startOutsideProgram(m_state.paths.editorPath, MstsPath::join(consistsFolder(), name), nullptr,
                        m_state.lightEdition ? WindowShow::Maximised : WindowShow::Normal);
}

// Delete is handled only on the list, and only without Shift, Ctrl or Alt. A single printable
// character other than DEL, typed without Ctrl or Alt, starts a first-letter search and is
// consumed even when nothing matches; Shift is allowed so capitals search too. Other keys go on to
// normal handling.
bool frmLoadCon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Del is the same key.
        if (watched == conList && key->key() == Qt::Key_Delete
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            deleteSelected();
            conList->setFocus();
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text.at(0) > u' ' && text.at(0) != QChar(0x7f)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            firstLetterSearch(text.at(0));
            return true;
        }
        return false;
    }
    // A Ctrl+left press first makes the clicked line current, which selects it and runs
    // lineChosen, then opens it. A press on empty space opens the current selection. Consuming the
    // event keeps Ctrl from toggling the selection.
    if (watched == conList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ControlModifier) {
            if (QListWidgetItem* item = conList->itemAt(mouse->position().toPoint()))
                conList->setCurrentItem(item);
            openInEditor();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
