/*
 * Runs the program's main window: menus, toolbar, the engine and wagon lists, the consist header
 * boxes, the counters and the status line. Controls are placed from a twips layout worked out for
 * the current height. Each command is handled here or by a function another subsystem registers
 * under a target name, through setCommand or the hook structs. Each change of handlers or hooks
 * re-enables the menu items and toolbar buttons that commandRoutes lists for each target. Long
 * work runs inside a BusyScope, which swallows input aimed at this window until the outermost
 * scope ends. Start-up goes through load and initProg; closing offers to save, stores the window's
 * place, releases the tables and closes the other windows.
 */
#include "shell/frmMain.h"

#include "common/AppState.h"
#include "common/Captions.h"
#include "common/ElidedLabel.h"
#include "common/FittedText.h"
#include "common/MstsPath.h"
#include "common/Numbers.h"
#include "common/OutsideProgram.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"
#include "common/TextSource.h"
#include "catalogue/UnitListGestures.h"
#include "catalogue/UnitListItemUi.h"
#include "consist/ConsistHeader.h"
#include "shell/HelpFileUi.h"
#include "shell/MainLists.h"
#include "shell/MainWindowState.h"
#include "shell/OutsideSetupUi.h"
#include "shell/ShellIconsUi.h"
#include "shell/frmDebug.h"
#include "shell/frmPath.h"
#include "shell/frmSplash.h"
#include "shell/frmWait.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QDir>

#include <algorithm>

namespace {

// ---- The window's own texts ----
const char* const kSelectEngine = "You must select an engine from the list.";
const char* const kSelectWagon = "You must select a wagon from the list.";
const char* const kEngineTitle = "Change engine parameters";
const char* const kWagonTitle = "Change wagon parameters";
const char* const kChooseEditor = "Please select \"Options\" from the menu and choose a text editor program.";
const char* const kEditorFailed = "An error ocurred while trying to open the editor!\r"
                                  "Please check if the given path is correct.";
const char* const kUpdating = "Updating information...";
const char* const kStartErrorsTip = "Startup errors have been detected! Right-click to delete errors file.";
// One style shared by both lists and the two typed header boxes.
const char* const kListStyle = "background-color: rgb(229, 241, 159);";
const QColor kStripGrey(64, 64, 64);
const QColor kPanelYellow(255, 255, 192);

// Where each window or operation of another subsystem is reached from.
struct CommandRoute {
    // The name given to runCommand and setCommand. menuItems are keys of m_menuItems and toolKeys
    // are keys of m_toolButtons; updateCommandStates enables or disables them together.
    const char* target;
    QStringList menuItems;
    QStringList toolKeys;
};

// Built once, on the first call, and shared. An empty list means the target has no item there:
// frmWagEdit has neither and is reached through showParameterEditor, and frmRand has only its
// toolbar button.
const QList<CommandRoute>& commandRoutes()
{
    static const QList<CommandRoute> routes = {
        {"frmLoadCon", {"mnuLoad"}, {"open"}},
        {"saveConsistFile", {"mnuSave"}, {"save"}},
        {"clearAll", {"mnuNew"}, {"new"}},
        {"reorderUnits", {"mnuRenumber"}, {"reorder"}},
        {"insMultiple", {"mnuAdd"}, {"multiple"}},
        {"pasteUnits", {"mnuInsert"}, {"paste"}},
        {"deleteUnits", {"mnuDelete"}, {"delete"}},
        {"frmEngEdit", {"mnuEditUnit"}, {}},
        {"frmWagEdit", {}, {}},
        {"frmLoose", {"mnuLoose"}, {"loose"}},
        {"frmDiag", {"mnuMissing"}, {"test"}},
        {"frmAct", {"mnuActivities"}, {"activity"}},
        {"frmUnicode", {"mnuUnicode"}, {}},
        {"frmPreview", {"mnuPreview"}, {}},
        {"TriDviewer", {"mnu3D"}, {"3dview"}},
        {"frmDesc", {"mnuPicture", "mnuShowPic"}, {}},
        {"searchForDependencies", {"mnuConsUse"}, {"dependencies"}},
        {"frmDep1", {"mnuActsUse"}, {"activitydependencies"}},
        {"frmAlias", {"mnuAliasing"}, {"alias"}},
        {"frmMaxVelocity", {"mnuMaxvel"}, {}},
        {"frmStats", {"mnuAllocated"}, {}},
        {"frmBigOnes", {"mnuBigones"}, {}},
        {"frmAbout", {"mnuAbout"}, {}},
        {"frmRand", {}, {"random"}},
    };
    return routes;
}

// One entry of the type filter. menuItem is the action's object name, value is what goes into the
// paths and the settings, and engines picks the locomotive or the wagon submenu. dropDownText maps
// a toolbar drop-down entry back to its item, and textId looks up the translated caption.
struct FilterItem {
    const char* menuItem;
    const char* value;
    bool engines;
    const char* dropDownText;
    const char* dropDownKey;
    int textId;
};

// Order matters: buildMenus pairs each entry by position with its captions array, so the two lists
// must keep the same nine entries in the same order.
const QList<FilterItem>& filterItems()
{
    static const QList<FilterItem> items = {
        {"mnuSteam", "Steam", true, "Steam", "steam", 519},
        {"mnuDiesel", "Diesel", true, "Diesel", "diesel", 520},
        {"mnuElectric", "Electric", true, "Electric", "electric", 521},
        {"mnuLocAI", "AI", true, "AI engines", "AIengines", 773},
        {"mnuLocAll", "All", true, "All engines", "allengines", 522},
        {"mnuFreight", "Freight", false, "Freight", "freight", 523},
        {"mnuCarriages", "Carriage", false, "Carriages", "carriages", 524},
        {"mnuTenders", "Tender", false, "Tenders", "tenders", 525},
        {"mnuWagAll", "All", false, "All wagons", "allwagons", 526},
    };
    return items;
}

// Fixed-pitch. The TypeWriter style hint lets Qt fall back to some monospace family when the named
// one is not installed.
QFont listFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(8.25);
    return font;
}

// A panel painted in one colour with a thin border (the strip's end panels and the
// yellow boxes behind the counters).
class Panel : public QWidget {
public:
    Panel(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // darker(130) divides the fill's brightness by 1.3 for the border. The rectangle is shrunk
        // by one pixel so the right and bottom lines fall inside the widget.
        QPainter p(this);
        p.fillRect(rect(), m_colour);
        p.setPen(m_colour.darker(130));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor m_colour;
};

// Stands where the strip will be until its widget replaces it: the two dark end
// panels and six empty slots.
class StripPlaceholder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto px = [this](int twips) { return twipsToPixels(twips, this); };
        p.fillRect(QRect(px(15), 0, px(975), px(1455)), kStripGrey);
        p.fillRect(QRect(px(9255), 0, px(975), px(1455)), kStripGrey);
        // Slot i starts 1380 twips after slot i-1 but is 1395 twips wide, so neighbours overlap by
        // 15 twips. For example, slot 1 starts at 975 + 1380 = 2355 twips.
        for (int i = 0; i < 6; ++i) {
            const int left = px(975 + 1380 * i);
            p.fillRect(QRect(left, 0, px(1395), px(285)), kStripGrey);
            p.fillRect(QRect(left, px(270), px(1395), px(705)), QColor(235, 235, 235));
            p.setPen(QColor(120, 120, 120));
            p.drawRect(QRect(left, px(270), px(1395) - 1, px(705) - 1));
            p.fillRect(QRect(left, px(960), px(1395), px(495)), kStripGrey);
        }
    }
};

// A line edit cuts every text to its maximum length, the program's own included, so the
// maximum of a header box is the limit asked for, or the length of its text when that is
// longer.
void fitTypingLimit(QLineEdit* box, int limit)
{
    // For example, a limit of 40 with a 55-character text gives 55, so the text is not cut; with a
    // 12-character text it gives 40.
    const int wanted = int(std::max<qsizetype>(limit, box->text().size()));
    // An unchanged maximum is left alone, so the cursor and the selection are not touched at all.
    if (box->maxLength() == wanted)
        return;
    // A new maximum puts the text in again, which moves the cursor to its end.
    const int cursor = box->cursorPosition();
    // selectionStart is -1 when nothing is selected, and then only the cursor position is
    // restored.
    const int selectionStart = box->selectionStart();
    const int selected = int(box->selectedText().size());
    box->setMaxLength(wanted);
    if (selectionStart < 0)
        box->setCursorPosition(cursor);
    else if (cursor == selectionStart)
        box->setSelection(selectionStart + selected, -selected);
    else
        box->setSelection(selectionStart, selected);
}

} // namespace

// ---- Long work ----
// While a scan or refresh runs the window keeps repainting, but no command starts.
class frmMain::BusyScope {
public:
    // m_busy counts nested scopes, and only the outermost one installs the application-wide
    // filter. The destructor removes the filter only when the count is back at zero, so nested
    // scopes keep input blocked throughout, for example refreshList inside mnuMSTSpath_Click.
    explicit BusyScope(frmMain& window) : m_window(window)
    {
        if (m_window.m_busy++ == 0)
            qApp->installEventFilter(&m_window);
        m_window.setBusyPointer(true);
    }
    ~BusyScope()
    {
        if (--m_window.m_busy == 0)
            qApp->removeEventFilter(&m_window);
        // The wait pointer stays while an outer scope is still open and goes with the last one.
        m_window.setBusyPointer(m_window.m_busy > 0);
    }

private:
    frmMain& m_window;
};

frmMain::frmMain(AppState& state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(uiText(748, programTitle()));
    setWindowIcon(ShellIcons::programIcon());
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                    Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint) &
                   ~Qt::WindowMaximizeButtonHint);

    // The setup hooks start as the shared OutsideSetup dialogs. Every caller checks a hook before
    // calling it.
    m_setup.defeditor = [this] { OutsideSetup::showDefeditor(m_state, this); };
    m_setup.sfvOption = [this] { OutsideSetup::showSFVOption(m_state, this); };
    m_setup.frmScrshots = [this] { OutsideSetup::showFrmScrshots(m_state, this); };
    m_setup.frm3DViewer = [this] { return OutsideSetup::showFrm3DViewer(m_state, this); };

    // Order matters: buildControls creates m_central, which buildToolbar uses as the toolbar's
    // parent. updateCommandStates and placeControls need the menu items, buttons and labels to
    // exist already.
    buildMenus();
    buildControls();
    buildToolbar();
    m_wait = new frmWait(this);
    m_wait->hide();

    // The width is fixed; only the height varies. Its minimum is the smallest allowed outer
    // height, converted to the central area's height.
    setFixedWidth(twipsToPixels(MainWindowState::kClientWidth, this));
    m_central->setMinimumHeight(
        twipsToPixels(MainWindowState::centralHeightFor(MainWindowState::kMinMainFormHeight), this));
    updateCommandStates();
    placeControls();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut); // F1 in any of the program's windows
    connect(help, &QShortcut::activated, this, [this] { mnuHelpFile_Click(); });
}

// No scope will end after the window is gone, so the application-wide filter a scope installed is
// taken off here.
frmMain::~frmMain()
{
    if (m_busy > 0)
        qApp->removeEventFilter(this);
}

// Each menu item comes through here, so it is registered in m_menuItems under its object name and
// its handler is skipped during long work. Qt toggles a checkable item before triggered fires, so
// a click that was skipped puts the check mark back.
QAction* frmMain::addItem(QMenu* menu, const QString& name, const QString& caption,
                          std::function<void()> handler)
{
    QAction* action = menu->addAction(captionText(caption));
    action->setObjectName(name);
    if (handler) {
        connect(action, &QAction::triggered, this, [this, handler, action] {
            if (!isBusy())
                handler();
            else if (action->isCheckable())
                action->setChecked(!action->isChecked()); // the command did not run
        });
    }
    m_menuItems.insert(name, action);
    return action;
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [bar](const char* name, int textId, const char* caption) {
        QMenu* m = bar->addMenu(captionText(uiText(textId, QString::fromLatin1(caption))));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // route turns a target name into a handler that goes through runCommand. Such an item does
    // something only once a handler or hook exists for its target.
    auto route = [this](const char* target) { return [this, target] { runCommand(QString::fromLatin1(target)); }; };

    QMenu* consists = menu("mnuConsists", 502, "&Consists");
    addItem(consists, QStringLiteral("mnuLoad"), uiText(503, u"&Load"), route("frmLoadCon"));
    addItem(consists, QStringLiteral("mnuSave"), uiText(504, u"&Save"), route("saveConsistFile"));
    addItem(consists, QStringLiteral("mnuNew"), uiText(505, u"&New"), route("clearAll"));
    consists->addSeparator()->setObjectName(QStringLiteral("mnuDummy1"));
    QAction* exit = addItem(consists, QStringLiteral("mnuExit"), uiText(506, u"&Exit"), [this] { close(); });
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // The hidden separator above the recent consists is registered under its name, so
    // showRecentConsists can show it together with the first recent name.
    QAction* dummy3 = consists->addSeparator();
    dummy3->setObjectName(QStringLiteral("mnuDummy3"));
    dummy3->setVisible(false);
    m_menuItems.insert(QStringLiteral("mnuDummy3"), dummy3);
    // Four hidden slots for recent consists. showRecentConsists fills their texts, and
    // mnuEmpty_Click(i) loads the file named by slot i, counted from 1.
    for (int i = 1; i <= 4; ++i) {
        QAction* item = addItem(consists, QStringLiteral("mnuEmpty%1").arg(i), QString(),
                                [this, i] { mnuEmpty_Click(i); });
        item->setVisible(false);
        m_recentItems.append(item);
    }

    QMenu* units = menu("mnuUnits", 507, "&Units");
    addItem(units, QStringLiteral("mnuRenumber"), uiText(508, u"&Renumber units"), route("reorderUnits"));
    addItem(units, QStringLiteral("mnuAdd"), uiText(509, u"&Add several of same type"), route("insMultiple"));
    units->addSeparator()->setObjectName(QStringLiteral("mnuDummy2"));
    addItem(units, QStringLiteral("mnuInsert"), uiText(510, u"&Insert selected"), route("pasteUnits"));
    addItem(units, QStringLiteral("mnuDelete"), uiText(511, u"&Delete selected"), route("deleteUnits"));

    QMenu* edit = menu("mnuEdit", 0, "&Edit");
    addItem(edit, QStringLiteral("mnuEditUnit"), QStringLiteral("&Edit this unit"), [this] { mnuEditUnit_Click(); });
    addItem(edit, QStringLiteral("mnuEditFile"), QStringLiteral("Edit eng/wag &file"), [this] { mnuEditFile_Click(); });
    addItem(edit, QStringLiteral("mnuLoose"), QStringLiteral("&Loose consists"), route("frmLoose"));

    QMenu* tests = menu("mnuTests", 0, "&Tests");
    addItem(tests, QStringLiteral("mnuMissing"), QStringLiteral("&Missing files"), route("frmDiag"));
    addItem(tests, QStringLiteral("mnuActivities"), QStringLiteral("&Activities"), route("frmAct"));
    addItem(tests, QStringLiteral("mnuUnicode"), QStringLiteral("&Check for non-Unicode files"), route("frmUnicode"));

    QMenu* view = menu("mnuView", 512, "&View");
    addItem(view, QStringLiteral("mnuPreview"), uiText(513, u"Preview consist"), route("frmPreview"));
    addItem(view, QStringLiteral("mnu3D"), uiText(514, u"&3D view"), route("TriDviewer"));
    addItem(view, QStringLiteral("mnuPicture"), uiText(515, u"&Picture & description"), [this] { mnuPicture_Click(); });
    addItem(view, QStringLiteral("mnuConsUse"), QStringLiteral("&Consists using..."), route("searchForDependencies"));
    addItem(view, QStringLiteral("mnuActsUse"), QStringLiteral("&Dependencies"), route("frmDep1"));
    QMenu* selType = view->addMenu(uiText(516, u"&Select type to view"));
    selType->setObjectName(QStringLiteral("mnuSelType"));
    QMenu* showLoc = selType->addMenu(uiText(517, u"Show &locomotive types"));
    showLoc->setObjectName(QStringLiteral("mnuShowLoc"));
    QMenu* showWag = selType->addMenu(uiText(518, u"Show &wagon types"));
    showWag->setObjectName(QStringLiteral("mnuShowWag"));
    static const char* const captions[] = {"&Steam", "&Diesel", "&Electric", "AI engines", "&All",
                                           "&Freight", "&Carriages", "&Tenders", "&All"};
    // c walks the captions array in step with filterItems, so both must hold the same number of
    // entries.
    int c = 0;
    for (const FilterItem& item : filterItems()) {
        const QString name = QString::fromLatin1(item.menuItem);
        QAction* action = addItem(item.engines ? showLoc : showWag, name, uiText(item.textId, QString::fromLatin1(captions[c++])),
                                  [this, name] { filterCommand(name); });
        action->setCheckable(true);
    }

    QMenu* misc = menu("mnuMisc", 0, "&Misc");
    addItem(misc, QStringLiteral("mnuAliasing"), QStringLiteral("&Aliasing"), route("frmAlias"));
    addItem(misc, QStringLiteral("mnuMaxvel"), QStringLiteral("&Maxvelocity editor"), route("frmMaxVelocity"));
    addItem(misc, QStringLiteral("mnuAllocated"), QStringLiteral("Allocated &space"), route("frmStats"));
    addItem(misc, QStringLiteral("mnuBigones"), QStringLiteral("&Big ones"), route("frmBigOnes"));

    QMenu* options = menu("mnuOptions", 527, "&Options");
    addItem(options, QStringLiteral("mnuMSTSpath"), uiText(528, u"&MSTS path"), [this] { mnuMSTSpath_Click(); });
    addItem(options, QStringLiteral("mnuEditor"), uiText(529, u"Select &editor"), [this] {
        if (m_setup.defeditor) m_setup.defeditor();
    });
    addItem(options, QStringLiteral("mnu3Dviewer"), uiText(530, u"Select &3D viewer"), [this] {
        // A viewer chosen now makes the 3D-view button usable at once (the light
        // edition never disables it).
        if (m_setup.frm3DViewer && m_setup.frm3DViewer() && !m_state.lightEdition)
            set3DViewButton(true, QStringLiteral("3D view"));
    });
    addItem(options, QStringLiteral("mnuScreenshots"), uiText(531, u"&Folder for screenshots"), [this] {
        if (m_setup.frmScrshots) m_setup.frmScrshots();
    });
    // Checkable: mnuShowPic_Click reads the state Qt has already toggled.
    QAction* showPic = addItem(options, QStringLiteral("mnuShowPic"), uiText(532, u"&Always show picture"),
                               [this] { mnuShowPic_Click(); });
    showPic->setCheckable(true);

    QMenu* help = menu("mnuHelp", 534, "&Help");
    addItem(help, QStringLiteral("mnuHelpFile"), uiText(535, u"&Help"), [this] { mnuHelpFile_Click(); });
    addItem(help, QStringLiteral("mnuAbout"), uiText(536, u"&About Vantorel"), route("frmAbout"));
}

void frmMain::buildToolbar()
{
    Toolbar1 = new QToolBar(m_central);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    const int icon = twipsToPixels(270, this);
    Toolbar1->setIconSize(QSize(icon, icon));
    Toolbar1->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; border: none; }"
                                           "QToolButton { padding: 1px; margin: 0px; }"));
    struct Button {
        const char* key;
        const char* tip;
        std::function<void()> action;
        int textId = 0; // 0: a button only the full edition has
    };
    auto route = [this](const char* target) { return [this, target] { runCommand(QString::fromLatin1(target)); }; };
    // A null key adds a separator. Entries without a text id look up their tip with 0.
    const QList<Button> buttons = {
        {"exit", "Exit program", [this] { close(); }, 537},
        {nullptr, nullptr, {}},
        {"new", "New consist", route("clearAll"), 538},
        {"open", "Open consist file", route("frmLoadCon"), 539},
        {"save", "Save consist file", route("saveConsistFile"), 540},
        {nullptr, nullptr, {}},
        {"test", "Searches for missing files", route("frmDiag")},
        {"activity", "Consists making part of activities", route("frmAct")},
        {"alias", "Create aliases for engines", route("frmAlias")},
        {nullptr, nullptr, {}},
        {"filter", "Filter for locomotives and wagons", {}, 541},
        {"reorder", "Number all units in a sequence", route("reorderUnits"), 542},
        {"paste", "Paste selected units (Ctrl-click image to select)", route("pasteUnits"), 543},
        {"delete", "Delete selected units (Shift-click to select)", route("deleteUnits"), 544},
        {"multiple", "Adds a number of the same unit", route("insMultiple"), 545},
        {"random", "Creates a random consist", route("frmRand"), 546},
        {nullptr, nullptr, {}},
        {"3dview", "3D view", route("TriDviewer"), 547},
        {"activitydependencies", "Shows units that are used by actvities", route("frmDep1")},
        {"dependencies", "Shows which consists include this unit", route("searchForDependencies")},
        {"loose", "Loose consist editor", route("frmLoose")},
    };
    for (const Button& b : buttons) {
        if (!b.key) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        // The filter button has no action of its own. It is a split button whose menu repeats
        // every FilterItem, and choosing an entry runs filterCommand for that item, which also
        // checks the matching menu item.
        if (key == QLatin1String("filter")) {
            auto* filter = new QToolButton(Toolbar1);
            auto* dropDown = new QMenu(filter);
            dropDown->setObjectName(QStringLiteral("filterDropDown"));
            for (const FilterItem& item : filterItems()) {
                QAction* entry = dropDown->addAction(uiText(item.textId, QString::fromLatin1(item.dropDownText)));
                entry->setData(QString::fromLatin1(item.dropDownKey));
                const QString text = QString::fromLatin1(item.dropDownText);
                // Matched by the entry's text, as the menu items are.
                connect(entry, &QAction::triggered, this, [this, text] {
                    if (isBusy())
                        return;
                    for (const FilterItem& f : filterItems())
                        if (text == QLatin1String(f.dropDownText))
                            filterCommand(QString::fromLatin1(f.menuItem));
                });
            }
            // This action belongs to the tool button rather than the toolbar. It is still stored
            // in m_toolButtons, so enabling and tool-tip code treat it like the other buttons.
            QAction* action = new QAction(ShellIcons::toolbarIcon(key), QString(), filter);
            action->setData(key);
            action->setToolTip(uiText(b.textId, QString::fromLatin1(b.tip)));
            action->setMenu(dropDown);
            filter->setDefaultAction(action);
            filter->setPopupMode(QToolButton::MenuButtonPopup);
            filter->setObjectName(key);
            Toolbar1->addWidget(filter);
            m_toolButtons.insert(key, action);
            continue;
        }
        QAction* action = Toolbar1->addAction(ShellIcons::toolbarIcon(key), QString());
        action->setData(key);
        action->setObjectName(key);
        action->setToolTip(uiText(b.textId, QString::fromLatin1(b.tip)));
        if (key == QLatin1String("3dview"))
            m_viewerToolTip = action->toolTip(); // the button's tip follows the viewer's state
        const auto handler = b.action;
        // The busy check sits inside the handler, so a click during long work is dropped, not
        // delayed.
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                handler();
        });
        m_toolButtons.insert(key, action);
    }
    // Lowered so the controls placed over the toolbar's row stay above it.
    Toolbar1->lower();
}

void frmMain::buildControls()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("frmMainClient"));
    // Mouse tracking lets the filter see moves over the empty central area, which put the normal
    // parameter pictures back (see eventFilter).
    m_central->setMouseTracking(true);
    m_central->installEventFilter(this);
    setCentralWidget(m_central);

    auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, m_central);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    cmdStartErrors = new QToolButton(m_central);
    cmdStartErrors->setObjectName(QStringLiteral("cmdStartErrors"));
    cmdStartErrors->setIcon(ShellIcons::startErrorsIcon());
    cmdStartErrors->setToolTip(uiText(549, QString::fromLatin1(kStartErrorsTip)));
    cmdStartErrors->setStyleSheet(QStringLiteral("QToolButton { background: rgb(192, 192, 192); }"));
    // Without a context menu, a right click reaches eventFilter, which deletes the start-up errors
    // file.
    cmdStartErrors->setContextMenuPolicy(Qt::NoContextMenu);
    cmdStartErrors->installEventFilter(this);
    cmdStartErrors->hide();
    connect(cmdStartErrors, &QToolButton::clicked, this, [this] {
        if (!isBusy())
            cmdStartErrors_Click();
    });

    Picture2 = label(QString(), "Picture2");
    Picture2->installEventFilter(this);
    Picture2->setCursor(Qt::PointingHandCursor);

    Command3 = new QPushButton(uiText(560, u"Preview"), m_central);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setStyleSheet(QStringLiteral("QPushButton { background: rgb(192, 192, 192); }"));
    connect(Command3, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("frmPreview")); });

    Label13 = label(uiText(771, u" Refreshing engine list... "), "Label13");
    Label14 = label(uiText(772, u" Refreshing wagon list... "), "Label14");
    for (QLabel* l : {Label13, Label14}) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(14.25);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: red; border: 1px solid black;"));
        l->adjustSize();
        l->hide(); // seen only while its list is hidden for a refresh
    }

    locList = new QListWidget(m_central);
    locList->setObjectName(QStringLiteral("locList"));
    wagList = new QListWidget(m_central);
    wagList->setObjectName(QStringLiteral("wagList"));
    for (QListWidget* list : {locList, wagList}) {
        list->setFont(listFont());
        list->setStyleSheet(QString::fromLatin1(kListStyle));
        // Each list keeps its lines sorted; fillList switches sorting off only while it adds
        // lines.
        list->setSortingEnabled(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        // The file name at the end of each line is meant to stay out of sight.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideNone);
        // Both the list and its viewport are watched: key presses arrive at the list and mouse
        // presses at the viewport, and listEvent handles both.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    // Clearing a list reports row -1. That, and any change during long work, is ignored, so
    // filling or emptying a list does not touch the status line or the picture window.
    connect(locList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !isBusy())
            locList_Click();
    });
    connect(wagList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !isBusy())
            wagList_Click();
    });
    // The double-click hook is told which list was clicked: true for engines, false for wagons.
    connect(locList, &QListWidget::itemDoubleClicked, this, [this] {
        if (!isBusy() && m_lists.doubleClick)
            m_lists.doubleClick(true);
    });
    connect(wagList, &QListWidget::itemDoubleClicked, this, [this] {
        if (!isBusy() && m_lists.doubleClick)
            m_lists.doubleClick(false);
    });

    // A placeholder that setStripWidgets replaces with the real strip, which keeps the name
    // stripArea.
    stripArea = new StripPlaceholder(m_central);
    stripArea->setObjectName(QStringLiteral("stripArea"));

    auto* shape4 = new Panel(kPanelYellow, m_central);
    shape4->setObjectName(QStringLiteral("Shape4"));
    auto* label12 = label(uiText(561, u"Installed units"), "Label12");
    // Reached later by its name, in placeControls and giveTextsRoom.
    Q_UNUSED(label12);

    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(6.75);
    Command1 = new QPushButton(uiText(750, u"R"), m_central);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(uiText(550, u"Refresh engines list"));
    Command2 = new QPushButton(uiText(750, u"R"), m_central);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(uiText(551, u"Refresh wagons list"));
    for (QPushButton* b : {Command1, Command2}) {
        b->setFont(small);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    }
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    Image1 = label(QString(), "Image1");
    Image3 = label(QString(), "Image3");
    Image2 = label(QString(), "Image2");
    Image4 = label(QString(), "Image4");
    // Images 1 and 2 are the normal pictures for engines and wagons; 3 and 4 are their hovered
    // versions, which eventFilter swaps in while the mouse is over them.
    for (QLabel* image : {Image1, Image2, Image3, Image4}) {
        image->setToolTip(QStringLiteral("Click to change parameters"));
        image->setMouseTracking(true);
        image->installEventFilter(this);
    }
    Image3->hide();
    Image4->hide();

    Label3 = label(QStringLiteral("0"), "Label3");
    Label3->setToolTip(QStringLiteral("Installed locomotives"));
    Label4 = label(QStringLiteral("0"), "Label4");
    Label4->setToolTip(QStringLiteral("Installed wagons"));
    QFont counterFont = font();
    counterFont.setPointSizeF(8.25);
    for (QLabel* l : {Label3, Label4}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFont(counterFont);
    }

    label(uiText(562, u"File name"), "Label5");
    label(uiText(563, u"Description"), "Label6");
    static const char* const tips[] = {"Enter the file name for this consist",
                                       "Enter the description for this consist (max. 40 characters)"};
    // Five boxes are made, but only the first two, the file name and the description, are shown
    // and typed in. setHeaderText also fills the three hidden ones.
    for (int i = 0; i < 5; ++i) {
        Text2[i] = new QLineEdit(m_central);
        Text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        if (i < 2) {
            // The limit is on typing: a longer text the program put in stays whole while
            // it is edited (setHeaderTypingLimit).
            Text2[i]->setMaxLength(ConsistHeader::kTypingLimit);
            Text2[i]->setFont(listFont());
            Text2[i]->setStyleSheet(QString::fromLatin1(kListStyle));
            Text2[i]->setToolTip(uiText(558 + i, QString::fromLatin1(tips[i])));
        } else {
            Text2[i]->hide();
        }
    }

    totalsArea = new Panel(kPanelYellow, m_central);
    totalsArea->setObjectName(QStringLiteral("totalsArea"));

    statusPanel1 = new ElidedLabel(this);
    statusPanel1->setObjectName(QStringLiteral("StatusBarPanel1"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(statusPanel1, 1);
    statusBar()->setSizeGripEnabled(false);
    // A desktop font with taller lines than the design's gets its line.
    statusBar()->setFixedHeight(std::max(twipsToPixels(MainWindowState::kStatusBarHeight, this),
                                         statusBar()->sizeHint().height()));
}

void frmMain::setHeaderText(int box, const QString& text)
{
    if (box < 0 || box >= 5)
        return;
    QLineEdit* edit = Text2[box];
    const bool typed = box < 2;
    // The maximum is raised before setText, so a longer text stays whole; fitTypingLimit then sets
    // it to the larger of the limit and the text's length. For example, a 60-character text with a
    // limit of 40 leaves the maximum at 60.
    if (typed && text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
    if (typed)
        fitTypingLimit(edit, ConsistHeader::kTypingLimit);
}

void frmMain::setHeaderTypingLimit(int box, int limit)
{
    // Only the two typed boxes take a limit; any other index is ignored.
    if (box >= 0 && box < 2)
        fitTypingLimit(Text2[box], limit);
}

void frmMain::placeControls()
{
    // The layout is worked out from the current outer height in twips, so the same call serves the
    // first placing and every resize.
    const auto layout = MainWindowState::layoutFor(outerHeightTwips());
    const auto px = [this](const QRect& twips) {
        return twipsRect(twips.left(), twips.top(), twips.width(), twips.height(), this);
    };
    for (const MainWindowState::Placed& placed : layout) {
        QWidget* widget = placed.name == QLatin1String("Toolbar1")
                              ? static_cast<QWidget*>(Toolbar1)
                              : m_central->findChild<QWidget*>(placed.name, Qt::FindDirectChildrenOnly);
        if (!widget)
            continue;
        QRect rect = px(placed.twips);
        // Labels whose names start with Label1, and Label5 and Label6, keep their design position
        // but take the size their text needs, never lower than the design's row.
        if (placed.name.startsWith(QLatin1String("Label1")) || placed.name == QLatin1String("Label5")
            || placed.name == QLatin1String("Label6")) {
            rect.setSize(widget->sizeHint().expandedTo(QSize(0, rect.height())));
        }
        widget->setGeometry(rect);
    }
    // Both run after the design rectangles are set, because they move those rectangles to fit
    // longer wordings and larger fonts.
    giveTextsRoom(layout);
    keepToolbarRowApart();
    // What lies on the toolbar stays above it; the labels behind the lists stay behind.
    for (QWidget* top : {static_cast<QWidget*>(cmdStartErrors), static_cast<QWidget*>(Picture2),
                         static_cast<QWidget*>(Command3)})
        top->raise();
    // The strip's rectangle reaches over the counters' panel and the totals box, which
    // stay above it.
    stripArea->lower();
    Label13->lower();
    Label14->lower();
    QWidget* label12 = m_central->findChild<QWidget*>(QStringLiteral("Label12"));
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2), label12,
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
                       static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2),
                       static_cast<QWidget*>(Image3), static_cast<QWidget*>(Image4)})
        w->raise();
    // The pictures are drawn for the sizes just placed, so each placing draws them again.
    Picture2->setPixmap(ShellIcons::logo(Picture2->size()));
    Image1->setPixmap(ShellIcons::parameterIcon(false, false, Image1->size()));
    Image3->setPixmap(ShellIcons::parameterIcon(false, true, Image3->size()));
    Image2->setPixmap(ShellIcons::parameterIcon(true, false, Image2->size()));
    Image4->setPixmap(ShellIcons::parameterIcon(true, true, Image4->size()));
}

void frmMain::keepToolbarRowApart()
{
    // A longer wording or a larger font widens the preview button into the free part
    // of the toolbar, never over its last button; what stands right of it moves along,
    // and the logo gives up width at the window's edge.
    const int gap = twipsToPixels(60, this);
    // For example, with a 60-twip gap (4 px at 96 dpi) and the toolbar ending at x = 300, a
    // preview button computed to start at 280 is moved to 304. The start-errors button must then
    // begin at least 4 px after the preview's right edge.
    const int toolbarEnd = Toolbar1->x() + Toolbar1->sizeHint().width();
    QRect preview = Command3->geometry();
    // A wider text grows the button to the left and keeps its right edge.
    if (const int wanted = Command3->sizeHint().width(); wanted > preview.width())
        preview.setLeft(preview.right() + 1 - wanted);
    if (preview.left() < toolbarEnd + gap)
        preview.moveLeft(toolbarEnd + gap);
    Command3->setGeometry(preview);
    int next = preview.right() + 1 + gap;
    if (cmdStartErrors->x() < next)
        cmdStartErrors->move(next, cmdStartErrors->y());
    next = std::max(next, cmdStartErrors->geometry().right() + 1 + gap);
    if (Picture2->x() < next) {
        QRect logo = Picture2->geometry();
        logo.moveLeft(next);
        // The logo keeps the gap from the window's right edge, and it gets narrower instead of
        // reaching past that edge.
        logo.setRight(std::min(logo.right(), m_central->width() - 1 - gap));
        Picture2->setGeometry(logo);
    }
}

void frmMain::giveTextsRoom(const QVector<MainWindowState::Placed>& layout)
{
    const auto px = [this, &layout](const char* name) {
        const QRect twips = MainWindowState::rectOf(layout, QLatin1String(name));
        return twipsRect(twips.left(), twips.top(), twips.width(), twips.height(), this);
    };
    const auto child = [this](const char* name) {
        return m_central->findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    };
    QRect panel = px("Shape4");
    // At least one pixel, even where 15 twips round down to nothing.
    const int inset = std::max(1, twipsToPixels(15, this));

    // The box's title stays on one line inside the box. A longer wording starts nearer
    // the box's left edge, then widens the box towards the strip's paging buttons (the
    // file name and description captions beside it move along, their boxes follow
    // below), then takes a smaller font; only what fits none of these wraps.
    if (QLabel* title = child("Label12")) {
        const QRect design = px("Label12");
        // The rightmost pixel the box may reach: 30 twips left of the strip's paging buttons.
        const int widest = twipsToPixels(MainWindowState::kPagingButtonsLeft - 30, this) - 1;
        const int nearEdge = panel.left() + 2 * inset;
        title->setWordWrap(false);
        title->setFont(m_central->font()); // the design font, whatever an earlier placing chose
        int line = FittedText::lineSize(title->fontMetrics(), title->text()).width();
        int left = design.left();
        const auto boxRightFor = [&] { return left + line + 2 * inset - 1; };
        // First step: the title starts near the box's left edge when its design position leaves
        // too little room.
        if (boxRightFor() > panel.right())
            left = nearEdge;
        // The font shrinks only when even the widest box cannot hold the line. The room is the
        // space between left and widest, less an inset on each side.
        if (boxRightFor() > widest) {
            const QSize room(widest - 2 * inset - left + 1, title->fontMetrics().height());
            title->setFont(FittedText::shrunkToFit(title->font(), title->text(), room, false));
            line = FittedText::lineSize(title->fontMetrics(), title->text()).width();
        }
        // For example, a title needing its box to end at 520 when the panel ends at 500 moves the
        // panel's right edge to 520 and shifts both captions 20 px to the right.
        if (const int right = std::min(widest, boxRightFor()); right > panel.right()) {
            const int shift = right - panel.right();
            panel.setRight(right);
            if (QWidget* box = m_central->findChild<QWidget*>(QStringLiteral("Shape4"), Qt::FindDirectChildrenOnly))
                box->setGeometry(panel);
            for (const char* name : {"Label5", "Label6"}) {
                if (QLabel* caption = child(name))
                    caption->move(caption->x() + shift, caption->y());
            }
        }
        if (boxRightFor() <= panel.right()) {
            title->setGeometry(QRect(QPoint(left, design.top()),
                                     QSize(line, std::max(design.height(), title->sizeHint().height()))));
        } else {
            // The wrapped title spans the panel's inner width and sits with its bottom above the
            // refresh buttons. It never starts above the panel's top inset.
            const int below = px("Command1").top() - inset;
            const int width = panel.right() - inset - nearEdge + 1;
            title->setWordWrap(true);
            const int height = title->heightForWidth(width);
            const int top = std::max(panel.top() + inset, std::min(design.top(), below - height));
            title->setGeometry(nearEdge, top, width, height);
        }
    }

    // The counters are right-aligned: a wider figure takes room up to the box's edge.
    for (QLabel* counter : {Label3, Label4}) {
        QRect rect = counter->geometry();
        const QSize hint = counter->sizeHint();
        if (hint.width() > rect.width())
            rect.setRight(std::max(rect.right(), std::min(panel.right() - inset, rect.left() + hint.width() - 1)));
        counter->setGeometry(rect);
    }

    // The captions of the file name and description boxes keep their font; a longer
    // wording moves the boxes' left edge, their right edge stays.
    int boxLeft = px("Text2_0").left();
    for (const char* name : {"Label5", "Label6"}) {
        if (QLabel* caption = child(name))
            boxLeft = std::max(boxLeft, caption->geometry().right() + 1 + twipsToPixels(30, this));
    }
    for (int i = 0; i < 2; ++i) {
        QRect box = Text2[i]->geometry();
        box.setLeft(boxLeft);
        Text2[i]->setGeometry(box);
    }
    FittedText::giveLabelsTheirLineHeight(m_central);
}

int frmMain::outerHeightTwips() const
{
    // Before the central widget exists its height counts as 0. The central height is turned back
    // into an outer height and clamped, so layout and stored position use the same figure.
    const int central = m_central ? m_central->height() : 0;
    return MainWindowState::clampHeight(
        MainWindowState::outerHeightFor(pixelsToTwips(central, this)));
}

// ---- Commands of other subsystems ----

QStringList frmMain::commandTargets()
{
    // The names other subsystems may register handlers for, in the order of the route table.
    QStringList targets;
    for (const CommandRoute& r : commandRoutes())
        targets.append(QString::fromLatin1(r.target));
    return targets;
}

void frmMain::setCommand(const QString& target, std::function<void()> action)
{
    // An empty function removes the target, which disables its menu items and buttons at once.
    if (action)
        m_commands.insert(target, std::move(action));
    else
        m_commands.remove(target);
    updateCommandStates();
}

bool frmMain::commandAvailable(const QString& target) const
{
    // Three targets are served by hooks rather than by the command map, so their availability
    // follows the hooks. For example, saveConsistFile is available only while setConsistHooks has
    // supplied a save function.
    if (target == QLatin1String("saveConsistFile"))
        return bool(m_consist.saveConsistFile);
    if (target == QLatin1String("clearAll"))
        return bool(m_consist.clearAll);
    if (target == QLatin1String("frmDesc"))
        return bool(m_picture.show);
    return m_commands.contains(target);
}

void frmMain::setConsistHooks(const ConsistHooks& hooks)
{
    // A new set of hooks changes what is available, so the enabling is worked out again.
    m_consist = hooks;
    updateCommandStates();
}

void frmMain::setPictureWindowHooks(const PictureWindowHooks& hooks)
{
    m_picture = hooks;
    updateCommandStates();
}

void frmMain::updateCommandStates()
{
    // A command this program does not have is disabled. Menu items carry no tool tip;
    // a toolbar button keeps its own.
    for (const CommandRoute& r : commandRoutes()) {
        const QString target = QString::fromLatin1(r.target);
        bool available = commandAvailable(target);
        for (const QString& name : r.menuItems) {
            if (QAction* item = m_menuItems.value(name))
                item->setEnabled(available);
        }
        for (const QString& key : r.toolKeys) {
            QAction* button = m_toolButtons.value(key);
            if (!button)
                continue;
            // The first tip a button had is kept in its baseTip property, so each pass starts
            // again from that wording.
            QString base = button->property("baseTip").toString();
            if (base.isEmpty()) {
                base = button->toolTip();
                button->setProperty("baseTip", base);
            }
            // The 3D-view button also needs a viewer to be installed (set3DViewButton), and it
            // shows the tip from that call instead of its stored one.
            if (key == QLatin1String("3dview")) {
                base = m_viewerToolTip;
                available = available && m_viewerInstalled;
                button->setEnabled(available);
                button->setToolTip(base);
                continue;
            }
            button->setEnabled(available);
            button->setToolTip(base);
        }
    }
    if (Command3) {
        const bool preview = commandAvailable(QStringLiteral("frmPreview"));
        Command3->setEnabled(preview);
        Command3->setToolTip(uiText(548, u"Previews the units currently being edited"));
    }
    // The parameter editors' pictures are there only where the program has the editors
    // (the light edition has none).
    if (Image1) {
        Image1->setVisible(parameterPictureAvailable(false));
        Image2->setVisible(parameterPictureAvailable(true));
        Image3->hide();
        Image4->hide();
    }
}

bool frmMain::parameterPictureAvailable(bool wagon) const
{
    return commandAvailable(wagon ? QStringLiteral("frmWagEdit") : QStringLiteral("frmEngEdit"));
}

void frmMain::runCommand(const QString& target)
{
    // The busy check comes first, so no command starts during long work, whichever path reached
    // this method.
    if (isBusy())
        return;
    if (target == QLatin1String("saveConsistFile")) {
        if (m_consist.saveConsistFile)
            m_consist.saveConsistFile();
        return;
    }
    if (target == QLatin1String("clearAll")) {
        if (m_consist.clearAll)
            m_consist.clearAll();
        return;
    }
    // A target that nobody registered does nothing.
    const auto it = m_commands.constFind(target);
    if (it != m_commands.constEnd())
        (*it)();
}

// ---- Start-up ----

bool frmMain::load(const CommandLine& commandLine, frmSplash* splash)
{
    m_splash = splash;
    m_commandLine = commandLine;

    // Settings first, then the window where it was left (a first start: the top-left
    // corner at the minimum height); a place off every screen counts as none.
    if (m_edition.placeWindow) {
        m_edition.placeWindow();
    } else {
        // A missing setting reads as 0 for the left, top and height. placeAt then raises the
        // height to the layout's minimum.
        const SettingsStore& settings = settingsStore();
        placeAt(settings.integer(SettingKey::mainFormLeft).value_or(0),
                settings.integer(SettingKey::mainFormTop).value_or(0),
                settings.integer(SettingKey::mainFormHeight).value_or(0));
    }

    m_state.debugMode = commandLine.debugMode;
    // A failed start-up returns false before the window counts as loaded or the start-errors
    // button is considered.
    if (!initProg())
        return false;
    m_loaded = true;
    // The start-errors button appears only when the report file exists at start-up.
    if (QFileInfo::exists(startErrorsPath()))
        cmdStartErrors->show();
    return true;
}

void frmMain::placeAt(int leftTwips, int topTwips, int heightTwips)
{
    const qreal dpi = logicalDpiY();
    const QPoint stored(twipsToPixels(leftTwips, dpi), twipsToPixels(topTwips, dpi));
    ensurePolished();
    // The menu bar and status bar heights are added to the central height the layout asks for,
    // which gives the window's outer height in pixels.
    const int chrome = menuBar()->sizeHint().height() + statusBar()->height();
    const auto outerPixels = [&](int twips) {
        return chrome + twipsToPixels(MainWindowState::centralHeightFor(MainWindowState::clampHeight(twips)), dpi);
    };
    // A place stored at a larger scale or on a larger screen may lie off this one, or
    // reach below its foot: the window comes whole onto the screen, never shorter than
    // the layout needs.
    const int height = std::min(outerPixels(heightTwips), fittingHeight(this, stored));
    // For example, a stored height taller than this screen's free room is cut to fittingHeight,
    // but even a short screen never makes the window shorter than the minimum layout.
    resize(width(), std::max(height, outerPixels(MainWindowState::kMinMainFormHeight)));
    placeWindow(this, stored, nullptr);
    placeControls();
}

bool frmMain::debugMode() const
{
    return m_state.debugMode;
}

bool frmMain::initProg()
{
    // The busy scope covers both the edition's own start-up and the shared one, so no command
    // starts before either returns.
    BusyScope busy(*this);
    if (m_edition.initProg)
        return m_edition.initProg(m_state, m_commandLine, *this);
    return StartUp::initProg(m_state, m_commandLine, *this);
}

frmDebug* frmMain::debugWindow()
{
    // Made on first use, with this window as parent, and then kept.
    if (!m_debug)
        m_debug = new frmDebug(this);
    return m_debug;
}

void frmMain::setBusyPointer(bool busy)
{
    // One hourglass at most, whoever asked for it; the input block stays with the
    // busy scope while a modal dialog shows the normal pointer.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

bool frmMain::showFrmPath()
{
    // The dialog takes this window as parent only once it is visible. The result is false only
    // when the dialog ends the program.
    frmPath dialog(m_state, true, isVisible() ? this : nullptr);
    return dialog.run() != frmPath::Outcome::EndProgram;
}

void frmMain::showDefeditor()
{
    // Like the forwarding methods below, this does nothing while its hook is unset.
    if (m_setup.defeditor)
        m_setup.defeditor();
}

void frmMain::showSFVOption()
{
    if (m_setup.sfvOption)
        m_setup.sfvOption();
}

void frmMain::showFrmScrshots()
{
    if (m_setup.frmScrshots)
        m_setup.frmScrshots();
}

void frmMain::set3DViewButton(bool enabled, const QString& toolTip)
{
    // Kept for updateCommandStates, which applies both the state and the tip to the 3D-view
    // button.
    m_viewerInstalled = enabled;
    m_viewerToolTip = toolTip;
    updateCommandStates();
}

void frmMain::readEngineFiles()
{
    if (m_catalogue.readEngineFiles)
        m_catalogue.readEngineFiles();
}

void frmMain::readWagonFiles()
{
    if (m_catalogue.readWagonFiles)
        m_catalogue.readWagonFiles();
}

void frmMain::emptyStripPictures()
{
    if (m_consist.emptyStripPictures)
        m_consist.emptyStripPictures();
}

void frmMain::checkEngineFilterItem(const QString& item)
{
    // The item named is checked and every other engine item is cleared; wagon items stay as they
    // are.
    for (const FilterItem& f : filterItems())
        if (f.engines)
            m_menuItems.value(QString::fromLatin1(f.menuItem))->setChecked(item == QLatin1String(f.menuItem));
}

void frmMain::checkWagonFilterItem(const QString& item)
{
    for (const FilterItem& f : filterItems())
        if (!f.engines)
            m_menuItems.value(QString::fromLatin1(f.menuItem))->setChecked(item == QLatin1String(f.menuItem));
}

void frmMain::setHelpFile(const QString& path)
{
    helpFile = path;
}

void frmMain::applyShowPicture(bool on)
{
    // setChecked does not emit triggered, so mnuShowPic_Click does not run and no setting is
    // written here.
    m_menuItems.value(QStringLiteral("mnuShowPic"))->setChecked(on);
    if (on && m_picture.show)
        m_picture.show();
}

void frmMain::resetSelection()
{
    if (m_consist.resetSelection)
        m_consist.resetSelection();
}

void frmMain::closeSplashAndDebug()
{
    if (m_splash)
        m_splash->close();
    if (m_debug)
        m_debug->close();
}

void frmMain::loadCommandLineConsist(const QString& consistFilePath)
{
    // The window is shown and pending events are processed first, so it is painted and sized
    // before the consist loads.
    show();
    QApplication::processEvents();
    if (m_consist.loadConsistFile)
        m_consist.loadConsistFile(consistFilePath);
}

// ---- Lists ----

void frmMain::fillList(QListWidget* list, const QStringList& lines, bool engines)
{
    // Each line carries its table entry: two units may share a file name.
    const UnitTable& table = engines ? m_state.engineTable : m_state.wagonTable;
    // One index per line, -1 where no table entry matches; such a line carries no file name.
    const QVector<int> indices = tableIndicesOfLines(table, lines, engines);
    list->setUpdatesEnabled(false);
    list->setSortingEnabled(false); // sorted once at the end, not at every line
    list->clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        UnitRef unit{engines ? UnitKind::Engine : UnitKind::Wagon, indices[i], {}};
        if (unit.tableIndex >= 0)
            unit.fileName = table.at(unit.tableIndex).fileName;
        list->addItem(makeUnitListItem(lines[i], unit));
    }
    list->setSortingEnabled(true);
    list->setUpdatesEnabled(true);
}

int frmMain::tableIndexOf(const QListWidgetItem* item)
{
    // The index stored in the item itself, or -1 for an item without a unit.
    const std::optional<UnitRef> unit = unitOfItem(item);
    return unit ? unit->tableIndex : -1;
}

int frmMain::unitIndexOf(const QListWidgetItem* item) const
{
    const std::optional<UnitRef> unit = unitOfItem(item);
    if (!unit)
        return -1;
    // Unlike tableIndexOf, this looks the item's unit up again in the current table through
    // tableIndexOfUnit.
    return tableIndexOfUnit(unit->kind == UnitKind::Engine ? m_state.engineTable : m_state.wagonTable, *unit);
}

bool frmMain::selectLineOfFile(QListWidget* list, const QString& fileName, const QString& folderPath)
{
    const UnitTable& table = list == locList ? m_state.engineTable : m_state.wagonTable;
    int first = -1;
    // File names compare without regard to case. With a folder given, the first line in that
    // folder wins; otherwise the first line with the name is used. The result is false when no
    // line has the name.
    for (int row = 0; row < list->count(); ++row) {
        const std::optional<UnitRef> unit = unitOfItem(list->item(row));
        if (!unit || unit->fileName.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        if (folderPath.isEmpty() || table.at(tableIndexOfUnit(table, *unit)).folderPath == folderPath) {
            first = row;
            break;
        }
        if (first < 0)
            first = row;
    }
    if (first < 0)
        return false;
    list->setCurrentRow(first);
    return true;
}

void frmMain::readEngFilter()
{
    // Without a catalogue hook the list is emptied and the counter shows 0.
    fillList(locList, m_catalogue.engineListLines ? m_catalogue.engineListLines() : QStringList(), true);
    Label3->setText(QString::number(locList->count()));
}

void frmMain::readWagFilter()
{
    fillList(wagList, m_catalogue.wagonListLines ? m_catalogue.wagonListLines() : QStringList(), false);
    Label4->setText(QString::number(wagList->count()));
}

void frmMain::filterCommand(const QString& menuItem)
{
    if (isBusy())
        return;
    const auto it = std::find_if(filterItems().begin(), filterItems().end(),
                                 [&menuItem](const FilterItem& f) { return menuItem == QLatin1String(f.menuItem); });
    if (it == filterItems().end())
        return;
    const QString value = QString::fromLatin1(it->value);
    // Busy during the refill, so row changes and clicks are ignored while lines are added.
    BusyScope busy(*this);
    if (it->engines) {
        // The state, the check mark and the list are updated before the choice is written to the
        // settings.
        m_state.paths.engineFilter = value;
        checkEngineFilterItem(menuItem);
        readEngFilter();
        settingsStore().setValue(SettingKey::engineFilter, value);
    } else {
        m_state.paths.wagonFilter = value;
        checkWagonFilterItem(menuItem);
        readWagFilter();
        settingsStore().setValue(SettingKey::wagonFilter, value);
    }
}

bool frmMain::offerToSaveChanges(bool keepMarkOnNo)
{
    // Without a consist editor there is nothing to lose.
    return !m_consist.offerToSaveChanges || m_consist.offerToSaveChanges(keepMarkOnNo);
}

bool frmMain::refreshList(bool engines)
{
    // The refresh empties the consist: a consist the user wanted saved and that was not
    // stays, and so does the list.
    if (!offerToSaveChanges())
        return false;
    BusyScope busy(*this);
    // The focus leaves the list before the list is hidden.
    Text2[0]->setFocus();
    QListWidget* list = engines ? locList : wagList;
    QLabel* refreshing = engines ? Label13 : Label14;
    // The list is hidden and its red notice shown in its place while the rescan runs.
    list->hide();
    refreshing->show();
    // The consist is emptied first, then the list and its table, and then the slots are released,
    // so the rescan starts from nothing.
    if (m_consist.clearAll)
        m_consist.clearAll();
    list->clear();
    if (engines)
        m_state.engineTable.clear();
    else
        m_state.wagonTable.clear();
    if (m_consist.releaseSlots)
        m_consist.releaseSlots();
    MstsPath::clearCache(); // folders added or removed since the last scan are seen
    if (engines) {
        readEngineFiles();
        readEngFilter();
    } else {
        readWagonFiles();
        readWagFilter();
    }
    list->show();
    refreshing->hide();
    // An open debug window is closed once the scan is done.
    if (m_debug && m_debug->isVisible())
        m_debug->close();
    // The unit the status line names may have changed on the disk, or be gone.
    if (m_statusUnit && m_statusUnit->engines == engines)
        refreshStatusLine();
    return true;
}

void frmMain::Command1_Click()
{
    pressRefresh(true);
}

void frmMain::Command2_Click()
{
    pressRefresh(false);
}

bool frmMain::pressRefresh(bool engines)
{
    // Returns false during long work, or when the user keeps unsaved changes.
    return !isBusy() && refreshList(engines);
}

void frmMain::dropUnitLines(bool engines, const QString& folderName)
{
    QListWidget* list = engines ? locList : wagList;
    const UnitTable& table = engines ? m_state.engineTable : m_state.wagonTable;
    // Walks from the last row down, so taking a row out does not shift the rows still to check.
    // Folder names compare without regard to case, and each removed item is deleted here.
    for (int row = list->count() - 1; row >= 0; --row) {
        const std::optional<UnitRef> unit = unitOfItem(list->item(row));
        const int index = unit ? tableIndexOfUnit(table, *unit) : -1;
        if (index >= 0 && table.at(index).folderName.compare(folderName, Qt::CaseInsensitive) == 0)
            delete list->takeItem(row);
    }
    (engines ? Label3 : Label4)->setText(QString::number(list->count()));
    // The status line is cleared only when it names a unit from the folder just dropped.
    if (m_statusUnit && m_statusUnit->engines == engines
        && m_statusUnit->folderName.compare(folderName, Qt::CaseInsensitive) == 0)
        clearStatusLine();
}

void frmMain::listClicked(bool engines)
{
    QListWidget* list = engines ? locList : wagList;
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return;
    const UnitTable& table = engines ? m_state.engineTable : m_state.wagonTable;
    // The line's text is matched case-sensitively, together with the unit stored in the item.
    const int index = UnitListGestures::unitIndexFor(table, {item->text(), unitOfItem(item)}, Qt::CaseSensitive);
    if (index >= 0) {
        const UnitRecord& unit = table.at(index);
        m_statusUnit = StatusUnit{engines, unit.folderName, unit.fileName};
        showStatusOf(unit);
    }
    // The picture window follows the selection only while it is visible. descShowType records
    // which list it shows.
    if (m_picture.isVisible && m_picture.isVisible() && m_picture.showPic) {
        m_state.descShowType = engines ? QStringLiteral("locList") : QStringLiteral("wagList");
        m_picture.showPic(m_state.descShowType);
    }
}

void frmMain::showStatusOf(const UnitRecord& unit)
{
    // For example, folder a, file b.eng and display name B give a\b.eng -- B with Windows
    // separators.
    statusPanel1->setText(QDir::toNativeSeparators(unit.folderName + u'/' + unit.fileName) + QStringLiteral(" -- ")
                          + unit.displayName);
}

void frmMain::refreshStatusLine()
{
    if (!m_statusUnit)
        return;
    // The unit is looked up again by exact folder and file name; when the rescan dropped it, the
    // line is cleared.
    const UnitTable& table = m_statusUnit->engines ? m_state.engineTable : m_state.wagonTable;
    for (int i = 0; i < table.count(); ++i) {
        const UnitRecord& unit = table.at(i);
        if (unit.folderName == m_statusUnit->folderName && unit.fileName == m_statusUnit->fileName) {
            showStatusOf(unit);
            return;
        }
    }
    clearStatusLine();
}

void frmMain::clearStatusLine()
{
    m_statusUnit.reset();
    statusPanel1->clear();
}

void frmMain::locList_Click()
{
    listClicked(true);
}

void frmMain::wagList_Click()
{
    listClicked(false);
}

int frmMain::activeList() const
{
    // The list that has the focus is the one a command means; the engine list first.
    // The focus inside this window, also while another window is the active one.
    const QWidget* focus = focusWidget();
    // Returns 1 for the engine list, 2 for the wagon list and 0 when neither has the focus.
    if (focus == locList && locList->currentItem())
        return 1;
    if (focus == wagList && wagList->currentItem())
        return 2;
    if (focus == locList)
        return 1;
    if (focus == wagList)
        return 2;
    return 0;
}

// ---- Commands carried out here ----

void frmMain::mnuMSTSpath_Click()
{
    if (isBusy())
        return;
    // The consist on view belongs to the installation it came from: it is offered for
    // saving there before the dialog can switch the folders. When it was to be saved and
    // could not be, the folder is not changed either. After No it stays marked changed
    // until the folder really changes, so a cancelled dialog loses nothing.
    if (!offerToSaveChanges(true))
        return;
    const QString before = m_state.paths.mstsPath;
    {
        frmPath dialog(m_state, false, this);
        dialog.run();
    }
    // Nothing is reloaded when the dialog leaves the path as it was.
    if (m_state.paths.mstsPath == before)
        return;
    BusyScope busy(*this);
    m_wait->Label1->setText(uiText(641, QString::fromLatin1(kUpdating)));
    m_wait->show();
    // repaint rather than update, so the notice is drawn before the blocking work below.
    m_wait->repaint();
    m_state.engineTable.clear();
    m_state.wagonTable.clear();
    // The unit the status line names belongs to the installation that was left.
    clearStatusLine();
    if (releaseActivityTables)
        releaseActivityTables(true);
    // Settled before the dialog: what is left goes without a second question.
    if (m_consist.clearChanged)
        m_consist.clearChanged();
    if (m_consist.clearAll)
        m_consist.clearAll();
    // A failed start-up ends the program: closeEvent then accepts at once, and programEnds is
    // emitted here.
    if (!initProg()) {
        m_wait->close();
        m_closing = true; // ended from the folder dialog: no questions, nothing stored
        m_ended = true;
        emit programEnds();
        return;
    }
    // Both refresh buttons pressed from code: both lists are rescanned and refilled.
    refreshList(true);
    refreshList(false);
    m_wait->close();
}

void frmMain::mnuEditFile_Click()
{
    // Without an editor the user is told to choose one.
    if (isNotSet(m_state.paths.editorPath)) {
        showMessage(QString::fromLatin1(kChooseEditor), MessageIcon::Exclamation);
        return;
    }
    const int which = activeList();
    if (which == 0)
        return;
    QListWidget* list = which == 1 ? locList : wagList;
    const QListWidgetItem* item = list->currentItem();
    if (!item || item->text().isEmpty())
        return;
    const int index = unitIndexOf(item);
    if (index < 0)
        return;
    const UnitTable& table = which == 1 ? m_state.engineTable : m_state.wagonTable;
    const UnitRecord& unit = table.at(index);
    // Opens the unit's file, the folder path joined with the file name, in the chosen editor. A
    // failed start shows the error message.
    if (!startOutsideProgram(m_state.paths.editorPath, MstsPath::join(unit.folderPath, unit.fileName)))
        showMessage(QString::fromLatin1(kEditorFailed), MessageIcon::Critical);
}

void frmMain::showParameterEditor(bool wagon)
{
    QListWidget* list = wagon ? wagList : locList;
    // A missing or empty selection shows a message titled for the engine or the wagon editor, and
    // the command does not run.
    if (!list->currentItem() || list->currentItem()->text().isEmpty()) {
        showMessage(QString::fromLatin1(wagon ? kSelectWagon : kSelectEngine), MessageIcon::Information,
                    QString::fromLatin1(wagon ? kWagonTitle : kEngineTitle));
        return;
    }
    runCommand(wagon ? QStringLiteral("frmWagEdit") : QStringLiteral("frmEngEdit"));
}

void frmMain::mnuEditUnit_Click()
{
    const int which = activeList();
    if (which == 1)
        showParameterEditor(false);
    else if (which == 2)
        showParameterEditor(true);
}

void frmMain::mnuPicture_Click()
{
    if (!m_picture.show)
        return;
    // index starts at 0, so with neither list focused the picture window is told to show the last
    // descShowType again. A focused list with no current row (-1) only opens the window.
    int index = 0;
    const int which = activeList();
    if (which == 1) {
        m_state.descShowType = QStringLiteral("locList");
        index = locList->currentRow();
    } else if (which == 2) {
        m_state.descShowType = QStringLiteral("wagList");
        index = wagList->currentRow();
    }
    if (index != -1 && m_picture.showPic)
        m_picture.showPic(m_state.descShowType);
    m_picture.show();
}

void frmMain::mnuShowPic_Click()
{
    QAction* item = m_menuItems.value(QStringLiteral("mnuShowPic"));
    // The action has already toggled its own check mark.
    if (!item->isChecked()) {
        if (m_picture.close)
            m_picture.close();
        // The setting is stored as on or off, to match the check mark.
        settingsStore().setValue(SettingKey::showPicture, QStringLiteral("off"));
    } else {
        if (m_picture.show)
            m_picture.show();
        settingsStore().setValue(SettingKey::showPicture, QStringLiteral("on"));
    }
}

void frmMain::showRecentConsists(const QStringList& names)
{
    for (int i = 0; i < m_recentItems.size(); ++i) {
        // A slot beyond the end of names gets an empty name and is hidden. The separator shows
        // only when the first name is not empty.
        const QString name = names.value(i);
        m_recentItems[i]->setText(name);
        m_recentItems[i]->setVisible(!name.isEmpty());
    }
    m_menuItems.value(QStringLiteral("mnuDummy3"))->setVisible(!names.value(0).isEmpty());
}

void frmMain::mnuEmpty_Click(int index)
{
    // The slots are counted from 1; an index out of range gives a null item and nothing is loaded.
    QAction* item = m_recentItems.value(index - 1);
    if (!item || !m_consist.loadConsistFile)
        return;
    m_consist.loadConsistFile(m_state.paths.consistsPath + QLatin1Char('/') + item->text());
}

void frmMain::mnuHelpFile_Click()
{
    openHelpFile(m_edition.helpPage ? m_edition.helpPage() : HelpFile::fullEditionPage());
}

void frmMain::cmdStartErrors_Click()
{
    const QString report = startErrorsPath();
    // Nothing happens without a report or an editor path. The light edition opens the report
    // maximised.
    if (!QFileInfo::exists(report) || m_state.paths.editorPath.isEmpty())
        return;
    if (!startOutsideProgram(m_state.paths.editorPath, report, nullptr,
                             m_state.lightEdition ? WindowShow::Maximised : WindowShow::Normal))
        showMessage(QString::fromLatin1(kEditorFailed), MessageIcon::Critical);
}

void frmMain::cmdStartErrors_RightClick()
{
    // The button stays while the report does: a No or a refusing trash keeps it.
    const RecycleResult result = recycleFile(startErrorsPath());
    if (result == RecycleResult::Recycled || result == RecycleResult::Missing)
        cmdStartErrors->hide();
}

// ---- Window events ----

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A minimised window is not placed again.
    if (isMinimized())
        return;
    placeControls();
    fitFrameOnScreenOnce();
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    fitFrameOnScreenOnce();
}

// The stored height was cut to the screen before the window manager's frame was known:
// once it is, a window whose frame reaches below the screen gives up the difference.
void frmMain::fitFrameOnScreenOnce()
{
    if (m_frameFitted || !isVisible() || isMinimized() || !screen())
        return;
    const QRect frame = frameGeometry();
    if (frame == geometry())
        return; // no frame yet
    // Marked done only once a frame is known, so later moves and resizes leave the height alone.
    m_frameFitted = true;
    const QRect area = screen()->availableGeometry();
    const int over = frame.bottom() - area.bottom();
    if (over > 0)
        resize(width(), height() - over); // never below the window's least height
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool minimised = isMinimized();
    // Minimising this window minimises every other visible top-level window, and restoring it
    // restores the minimised ones. Windows that are neither visible nor minimised, and any other
    // window named frmMain, are left alone.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == this || other->objectName() == QLatin1String("frmMain"))
            continue;
        if (!other->isVisible() && !other->isMinimized())
            continue;
        if (minimised && !other->isMinimized())
            other->setWindowState(other->windowState() | Qt::WindowMinimized);
        else if (!minimised && other->isMinimized())
            other->setWindowState(other->windowState() & ~Qt::WindowMinimized);
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // A close request during long work is refused outright.
    if (isBusy()) {
        event->ignore();
        return;
    }
    if (m_closing) {
        event->accept();
        return;
    }
    // Unsaved changes are always asked about; a save that does not happen keeps the
    // program open so nothing is lost.
    if (!offerToSaveChanges()) {
        event->ignore();
        return;
    }
    // Set before the cleanup, so a second close request during it is accepted at once.
    m_closing = true;

    if (m_edition.storePlace) {
        m_edition.storePlace();
    } else {
        MainWindowState::storeMainWindowPosition(settingsStore(), pixelsToTwips(pos().x(), this),
                                                 pixelsToTwips(pos().y(), this), outerHeightTwips(), isMinimized());
    }

    if (m_consist.releaseSlots)
        m_consist.releaseSlots();
    m_state.engineTable.clear();
    m_state.wagonTable.clear();
    if (releaseActivityTables)
        releaseActivityTables(false);

    if (closeSubsystemWindows)
        closeSubsystemWindows();
    const QWidgetList others = QApplication::topLevelWidgets();
    // The other windows are closed from the last one backwards, skipping this window and any
    // hidden window.
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        if (*it != this && (*it)->isVisible())
            (*it)->close();

    m_ended = true;
    event->accept();
    emit programEnds();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // While long work runs: nothing aimed at this window starts a command.
    if (m_busy > 0 && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu: {
            const QWidget* widget = static_cast<QWidget*>(watched);
            const QWidget* window = widget->window();
            // A menu is a window of its own, so a menu whose parent lies in this window is caught
            // through that parent.
            if (window == this || (qobject_cast<const QMenu*>(widget) && widget->parentWidget() &&
                                   widget->parentWidget()->window() == this))
                return true;
            break;
        }
        default:
            break;
        }
    }

    // List events go to listEvent before any of the rules below.
    for (QListWidget* list : {locList, wagList})
        if (list && (watched == list || watched == list->viewport()))
            return listEvent(list, event) || QMainWindow::eventFilter(watched, event);

    // A move over the empty central area brings back the normal pictures, but only for the editors
    // the program has.
    if (watched == m_central && event->type() == QEvent::MouseMove) {
        Image1->setVisible(parameterPictureAvailable(false));
        Image2->setVisible(parameterPictureAvailable(true));
        Image3->hide();
        Image4->hide();
    } else if ((watched == Image1 || watched == Image2) &&
               (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
        // Hovering a normal picture swaps it for its hovered version, which takes the click.
        const bool wagon = watched == Image2;
        (wagon ? Image2 : Image1)->hide();
        (wagon ? Image4 : Image3)->show();
    } else if ((watched == Image3 || watched == Image4) && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !isBusy())
            showParameterEditor(watched == Image4);
        // The press is consumed whether or not the editor opens.
        return true;
    } else if (watched == cmdStartErrors && event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (!isBusy())
            cmdStartErrors_RightClick();
        return true;
    } else if (watched == Picture2 && event->type() == QEvent::MouseButtonPress) {
        // runCommand skips the about window during long work.
        runCommand(QStringLiteral("frmAbout"));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The lists' mouse and keys: a right click leaves the selection as it is and a Ctrl+click
// selects the line clicked, whatever the list box itself would do; then the gesture.
bool frmMain::listEvent(QListWidget* list, QEvent* event)
{
    const bool engines = list == locList;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Delete reaches the key hook, and the event is consumed only when the hook returns
        // true.
        return key->key() == Qt::Key_Delete && m_lists.keyDown &&
               m_lists.keyDown(engines, key->key(), key->modifiers());
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool ctrlLeft = mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier);
        if (mouse->button() != Qt::RightButton && !ctrlLeft)
            return false;
        // The list gets the focus by hand, because the press is consumed below and the list never
        // sees it.
        list->setFocus(Qt::MouseFocusReason);
        if (ctrlLeft) {
            if (QListWidgetItem* item = list->itemAt(mouse->position().toPoint()))
                list->setCurrentItem(item);
        }
        if (m_lists.mouseDown)
            m_lists.mouseDown(engines, mouse->button(), mouse->modifiers());
        // Consumed, so the list box does not change the selection itself on a right click or
        // Ctrl+click.
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // Only the left button double-clicks a line; a Ctrl+click was handled on press.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::RightButton ||
               (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier));
    }
    default:
        return false;
    }
}

void frmMain::setStripWidgets(QWidget* strip, QWidget* totals)
{
    // Each placeholder is deleted and its replacement takes its object name, so placeControls
    // finds it by the same name. A null argument keeps the widget already there.
    for (QWidget** place : {&stripArea, &totalsArea}) {
        QWidget* replacement = place == &stripArea ? strip : totals;
        if (!replacement)
            continue;
        const QString name = (*place)->objectName();
        delete *place;
        replacement->setParent(m_central);
        replacement->setObjectName(name);
        replacement->show();
        *place = replacement;
    }
    placeControls();
}
