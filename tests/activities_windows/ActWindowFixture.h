/*
 * Gives each frmAct test a temporary home and trash, reached through VANTOREL_HOME and
 * XDG_DATA_HOME, and a TRAINS tree under root() whose paths are copied into state. It also
 * installs frmAct hooks that log to calls instead of driving an editor. Tests write activities,
 * services and consists with the write helpers, open windows on state, and compare calls, messages
 * and the files left behind. TearDown deletes any frmAct, frmErrTyp and frmDiag still open and
 * flushes deferred deletes. Only after that does it clear the hooks and the environment.
 */
#pragma once

#include "RouteFixture.h"

#include "activities/RouteTables.h"
#include "activities/frmAct.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "tester/frmDiag.h"
#include "tester/frmErrTyp.h"

#include <QCoreApplication>
#include <QEvent>

// A hand-made installation (RouteFixture) with a program folder, a trash and the
// browser's hooks recorded instead of an editor.
class ActWindowFixture : public RouteFixture {
public:
    void SetUp() override
    {
        // Both temporary folders are checked before their paths go into the environment and before
        // the reports folder is made.
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_trash.isValid());
        qputenv("VANTOREL_HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_trash.path().toUtf8());
        ASSERT_TRUE(ensureReportsFolder());
        QDir(root()).mkpath(QStringLiteral("TRAINS/TRAINSET"));
        QDir(root()).mkpath(QStringLiteral("TRAINS/CONSISTS"));
        state.paths.mstsPath = root();
        state.paths.consistsPath = root() + QStringLiteral("/TRAINS/CONSISTS");
        state.paths.trainsetPath = root() + QStringLiteral("/TRAINS/TRAINSET");
        state.paths.editorPath = QStringLiteral("/opt/editor");
        releaseRouteAndActivityTables();
        MstsPath::clearCache();

        frmAct::Hooks hooks;
        // The getter and the setter share the fixture's consistFilePath, so a "load" entry in
        // calls names the path the window set just before loading.
        hooks.consistFilePath = [this] { return consistFilePath; };
        hooks.setConsistFilePath = [this](const QString& path) { consistFilePath = path; };
        hooks.loadConsistFile = [this] { calls.append(QStringLiteral("load ") + consistFilePath); };
        hooks.clearAll = [this] {
            calls.append(QStringLiteral("clearAll"));
            // clearAllSucceeds lets a test make clearing refuse.
            return clearAllSucceeds;
        };
        hooks.setFileNameBox = [this](const QString& name) { calls.append(QStringLiteral("box ") + name); };
        hooks.showWait = [this](const QString& text) { calls.append(QStringLiteral("wait ") + text); };
        hooks.closeWait = [this] { calls.append(QStringLiteral("closeWait")); };
        frmAct::setHooks(hooks);
    }
    void TearDown() override
    {
        delete frmAct::existing();
        delete frmErrTyp::existing();
        delete frmDiag::existing();
        // Objects queued with deleteLater are destroyed here, while the hooks that capture this
        // fixture are still set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Empty hooks, so no lambda holding this fixture outlives it.
        frmAct::setHooks({});
        releaseRouteAndActivityTables();
        qunsetenv("VANTOREL_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    void writeActivity(const QString& route, const QString& file, const QString& name, const QStringList& body)
    {
        // For example, writeActivity("R", "a.act", "Twin", {"\t\tWagonData ( gone1 F )"}) writes
        // ROUTES/R/ACTIVITIES/a.act with a header naming "Twin" and the WagonData line inside
        // Tr_Activity_File.
        QStringList lines{QStringLiteral("Tr_Activity ("), QStringLiteral("\tTr_Activity_Header ("),
                          QStringLiteral("\t\tName ( \"") + name + QStringLiteral("\" )"), QStringLiteral("\t)"),
                          QStringLiteral("\tTr_Activity_File (")};
        lines += body;
        lines += {QStringLiteral("\t)"), QStringLiteral(")")};
        writeMsts(QStringLiteral("ROUTES/") + route + QStringLiteral("/ACTIVITIES/") + file, lines);
    }
    void writeService(const QString& route, const QString& file, const QString& trainConfig)
    {
        // trainConfig goes between "Train_Config ( " and " )" exactly as given, so a caller adds
        // quotes itself where a value needs them.
        writeMsts(QStringLiteral("ROUTES/") + route + QStringLiteral("/SERVICES/") + file,
                  {QStringLiteral("Service_Definition ("), QStringLiteral("\tName ( x )"),
                   QStringLiteral("\tTrain_Config ( ") + trainConfig + QStringLiteral(" )"), QStringLiteral(")")});
    }
    void writeConsist(const QString& file, const QString& name, const QStringList& units = {})
    {
        // Unit lines go inside TrainCfg, after its Name.
        QStringList lines{QStringLiteral("Train ("), QStringLiteral("\tTrainCfg ( x"),
                          QStringLiteral("\t\tName ( \"") + name + QStringLiteral("\" )")};
        lines += units;
        lines += {QStringLiteral("\t)"), QStringLiteral(")")};
        writeMsts(QStringLiteral("TRAINS/CONSISTS/") + file, lines);
    }

    AppState state;
    QString consistFilePath;
    QStringList calls;
    bool clearAllSucceeds = true;
    QTemporaryDir m_home;
    QTemporaryDir m_trash;
};
