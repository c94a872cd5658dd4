#include "shell/OutsideSetupRules.h"

#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/Settings.h"
#include "common/SettingsStore.h"
#include "shell/DefaultEditor.h"
#include "shell/OutsideSetupTexts.h"

#include <QDir>
#include <QFileInfo>

namespace OutsideSetup {
namespace {

// The store names its values as the record names its members.
SettingKey keyOf(Setting member)
{
    return static_cast<SettingKey>(static_cast<int>(member));
}

void store(Setting member, QString& variable, const QString& value)
{
    variable = value;
    settingsStore().setValue(keyOf(member), value);
}

void refuse(QStringView first, QStringView second)
{
    showMessage(first.toString() + QLatin1Char('\n') + second.toString(), MessageIcon::Critical);
}

// A stored path as a path variable: empty when not set (the store never hands out a NUL).
QString storedPath(Setting member)
{
    return settingsStore().value(keyOf(member)).value_or(QString());
}

bool isSeparator(QChar c)
{
#if defined(Q_OS_WIN)
    return c == u'/' || c == u'\\';
#else
    return c == u'/';
#endif
}

} // namespace

QString folderOf(const QString& programPath)
{
    for (qsizetype i = programPath.size() - 1; i >= 0; --i) {
        if (isSeparator(programPath[i]))
            return programPath.left(i);
    }
    return {};
}

QString collapseSeparators(const QString& path)
{
    QString result = QDir::fromNativeSeparators(path);
    // A leading "//" on Windows starts a network path; keep it.
#if defined(Q_OS_WIN)
    const qsizetype from = result.startsWith(QLatin1String("//")) ? 1 : 0;
#else
    const qsizetype from = 0;
#endif
    for (qsizetype i = result.size() - 1; i > from; --i) {
        if (result[i] == u'/' && result[i - 1] == u'/')
            result.remove(i, 1);
    }
    return result;
}

StoredPathPlace storedPathPlace(const QString& stored)
{
    for (qsizetype i = stored.size() - 1; i >= 0; --i) {
        if (isSeparator(stored[i]))
            return {stored.left(i + 1), stored.mid(i + 1)};
    }
    return {QString(), stored};
}

bool hasViewer(const QString& viewerPath)
{
    return !isNotSet(viewerPath) && viewerPath != OutsideSetupTexts::kNoViewer;
}

bool chooseWordpad(AppState& state)
{
    // An empty path or a Windows version the table does not know would leave every
    // later "open in the editor" failing with no hint why.
    const QString editor = defaultWordpadPath();
    if (editor.isEmpty() || !QFileInfo(editor).isFile()) {
        showMessage(OutsideSetupTexts::kNoStandInEditor.toString(), MessageIcon::Exclamation);
        return false;
    }
    store(Setting::editorPath, state.paths.editorPath, editor);
    return true;
}

void answerNoViewer(AppState& state)
{
    store(Setting::viewerPath, state.paths.viewerPath,
          OutsideSetupTexts::kNoViewer.toString());
}

bool takeStoredViewer(AppState& state)
{
    state.paths.viewerPath = storedPath(Setting::viewerPath);
    return !isNotSet(state.paths.viewerPath);
}

QString openProgramPicker(AppState& state, Setting member)
{
    const QString stored = storedPath(member);
    if (member == Setting::editorPath)
        state.paths.editorPath = stored;
    else if (member == Setting::viewerPath)
        state.paths.viewerPath = stored;
    return stored;
}

bool setEditorPath(AppState& state, const QString& text)
{
    const QString path = state.lightEdition ? text : collapseSeparators(text);
    if (!QFileInfo(path).isFile()) {
        refuse(uiText(701, OutsideSetupTexts::kInvalid), uiText(702, OutsideSetupTexts::kEditorExample));
        return false;
    }
    store(Setting::editorPath, state.paths.editorPath, path);
    return true;
}

bool setViewerPath(AppState& state, const QString& text)
{
    if (state.lightEdition) {
        // Any existing file will do; what it is shows when it is started.
        if (!QFileInfo(text).isFile()) {
            refuse(uiText(672, OutsideSetupTexts::kInvalid), uiText(673, OutsideSetupTexts::kViewerExample));
            return false;
        }
        store(Setting::viewerPath, state.paths.viewerPath, text);
        return true;
    }
    const QString path = collapseSeparators(text);
    const QFileInfo info(path);
#if defined(Q_OS_WIN)
    if (!path.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive)) {
        refuse(OutsideSetupTexts::kNotExecutable, OutsideSetupTexts::kNotExecutableHint);
        return false;
    }
    if (!info.isFile()) {
        refuse(OutsideSetupTexts::kInvalid, OutsideSetupTexts::kViewerExample);
        return false;
    }
#else
    // No file-name extension marks a program here: ask the file system instead.
    if (!info.isFile()) {
        refuse(uiText(672, OutsideSetupTexts::kInvalid), uiText(673, OutsideSetupTexts::kViewerExample));
        return false;
    }
    if (!info.isExecutable()) {
        refuse(OutsideSetupTexts::kNotExecutable, OutsideSetupTexts::kNotExecutableHint);
        return false;
    }
#endif
    store(Setting::viewerPath, state.paths.viewerPath, path);
    return true;
}

QString openScreenshotsPicker(AppState& state)
{
    state.paths.screenshotsPath = storedPath(Setting::screenshotsPath);
    if (isNotSet(state.paths.screenshotsPath) && !state.lightEdition)
        state.paths.screenshotsPath = programFolder() + QStringLiteral("/Pics");
    return state.paths.screenshotsPath;
}

bool setScreenshotsPath(AppState& state, const QString& text)
{
    if (state.lightEdition) {
        state.paths.screenshotsPath = text;
        // The capture watches this folder; a name that is no folder would never see a
        // picture, so a missing folder is refused as well as one that cannot be listed.
        if (text.isEmpty() || !MstsPath::folderListable(text)) {
            refuse(uiText(701, OutsideSetupTexts::kInvalid), uiText(733, OutsideSetupTexts::kViewerExample));
            return false;
        }
        settingsStore().setValue(keyOf(Setting::screenshotsPath), text);
        return true;
    }
    QString path = collapseSeparators(text).trimmed();
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The capture watches this folder; a name that is no folder would never see a picture.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        refuse(uiText(701, OutsideSetupTexts::kInvalid), uiText(733, OutsideSetupTexts::kViewerExample));
        return false;
    }
    store(Setting::screenshotsPath, state.paths.screenshotsPath, path);
    return true;
}

bool cancelScreenshots(AppState& state)
{
    if (state.lightEdition || !hasViewer(state.paths.viewerPath))
        return false;
    const QString folder = folderOf(state.paths.viewerPath);
    if (folder.isEmpty())
        return false;
    store(Setting::screenshotsPath, state.paths.screenshotsPath, folder);
    return true;
}

bool applyScreenshotsDefault(AppState& state)
{
    if (!hasViewer(state.paths.viewerPath) || !isNotSet(state.paths.screenshotsPath))
        return false;
    const QString folder = folderOf(state.paths.viewerPath);
    if (folder.isEmpty())
        return false;
    store(Setting::screenshotsPath, state.paths.screenshotsPath, folder);
    return true;
}

} // namespace OutsideSetup
