/*
 * Builds the debug tool window that scan code fills in through its three public value labels. The
 * window gets a fixed size, converted from twips at the screen's vertical DPI, and holds three
 * bold headings, each above a plain-text value label. It is then refitted to its texts and centred
 * on the primary screen.
 */
#include "shell/frmDebug.h"

#include "common/FittedText.h"
#include "common/TextSource.h"
#include "common/Numbers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmDebug::frmDebug(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(uiText(681, u"Debug window"));
    const qreal dpi = logicalDpiY();
    setFixedSize(twipsToPixels(8085, dpi), twipsToPixels(1980, dpi));
    QFont normal = font();
    normal.setPointSizeF(9.75);
    QFont bold = normal;
    bold.setBold(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    // addPair writes the new label into the member passed by reference, so lblDebug1 to lblDebug3
    // are set only once the three calls below have run.
    auto addPair = [&](int textId, const char* caption, QLabel*& value, const char* name) {
        auto* heading = new QLabel(uiText(textId, QString::fromLatin1(caption)), this);
        heading->setFont(bold);
        value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        value->setFont(normal);
        // Plain text, so a file or folder name that holds markup characters is shown exactly as it
        // is.
        value->setTextFormat(Qt::PlainText);
        layout->addWidget(heading);
        layout->addWidget(value);
    };
    addPair(682, "Loading file :", lblDebug1, "lblDebug1");
    addPair(683, "In folder :", lblDebug2, "lblDebug2");
    addPair(684, "Current line:", lblDebug3, "lblDebug3");
    FittedText::setFixedSizeFitting(this, size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
