/*
 * A single test window, built in code, lists the engines, wagons or consists of one section, lets
 * the user tick entries and start, stop or leave a run. It hands the run to m_run and the checking
 * to m_tester, and as their observer and host it shows the current file, the counts by level and
 * by category, the tested shape and sound logs and the progress. A weak pointer holds the one
 * window; closing deletes it, and a close during a run is put off until the run's handler returns.
 * Log entries are gathered and added in batches, and the event loop is let in at most about every
 * 10 ms while a file is checked. Changes to the entry list are made quiet, so that filling or
 * ticking does not count as the user choosing an entry.
 */
#include "tester/frmDiag.h"

#include "common/AppState.h"
#include "common/ElidedLabel.h"
#include "common/FittedText.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/WindowPlacement.h"
#include "tester/TestWindowRules.h"
#include "tester/TestWindowTexts.h"
#include "tester/frmErrTyp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QDir>

namespace Texts = TestWindowTexts;
using TestWindowRules::Section;

qint16 frmDiag::firstTestPending = 0;

namespace {

// A QPointer turns null when the window is deleted on close, so instance() builds a fresh window
// the next time.
QPointer<frmDiag> g_window;
// Set through setConsistLoader; while it is empty, Edit consist and a double-click in the sound
// log do nothing.
std::function<void(const QString&)> g_consistLoader;

// The list keeps its items in name order, without regard to letter case.
class TestListItem : public QListWidgetItem {
public:
    explicit TestListItem(const QString& text) : QListWidgetItem(text)
    {
        // Every entry can be ticked and starts unticked.
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setCheckState(Qt::Unchecked);
    }
    bool operator<(const QListWidgetItem& other) const override
    {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        // Case is ignored first, and only a tie falls back to the exact compare, so "ABC" and
        // "abc" keep a fixed order: "ABC" comes first, as 'A' is below 'a'.
        return order != 0 ? order < 0 : text() < other.text();
    }
};

QFont logFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(8.25);
    return font;
}

void paintPaleYellowGreen(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, QColor(229, 241, 159));
    widget->setPalette(palette);
}

QListWidget* makeLog(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFont(logFont());
    // One line per entry, and a run logs tens of thousands: rows of one height are
    // placed without measuring every entry again at each addition.
    list->setUniformItemSizes(true);
    paintPaleYellowGreen(list);
    return list;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // With auto-default off, Enter does not press whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---- Making, opening, closing ----------------------------------------------------------

frmDiag::frmDiag(AppState& state, QWidget* opener)
    // Without a parent: the window must never be destroyed under a running test by the
    // window that opened it; Qt::Tool keeps it out of the task bar.
    : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_state(state),
      m_tester(state, static_cast<TestObserver*>(this)),
      m_run(state, m_tester, *static_cast<TestRunHost*>(this)),
      m_opener(opener)
{
    setObjectName(QStringLiteral("frmDiag"));
    // Closing deletes the window, which also clears g_window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Texts::caption);
    setFixedSize(twipsToPixels(9270), twipsToPixels(7170));
    // The tester starts on the section the program last used.
    m_tester.testSection = m_state.testSection;
    buildControls();
    // Runs after the controls exist, since it sets the state of the delete-reports button.
    Form_Load();
}

frmDiag::~frmDiag()
{
    if (frmErrTyp* viewer = frmErrTyp::existing())
        viewer->close();
    // A window closed while busy gives back the wait cursor it pushed, so the cursor does not stay
    // on.
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

frmDiag* frmDiag::existing()
{
    return g_window.data();
}

frmDiag* frmDiag::instance(AppState& state, QWidget* opener)
{
    // Only one window exists at a time; a later call returns it unchanged and ignores the new
    // opener.
    if (!g_window)
        g_window = new frmDiag(state, opener);
    return g_window.data();
}

frmDiag* frmDiag::open(AppState& state, QWidget* opener)
{
    frmDiag* window = instance(state, opener);
    // Centred only the first time it opens; after that it keeps the place the user gave it.
    if (!window->m_centred) {
        window->m_centred = true;
        // Centred over the window that opened it, but never above the screen's top
        // when it is the taller of the two.
        if (QWidget* centre = opener ? opener : window->m_opener.data())
            placeWindow(window, std::nullopt, centre);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

frmDiag* frmDiag::handConsists(AppState& state, QWidget* opener, const QStringList& consistFileNames)
{
    frmDiag* window = instance(state, opener);
    // The cab-view and sound boxes do not apply to consists.
    window->Check1->setEnabled(false);
    window->Check2->setEnabled(false);
    window->clearList();
    // The section is set in the shared state and in the tester alike, as Command1_Click does.
    state.testSection = QStringLiteral("con");
    window->m_tester.testSection = state.testSection;
    window->fillList(consistFileNames);
    window->lblCount->setText(TestWindowRules::countCaption(int(consistFileNames.size()), Section::Consists));
    open(state, opener);
    // Ticks every consist handed over. This runs under a quiet list, so selecting the first row
    // does not enable Edit consist.
    window->cmdCheckAll_Click();
    return window;
}

void frmDiag::setConsistLoader(std::function<void(const QString&)> loader)
{
    g_consistLoader = std::move(loader);
}

void frmDiag::Form_Load()
{
    // An unlistable consist folder is reported, and firstTestPending and the delete-reports button
    // are then left as they were.
    if (!MstsPath::folderListable(m_state.paths.consistsPath)) {
        showMessage(Texts::consistFolderMissing, MessageIcon::Critical, Texts::errorTitle);
        return;
    }
    firstTestPending = -1;
    checkCmdDelRepButtonState();
}

void frmDiag::Form_Unload()
{
    // Shows the wait cursor while the report viewer closes and both logs are emptied.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (frmErrTyp* viewer = frmErrTyp::existing())
        viewer->close();
    clearLog(listTestedShapes, m_pendingShapes);
    clearLog(listTestedSounds, m_pendingSounds);
    // The reports are opened and closed for every entry; nothing else is held open.
    QApplication::restoreOverrideCursor();
}

void frmDiag::closeEvent(QCloseEvent* event)
{
    if (m_run.isRunning()) {
        // The run lives in the Start test handler further up the stack: let it pass
        // over what is left, and close once it has returned.
        m_closeWhenRunEnds = true;
        // The event is ignored, so the window stays until cmdTest_Click sees m_closeWhenRunEnds
        // and closes it.
        m_run.abandon();
        m_run.stopTest = -1;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmDiag::reject()
{
    // Esc is the Stop button while a run shows it, and nothing otherwise.
    if (!cmdStop->isHidden())
        cmdStop_Click();
}

// ---- Controls ----------------------------------------------------------------------------

void frmDiag::buildControls()
{
    // Left edge of the right-hand column; the buttons, frame, headings and logs there line up on
    // it.
    const int right = twipsToPixels(4920);

    for (int k = 0; k < 3; ++k) {
        const QString captions[3] = {Texts::engines, Texts::wagons, Texts::consists};
        Command1[k] = makeButton(this, QStringLiteral("Command1_%1").arg(k), captions[k],
                                 QRect(twipsToPixels(120) + k * twipsToPixels(1260), twipsToPixels(120), twipsToPixels(1200), twipsToPixels(375)));
        // The button's index goes to Command1_Click as its section, so the caption order must
        // follow the Section values that handler switches on.
        connect(Command1[k], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
    }
    cmdCheckAll = new QToolButton(this);
    cmdCheckAll->setObjectName(QStringLiteral("cmdCheckAll"));
    cmdCheckAll->setToolTip(Texts::checkAllTip);
    cmdCheckAll->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    cmdCheckAll->setGeometry(twipsToPixels(3960), twipsToPixels(120), twipsToPixels(375), twipsToPixels(375));
    connect(cmdCheckAll, &QToolButton::clicked, this, &frmDiag::cmdCheckAll_Click);
    cmdUncheckAll = new QToolButton(this);
    cmdUncheckAll->setObjectName(QStringLiteral("cmdUncheckAll"));
    cmdUncheckAll->setToolTip(Texts::uncheckAllTip);
    cmdUncheckAll->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cmdUncheckAll->setGeometry(twipsToPixels(4380), twipsToPixels(120), twipsToPixels(375), twipsToPixels(375));
    connect(cmdUncheckAll, &QToolButton::clicked, this, &frmDiag::cmdUncheckAll_Click);

    lblCount = makeLabel(this, QStringLiteral("lblCount"), QString(), QRect(twipsToPixels(120), twipsToPixels(540), twipsToPixels(4600), twipsToPixels(255)));

    diagList = new QListWidget(this);
    diagList->setObjectName(QStringLiteral("diagList"));
    diagList->setFont(logFont());
    paintPaleYellowGreen(diagList);
    diagList->setGeometry(twipsToPixels(120), twipsToPixels(810), twipsToPixels(4635), twipsToPixels(4500));
    diagList->setSortingEnabled(true);
    // Mouse presses on the list reach eventFilter, which handles Ctrl+click.
    diagList->viewport()->installEventFilter(this);
    connect(diagList, &QListWidget::itemClicked, this, [this] { diagList_Click(); });
    // A keyboard move counts as a click, except while the list is being filled, cleared or ticked
    // under m_quietList.
    connect(diagList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_quietList)
            diagList_Click();
    });

    Check1 = new QCheckBox(Texts::testCabViews, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(twipsToPixels(120), twipsToPixels(5400), twipsToPixels(3000), twipsToPixels(285));
    Check2 = new QCheckBox(Texts::testSoundFiles, this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setGeometry(twipsToPixels(120), twipsToPixels(5700), twipsToPixels(3000), twipsToPixels(285));
    Check3 = new QCheckBox(Texts::checkDuplicatedFiles, this);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check3->setGeometry(twipsToPixels(120), twipsToPixels(6000), twipsToPixels(3000), twipsToPixels(285));
    for (QCheckBox* box : {Check1, Check2, Check3})
        box->setEnabled(false);
    // The checkers read the boxes anew for every line.
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) { m_tester.testCabViews = on; });
    connect(Check2, &QCheckBox::toggled, this, [this](bool on) { m_tester.testSoundFiles = on; });

    Label1 = makeLabel(this, QStringLiteral("Label1"), QString(), QRect(twipsToPixels(120), twipsToPixels(6360), twipsToPixels(4600), twipsToPixels(255)));

    cmdTest = makeButton(this, QStringLiteral("cmdTest"), Texts::startTest, QRect(right, twipsToPixels(120), twipsToPixels(2520), twipsToPixels(450)));
    cmdTest->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // The caption's blanks keep its word clear of the picture; a wider font takes room up
    // to the Exit button.
    cmdTest->resize(std::clamp(cmdTest->sizeHint().width(), cmdTest->width(), twipsToPixels(7560 - 60) - right),
                    cmdTest->height());
    connect(cmdTest, &QPushButton::clicked, this, &frmDiag::cmdTest_Click);
    cmdExit = makeButton(this, QStringLiteral("cmdExit"), Texts::exit, QRect(twipsToPixels(7560), twipsToPixels(120), twipsToPixels(1560), twipsToPixels(450)));
    connect(cmdExit, &QPushButton::clicked, this, &frmDiag::cmdExit_Click);
    cmdStop = makeButton(this, QStringLiteral("cmdStop"), Texts::stopTest, QRect(twipsToPixels(7560), twipsToPixels(120), twipsToPixels(1560), twipsToPixels(450)));
    connect(cmdStop, &QPushButton::clicked, this, &frmDiag::cmdStop_Click);
    // Stop sits exactly over Exit and is raised above it; a run shows Stop and disables Exit, and
    // going idle hides Stop again.
    cmdStop->raise();
    cmdStop->hide();

    cmdEditCon = makeButton(this, QStringLiteral("cmdEditCon"), Texts::sendConsistToEditor,
                            QRect(right, twipsToPixels(660), twipsToPixels(2520), twipsToPixels(375)));
    cmdEditCon->setEnabled(false);
    connect(cmdEditCon, &QPushButton::clicked, this, &frmDiag::cmdEditCon_Click);
    cmdDelCon = makeButton(this, QStringLiteral("cmdDelCon"), Texts::deleteConsistsWithErrors,
                           QRect(right, twipsToPixels(1080), twipsToPixels(2520), twipsToPixels(375)));
    // Shown only by showDeleteConsists, after a consist run.
    cmdDelCon->hide();
    connect(cmdDelCon, &QPushButton::clicked, this, &frmDiag::cmdDelCon_Click);

    cmdShowErr = makeButton(this, QStringLiteral("cmdShowErr"), Texts::showLists, QRect(twipsToPixels(7560), twipsToPixels(660), twipsToPixels(1560), twipsToPixels(330)));
    cmdShowErr->setToolTip(Texts::showListsTip);
    cmdShowErr->setEnabled(false);
    connect(cmdShowErr, &QPushButton::clicked, this, &frmDiag::cmdShowErr_Click);
    cmdDelRep = makeButton(this, QStringLiteral("cmdDelRep"), Texts::delReports, QRect(twipsToPixels(7560), twipsToPixels(1035), twipsToPixels(1560), twipsToPixels(330)));
    cmdDelRep->setToolTip(Texts::delReportsTip);
    connect(cmdDelRep, &QPushButton::clicked, this, &frmDiag::cmdDelRep_Click);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(right, twipsToPixels(1500), twipsToPixels(2160), twipsToPixels(1200));
    Label7 = makeLabel(Frame1, QStringLiteral("Label7"), Texts::errorLevel, QRect(twipsToPixels(60), twipsToPixels(30), twipsToPixels(2000), twipsToPixels(240)));
    const QString levelTips[3] = {Texts::criticalErrors, Texts::seriousErrors, Texts::minorErrors};
    const QStyle::StandardPixmap levelIcons[3] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                  QStyle::SP_MessageBoxInformation};
    // The icons run critical, serious, minor, the same order in which showLevelCount indexes
    // Label6 by FindingLevel.
    for (int i = 0; i < 3; ++i) {
        Image1[i] = makeLabel(Frame1, QStringLiteral("Image1_%1").arg(i), QString(),
                              QRect(twipsToPixels(120 + 690 * i), twipsToPixels(300), twipsToPixels(480), twipsToPixels(480)));
        Image1[i]->setPixmap(style()->standardIcon(levelIcons[i]).pixmap(twipsToPixels(480), twipsToPixels(480)));
        Image1[i]->setToolTip(levelTips[i]);
        Label6[i] = makeLabel(Frame1, QStringLiteral("Label6_%1").arg(i), QStringLiteral("0"),
                              QRect(twipsToPixels(120 + 690 * i), twipsToPixels(840), twipsToPixels(600), twipsToPixels(255)));
    }

    imgErrors = makeLabel(this, QStringLiteral("imgErrors"), QString(), QRect(twipsToPixels(7560), twipsToPixels(1560), twipsToPixels(480), twipsToPixels(480)));
    imgErrors->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(twipsToPixels(480), twipsToPixels(480)));
    imgErrors->setToolTip(Texts::errorIconTip);
    Label8 = makeLabel(this, QStringLiteral("Label8"), Texts::errorCount, QRect(twipsToPixels(7560), twipsToPixels(2070), twipsToPixels(1560), twipsToPixels(255)));
    Label4 = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("0"), QRect(twipsToPixels(7560), twipsToPixels(2340), twipsToPixels(1560), twipsToPixels(255)));
    // Hidden until showErrorIcons; every new section or run hides them again.
    for (QWidget* w : {static_cast<QWidget*>(imgErrors), static_cast<QWidget*>(Label8), static_cast<QWidget*>(Label4)})
        w->hide();

    // Six headings share the width of the lists below: a wide one takes room from the
    // others' spare width, and only when all are wide a smaller font.
    QLabel** headings[6] = {&Label10, &Label11, &Label12, &Label13, &Label14, &Label15};
    const int columnWidth = twipsToPixels(690);
    const int available = std::max(6 * columnWidth, twipsToPixels(4200));
    int texts[6];
    int widths[6];
    int textSum = 0;
    int needed = 0;
    for (int i = 0; i < 6; ++i) {
        texts[i] = FittedText::lineSize(fontMetrics(), Texts::categoryHeadings[i]).width() + 2;
        widths[i] = std::max(columnWidth, texts[i]);
        textSum += texts[i];
        needed += widths[i];
    }
    // For example, with columns of 46 px, 280 px available and heading widths 60, 40, 40, 40, 40,
    // 40, the columns need 290 px; as the headings need only 260 px, each gets its own width plus
    // 20/6 = 3 px, giving 63 and then five times 43. When even the headings need more than is
    // available, each column gets a sixth, and setShrinkingText reduces the font.
    if (needed > available) {
        for (int i = 0; i < 6; ++i)
            widths[i] = textSum <= available ? texts[i] + (available - textSum) / 6 : available / 6;
    }
    for (int i = 0, left = right; i < 6; left += widths[i], ++i) {
        const QRect column(left, twipsToPixels(2820), widths[i], twipsToPixels(255));
        *headings[i] = makeLabel(this, QStringLiteral("Label%1").arg(10 + i), QString(), column);
        FittedText::setShrinkingText(*headings[i], Texts::categoryHeadings[i], (*headings[i])->font());
        // Each count sits 270 twips below its heading, in the same column.
        Label9[i] = makeLabel(this, QStringLiteral("Label9_%1").arg(i), QStringLiteral("0"),
                              column.translated(0, twipsToPixels(270)));
    }

    Label2 = makeLabel(this, QStringLiteral("Label2"), Texts::filesWithErrors, QRect(right, twipsToPixels(3450), twipsToPixels(1800), twipsToPixels(255)));
    lblErrors = makeLabel(this, QStringLiteral("lblErrors"), QStringLiteral("0"), QRect(twipsToPixels(6780), twipsToPixels(3450), twipsToPixels(1200), twipsToPixels(255)));
    // Shown only once a run's totals are in.
    Label2->hide();
    lblErrors->hide();
    // The file under test: a deep path ends in an ellipsis rather than under the lists.
    Label5 = new ElidedLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(right, twipsToPixels(3750), twipsToPixels(4200), twipsToPixels(255));
    Label3 = makeLabel(this, QStringLiteral("Label3"), Texts::testedFiles, QRect(right, twipsToPixels(4050), twipsToPixels(4200), twipsToPixels(255)));

    listTestedShapes = makeLog(this, QStringLiteral("listTestedShapes"));
    listTestedShapes->setToolTip(Texts::testedShapesTip);
    listTestedShapes->setGeometry(right, twipsToPixels(4320), twipsToPixels(4200), twipsToPixels(1050));
    listTestedSounds = makeLog(this, QStringLiteral("listTestedSounds"));
    listTestedSounds->setToolTip(Texts::testedSoundsTip);
    listTestedSounds->setGeometry(right, twipsToPixels(5430), twipsToPixels(4200), twipsToPixels(1050));
    connect(listTestedSounds, &QListWidget::itemDoubleClicked, this, [this] { listTestedSounds_DblClick(); });
    // Never shown; it holds the failed consists, and anyFailedConsist reads its first entry.
    listFailed = makeLog(this, QStringLiteral("listFailed"));
    listFailed->hide();

    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    // Across the bottom edge of the window; visible only during a run.
    pBar->setGeometry(0, twipsToPixels(7170) - twipsToPixels(300), twipsToPixels(9270), twipsToPixels(300));
    pBar->setMinimum(0);
    pBar->setTextVisible(false);
    pBar->hide();
    FittedText::giveLabelsTheirLineHeight(this);
}

void frmDiag::fillList(const QStringList& items)
{
    // Sorting once after adding keeps a list of thousands quick to fill.
    const QScopedValueRollback quiet(m_quietList, true);
    diagList->setSortingEnabled(false);
    for (const QString& text : items)
        diagList->addItem(new TestListItem(text));
    diagList->sortItems();
    diagList->setSortingEnabled(true);
}

void frmDiag::clearList()
{
    const QScopedValueRollback quiet(m_quietList, true);
    diagList->clear();
}

bool frmDiag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == diagList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The entry under the pointer becomes current first, so the Ctrl+click handler acts on the
        // entry clicked rather than on the one selected before.
        if (QListWidgetItem* item = diagList->itemAt(mouse->position().toPoint()))
            diagList->setCurrentItem(item);
        diagList_MouseDown(mouse->button(), mouse->modifiers());
    }
    // The press goes on to the list, which still handles it as usual.
    return QDialog::eventFilter(watched, event);
}

// ---- Public operations ------------------------------------------------------------------

void frmDiag::testThisEngine(int idx)
{
    m_tester.testThisEngine(idx);
    // A test started from outside a run shows its logged files at once rather than at the next
    // batch.
    flushLogs();
}

void frmDiag::testThisWagon(int idx)
{
    m_tester.testThisWagon(idx);
    flushLogs();
}

void frmDiag::testThisConsist(const QString& con)
{
    m_tester.testThisConsist(con);
    flushLogs();
}

void frmDiag::testCab(const QString& b1, const QString& b2)
{
    m_tester.testCab(b1, b2);
    flushLogs();
}

void frmDiag::testSms(const QString& b1, const QString& b2, const QString& b3)
{
    m_tester.testSms(b1, b2, b3);
    flushLogs();
}

void frmDiag::testShapeDef(const QString& filePath, const QString& fileName, const QString& b)
{
    m_tester.testShapeDef(filePath, fileName, b);
    flushLogs();
}

WriteResult frmDiag::writeErrorByType(const QString& msg, int listType)
{
    // The activity browser sets the shared section before it writes.
    m_tester.testSection = m_state.testSection;
    return m_tester.writeErrorByType(msg, listType);
}

void frmDiag::checkCmdDelRepButtonState()
{
    cmdDelRep->setEnabled(FileTester::anyDeletableReportPresent());
}

// ---- Handlers ------------------------------------------------------------------------------

void frmDiag::Command1_Click(int index)
{
    // Choosing a section starts afresh: the logs and failed list are emptied, the delete and error
    // widgets hidden, and the level counts reset.
    listFailed->clear();
    clearLog(listTestedShapes, m_pendingShapes);
    clearLog(listTestedSounds, m_pendingSounds);
    for (QWidget* w : {static_cast<QWidget*>(cmdDelCon), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(lblErrors), static_cast<QWidget*>(imgErrors),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label8)})
        w->hide();
    Label1->setText(QString());
    m_tester.resetLevelCounts();

    QStringList items;
    switch (index) {
    case Section::Engines: {
        // Cab views stay off for the "AI" engine filter, and also when the listed engines disable
        // them.
        if (m_state.paths.engineFilter != QLatin1String("AI"))
            Check1->setEnabled(true);
        Check2->setEnabled(true);
        Check3->setEnabled(true);
        cmdEditCon->setEnabled(false);
        clearList();
        m_state.testSection = QStringLiteral("eng");
        const TestWindowRules::SectionItems listed =
            TestWindowRules::engineItems(m_state.engineTable, m_state.paths.engineFilter);
        items = listed.items;
        if (listed.disablesCabViews)
            Check1->setEnabled(false);
        break;
    }
    case Section::Wagons:
        Check1->setEnabled(false);
        Check2->setEnabled(true);
        Check3->setEnabled(true);
        cmdEditCon->setEnabled(false);
        clearList();
        m_state.testSection = QStringLiteral("wag");
        items = TestWindowRules::wagonItems(m_state.wagonTable, m_state.paths.wagonFilter);
        break;
    case Section::Consists:
        Check1->setEnabled(false);
        Check2->setEnabled(false);
        Check3->setEnabled(false);
        clearList();
        m_state.testSection = QStringLiteral("con");
        items = MstsPath::listFiles(m_state.paths.consistsPath, QStringLiteral("*.con"));
        break;
    // An unknown index returns after the reset above, leaving the list and the section unchanged.
    default:
        return;
    }
    // The tester's section is updated only after the switch, once one of the three cases has set
    // it.
    m_tester.testSection = m_state.testSection;
    fillList(items);
    lblCount->setText(TestWindowRules::countCaption(diagList->count(), Section(index)));
    diagList->setFocus();
    // The show-reports button is only enabled here, never disabled; cmdDelRep_Click is what turns
    // it off.
    if (TestWindowRules::sectionReportExists(Section(index)))
        cmdShowErr->setEnabled(true);
}

void frmDiag::setAllChecked(bool checked)
{
    const QScopedValueRollback quiet(m_quietList, true);
    // Drawn once, not once an item.
    diagList->setUpdatesEnabled(false);
    for (int i = 0; i < diagList->count(); ++i) {
        if (QListWidgetItem* item = diagList->item(i))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    diagList->setUpdatesEnabled(true);
    diagList->setFocus();
    // Under the quiet flag, so selecting the first row does not enable Edit consist.
    diagList->setCurrentRow(0);
    diagList->scrollToTop();
}

void frmDiag::cmdCheckAll_Click()
{
    cmdDelCon->hide();
    if (diagList->count() == 0)
        return;
    setAllChecked(true);
}

void frmDiag::cmdUncheckAll_Click()
{
    cmdDelCon->hide();
    if (diagList->count() == 0)
        return;
    setAllChecked(false);
}

void frmDiag::cmdStop_Click()
{
    const QString section = m_state.testSection;
    // Stopping reloads the current section, which clears the entries and ticks, and only then sets
    // stopTest; an unknown section only sets stopTest.
    if (section == QLatin1String("eng"))
        Command1_Click(Section::Engines);
    else if (section == QLatin1String("wag"))
        Command1_Click(Section::Wagons);
    else if (section == QLatin1String("con"))
        Command1_Click(Section::Consists);
    m_run.stopTest = -1;
}

void frmDiag::diagList_Click()
{
    // Only consists can be sent to the editor; for other sections a click does nothing.
    if (m_state.testSection != QLatin1String("con"))
        return;
    QListWidgetItem* item = diagList->currentItem();
    if (!item)
        return;
    cmdEditCon->setEnabled(true);
    // Saved for Edit consist, which uses the last consist clicked.
    m_consistFilePath = MstsPath::join(MstsPath::onDisk(m_state.paths.consistsPath), item->text());
}

void frmDiag::cmdEditCon_Click()
{
    // The window is hidden before the consist is handed over, even when no loader is set.
    hide();
    if (g_consistLoader && !m_consistFilePath.isEmpty())
        g_consistLoader(m_consistFilePath);
}

void frmDiag::diagList_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Only a plain Ctrl+left click counts, the keypad flag aside: Ctrl+Shift+click leaves
    // Ctrl|Shift after masking and is ignored.
    if (button != Qt::LeftButton || (modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return;
    if (m_state.paths.editorPath.isEmpty()) {
        showMessage(Texts::chooseEditor, MessageIcon::Exclamation);
        return;
    }
    QListWidgetItem* item = diagList->currentItem();
    if (!item)
        return;
    const QString unitFile = TestWindowRules::unitFileForEditor(m_state, item->text());
    if (unitFile.isEmpty())
        return;
    switch (TestWindowRules::startEditor(m_state.paths.editorPath, unitFile)) {
    case TestWindowRules::EditorStart::Started:
        break;
    case TestWindowRules::EditorStart::ProgramNotFound:
        showMessage(Texts::editorNotFound, MessageIcon::Critical);
        break;
    case TestWindowRules::EditorStart::Failed:
        showMessage(Texts::editorFailed + QStringLiteral("\r\n") + QDir::toNativeSeparators(unitFile), MessageIcon::Critical);
        break;
    }
}

void frmDiag::listTestedSounds_DblClick()
{
    QListWidgetItem* item = listTestedSounds->currentItem();
    // Only entries ending in .CON, in any case, are loaded; the sound log also holds consist names
    // after a consist run.
    if (!item || !item->text().toUpper().endsWith(QLatin1String(".CON")))
        return;
    const QString path = MstsPath::join(MstsPath::onDisk(m_state.paths.consistsPath), item->text());
    if (g_consistLoader)
        g_consistLoader(path);
}

void frmDiag::cmdDelCon_Click()
{
    QStringList names;
    for (int i = 0; i < listTestedSounds->count(); ++i) {
        const QString text = listTestedSounds->item(i)->text();
        // The names end at the first empty entry.
        if (text.isEmpty())
            break;
        names.append(text);
    }
    if (!names.isEmpty()) {
        const TestWindowRules::RecycleOutcome outcome =
            TestWindowRules::recycleConsists(m_state.paths.consistsPath, names);
        // When the user declines, the log and the list stay as they are.
        if (outcome.answeredNo)
            return;
        // Every consist asked about leaves the log, whether it could go or not; what
        // could not go was told.
        clearLog(listTestedSounds, m_pendingSounds);
    }
    // The consist list is reloaded, so consists that were removed drop out of it.
    Command1_Click(Section::Consists);
}

void frmDiag::cmdShowErr_Click()
{
    showReportViewer();
}

void frmDiag::showReportViewer()
{
    frmErrTyp::open(m_state, nullptr);
}

void frmDiag::cmdExit_Click()
{
    close();
}

void frmDiag::cmdTest_Click()
{
    // The run spins the event loop, so the window may be deleted before it returns; the QPointer
    // tells whether it still exists.
    QPointer<frmDiag> self(this);
    m_tester.testSection = m_state.testSection;
    m_run.cmdTest_Click();
    // A close asked for during the run is carried out now that the run has returned.
    if (self && m_closeWhenRunEnds) {
        m_closeWhenRunEnds = false;
        close();
    }
}

void frmDiag::cmdDelRep_Click()
{
    // The report files go first, then the counts are shown as zero, and the button states are
    // checked again.
    const QStringList notDeleted = TestWindowRules::deleteReports(FileTester::deletableReportNames());
    // Shows "0" on the error, level and category labels; the counters keep their values.
    m_tester.deleteAllReports();
    checkCmdDelRepButtonState();
    cmdShowErr->setEnabled(false);
    if (notDeleted.isEmpty()) {
        showMessage(Texts::reportsDeleted, MessageIcon::Information);
    } else {
        showMessage(Texts::reportsNotDeleted + QStringLiteral("\r\n") + notDeleted.join(QStringLiteral("\r\n")),
                    MessageIcon::Critical);
    }
}

// ---- What the checkers show ------------------------------------------------------------

void frmDiag::showCurrentFile(const QString& text)
{
    Label5->setText(text);
}

void frmDiag::showTestedFiles(const QString& caption)
{
    Label1->setText(caption);
}

// A run logs tens of thousands of files, and a list lays out all its entries again
// each time it changes. So the entries wait here and go in together, the last one
// selected, at most every 10 ms before a turn of the event loop, and when the run ends.
void frmDiag::logTestedShape(const QString& item)
{
    m_pendingShapes.append(item);
}

bool frmDiag::logTestedSound(const QString& item)
{
    m_pendingSounds.append(item);
    // Every sound is accepted.
    return true;
}

void frmDiag::flushLogs()
{
    // Restarting the clock here means processEvents waits a further 10 ms before the next batch.
    m_sinceFlush.start();
    for (auto [list, pending] : {std::pair{listTestedShapes, &m_pendingShapes}, std::pair{listTestedSounds, &m_pendingSounds}}) {
        if (pending->isEmpty())
            continue;
        // All waiting entries go in with one call and the last becomes current, so the log scrolls
        // to the newest file.
        list->addItems(*pending);
        list->setCurrentRow(list->count() - 1);
        pending->clear();
    }
}

void frmDiag::clearLog(QListWidget* list, QStringList& pending)
{
    // The waiting entries are dropped as well, so a later flush cannot bring back the cleared log.
    pending.clear();
    list->clear();
}

void frmDiag::clearTestedSounds()
{
    clearLog(listTestedSounds, m_pendingSounds);
}

void frmDiag::logFailedConsist(const QString& path)
{
    listFailed->addItem(path);
}

void frmDiag::showErrorCount(qint32 count)
{
    Label4->setText(QString::number(count));
}

void frmDiag::showErrorIcons()
{
    imgErrors->show();
    Label4->show();
    Label8->show();
}

void frmDiag::showLevelCount(FindingLevel level, qint32 count)
{
    // FindingLevel picks the label directly, in the order of the icons.
    Label6[int(level)]->setText(QString::number(count));
}

void frmDiag::showCategoryCount(int labelIndex, qint32 count)
{
    // An index outside the six category columns is ignored.
    if (labelIndex >= 0 && labelIndex < 6)
        Label9[labelIndex]->setText(QString::number(count));
}

void frmDiag::processEvents()
{
    // Flushes when 10 ms have passed since the last batch, or when none has been added yet.
    if (!m_sinceFlush.isValid() || m_sinceFlush.elapsed() >= 10)
        flushLogs();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Restarting the yield clock keeps yieldToEventLoop from spinning the loop again within 10 ms.
    m_sinceYield.start();
}

void frmDiag::yieldToEventLoop()
{
    // The checkers ask after every line; a few hundred times a second is enough for
    // the window to repaint and take a Stop, and keeps long files quick.
    if (!m_sinceYield.isValid() || m_sinceYield.elapsed() >= 10)
        processEvents();
}

void frmDiag::yieldBetweenItems()
{
    // Between entries the loop always turns, whatever the clock says.
    processEvents();
}

// ---- The run's view of the window -----------------------------------------------------

int frmDiag::itemCount() const
{
    return diagList->count();
}

QString frmDiag::itemText(int index) const
{
    const QListWidgetItem* item = diagList->item(index);
    // An index out of range gives an empty text.
    return item ? item->text() : QString();
}

bool frmDiag::itemChecked(int index) const
{
    const QListWidgetItem* item = diagList->item(index);
    // A missing item counts as unticked.
    return item && item->checkState() == Qt::Checked;
}

bool frmDiag::cabViewsTicked() const
{
    return Check1->isChecked();
}

bool frmDiag::soundsTicked() const
{
    return Check2->isChecked();
}

bool frmDiag::duplicatesTicked() const
{
    return Check3->isChecked();
}

void frmDiag::showRunStarted()
{
    cmdExit->setEnabled(false);
    cmdStop->show();
    pBar->setValue(0);
    pBar->show();
    Label2->hide();
    lblErrors->hide();
    cmdDelCon->hide();
    clearLog(listTestedShapes, m_pendingShapes);
    clearLog(listTestedSounds, m_pendingSounds);
    listFailed->clear();
    imgErrors->hide();
    Label4->hide();
    Label8->hide();
    if (frmErrTyp* viewer = frmErrTyp::existing())
        viewer->disableReportButtons();
}

void frmDiag::showRunIdle()
{
    // The last waiting entries are shown before the run's controls go away.
    flushLogs();
    cmdExit->setEnabled(true);
    cmdStop->hide();
    pBar->hide();
}

void frmDiag::showRunTotals(qint32 errorCount)
{
    flushLogs();
    // showRunIdle flushes again, which adds nothing, as the list of waiting entries is already
    // empty.
    showRunIdle();
    Label2->show();
    Label5->setText(QString());
    lblErrors->setText(QString::number(errorCount));
    lblErrors->show();
    checkCmdDelRepButtonState();
}

void frmDiag::setTestEnabled(bool enabled)
{
    cmdTest->setEnabled(enabled);
}

void frmDiag::setEditConsistEnabled(bool enabled)
{
    cmdEditCon->setEnabled(enabled);
}

void frmDiag::setShowErrorsEnabled(bool enabled)
{
    cmdShowErr->setEnabled(enabled);
}

void frmDiag::showDeleteConsists()
{
    cmdDelCon->show();
}

bool frmDiag::anyFailedConsist() const
{
    // Counts only when the first entry holds text.
    return listFailed->count() > 0 && !listFailed->item(0)->text().isEmpty();
}

void frmDiag::setBusy(bool busy)
{
    // A repeated call does nothing, so the wait cursor is pushed and restored once each.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void frmDiag::setProgressMaximum(int maximum)
{
    pBar->setMaximum(maximum);
}

void frmDiag::setProgressValue(int value)
{
    // A value outside the bar's range is dropped; with a maximum of 50, a value of 51 leaves the
    // bar where it was.
    if (value >= pBar->minimum() && value <= pBar->maximum())
        pBar->setValue(value);
}

void frmDiag::redrawTestedFiles()
{
    // Repainted at once rather than at the next turn of the event loop, which may be some way off
    // while a file is checked.
    Label1->repaint();
}
