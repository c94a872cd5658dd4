#pragma once

#include "activities/ActivityConsists.h"
#include "activities/RouteTables.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

struct AppState;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Consists from activities": the routes of the installation, the activities of the
// chosen route and the consists an activity uses. From here a consist goes to the
// editor or to the tester, a missing one is started anew, and the loose consists of
// the activities are tested. Modeless; hidden (not closed) when it hands a consist to
// the editor, so showing it again neither loads nor scans again.
class frmAct : public QDialog {
    Q_OBJECT

public:
    // What the window asks of the rest of the program; set once by whoever wires it.
    struct Hooks {
        std::function<QString()> consistFilePath;              // the editor's shared consistFilePath
        std::function<void(const QString&)> setConsistFilePath;
        std::function<void()> loadConsistFile;                 // loads consistFilePath
        std::function<bool()> clearAll;                        // false: the consist was kept
        std::function<void(const QString&)> setFileNameBox;    // Text2(0)
        std::function<void(const QString&)> showWait;          // frmWait with this text, painted
        std::function<void()> closeWait;                       // frmWait closed
    };
    static void setHooks(Hooks hooks);

    // The main window's "&Activities" and its "activity" button: the window is made and
    // loaded when it is not there, then shown and activated.
    static frmAct* open(AppState& state, QWidget* mainWindow);
    static frmAct* existing();

    ~frmAct() override;

    // ---- Handlers ----
    void listRoutes_Click();
    void listAct_Click();
    void listCon_Click();
    void listCon_DblClick();
    void listCon_KeyDown(int key);
    void listMiss_DblClick();
    void cmdLoad_Click();
    void cmdTest_Click();
    void cmdTestLoose_Click();
    void Check1_Click();
    void cmdShowErr_Click();
    void Command1_Click();

    // consistFilePath := the file of the selected listCon line.
    void getConsistName();

    // The routePath of the route last chosen in listRoutes (empty until one is).
    QString chosenRoutePath;

    // ---- Controls ----
    QListWidget* listRoutes = nullptr;
    QListWidget* listMiss = nullptr;
    QListWidget* listAct = nullptr;
    QListWidget* listCon = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr; // loose consists of the activity
    QLabel* lblRoutes = nullptr;
    QLabel* lblActivities = nullptr;
    QLabel* lblConsists = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdTestLoose = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdShowErr = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Check1 = nullptr;

    // The consist lines as listed, each with the file it was made from.
    const QVector<ActivityConsists::ConsistLine>& consistLines() const { return m_consistLines; }
    // The .act file of each listAct line.
    const QStringList& activityFiles() const { return m_activityFiles; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmAct(AppState& state, QWidget* mainWindow);
    void buildControls();
    void Form_Load();
    // The consist listing of the selected listAct line.
    void listConsists();
    void clearConsistLists();
    void connectClicks(QListWidget* list, void (frmAct::*handler)());

    AppState& m_state;
    QPointer<QWidget> m_mainWindow;
    QVector<ActivityConsists::ConsistLine> m_consistLines;
    QStringList m_activityFiles;
    // The route of each listRoutes line as this window's scan found it: the shared
    // table is rewritten by the other windows' scans, by folder position.
    QList<RouteRecord> m_routes;
    int m_activityEntries = 0; // activityTable entries the last activity listing wrote
    bool m_quiet = false;      // lists changed from code: no click handlers
};
