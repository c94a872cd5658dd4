#include "unitfiles/Aliasing.h"

#include "common/AtomicFile.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "unitfiles/AliasRules.h"
#include "unitfiles/AliasTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

using namespace AliasTexts;

namespace {

constexpr qint64 kFileCap = kMstsFileCap;

const QString kCabView = QStringLiteral("CABVIEW");
const QString kSound = QStringLiteral("SOUND");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

std::optional<QByteArray> readBytes(const QString& path, QString* error = nullptr)
{
    UserFileRead read = readUserFile(path);
    if (!read.ok()) {
        if (error)
            *error = read.failure == ReadFailure::TooLarge ? QStringLiteral("the file is too large")
                                                           : QStringLiteral("the file cannot be opened");
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool holdsFolderReference(const QByteArray& bytes)
{
    static const QByteArray back("\x2E\x00\x2E\x00\x5C\x00", 6);
    static const QByteArray forward("\x2E\x00\x2E\x00\x2F\x00", 6);
    return bytes.contains(back) || bytes.contains(forward);
}

bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

bool liesInside(const QString& folder, const QString& file)
{
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString p = QFileInfo(file).canonicalFilePath();
    if (f.isEmpty() || p.isEmpty())
        return false;
    return p.startsWith(f + u'/');
}

// The real file for a name as an engine or a list spells it, found without regard to
// case; the name as given when there is none.
QString fileIn(const QString& folder, const QString& name)
{
    const MstsPath::Resolved r = MstsPath::resolve(folder, name);
    return r.found() ? r.path : folder + u'/' + MstsPath::toNative(name);
}

std::optional<QString> folderIn(const QString& folder, const QString& name)
{
    const MstsPath::Resolved r = MstsPath::resolve(folder, name);
    if (r.found() && QFileInfo(r.path).isDir())
        return r.path;
    return std::nullopt;
}

void say(const AliasContext& context, const QString& text, MessageIcon icon, const QString& title = {})
{
    // Every message is shown with the normal pointer.
    if (context.busy)
        context.busy(false);
    showMessage(text, icon, title);
}

// Steps that change files, each with the step that takes it back. A failure part-way
// runs the taken-back steps in reverse order.
class FileChanges {
public:
    bool failed() const { return !m_failure.isEmpty(); }
    QString failedPath() const { return m_failedPath; }
    QString failure() const { return m_failure; }

    bool fail(const QString& path, const QString& reason)
    {
        m_failedPath = path;
        m_failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
        return false;
    }

    void onUndo(const QString& path, std::function<bool()> undo) { m_undo.append({path, std::move(undo)}); }

    bool makeFolder(const QString& path)
    {
        if (QFileInfo(path).isDir())
            return true;
        if (!QDir().mkdir(path))
            return fail(path, QStringLiteral("the folder could not be created"));
        onUndo(path, [path] { return QDir().rmdir(path); });
        return true;
    }

    bool writeFile(const QString& path, const QByteArray& bytes)
    {
        std::optional<QByteArray> old;
        if (QFileInfo::exists(path)) {
            QString error;
            old = readBytes(path, &error);
            if (!old)
                return fail(path, error);
        }
        const WriteResult written = writeFileAtomically(path, bytes);
        if (!written)
            return fail(path, written.error);
        if (old)
            onUndo(path, [path, bytes = *old] { return bool(writeFileAtomically(path, bytes)); });
        else
            onUndo(path, [path] { return QFile::remove(path); });
        return true;
    }

    // toTrash: the file goes to the desktop's trash, for files no backup keeps.
    bool removeFile(const QString& path, bool toTrash)
    {
        QString error;
        const std::optional<QByteArray> old = readBytes(path, &error);
        if (!old)
            return fail(path, error);
        QFile file(path);
        const bool gone = toTrash ? file.moveToTrash() : file.remove();
        if (!gone)
            return fail(path, file.errorString());
        onUndo(path, [path, bytes = *old] { return bool(writeFileAtomically(path, bytes)); });
        return true;
    }

    // Takes every step back; returns the paths that could not be put back.
    QStringList rollback()
    {
        QStringList notBack;
        for (qsizetype i = m_undo.size() - 1; i >= 0; --i)
            if (!m_undo[i].undo())
                notBack.append(native(m_undo[i].path));
        m_undo.clear();
        return notBack;
    }

private:
    struct Undo {
        QString path;
        std::function<bool()> undo;
    };
    QList<Undo> m_undo;
    QString m_failedPath;
    QString m_failure;
};

// The message after a failure part-way, once the steps were taken back.
QString failureText(const QString& lead, FileChanges& changes)
{
    const QStringList notBack = changes.rollback();
    QString text = lead + native(changes.failedPath()) + u'\n' + changes.failure() + u'\n';
    if (notBack.isEmpty())
        text += kLeftAsItWas;
    else
        text += kNotPutBack + u'\n' + notBack.join(u'\n');
    return text;
}

// replaceEngineFile: the new engine goes over the old one in one step; the first backup
// is kept, never overwritten.
bool replaceEngineFile(FileChanges& changes, const FileSnapshot& engine, const QByteArray& newBytes,
                       bool backup, const QString& backupPath)
{
    const RewriteResult result = rewriteUserFile(engine, newBytes, backup ? backupPath : QString(),
                                                 backup ? BackupRule::KeepFirst : BackupRule::None);
    if (result.outcome == RewriteOutcome::Failed)
        return changes.fail(engine.path, result.error);
    // Nothing to write, but the backup the user asked for is made all the same.
    if (result.outcome == RewriteOutcome::Unchanged && backup && !result.backupMade && !QFileInfo::exists(backupPath))
        return changes.writeFile(backupPath, engine.bytes);
    const QString path = engine.path;
    const QByteArray old = engine.bytes;
    const bool backupMade = result.backupMade;
    const QString madeBackup = result.backupPath;
    changes.onUndo(path, [path, old, backupMade, madeBackup] {
        bool ok = true;
        if (backupMade)
            ok = QFile::remove(madeBackup);
        const FileSnapshot now = snapshotUserFile(path, kFileCap);
        return rewriteUserFile(now, old).outcome != RewriteOutcome::Failed && ok;
    });
    return true;
}

// The cab-view or sound files an alias from an engine puts into the target's folder.
struct FolderPlan {
    QString subFolder;          // "CABVIEW" or "SOUND"
    QString pattern;            // "*.cvf" or "*.sms"
    QString folder;             // the target's sub-folder (may not exist yet)
    bool exists = false;
    QList<std::pair<QString, QByteArray>> writes; // name, re-pointed content
    QStringList present;        // names matching pattern in the folder now
};

bool writesName(const FolderPlan& plan, const QString& name)
{
    for (const auto& write : plan.writes)
        if (write.first == name)
            return true;
    return false;
}

// Backs up the files the plan replaces, once: a sub-folder already in the backup holds
// the state from before the first alias and stays.
bool backUpFolder(FileChanges& changes, const FolderPlan& plan, const QString& backupRoot)
{
    const QString target = MstsPath::join(backupRoot, plan.subFolder);
    if (QFileInfo(target).isDir())
        return true;
    if (!changes.makeFolder(backupRoot) || !changes.makeFolder(target))
        return false;
    for (const QString& name : plan.present) {
        QString error;
        const std::optional<QByteArray> bytes = readBytes(MstsPath::join(plan.folder, name), &error);
        if (!bytes)
            return changes.fail(MstsPath::join(plan.folder, name), error);
        if (!changes.writeFile(MstsPath::join(target, name), *bytes))
            return false;
    }
    return true;
}

bool applyFolderPlan(FileChanges& changes, const FolderPlan& plan, bool backedUp)
{
    if (!plan.exists && !changes.makeFolder(plan.folder))
        return false;
    for (const auto& [name, bytes] : plan.writes)
        if (!changes.writeFile(MstsPath::join(plan.folder, name), bytes))
            return false;
    for (const QString& name : plan.present)
        if (!writesName(plan, name) && !changes.removeFile(MstsPath::join(plan.folder, name), !backedUp))
            return false;
    return true;
}

std::optional<FolderPlan> planFolder(const UnitRecord& target, const QString& subFolder, const QString& pattern)
{
    FolderPlan plan;
    plan.subFolder = subFolder;
    plan.pattern = pattern;
    if (const std::optional<QString> existing = folderIn(target.folderPath, subFolder)) {
        plan.folder = *existing;
        plan.exists = true;
        plan.present = MstsPath::listFiles(plan.folder, pattern);
    } else {
        plan.folder = MstsPath::join(target.folderPath, subFolder);
    }
    return plan;
}

} // namespace

QString engineBackupPath(const QString& folderPath, const QString& listText)
{
    const QString name = listText.toUpper() + QStringLiteral(".bk");
    const MstsPath::Resolved existing = MstsPath::resolve(folderPath, name);
    return existing.found() ? existing.path : MstsPath::join(folderPath, name);
}

QString folderBackupPath(const QString& folderPath, const QString& listText)
{
    const QString name = listText.toUpper() + QStringLiteral(".bk.files");
    const MstsPath::Resolved existing = MstsPath::resolve(folderPath, name);
    return existing.found() ? existing.path : MstsPath::join(folderPath, name);
}

AliasLists sortEnginesForAliasing(const UnitTable& engines, const std::function<void(bool)>& busy)
{
    AliasLists lists;
    auto cannotRead = [&busy](const QString& name) {
        if (busy)
            busy(false);
        showMessage(kOpenError + u'\\' + name, MessageIcon::Critical);
    };
    for (const UnitRecord& unit : engines.units()) {
        if (unit.fileName.isEmpty())
            break;
        const std::optional<QString> folder = folderIn(unit.folderPath, kCabView);
        if (!folder)
            continue;
        const QStringList files = MstsPath::listFiles(*folder, QStringLiteral("*.cvf"));
        if (files.isEmpty()) {
            lists.notAliased.append(unit.fileName);
            continue;
        }
        const std::optional<QByteArray> bytes = readBytes(MstsPath::join(*folder, files.first()));
        if (!bytes) {
            cannotRead(files.first());
            return lists;
        }
        (holdsFolderReference(*bytes) ? lists.notAliased : lists.cabSources).append(unit.fileName);
    }
    for (const UnitRecord& unit : engines.units()) {
        if (unit.fileName.isEmpty())
            break;
        const std::optional<QString> folder = folderIn(unit.folderPath, kSound);
        if (!folder)
            continue;
        const QStringList files = MstsPath::listFiles(*folder, QStringLiteral("*.sms"));
        bool clean = !files.isEmpty();
        for (qsizetype i = 0; i < files.size() && i < 2; ++i) {
            const std::optional<QByteArray> bytes = readBytes(MstsPath::join(*folder, files[i]));
            if (!bytes) {
                cannotRead(files[i]);
                return lists;
            }
            if (holdsFolderReference(*bytes))
                clean = false;
        }
        if (clean)
            lists.soundSources.append(unit.fileName);
    }
    return lists;
}

void deleteScratchEngines()
{
    ScratchFolder::forThisRun().removeMatching(QStringLiteral("*.eng"));
}

namespace {

// A source engine's lines, or a message and nullopt.
std::optional<QStringList> readSourceEngine(const AliasContext& context, const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes) {
        say(context, kOpenError + native(path), MessageIcon::Critical);
        return std::nullopt;
    }
    return readMstsLines(*bytes);
}

void sayContainsError(const AliasContext& context, const QString& path)
{
    say(context, containsError(native(path)), MessageIcon::Critical, kErrorTitle);
    deleteScratchEngines();
}

// The target's rewrite up to the scratch copy: nullopt after a message.
struct TargetRewrite {
    FileSnapshot engine;
    QByteArray newBytes;
};
std::optional<TargetRewrite> rewriteTarget(const AliasContext& context, const UnitRecord& target,
                                           const QString& listText, const LineRule& rule,
                                           const QString& scratchFailure)
{
    TargetRewrite rewrite;
    const QString path = fileIn(target.folderPath, listText);
    rewrite.engine = snapshotUserFile(path, kFileCap);
    if (!rewrite.engine.ok) {
        say(context, kOpenError + native(path), MessageIcon::Critical);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = rewriteEngineLines(readMstsLines(rewrite.engine.bytes), rule);
    if (!bytes) {
        sayContainsError(context, path);
        return std::nullopt;
    }
    rewrite.newBytes = *bytes;
    // The scratch copy keeps what is about to be written, for a look after a failure.
    const QString scratch = ScratchFolder::forThisRun().filePath(listText);
    if (!writeFileAtomically(scratch, rewrite.newBytes)) {
        say(context, scratchFailure + native(scratch), MessageIcon::Critical);
        return std::nullopt;
    }
    return rewrite;
}

// The engine alone changes (folder operations).
bool replaceOnly(const AliasContext& context, const UnitRecord& target, const QString& listText,
                 const TargetRewrite& rewrite)
{
    FileChanges changes;
    if (!replaceEngineFile(changes, rewrite.engine, rewrite.newBytes, context.backup,
                           engineBackupPath(target.folderPath, listText))) {
        say(context, failureText(kWriteError, changes), MessageIcon::Critical);
        return false;
    }
    say(context, kAliased, MessageIcon::Information);
    return true;
}

} // namespace

bool aliasFromEngine(const AliasContext& context, const EngineAliasRequest& request)
{
    if (request.targetCount == 0) {
        showMessage(kNoEngines, MessageIcon::Exclamation);
        return false;
    }
    if (request.target.isEmpty()) {
        showMessage(kNoTarget, MessageIcon::Exclamation);
        return false;
    }
    if (request.cabSource.isEmpty()) {
        showMessage(kNoCabSource, MessageIcon::Exclamation);
        return false;
    }
    if (request.soundSource.isEmpty()) {
        showMessage(kNoSoundSource, MessageIcon::Exclamation);
        return false;
    }
    if (request.target == request.cabSource || request.target == request.soundSource) {
        showMessage(kSelfAlias, MessageIcon::Exclamation);
        return false;
    }
    if (context.busy)
        context.busy(true);

    const int targetIndex = findEngineEntry(context.engines, request.target);
    const int cabIndex = request.cabSource == kNoAlias ? -1 : findEngineEntry(context.engines, request.cabSource);
    const int soundIndex = request.soundSource == kNoAlias ? -1 : findEngineEntry(context.engines, request.soundSource);
    if (targetIndex < 0 || (request.cabSource != kNoAlias && cabIndex < 0)
        || (request.soundSource != kNoAlias && soundIndex < 0)) {
        say(context, kAliasError, MessageIcon::Critical);
        return false;
    }
    const UnitRecord& target = context.engines[targetIndex];

    // Everything is read and checked before the first file changes.
    QString cabViewName;
    QStringList soundNames;
    if (cabIndex >= 0) {
        const UnitRecord& source = context.engines[cabIndex];
        const QString path = fileIn(source.folderPath, request.cabSource);
        const std::optional<QStringList> lines = readSourceEngine(context, path);
        if (!lines)
            return false;
        const SourceReadResult read = readCabSource(*lines);
        // A source without a CabView line has nothing to give: refused like a broken one.
        if (read.status != SourceReadResult::Ok || read.cabViewName.isEmpty()) {
            sayContainsError(context, path);
            return false;
        }
        cabViewName = read.cabViewName;
    }
    if (soundIndex >= 0) {
        const UnitRecord& source = context.engines[soundIndex];
        const QString path = fileIn(source.folderPath, request.soundSource);
        const std::optional<QStringList> lines = readSourceEngine(context, path);
        if (!lines)
            return false;
        const SourceReadResult read = readSoundSource(*lines);
        if (read.status != SourceReadResult::Ok || read.soundNames.isEmpty()) {
            sayContainsError(context, path);
            return false;
        }
        soundNames = read.soundNames;
    }

    // A source in the target's own folder: its files are already there, only the
    // engine's lines change.
    const bool copyCab = cabIndex >= 0 && !sameFolder(context.engines[cabIndex].folderPath, target.folderPath);
    const bool copySound = soundIndex >= 0 && !sameFolder(context.engines[soundIndex].folderPath, target.folderPath);
    QString cabPrefix;
    QString soundPrefix;
    if (copyCab) {
        const std::optional<QString> prefix =
            folderPrefix(context.trainsetPath, context.engines[cabIndex].folderPath, kCabView);
        if (!prefix) {
            say(context, kAliasError, MessageIcon::Critical);
            return false;
        }
        cabPrefix = *prefix;
    }
    if (copySound) {
        const std::optional<QString> prefix =
            folderPrefix(context.trainsetPath, context.engines[soundIndex].folderPath, kSound);
        if (!prefix) {
            say(context, kAliasError, MessageIcon::Critical);
            return false;
        }
        soundPrefix = *prefix;
    }

    // A plain name is copied into the target's folder; a name with a folder of its own
    // is written so that it leads to the same file from the target.
    const QString writtenCab = copyCab ? targetReference(cabViewName, cabPrefix) : cabViewName;
    QStringList writtenSounds;
    for (const QString& name : soundNames)
        writtenSounds.append(copySound ? targetReference(name, soundPrefix) : name);

    const std::optional<TargetRewrite> rewrite =
        rewriteTarget(context, target, request.target, engineAliasRule(writtenCab, writtenSounds), kWriteError);
    if (!rewrite)
        return false;

    // The re-pointed copies, made in memory from the sources.
    auto copyOf = [&](const UnitRecord& source, const QString& subFolder, const QString& name,
                      const QString& prefix, QString (*repoint)(const QString&, const QString&))
        -> std::optional<QByteArray> {
        const QString path = fileIn(source.folderPath, subFolder + u'\\' + name);
        const std::optional<QByteArray> bytes = readBytes(path);
        if (!bytes) {
            say(context, kOpenError + native(path), MessageIcon::Critical);
            return std::nullopt;
        }
        QStringList lines = readMstsLines(*bytes);
        for (QString& line : lines)
            line = repoint(line, prefix);
        return writeMstsLines(lines);
    };
    std::optional<FolderPlan> cabPlan;
    std::optional<FolderPlan> soundPlan;
    if (copyCab && isPlainFileName(cabViewName)) {
        cabPlan = planFolder(target, kCabView, QStringLiteral("*.cvf"));
        const std::optional<QByteArray> copy =
            copyOf(context.engines[cabIndex], kCabView, cabViewName, cabPrefix, repointCabLine);
        if (!copy)
            return false;
        cabPlan->writes.append({cabViewName, *copy});
    }
    if (copySound) {
        soundPlan = planFolder(target, kSound, QStringLiteral("*.sms"));
        for (const QString& name : soundNames) {
            if (!isPlainFileName(name) || writesName(*soundPlan, name))
                continue;
            const std::optional<QByteArray> copy =
                copyOf(context.engines[soundIndex], kSound, name, soundPrefix, repointSoundLine);
            if (!copy)
                return false;
            soundPlan->writes.append({name, *copy});
        }
        if (soundPlan->writes.isEmpty())
            soundPlan.reset();
    }

    // Backups first, then the engine, then its folders; a failure takes all back.
    FileChanges changes;
    const QString backupRoot = folderBackupPath(target.folderPath, request.target);
    bool ok = true;
    if (context.backup) {
        if (cabPlan)
            ok = ok && backUpFolder(changes, *cabPlan, backupRoot);
        if (soundPlan)
            ok = ok && backUpFolder(changes, *soundPlan, backupRoot);
    }
    ok = ok && replaceEngineFile(changes, rewrite->engine, rewrite->newBytes, context.backup,
                                 engineBackupPath(target.folderPath, request.target));
    if (cabPlan)
        ok = ok && applyFolderPlan(changes, *cabPlan, context.backup);
    if (soundPlan)
        ok = ok && applyFolderPlan(changes, *soundPlan, context.backup);
    if (!ok) {
        say(context, failureText(kWriteError, changes), MessageIcon::Critical);
        deleteScratchEngines();
        return false;
    }
    deleteScratchEngines();
    say(context, kAliased, MessageIcon::Information);
    return true;
}

bool aliasCabsFromFolder(const AliasContext& context, const QString& target, const QString& pickedCvf)
{
    if (context.busy)
        context.busy(true);
    const int index = findEngineEntry(context.engines, target);
    const std::optional<QString> reference = aliasReference(context.trainsetPath, pickedCvf);
    if (index < 0 || !reference) {
        say(context, kAliasError, MessageIcon::Critical);
        return false;
    }
    const UnitRecord& unit = context.engines[index];
    const std::optional<TargetRewrite> rewrite = rewriteTarget(context, unit, target, cabFolderRule(*reference), kOpenError);
    return rewrite && replaceOnly(context, unit, target, *rewrite);
}

bool aliasSoundsFromFolder(const AliasContext& context, const QString& target, const QString& cabSoundPath,
                           const QString& engineSoundPath)
{
    if (!cabSoundPath.right(3).toUpper().endsWith(QLatin1String("SMS"))
        || !engineSoundPath.right(3).toUpper().endsWith(QLatin1String("SMS"))) {
        showMessage(kIncompleteSounds, MessageIcon::Exclamation);
        return false;
    }
    if (context.busy)
        context.busy(true);
    const int index = findEngineEntry(context.engines, target);
    const std::optional<QString> cabReference = aliasReference(context.trainsetPath, cabSoundPath);
    const std::optional<QString> engineReference = aliasReference(context.trainsetPath, engineSoundPath);
    if (index < 0 || !cabReference || !engineReference) {
        say(context, kAliasError, MessageIcon::Critical);
        return false;
    }
    const UnitRecord& unit = context.engines[index];
    const std::optional<TargetRewrite> rewrite =
        rewriteTarget(context, unit, target, soundFolderRule(*engineReference, *cabReference), kOpenError);
    return rewrite && replaceOnly(context, unit, target, *rewrite);
}

void offerSubFolderErase(const UnitTable& engines, const QString& subFolder, int engineIndex,
                         const QStringList& pickedFiles)
{
    if (engineIndex < 0 || engineIndex >= engines.count())
        return;
    const UnitRecord& unit = engines[engineIndex];
    const std::optional<QString> folder = folderIn(unit.folderPath, subFolder);
    if (!folder)
        return;
    // The engine now uses the picked files; never offer the folder they lie in.
    for (const QString& picked : pickedFiles)
        if (liesInside(*folder, picked))
            return;
    QStringList others;
    for (int i = 0; i < engines.count(); ++i)
        if (i != engineIndex && sameFolder(engines[i].folderPath, unit.folderPath))
            others.append(engines[i].fileName);
    QString text = kEraseSubFolder;
    if (!others.isEmpty())
        text += QStringLiteral("\n\n") + kSharedSubFolder + u' ' + others.join(QStringLiteral(", "));
    if (askQuestion(text, MessageButtons::OkCancel, MessageIcon::None) != Answer::Ok)
        return;
    recycleFile(*folder, false);
}

bool restoreEngine(const AliasContext& context, const QString& target)
{
    if (context.busy)
        context.busy(true);
    const int index = findEngineEntry(context.engines, target);
    if (index < 0) {
        say(context, kNothingToRestore, MessageIcon::Exclamation);
        return false;
    }
    const UnitRecord& unit = context.engines[index];
    const QString backup = engineBackupPath(unit.folderPath, target);
    const QFileInfo backupInfo(backup);
    if (!backupInfo.isFile() || backupInfo.size() == 0) {
        say(context, kNothingToRestore, MessageIcon::Exclamation);
        return false;
    }
    const std::optional<QByteArray> old = readBytes(backup);
    const QString enginePath = fileIn(unit.folderPath, target);
    FileChanges changes;
    bool ok = old.has_value();
    if (!ok)
        changes.fail(backup, QStringLiteral("the backup could not be read"));

    // The cab-view and sound files the alias replaced come back first.
    const QString backupRoot = folderBackupPath(unit.folderPath, target);
    const QList<std::pair<QString, QString>> subFolders = {{kCabView, QStringLiteral("*.cvf")},
                                                           {kSound, QStringLiteral("*.sms")}};
    for (const auto& [subFolder, pattern] : subFolders) {
        const std::optional<QString> kept = folderIn(backupRoot, subFolder);
        if (!ok || !kept)
            continue;
        const QString folder = folderIn(unit.folderPath, subFolder).value_or(MstsPath::join(unit.folderPath, subFolder));
        ok = changes.makeFolder(folder);
        const QStringList keptNames = MstsPath::listFiles(*kept, pattern);
        for (const QString& name : keptNames) {
            if (!ok)
                break;
            QString error;
            const std::optional<QByteArray> bytes = readBytes(MstsPath::join(*kept, name), &error);
            ok = bytes ? changes.writeFile(MstsPath::join(folder, name), *bytes)
                       : changes.fail(MstsPath::join(*kept, name), error);
        }
        for (const QString& name : MstsPath::listFiles(folder, pattern)) {
            if (!ok)
                break;
            if (!keptNames.contains(name))
                ok = changes.removeFile(MstsPath::join(folder, name), true);
        }
    }
    if (ok) {
        // The engine file may be missing: the backup becomes the engine all the same.
        FileSnapshot now;
        if (QFileInfo::exists(enginePath)) {
            now = snapshotUserFile(enginePath, kFileCap);
            if (!now.ok)
                ok = changes.fail(enginePath, now.error);
        }
        if (ok) {
            const QByteArray previous = now.bytes;
            const bool existed = now.ok;
            const RewriteResult result = restoreUserFile(backup, enginePath, now);
            if (result.outcome == RewriteOutcome::Failed) {
                ok = changes.fail(enginePath, result.error);
            } else {
                changes.onUndo(enginePath, [enginePath, previous, existed] {
                    if (!existed)
                        return QFile::remove(enginePath);
                    return rewriteUserFile(snapshotUserFile(enginePath, kFileCap), previous).outcome
                        != RewriteOutcome::Failed;
                });
            }
        }
    }
    if (!ok) {
        changes.rollback();
        say(context, restoreFailed(unit.displayName), MessageIcon::Critical);
        return false;
    }
    // The backups are used up.
    QFile::remove(backup);
    if (QFileInfo(backupRoot).isDir())
        QDir(backupRoot).removeRecursively();
    say(context, restored(unit.displayName), MessageIcon::Information);
    return true;
}
