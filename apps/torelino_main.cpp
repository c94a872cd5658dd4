#include "common/AppState.h"
#include "common/ProgramFolder.h"
#include "common/QtQuestions.h"
#include "common/Questions.h"
#include "common/ScratchFolder.h"
#include "common/SettingsRouting.h"
#include "common/SettingsStore.h"
#include "light/LightMainWindowUi.h"
#include "light/ProgramLanguage.h"
#include "light/RegistrySettings.h"
#include "light/UiStringTable.h"
#include "shell/StartUp.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantorel Light"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.2.9"));
    setProgramTitle(QStringLiteral("Vantorel Light"));
    QtQuestions questionsOnScreen;
    setQuestions(&questionsOnScreen);
    // What killed runs left behind: their scratch folders and half-made temporaries,
    // those of the settings file only in the settings folder.
    ScratchFolder::removeLeftovers({}, {}, RegistrySettings::storeFolder());
    if (const QString notice = programFolderNotice(); !notice.isEmpty())
        showMessage(notice, MessageIcon::Exclamation);

    // Settings in the registry store; the language, Qt's own texts included, is fixed
    // for the run before the first window shows a text.
    RegistrySettingsStore registry;
    setSettingsStore(&registry);
    routeSettingsToStore(true);
    ProgramLanguage::startIn(languageOffsetFromStored(registry.value(SettingKey::language)));
    StringTableTextSource tableTexts;
    setTextSource(&tableTexts);

    const CommandLine commandLine = parseCommandLine(commandLineText(app.arguments().mid(1)));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmSplash splash;
    splash.show();
    splash.setStatus(QStringLiteral("Initializing..."));
    splash.repaint();
    QApplication::processEvents();

    AppState state;
    frmMain window(state);
    connectLightEdition(window, state, commandLine);
    QObject::connect(&window, &frmMain::programEnds, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!window.load(commandLine, &splash))
        return 0;
    window.show();
    const int result = app.exec();
    setTextSource(nullptr);
    setSettingsStore(nullptr);
    return result;
}
