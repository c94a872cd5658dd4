#pragma once

#include "activities/LooseEditor.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class LooseUnitTable;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QProgressDialog;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ScratchFolder;

// "Loose consist editor": the loose consists of an activity as a tree and a strip of up
// to sixty pictures, with copies of the main window's unit lists to choose the unit
// that replaces one of them. Modeless, one instance.
class frmLoose : public QWidget {
    Q_OBJECT

public:
    // What the window uses of the main window and of the route scan.
    struct Hooks {
        QListWidget* mainLocList = nullptr;
        QListWidget* mainWagList = nullptr;
        // The main window's filter item of that name, as if clicked there: checks it,
        // sets the filter, refills the main list and stores the filter.
        std::function<void(const QString& menuItem)> mainFilterItem;
        // Selects a line of the main engine (wagon) list and runs its click handler.
        std::function<void(bool engines, int row)> selectMainLine;
        // The route scan: fills the route table, returns the names found.
        std::function<QStringList()> readRoutes;
        // The folder of the first route (among the first 1001) with that name; empty
        // when none.
        std::function<QString(const QString& routeName)> routePathOf;
    };

    frmLoose(AppState& state, LooseUnitTable& looseUnitTable, const Hooks& hooks, QWidget* mainWindow,
             ScratchFolder* scratch = nullptr);
    ~frmLoose() override;

    static frmLoose* open(AppState& state, LooseUnitTable& looseUnitTable, const Hooks& hooks, QWidget* mainWindow);
    static frmLoose* current();
    static void closeCurrent();

    // Popups show through here; the default runs the menu at the point and returns the
    // chosen item (nullptr when closed without a choice). Tests choose for the user.
    using PopupRunner = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
    void setPopupRunner(PopupRunner runner) { m_popup = std::move(runner); }

    // ---- Handlers ----
    void Combo1_Click();
    void SearchActsForLoose();
    void ListView1_Click();
    void TreeView_Click();
    void showLooseConsist(const QString& label);
    void Command1_Click(); // switch lists
    bool Command2_Click(); // replace; true when the activity was rewritten
    void mnuRep_Click();   // replace all occurrences
    void Command6_Click(); // cancel: the activity as opened
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Timer1_Timer();
    void filterItem_Click(const QString& menuItem);
    // A press on locList (engines) or wagList: the right button shows the filter popup
    // and copies the main list again; any button passes the selection on.
    void listMouseDown(bool engines, Qt::MouseButton button, const QPoint& globalPos);
    void TreeView_MouseDown(Qt::MouseButton button, const QPoint& globalPos);

    // Widens (and heightens) every text control that its text, in its font, needs:
    // the places are the defaults, the texts must fit at any scale.
    void fitTexts();

    // The length shown in lblLenght (metres) and, from it, lblFeet.
    void setLength(float metres);
    float length() const { return m_length; }

    LooseEditor& editor() { return *m_editor; }
    QString activityFile() const { return m_editor->activityFile(); }
    bool showingEngines() const { return m_showingEngines; }
    QTreeWidgetItem* nodeByKey(const QString& key) const;
    QString nodeKey(const QTreeWidgetItem* item) const;
    int nodeIcon(const QTreeWidgetItem* item) const; // image number of ImageList1
    // The picture box of position 1 to 60 shows a picture.
    bool pictureShown(int position) const;
    bool pictureMarked(int position) const;

    // ---- Controls ----
    QComboBox* Combo1 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* imgErrors = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblLenght = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblFeet = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label9 = nullptr;
    QListWidget* ListView1 = nullptr;
    QLabel* Label6 = nullptr;
    QTreeWidget* TreeView = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* locList = nullptr;
    QListWidget* wagList = nullptr;
    QTabWidget* SSTab1 = nullptr;
    std::array<QLabel*, 61> Picture1{}; // 1 to 60
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel1 = nullptr;
    QFrame* Frame1 = nullptr;
    std::array<QLabel*, 7> Label4{};
    QPushButton* Command4 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* mnuEngines = nullptr;
    QMenu* mnuWagons = nullptr;
    QMenu* mnuReplace = nullptr;
    QAction* mnuRep = nullptr;
    QAction* menuItem(const QString& name) const;

    // True while a search, an opening or a replacement runs (it yields to the events).
    bool busy() const { return m_busy > 0; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void loadWindow();
    void copyMainList(bool engines);
    void clearPictures();
    void setTabsAvailable(bool firstOnly);
    void showPicture(int position, const QString& path, bool placeholder);
    void buildTree(const QVector<LooseEditor::Node>& nodes);
    void checkFilterItem(const QString& menuItem);
    void forwardSelection(bool engines);
    // Lets the window repaint and take a stop; false when the work is to end (stopped,
    // or the window is closing).
    bool yieldToEvents(qint64 done, qint64 total);
    // Work that yields: the window only closes once the outermost one has ended.
    class Work;
    friend class Work;
    void endWork();
    void storePlace();
    // Whether node can be replaced by the unit selected in the shown list; says what is
    // missing when not. chosenByClick: the node must also have been chosen with a click.
    bool replaceReady(const QTreeWidgetItem* node, bool chosenByClick);
    QPushButton* mnemonicButton(const QKeyEvent* key) const;

    AppState& m_state;
    Hooks m_hooks;
    QWidget* m_mainWindow;
    std::unique_ptr<LooseEditor> m_editor;
    PopupRunner m_popup;
    QString m_activitiesFolder;
    float m_length = 0;
    bool m_showingEngines = true;
    int m_treeGeneration = 0;
    int m_busy = 0;
    bool m_closing = false;        // closed while busy: closes when the work has ended
    bool m_stopRequested = false;
    QString m_progressText;        // what the running work says it does
    QProgressDialog* m_progress = nullptr;
    QString m_shownLabel;          // the loose consist whose length the label shows
    QString m_popupNodeKey;        // the node the tree's popup was opened on, while its command runs
    QHash<QString, QAction*> m_menuItems;
    static QPointer<frmLoose> s_current;
};
