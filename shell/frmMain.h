#pragma once

#include "shell/HelpFile.h"
#include "shell/MainWindowState.h"
#include "shell/StartUp.h"
#include "shell/frmDebug.h"
#include "shell/frmSplash.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

struct AppState;
struct UnitRecord;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class frmWait;

// The main window: the two unit lists, the strip's area, the header boxes, every menu
// and toolbar command, start-up and shutdown.
class frmMain : public QMainWindow, private StartUpSteps {
    Q_OBJECT
public:
    explicit frmMain(AppState& state, QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- Hooks for the other subsystems (set before load) ----
    // The catalogue: scans (they may write splash() and, in debug mode, debugWindow())
    // and the list lines of the current filters.
    struct CatalogueHooks {
        std::function<void()> readEngineFiles;
        std::function<void()> readWagonFiles;
        std::function<QStringList()> engineListLines; // under state.paths.engineFilter
        std::function<QStringList()> wagonListLines;  // under state.paths.wagonFilter
    };
    // The consist editor. Setting saveConsistFile / clearAll enables their commands.
    struct ConsistHooks {
        std::function<bool()> isChanged;                      // consistChanged
        std::function<void()> clearChanged;
        std::function<bool()> saveConsistFile;                // true when the file was written
        std::function<void()> clearAll;                       // asks its own save question
        // "Save changes to the consist?" when changed (Yes saves): true when the caller
        // may go on replacing or emptying the consist, false when a wanted save did not
        // happen and the consist must stay. keepMarkOnNo: No leaves the change mark set.
        std::function<bool(bool keepMarkOnNo)> offerToSaveChanges;
        std::function<void(const QString&)> loadConsistFile;  // consistFilePath, then load
        std::function<void()> resetSelection;                 // selectedUnits: one empty entry
        std::function<void()> releaseSlots;                   // every slot back to empty
        std::function<void()> emptyStripPictures;             // six pictures show "EMP"
    };
    // The picture and description window; setting show enables its commands.
    struct PictureWindowHooks {
        std::function<void()> show;
        std::function<void()> close;
        std::function<bool()> isVisible;
        std::function<void(const QString& descShowType)> showPic;
    };
    // The outside-program set-up dialogs (defaults: OutsideSetup).
    struct SetupHooks {
        std::function<void()> defeditor;
        std::function<void()> sfvOption;
        std::function<void()> frmScrshots;
        std::function<bool()> frm3DViewer; // true when a viewer was stored
    };
    // The unit lists' own gestures (Del, right click, Ctrl+click) and the double click
    // that adds a unit to the consist. engines: locList, else wagList. keyDown and
    // mouseDown return true when the event was a gesture.
    struct ListHooks {
        std::function<bool(bool engines, int key, Qt::KeyboardModifiers)> keyDown;
        std::function<bool(bool engines, Qt::MouseButton, Qt::KeyboardModifiers)> mouseDown;
        std::function<void(bool engines)> doubleClick;
    };
    void setCatalogueHooks(const CatalogueHooks& hooks) { m_catalogue = hooks; }
    void setConsistHooks(const ConsistHooks& hooks);
    void setPictureWindowHooks(const PictureWindowHooks& hooks);
    void setSetupHooks(const SetupHooks& hooks) { m_setup = hooks; }
    void setListHooks(const ListHooks& hooks) { m_lists = hooks; }
    // The consist strip and its totals box take the places of the two placeholders.
    void setStripWidgets(QWidget* strip, QWidget* totals);
    // Closes the other subsystems' windows at the end of the close sequence (they may
    // exist hidden, or defer their close while they work).
    std::function<void()> closeSubsystemWindows;
    // Releases the route, activity and loose-unit tables (the MSTS folder changed) or
    // only the route and activity tables (closing).
    std::function<void(bool includingLooseUnits)> releaseActivityTables;

    // A window or operation of another subsystem, by its name: "frmLoadCon", "frmDiag",
    // "frmAct", "frmLoose", "frmUnicode", "frmPreview", "TriDviewer",
    // "searchForDependencies", "frmDep1", "frmAlias", "frmMaxVelocity", "frmStats",
    // "frmBigOnes", "frmAbout", "frmRand", "frmEngEdit", "frmWagEdit", "reorderUnits",
    // "insMultiple", "pasteUnits", "deleteUnits". Until one is set, its menu items and
    // toolbar buttons stay disabled.
    void setCommand(const QString& target, std::function<void()> action);
    bool commandAvailable(const QString& target) const;
    static QStringList commandTargets();

    // What the light edition does its own way at start-up and when closing; unset, the
    // full edition's steps with its settings record run.
    struct EditionHooks {
        std::function<void()> placeWindow;  // load: the window's stored place
        std::function<bool(AppState&, const CommandLine&, StartUpSteps&)> initProg;
        std::function<void()> storePlace;   // close sequence: the window's place
        std::function<HelpFile::HelpPage()> helpPage; // F1 and Help: the edition's own page
    };
    void setEditionHooks(const EditionHooks& hooks) { m_edition = hooks; }
    // Puts the window at a stored place and outer height in twips (the width never
    // changes); a place off the screens counts as none, and a height the screen cannot
    // hold is cut to it.
    void placeAt(int leftTwips, int topTwips, int heightTwips);

    // ---- Start-up ----
    // The load event: settings, placement, debug switch, initProg, start-errors button.
    // False when the user ended the program in the MSTS folder dialog.
    bool load(const CommandLine& commandLine, frmSplash* splash = nullptr);
    bool initProg();
    bool debugMode() const;

    frmSplash* splash() const { return m_splash; }
    frmDebug* debugWindow();   // created on first use, shown by the scans in debug mode
    frmWait* waitWindow() const { return m_wait; }

    // ---- Operations others call ----
    void readEngFilter();
    void readWagFilter();
    void showRecentConsists(const QStringList& names); // addToLastMenu's four items
    bool isBusy() const { return m_busy > 0; }

    // ---- Commands (what menu items and buttons run) ----
    void mnuMSTSpath_Click();
    void Command1_Click(); // refresh engines
    void Command2_Click(); // refresh wagons
    // The refresh button pressed from code; false when the list was not refreshed.
    bool pressRefresh(bool engines);
    // Takes the lines of the units in `folderName` off the list and recounts it.
    void dropUnitLines(bool engines, const QString& folderName);
    void filterCommand(const QString& menuItem);
    void mnuEditFile_Click();
    void mnuEditUnit_Click();
    void mnuPicture_Click();
    void mnuShowPic_Click();
    void mnuEmpty_Click(int index);
    void mnuHelpFile_Click();
    void cmdStartErrors_Click();
    void cmdStartErrors_RightClick();
    void locList_Click();
    void wagList_Click();
    // The status line names the unit it named again as its table holds it now (after its
    // entry was edited or its list scanned again), or nothing once it left the table.
    void refreshStatusLine();

    // ---- Controls ----
    QAction* menuItem(const QString& name) const { return m_menuItems.value(name); }
    QAction* toolButton(const QString& key) const { return m_toolButtons.value(key); }
    QToolBar* Toolbar1 = nullptr;
    QListWidget* locList = nullptr;
    QListWidget* wagList = nullptr;
    QLabel* Label3 = nullptr; // engines listed
    QLabel* Label4 = nullptr; // wagons listed
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr; // preview
    QToolButton* cmdStartErrors = nullptr;
    QLabel* Picture2 = nullptr; // logo
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLineEdit* Text2[5] = {};   // file name, description, max velocity, durability, serial
    // Shows a header text the program gives (a loaded consist's) whole, even when it is
    // longer than a user may type; typing may then bring it back to its own length.
    void setHeaderText(int box, const QString& text);
    // How long typing may make a shown box's text; never shorter than the text it holds.
    void setHeaderTypingLimit(int box, int limit);
    QWidget* stripArea = nullptr;  // replaced by the strip widget
    QWidget* totalsArea = nullptr; // replaced by the strip widget's totals
    QLabel* statusPanel1 = nullptr;
    QString helpFile;

    // The table index of the unit a list line stands for, -1 when it is not in the table.
    int unitIndexOf(const QListWidgetItem* item) const;
    // The table index a list line was filled with, -1 for none (unchecked against the table).
    static int tableIndexOf(const QListWidgetItem* item);
    // Selects the first line of the list whose unit has the file name fileName, letter
    // case ignored, the line of the unit in folderPath first when one is given (a file
    // name may stand in several folders); false when none does (the selection stays).
    bool selectLineOfFile(QListWidget* list, const QString& fileName, const QString& folderPath = {});

    // The outer height in twips as the settings record keeps it.
    int outerHeightTwips() const;

    // Tests: called once the program has ended (close sequence finished).
    bool programEnded() const { return m_ended; }

signals:
    void programEnds();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyScope;
    friend class BusyScope;

    // StartUpSteps
    void setBusyPointer(bool busy) override;
    bool showFrmPath() override;
    void showDefeditor() override;
    void showSFVOption() override;
    void showFrmScrshots() override;
    void set3DViewButton(bool enabled, const QString& toolTip) override;
    void readEngineFiles() override;
    void readWagonFiles() override;
    void emptyStripPictures() override;
    void checkEngineFilterItem(const QString& menuItem) override;
    void checkWagonFilterItem(const QString& menuItem) override;
    void setHelpFile(const QString& path) override;
    void applyShowPicture(bool on) override;
    void resetSelection() override;
    void closeSplashAndDebug() override;
    void loadCommandLineConsist(const QString& consistFilePath) override;

    void buildMenus();
    void buildToolbar();
    void buildControls();
    void placeControls();
    void keepToolbarRowApart();
    void giveTextsRoom(const QVector<MainWindowState::Placed>& layout);
    void updateCommandStates();
    bool parameterPictureAvailable(bool wagon) const;
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     std::function<void()> handler);
    void runCommand(const QString& target);
    bool refreshList(bool engines);
    bool offerToSaveChanges(bool keepMarkOnNo = false);
    void listClicked(bool engines);
    void showStatusOf(const UnitRecord& unit);
    void clearStatusLine();
    void fitFrameOnScreenOnce();
    int activeList() const; // 0 none, 1 engines, 2 wagons
    void showParameterEditor(bool wagon);
    void fillList(QListWidget* list, const QStringList& lines, bool engines);
    bool listEvent(QListWidget* list, QEvent* event);

    AppState& m_state;
    CommandLine m_commandLine;
    CatalogueHooks m_catalogue;
    ConsistHooks m_consist;
    PictureWindowHooks m_picture;
    SetupHooks m_setup;
    ListHooks m_lists;
    EditionHooks m_edition;
    QHash<QString, std::function<void()>> m_commands;
    QHash<QString, QAction*> m_menuItems;
    QHash<QString, QAction*> m_toolButtons;
    QList<QAction*> m_recentItems;
    QPointer<frmSplash> m_splash;
    QPointer<frmDebug> m_debug;
    // The unit the status line names, found again by its folder and file.
    struct StatusUnit {
        bool engines = true;
        QString folderName;
        QString fileName;
    };
    std::optional<StatusUnit> m_statusUnit;
    frmWait* m_wait = nullptr;
    QWidget* m_central = nullptr;
    bool m_viewerInstalled = true;
    QString m_viewerToolTip = QStringLiteral("3D view");
    int m_busy = 0;
    bool m_loaded = false;
    bool m_frameFitted = false;
    bool m_ended = false;
    bool m_closing = false;
};
