/*
 * Shows one button for each report type, each opening that type's report for the current test
 * section in the text editor, with a help panel beside it. A single window at a time is tracked
 * through a guarded pointer that empties when the window is deleted on close. Buttons start
 * disabled; each activation enables the ones whose reports exist, and closing disables them all
 * again. For the "con" section, if neither of the first two reports exists, activation reports it,
 * closes the window and hands focus back to the test window. Hovering a button shows its help
 * panel; moving over the bare window hides it.
 */
#include "tester/frmErrTyp.h"

#include "common/AppState.h"
#include "common/Questions.h"
#include "common/WindowPlacement.h"
#include "tester/TestWindowRules.h"
#include "tester/frmDiag.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace Rules = ReportViewerRules;

namespace {

// Becomes null once the window, which deletes itself on close, is gone, so existing() and open()
// never see a dead pointer.
QPointer<frmErrTyp> g_viewer;

// Twips of the layout to pixels at 96 dots per inch.
} // namespace

frmErrTyp::frmErrTyp(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_state(state)
{
    setObjectName(QStringLiteral("frmErrTyp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Rules::caption);
    setFixedSize(twipsToPixels(4860), twipsToPixels(3885));
    setMouseTracking(true);

    QFont buttonFont(QStringLiteral("MS Sans Serif"));
    buttonFont.setPointSizeF(9.75);
    const QPalette paleYellowGreen = [] {
        QPalette p;
        p.setColor(QPalette::Window, QColor(229, 241, 159));
        return p;
    }();

    // Button i sits 360 twips below button i-1 and is 375 tall, so neighbours overlap by 15 twips;
    // for i = 2 the top is 120 + 720 = 840.
    for (int i = 0; i < Rules::kReportTypes; ++i) {
        auto* button = new QPushButton(Rules::buttonCaption(i), this);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setFont(buttonFont);
        button->setGeometry(twipsToPixels(120), twipsToPixels(120 + 360 * i), twipsToPixels(1935), twipsToPixels(375));
        // Activation enables the buttons whose reports exist; until then every button is disabled.
        button->setEnabled(false);
        button->setAutoDefault(false);
        button->setMouseTracking(true);
        // The filter lets an enabled button report Enter and MouseMove, which it would otherwise
        // keep from the window.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[i] = button;

        auto* help = new QLabel(Rules::helpText(i), this);
        help->setObjectName(QStringLiteral("Label1_%1").arg(i));
        help->setWordWrap(true);
        help->setAutoFillBackground(true);
        help->setPalette(paleYellowGreen);
        help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        help->setMargin(3);
        // Every help panel has the same geometry, so they stack in one place and only the hovered
        // button's panel is visible.
        help->setGeometry(twipsToPixels(2160), twipsToPixels(120), twipsToPixels(2580), twipsToPixels(2880));
        help->hide();
        Label1[i] = help;
    }

    cmdExit = new QPushButton(Rules::exit, this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(twipsToPixels(120), twipsToPixels(2760), twipsToPixels(1935), twipsToPixels(375));
    cmdExit->setAutoDefault(false);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    Label2 = new QLabel(Rules::moreDetails, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setGeometry(twipsToPixels(120), twipsToPixels(3180), twipsToPixels(4620), twipsToPixels(600));

    // A font with taller lines than the design's makes the help texts longer: they take
    // the room they need, and the line below and the window move down by as much.
    int helpHeight = Label1[0]->height();
    for (QLabel* help : Label1)
        helpHeight = std::max(helpHeight, help->heightForWidth(help->width()));
    // Example: if the panels were built 192 pixels tall and the longest text needs 210, extra is
    // 18, so every panel becomes 210 tall and both Label2 and the window bottom move down 18.
    const int extra = std::max(0, helpHeight - Label1[0]->height());
    if (extra > 0) {
        for (QLabel* help : Label1)
            help->resize(help->width(), helpHeight);
        Label2->move(Label2->x(), Label2->y() + extra);
        setFixedSize(width(), height() + extra);
    }
}

frmErrTyp::~frmErrTyp() = default;

frmErrTyp* frmErrTyp::existing()
{
    return g_viewer.data();
}

frmErrTyp* frmErrTyp::open(AppState& state, QWidget* parent)
{
    if (!g_viewer) {
        g_viewer = new frmErrTyp(state, parent);
        // The window is centred only when it is created; reopening a window that is still there
        // keeps its position.
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = g_viewer->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            g_viewer->move(frame.topLeft());
        }
    }
    // Showing can lead to activation, which may close the window, so the guarded copy is checked
    // before it is used again.
    QPointer<frmErrTyp> viewer = g_viewer;
    viewer->show();
    if (!viewer)
        return nullptr;
    viewer->raise();
    viewer->activateWindow();
    return viewer.data();
}

bool frmErrTyp::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !m_closing) {
        // The base handler runs first, so the window is already active when the buttons are
        // updated.
        const bool handled = QDialog::event(e);
        Form_Activate();
        return handled;
    }
    return QDialog::event(e);
}

void frmErrTyp::Form_Activate()
{
    if (m_closing)
        return;
    const QString section = m_state.testSection;
    const Rules::Availability available = Rules::availableReports(section);
    for (int i = 0; i < Rules::kReportTypes; ++i) {
        // A button once enabled stays so while the window is open.
        if (available.enabled[i])
            Command1[i]->setEnabled(true);
    }
    if (section == QLatin1String("con") && !Command1[0]->isEnabled() && !Command1[1]->isEnabled()) {
        // The flag is set before the message box appears, so the activation that follows when the
        // box closes does not repeat the check and the message.
        m_closing = true;
        showMessage(Rules::invalidReferences, MessageIcon::Critical);
        close();
        if (frmDiag* testWindow = frmDiag::existing(); testWindow && testWindow->isVisible()) {
            testWindow->activateWindow();
            testWindow->setFocus();
        }
    }
}

void frmErrTyp::Command1_Click(int index)
{
    // An empty name means this section has no report of that type, and the click does nothing.
    const QString name = Rules::reportName(index, m_state.testSection);
    if (name.isEmpty())
        return;
    switch (TestWindowRules::startEditor(m_state.paths.editorPath, Rules::reportPath(name))) {
    case TestWindowRules::EditorStart::Started:
        break;
    case TestWindowRules::EditorStart::ProgramNotFound:
        showMessage(Rules::editorNotFound, MessageIcon::Critical);
        break;
    case TestWindowRules::EditorStart::Failed:
        showMessage(Rules::unexpectedError + u'\r' + Rules::errorDescription + Rules::editorNotStarted,
                    MessageIcon::None);
        break;
    }
}

void frmErrTyp::Command1_MouseMove(int index)
{
    // Hovering over the same button again leaves the panels alone, so nothing flickers on each
    // move.
    if (index == shownHelpIndex)
        return;
    for (QLabel* help : Label1)
        help->hide();
    Label1[index]->show();
    shownHelpIndex = index;
}

void frmErrTyp::Form_MouseMove()
{
    for (QLabel* help : Label1)
        help->hide();
    // 99 matches no button, so the next hover over any button shows its panel.
    shownHelpIndex = 99;
}

bool frmErrTyp::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) {
        for (int i = 0; i < Rules::kReportTypes; ++i) {
            if (watched == Command1[i]) {
                Command1_MouseMove(i);
                break;
            }
        }
    }
    // Nothing is swallowed; the button still gets its own Enter and move events.
    return QDialog::eventFilter(watched, e);
}

void frmErrTyp::mouseMoveEvent(QMouseEvent* e)
{
    // A disabled button passes its moves on to the window; the help text follows the
    // button under the pointer all the same.
    QWidget* under = childAt(e->position().toPoint());
    // Moving over a help panel, cmdExit or Label2 changes nothing; the panels are hidden only when
    // the pointer is over the bare window.
    for (int i = 0; i < Rules::kReportTypes; ++i) {
        if (under == Command1[i]) {
            Command1_MouseMove(i);
            return;
        }
    }
    if (!under)
        Form_MouseMove();
    QDialog::mouseMoveEvent(e);
}

void frmErrTyp::disableReportButtons()
{
    for (QPushButton* button : Command1)
        button->setEnabled(false);
}

void frmErrTyp::reject()
{
    close();
}

void frmErrTyp::closeEvent(QCloseEvent* e)
{
    // Set first so that no activation during the close runs Form_Activate again; the restore
    // undoes one level of override cursor only.
    m_closing = true;
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    disableReportButtons();
    e->accept();
}
