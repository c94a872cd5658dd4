/*
 * Starts the program: names the application, sends questions to on-screen dialogs, removes what
 * killed runs left behind and warns about the program folder, parses the command line relative to
 * the current folder, shows the splash under a wait cursor, then builds the main window on one
 * AppState, wires its subsystems and runs the event loop. A failed load returns 0 without showing
 * the window; programEnds ends the loop.
 */
#include "common/AppState.h"
#include "common/ProgramFolder.h"
#include "common/QtQuestions.h"
#include "common/Questions.h"
#include "common/ScratchFolder.h"
#include "shell/MainWiringUi.h"
#include "shell/StartUp.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantorel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.2.9"));
    setProgramTitle(QStringLiteral("Vantorel"));
    QtQuestions questionsOnScreen;
    setQuestions(&questionsOnScreen);
    // What killed runs left behind: their scratch folders and half-made temporaries.
    ScratchFolder::removeLeftovers();
    if (const QString notice = programFolderNotice(); !notice.isEmpty())
        showMessage(notice, MessageIcon::Exclamation);

    const CommandLine commandLine = parseCommandLine(commandLineText(app.arguments().mid(1)), QDir::currentPath());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmSplash splash;
    splash.show();
    splash.setStatus(QStringLiteral("Initializing..."));
    splash.repaint();
    // Lets the splash paint its status before the loading work in load() starts.
    QApplication::processEvents();

    AppState state;
    frmMain window(state);
    connectSubsystems(window, state);
    // Queued, so the quit arrives through the event loop after the handler that emitted
    // programEnds has returned.
    QObject::connect(&window, &frmMain::programEnds, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!window.load(commandLine, &splash))
        return 0;
    window.show();
    return app.exec();
}
