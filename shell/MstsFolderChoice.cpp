/*
 * Works out which MSTS installation folder the folder dialog starts with and what happens when the
 * user sets one, with no window involved. initialFolder reloads the four path variables from the
 * settings store and picks the text box's first content. setFolder checks the typed folder and
 * only then writes it, and three folders beneath it, into both the store and state.paths.
 * state.lightEdition changes how setFolder treats the text and what it leaves behind.
 */
#include "shell/MstsFolderChoice.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace MstsFolderChoice {

QString normalizeTypedFolder(const QString& text)
{
    QString result = text;
    // The loop repeats until no pair is left, so a run of any length ends as one: three
    // backslashes become two after one pass and one after the next.
    while (result.contains(QLatin1String("\\\\")))
        result.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return result;
}

namespace {
QString storedFolder(SettingKey key)
{
    // A key with no stored value yields an empty string before it is turned into a path variable.
    return MstsPath::onDisk(settingsStore().value(key).value_or(QString()));
}
} // namespace

QString initialFolder(AppState& state)
{
    // All four variables are reloaded each time, so a refused text the light edition kept in
    // mstsPath is replaced by the stored folder.
    state.paths.mstsPath = storedFolder(SettingKey::mstsPath);
    state.paths.consistsPath = storedFolder(SettingKey::consistsPath);
    state.paths.trainsetPath = storedFolder(SettingKey::trainsetPath);
    state.paths.soundPath = storedFolder(SettingKey::soundPath);
    if (isNotSet(state.paths.mstsPath))
        return QDir::rootPath();
    // A stored folder that no longer exists gives an empty box instead of the root.
    if (QFileInfo(state.paths.mstsPath).isDir())
        return QDir::cleanPath(state.paths.mstsPath);
    return {};
}

SetResult setFolder(AppState& state, const QString& text)
{
    PathVariables& paths = state.paths;
    // The light edition takes the folder as typed and keeps a refused one in memory.
    const QString folder = state.lightEdition ? text : normalizeTypedFolder(text);
    // Assigned before the check, so a refused folder still stays in mstsPath for the run.
    if (state.lightEdition)
        paths.mstsPath = folder;
    // An empty box is refused too: stored, it would leave start-up without a folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return SetResult::InvalidFolder;
    paths.mstsPath = folder;
    MstsPath::setInstallationRoot(folder);
    // The derived folders are the root with fixed subpaths appended: "D:/MSTS" gives
    // "D:/MSTS/TRAINS/CONSISTS".
    paths.consistsPath = folder + QStringLiteral("/TRAINS/CONSISTS");
    paths.trainsetPath = folder + QStringLiteral("/TRAINS/TRAINSET");
    paths.soundPath = folder + QStringLiteral("/SOUND");
    SettingsStore& settings = settingsStore();
    settings.setValue(SettingKey::mstsPath, paths.mstsPath);
    settings.setValue(SettingKey::consistsPath, paths.consistsPath);
    settings.setValue(SettingKey::trainsetPath, paths.trainsetPath);
    settings.setValue(SettingKey::soundPath, paths.soundPath);
    // The light edition keeps the derived paths exactly as they were built.
    if (state.lightEdition)
        return SetResult::Stored;
    // The record keeps the names as written; the variables take the disk's spelling.
    paths.consistsPath = MstsPath::onDisk(paths.consistsPath);
    paths.trainsetPath = MstsPath::onDisk(paths.trainsetPath);
    paths.soundPath = MstsPath::onDisk(paths.soundPath);
    return SetResult::Stored;
}

} // namespace MstsFolderChoice
