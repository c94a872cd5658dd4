/*
 * A modal dialog edits an engine's or wagon's name, power or weight value, and front and rear
 * couplers, keeping all edit state in a UnitParameterEditor (m_editor) over the unit table. The
 * constructor only builds the controls. runModal loads the list's current line into the editor and
 * the boxes, then sizes, places and runs the window. Every edit is copied into the editor as it
 * happens. OK asks the editor for a refusal and, if there is none, puts the line from ok() back
 * into the list in place.
 */
#include "unitfiles/ParameterEditWindow.h"

#include "catalogue/UnitListItemUi.h"

#include "common/Questions.h"
#include "common/WindowPlacement.h"
#include "common/UnitRecord.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Most characters a user may type into the name box.
constexpr int kNameTypingLimit = 64;

// The texts that differ between the engine and the wagon window; buildControls picks one set by
// the editor's kind.
struct WindowTexts {
    const char* caption;
    const char* valueLabel;
    const char* warning;
    const char* note;
};

const WindowTexts kEngineTexts = {
    "Modify Locomotive parameters",
    "Power",
    "WARNING: this option will modify the engine file.",
    "NOTE: When the engine only has one type of coupler you only need to change the rear one.",
};
const WindowTexts kWagonTexts = {
    "Modify Wagon parameters",
    "Weight",
    "WARNING: this option will modify the wagon file.",
    "NOTE: When the wagon only has one type of coupler you only need to change the rear one.",
};

// All sizes and margins below are given in twips and converted here, e.g. px(1215) is the minimum
// width of each button.
int px(int twips)
{
    return twipsToPixels(twips, nullptr);
}

QFont labelFont(bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    font.setBold(bold);
    return font;
}

// Gives the name, value and coupler boxes one fixed-pitch font and the same light yellow-green
// background.
void styleBox(QWidget* box)
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(9);
    box->setFont(font);
    QPalette ground = box->palette();
    ground.setColor(QPalette::Base, QColor(229, 241, 159));
    box->setPalette(ground);
}

} // namespace

// The flags give a fixed-size window whose title bar has only a close button. The controls start
// empty and are filled only by loadUnit, so the window is meant to be shown through runModal.
ParameterEditWindow::ParameterEditWindow(UnitKind kind, UnitTable& table, QListWidget* list, QWidget* parent,
                                         TableIndexOf tableIndexOf)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_editor(kind, table),
      m_list(list),
      m_tableIndexOf(std::move(tableIndexOf))
{
    setObjectName(kind == UnitKind::Engine ? QStringLiteral("frmEngEdit") : QStringLiteral("frmWagEdit"));
    setModal(true);
    buildControls();
}

void ParameterEditWindow::buildControls()
{
    const bool engine = m_editor.kind() == UnitKind::Engine;
    const WindowTexts& texts = engine ? kEngineTexts : kWagonTexts;
    setWindowTitle(QString::fromLatin1(texts.caption));

    // Creates a named label owned by the window, so the layout and the object name stay consistent
    // for every label.
    auto label = [this](const QString& text, const char* name, const QFont& font) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(font);
        return l;
    };
    Label1 = label(QStringLiteral("Name"), "Label1", labelFont());
    Label3 = label(QString::fromLatin1(texts.valueLabel), "Label3", labelFont());
    Label2 = label(QStringLiteral("Coupling"), "Label2", labelFont());
    Label6 = label(QStringLiteral("Front"), "Label6", labelFont(true));
    Label7 = label(QStringLiteral("Rear"), "Label7", labelFont(true));
    QFont unitFont(QStringLiteral("Courier New"));
    unitFont.setPointSize(12);
    unitFont.setBold(true);
    // This is only a starting text: for an engine, loadUnit replaces it with the editor's power
    // unit.
    Label4 = label(engine ? QStringLiteral("kW") : QStringLiteral("t"), "Label4", unitFont);
    Label4->setAutoFillBackground(true);
    Label5 = label(QString::fromLatin1(texts.warning), "Label5", font());
    Label5->setWordWrap(true);
    QPalette red = Label5->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label5->setPalette(red);
    Label8 = label(QString::fromLatin1(texts.note), "Label8", font());
    Label8->setWordWrap(true);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The starting limit; loadUnit raises it when the loaded name is longer.
    Text1->setMaxLength(kNameTypingLimit);
    Text1->setMinimumWidth(px(4935));
    styleBox(Text1);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setMinimumWidth(px(1335));
    styleBox(Text2);
    // The filter lets eventFilter drop typed characters before they reach the value box.
    Text2->installEventFilter(this);

    auto combo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        // Editable with NoInsert: any text may be typed, but typed words are never added to the
        // list of coupler words.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(px(1935));
        styleBox(box);
        box->addItems(UnitParameterEditor::couplerWords());
        // Shown until loadUnit puts in the unit's own words.
        box->setEditText(QStringLiteral("Automatic"));
        return box;
    };
    Combo1 = combo("Combo1");
    Combo2 = combo("Combo2");

    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command1->setMinimumWidth(px(1215));
    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Without auto-default, Cancel does not become the default button when it has focus, so Enter
    // keeps going to OK.
    Command2->setAutoDefault(false);
    Command2->setMinimumWidth(px(1215));

    // The fixed-size constraint makes the window take exactly the size of its controls, which
    // runModal applies through adjustSize.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(px(120), px(200), px(120), px(120));
    grid->setHorizontalSpacing(px(100));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1, 1, 4);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(Label4, 1, 2);
    grid->addWidget(Label5, 1, 3, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Combo1, 2, 1);
    grid->addWidget(Label6, 2, 2);
    grid->addWidget(Combo2, 3, 1);
    grid->addWidget(Label7, 3, 2);
    grid->addWidget(Command1, 3, 4);
    grid->addWidget(Label8, 4, 0, 1, 3);
    grid->addWidget(Command2, 4, 4, Qt::AlignTop);
    grid->setColumnStretch(3, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Each box's text is mirrored into the editor on every change, so the editor always holds what
    // OK will check. The name goes through editName rather than into a plain field.
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) { m_editor.editName(text); });
    connect(Text2, &QLineEdit::textChanged, this, [this](const QString& text) { m_editor.valueBox = text; });
    connect(Combo1, &QComboBox::editTextChanged, this, [this](const QString& text) { m_editor.frontBox = text; });
    connect(Combo2, &QComboBox::editTextChanged, this, [this](const QString& text) { m_editor.rearBox = text; });
    // Choosing a listed word also calls chooseFront or chooseRear, in addition to the text mirror
    // above, which fires as well.
    connect(Combo1, &QComboBox::textActivated, this, [this](const QString& word) { m_editor.chooseFront(word); });
    connect(Combo2, &QComboBox::textActivated, this, [this](const QString& word) { m_editor.chooseRear(word); });
    connect(Command1, &QPushButton::clicked, this, &ParameterEditWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ParameterEditWindow::Command2_Click);
}

// The table index comes from the given function if there is one, otherwise from the item's unit;
// it is -1 when neither yields one. Returns false when there is no current item or the editor
// refuses to load, and runModal then shows nothing.
bool ParameterEditWindow::loadUnit()
{
    const QListWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    if (!item)
        return false;
    int tableIndex = -1;
    if (m_tableIndexOf) {
        tableIndex = m_tableIndexOf(item);
    } else if (const std::optional<UnitRef> unit = unitOfItem(item)) {
        tableIndex = tableIndexOfUnit(m_editor.table(), *unit);
    }
    if (!m_editor.load(item->text(), m_list->row(item), tableIndex))
        return false;
    // A longer name the file holds is shown whole: cut to the limit, it would be written cut.
    Text1->setMaxLength(std::max(kNameTypingLimit, int(m_editor.nameBox.size())));
    Text1->setText(m_editor.nameBox);
    Text2->setText(m_editor.valueBox);
    if (m_editor.kind() == UnitKind::Engine)
        Label4->setText(m_editor.powerUnit);
    // The boxes show the words; setting them must not touch the codes.
    const QString front = m_editor.frontBox;
    const QString rear = m_editor.rearBox;
    Combo1->setEditText(front);
    Combo2->setEditText(rear);
    return true;
}

// Returns without closing while the editor refuses; otherwise takes the new list line from ok()
// and closes the window as accepted.
void ParameterEditWindow::Command1_Click()
{
    if (const std::optional<QString> refused = m_editor.refusal()) {
        // The window stays open so the box can be put right.
        showMessage(*refused, MessageIcon::Exclamation);
        return;
    }
    const QString line = m_editor.ok();
    // If lineIndex lies outside the list, the list is left untouched but the window still closes
    // as accepted.
    if (m_list && m_editor.lineIndex >= 0 && m_editor.lineIndex < m_list->count()) {
        // In place: a sorted list would move the line when its text changes.
        const bool sorting = m_list->isSortingEnabled();
        m_list->setSortingEnabled(false);
        m_list->item(m_editor.lineIndex)->setText(line);
        m_list->setSortingEnabled(sorting);
    }
    accept();
}

void ParameterEditWindow::Command2_Click()
{
    reject();
}

// Only key presses in the value box are examined; every other event goes on to QDialog unchanged.
bool ParameterEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text2 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only keys that type a character are filtered. Enter and Esc reach the window's
        // buttons, Tab moves on, and shortcuts such as the clipboard's keep working.
        const bool typesCharacter = !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Returning true swallows the key, so a character the editor rejects never reaches the
        // box.
        if (typesCharacter && !m_editor.keyPasses(key->text().at(0).unicode()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Nothing is shown when loadUnit fails. Otherwise the window is sized to its controls before
// placeWindow, so it is placed at its final size, and then exec blocks until OK, Cancel or close.
void ParameterEditWindow::runModal(QWidget* parent)
{
    if (!loadUnit())
        return;
    adjustSize();
    placeWindow(this, std::nullopt, parent);
    exec();
}
