/*
 * Asks modally how many of one wagon to insert and passes the answer out through the static
 * multipleCount. askCount runs a stack dialog and returns that value, which OK sets from
 * QuantityPrompt::countOf on the typed text and every cancel path sets to 0. insMultiple hands
 * askCount to StripOperations::insMultiple as its question for each wagon name. fitTexts resizes
 * the window and moves its parts whenever the shown name changes.
 */
#include "consist/frmQtd.h"

#include "common/FittedText.h"
#include "common/TextSource.h"
#include "common/WindowPlacement.h"
#include "consist/QuantityPrompt.h"
#include "consist/StripOperations.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The window's texts.
const QString kInstruction = QStringLiteral("Select the number of wagons to insert:");
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");

} // namespace

// Shared by every prompt; OK, the Cancel button and reject each write it before askCount reads it
// after exec.
int frmQtd::multipleCount = 0;

frmQtd::frmQtd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmQtd"));
    setModal(true);
    setFixedSize(twipsToPixels(6510), twipsToPixels(1605));

    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(11.25);

    Label2 = new QLabel(uiText(716, kInstruction), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(120, 150, 4200, 330));
    Label2->setFont(arial);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(4440, 120, 735, 375));
    Text1->setMaxLength(3);
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPointSize(12);
    Text1->setFont(sans);
    QPalette ground = Text1->palette();
    ground.setColor(QPalette::Base, QColor(229, 241, 159));
    Text1->setPalette(ground);
    Text1->installEventFilter(this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(0, 600, 6510, 330));
    Label1->setFont(arial);
    Label1->setAlignment(Qt::AlignCenter);

    OKButton = new QPushButton(uiText(704, kOk), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(twipsRect(1920, 1080, 1215, 375));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(uiText(705, kCancel), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(twipsRect(3360, 1080, 1215, 375));
    CancelButton->setAutoDefault(false);
    // This first fit runs with an empty name, so only the prompt's own width can widen the window
    // here.
    fitTexts();
    connect(OKButton, &QPushButton::clicked, this, &frmQtd::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmQtd::CancelButton_Click);
}

int frmQtd::askCount(const QString& wagonName, QWidget* parent)
{
    frmQtd prompt(parent);
    prompt.setWagonName(wagonName);
    if (const QScreen* screen = prompt.screen())
        prompt.move(screen->availableGeometry().center() - prompt.rect().center());
    // Focus goes to the box before exec so the count can be typed at once.
    prompt.Text1->setFocus();
    prompt.exec();
    return multipleCount;
}

void frmQtd::insMultiple(ConsistModel& model, const QString& wagListLine, int wagonIndex, QWidget* parent)
{
    // The lambda captures only the parent, so each wagon StripOperations asks about opens its own
    // prompt.
    StripOperations::insMultiple(model, wagListLine, wagonIndex, [parent](const QString& wagonName) {
        return askCount(wagonName, parent);
    });
}

void frmQtd::setWagonName(const QString& name)
{
    m_wagonName = name;
    fitTexts();
}

void frmQtd::fitTexts()
{
    // The design's width unless the prompt or the name needs more: a longer wording
    // or a larger screen font widens the window, up to the screen's width, where a
    // name too long for it ends in an ellipsis.
    const auto px = [this](int twips) { return twipsToPixels(twips, this); };
    const int margin = px(120);
    const int promptWidth = std::max(px(4200), FittedText::lineSize(Label2->fontMetrics(), Label2->text()).width());
    const int nameWidth = FittedText::lineSize(Label1->fontMetrics(), m_wagonName).width();
    // The design holds while the parts fit: 120 + 4200 + 120 + 735 + 120 = 5295 twips for the
    // prompt row and 6510 − 240 = 6270 for the name, both within 6510; a name 7000 twips wide
    // makes the window 7240, unless the screen is narrower.
    int width = std::max({px(6510), margin + promptWidth + px(120) + px(735) + margin, nameWidth + 2 * margin});
    if (const QScreen* shown = screen())
        width = std::min(width, shown->availableGeometry().width());
    setFixedSize(width, px(1605));
    Label2->setGeometry(margin, Label2->y(), promptWidth, Label2->height());
    // The box sits 120 twips past the prompt's right edge; right() is the label's last pixel,
    // hence the + 1.
    Text1->move(Label2->geometry().right() + 1 + px(120), Text1->y());
    Label1->setGeometry(0, Label1->y(), width, Label1->height());
    Label1->setText(FittedText::elided(m_wagonName, Label1->fontMetrics(), width - 2 * margin));
    // The buttons stay centred as designed.
    const int shift = (width - px(6510)) / 2;
    OKButton->move(px(1920) + shift, OKButton->y());
    CancelButton->move(px(3360) + shift, CancelButton->y());
}

void frmQtd::OKButton_Click()
{
    // countOf decides what the typed text yields; it is stored before accept so askCount can read
    // it after exec.
    multipleCount = QuantityPrompt::countOf(Text1->text());
    accept();
}

void frmQtd::CancelButton_Click()
{
    multipleCount = 0;
    QDialog::reject();
}

void frmQtd::reject()
{
    // Esc, the close box and Alt+F4 all count as Cancel.
    CancelButton_Click();
}

bool frmQtd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool backspace = key->key() == Qt::Key_Backspace;
        const bool typed = text.size() == 1 && text.at(0) >= u' ' && text.at(0) != QChar(0x7f);
        // Backspace and control keys always pass; a printable character reaches the box only when
        // QuantityPrompt::keyAllowed accepts its code.
        if (!backspace && typed && !QuantityPrompt::keyAllowed(text.at(0).unicode()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
