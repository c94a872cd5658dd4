/*
 * Shows a tool window for editing the loose consists of one route's activities. Picking a route
 * fills the activity list, opening an activity builds the consist tree, clicking a node shows its
 * unit pictures in a ten-tab strip of sixty boxes, and Replace swaps a unit for one chosen from
 * engine and wagon lists copied from the main window. Every long editor call runs inside a Work
 * guard, which counts nested work, lets the editor yield through yieldToEvents for repaints and
 * Stop, and turns a close during work into a close deferred until the work ends. Only one window
 * exists at a time, reached through s_current, and hooks supply the routes, the main lists and the
 * main filter items.
 */
#include "activities/frmLoose.h"

#include "activities/LooseText.h"
#include "activities/LooseUnitTable.h"
#include "activities/RouteScan.h"
#include "catalogue/UnitListItemUi.h"
#include "catalogue/UnitLists.h"
#include "common/FittedText.h"
#include "common/ElidedLabel.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// ---- The window's own texts ----
const char* const kCaption = "Loose consist editor";
const char* const kSelectRoute = "Please select a route...";
const char* const kInstructionsTip = "Instructions";
const char* const kLengthExceeded = "Length exceeded";
const char* const kErrorsTip = "Double-click the icon to view errors again";
const char* const kConsistLength = "Consist length:";
const char* const kMeters = "meters";
const char* const kFeet = "feet";
const char* const kActivities = "Activities";
const char* const kActivitiesTip = "Activities for the selected route";
const char* const kLooseConsists = "Loose consists";
const char* const kTreeTip = "Right-click";
const char* const kReplace = "&Replace";
const char* const kReplaceTip = "Replace selected unit";
const char* const kEngines = "&Engines";
const char* const kWagons = "&Wagons";
const char* const kSwitchTip = "Show engines/wagons alternatively";
const char* const kCancel = "&Cancel";
const char* const kCancelTip = "Restore all changes made to this activity";
const char* const kExit = "E&xit";
const char* const kAvailable = "Available engines and wagons";
const char* const kLocListTip = "Available engines for replacement  (right-click to set filter)";
const char* const kWagListTip = "Available wagons for replacement (right-click to set filter)";
const char* const kInstructions = " Instructions ";
const char* const kOk = "OK";
const char* const kNowEditing = "Now editing:    ";
const char* const kReplaceFailed = "An error ocurred while trying to change this activity and\n"
                                   "your original file hasn't been changed. The cause for this error was:\n";
const char* const kCancelFailed = "The activity could not be restored and has been left as it is. "
                                  "The cause for this error was:\n";
const char* const kOpenFailed = "This activity cannot be edited:\n";
const char* const kReplaceUndoneFailed = "An error ocurred while trying to change this activity. The cause for this "
                                         "error was:\n";
const char* const kOpenActivityFirst = "Open an activity first: double-click it in the Activities list.";
const char* const kChooseUnitFirst = "Choose the unit to be replaced first: click it in the list of loose consists "
                                     "(in another loose consist than the one shown, click it twice).";
const char* const kChooseNewUnitFirst = "Choose the new unit first: select it in the list of available %1.";
const char* const kSearching = "Searching the activities of this route for loose consists...";
const char* const kOpening = "Reading the loose consists of this activity...";
const char* const kReplacing = "Replacing the units...";
const char* const kStop = "&Stop";
// Seven instruction lines, read by index 0 to 6 into Label4; entry 6, the length warning, is the
// one drawn white on red in a box.
const char* const kInstructionTexts[] = {
    "1 - Select a route.",
    "2 - Double-click on any activity in the Activities list.",
    "3 - Select what kind of unit: Engines or Wagons by clicking on the button.",
    "4 - Select from the list of available engines/wagons the unit you wish to replace.",
    "5 - Select from the list of loose consists the unit to be replaced.",
    "6 - Click on the button \"Replace\"",
    "WARNING: As a general rule, never exceed the original length of the consist you are editing. If the changed "
    "length is greater than the original then the activity will cause errors and it will not work.",
};
// Ten captions, one per tab, each tab holding six picture positions: tab t, box i is position
// 6*t+i+1, so tab 2, box 0 is position 13, the first of " 13 - 18".
const char* const kTabCaptions[] = {" 1 - 6",   " 7 - 12",  " 13 - 18", " 19 - 24", " 25 - 30",
                                    " 31 - 36", " 37 - 42", " 43 - 48", " 49 - 54", " 55 - 60"};

// name is both the menu action's object name and its key in m_menuItems, caption is the menu text,
// value is what the stored filter setting is compared with, and engines picks the engine menu and
// group or the wagon ones.
struct FilterItem {
    const char* name;
    const char* caption;
    const char* value;
    bool engines;
};
// "All" is the value of two items, one per menu, so a stored value is only matched against the
// items whose engines flag fits the list being set.
const FilterItem kFilterItems[] = {
    {"mnuSteam", "Steam", "Steam", true},          {"mnuElectric", "Electric", "Electric", true},
    {"mnuDiesel", "Diesel", "Diesel", true},       {"mnuLocAI", "AI engines", "AI", true},
    {"mnuLocAll", "All engines", "All", true},     {"mnuFreight", "Freight", "Freight", false},
    {"mnuCarriages", "Carriages", "Carriage", false}, {"mnuTenders", "Tenders", "Tender", false},
    {"mnuWagAll", "All wagons", "All", false},
};

// The key, index and icon roles are stored on tree items; kFileRole shares Qt::UserRole with
// kKeyRole but is only set on activity list items, so the two never meet on one item.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;
constexpr int kFileRole = Qt::UserRole;
// The most bytes read from one picture file: 32 * 1024 * 1024 = 33,554,432.
constexpr qint64 kPictureCap = 32LL * 1024 * 1024;

// ---- Pictures of ImageList1 / ImageList2 ----
QIcon paintTreeIcon(int icon)
{
    // Each tree icon is drawn by hand on a transparent 16 by 16 pixmap: a ruled page for an
    // activity, two cars for a loose consist, and otherwise an engine or wagon body, crossed in
    // red when missing.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case LooseEditor::ActivityIcon:
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        p.drawLine(5, 5, 11, 5);
        p.drawLine(5, 8, 11, 8);
        p.drawLine(5, 11, 9, 11);
        break;
    case LooseEditor::LooseConsistIcon:
        p.setPen(Qt::darkGray);
        p.setBrush(QColor(200, 170, 60));
        p.drawRect(0, 6, 7, 6);
        p.drawRect(8, 6, 7, 6);
        p.setBrush(Qt::black);
        p.drawEllipse(1, 12, 3, 3);
        p.drawEllipse(11, 12, 3, 3);
        break;
    // Any value other than the two above lands here; only the engine values give the engine shape
    // and only the two missing values add the cross, so an unknown value draws a plain wagon.
    default: {
        const bool engine = icon == LooseEditor::EngineIcon || icon == LooseEditor::EngineMissingIcon;
        const bool missing = icon == LooseEditor::EngineMissingIcon || icon == LooseEditor::WagonMissingIcon;
        p.setPen(Qt::black);
        p.setBrush(engine ? QColor(40, 90, 170) : QColor(150, 60, 40));
        if (engine) {
            p.drawRect(1, 5, 11, 7);
            p.drawRect(9, 2, 5, 10);
        } else {
            p.drawRect(1, 4, 14, 8);
        }
        p.setBrush(Qt::black);
        p.drawEllipse(2, 12, 3, 3);
        p.drawEllipse(10, 12, 3, 3);
        if (missing) {
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(2, 2, 14, 14);
            p.drawLine(14, 2, 2, 14);
        }
        break;
    }
    }
    return QIcon(pixmap);
}

QIcon treeIcon(int icon)
{
    // The function-local cache paints each icon value once, on its first request; later calls for
    // the same value return the stored icon.
    static QHash<int, QIcon> icons;
    auto it = icons.find(icon);
    if (it == icons.end())
        it = icons.insert(icon, paintTreeIcon(icon));
    return *it;
}

QPixmap placeholderPicture()
{
    // Grey 93 by 67 box with a large white "?", shown for a unit whose picture can't be read when
    // showPicture is asked for a placeholder.
    QPixmap pixmap(93, 67);
    pixmap.fill(QColor(128, 128, 128));
    QPainter p(&pixmap);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPointSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

QFont courier(qreal points)
{
    // The monospace style hint makes a font without the family name still fall back to a
    // fixed-pitch one.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    return font;
}

QString tr8(const char* text)
{
    // Plain Latin-1 conversion of the window's own texts; no translation lookup happens here.
    return QString::fromLatin1(text);
}

} // namespace

// A QPointer, so it turns null once the window is deleted on close, and the next open() then
// builds a new window.
QPointer<frmLoose> frmLoose::s_current;

frmLoose::frmLoose(AppState& state, LooseUnitTable& looseUnitTable, const Hooks& hooks, QWidget* mainWindow,
                   ScratchFolder* scratch)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      m_state(state), m_hooks(hooks), m_mainWindow(mainWindow),
      m_editor(std::make_unique<LooseEditor>(state.engineTable, state.wagonTable, looseUnitTable,
                                             scratch ? *scratch : ScratchFolder::forThisRun()))
{
    setObjectName(QStringLiteral("frmLoose"));
    // An accepted close deletes the window; closeEvent ignores the close while work runs, so
    // deletion waits for the work to end.
    setAttribute(Qt::WA_DeleteOnClose);
    if (!s_current)
        s_current = this; // the main window's exit finds it however it was made
    setWindowTitle(tr8(kCaption));
    // The loose-consist editor's route scan and route look-up, unless told otherwise.
    if (!m_hooks.readRoutes)
        m_hooks.readRoutes = [&state] { return readRoutes(state.paths.mstsPath); };
    if (!m_hooks.routePathOf)
        m_hooks.routePathOf = [](const QString& name) {
            // A negative index means no route of that name was found, and the empty path then
            // leaves the activities folder empty in SearchActsForLoose.
            const int index = RouteScan::findRouteByName(routeTable(), name, 1000);
            return index >= 0 ? routeTable().at(index).routePath : QString();
        };
    // The popup runner returns the chosen action or null; menus open only through this member, and
    // listMouseDown triggers a choice that comes back unchecked, so a runner that doesn't run the
    // item still works.
    m_popup = [](QMenu* menu, const QPoint& at) { return menu->exec(at); };
    // Work that reads many files lets the window repaint and take a stop.
    m_editor->setYield([this](qint64 done, qint64 total) { return yieldToEvents(done, total); });
    // Controls are made before loadWindow, which fills the lists, the route box and the filter
    // checks.
    buildControls();
    loadWindow();
}

frmLoose::~frmLoose() = default;

// A second open() reuses the existing window, with its route, activity and tree, and only brings
// it to the front.
frmLoose* frmLoose::open(AppState& state, LooseUnitTable& looseUnitTable, const Hooks& hooks, QWidget* mainWindow)
{
    if (!s_current)
        s_current = new frmLoose(state, looseUnitTable, hooks, mainWindow);
    s_current->show();
    s_current->raise();
    s_current->activateWindow();
    return s_current;
}

frmLoose* frmLoose::current()
{
    return s_current;
}

// This goes through closeEvent, so a window in the middle of work only hides now and closes when
// the work ends.
void frmLoose::closeCurrent()
{
    if (s_current)
        s_current->close();
}

// While work runs the window takes no clicks; a close (its close box, the main
// window's exit) only marks it for closing, so nothing is deleted under the work.
class frmLoose::Work {
public:
    // Only the outermost work resets the stop flag and sets the progress text: with m_busy going
    // from 0 to 1 both happen, while a nested guard going from 1 to 2 keeps the outer text.
    Work(frmLoose* window, const char* text)
        : m_window(window)
    {
        if (window->m_busy++ == 0) {
            window->m_stopRequested = false;
            window->m_progressText = tr8(text);
        }
    }
    // Ending the work in the destructor means every way out of the guarded block, early return or
    // exception, lowers the busy count.
    ~Work() { m_window->endWork(); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    frmLoose* m_window;
};

// Nested work only lowers the count; the last one to end hides the progress window and carries out
// a close that was put off.
void frmLoose::endWork()
{
    if (--m_busy > 0)
        return;
    if (m_progress) {
        m_progress->reset();
        m_progress->hide();
    }
    // Closed meanwhile: closes from the event loop, once this work's code has returned.
    if (m_closing)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool frmLoose::yieldToEvents(qint64 done, qint64 total)
{
    // Once a close or a stop has been asked for, the editor is told to stop at once, without
    // running the event loop again.
    if (m_closing || m_stopRequested)
        return false;
    // The progress window is made on the first yield and kept as a child of this window; the two
    // dialog settings that follow keep it open at 1000 until endWork hides it.
    if (!m_progress) {
        m_progress = new QProgressDialog(this);
        m_progress->setObjectName(QStringLiteral("progress"));
        m_progress->setWindowTitle(tr8(kCaption));
        m_progress->setCancelButtonText(tr8(kStop));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(1000); // quick work shows no progress at all
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->reset();
        m_progress->hide();
        // Stop only sets the flag; the running work sees it as false from the next yield.
        connect(m_progress, &QProgressDialog::canceled, this, [this] { m_stopRequested = true; });
    }
    if (m_progress->labelText() != m_progressText)
        m_progress->setLabelText(m_progressText);
    // A permille scale: totals of bytes overflow an int.
    const int permille = total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(1000))) : 0;
    m_progress->setMaximum(1000);
    m_progress->setValue(permille);
    // Input reaches only the progress window's Stop while it is shown (it is modal);
    // before that the window takes none.
    QApplication::processEvents(m_progress->isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    // Events handled just now may have closed the window or pressed Stop, so both flags are read
    // again after processing.
    return !m_closing && !m_stopRequested;
}

void frmLoose::buildControls()
{
    // Every place and size below is given in twips and turned into pixels for this window.
    auto px = [this](int twips) { return twipsToPixels(twips, this); };
    auto rect = [&px](int left, int top, int width, int height) {
        return QRect(px(left), px(top), px(width), px(height));
    };
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    // The window never resizes; all controls are placed by hand, with no layout, inside this fixed
    // size.
    setFixedSize(px(9735), px(8475));

    Combo1 = new QComboBox(this);
    named(Combo1, "Combo1");
    Combo1->setGeometry(rect(120, 240, 2655, 315));
    Combo1->setEditable(false); // nothing can be typed into it
    Combo1->setPlaceholderText(tr8(kSelectRoute));
    Command3 = new QPushButton(QStringLiteral("?"), this);
    named(Command3, "Command3");
    Command3->setGeometry(rect(2880, 270, 255, 255));
    Command3->setToolTip(tr8(kInstructionsTip));

    // The length warning and the icon beside it show after a replace that exceeds the length, and
    // Timer1_Timer hides both again.
    Label8 = new QLabel(tr8(kLengthExceeded), this);
    named(Label8, "Label8");
    QFont warning(QStringLiteral("MS Sans Serif"));
    warning.setPointSizeF(8.25);
    warning.setBold(true);
    Label8->setFont(warning);
    QPalette red = Label8->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label8->setPalette(red);
    Label8->move(px(3240), px(520));
    Label8->adjustSize();
    Label8->hide();
    imgErrors = new QLabel(this);
    named(imgErrors, "imgErrors");
    imgErrors->setGeometry(rect(3720, 0, 480, 480));
    imgErrors->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(px(480), px(480)));
    imgErrors->setToolTip(tr8(kErrorsTip));
    imgErrors->hide();

    const QFont big = courier(12);
    auto label = [this, &big](const char* name, const QString& text, const QRect& place, bool right) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(big);
        l->setGeometry(place);
        if (right)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Texts sized from their font, so no scale clips them.
    Label3 = label("Label3", tr8(kConsistLength), rect(4800, 240, 0, 270), false);
    Label3->adjustSize();
    // The two numbers are right-aligned in boxes of the same width, metres above feet, each with
    // its unit label to the right.
    lblLenght = label("lblLenght", QStringLiteral("0"), rect(7320, 120, 1140, 270), true);
    Label1 = label("Label1", tr8(kMeters), rect(8640, 120, 0, 270), false);
    Label1->adjustSize();
    lblFeet = label("lblFeet", QStringLiteral("0"), rect(7320, 360, 1140, 270), true);
    Label2 = label("Label2", tr8(kFeet), rect(8640, 360, 0, 270), false);
    Label2->adjustSize();

    QFont bold = font();
    bold.setBold(true);
    Label5 = new QLabel(tr8(kActivities), this);
    named(Label5, "Label5");
    Label5->setFont(bold);
    Label5->move(px(120), px(720));
    Label5->adjustSize();
    // A long activity name ends in an ellipsis rather than at the window's edge.
    Label9 = new ElidedLabel(this);
    named(Label9, "Label9");
    QFont nine(QStringLiteral("MS Sans Serif"));
    nine.setPointSizeF(9.75);
    Label9->setFont(nine);
    // Filled later: one line of its font, however tall the desktop's font makes it.
    Label9->setGeometry(rect(1920, 720, 7695, 255));
    // Example: a box 17 pixels tall holding a 21-pixel line grows to 21 and moves up by (21-17)/2
    // = 2 pixels, so its middle stays put.
    if (const int line = Label9->fontMetrics().size(0, QStringLiteral("X")).height(); line > Label9->height())
        Label9->setGeometry(Label9->x(), Label9->y() - (line - Label9->height()) / 2, Label9->width(), line);
    ListView1 = new QListWidget(this);
    named(ListView1, "ListView1");
    ListView1->setGeometry(rect(120, 960, 9495, 1575));
    ListView1->setToolTip(tr8(kActivitiesTip));
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers); // a label edit ends at once, unchanged

    Label6 = new QLabel(tr8(kLooseConsists), this);
    named(Label6, "Label6");
    Label6->setFont(bold);
    Label6->move(px(120), px(2640));
    Label6->adjustSize();
    TreeView = new QTreeWidget(this);
    named(TreeView, "TreeView");
    TreeView->setGeometry(rect(120, 2880, 4455, 3735));
    TreeView->setToolTip(tr8(kTreeTip));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right presses on the tree reach eventFilter through its viewport before the tree can select
    // anything.
    TreeView->viewport()->installEventFilter(this);

    Image1 = new QLabel(this);
    named(Image1, "Image1");
    Image1->setGeometry(rect(4800, 2805, 555, 525));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(px(480), px(480)));
    Command2 = new QPushButton(tr8(kReplace), this);
    named(Command2, "Command2");
    Command2->setGeometry(rect(5520, 2685, 1215, 780));
    Command2->setToolTip(tr8(kReplaceTip));
    Command2->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    Command1 = new QPushButton(tr8(kEngines), this);
    named(Command1, "Command1");
    Command1->setGeometry(rect(6960, 2685, 1215, 780));
    Command1->setToolTip(tr8(kSwitchTip));
    Command6 = new QPushButton(tr8(kCancel), this);
    named(Command6, "Command6");
    Command6->setGeometry(rect(8400, 2685, 1215, 375));
    Command6->setToolTip(tr8(kCancelTip));
    Command5 = new QPushButton(tr8(kExit), this);
    named(Command5, "Command5");
    Command5->setGeometry(rect(8400, 3090, 1215, 375));
    Command5->setShortcut(QKeySequence(Qt::Key_Escape)); // the window's cancel button

    Label7 = new QLabel(tr8(kAvailable), this);
    named(Label7, "Label7");
    Label7->setFont(bold);
    Label7->move(px(4680), px(3520));
    Label7->adjustSize();
    // Both lists share one place; only one shows at a time, and Command1_Click switches between
    // them.
    for (const bool engines : {true, false}) {
        auto* list = new QListWidget(this);
        list->setObjectName(engines ? QStringLiteral("locList") : QStringLiteral("wagList"));
        list->setGeometry(rect(4680, 3820, 4935, 2790));
        list->setFont(courier(8.25));
        list->setToolTip(tr8(engines ? kLocListTip : kWagListTip));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // The file name at the end of each line is meant to stay out of sight.
        list->setTextElideMode(Qt::ElideNone);
        // As with the tree, right presses on either list are caught in eventFilter to open the
        // filter menu.
        list->viewport()->installEventFilter(this);
        (engines ? locList : wagList) = list;
    }
    wagList->hide();

    SSTab1 = new QTabWidget(this);
    named(SSTab1, "SSTab1");
    SSTab1->setGeometry(rect(120, 6720, 9495, 1455));
    const int lefts[] = {560, 1950, 3350, 4740, 6140, 7530};
    // Ten pages of six boxes fill Picture1 at positions 1 to 60; index 0 is never set, and every
    // other function checks that range.
    for (int t = 0; t < 10; ++t) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("SSTab1_%1").arg(t));
        SSTab1->addTab(page, QString::fromLatin1(kTabCaptions[t]));
        for (int i = 0; i < 6; ++i) {
            const int position = 6 * t + i + 1;
            auto* picture = new QLabel(page);
            picture->setObjectName(QStringLiteral("Picture1_%1").arg(position));
            // The page sits below the tab bar; the boxes keep their place in the strip.
            picture->setGeometry(rect(lefts[i] - 60, 60, 1395, 1005));
            picture->setScaledContents(true);
            Picture1[position] = picture;
        }
    }

    StatusBar1 = new QStatusBar(this);
    named(StatusBar1, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    statusPanel1 = new ElidedLabel(StatusBar1);
    statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    StatusBar1->addWidget(statusPanel1, 1);
    // Without a layout the status bar is placed by hand along the bottom edge, 300 twips tall.
    StatusBar1->setGeometry(0, height() - px(300), width(), px(300));

    Frame1 = new QFrame(this);
    named(Frame1, "Frame1");
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setAutoFillBackground(true);
    Frame1->setGeometry(rect(2760, 960, 4335, 5535));
    auto* frameLayout = new QVBoxLayout(Frame1);
    auto* title = new QLabel(tr8(kInstructions), Frame1);
    title->setFont(bold);
    frameLayout->addWidget(title);
    for (int i = 0; i < 7; ++i) {
        Label4[i] = new QLabel(tr8(kInstructionTexts[i]), Frame1);
        Label4[i]->setObjectName(QStringLiteral("Label4_%1").arg(i));
        Label4[i]->setWordWrap(true);
        frameLayout->addWidget(Label4[i]);
    }
    Label4[6]->setFrameShape(QFrame::Box);
    Label4[6]->setAutoFillBackground(true);
    QPalette warningColours = Label4[6]->palette();
    warningColours.setColor(QPalette::Window, Qt::red);
    warningColours.setColor(QPalette::WindowText, Qt::white);
    Label4[6]->setPalette(warningColours);
    frameLayout->addStretch();
    Command4 = new QPushButton(tr8(kOk), Frame1);
    named(Command4, "Command4");
    frameLayout->addWidget(Command4, 0, Qt::AlignHCenter);
    Frame1->hide();
    // Run once all controls exist, so every label and button can grow to fit its text in the
    // current font.
    fitTexts();

    // Every 5 seconds, and on each click in either unit list, the length warning is hidden again;
    // the timer starts at the end of loadWindow.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);

    // ---- Popup menus ----
    mnuEngines = new QMenu(QStringLiteral("Engines"), this);
    mnuWagons = new QMenu(QStringLiteral("Wagons"), this);
    auto* engineGroup = new QActionGroup(this);
    auto* wagonGroup = new QActionGroup(this);
    // Each menu's items sit in their own action group, so checking one filter unchecks the others
    // of the same menu, and every item reports its name to filterItem_Click.
    for (const FilterItem& f : kFilterItems) {
        QMenu* menu = f.engines ? mnuEngines : mnuWagons;
        QAction* action = menu->addAction(QString::fromLatin1(f.caption));
        action->setObjectName(QString::fromLatin1(f.name));
        action->setCheckable(true);
        (f.engines ? engineGroup : wagonGroup)->addAction(action);
        const QString name = QString::fromLatin1(f.name);
        connect(action, &QAction::triggered, this, [this, name] { filterItem_Click(name); });
        m_menuItems.insert(name, action);
    }
    mnuReplace = new QMenu(QStringLiteral("replace"), this);
    mnuRep = mnuReplace->addAction(QStringLiteral("Replace all occurrences of this wagon"));
    mnuRep->setObjectName(QStringLiteral("mnuRep"));
    connect(mnuRep, &QAction::triggered, this, &frmLoose::mnuRep_Click);

    // ---- Events ----
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
    connect(Command3, &QPushButton::clicked, this, &frmLoose::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmLoose::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmLoose::Command5_Click);
    connect(Command1, &QPushButton::clicked, this, &frmLoose::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command6, &QPushButton::clicked, this, &frmLoose::Command6_Click);
    connect(ListView1, &QListWidget::itemClicked, this, [this] { ListView1_Click(); });
    connect(TreeView, &QTreeWidget::itemClicked, this, [this] { TreeView_Click(); });
    // A click on a line in either unit list hides the length warning at once, as the timer does.
    connect(locList, &QListWidget::itemClicked, this, &frmLoose::Timer1_Timer);
    connect(wagList, &QListWidget::itemClicked, this, &frmLoose::Timer1_Timer);
    // A press with any button passes the line now selected on to the main list.
    connect(locList, &QListWidget::itemPressed, this, [this] { listMouseDown(true, Qt::LeftButton, {}); });
    connect(wagList, &QListWidget::itemPressed, this, [this] { listMouseDown(false, Qt::LeftButton, {}); });
    // Filters keys typed into the route box; see eventFilter.
    Combo1->installEventFilter(this);
    connect(Timer1, &QTimer::timeout, this, &frmLoose::Timer1_Timer);
}

void frmLoose::loadWindow()
{
    // 1. The stored place (twips), checked against the screens.
    std::optional<QPoint> stored;
    const std::optional<int> left = settingsStore().integer(SettingKey::looseFormLeft);
    const std::optional<int> top = settingsStore().integer(SettingKey::looseFormTop);
    // A stored place is used only when both left and top are stored; otherwise placeWindow gets
    // none.
    if (left && top)
        stored = QPoint(twipsToPixels(*left, this), twipsToPixels(*top, this));
    // Step 2: the place is set before anything slow is read, in the stored place if there is one,
    // relative to the main window otherwise.
    placeWindow(this, stored, m_mainWindow);

    // The wait cursor set here is taken off again at the end of this function, after the routes
    // and filters are in.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // 3. The unit lists, copied in the main lists' order.
    copyMainList(true);
    copyMainList(false);
    // 4. The engine list shows first; the button names the other one.
    Command1->setIcon(treeIcon(LooseEditor::WagonIcon));
    Command1->setText(tr8(kWagons));
    // 5. The routes.
    QStringList routes = m_hooks.readRoutes ? m_hooks.readRoutes() : QStringList();
    std::sort(routes.begin(), routes.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    Combo1->addItems(routes);
    Combo1->setCurrentIndex(-1);
    // 6, 7. The filters as stored; not set means "All".
    for (const bool engines : {true, false}) {
        const std::optional<QString> stored =
            settingsStore().value(engines ? SettingKey::engineFilter : SettingKey::wagonFilter);
        // A stored value that matches no item of its menu is still used as the filter, but leaves
        // every item of that menu unchecked.
        const QString value = stored ? stored->trimmed() : QStringLiteral("All");
        (engines ? m_state.paths.engineFilter : m_state.paths.wagonFilter) = value;
        for (const FilterItem& f : kFilterItems)
            if (f.engines == engines)
                menuItem(QString::fromLatin1(f.name))->setChecked(value == QLatin1String(f.value));
    }
    QApplication::restoreOverrideCursor();
    // Only the first tab of pictures can be opened until a loose consist is shown.
    setTabsAvailable(true);
    Timer1->start();
}

QAction* frmLoose::menuItem(const QString& name) const
{
    return m_menuItems.value(name);
}

void frmLoose::closeEvent(QCloseEvent* event)
{
    // On the second, deferred pass m_closing is already set, so the place, stored before the
    // window was hidden, is not written again.
    if (!m_closing)
        storePlace();
    // A close arriving while work runs only hides the window and is refused; endWork sends the
    // close again once the work has returned.
    if (m_busy > 0) {
        // The work running inside a handler of this window stops at its next step; the
        // window closes after it.
        m_closing = true;
        hide();
        event->ignore();
        return;
    }
    m_closing = true;
    // The scratch files go; the activity and its backup stay.
    m_editor->unload();
    event->accept();
}

void frmLoose::storePlace()
{
    // A minimized window's place is not stored; the previous stored place stays.
    if (!isMinimized()) {
        const QPoint place = pos();
        const int left = pixelsToTwips(place.x(), this);
        const int top = pixelsToTwips(place.y(), this);
        settingsStore().setInteger(SettingKey::looseFormLeft, left);
        settingsStore().setInteger(SettingKey::looseFormTop, top);
        // The running program's copy too, so it agrees with the store.
        m_state.settings.setInteger(Setting::looseFormLeft, left);
        m_state.settings.setInteger(Setting::looseFormTop, top);
    }
}

void frmLoose::changeEvent(QEvent* event)
{
    // A font change can make texts wider or taller, so the controls are fitted again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        fitTexts();
    QWidget::changeEvent(event);
}

void frmLoose::fitTexts()
{
    // fit only grows a control, never shrinks it; a right-aligned label grows to the left: a right
    // edge at 175 with a width of 76 needing 90 gives left 176-90 = 86.
    auto fit = [](QWidget* widget, QSize need, bool growLeft) {
        const QRect place = widget->geometry();
        const int width = qMax(place.width(), need.width());
        const int height = qMax(place.height(), need.height());
        if (width == place.width() && height == place.height())
            return;
        const int left = growLeft ? place.right() + 1 - width : place.left();
        widget->setGeometry(qMax(0, left), place.top(), width, height);
    };
    for (QLabel* label : findChildren<QLabel*>()) {
        // Only single-line labels placed directly on the window are fitted; the word-wrapped
        // instruction lines are sized by Frame1's layout instead.
        if (label->text().isEmpty() || label->wordWrap() || label->parentWidget() != this)
            continue;
        fit(label, label->sizeHint(), label->alignment() & Qt::AlignRight);
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->parentWidget() != this)
            continue;
        const QFontMetrics metrics(button->font());
        // The & is not drawn, so it is left out of the width; the icon adds its width plus 4 and
        // the text has 8 pixels of room.
        const QString text = QString(button->text()).remove(u'&');
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        fit(button, QSize(metrics.horizontalAdvance(text) + iconWidth + 8, metrics.height() + 4), false);
    }
    fit(Frame1, Frame1->sizeHint(), false);
    FittedText::giveLabelsTheirLineHeight(this);
}

QPushButton* frmLoose::mnemonicButton(const QKeyEvent* key) const
{
    if (!(key->modifiers() & Qt::AltModifier) || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
        return nullptr;
    const QChar letter = QChar(u'a' + (key->key() - Qt::Key_A));
    // Alt plus the letter after the first & picks a visible, enabled button: Alt+X for "E&xit";
    // Command1's letter follows its text, Alt+W or Alt+E.
    for (QPushButton* button : {Command2, Command1, Command6, Command5}) {
        const QString text = button->text();
        const qsizetype amp = text.indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size() && text[amp + 1].toLower() == letter && button->isVisible() &&
            button->isEnabled())
            return button;
    }
    return nullptr;
}

bool frmLoose::event(QEvent* event)
{
    // The window's own Alt letters come before the main window's menus (the main
    // window's "&Consists" menu shares Alt+C with "&Cancel").
    if (event->type() == QEvent::ShortcutOverride && mnemonicButton(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void frmLoose::keyPressEvent(QKeyEvent* event)
{
    // Escape always closes, whatever has focus; Command5 carries the same key as its shortcut.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (QPushButton* button = mnemonicButton(event)) {
        // Focus moves to the button first, as a click with the mouse would do.
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmLoose::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo1 && event->type() == QEvent::KeyPress) {
        // Nothing can be typed into the route box: a letter or an arrow would pick a
        // route and start a search. Alt letters, Tab and Esc still do their work.
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Alt combinations, Tab, Backtab and Escape reach the route box; every other key is
        // swallowed.
        const bool passes = (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Tab ||
                            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape;
        if (!passes)
            return true;
    }
    // Both branches take the right press whole, so the list or tree under the mouse selects
    // nothing.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((watched == locList->viewport() || watched == wagList->viewport()) &&
            mouse->button() == Qt::RightButton) {
            // The filter popup; the list is copied again afterwards, so the press
            // selects nothing.
            listMouseDown(watched == locList->viewport(), mouse->button(), mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == TreeView->viewport() && mouse->button() == Qt::RightButton) {
            // The popup acts on the node under the mouse; the press selects nothing, so
            // the unit a Replace would take stays the one chosen with a click.
            TreeView_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Lists ----

void frmLoose::copyMainList(bool engines)
{
    // With no main list given, the copy stays empty.
    QListWidget* main = engines ? m_hooks.mainLocList : m_hooks.mainWagList;
    QListWidget* list = engines ? locList : wagList;
    list->clear();
    if (!main)
        return;
    // Same lines in the same order (each with its catalogue entry): an index here names
    // the same unit there.
    for (int row = 0; row < main->count(); ++row) {
        const QListWidgetItem* source = main->item(row);
        auto* copy = new QListWidgetItem(source->text());
        // A line with no unit entry is copied as text only; replaceReady then refuses it as the
        // new unit.
        if (const std::optional<UnitRef> unit = unitOfItem(source))
            setUnitOfItem(copy, *unit);
        list->addItem(copy);
    }
}

void frmLoose::Command1_Click()
{
    // The button always names and pictures the list that is hidden: while engines show it reads
    // "&Wagons".
    m_showingEngines = !m_showingEngines;
    Command1->setIcon(treeIcon(m_showingEngines ? LooseEditor::WagonIcon : LooseEditor::EngineIcon));
    Command1->setText(tr8(m_showingEngines ? kWagons : kEngines));
    locList->setVisible(m_showingEngines);
    wagList->setVisible(!m_showingEngines);
}

void frmLoose::checkFilterItem(const QString& name)
{
    // Works out which menu the name belongs to, then checks that item and unchecks the rest of the
    // same menu; a name from neither menu unchecks every wagon item.
    const bool engines = std::any_of(std::begin(kFilterItems), std::end(kFilterItems), [&name](const FilterItem& f) {
        return f.engines && name == QLatin1String(f.name);
    });
    for (const FilterItem& f : kFilterItems)
        if (f.engines == engines)
            menuItem(QString::fromLatin1(f.name))->setChecked(name == QLatin1String(f.name));
}

void frmLoose::filterItem_Click(const QString& name)
{
    // A name with no menu item is ignored, so the main window is never sent an unknown filter.
    if (!menuItem(name))
        return;
    checkFilterItem(name);
    // The main window's own item: its check, the filter, its list and the stored value.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The main window's handler checks its own item, filters and stores the value; the copy here
    // is refreshed afterwards by listMouseDown.
    if (m_hooks.mainFilterItem)
        m_hooks.mainFilterItem(name);
    QApplication::restoreOverrideCursor();
}

void frmLoose::listMouseDown(bool engines, Qt::MouseButton button, const QPoint& globalPos)
{
    QListWidget* list = engines ? locList : wagList;
    if (button == Qt::RightButton) {
        QAction* chosen = nullptr;
        {
            // The popup runs as work with no text, so a close while it is open only marks the
            // window for closing.
            Work popup(this, "");
            chosen = m_popup(engines ? mnuEngines : mnuWagons, globalPos);
        }
        // The window closed while the popup was open and is about to go, so neither the filter nor
        // the list is touched.
        if (m_closing)
            return;
        // A choice the menu already ran is checked by now, so only an unchecked one is run here,
        // and it is not run twice.
        if (chosen && !chosen->isChecked())
            chosen->trigger(); // a runner that only returns its choice still runs the item
        QApplication::setOverrideCursor(Qt::WaitCursor);
        copyMainList(engines); // also when the popup closed without a choice
        QApplication::restoreOverrideCursor();
        // The copy may hold other lines: no old row number names the same unit again,
        // so nothing is selected here and nothing is passed to the main list.
        list->setCurrentRow(-1);
        return;
    }
    forwardSelection(engines);
}

void frmLoose::forwardSelection(bool engines)
{
    QListWidget* list = engines ? locList : wagList;
    QListWidget* main = engines ? m_hooks.mainLocList : m_hooks.mainWagList;
    // The row here names the same unit in the main list because copyMainList keeps its order; a
    // row past the main list's end is not passed on.
    const int row = list->currentRow();
    if (row < 0 || !main || row >= main->count())
        return;
    if (m_hooks.selectMainLine)
        m_hooks.selectMainLine(engines, row);
}

void frmLoose::Timer1_Timer()
{
    // Hides the length warning and its icon, and nothing else.
    imgErrors->hide();
    Label8->hide();
}

void frmLoose::Command3_Click()
{
    Frame1->show();
    Frame1->raise();
}

void frmLoose::Command4_Click()
{
    Frame1->hide();
}

void frmLoose::Command5_Click()
{
    close();
}

// ---- Length ----

void frmLoose::setLength(float metres)
{
    // Kept as a number so each replacement can adjust the length without reading the labels back.
    m_length = metres;
    lblLenght->setText(LooseText::metresText(metres));
    lblFeet->setText(LooseText::feetText(metres));
}

// ---- Activities ----

void frmLoose::Combo1_Click()
{
    // While work runs a route pick is ignored, as are the window's other buttons.
    if (m_busy > 0 || m_closing)
        return;
    // Repainting now shows the new route in the box before the slow search begins.
    Combo1->repaint();
    ListView1->clear();
    TreeView->clear();
    // Raising the generation tells a replace still in progress that its tree nodes are gone.
    ++m_treeGeneration;
    SearchActsForLoose();
}

void frmLoose::SearchActsForLoose()
{
    // With no MSTS path set nothing is searched and both lists stay cleared.
    const QString msts = m_state.paths.mstsPath;
    if (msts.isEmpty())
        return;
    if (!RouteScan::checkRoutesFolder(msts))
        return; // its message said why
    Work work(this, kSearching);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A route that can't be found gives an empty path, and the activities folder is then empty
    // too.
    const QString routePath = m_hooks.routePathOf ? m_hooks.routePathOf(Combo1->currentText()) : QString();
    const MstsPath::Resolved activities =
        routePath.isEmpty() ? MstsPath::Resolved() : MstsPath::resolve(routePath, QStringLiteral("ACTIVITIES"));
    m_activitiesFolder = activities.found() ? activities.path : QString();
    const QVector<LooseEditor::ActivityLine> found = m_editor->searchActsForLoose(m_activitiesFolder);
    for (const LooseEditor::ActivityLine& line : found) {
        auto* item = new QListWidgetItem(line.line);
        item->setData(kFileRole, line.fileName); // the file itself, never read back from the line
        ListView1->addItem(item);
    }
    QApplication::restoreOverrideCursor();
}

void frmLoose::clearPictures()
{
    // Clearing also takes off the frame that marks the chosen unit's position.
    for (int position = 1; position <= 60; ++position) {
        Picture1[position]->clear();
        Picture1[position]->setFrameShape(QFrame::NoFrame);
    }
}

void frmLoose::setTabsAvailable(bool firstOnly)
{
    // Tab 0 is never switched off; true switches off tabs 1 to 9, false switches them all on.
    for (int t = 1; t < 10; ++t)
        SSTab1->setTabEnabled(t, !firstOnly);
}

void frmLoose::showPicture(int position, const QString& path, bool placeholder)
{
    // Positions outside 1 to 60 are ignored.
    if (position < 1 || position > 60)
        return;
    QLabel* box = Picture1[position];
    box->clear();
    QImage image;
    if (!path.isEmpty()) {
        // At most kPictureCap bytes are read; a failed read or undecodable data leaves the box
        // empty, or with the placeholder when one is asked for.
        const FileSnapshot read = snapshotUserFile(path, kPictureCap);
        if (read.ok)
            image = QImage::fromData(read.bytes);
    }
    if (!image.isNull())
        box->setPixmap(QPixmap::fromImage(image));
    else if (placeholder)
        box->setPixmap(placeholderPicture());
}

bool frmLoose::pictureShown(int position) const
{
    // True when the box at the position holds any pixmap, the placeholder included.
    return position >= 1 && position <= 60 && !Picture1[position]->pixmap().isNull();
}

bool frmLoose::pictureMarked(int position) const
{
    // The boxed frame is the mark TreeView_Click sets on the chosen unit's position.
    return position >= 1 && position <= 60 && Picture1[position]->frameShape() == QFrame::Box;
}

void frmLoose::buildTree(const QVector<LooseEditor::Node>& nodes)
{
    // The generation goes up each time the tree is rebuilt, so node pointers kept from before are
    // known to be stale.
    TreeView->clear();
    ++m_treeGeneration;
    // Built apart from the view and handed over whole: thousands of units stay quick.
    QList<QTreeWidgetItem*> roots;
    QHash<QString, QTreeWidgetItem*> byKey;
    QTreeWidgetItem* last = nullptr;
    for (const LooseEditor::Node& node : nodes) {
        auto* item = new QTreeWidgetItem(QStringList(node.text));
        item->setIcon(0, treeIcon(node.icon));
        item->setData(0, kKeyRole, node.key);
        item->setData(0, kIndexRole, node.index);
        item->setData(0, kIconRole, node.icon);
        byKey.insert(node.key, item);
        // Parents must come before their children: a node whose parent key is empty or not yet
        // seen becomes a top-level item, and with duplicate keys children join the latest one.
        if (QTreeWidgetItem* owner = byKey.value(node.parentKey); owner && !node.parentKey.isEmpty())
            owner->addChild(item);
        else
            roots.append(item);
        last = item;
    }
    TreeView->addTopLevelItems(roots);
    TreeView->expandAll();
    // The last node added is scrolled into view.
    if (last)
        TreeView->scrollToItem(last);
}

QTreeWidgetItem* frmLoose::nodeByKey(const QString& key) const
{
    // Walks every node in tree order and returns the first with the key; nullptr when none has it.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
    return nullptr;
}

int frmLoose::nodeIcon(const QTreeWidgetItem* item) const
{
    // 0 for a null item, and for an item added without an icon.
    return item ? item->data(0, kIconRole).toInt() : 0;
}

QString frmLoose::nodeKey(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

void frmLoose::ListView1_Click()
{
    const QListWidgetItem* item = ListView1->currentItem();
    // Does nothing with no item current, during work, or when closing.
    if (!item || m_busy > 0 || m_closing)
        return;
    Work work(this, kOpening);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tree stays hidden while it is read and rebuilt; it shows again only when the activity
    // opens fully.
    TreeView->hide();
    TreeView->clear();
    ++m_treeGeneration;
    clearPictures();
    setTabsAvailable(true);
    const QString line = item->text();
    const LooseEditor::OpenResult opened =
        m_editor->openActivity(m_activitiesFolder, item->data(kFileRole).toString(), line);
    buildTree(opened.nodes);
    m_shownLabel.clear();
    // For a missing or stopped activity the tree stays hidden, the editing label keeps its old
    // text, and no message is shown.
    if (opened.outcome == LooseEditor::OpenOutcome::Missing || opened.outcome == LooseEditor::OpenOutcome::Stopped) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // The label takes the line from its "-->" onward: "a.act --> Night freight" shows "Now
    // editing:    --> Night freight"; with no arrow only the prefix shows.
    const qsizetype arrow = line.indexOf(QStringLiteral("-->"));
    Label9->setText(tr8(kNowEditing) + (arrow >= 0 ? line.mid(arrow) : QString()));
    // Any outcome other than Opened shows the error and leaves the tree hidden.
    if (opened.outcome != LooseEditor::OpenOutcome::Opened) {
        QApplication::restoreOverrideCursor();
        showMessage(tr8(kOpenFailed) + opened.error, MessageIcon::Critical);
        return;
    }
    TreeView->show();
    // The first root is selected so the tree has a current node from the start.
    TreeView->setCurrentItem(TreeView->topLevelItem(0));
    QApplication::restoreOverrideCursor();
}

void frmLoose::TreeView_Click()
{
    QTreeWidgetItem* item = TreeView->currentItem();
    if (!item)
        return;
    clearPictures();
    LooseEditor::Click click;
    click.text = item->text(0);
    QTreeWidgetItem* parent = item->parent();
    // The kind follows depth: a root at the top, a loose consist one level down, a unit anywhere
    // deeper, named by its parent's text.
    if (!parent) {
        click.kind = LooseEditor::NodeKind::Root;
    } else if (!parent->parent()) {
        click.kind = LooseEditor::NodeKind::LooseConsist;
        click.label = item->text(0);
    } else {
        click.kind = LooseEditor::NodeKind::Unit;
        click.label = parent->text(0);
    }
    if (parent)
        click.k = item->data(0, kIndexRole).toInt() - parent->data(0, kIndexRole).toInt();
    const LooseEditor::ClickOutcome outcome = m_editor->treeClicked(click);
    if (outcome.show)
        showLooseConsist(click.label);
    // A stop while the consist was being read leaves the boxes cleared, with no mark, tab or
    // status changes.
    if (outcome.stopped)
        return;
    if (outcome.markedPosition >= 1 && outcome.markedPosition <= 60)
        Picture1[outcome.markedPosition]->setFrameShape(QFrame::Box);
    if (outcome.tab)
        SSTab1->setCurrentIndex(*outcome.tab);
    if (outcome.status)
        statusPanel1->setText(*outcome.status);
}

void frmLoose::showLooseConsist(const QString& label)
{
    // Switching tabs off moves the tab control off them; the tab shown stays when it
    // comes back on.
    const int shownTab = SSTab1->currentIndex();
    clearPictures();
    setTabsAvailable(true);
    // If the editor doesn't find the label, every box stays clear and only the first tab stays on.
    const LooseEditor::Shown shown = m_editor->showLooseConsist(label);
    if (!shown.found)
        return;
    m_shownLabel = label;
    for (const int tab : shown.availableTabs)
        SSTab1->setTabEnabled(tab, true);
    // The tab in view before is kept when it is still on; otherwise the tab control stays where
    // switching tabs off moved it.
    if (SSTab1->isTabEnabled(shownTab))
        SSTab1->setCurrentIndex(shownTab);
    for (const LooseEditor::Picture& picture : shown.pictures)
        showPicture(picture.position, picture.path, true);
    if (shown.length)
        setLength(*shown.length);
}

void frmLoose::TreeView_MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    // Only a right press opens the replace popup.
    if (button != Qt::RightButton)
        return;
    // Its command works on the node it was opened on; off the nodes, on the selected one.
    QTreeWidgetItem* under = TreeView->itemAt(TreeView->viewport()->mapFromGlobal(globalPos));
    const QString key = under ? nodeKey(under) : QString();
    QAction* chosen = nullptr;
    {
        Work popup(this, "");
        chosen = m_popup(mnuReplace, globalPos);
    }
    // A closed popup with no choice, or a window closed meanwhile, does nothing.
    if (!chosen || m_closing)
        return;
    // The key is set only while the chosen item runs, so mnuRep_Click works on the node under the
    // mouse, and it is cleared straight after.
    m_popupNodeKey = key;
    chosen->trigger();
    m_popupNodeKey.clear();
}

// ---- Replacing ----

bool frmLoose::replaceReady(const QTreeWidgetItem* node, bool chosenByClick)
{
    // Nothing can be replaced until an activity is open and its tree holds nodes.
    if (TreeView->topLevelItemCount() == 0 || !m_editor->isOpen()) {
        showMessage(tr8(kOpenActivityFirst), MessageIcon::Information);
        return false;
    }
    // A unit node has a parent, has no "LOOSE CONSIST" in its text and has a key with an
    // underscore; a click replace also needs the editor to hold a current unit.
    if ((chosenByClick && m_editor->currentUnit().isEmpty()) || !node || !node->parent() ||
        node->text(0).contains(QStringLiteral("LOOSE CONSIST")) || !nodeKey(node).contains(u'_')) {
        showMessage(tr8(kChooseUnitFirst), MessageIcon::Information);
        return false;
    }
    // The new unit comes from whichever list is showing, and must be a line that carries a unit
    // entry.
    const QListWidget* list = m_showingEngines ? locList : wagList;
    if (!unitOfItem(list->currentItem())) {
        showMessage(QString(tr8(kChooseNewUnitFirst)).arg(m_showingEngines ? QStringLiteral("engines")
                                                                            : QStringLiteral("wagons")),
                    MessageIcon::Information);
        return false;
    }
    return true;
}

bool frmLoose::Command2_Click()
{
    // Returns true only when the activity was changed and the node updated.
    if (m_busy > 0 || m_closing || !replaceReady(TreeView->currentItem(), true))
        return false;
    QListWidget* list = m_showingEngines ? locList : wagList;
    const std::optional<UnitRef> unit = unitOfItem(list->currentItem());
    QTreeWidgetItem* node = TreeView->currentItem();

    LooseEditor::ReplaceRequest request;
    request.nodeKey = nodeKey(node);
    request.nodeText = node->text(0);
    request.newFileName = unit->fileName;
    request.newTableIndex = unit->tableIndex;
    request.newIsEngine = m_showingEngines;
    LooseEditor::ReplaceAllResult result;
    {
        Work work(this, kReplacing);
        // The guard ends before the results are read, so a deferred close can run only once
        // control is back in the event loop.
        result = m_editor->replaceAll({request});
    }
    if (result.outcome == LooseEditor::ReplaceResult::Nothing || result.outcome == LooseEditor::ReplaceResult::Stopped)
        return false;
    if (result.outcome == LooseEditor::ReplaceResult::Failed) {
        showMessage(tr8(result.activityIntact ? kReplaceFailed : kReplaceUndoneFailed) + result.error,
                    MessageIcon::Critical);
        // After a failure the activity is read again if the editor can't tell what it now holds.
        if (result.reopenNeeded)
            ListView1_Click(); // what the activity holds now is not known: read it again
        return false;
    }
    // The window follows only once the activity holds the new unit.
    const LooseEditor::ReplaceResult& replaced = result.units.first();
    if (replaced.lengthExceeded) {
        imgErrors->show();
        Label8->show();
    }
    // Example: 100.50 metres less 14.20 for the old unit plus 16.75 for the new one gives 103.05.
    setLength(round2(m_length - float(replaced.oldMetres) + float(replaced.newMetres)));
    node->setText(0, replaced.nodeText);
    node->setIcon(0, treeIcon(replaced.icon));
    node->setData(0, kIconRole, replaced.icon);
    // A picture is redrawn only for a non-negative row, and without a placeholder when its file
    // can't be read.
    if (replaced.row >= 0)
        showPicture(replaced.position, replaced.picturePath, false);
    return true;
}

void frmLoose::mnuRep_Click()
{
    // Needs a built tree, and does nothing during work or when closing.
    if (m_busy > 0 || m_closing || TreeView->topLevelItemCount() == 0)
        return;
    // Each node's unit is the node itself: no unit need have been chosen with a click.
    QTreeWidgetItem* opened = m_popupNodeKey.isEmpty() ? nullptr : nodeByKey(m_popupNodeKey);
    const QTreeWidgetItem* target = opened ? opened : TreeView->currentItem();
    if (!target || !replaceReady(target, false))
        return;
    const QString text = target->text(0);
    QListWidget* list = m_showingEngines ? locList : wagList;
    const std::optional<UnitRef> unit = unitOfItem(list->currentItem());

    // Every node showing the same file name, in tree order: one action, so the activity
    // is written once and its backup holds it as it was before them all.
    QList<QTreeWidgetItem*> nodes;
    QVector<LooseEditor::ReplaceRequest> requests;
    // Matches by node text over the whole tree, so units in every loose consist of the activity
    // are replaced, not only the one in view.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        if ((*it)->text(0) != text || !nodeKey(*it).contains(u'_'))
            continue;
        LooseEditor::ReplaceRequest request;
        request.nodeKey = nodeKey(*it);
        request.nodeText = text;
        request.newFileName = unit->fileName;
        request.newTableIndex = unit->tableIndex;
        request.newIsEngine = m_showingEngines;
        requests.append(request);
        nodes.append(*it);
    }
    if (requests.isEmpty())
        return;
    // The generation is noted before the work, which lets the event loop run; a tree rebuilt
    // meanwhile has deleted the nodes collected above.
    const int generation = m_treeGeneration;
    LooseEditor::ReplaceAllResult result;
    {
        Work work(this, kReplacing);
        result = m_editor->replaceAll(requests);
    }
    if (result.outcome == LooseEditor::ReplaceResult::Nothing || result.outcome == LooseEditor::ReplaceResult::Stopped)
        return;
    if (result.outcome == LooseEditor::ReplaceResult::Failed) {
        showMessage(tr8(result.activityIntact ? kReplaceFailed : kReplaceUndoneFailed) + result.error,
                    MessageIcon::Critical);
        if (result.reopenNeeded)
            ListView1_Click();
        return;
    }
    if (m_treeGeneration != generation)
        return; // the tree was built again meanwhile
    float length = m_length;
    bool exceeded = false;
    // Results pair with nodes by their order; any extra in either list is left out.
    for (int i = 0; i < result.units.size() && i < nodes.size(); ++i) {
        const LooseEditor::ReplaceResult& replaced = result.units[i];
        QTreeWidgetItem* node = nodes[i];
        exceeded = exceeded || replaced.lengthExceeded;
        length = round2(length - float(replaced.oldMetres) + float(replaced.newMetres));
        node->setText(0, replaced.nodeText);
        node->setIcon(0, treeIcon(replaced.icon));
        node->setData(0, kIconRole, replaced.icon);
        // Pictures show the loose consist on view only.
        if (replaced.row >= 0 && m_shownLabel == node->parent()->text(0))
            showPicture(replaced.position, replaced.picturePath, false);
    }
    // One unit over the length is enough to show the warning.
    if (exceeded) {
        imgErrors->show();
        Label8->show();
    }
    setLength(length);
    // The editor's current unit becomes the text the nodes showed before the replace, and the last
    // replaced node is made current.
    m_editor->setCurrentUnit(text);
    if (!nodes.isEmpty())
        TreeView->setCurrentItem(nodes.last());
}

void frmLoose::Command6_Click()
{
    // Cancel does nothing with an empty tree, during work, or when closing.
    if (m_busy > 0 || m_closing || TreeView->topLevelItemCount() == 0)
        return;
    // The editor's cancel runs without a Work guard, so no progress window or Stop is offered for
    // it.
    const LooseEditor::CancelResult result = m_editor->cancel();
    if (result.outcome == LooseEditor::CancelResult::Nothing)
        return;
    if (result.outcome == LooseEditor::CancelResult::Failed) {
        showMessage(tr8(kCancelFailed) + result.error, MessageIcon::Critical);
        return;
    }
    // Kept before reopening, since ListView1_Click clears the label of the consist on view.
    const QString shown = m_shownLabel;
    // The restored activity is read again through the activity still selected in the list.
    ListView1_Click();
    clearPictures();
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
    // No loose consist is shown, but the length is the one the activity holds again.
    if (!shown.isEmpty()) {
        // The restored length of the consist that was on view is shown, even though its pictures
        // stay cleared.
        if (const LooseEditor::Shown restored = m_editor->showLooseConsist(shown); restored.length)
            setLength(*restored.length);
    }
}
