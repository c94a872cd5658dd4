/*
 * Builds the strip view: six slots, each of a number box, a picture box and a name label, plus two
 * arrows, six paging buttons and a flashing warning, all placed from twip constants. User input
 * goes one way, into ConsistModel calls (number edits, picture presses, clicks and double clicks,
 * button clicks). The model's signals come back to repaint pictures, refill the page, flash
 * warnings and refresh a preview through optional hooks. StripPictureBox turns raw mouse events
 * into pressed, clicked and doubleClicked signals carrying its slot index. Controls must exist
 * before placeControls, which runs again when the screen changes.
 */
#include "consist/StripWidget.h"

#include "common/FittedText.h"
#include "common/WindowPlacement.h"
#include "common/TextSource.h"
#include "consist/ConsistModel.h"
#include "consist/StripImageListUi.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// The strip's texts.
const QString kStartOfConsist = QStringLiteral("Start of consist");
const QString kEndOfConsist = QStringLiteral("End of consist");
const QString kShiftLeft = QStringLiteral("Shift left");
const QString kShiftRight = QStringLiteral("Shift right");
const QString kClickToSee = QStringLiteral("Click to see picture");
const QString kWarningDesignText = QStringLiteral("WARNING: Different coupling type !");
// Sent with unitPictureRequested to tell the engine list from the wagon list.
const QString kEngineList = QStringLiteral("locList");
const QString kWagonList = QStringLiteral("wagList");

// Fill of the two end panels; the number boxes and name labels use the same grey in their style
// sheets.
const QColor kStripGrey(64, 64, 64);
const QColor kYellow(255, 255, 0);

// Limits what can be typed into each slot's number box.
constexpr int kNumberBoxMaxLength = 11;

// Layout in twips, relative to the strip's top (H - 3900 in the main window).
constexpr int kPanelTop = 0;
constexpr int kPanelWidth = 975;
constexpr int kPanelHeight = 1455;
constexpr int kLeftPanel = 15;
constexpr int kRightPanel = 9255;
constexpr int kSlotLeft = 975;
// Slots step 1380 twips but are 1395 wide, so neighbours overlap by 15 twips and share one border
// line.
constexpr int kSlotPitch = 1380;
constexpr int kSlotWidth = 1395;
constexpr int kNumberTop = 0;
constexpr int kNumberHeight = 285;
constexpr int kPictureTop = 270;
constexpr int kPictureHeight = 705;
constexpr int kNameTop = 960;
constexpr int kNameHeight = 495;
constexpr int kArrowTop = 400;
constexpr int kArrowWidth = 795;
constexpr int kArrowHeight = 645;
constexpr int kLeftArrow = 15;
constexpr int kRightArrow = 9315;
constexpr int kWarningLeft = 1830;
constexpr int kWarningTop = 440;
constexpr int kWarningWidth = 6585;
constexpr int kWarningHeight = 360;
// 3900 - 2355 = 1545 twips below the strip's top, which is H - 2355 in the window, the same top as
// the totals box.
constexpr int kButtonTop = 3900 - 2355;
constexpr int kButtonHeight = 375;
// The buttons abut: each left plus its width is the next left, for example 1965 + 855 = 2820, and
// the row ends at 7440 + 855 = 8295.
constexpr int kButtonLefts[6] = {1965, 2820, 4155, 5130, 6105, 7440};
constexpr int kButtonWidths[6] = {855, 1335, 975, 975, 1335, 855};

// Returns 0 for no button, which mousePressEvent takes as nothing to report.
int buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return ConsistModel::LeftButton;
    case Qt::RightButton: return ConsistModel::RightButton;
    case Qt::MiddleButton: return ConsistModel::MiddleButton;
    case Qt::NoButton: return 0;
    default: return ConsistModel::OtherButton; // still recorded as the latest press
    }
}

// Meta maps to OtherModifier; any other Qt modifier is dropped.
int modifiersOf(Qt::KeyboardModifiers modifiers)
{
    int bits = ConsistModel::NoModifier;
    if (modifiers & Qt::ShiftModifier)
        bits |= ConsistModel::ShiftModifier;
    if (modifiers & Qt::ControlModifier)
        bits |= ConsistModel::CtrlModifier;
    if (modifiers & Qt::AltModifier)
        bits |= ConsistModel::AltModifier;
    if (modifiers & Qt::MetaModifier)
        bits |= ConsistModel::OtherModifier;
    return bits;
}

// imgLeft / imgRight: a painted arrow, sharp at any scale.
class ArrowImage : public QWidget {
public:
    ArrowImage(bool pointsRight, QWidget* parent) : QWidget(parent), m_right(pointsRight) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Drawn afresh at the widget's current size on every paint, so no pixmap is kept.
        ImageList1::paintArrow(p, QRectF(rect()), m_right);
    }

private:
    bool m_right;
};

} // namespace

// ---- StripPictureBox ----

StripPictureBox::StripPictureBox(int index, QWidget* parent)
    : QFrame(parent), m_index(index), m_key(QStringLiteral("EMP"))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setObjectName(QStringLiteral("Picture1_%1").arg(index));
}

void StripPictureBox::setPicture(const QString& key)
{
    // Keys outside the 28 pictures are stored as EMP, so a run of unknown keys causes no repaint
    // after the first.
    const QString shown = ImageList1::pictureNumber(key) > 0 ? key : QStringLiteral("EMP");
    if (shown == m_key)
        return;
    m_key = shown;
    update();
}

void StripPictureBox::paintEvent(QPaintEvent* event)
{
    {
        // The painter is scoped so it ends before QFrame paints, since a widget should have only
        // one active QPainter at a time.
        QPainter p(this);
        ImageList1::paint(p, QRectF(contentsRect()), m_key);
    }
    QFrame::paintEvent(event); // the border
}

void StripPictureBox::mousePressEvent(QMouseEvent* event)
{
    const int button = buttonOf(event->button());
    // A press with no button code is ignored: no signal, and no change to the click state.
    if (button == 0)
        return;
    // A fresh press cancels a pending silent release left by a double click.
    m_releaseEndsDoubleClick = false;
    // Only the left and right buttons make a click; the others just press.
    const bool clickButton = button == ConsistModel::LeftButton || button == ConsistModel::RightButton;
    m_pressedButton = clickButton ? event->button() : Qt::NoButton;
    // pressed goes out for every button and before any click.
    emit pressed(m_index, button, modifiersOf(event->modifiers()));
}

void StripPictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_releaseEndsDoubleClick) {
        // The second press of a double click makes no click of its own.
        m_releaseEndsDoubleClick = false;
        m_pressedButton = Qt::NoButton;
        return;
    }
    // A click needs the release of the same left or right button that was pressed, with the
    // pointer still inside the box; releasing outside the box cancels it.
    const bool click = event->button() == m_pressedButton && m_pressedButton != Qt::NoButton
        && rect().contains(event->position().toPoint());
    // Cleared either way, so a later stray release makes no click.
    m_pressedButton = Qt::NoButton;
    if (click)
        emit clicked(m_index);
}

void StripPictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent; no
    // pressed signal is sent for it, and the flag silences the release that follows.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        m_pressedButton = Qt::NoButton;
        m_releaseEndsDoubleClick = true;
        emit doubleClicked(m_index);
        return;
    }
    mousePressEvent(event); // a middle double click is two plain presses
}

// ---- StripWidget ----

StripWidget::StripWidget(ConsistModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("stripArea"));
    // Controls are made first, since placeControls sets the geometry of each of them.
    createControls();
    placeControls();

    // A strip change refills pictures, tooltips, numbers and names, then refreshes the preview
    // only when its window is shown.
    connect(&m_model, &ConsistModel::stripChanged, this, [this] {
        showPage();
        refreshPreviewIfVisible();
    });
    // A change of keys alone repaints just the pictures, leaving numbers and names as they are.
    connect(&m_model, &ConsistModel::pictureKeysChanged, this, &StripWidget::showPictures);
    connect(&m_model, &ConsistModel::warningRaised, this, &StripWidget::showWarning);
    connect(&m_model, &ConsistModel::previewRefreshRequested, this,
            &StripWidget::refreshPreviewUnlessMinimised);
    connect(&m_model, &ConsistModel::previewCleared, this, [this] {
        // The clear hook is optional; an unset one is skipped.
        if (m_preview.clear)
            m_preview.clear();
    });
    // Fills the page once from the model, since no signal has arrived yet.
    showPage();
}

void StripWidget::createControls()
{
    QFont numberFont = font();
    numberFont.setBold(true);
    // Names use Arial 8.25 pt whatever the desktop font is; nameHeightTwips measures this font for
    // the label height.
    QFont nameFont(QStringLiteral("Arial"));
    nameFont.setPointSizeF(8.25);

    for (int i = 0; i < 6; ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->setMaxLength(kNumberBoxMaxLength);
        Text1[i]->setAlignment(Qt::AlignCenter);
        Text1[i]->setFont(numberFont);
        Text1[i]->setFrame(false);
        Text1[i]->setStyleSheet(QStringLiteral("QLineEdit { color: yellow; background: rgb(64, 64, 64); "
                                               "border: 1px solid rgb(40, 40, 40); padding: 0px; }"));
        // eventFilter watches this box's typed keys and focus.
        Text1[i]->installEventFilter(this);
        // textEdited fires only on user edits, not on the setText in showPage, so filling the page
        // reports no change back to the model.
        connect(Text1[i], &QLineEdit::textEdited, this,
                [this, i](const QString& text) { m_model.numberBoxChanged(i, text); });

        Picture1[i] = new StripPictureBox(i, this);
        connect(Picture1[i], &StripPictureBox::pressed, this, [this](int index, int button, int modifiers) {
            m_model.picturePressed(index, button, modifiers);
        });
        connect(Picture1[i], &StripPictureBox::clicked, this,
                [this](int index) { m_model.pictureClicked(index); });
        connect(Picture1[i], &StripPictureBox::doubleClicked, this,
                [this](int index) { m_model.pictureDoubleClicked(index); });

        Label1[i] = new QLabel(this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Label1[i]->setWordWrap(true);
        Label1[i]->setFont(nameFont);
        Label1[i]->setToolTip(uiText(751, kClickToSee));
        Label1[i]->setStyleSheet(QStringLiteral("QLabel { color: yellow; background: rgb(64, 64, 64); "
                                                "border: 1px solid rgb(20, 20, 20); padding: 1px; }"));
        // QLabel has no click signal, so eventFilter catches the release on the name instead.
        Label1[i]->installEventFilter(this);
    }

    imgLeft = new ArrowImage(false, this);
    imgLeft->setObjectName(QStringLiteral("imgLeft"));
    imgRight = new ArrowImage(true, this);
    imgRight->setObjectName(QStringLiteral("imgRight"));
    // The arrows stay hidden until showPage asks the model.
    imgLeft->hide();
    imgRight->hide();

    struct ButtonLook {
        QPushButton** button;
        const char* name;
        QString tip;
        ImageList1::ButtonPicture picture;
    };
    // Same order as the row in placeControls, so each entry meets its width and left edge.
    const ButtonLook buttons[6] = {
        {&cmdHome, "cmdHome", uiText(552, kStartOfConsist), ImageList1::ButtonPicture::Home},
        {&cmdMove[0], "cmdMove_0", uiText(553, QString()), ImageList1::ButtonPicture::Previous},
        {&cmdShift[0], "cmdShift_0", uiText(554, kShiftLeft), ImageList1::ButtonPicture::ShiftLeft},
        {&cmdShift[1], "cmdShift_1", uiText(555, kShiftRight), ImageList1::ButtonPicture::ShiftRight},
        {&cmdMove[1], "cmdMove_1", uiText(556, QString()), ImageList1::ButtonPicture::Next},
        {&cmdEnd, "cmdEnd", uiText(557, kEndOfConsist), ImageList1::ButtonPicture::End},
    };
    // The picture kind is kept as a property so updateButtonIcons can redraw each icon at a new
    // size.
    for (const ButtonLook& look : buttons) {
        *look.button = new QPushButton(this);
        (*look.button)->setObjectName(QString::fromLatin1(look.name));
        (*look.button)->setToolTip(look.tip);
        (*look.button)->setFocusPolicy(Qt::NoFocus);
        (*look.button)->setProperty("picture", int(look.picture));
    }
    connect(cmdHome, &QPushButton::clicked, this, [this] { cmdHome_Click(); });
    connect(cmdEnd, &QPushButton::clicked, this, [this] { cmdEnd_Click(); });
    for (int i = 0; i < 2; ++i) {
        connect(cmdMove[i], &QPushButton::clicked, this, [this, i] { cmdMove_Click(i); });
        connect(cmdShift[i], &QPushButton::clicked, this, [this, i] { cmdShift_Click(i); });
    }

    Label2 = new QLabel(uiText(569, kWarningDesignText), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont warningFont(QStringLiteral("Arial"));
    warningFont.setPointSizeF(15.75);
    warningFont.setBold(true);
    Label2->setFont(warningFont);
    // Kept so each warning starts shrinking from the design size, not from the size the last one
    // shrank to.
    m_warningFont = warningFont;
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("QLabel { color: black; background: rgb(255, 0, 0); }"));
    Label2->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 ends the warning after 2000 ms; Timer2 toggles it every 250 ms, giving eight toggles
    // in that time.
    Timer1->setInterval(2000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(250);
    // Stops both timers and leaves the label hidden, whichever phase the flashing was in.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Label2->hide();
        Timer1->stop();
        Timer2->stop();
    });
    connect(Timer2, &QTimer::timeout, this, [this] { Label2->setHidden(!Label2->isHidden()); });
}

void StripWidget::placeControls()
{
    const auto px = [this](int left, int top, int width, int height) {
        return twipsRect(left, top, width, height, this);
    };
    setFixedSize(twipsToPixels(kWidthTwips, this), twipsToPixels(kHeightTwips, this));
    for (int i = 0; i < 6; ++i) {
        // Slot i starts at 975 + 1380 × i; slot 5 runs from 7875 to 9270 twips.
        const int left = kSlotLeft + kSlotPitch * i;
        Text1[i]->setGeometry(px(left, kNumberTop, kSlotWidth, kNumberHeight));
        Picture1[i]->setGeometry(px(left, kPictureTop, kSlotWidth, kPictureHeight));
        // The name height is measured from the font, not fixed.
        Label1[i]->setGeometry(px(left, kNameTop, kSlotWidth, nameHeightTwips()));
    }
    imgLeft->setGeometry(px(kLeftArrow, kArrowTop, kArrowWidth, kArrowHeight));
    imgRight->setGeometry(px(kRightArrow, kArrowTop, kArrowWidth, kArrowHeight));
    QPushButton* row[6] = {cmdHome, cmdMove[0], cmdShift[0], cmdShift[1], cmdMove[1], cmdEnd};
    for (int b = 0; b < 6; ++b)
        row[b]->setGeometry(px(kButtonLefts[b], kButtonTop, kButtonWidths[b], kButtonHeight));
    Label2->setGeometry(px(kWarningLeft, kWarningTop, kWarningWidth, kWarningHeight));
    Label2->raise(); // lies across the pictures
    // Icons depend on the button sizes, so they are rebuilt after every placement.
    updateButtonIcons();
}

int StripWidget::nameHeightTwips() const
{
    // Two lines of a name, whatever the line height of the font the desktop gives for
    // the design's, reaching down to the paging buttons at most.
    const QFontMetrics metrics(Label1[0]->font(), this);
    const int chrome = 2 * (1 + 1); // the border and padding of the label's style
    // Two lines are measured in a large box so nothing wraps; one pixel is added as slack.
    const int twoLines = metrics.boundingRect(QRect(0, 0, 1 << 12, 1 << 12), 0, QStringLiteral("X\nX")).height() + chrome + 1;
    const int needed = pixelsToTwips(twoLines, this);
    // At least the design 495 twips, at most 1545 - 960 - 30 = 555 twips, keeping 30 twips clear
    // of the buttons.
    return std::clamp(needed, kNameHeight, kButtonTop - kNameTop - 30);
}

void StripWidget::updateButtonIcons()
{
    QPushButton* row[6] = {cmdHome, cmdMove[0], cmdShift[0], cmdShift[1], cmdMove[1], cmdEnd};
    for (QPushButton* button : row) {
        // Icon height is the button height less 8 pixels, at least 8; width is at most twice that
        // and 8 less than the button. A 25 × 89 pixel button gets a 34 × 17 icon.
        const int side = qMax(8, button->height() - 8);
        const QSize size(qMin(button->width() - 8, side * 2), side);
        button->setIconSize(size);
        button->setIcon(ImageList1::buttonIcon(
            ImageList1::ButtonPicture(button->property("picture").toInt()), size, devicePixelRatioF()));
    }
}

void StripWidget::changeEvent(QEvent* event)
{
    // Sent when the widget moves to another screen: sizes are recomputed and names wrapped again
    // for the new metrics.
    if (event->type() == QEvent::ScreenChangeInternal) {
        placeControls();
        for (int i = 0; i < 6; ++i)
            showName(i);
    }
    QWidget::changeEvent(event);
}

void StripWidget::paintEvent(QPaintEvent*)
{
    // The dark panels at the two ends of the strip, behind the arrows.
    QPainter p(this);
    for (int left : {kLeftPanel, kRightPanel}) {
        p.fillRect(twipsRect(left, kPanelTop, kPanelWidth, kPanelHeight, this),
                   kStripGrey);
    }
}

bool StripWidget::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 6; ++i) {
        if (watched == Text1[i]) {
            // Only keys that produce text count, so arrows and lone modifiers are ignored; on
            // focus, selectAll is queued to run after the focus event is handled, so the whole
            // number ends up selected.
            if (event->type() == QEvent::KeyPress
                && !static_cast<QKeyEvent*>(event)->text().isEmpty())
                m_model.numberBoxKeyPressed(); // every typed key counts as a change
            else if (event->type() == QEvent::FocusIn)
                QTimer::singleShot(0, Text1[i], &QLineEdit::selectAll);
            // A watched object is one control only, so the search stops at the match.
            break;
        }
        if (watched == Label1[i]) {
            if (event->type() == QEvent::MouseButtonRelease) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // As with a button, a click on the name needs a left release inside the label.
                if (mouse->button() == Qt::LeftButton
                    && Label1[i]->rect().contains(mouse->position().toPoint()))
                    Label1_Click(i);
            }
            break;
        }
    }
    // Events are never swallowed; the watched controls still handle them.
    return QWidget::eventFilter(watched, event);
}

// ---- showing the model ----

void StripWidget::showPictures()
{
    for (int i = 0; i < 6; ++i)
        Picture1[i]->setPicture(m_model.pictureKey(i));
}

void StripWidget::showPage()
{
    showPictures();
    for (int i = 0; i < 6; ++i) {
        Picture1[i]->setToolTip(m_model.pictureToolTip(i));
        // Set from code: the model already took the shown number as the slot's UiD.
        Text1[i]->setText(m_model.numberBoxText(i));
        showName(i);
    }
    imgLeft->setVisible(m_model.leftArrowVisible());
    imgRight->setVisible(m_model.rightArrowVisible());
}

void StripWidget::showName(int index)
{
    // A long name keeps whole words: broken at spaces into the lines the label holds,
    // the rest replaced by an ellipsis.
    QLabel* label = Label1[index];
    const QString name = m_model.nameLabelText(index);
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    // A name that fits the label when wrapped is shown whole.
    if (room.contains(metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), name))) {
        label->setText(name);
        return;
    }
    // The number of lines the label holds by line spacing, at least one even when the box is
    // shorter than a line; a 40-pixel box with 15-pixel spacing holds 2.
    int lines = std::max(1, room.height() / metrics.lineSpacing());
    QString shown = FittedText::wrappedAtWords(name, metrics, room.width(), lines);
    // The last line's descent may reach beyond the lines' pitch.
    while (lines > 1 && metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), shown).height() > room.height())
        shown = FittedText::wrappedAtWords(name, metrics, room.width(), --lines);
    // Drops whole lines until the wrapped text fits or only one line is left.
    label->setText(shown);
}

void StripWidget::showWarning(const QString& text)
{
    // The longer wordings of other languages take a smaller font rather than losing
    // their ends.
    FittedText::setShrinkingText(Label2, text, m_warningFont);
    // Raised again so the warning lies above the pictures.
    Label2->show();
    Label2->raise();
    Timer1->start(); // a new warning gets its full two seconds
    Timer2->start();
}

void StripWidget::refreshPreviewIfVisible()
{
    // Both hooks must be set; an unset isVisible hook means no refresh.
    if (m_preview.refresh && m_preview.isVisible && m_preview.isVisible())
        m_preview.refresh();
}

void StripWidget::refreshPreviewUnlessMinimised()
{
    if (!m_preview.refresh)
        return;
    // An unset isMinimised hook counts as not minimised, so the refresh still runs.
    if (m_preview.isMinimised && m_preview.isMinimised())
        return;
    m_preview.refresh();
}

// ---- operations ----

void StripWidget::refreshPics() { m_model.refreshPics(); }
void StripWidget::deselectPics() { m_model.deselectPics(); }
void StripWidget::setNewPositions() { m_model.setNewPositions(); }
// Goes through StripOperations so a strip with no room is refused with a message.
bool StripWidget::insertUnit(int sel) { return StripOperations::insertUnit(m_model, sel); }
void StripWidget::pasteUnits() { m_model.pasteUnits(); }
void StripWidget::deleteUnits() { m_model.deleteUnits(); }
void StripWidget::reorderUnits() { m_model.reorderUnits(); }

void StripWidget::insMultiple(const QString& wagonListLine, int wagonIndex)
{
    // With no prompt set, the count is 0 and nothing is added.
    StripOperations::insMultiple(m_model, wagonListLine, wagonIndex, m_askQuantity);
}

void StripWidget::setQuantityPrompt(StripOperations::QuantityPrompt prompt)
{
    m_askQuantity = std::move(prompt);
}

void StripWidget::setPreviewHooks(PreviewHooks hooks)
{
    m_preview = std::move(hooks);
}

void StripWidget::cmdHome_Click() { m_model.cmdHome(); }
void StripWidget::cmdEnd_Click() { m_model.cmdEnd(); }
void StripWidget::cmdMove_Click(int index) { m_model.cmdMove(index); }
void StripWidget::cmdShift_Click(int index) { m_model.cmdShift(index); }

void StripWidget::Label1_Click(int index)
{
    // The model picks the list and file for the clicked name; an empty file name means there is
    // nothing to show.
    const ConsistModel::NameLabelTarget target = m_model.nameLabelClicked(index);
    if (target.fileName.isEmpty())
        return;
    // The slot record sent is the one shown at that picture, found through slotOfPicture.
    emit unitPictureRequested(target.engineList ? kEngineList : kWagonList, target.fileName,
                              m_model.slot(m_model.slotOfPicture(index)));
}
