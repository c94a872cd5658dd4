#pragma once

#include "activities/DependencyScan.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <functional>

struct AppState;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Dependencies": for the route the user picks, a tree of the loose consists of its
// activities and the consists of its services, each with the engines and wagons it
// names; missing files have their own icons and are opened into view. Modeless, one
// at a time. The scan yields to the event loop line by line, so the window paints and
// Stop works; it never starts a second scan meanwhile, and closing the window during a
// scan ends the scan before the window goes.
class frmDep1 : public QDialog, private DependencyScan::Sink {
    Q_OBJECT

public:
    // How the window puts a consist into the editor (consistFilePath, then load).
    static void setConsistLoader(std::function<void(const QString& consistFilePath)> loader);

    // The main window's "&Dependencies" and its "activitydependencies" button.
    static frmDep1* open(AppState& state, QWidget* mainWindow);
    static frmDep1* existing();
    ~frmDep1() override;

    // Fills Combo1 and routeTable.
    void getRoutes();
    // Adds the tree of the route Combo1 shows.
    void scanOne();

    // ---- Handlers ----
    void Combo1_Click();
    void Start_Click();  // Command1(1)
    void Stop_Click();   // Command1(0)
    void Command2_Click(); // "Expand tree"
    void Command3_Click(); // legend "&OK"
    void Command4_Click(); // "?"
    void TreeView_DblClick();

    bool scanning() const { return m_scanning; }
    // -1: a stop was asked for; 0: run.
    int stopScan = 0;

    // ---- Controls ----
    QTreeWidget* TreeView = nullptr;
    QPushButton* Command1[2] = {}; // 0 "&Stop", 1 "&Start"
    QPushButton* Command2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* Command3 = nullptr;

    // The node with the key, or nullptr.
    QTreeWidgetItem* node(const QString& key) const { return m_keys.value(key); }
    // The icon index a node was added with.
    static int iconOf(const QTreeWidgetItem* item);

    // The six pictures of the icon list, by index 1 to 6.
    static QPixmap picture(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    frmDep1(AppState& state, QWidget* mainWindow);
    void buildControls();
    void Form_Load(QWidget* mainWindow);
    void storePlace();
    void layoutControls();
    void placeLegend();
    void showScanState(bool running);

    // Sink
    bool addNode(const QString& parentKey, const QString& key, const QString& text, DependencyScan::Icon icon) override;
    void scrollLastIntoView() override;
    void showRouteName(const QString& name) override;
    bool yieldBeforeLine() override;
    bool stopRequested() override;

    AppState& m_state;
    QHash<QString, QTreeWidgetItem*> m_keys;
    QTreeWidgetItem* m_last = nullptr;
    bool m_scanning = false;
    bool m_expanding = false;
    bool m_cursorSet = false;
    bool m_placed = false;
    QSize m_outerTwips;
    std::optional<QPoint> m_storedTopLeft;
    QPointer<QWidget> m_mainWindow;
    bool m_closing = false; // closed while working: the work ends, then the window goes
    // The scan lets the event loop run before a line only when a little time has passed
    // since it last did: often enough to repaint and take clicks, while reading stays
    // the main cost.
    QElapsedTimer m_sinceYield;
};
