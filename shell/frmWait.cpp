/*
 * A small framed tool window that shows one bold, centred label and opens centred on the primary
 * screen. It filters the frame's events: a new label text makes the frame request a layout, and
 * fitText then resizes the window so the text fits while its centre stays where it was.
 */
#include "shell/frmWait.h"

#include "common/TextSource.h"
#include "common/Numbers.h"

#include <QEvent>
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
    // The design size is also the smallest size fitText ever gives the window.
    m_designSize = QSize(twipsToPixels(4995, dpi), twipsToPixels(945, dpi));
    setFixedSize(m_designSize);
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
    frame->installEventFilter(this);
    fitText();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool frmWait::eventFilter(QObject* watched, QEvent* event)
{
    // A new text asks the frame's layout again.
    if (event->type() == QEvent::LayoutRequest)
        fitText();
    // The event is always passed on, so the frame still handles its layout request.
    return QWidget::eventFilter(watched, event);
}

void frmWait::fitText()
{
    // The design's size unless the text needs more: a longer wording widens the
    // window about its centre, up to the screen's width.
    QSize size = m_designSize.expandedTo(layout()->totalMinimumSize());
    // Only the width is capped, to the screen's available width; the height can still grow.
    if (const QScreen* shown = screen())
        size.setWidth(std::min(size.width(), shown->availableGeometry().width()));
    if (size == this->size())
        return;
    // The centre is taken before resizing so the window grows evenly on both sides. A window
    // widened by 100 pixels moves 50 to the left.
    const QPoint centre = geometry().center();
    setFixedSize(size);
    move(centre - rect().center());
}
