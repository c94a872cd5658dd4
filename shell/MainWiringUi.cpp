/*
 * Adds the full edition's windows on top of connectSharedSubsystems. It points the static hooks of
 * the tester, activity and dependency windows at the shared ConsistModel, registers each window's
 * menu command by name on the main window, and chains the extra windows into the close sequence.
 * The lambdas hold state and window by reference and model by pointer, so the static hooks are
 * emptied when the main window is destroyed, before anything can call through them.
 */
#include "shell/MainWiringUi.h"
#include "shell/SharedWiringUi.h"

#include "activities/LooseUnitTable.h"
#include "activities/RouteTables.h"
#include "activities/frmAct.h"
#include "activities/frmDep1.h"
#include "activities/frmLoose.h"
#include "common/AppState.h"
#include "consist/ConsistModel.h"
#include "shell/frmMain.h"
#include "shell/frmWait.h"
#include "tester/frmDiag.h"
#include "unitfiles/frmAlias.h"
#include "unitfiles/frmEngEdit.h"
#include "unitfiles/frmUnicode.h"
#include "unitfiles/frmWagEdit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

void connectSubsystems(frmMain& window, AppState& state)
{
    const SharedWiring shared = connectSharedSubsystems(window, state);
    ConsistModel* model = shared.model;

    QObject::connect(&window, &QObject::destroyed, [] {
        // The tester window has no parent (a running test must not lose it under its
        // feet); it works on this window's state, so it goes too. No test runs by now:
        // the event loop that would run one has ended.
        frmDiag::setConsistLoader({});
        frmAct::setHooks({});
        frmDep1::setConsistLoader({});
        // Destroys the parentless tester, which the main window's own destruction would not take
        // with it.
        delete frmDiag::existing();
    });

    // ---- Tester ----
    frmDiag::setConsistLoader([model](const QString& path) {
        model->setConsistFilePath(path);
        model->loadConsistFile();
    });
    window.setCommand(QStringLiteral("frmDiag"), [&state, &window] { frmDiag::open(state, &window); });

    // ---- Activities ----
    frmAct::Hooks actHooks;
    actHooks.consistFilePath = [model] { return model->consistFilePath(); };
    actHooks.setConsistFilePath = [model](const QString& path) { model->setConsistFilePath(path); };
    actHooks.loadConsistFile = [model] { model->loadConsistFile(); };
    actHooks.clearAll = [model] { return model->clearAll(); };
    actHooks.setFileNameBox = [model](const QString& name) { model->setHeaderText(ConsistModel::FileNameBox, name); };
    // repaint paints the label at once instead of queuing the paint for the event loop.
    actHooks.showWait = [&window](const QString& text) {
        frmWait* wait = window.waitWindow();
        wait->Label1->setText(text);
        wait->show();
        wait->repaint();
    };
    actHooks.closeWait = [&window] { window.waitWindow()->close(); };
    frmAct::setHooks(actHooks);
    window.setCommand(QStringLiteral("frmAct"), [&state, &window] { frmAct::open(state, &window); });
    // The loose units' table is cleared only when the caller asks for it; the route and activity
    // tables always go.
    window.releaseActivityTables = [](bool includingLooseUnits) {
        releaseRouteAndActivityTables();
        if (includingLooseUnits)
            looseUnitTable().clear();
    };

    // ---- Loose-consist editor: its lists are copies of these, its filters these ----
    window.setCommand(QStringLiteral("frmLoose"), [&state, &window] {
        frmLoose::Hooks hooks;
        hooks.mainLocList = window.locList;
        hooks.mainWagList = window.wagList;
        hooks.mainFilterItem = [&window](const QString& menuItem) { window.filterCommand(menuItem); };
        // setCurrentRow on the row that is already current changes nothing and fires no handler,
        // so in that case the click handler is called directly.
        hooks.selectMainLine = [&window](bool engines, int row) {
            QListWidget* list = engines ? window.locList : window.wagList;
            if (list->currentRow() != row)
                list->setCurrentRow(row); // runs the list's click handler
            else if (engines)
                window.locList_Click();
            else
                window.wagList_Click();
        };
        frmLoose::open(state, looseUnitTable(), hooks, &window);
    });
    frmDep1::setConsistLoader([model](const QString& path) {
        model->setConsistFilePath(path);
        model->loadConsistFile();
    });
    // Cancelling the editor's question about a missing consist gives the tree the focus back.
    QObject::connect(model, &ConsistModel::creationDeclined, &window, [] {
        // Only a visible tree is activated; when none exists nothing happens.
        if (frmDep1* dep = frmDep1::existing(); dep && dep->isVisible())
            dep->activateWindow();
    });
    window.setCommand(QStringLiteral("frmDep1"), [&state, &window] { frmDep1::open(state, &window); });

    // ---- Unit file maintenance ----
    // An edited unit may have a new name: the status line names it as it is now.
    window.setCommand(QStringLiteral("frmEngEdit"), [&state, &window] {
        frmEngEdit::open(state.engineTable, window.locList, &window,
                         [&window](const QListWidgetItem* item) { return window.unitIndexOf(item); });
        // Runs once open returns, so the status line shows the name as the editor left it.
        window.refreshStatusLine();
    });
    window.setCommand(QStringLiteral("frmWagEdit"), [&state, &window] {
        frmWagEdit::open(state.wagonTable, window.wagList, &window,
                         [&window](const QListWidgetItem* item) { return window.unitIndexOf(item); });
        window.refreshStatusLine();
    });
    window.setCommand(QStringLiteral("frmUnicode"), [&state, &window] {
        // The same wait window as the activities' hooks, handed over in frmUnicode's own
        // WaitWindow type.
        frmUnicode::WaitWindow wait;
        wait.show = [&window](const QString& text) {
            frmWait* waitWindow = window.waitWindow();
            waitWindow->Label1->setText(text);
            waitWindow->show();
            waitWindow->repaint();
        };
        wait.close = [&window] { window.waitWindow()->close(); };
        frmUnicode::open(state.paths.trainsetPath, wait, &window);
    });

    // ---- Aliasing ----
    window.setCommand(QStringLiteral("frmAlias"), [&state, &window] {
        WaitWindowHooks wait;
        wait.show = [&window](const QString& text) {
            frmWait* waitWindow = window.waitWindow();
            waitWindow->Label1->setText(text);
            waitWindow->show();
            waitWindow->repaint();
            // Unlike the other wait hooks, this one also handles pending events, so the window and
            // anything queued are dealt with before the caller goes on.
            QApplication::processEvents();
        };
        wait.close = [&window] { window.waitWindow()->close(); };
        frmAlias::open(state, &window, wait);
    });

    // ---- Close sequence: the full edition's windows go too ----
    window.closeSubsystemWindows = [sharedClose = window.closeSubsystemWindows] {
        sharedClose();
        if (frmDiag* diag = frmDiag::existing())
            diag->close();
        if (frmAct* act = frmAct::existing())
            act->close();
        if (frmUnicode* unicode = frmUnicode::current())
            unicode->close();
        frmLoose::closeCurrent();
        if (frmDep1* dep = frmDep1::existing())
            dep->close();
    };
}
