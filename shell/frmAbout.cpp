/*
 * Builds the About dialog from a program picture, title, version, description, home page link,
 * credit lines, a rights line and an OK button, and sizes it to fit those texts. Each text comes
 * from uiText with a built-in fallback. lightEdition switches the credits to the table's lines,
 * hides the link and blocks the settings editor. An event filter on the link label, together with
 * the dialog's own mouse moves, drives the link's hot look. A Ctrl left click on the picture opens
 * the settings editor modally.
 */
#include "shell/frmAbout.h"

#include "common/Numbers.h"
#include "common/AppState.h"
#include "common/FittedText.h"
#include "common/ProgramFolder.h"
#include "common/TextSource.h"
#include "common/WindowPlacement.h"
#include "shell/HelpFileUi.h"
#include "shell/frmSettings.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace {
// These are the fallbacks passed to uiText beside their table ids; only the full edition uses the
// credit list.
const char kCaptionPrefix[] = "About ";
const char kVersionPrefix[] = "Version ";
const char kDescription[] = "Simple consist editor and file testing for Microsoft \u00aeTrain Simulator";
const char kLink[] = "Vantorel homepage";
const char kOk[] = "OK";
const char kCopyright[] = "\u00a9";
const char* const kCredits[] = {
    "Coding: the Vantorel developers",
    "Debugging: the Vantorel developers and testers",
    "Beta testing: the users who tried the early releases",
    "Thanks to everyone who sent reports and ideas",
};
const char kRights[] = "\u00a9 The Vantorel developers. All rights reserved.";
const QColor kCreditColour(0, 0, 128);

// Uses the application's window icon at the requested size when one is set. Otherwise draws a dark
// blue square with the first letter of programTitle in white bold, two thirds of the height tall.
QPixmap programPicture(const QSize& size)
{
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(size);
    // No picture shipped: a plain badge with the title's initial.
    QPixmap pixmap(size);
    pixmap.fill(QColor(40, 70, 120));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() * 2 / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, programTitle().left(1));
    return pixmap;
}
} // namespace

QString frmAbout::versionText()
{
    // QVersionNumber gives 0 for any missing part, so a version of 2.1 shows as 2.1.0 and an empty
    // one as 0.0.0; parts after the third are not shown.
    const QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    return uiText(674, QString::fromLatin1(kVersionPrefix))
        + QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
}

frmAbout::frmAbout(AppState& state, QWidget* parent)
    : QDialog(parent, fixedDialogFlags()),
      m_state(state)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(uiText(685, QString::fromLatin1(kCaptionPrefix)) + programTitle());
    // Without mouse tracking, mouseMoveEvent would arrive only while a button is held, and the
    // link could not turn cold when the pointer moves onto the background.
    setMouseTracking(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QSize pictureSize(twipsToPixels(1920), twipsToPixels(1605));
    Image1->setFixedSize(pictureSize);
    Image1->setPixmap(programPicture(pictureSize));
    Image1->setScaledContents(true);
    // The filter catches the Ctrl click that eventFilter turns into the settings editor.
    Image1->installEventFilter(this);

    lblTitle = new QLabel(programTitle(), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Haettenschweiler"));
    titleFont.setPointSizeF(26.25);
    lblTitle->setFont(titleFont);
    Label2 = new QLabel(QString::fromUtf8(kCopyright), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(QFont(QString(), 26));
    lblVersion = new QLabel(versionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont bold = lblVersion->font();
    bold.setBold(true);
    lblVersion->setFont(bold);
    lblDescription = new QLabel(uiText(675, QString::fromUtf8(kDescription)), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    auto* right = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(lblTitle);
    titleRow->addWidget(Label2);
    titleRow->addStretch();
    right->addLayout(titleRow);
    right->addWidget(lblVersion);
    right->addWidget(lblDescription);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(right, 1);

    LblLink = new QLabel(QString::fromLatin1(kLink), this);
    LblLink->setObjectName(QStringLiteral("LblLink"));
    LblLink->setAlignment(Qt::AlignCenter);
    // Tracking on the label lets MouseMove reach the filter with no button pressed.
    LblLink->setMouseTracking(true);
    LblLink->installEventFilter(this);
    // At rest the link is bold and underlined; only leaving it for the background
    // takes the underline away.
    QFont linkFont = LblLink->font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    LblLink->setFont(linkFont);

    // A grey line with a white one just under it.
    auto* grey = new QFrame(this);
    grey->setFrameShape(QFrame::HLine);
    grey->setStyleSheet(QStringLiteral("color: grey;"));
    auto* white = new QFrame(this);
    white->setFrameShape(QFrame::HLine);
    white->setLineWidth(2);
    white->setStyleSheet(QStringLiteral("color: white;"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LblLink);
    layout->addWidget(grey);
    layout->setSpacing(2);
    layout->addWidget(white);
    // The light edition has no home page link; its table's credit lines are the authors,
    // the testers and, in its last two, the acknowledgements, which its translations line
    // heads.
    QStringList credits;
    // Ids 677 to 680 are read with an empty fallback, so the light edition always gets four credit
    // labels, and any that its table does not fill stay empty.
    if (m_state.lightEdition) {
        LblLink->hide();
        for (int id = 677; id <= 680; ++id)
            credits << uiText(id, {});
    } else {
        for (const char* credit : kCredits)
            credits << QString::fromUtf8(credit);
    }
    constexpr int kFirstAcknowledgement = 2;
    for (int i = 0; i < credits.size(); ++i) {
        // The translations heading goes in before the third credit line, index 2, and only for the
        // light edition.
        if (m_state.lightEdition && i == kFirstAcknowledgement) {
            auto* translations = new QLabel(uiText(768, u"Translations by:"), this);
            translations->setObjectName(QStringLiteral("lblTranslations"));
            layout->addWidget(translations);
        }
        auto* label = new QLabel(credits.at(i), this);
        label->setObjectName(QStringLiteral("lblCredit_%1").arg(i));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kCreditColour);
        label->setPalette(palette);
        layout->addWidget(label);
    }
    // The rights line; the light edition's table leaves its disclaimer empty, and then
    // there is none.
    auto* rights = new QLabel(uiText(676, QString::fromUtf8(kRights)), this);
    rights->setObjectName(QStringLiteral("lblRights"));
    // Hidden when uiText returns an empty string for id 676.
    rights->setVisible(!rights->text().isEmpty());
    QFont small = rights->font();
    // Four fifths of the current size but never below FittedText::kSmallestPoints; for example, 9
    // points becomes 7.2 if that limit allows.
    small.setPointSizeF(std::max(FittedText::kSmallestPoints, small.pointSizeF() * 0.8));
    rights->setFont(small);

    cmdOK = new QPushButton(QString::fromLatin1(kOk), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(rights, 1);
    bottom->addWidget(cmdOK, 0, Qt::AlignRight);
    layout->addStretch();
    layout->addLayout(bottom);

    // The design's size, or more where a translation's longer lines or a larger
    // screen font need it.
    FittedText::setFixedSizeFitting(this, QSize(twipsToPixels(5295), twipsToPixels(4380)));
}

// Bold stays on in both states; the underline, the blue or black text and the pointing hand cursor
// follow hot.
void frmAbout::setLinkHot(bool hot)
{
    QFont font = LblLink->font();
    font.setBold(true);
    font.setUnderline(hot);
    LblLink->setFont(font);
    QPalette palette = LblLink->palette();
    palette.setColor(QPalette::WindowText, hot ? Qt::blue : Qt::black);
    LblLink->setPalette(palette);
    LblLink->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void frmAbout::mouseMoveEvent(QMouseEvent* event)
{
    // Any mouse move that reaches the dialog itself turns the link cold before the base class
    // handles the move.
    setLinkHot(false);
    QDialog::mouseMoveEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and each move over the link make it hot, Leave makes it cold, and a left button
    // release opens the home page. None of these consume the event, which still goes on to the
    // base filter.
    if (watched == LblLink) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
            setLinkHot(true);
        else if (event->type() == QEvent::Leave)
            setLinkHot(false);
        else if (event->type() == QEvent::MouseButtonRelease
                 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            openHomePage();
    } else if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Exactly Ctrl: with Shift or Alt as well it stays a plain click.
        // The light edition has no settings editor.
        if (!m_state.lightEdition && mouse->button() == Qt::LeftButton
            && mouse->modifiers() == Qt::ControlModifier) {
            frmSettings editor(m_state, this);
            editor.exec();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
