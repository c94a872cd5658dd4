/*
 * Shows a modal dialog for choosing the MSTS folder, with a list of the subfolders of
 * m_currentFolder, a drive box and a text box that holds the chosen path. openFolder is the only
 * way browsing moves: it checks the folder, stores its absolute path, writes it into Text1 and
 * refills Dir1 through fillFolderList. Set hands the box's text to MstsFolderChoice and keeps the
 * dialog open when the folder is invalid. Set, Cancel and Esc each record how the dialog ended in
 * m_outcome, which run returns after exec or after the test driver.
 */
#include "shell/frmPath.h"

#include "common/TextSource.h"
#include "common/FittedText.h"
#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "shell/MstsFolderChoice.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const kCaption = "MSTS path";
const char* const kHeading = "Please select the main folder for MSTS";
const char* const kHint = "Select the main folder where your Train Simulator is installed i.e. "
                          "\"C:\\Program Files\\Microsoft Games\\Train Simulator\"";
const char* const kParent = "..";
const char* const kListStyle = "background-color: rgb(229, 241, 159);";
} // namespace

std::function<void(frmPath&)> frmPath::testDriver;

// The window flags leave out a close button, so the dialog ends only through Set, Cancel or Esc,
// and each of these sets m_outcome.
frmPath::frmPath(AppState& state, bool duringStartUp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state), m_duringStartUp(duringStartUp)
{
    setObjectName(QStringLiteral("frmPath"));
    setWindowTitle(uiText(711, QString::fromLatin1(kCaption)));
    setModal(true);
    QFont font = this->font();
    font.setPointSizeF(9.75);
    setFont(font);
    const qreal dpi = logicalDpiY();

    auto* label1 = new QLabel(uiText(712, QString::fromLatin1(kHeading)), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = font;
    bold.setBold(true);
    label1->setFont(bold);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setStyleSheet(QString::fromLatin1(kListStyle));

    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setStyleSheet(QString::fromLatin1(kListStyle));
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setStyleSheet(QString::fromLatin1(kListStyle));
    for (const QFileInfo& drive : QDir::drives())
        Drive1->addItem(drive.absoluteFilePath());

    Command1 = new QPushButton(uiText(699, u"&Set"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(uiText(700, u"&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);

    auto* label2 = new QLabel(uiText(713, QString::fromLatin1(kHint)), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(Dir1, 0, 0, 4, 1);
    grid->addWidget(Drive1, 0, 1);
    grid->addWidget(Command1, 2, 1);
    grid->addWidget(Command2, 3, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(Text1);
    layout->addLayout(grid, 1);
    layout->addWidget(label2);
    // The size is given in twips and turned into pixels at this dialog's vertical DPI before
    // FittedText fixes it.
    FittedText::setFixedSizeFitting(this, QSize(twipsToPixels(5415, dpi), twipsToPixels(3270, dpi)));

    connect(Command1, &QPushButton::clicked, this, &frmPath::clickSet);
    connect(Command2, &QPushButton::clicked, this, &frmPath::clickCancel);
    // An entry opens only when it is activated (double click or Enter). The ".." entry goes up one
    // level, so C:/Games/MSTS becomes C:/Games.
    connect(Dir1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString name = item->text();
        openFolder(name == QLatin1String(kParent)
                       ? QDir::cleanPath(m_currentFolder + QStringLiteral("/.."))
                       : QDir(m_currentFolder).filePath(name));
    });
    // A click shows the list's current folder, not the entry clicked.
    connect(Dir1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { Text1->setText(QDir::toNativeSeparators(m_currentFolder)); });
    // A drive that cannot be read, such as an empty removable drive, is skipped, and the lists
    // stay where they were.
    connect(Drive1, &QComboBox::textActivated, this, [this](const QString& drive) {
        if (QDir(drive).isReadable())
            openFolder(drive);
    });

    // Opening: the stored folder, or the root when nothing is stored; a stored folder
    // that has gone leaves the lists where they are and the box empty.
    const QString start = MstsFolderChoice::initialFolder(m_state);
    // When no start folder comes back, Dir1 stays empty and Text1 stays blank, so Cancel during
    // start-up ends the program.
    if (!start.isEmpty())
        openFolder(start);
}

void frmPath::openFolder(const QString& folder)
{
    QDir dir(folder);
    // A folder that is missing or cannot be read changes nothing: m_currentFolder, the box and the
    // list keep their old state.
    if (!dir.exists() || !dir.isReadable())
        return;
    m_currentFolder = dir.absolutePath();
    Text1->setText(QDir::toNativeSeparators(m_currentFolder));
    fillFolderList();
}

void frmPath::fillFolderList()
{
    Dir1->clear();
    QDir dir(m_currentFolder);
    // Only a non-root folder gets the ".." entry, so browsing cannot go above a drive's root.
    if (!dir.isRoot())
        Dir1->addItem(QString::fromLatin1(kParent));
    // The list holds subfolders only, without "." and "..", sorted by name with letter case
    // ignored.
    Dir1->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
}

void frmPath::clickSet()
{
    QString typed = Text1->text();
    // Only the full edition normalizes what was typed, and it writes the result back so the box
    // shows the text that is passed on to setFolder.
    if (!m_state.lightEdition) {
        typed = MstsFolderChoice::normalizeTypedFolder(typed);
        Text1->setText(typed);
    }
    // An invalid folder shows the critical message and returns without closing, so the user can
    // correct the box.
    if (MstsFolderChoice::setFolder(m_state, typed) == MstsFolderChoice::SetResult::InvalidFolder) {
        showMessage(uiText(714, MstsFolderChoice::invalidFolderText()), MessageIcon::Critical);
        return;
    }
    m_outcome = Outcome::Stored;
    done(QDialog::Accepted);
}

void frmPath::clickCancel()
{
    // The box is checked when Cancel runs, not when the dialog opened. An empty box at start-up
    // gives EndProgram; an empty box from the Options menu gives Closed.
    m_outcome = (Text1->text().isEmpty() && m_duringStartUp) ? Outcome::EndProgram : Outcome::Closed;
    done(QDialog::Rejected);
}

void frmPath::reject()
{
    // Sending Esc through clickCancel sets m_outcome exactly as the Cancel button does.
    clickCancel();
}

frmPath::Outcome frmPath::run()
{
    // With a test driver set, no modal loop runs: the driver acts on the dialog, and m_outcome is
    // returned. It stays Closed unless a click changed it.
    if (testDriver)
        testDriver(*this);
    else
        exec();
    return m_outcome;
}
