/*
 * Builds the start-up window at a fixed design size: a painted backdrop fills it, white labels for
 * the title, version and fixed text sit over it, and at the foot a status line sits above a
 * progress bar with no text. The scans drive it through setStatus, setMaximum and setValue. From
 * construction on it filters the whole application's events, so it sees every top-level window
 * shown or hidden while it is open. Closing it, including by any key pressed in it, ends that
 * filtering.
 */
#include "shell/frmSplash.h"

#include "common/FittedText.h"
#include "common/Numbers.h"
#include "common/ProgramFolder.h"
#include "common/TextSource.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {
const char* const kFixedText = "Rolling stock and consist manager for MSTS";

// A plain drawn backdrop: sky, rails and a simple train outline.
QPixmap splashPicture(QSize size)
{
    // The sky gradient is drawn over the whole pixmap rectangle, so none of the pixmap's
    // uninitialised contents show.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(34, 62, 110));
    sky.setColorAt(1, QColor(120, 160, 200));
    p.fillRect(pixmap.rect(), sky);
    // The ground begins three quarters of the way down. For a height of 400, base is 300 and the
    // two rails lie at 308 and 316.
    const int base = size.height() * 3 / 4;
    p.fillRect(0, base, size.width(), size.height() - base, QColor(70, 80, 60));
    p.setPen(QPen(QColor(190, 190, 190), 2));
    p.drawLine(0, base + 8, size.width(), base + 8);
    p.drawLine(0, base + 16, size.width(), base + 16);
    const int carHeight = size.height() / 7;
    const int carWidth = size.width() / 5;
    p.setPen(Qt::NoPen);
    // Each car starts carWidth + 6 after the one before, and only the first is red. For a width of
    // 600, carWidth is 120 and the cars start at x 50, 176, 302 and 428, so the last ends at 548.
    // Each car's wheels sit at one fifth and four fifths of its width, centred 2 pixels below the
    // ground line.
    for (int i = 0; i < 4; ++i) {
        const int x = size.width() / 12 + i * (carWidth + 6);
        p.setBrush(i == 0 ? QColor(160, 40, 30) : QColor(60, 90, 60));
        p.drawRoundedRect(QRect(x, base - carHeight - 6, carWidth, carHeight), 4, 4);
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(QPoint(x + carWidth / 5, base + 2), 6, 6);
        p.drawEllipse(QPoint(x + carWidth * 4 / 5, base + 2), 6, 6);
    }
    return pixmap;
}
} // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    const qreal dpi = logicalDpiY();
    // Both dimensions are converted with the same vertical logical DPI, so their ratio stays the
    // same on any desktop.
    const QSize size(twipsToPixels(7650, dpi), twipsToPixels(4410, dpi));
    setFixedSize(size);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture label is created first, so the labels added later stack above it and show over
    // the backdrop.
    Image1->setGeometry(0, 0, size.width(), size.height());
    Image1->setPixmap(splashPicture(size));

    lblProductName = new QLabel(programTitle(), this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont large = font();
    large.setPointSizeF(32);
    large.setBold(true);
    lblProductName->setFont(large);
    lblProductName->setStyleSheet(QStringLiteral("color: white;"));
    lblProductName->setGeometry(size.width() / 12, size.height() / 10, size.width() * 5 / 6,
                                size.height() / 4);

    lblVersion = new QLabel(uiText(674, u"Version ") + QCoreApplication::applicationVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setStyleSheet(QStringLiteral("color: white;"));
    lblVersion->setGeometry(size.width() / 12, size.height() * 7 / 20, size.width() / 2, 24);

    auto* fixedText = new QLabel(QString::fromLatin1(kFixedText), this);
    fixedText->setStyleSheet(QStringLiteral("color: white;"));
    fixedText->setGeometry(size.width() / 12, size.height() * 9 / 20, size.width() * 5 / 6, 24);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: rgb(0, 0, 160); background: rgba(255, 255, 255, 200);"
                                         " padding-left: 4px;"));
    const int barHeight = 18;
    // Its texts come later: room for one line of whatever font the desktop gives.
    const int statusHeight = std::max(24, Label2->fontMetrics().size(0, QStringLiteral("X")).height());
    // For a height of 400 and a statusHeight of 24, the status line takes y 358 to 382 and the bar
    // takes y 382 to the bottom.
    Label2->setGeometry(0, size.height() - barHeight - statusHeight, size.width(), statusHeight);

    PBar1 = new QProgressBar(this);
    PBar1->setObjectName(QStringLiteral("PBar1"));
    PBar1->setTextVisible(false);
    PBar1->setGeometry(0, size.height() - barHeight, size.width(), barHeight);
    PBar1->setValue(0);
    FittedText::giveLabelsTheirLineHeight(this);

    // The window is centred in the primary screen's available area. Without a primary screen it
    // keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Because the filter is installed on the application, eventFilter receives events for every
    // object, not only this window's.
    qApp->installEventFilter(this);
}

void frmSplash::setStatus(const QString& text)
{
    Label2->setText(text);
    Label2->repaint();
}

void frmSplash::setMaximum(int maximum)
{
    // A negative maximum becomes 0. With the minimum left at 0, Qt then shows a busy indicator
    // instead of a filling bar.
    PBar1->setMaximum(std::max(maximum, 0));
    if (isVisible())
        repaint();
}

void frmSplash::setValue(int value)
{
    // For a maximum of 50, a value of 73 shows as 50 (a full bar), and -5 shows as 0.
    PBar1->setValue(std::clamp(value, PBar1->minimum(), PBar1->maximum()));
}

void frmSplash::keyPressEvent(QKeyEvent*)
{
    close();
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // From here on m_closed makes eventFilter pass over everything. Clearing m_inFront makes
    // steppedAside false, so the splash never reappears.
    m_closed = true;
    m_inFront.clear();
    qApp->removeEventFilter(this);
    QWidget::closeEvent(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only Show and Hide events are handled. Every path returns false, so no event is ever taken
    // away from its window.
    if (m_closed || (type != QEvent::Show && type != QEvent::Hide))
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || window == this || !window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Popup: case Qt::ToolTip: case Qt::SplashScreen: case Qt::Desktop:
        return false; // menus and tips come and go over everything anyway
    default:
        break;
    }
    if (type == QEvent::Show) {
        // While the splash is hidden without having stepped aside (not yet shown, for example),
        // windows that appear are left alone.
        if (!isVisible() && m_inFront.isEmpty())
            return false;
        // A modal window is recorded only once and hides the splash. Any other window is just
        // raised and activated over it.
        if (window->isModal() && !m_inFront.contains(window)) {
            m_inFront.append(window);
            hide();
        }
        window->raise();
        window->activateWindow();
        return false;
    }
    // Hiding a window that was never recorded changes nothing.
    if (m_inFront.removeAll(window) == 0)
        return false;
    // Entries whose windows were destroyed have become null through QPointer and are dropped.
    m_inFront.removeAll(nullptr);
    bool stillShown = false;
    // The splash returns only when no recorded window is still visible. With two stacked modal
    // dialogs, hiding the inner one leaves the outer one shown, so the splash stays hidden.
    for (const QPointer<QWidget>& other : m_inFront)
        stillShown = stillShown || (other && other->isVisible());
    if (!stillShown) {
        m_inFront.clear();
        show();
        raise();
    }
    return false;
}
