#include "light/LightStartUp.h"

#include "catalogue/StartErrorReport.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "light/UiStringTable.h"
#include "shell/HelpFile.h"

namespace LightStartUp {

namespace {

QString stored(SettingKey key)
{
    return settingsStore().value(key).value_or(QString());
}

// The screenshot folder for this run when none is stored: the viewer's folder, up to
// its last separator of either kind (not written back).
QString screenshotFolderFromViewer(const QString& viewerPath)
{
    const qsizetype cut = qMax(viewerPath.lastIndexOf(QLatin1Char('\\')), viewerPath.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : viewerPath.left(cut);
}

} // namespace

MainPlace storedMainPlace()
{
    MainPlace place;
    place.left = settingsStore().integer(SettingKey::mainFormLeft).value_or(kDefaultLeft);
    place.top = settingsStore().integer(SettingKey::mainFormTop).value_or(kDefaultTop);
    place.height = settingsStore().integer(SettingKey::mainFormHeight).value_or(kDefaultHeight);
    return place;
}

void noteDebugSwitch(const CommandLine& commandLine)
{
    if (commandLine.text.toUpper() == QLatin1String("/D"))
        settingsStore().setValue(SettingKey::debugMode, QStringLiteral("on"));
}

QString cannotFindMstsText()
{
    return light::text(572) + u'\n' + light::text(573) + u'\n' + light::text(752);
}

bool initProg(AppState& state, const CommandLine& commandLine, StartUpSteps& steps, LightStartUpSteps& light)
{
    PathVariables& paths = state.paths;

    // 1. Nothing stored yet: the folder dialog first, without the error message.
    if (stored(SettingKey::mstsPath).isEmpty()) {
        steps.setBusyPointer(false);
        if (!steps.showFrmPath())
            return false;
    }

    // 2. Until the trainset folder can be listed; the editor is asked inside the loop,
    // so the question comes back on the next pass while none is set.
    // The folders take the letter case they have on disk, and once the installation is
    // found no file reference read from it may lead out of it.
    for (;;) {
        paths.mstsPath = MstsPath::onDisk(stored(SettingKey::mstsPath));
        paths.consistsPath = MstsPath::onDisk(stored(SettingKey::consistsPath));
        paths.trainsetPath = MstsPath::onDisk(stored(SettingKey::trainsetPath));
        paths.soundPath = MstsPath::onDisk(stored(SettingKey::soundPath));
        paths.editorPath = stored(SettingKey::editorPath);
        if (paths.editorPath.isEmpty()) {
            steps.setBusyPointer(false);
            steps.showDefeditor();
            steps.setBusyPointer(true);
        }
        paths.viewerPath = stored(SettingKey::viewerPath);
        paths.screenshotsPath = stored(SettingKey::screenshotsPath);
        if (paths.screenshotsPath.isEmpty() && !paths.viewerPath.isEmpty())
            paths.screenshotsPath = screenshotFolderFromViewer(paths.viewerPath);
        if (mstsFolderUsable(paths.trainsetPath)) {
            MstsPath::setInstallationRoot(paths.mstsPath);
            break;
        }
        showMessage(cannotFindMstsText(), MessageIcon::Critical, light::text(753));
        steps.setBusyPointer(false);
        if (!steps.showFrmPath())
            return false;
    }
    steps.setBusyPointer(true);

    // 3. A missing reports folder is made; nothing else of it matters here.
    ensureReportsFolder();

    // 4. Debug mode: only the exact words change it.
    const QString debug = stored(SettingKey::debugMode);
    if (debug == QLatin1String("on")) {
        state.debugMode = true;
        light.setDebugItemChecked(true);
    } else if (debug == QLatin1String("off")) {
        state.debugMode = false;
        light.setDebugItemChecked(false);
    }

    // 5-7. A fresh start-up report for this scan; in debug mode the debug window stays.
    deleteStartErrorReport();
    steps.readEngineFiles();
    steps.readWagonFiles();
    if (!state.debugMode)
        light.closeDebugWindow();

    // 8.
    steps.emptyStripPictures();

    // 9-10. The filters; an empty one reads "All" for this run and is not written back.
    paths.engineFilter = stored(SettingKey::engineFilter);
    if (paths.engineFilter.isEmpty())
        paths.engineFilter = QStringLiteral("All");
    steps.checkEngineFilterItem(engineFilterMenuItem(paths.engineFilter));
    steps.readEngFilter();
    paths.wagonFilter = stored(SettingKey::wagonFilter);
    if (paths.wagonFilter.isEmpty())
        paths.wagonFilter = QStringLiteral("All");
    steps.checkWagonFilterItem(wagonFilterMenuItem(paths.wagonFilter));
    steps.readWagFilter();

    // 11-13.
    steps.setHelpFile(HelpFile::helpFilePath());
    const QString showPicture = stored(SettingKey::showPicture);
    if (showPicture == QLatin1String("on"))
        steps.applyShowPicture(true);
    else if (showPicture == QLatin1String("off"))
        steps.applyShowPicture(false);
    steps.resetSelection();

    // 14.
    light.closeSplash();
    steps.setBusyPointer(false);

    // 15. Anything but exactly "/d" or "/D" names a consist.
    const QString& line = commandLine.text;
    if (!line.isEmpty() && line != QLatin1String("/d") && line != QLatin1String("/D")) {
        QString path = line;
        path.replace(QLatin1Char('"'), QLatin1Char(' '));
        steps.loadCommandLineConsist(path.trimmed());
    }
    return true;
}

} // namespace LightStartUp
