#include "shell/frmWait.h"

#include "common/TextSource.h"
#include "common/Numbers.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmWait::frmWait(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmWait"));
    const qreal dpi = logicalDpiY();
    setFixedSize(twipsToPixels(4995, dpi), twipsToPixels(945, dpi));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    Label1 = new QLabel(uiText(734, u"Please wait. Selecting engines..."), frame);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(11.25);
    font.setBold(true);
    Label1->setFont(font);
    Label1->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(Label1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(frame);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
