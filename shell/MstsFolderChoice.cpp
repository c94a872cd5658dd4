#include "shell/MstsFolderChoice.h"

#include "common/MstsPath.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/Settings.h"
#include "common/SettingsRouting.h"

#include <QDir>
#include <QFileInfo>

namespace MstsFolderChoice {

QString normalizeTypedFolder(const QString& text)
{
    QString result = text;
    while (result.contains(QLatin1String("\\\\")))
        result.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return result;
}

QString initialFolder(AppState& state)
{
    if (settingsRoutedToStore()) {
        state.paths.mstsPath = MstsPath::onDisk(storedSetting(Setting::mstsPath).value_or(QString()));
        state.paths.consistsPath = MstsPath::onDisk(storedSetting(Setting::consistsPath).value_or(QString()));
        state.paths.trainsetPath = MstsPath::onDisk(storedSetting(Setting::trainsetPath).value_or(QString()));
        state.paths.soundPath = MstsPath::onDisk(storedSetting(Setting::soundPath).value_or(QString()));
    } else {
        readSettings(state.settings);
        state.paths.mstsPath = MstsPath::onDisk(state.settings.trimmed(Setting::mstsPath));
        state.paths.consistsPath = MstsPath::onDisk(state.settings.trimmed(Setting::consistsPath));
        state.paths.trainsetPath = MstsPath::onDisk(state.settings.trimmed(Setting::trainsetPath));
        state.paths.soundPath = MstsPath::onDisk(state.settings.trimmed(Setting::soundPath));
    }
    if (isNotSet(state.paths.mstsPath))
        return QDir::rootPath();
    if (QFileInfo(state.paths.mstsPath).isDir())
        return QDir::cleanPath(state.paths.mstsPath);
    return {};
}

SetResult setFolder(AppState& state, const QString& text)
{
    PathVariables& paths = state.paths;
    // The light edition takes the folder as typed and keeps a refused one in memory.
    const QString folder = state.lightEdition ? text : normalizeTypedFolder(text);
    if (state.lightEdition)
        paths.mstsPath = folder;
    // An empty box is refused too: stored, it would leave start-up without a folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return SetResult::InvalidFolder;
    paths.mstsPath = folder;
    MstsPath::setInstallationRoot(folder);
    paths.consistsPath = folder + QStringLiteral("/TRAINS/CONSISTS");
    paths.trainsetPath = folder + QStringLiteral("/TRAINS/TRAINSET");
    paths.soundPath = folder + QStringLiteral("/SOUND");
    if (settingsRoutedToStore()) {
        rememberSetting(state.settings, Setting::mstsPath, paths.mstsPath);
        rememberSetting(state.settings, Setting::consistsPath, paths.consistsPath);
        rememberSetting(state.settings, Setting::trainsetPath, paths.trainsetPath);
        rememberSetting(state.settings, Setting::soundPath, paths.soundPath);
        return SetResult::Stored;
    }
    state.settings.setText(Setting::mstsPath, paths.mstsPath);
    state.settings.setText(Setting::consistsPath, paths.consistsPath);
    state.settings.setText(Setting::trainsetPath, paths.trainsetPath);
    state.settings.setText(Setting::soundPath, paths.soundPath);
    writeSettings(state.settings);
    // The record keeps the names as written; the variables take the disk's spelling.
    paths.consistsPath = MstsPath::onDisk(paths.consistsPath);
    paths.trainsetPath = MstsPath::onDisk(paths.trainsetPath);
    paths.soundPath = MstsPath::onDisk(paths.soundPath);
    return SetResult::Stored;
}

} // namespace MstsFolderChoice
