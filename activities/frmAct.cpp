/*
 * Builds and drives the single modeless "Consists from activities" window, held in g_window, whose
 * lists cascade from routes to activities to consists and missing consists. Form_Load scans the
 * routes once. A route click lists that route's activities through ActivityListing, and an
 * activity click lists its consists through ActivityConsists; each step first clears every list
 * below it. Lists filled from code set m_quiet so that their row changes run no handler. The
 * editor and the wait window are reached only through the Hooks given to setHooks, consists are
 * tested through frmDiag, and loose consists through LooseConsistTest.
 */
#include "activities/frmAct.h"

#include "activities/ActivityListing.h"
#include "activities/LooseConsistTest.h"
#include "activities/RouteScan.h"
#include "activities/RouteTables.h"
#include "activities/RouteText.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "tester/frmDiag.h"
#include "tester/frmErrTyp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The one window of the program; with WA_DeleteOnClose a close deletes it, the QPointer turns
// null, and the next open builds and loads a fresh window.
QPointer<frmAct> g_window;
// Kept outside the window so the hooks outlive any one instance and can be set before a window
// exists; an unset member is skipped at each call site.
frmAct::Hooks g_hooks;

const char kListStyle[] = "QListWidget { background-color: rgb(229, 241, 159); }";

// Fixed-width font for the list lines; the style hint picks a monospace fallback where the named
// font is not installed.
QFont listFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(8.25);
    return font;
}

QFont labelFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    return font;
}

// The plain name a missing consist may start under in the file-name box: what follows
// the last separator of the name a service gave, and nothing when even that is no
// plain name. The editor saves into the consists folder only.
QString plainConsistName(const QString& name)
{
    QString last = name;
    // The later of the two separators, or -1 when the name has neither: "a/b\c.con" cuts after the
    // backslash and keeps "c.con", while "x/.." keeps "..", which is not plain and gives an empty
    // name.
    const qsizetype cut = qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    if (cut >= 0)
        last = name.mid(cut + 1);
    return RouteText::isPlainName(last) ? last : QString();
}

} // namespace

void frmAct::setHooks(Hooks hooks)
{
    g_hooks = std::move(hooks);
}

frmAct* frmAct::existing()
{
    return g_window.data();
}

// Only a newly made window is loaded, so showing a hidden one keeps its lists and its scan.
frmAct* frmAct::open(AppState& state, QWidget* mainWindow)
{
    if (!g_window) {
        g_window = new frmAct(state, mainWindow);
        if (mainWindow) {
            // Centred on the main window but never placed left of or above the screen origin: a
            // main frame centred at (300, 200) with an 800x600 frame gives a top-left of (-100,
            // -100), which is moved to (0, 0).
            QRect frame = g_window->frameGeometry();
            frame.moveCenter(mainWindow->frameGeometry().center());
            g_window->move(frame.topLeft().x() < 0 ? 0 : frame.topLeft().x(), qMax(0, frame.topLeft().y()));
        }
        g_window->Form_Load();
    }
    // Showing can run events that close the window, and a close deletes it; the local QPointer
    // tells whether the window is still there before it is raised.
    QPointer<frmAct> window = g_window;
    window->show();
    if (!window)
        return nullptr;
    window->raise();
    window->activateWindow();
    return window.data();
}

frmAct::frmAct(AppState& state, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmAct"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Consists from activities"));
    buildControls();
}

frmAct::~frmAct() = default;

void frmAct::buildControls()
{
    auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(labelFont());
        return l;
    };
    auto list = [this](const char* name) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(listFont());
        l->setStyleSheet(QString::fromLatin1(kListStyle));
        l->setSortingEnabled(false);
        // The list itself gets the key presses that eventFilter hands to listCon_KeyDown; its
        // viewport gets the mouse presses that reset changedByPress.
        l->installEventFilter(this);
        l->viewport()->installEventFilter(this);
        return l;
    };
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // A focused button does not turn into the default, so Enter in a list does not press it.
        b->setAutoDefault(false);
        return b;
    };

    Label1 = label(QStringLiteral("Routes"), "Label1");
    Label4 = label(QStringLiteral("Missing consists"), "Label4");
    Label2 = label(QStringLiteral("Activities"), "Label2");
    Label3 = label(QStringLiteral("Consists"), "Label3");
    Label5 = label(QStringLiteral("Routes"), "Label5");
    Label6 = label(QStringLiteral("Activities"), "Label6");
    Label7 = label(QStringLiteral("Consists"), "Label7");
    Label8 = label(QStringLiteral("Loose"), "Label8");
    lblRoutes = label(QStringLiteral("0"), "lblRoutes");
    lblActivities = label(QStringLiteral("0"), "lblActivities");
    lblConsists = label(QStringLiteral("0"), "lblConsists");
    Label9 = label(QStringLiteral("0"), "Label9");

    listRoutes = list("listRoutes");
    listMiss = list("listMiss");
    listAct = list("listAct");
    listCon = list("listCon");
    listCon->setToolTip(QStringLiteral("You can delete any consist with the 'Del' key."));

    cmdTest = button(QStringLiteral("&Test consists"), "cmdTest");
    cmdTestLoose = button(QStringLiteral("Test &loose consists"), "cmdTestLoose");
    cmdLoad = button(QStringLiteral("&Send consist to editor"), "cmdLoad");
    cmdShowErr = button(QStringLiteral("S&how lists"), "cmdShowErr");
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);
    cmdShowErr->setFont(arial);
    cmdShowErr->setToolTip(QStringLiteral("Show error lists"));
    Command1 = button(QStringLiteral("&Exit"), "Command1");
    // cmdLoad waits for a consist line to be clicked; cmdShowErr is enabled by Form_Load when
    // earlier reports exist.
    cmdLoad->setEnabled(false);
    cmdShowErr->setEnabled(false);

    Check1 = new QCheckBox(QStringLiteral("Test loose consists in all activities"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setFont(labelFont());

    // The designed places as a grid: routes and missing consists on top, activities
    // with the counts and buttons beside them, the consists across the bottom.
    auto* top = new QGridLayout;
    top->addWidget(Label1, 0, 0);
    top->addWidget(Label4, 0, 1);
    top->addWidget(listRoutes, 1, 0);
    top->addWidget(listMiss, 1, 1);
    // Stretch factors that share the width out in these proportions, as the two designed columns
    // did.
    top->setColumnStretch(0, 4095);
    top->setColumnStretch(1, 3975);

    auto* counts = new QGridLayout;
    const QList<QPair<QLabel*, QLabel*>> rows = {
        {Label5, lblRoutes}, {Label6, lblActivities}, {Label7, lblConsists}, {Label8, Label9}};
    for (int r = 0; r < rows.size(); ++r) {
        counts->addWidget(rows[r].first, r, 0);
        counts->addWidget(rows[r].second, r, 1);
    }
    // The empty row below the last count takes the spare height, keeping the counts at the top.
    counts->setRowStretch(int(rows.size()), 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdTest, cmdTestLoose, cmdLoad, cmdShowErr, Command1})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* side = new QGridLayout;
    side->addLayout(counts, 0, 0);
    side->addLayout(buttons, 0, 1);
    side->addWidget(Check1, 1, 0, 1, 2);

    auto* middle = new QGridLayout;
    middle->addWidget(Label2, 0, 0);
    middle->addWidget(listAct, 1, 0);
    middle->addLayout(side, 1, 1);
    middle->setColumnStretch(0, 4575);
    middle->setColumnStretch(1, 3375);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1320);
    outer->addLayout(middle, 3210);
    outer->addWidget(Label3);
    outer->addWidget(listCon, 1530);

    const qreal dpi = logicalDpiY();
    // A fixed single border: the designed size, or what the fonts of this machine
    // need when that is more.
    setFixedSize(QSize(int(8415 * dpi / 1440.0), int(7080 * dpi / 1440.0)).expandedTo(minimumSizeHint()));

    connectClicks(listRoutes, &frmAct::listRoutes_Click);
    connectClicks(listAct, &frmAct::listAct_Click);
    connectClicks(listCon, &frmAct::listCon_Click);
    connect(listCon, &QListWidget::itemDoubleClicked, this, [this] { listCon_DblClick(); });
    connect(listMiss, &QListWidget::itemDoubleClicked, this, [this] { listMiss_DblClick(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    connect(cmdTestLoose, &QPushButton::clicked, this, [this] { cmdTestLoose_Click(); });
    connect(cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(); });
    connect(cmdShowErr, &QPushButton::clicked, this, [this] { cmdShowErr_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // QCheckBox::clicked comes from the user (or click()), not from setChecked.
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
}

// A list's click runs when its current line changes (mouse, arrow keys or code) and
// when the line under a mouse click was current already.
void frmAct::connectClicks(QListWidget* list, void (frmAct::*handler)())
{
    // A mouse press first clears changedByPress (eventFilter). If the press moves the row, this
    // handler runs once and sets the flag, and the itemClicked that follows sees the flag, clears
    // it and does nothing. If the press lands on the line already current, the row does not change
    // and itemClicked runs the handler. Row -1, as on a cleared list, runs nothing.
    connect(list, &QListWidget::currentRowChanged, this, [this, list, handler](int row) {
        if (m_quiet || row < 0)
            return;
        list->setProperty("changedByPress", true);
        (this->*handler)();
    });
    connect(list, &QListWidget::itemClicked, this, [this, list, handler] {
        if (m_quiet)
            return;
        if (list->property("changedByPress").toBool()) {
            list->setProperty("changedByPress", false);
            return;
        }
        (this->*handler)();
    });
}

bool frmAct::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed while buildControls still creates the lists, so lists not yet
    // assigned are skipped.
    for (QListWidget* list : {listRoutes, listAct, listCon, listMiss}) {
        if (!list)
            continue;
        if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress)
            list->setProperty("changedByPress", false);
    }
    // The editor's path follows the current line before the key moves it; Delete recycles that
    // line's consist.
    if (watched == listCon && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        listCon_KeyDown(key->key());
        // Arrow keys go on to the list, whose row change is the click on the new line.
    }
    // The base filter returns false here, so every key, Delete included, still reaches the list.
    return QDialog::eventFilter(watched, event);
}

void frmAct::Form_Load()
{
    const QString msts = m_state.paths.mstsPath;
    // Without an installation path, or with a routes folder that fails the check, the window stays
    // empty with its counts at 0.
    if (msts.trimmed().isEmpty())
        return;
    if (!RouteScan::checkRoutesFolder(msts))
        return;
    m_state.testSection = QStringLiteral("act");
    // Enabled only when the reports folder already holds Act*.txt files from an earlier run.
    cmdShowErr->setEnabled(!QDir(reportsFolder()).entryList({QStringLiteral("Act*.txt")}, QDir::Files).isEmpty());
    const RouteScan::Result result = RouteScan::scan(msts, RouteScan::Variant::Browser, routeTable());
    // Filled quietly so that the new lines run no route click.
    m_quiet = true;
    listRoutes->addItems(result.routeNames);
    m_quiet = false;
    m_routes = result.routes;
    lblRoutes->setText(QString::number(listRoutes->count()));
}

void frmAct::clearConsistLists()
{
    m_quiet = true;
    listCon->clear();
    listMiss->clear();
    m_quiet = false;
    // Cleared together with listCon so that row n of listCon stays m_consistLines[n].
    m_consistLines.clear();
    cmdLoad->setEnabled(false);
    // Counters never speak of lists no longer on view.
    lblConsists->setText(QStringLiteral("0"));
    Label9->setText(QStringLiteral("0"));
}

void frmAct::listRoutes_Click()
{
    QListWidgetItem* item = listRoutes->currentItem();
    if (!item)
        return;
    m_quiet = true;
    listAct->clear();
    m_quiet = false;
    m_activityFiles.clear();
    m_activityEntries = 0;
    clearConsistLists();
    // The route is found by the displayed name in this window's own copy of the routes.
    const int index = RouteScan::findRouteByName(m_routes, item->text());
    if (index >= 0)
        chosenRoutePath = m_routes[index].routePath;
    const ActivityListing::Result result = ActivityListing::listActivities(chosenRoutePath, activityTable(), item->text());
    m_quiet = true;
    listAct->addItems(result.activityNames);
    m_quiet = false;
    m_activityFiles = result.activityFiles;
    // Kept for listConsists, which passes this count less one (12 entries listed give 11).
    m_activityEntries = result.filesListed;
    // Also when the listing ended early: the number is that of the lines on view.
    lblActivities->setText(QString::number(listAct->count()));
    // An incomplete listing never selects an activity by itself.
    if (!result.complete)
        return;
    if (Check1->isChecked() && listAct->count() > 0)
        listAct->setCurrentRow(0); // its click lists the consists
}

void frmAct::listAct_Click()
{
    listConsists();
}

void frmAct::listConsists()
{
    clearConsistLists();
    QListWidgetItem* item = listAct->currentItem();
    if (!item)
        return;
    const ActivityConsists::Listing listing = ActivityConsists::listConsists(
        item->text(), activityTable(), m_activityEntries - 1, chosenRoutePath, m_state.paths.consistsPath);
    m_consistLines = listing.consists;
    m_quiet = true;
    // Filled from the same vector as m_consistLines, in the same order, which getConsistName and
    // the Delete key rely on.
    for (const ActivityConsists::ConsistLine& line : listing.consists)
        listCon->addItem(line.text);
    listMiss->addItems(listing.missing);
    m_quiet = false;
    // A listing that ended early shows what it found, and counts just that.
    Label9->setText(QString::number(listing.looseCount));
    lblConsists->setText(QString::number(listCon->count()));
}

void frmAct::getConsistName()
{
    const int row = listCon->currentRow();
    // Only a selected line whose row is inside m_consistLines; a current line that was deselected
    // hands nothing to the editor.
    if (row < 0 || row >= m_consistLines.size() || !listCon->currentItem() || !listCon->currentItem()->isSelected())
        return;
    if (g_hooks.setConsistFilePath)
        g_hooks.setConsistFilePath(m_consistLines[row].path);
}

void frmAct::listCon_Click()
{
    // A consist line is now chosen, so it can be sent to the editor.
    cmdLoad->setEnabled(true);
    getConsistName();
}

void frmAct::listCon_DblClick()
{
    getConsistName();
    // Hidden rather than closed, so the lists are still there when the window is shown again.
    hide();
    if (g_hooks.loadConsistFile)
        g_hooks.loadConsistFile();
}

void frmAct::listCon_KeyDown(int key)
{
    // Runs for every key, so the editor's path is that of the line under the cursor before an
    // arrow moves it; the row change then runs listCon_Click for the new line.
    getConsistName();
    if (key != Qt::Key_Delete)
        return;
    // Only the selected line's own consist, and only a consist file of the consists
    // folder: never the folder itself, never a name taken back out of the display text.
    const int row = listCon->currentRow();
    QListWidgetItem* item = listCon->currentItem();
    if (row < 0 || row >= m_consistLines.size() || !item || !item->isSelected())
        return;
    // Empty when the line's consist is not one that may be deleted, and then nothing happens.
    const QString path = ActivityConsists::deletableConsistPath(m_consistLines[row], m_state.paths.consistsPath);
    if (path.isEmpty())
        return;
    recycleFile(path, true);
    // Cached folder listings are dropped so that the new listing sees the consist gone.
    MstsPath::clearCache();
    // Lists the activity's consists again, which also clears the selection and disables cmdLoad.
    listConsists();
}

void frmAct::listMiss_DblClick()
{
    QListWidgetItem* item = listMiss->currentItem();
    if (!item)
        return;
    // The plain last part of the missing consist's name, or empty when even that is no plain name;
    // e.g. "sub\New.con" gives "New.con".
    const QString name = plainConsistName(ActivityConsists::missingConsistName(item->text()));
    hide();
    // When the user wanted the old consist saved and that failed, it stays as it is.
    if (g_hooks.clearAll && !g_hooks.clearAll())
        return;
    if (g_hooks.setFileNameBox)
        g_hooks.setFileNameBox(name);
}

void frmAct::cmdLoad_Click()
{
    hide();
    if (g_hooks.loadConsistFile)
        g_hooks.loadConsistFile();
}

void frmAct::cmdTest_Click()
{
    if (listCon->count() == 0)
        return;
    QStringList names;
    for (const ActivityConsists::ConsistLine& line : m_consistLines)
        names.append(QFileInfo(line.path).fileName());
    frmDiag::handConsists(m_state, m_mainWindow, names);
}

void frmAct::cmdTestLoose_Click()
{
    const int selected = listAct->currentRow();
    // A selected activity is needed even when all activities are tested.
    if (listAct->count() == 0 || selected < 0 || !listAct->currentItem()->isSelected())
        return;
    m_state.testSection = QStringLiteral("act");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (g_hooks.showWait)
        g_hooks.showWait(QStringLiteral("Please wait. Checking files..."));
    // Reports from a previous loose-consist test are removed first, so the new run starts them
    // afresh.
    for (const QString& report : LooseConsistTest::reportsDeletedAtStart())
        QFile::remove(reportsFolder() + u'/' + report);

    // Every line of listAct is tested through its own file, so two activities of one
    // name are each tested once.
    QStringList files;
    if (Check1->isChecked()) {
        // Bounded by both counts, so a list longer than m_activityFiles tests only rows that have
        // a file.
        for (int row = 0; row < listAct->count() && row < m_activityFiles.size(); ++row)
            files.append(m_activityFiles[row]);
    } else if (selected < m_activityFiles.size()) {
        files.append(m_activityFiles[selected]);
    }

    LooseConsistTest::Run run;
    run.activitiesFolder = ActivityListing::activitiesFolder(chosenRoutePath);
    run.trainsetPath = m_state.paths.trainsetPath;
    run.mstsPath = m_state.paths.mstsPath;
    run.allActivities = Check1->isChecked();
    AppState& state = m_state;
    QPointer<QWidget> mainWindow = m_mainWindow;
    bool firstWrite = true;
    QString testersSection;
    const LooseConsistTest::Result result = LooseConsistTest::testActivities(
        files, run, [&state, mainWindow, &firstWrite, &testersSection](const QString& msg, int type) {
            frmDiag* diag = frmDiag::instance(state, mainWindow);
            if (firstWrite) {
                // A report that cannot be written is told once in this run.
                diag->tester().clearReportFailureNotice();
                testersSection = diag->tester().testSection;
                firstWrite = false;
            }
            state.testSection = QStringLiteral("act");
            return diag->writeErrorByType(msg, type);
        });
    // A test run of the tester window that waits in the event loop goes on with its
    // own section's reports.
    if (frmDiag* diag = frmDiag::existing(); diag && !firstWrite && diag->isRunning())
        diag->tester().testSection = testersSection;

    if (g_hooks.closeWait)
        g_hooks.closeWait();
    QApplication::restoreOverrideCursor();
    repaint();
    // An activity file that could not be read ends the run with a message naming the activities
    // folder and that file.
    if (result.activityUnreadable) {
        showMessage(ActivityListing::unreadableMessage(run.activitiesFolder, QStringLiteral("ACTIVITIES"),
                                                       result.unreadableFile),
                    MessageIcon::Critical);
        return;
    }
    if (!result.foundProblem) {
        showMessage(QStringLiteral("No errors found."), MessageIcon::Information);
        return;
    }
    // Without an editor program the error list cannot be opened, so cmdShowErr is left as it was.
    if (m_state.paths.editorPath.isEmpty()) {
        showMessage(QStringLiteral("It isn't possible to show the error list.\nPlease select \"Options\" from the "
                                   "menu and select a text editor program."),
                    MessageIcon::Exclamation);
        return;
    }
    cmdShowErr->setEnabled(true);
    m_state.testSection = QStringLiteral("act");
    frmErrTyp::open(m_state, m_mainWindow);
}

void frmAct::Check1_Click()
{
    if (Check1->isChecked() && listAct->count() > 0) {
        // With row 0 already current, setCurrentRow(0) would change nothing and run no click, so
        // the consists are listed directly.
        if (listAct->currentRow() == 0)
            listAct_Click();
        else
            listAct->setCurrentRow(0);
    }
}

void frmAct::cmdShowErr_Click()
{
    frmErrTyp::open(m_state, m_mainWindow);
}

void frmAct::Command1_Click()
{
    // The wait window is closed as well; the close then deletes this window.
    if (g_hooks.closeWait)
        g_hooks.closeWait();
    close();
}
