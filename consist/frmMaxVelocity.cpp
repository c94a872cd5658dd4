/*
 * Builds the modal MaxVelocity calculator around a MaxVelocity object that holds the seven box
 * texts. The constructor lays out five input rows and the two-box result row, opens the calculator
 * on the consist's MaxVelocity header text and copies its texts into the boxes. Typing flows the
 * other way: the event filter lets the calculator refuse each key, and each textChanged caused by
 * the user is passed on to it. showBoxes writes the calculator's texts back under m_showing so
 * they are not fed in again. Calculate and Use values ask the calculator for results, and only Use
 * values writes to the model.
 */
#include "consist/frmMaxVelocity.h"

#include "common/FittedText.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/WindowPlacement.h"
#include "consist/ConsistModel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("Maxvelocity calculator");
const QString kWarning = QStringLiteral(
    "WARNING: The values entered here will affect the behaviour of AI trains. This calculator "
    "is meant to be used only by experienced users!");
const QString kMaxMph = QStringLiteral("Maximum expected speed in mph");
const QString kMaxKmh = QStringLiteral("Maximum expected speed in Km/h");
const QString kMinMph = QStringLiteral("Minimum expected speed in mph");
const QString kMinKmh = QStringLiteral("Minimum expected speed in Km/h");
const QString kEfficiency = QStringLiteral("Efficiency factor  (0 - 100)");
const QString kMph = QStringLiteral("mph");
const QString kKmh = QStringLiteral("Km/h");
const QString kOpen = QStringLiteral("MaxVelocity (");
const QString kClose = QStringLiteral(")");
const QString kCalculate = QStringLiteral("Calculate");
const QString kUseValues = QStringLiteral("&Use values");
const QString kCancel = QStringLiteral("&Cancel");
const QString kBothValues = QStringLiteral("Both MaxVelocity values are needed.");

const QColor kBoxGround(255, 255, 225);

} // namespace

frmMaxVelocity::frmMaxVelocity(ConsistModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_model(model)
{
    setObjectName(QStringLiteral("frmMaxVelocity"));
    setWindowTitle(kCaption);
    setModal(true);
    setFixedSize(twipsToPixels(6495), twipsToPixels(6270));

    Label12 = new QLabel(kWarning, this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setGeometry(twipsRect(120, 120, 6255, 735));
    Label12->setWordWrap(true);
    QFont bold = Label12->font();
    bold.setBold(true);
    Label12->setFont(bold);

    QFont boxFont(QStringLiteral("Courier New"));
    boxFont.setStyleHint(QFont::Monospace);
    boxFont.setPointSize(12);
    QPalette pale;
    pale.setColor(QPalette::Base, kBoxGround);

    struct Row {
        MaxVelocity::Box box;
        QString caption;
        QString unit;
    };
    // The rows run top to bottom in this order, not in box order: the efficiency box Text3 comes
    // last, below the two minimum speeds.
    const Row rows[] = {{MaxVelocity::Text1, kMaxMph, kMph}, {MaxVelocity::Text2, kMaxKmh, kKmh},
                        {MaxVelocity::Text4, kMinMph, kMph}, {MaxVelocity::Text5, kMinKmh, kKmh},
                        {MaxVelocity::Text3, kEfficiency, QString()}};
    // Rows start 1020 twips down, each 600 lower than the last: 1020, 1620, 2220, 2820 and 3420
    // for the efficiency row.
    int top = 1020;
    for (const Row& row : rows) {
        auto* caption = new QLabel(row.caption, this);
        caption->setGeometry(twipsRect(120, top + 40, 3600, 285));
        QLineEdit* box = new QLineEdit(this);
        // The object name carries the box's index, the same index used into Text.
        box->setObjectName(QStringLiteral("Text%1").arg(int(row.box)));
        box->setGeometry(twipsRect(3780, top, 1575, 375));
        Text[row.box] = box;
        if (!row.unit.isEmpty()) {
            auto* unit = new QLabel(row.unit, this);
            unit->setGeometry(twipsRect(5460, top + 40, 720, 285));
        }
        top += 600;
    }

    // "MaxVelocity ( <min> <max> )" in the boxes' typewriter font: the opening takes the
    // width it needs, the two boxes share what is left of the row.
    auto* opening = new QLabel(kOpen, this);
    opening->setFont(boxFont);
    auto* closing = new QLabel(kClose, this);
    closing->setFont(boxFont);
    const QFontMetrics boxMetrics(boxFont);
    const int rowLeft = twipsToPixels(360);
    const int rowRight = twipsToPixels(5940);
    const int gap = twipsToPixels(60);
    // The opening is never narrower than its design width, but grows when the typewriter font's
    // line is wider.
    const int openingWidth = std::max(twipsToPixels(1500), FittedText::lineSize(boxMetrics, kOpen).width());
    const int closingWidth = std::max(twipsToPixels(300), FittedText::lineSize(boxMetrics, kClose).width());
    // With both texts within their minimum widths, the row's 5580 twips less 1500, 300 and three
    // 60-twip gaps leave 3600, half of which is 1800, so each box keeps the design's 1755; only a
    // wider opening or closing, for example from a larger font, shrinks the boxes below that.
    const int boxWidth = std::min(twipsToPixels(1755),
                                  (rowRight - rowLeft - openingWidth - closingWidth - 3 * gap) / 2);
    const int rowTop = twipsToPixels(4230);
    const int rowHeight = twipsToPixels(375);
    opening->setGeometry(rowLeft, rowTop, openingWidth, rowHeight);
    int left = rowLeft + openingWidth + gap;
    for (MaxVelocity::Box box : {MaxVelocity::Text6, MaxVelocity::Text7}) {
        QLineEdit* result = new QLineEdit(this);
        result->setObjectName(QStringLiteral("Text%1").arg(int(box)));
        result->setGeometry(left, rowTop, boxWidth, rowHeight);
        result->setAlignment(Qt::AlignCenter);
        Text[box] = result;
        left += boxWidth + gap;
    }
    closing->setGeometry(left, rowTop, closingWidth, rowHeight);

    // The loop relies on Text1..Text7 being consecutive indexes, all of which are filled above:
    // five by the rows and two by the result row.
    for (int box = MaxVelocity::Text1; box <= MaxVelocity::Text7; ++box) {
        Text[box]->setFont(boxFont);
        Text[box]->setPalette(pale);
        Text[box]->installEventFilter(this);
        // Only user edits reach the calculator; while showBoxes is writing, m_showing keeps its
        // own setText calls from being fed back in.
        connect(Text[box], &QLineEdit::textChanged, this, [this, box](const QString& text) {
            if (!m_showing)
                m_calculator.setText(MaxVelocity::Box(box), text);
        });
    }

    Command1 = new QPushButton(kCalculate, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(360, 5160, 1695, 495));
    // Only Use values is the default, so Enter in a box accepts rather than calculating.
    Command1->setAutoDefault(false);
    Command4 = new QPushButton(kUseValues, this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setGeometry(twipsRect(2400, 5160, 1695, 495));
    Command4->setDefault(true);
    Command3 = new QPushButton(kCancel, this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(twipsRect(4440, 5160, 1695, 495));
    Command3->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &frmMaxVelocity::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmMaxVelocity::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frmMaxVelocity::Command3_Click);

    Timer1 = new QTimer(this);
    // Every 500 ms the warning swaps between blue and red through Timer1_Timer.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmMaxVelocity::Timer1_Timer);
    Timer1->start();

    // Opening: efficiency 75 and the values of the consist being edited.
    m_calculator.open(m_model.headerText(ConsistModel::MaxVelocityBox));
    showBoxes();
    // The warning starts blue to match m_blue's initial true, so the first tick turns it red.
    QPalette blue = Label12->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label12->setPalette(blue);
}

// The dialog lives on the stack for one exec(). It is centred on the available area of its screen
// first, and exec returns once Use values accepts or the dialog is rejected.
void frmMaxVelocity::open(ConsistModel& model, QWidget* parent)
{
    frmMaxVelocity calculator(model, parent);
    if (const QScreen* screen = calculator.screen())
        calculator.move(screen->availableGeometry().center() - calculator.rect().center());
    calculator.exec();
}

void frmMaxVelocity::showBoxes()
{
    // Boxes set from here are not the user's typing.
    m_showing = true;
    for (int box = MaxVelocity::Text1; box <= MaxVelocity::Text7; ++box) {
        const QString text = m_calculator.text(MaxVelocity::Box(box));
        // A box already showing the calculator's text is left alone, keeping its cursor; setText
        // would also emit textChanged, which m_showing makes the connection ignore.
        if (Text[box]->text() != text)
            Text[box]->setText(text);
    }
    m_showing = false;
}

int frmMaxVelocity::boxOf(QObject* widget) const
{
    for (int box = MaxVelocity::Text1; box <= MaxVelocity::Text7; ++box) {
        if (Text[box] == widget)
            return box;
    }
    // 0 is the unused element of Text: the watched object is none of the seven boxes, and
    // eventFilter passes its keys on untouched.
    return 0;
}

void frmMaxVelocity::Command1_Click()
{
    // A failed calculation leaves every box as it was and shows the efficiency message; only a
    // success copies the calculator's texts back into the boxes.
    if (!m_calculator.calculate()) {
        showMessage(MaxVelocity::efficiencyMessage(), MessageIcon::Critical);
        return;
    }
    showBoxes();
}

void frmMaxVelocity::Command4_Click()
{
    QString value;
    // Without both result values the dialog stays open after the warning; with them the model gets
    // the value and the dialog closes as accepted.
    if (!m_calculator.resultValue(value)) {
        showMessage(kBothValues, MessageIcon::Exclamation);
        return;
    }
    m_model.setMaxVelocityResult(value);
    accept();
}

void frmMaxVelocity::Command3_Click()
{
    reject();
}

void frmMaxVelocity::Timer1_Timer()
{
    m_blue = !m_blue;
    QPalette colour = Label12->palette();
    colour.setColor(QPalette::WindowText, m_blue ? Qt::blue : Qt::red);
    Label12->setPalette(colour);
}

bool frmMaxVelocity::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int box = boxOf(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only typed characters and Backspace are filtered: Enter and Esc belong to
        // the buttons, Tab, Delete and the arrows are no typing.
        const bool backspace = key->key() == Qt::Key_Backspace;
        // A single printable character, at or above the space and not the DEL control character;
        // this leaves out Enter, Esc, Tab and the other control characters a key press may carry.
        const bool typed = text.size() == 1 && text.at(0) >= u' ' && text.at(0) != QChar(0x7f);
        if (box == 0 || !(backspace || typed))
            return QDialog::eventFilter(watched, event);
        // Backspace is handed to the calculator as code 8 and any other key as its character's
        // code. A false answer swallows the key so it never reaches the box, while a true one lets
        // the box take it as usual.
        const int code = backspace ? 8 : text.at(0).unicode();
        if (!m_calculator.keyPressed(MaxVelocity::Box(box), code))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
