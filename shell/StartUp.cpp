/*
 * Turns the command line into either a debug switch or a consist path, then runs the start-up
 * sequence that fills the path variables from the settings store. initProg owns the order of steps
 * and every settings read and write. Each step that needs a window or another subsystem is handed
 * to a StartUpSteps object. The small helpers supply menu item names, the viewer folder, the
 * folder check and the error text, and the busy pointer is turned off around every dialog and back
 * on after it.
 */
#include "shell/StartUp.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "shell/HelpFile.h"

#include <QDir>
#include <QFile>

QString commandLineText(const QStringList& argumentsAfterProgram)
{
    return argumentsAfterProgram.join(QLatin1Char(' '));
}

CommandLine parseCommandLine(const QString& text, const QString& currentFolder)
{
    CommandLine result;
    result.text = text;
    // Compared in upper case, so "/d" matches as well; a debug command line never names a consist.
    if (text.toUpper() == QLatin1String("/D")) {
        result.debugMode = true;
        return result;
    }
    if (text.isEmpty())
        return result;
    QString path = text;
    // Quotes become blanks and the ends are trimmed, so a command line of "train.con" in quotes
    // becomes train.con.
    path.replace(QLatin1Char('"'), QLatin1Char(' '));
    path = path.trimmed();
    // Absolute means a leading slash or backslash, or a letter followed by a colon as in C:. Any
    // other path, such as train.con with currentFolder /home/u/, is joined onto the folder after
    // cleanPath has dropped its trailing slash.
    const bool absolute = path.startsWith(u'/') || path.startsWith(u'\\')
        || (path.size() >= 2 && path[1] == u':' && path[0].isLetter());
    if (!absolute && !path.isEmpty())
        path = MstsPath::join(QDir::cleanPath(currentFolder.isEmpty() ? QDir::currentPath() : currentFolder), path);
    result.consistFilePath = path;
    return result;
}

QString viewerFolder(const QString& viewerPath)
{
    // The later of the two separators wins, and lastIndexOf gives -1 for a missing one. So
    // C:\Tools/sfv.exe gives C:\Tools, and sfv.exe alone gives an empty string.
    const qsizetype cut = std::max(viewerPath.lastIndexOf(QLatin1Char('\\')),
                                   viewerPath.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : viewerPath.left(cut);
}

QString engineFilterMenuItem(const QString& filter)
{
    if (filter == QLatin1String("Steam")) return QStringLiteral("mnuSteam");
    if (filter == QLatin1String("Diesel")) return QStringLiteral("mnuDiesel");
    if (filter == QLatin1String("Electric")) return QStringLiteral("mnuElectric");
    if (filter == QLatin1String("AI")) return QStringLiteral("mnuLocAI");
    if (filter == QLatin1String("All")) return QStringLiteral("mnuLocAll");
    return {};
}

QString wagonFilterMenuItem(const QString& filter)
{
    if (filter == QLatin1String("Freight")) return QStringLiteral("mnuFreight");
    if (filter == QLatin1String("Carriage")) return QStringLiteral("mnuCarriages");
    if (filter == QLatin1String("Tender")) return QStringLiteral("mnuTenders");
    if (filter == QLatin1String("All")) return QStringLiteral("mnuWagAll");
    return {};
}

bool mstsFolderUsable(const QString& trainsetPath)
{
    // An unset path fails at once; otherwise the path must resolve on disk and the resolved folder
    // must be listable.
    if (isNotSet(trainsetPath))
        return false;
    const MstsPath::Resolved resolved = MstsPath::resolvePath(trainsetPath);
    return resolved.found() && MstsPath::folderListable(resolved.path);
}

QString cannotFindMstsText()
{
    return QStringLiteral("Cannot find MSTS in the specified directory!\n"
                          "You must enter the correct path for the program.\n"
                          "i.e. \"C:\\Program Files\\Microsoft Games\\Train Simulator\".");
}

namespace StartUp {

bool initProg(AppState& state, const CommandLine& commandLine, StartUpSteps& steps)
{
    SettingsStore& settings = settingsStore();
    // A path as stored: empty when not set, never a NUL.
    const auto stored = [&settings](SettingKey key) { return settings.value(key).value_or(QString()); };
    PathVariables& paths = state.paths;

    // 1. Nothing stored yet: the folder dialog comes first, without the error message.
    if (!settings.value(SettingKey::mstsPath)) {
        steps.setBusyPointer(false);
        if (!steps.showFrmPath())
            return false;
        steps.setBusyPointer(true);
    }

    // 2. Until the trainset folder can be listed.
    // The path variables never hold the NULs of a member that was never written, and
    // the folders take the letter case they have on disk (an installation copied from
    // Windows may have "Trains/Trainset" where the settings say TRAINS/TRAINSET).
    for (;;) {
        // All four paths are read again on each pass, so values the folder dialog has just stored
        // take effect.
        paths.mstsPath = MstsPath::onDisk(stored(SettingKey::mstsPath));
        paths.consistsPath = MstsPath::onDisk(stored(SettingKey::consistsPath));
        paths.trainsetPath = MstsPath::onDisk(stored(SettingKey::trainsetPath));
        paths.soundPath = MstsPath::onDisk(stored(SettingKey::soundPath));
        if (mstsFolderUsable(paths.trainsetPath)) {
            // mstsPath becomes the installation root only once the trainset folder has proved
            // usable.
            MstsPath::setInstallationRoot(paths.mstsPath);
            break;
        }
        showMessage(cannotFindMstsText(), MessageIcon::Critical, QStringLiteral("ERROR"));
        steps.setBusyPointer(false);
        // Leaving the dialog ends start-up with false; otherwise the loop checks again, as many
        // times as needed.
        if (!steps.showFrmPath())
            return false;
        steps.setBusyPointer(true);
    }

    // 3-4. The outside programs; a dialog closed without a choice leaves them unset
    // and the question comes again at the next start.
    paths.editorPath = stored(SettingKey::editorPath);
    if (isNotSet(paths.editorPath)) {
        steps.setBusyPointer(false);
        steps.showDefeditor();
        steps.setBusyPointer(true);
    }
    paths.viewerPath = stored(SettingKey::viewerPath);
    if (isNotSet(paths.viewerPath)) {
        steps.setBusyPointer(false);
        steps.showSFVOption();
        steps.setBusyPointer(true);
    }

    // 5. The 3D-view button follows the viewer choice.
    const bool hasViewer = paths.viewerPath != QLatin1String("NO");
    if (hasViewer) {
        steps.set3DViewButton(true, QStringLiteral("3D view"));
        paths.screenshotsPath = MstsPath::onDisk(stored(SettingKey::screenshotsPath));
        if (isNotSet(paths.screenshotsPath)) {
            steps.setBusyPointer(false);
            steps.showFrmScrshots();
            steps.setBusyPointer(true);
        }
    } else {
        steps.set3DViewButton(false, QStringLiteral("3D view (not installed)"));
    }

    // 6. Without a screenshot folder the viewer's own folder is used.
    if (hasViewer && (paths.screenshotsPath.isEmpty() || paths.screenshotsPath.startsWith(QChar(0)))) {
        const QString folder = viewerFolder(paths.viewerPath);
        if (!folder.isEmpty()) {
            paths.screenshotsPath = folder;
            settings.setValue(SettingKey::screenshotsPath, folder);
        }
    }

    // 7-8. A fresh start-up error report for this scan.
    ensureReportsFolder();
    deleteStartErrorReport();

    // 9-10. The catalogue, and an empty strip.
    steps.readEngineFiles();
    steps.readWagonFiles();
    steps.emptyStripPictures();

    // 11-12. The list filters; an unset filter becomes "All" and is written back.
    const std::optional<QString> storedEngineFilter = settings.value(SettingKey::engineFilter);
    // Absent means the filter was never stored. A stored value is kept as it is even when no menu
    // item matches it, and in that case an empty item name is passed.
    if (!storedEngineFilter) {
        paths.engineFilter = QStringLiteral("All");
        settings.setValue(SettingKey::engineFilter, paths.engineFilter);
    } else {
        paths.engineFilter = *storedEngineFilter;
    }
    steps.checkEngineFilterItem(engineFilterMenuItem(paths.engineFilter));
    steps.readEngFilter();

    const std::optional<QString> storedWagonFilter = settings.value(SettingKey::wagonFilter);
    if (!storedWagonFilter) {
        paths.wagonFilter = QStringLiteral("All");
        settings.setValue(SettingKey::wagonFilter, paths.wagonFilter);
    } else {
        paths.wagonFilter = *storedWagonFilter;
    }
    steps.checkWagonFilterItem(wagonFilterMenuItem(paths.wagonFilter));
    steps.readWagFilter();

    // 13-16.
    steps.setHelpFile(HelpFile::helpFilePath());
    QString showPicture = stored(SettingKey::showPicture);
    // Blanks are removed before comparing, so "on " counts as on; any other value takes neither
    // branch.
    showPicture.remove(QLatin1Char(' '));
    if (showPicture == QLatin1String("on"))
        steps.applyShowPicture(true);
    else if (showPicture == QLatin1String("off"))
        steps.applyShowPicture(false);
    steps.resetSelection();
    steps.closeSplashAndDebug();
    steps.setBusyPointer(false);

    // 17.
    if (!commandLine.debugMode && !commandLine.consistFilePath.isEmpty())
        steps.loadCommandLineConsist(commandLine.consistFilePath);
    return true;
}

} // namespace StartUp
