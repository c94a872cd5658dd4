/*
 * Builds a modal dialog that lists the consists using one unit, found by
 * ConsistsUsingUnit::findConsists while the dialog is being constructed. Each entry becomes a
 * checkable line, checked as the entry says. open() builds the dialog and, when nothing was found,
 * shows a message and returns without showing it; otherwise it runs the dialog modally and, once
 * the dialog is destroyed, passes the double-clicked consist's path to the loader. Delete hands
 * the checked lines to deleteConsists, and Cancel rejects. Options supply the texts, the search
 * edition and which button Enter presses.
 */
#include "consist/frmDep.h"

#include "common/Questions.h"
#include "common/TextSource.h"
#include "common/WindowPlacement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QColor kListGround(229, 241, 159);

// The pointer shows the hourglass while the consists are read; whatever happens, it
// comes back.
struct WaitPointer {
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each override pushed on the application's cursor stack is popped
    // exactly once.
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

} // namespace

// Each field starts at its English default, which is passed to uiText as the second argument;
// listToolTip and deleteQuestion are never touched and keep their defaults.
frmDepTexts frmDepTexts::fromTextSource()
{
    frmDepTexts texts;
    texts.deleteButton = uiText(686, texts.deleteButton);
    texts.cancelButton = uiText(687, texts.cancelButton);
    texts.label = uiText(688, texts.label);
    texts.engineCaption = uiText(689, texts.engineCaption);
    texts.wagonCaption = uiText(690, texts.wagonCaption);
    texts.noConsists = uiText(691, texts.noConsists);
    return texts;
}

// Takes its texts from the text source; the overload below lets a caller supply its own.
frmDepOptions frmDepOptions::light()
{
    return light(frmDepTexts::fromTextSource());
}

// Only the edition and deleteIsDefault differ from a default-built frmDepOptions.
frmDepOptions frmDepOptions::light(frmDepTexts texts)
{
    frmDepOptions options;
    options.edition = ConsistsUsingUnit::Edition::Light;
    options.deleteIsDefault = true;
    options.texts = std::move(texts);
    return options;
}

frmDep::frmDep(const ConsistsUsingUnit::UnitToFind& unit, const QString& consistsPath, QWidget* owner,
               Options options)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_consistsPath(consistsPath), m_options(std::move(options))
{
    const Texts& texts = m_options.texts;
    setObjectName(QStringLiteral("frmDep"));
    setModal(true);
    setWindowTitle(unit.engine ? texts.engineCaption : texts.wagonCaption);

    Label1 = new QLabel(texts.label, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    labelFont.setPointSizeF(9.75);
    labelFont.setBold(true);
    Label1->setFont(labelFont);

    conList = new QListWidget(this);
    conList->setObjectName(QStringLiteral("conList"));
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPointSizeF(8.25);
    conList->setFont(listFont);
    QPalette ground = conList->palette();
    ground.setColor(QPalette::Base, kListGround);
    conList->setPalette(ground);
    conList->setToolTip(texts.listToolTip);
    conList->setSelectionMode(QAbstractItemView::SingleSelection);

    Command1 = new QPushButton(texts.deleteButton, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(texts.cancelButton, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    for (QPushButton* button : {Command1, Command2})
        button->setMinimumSize(twipsToPixels(1095), twipsToPixels(375));
    // Exactly one button gets autoDefault and is made the default, so Enter presses Delete with
    // light options and Cancel otherwise.
    Command1->setAutoDefault(m_options.deleteIsDefault);
    Command2->setAutoDefault(!m_options.deleteIsDefault);
    (m_options.deleteIsDefault ? Command1 : Command2)->setDefault(true);

    // The window's default size; texts that need more (scaling, other languages) get it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twipsToPixels(120), twipsToPixels(120), twipsToPixels(120),
                               twipsToPixels(120));
    layout->addWidget(Label1);
    layout->addWidget(conList, 1);
    layout->addLayout(buttons);
    // The size is fixed once here, so texts changed after construction cannot grow the window.
    setFixedSize(QSize(twipsToPixels(4935), twipsToPixels(3630)).expandedTo(minimumSizeHint()));

    connect(Command1, &QPushButton::clicked, this, &frmDep::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDep::Command2_Click);
    connect(conList, &QListWidget::itemDoubleClicked, this, &frmDep::conList_DblClick);

    // The inner block ends the WaitPointer as soon as findConsists returns, so the cursor is back
    // before the list is filled.
    QVector<ConsistsUsingUnit::Entry> found;
    {
        const WaitPointer wait;
        found = ConsistsUsingUnit::findConsists(consistsPath, unit, m_options.edition);
    }
    // Lines keep the order of the search results, and the user may toggle any box; checkedEntries
    // reads the boxes back from the list.
    for (const ConsistsUsingUnit::Entry& entry : found) {
        auto* item = new QListWidgetItem(entry.name, conList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
}

void frmDep::open(const ConsistsUsingUnit::UnitToFind& unit, const QString& consistsPath,
                  const ConsistLoader& loadConsist, QWidget* owner, Options options)
{
    QString chosen;
    {
        // The message is copied before options is moved into the window, because options must not
        // be read after the move.
        const QString noConsists = options.texts.noConsists;
        frmDep window(unit, consistsPath, owner, std::move(options));
        if (window.foundNone()) {
            showMessage(noConsists, MessageIcon::Information);
            return;
        }
        placeWindow(&window, std::nullopt, owner);
        window.conList->setFocus();
        window.exec();
        // Read inside the block, because the window is destroyed at its closing brace.
        chosen = window.chosenConsist();
    }
    // The window is gone before the editor loads (and maybe asks its questions).
    if (!chosen.isEmpty() && loadConsist)
        loadConsist(chosen);
}

// The list is filled only by the constructor, so an empty list means the search found nothing.
bool frmDep::foundNone() const
{
    return conList->count() == 0;
}

QStringList frmDep::entries() const
{
    QStringList lines;
    for (int i = 0; i < conList->count(); ++i)
        lines << conList->item(i)->text();
    return lines;
}

QStringList frmDep::checkedEntries() const
{
    QStringList lines;
    for (int i = 0; i < conList->count(); ++i) {
        if (conList->item(i)->checkState() == Qt::Checked)
            lines << conList->item(i)->text();
    }
    return lines;
}

// When deleteConsists returns false the dialog stays open with its list unchanged.
void frmDep::Command1_Click()
{
    // Enter may press this button in the light program: nothing goes to the trash
    // without the question that lists it.
    if (ConsistsUsingUnit::deleteConsists(m_consistsPath, checkedEntries(),
                                          m_options.texts.deleteQuestion))
        accept();
}

void frmDep::Command2_Click()
{
    reject();
}

// An empty path from consistPathOf leaves the dialog open and m_chosen untouched; otherwise open()
// loads the path after the dialog is gone.
void frmDep::conList_DblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString path = ConsistsUsingUnit::consistPathOf(m_consistsPath, item->text());
    if (path.isEmpty())
        return;
    m_chosen = path;
    accept();
}
