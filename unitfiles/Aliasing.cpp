#include "unitfiles/Aliasing.h"

#include "common/AtomicFile.h"
#include "common/FileAcl.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/OwnEntry.h"
#include "common/OwnHome.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "unitfiles/AliasRules.h"
#include "unitfiles/AliasTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace AliasTexts;

namespace {

constexpr qint64 kFileCap = kMstsFileCap;

const QString kCabView = QStringLiteral("CABVIEW");
const QString kSound = QStringLiteral("SOUND");
// A backup sub-folder is written under this name and renamed to its own name once
// every copy in it is verified, so a backup that was stopped part-way never counts.
const QString kIncomplete = QStringLiteral(".incomplete");
// A sub-folder erased after a folder alias is kept beside the engine's backup under
// its own name and this ending ("CabView.erased"), for the restore to put back.
const QString kErased = QStringLiteral(".erased");

std::function<void()> g_stepHook;
std::function<bool(const QString&)> g_renameProbe;

// Every file operation of an alias or a restore ends here.
void stepDone()
{
    if (g_stepHook)
        g_stepHook();
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Never replaces what lies at `to`. `error`: the errno of a failure.
bool renameOnDisk(const QString& from, const QString& to, int* error = nullptr)
{
    int failure = 0;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (g_renameProbe && g_renameProbe(from)) {
        failure = EPERM;
    } else if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        failure = errno;
        // A file system that cannot refuse to replace: checked first, then renamed.
        if (failure == EINVAL || failure == ENOSYS || failure == EOPNOTSUPP) {
            struct stat st {};
            if (::lstat(target.constData(), &st) == 0)
                failure = EEXIST;
            else
                failure = ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        }
    }
    if (error)
        *error = failure;
    return failure == 0;
}

// What lies at `path`, for a message: "a file", "a folder", "a link" or "something".
QString kindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("something");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    return S_ISREG(st.st_mode) ? QStringLiteral("a file") : QStringLiteral("something other than a file or folder");
}

// The first entry on the way to `path` (its folders, not itself) that is there but no
// folder; empty when there is none.
QString notAFolderOnTheWay(const QString& path)
{
    QStringList folders;
    for (QString step = QFileInfo(path).absolutePath(); !step.isEmpty(); step = QFileInfo(step).path()) {
        folders.prepend(step);
        if (QFileInfo(step).path() == step)
            break;
    }
    for (const QString& folder : std::as_const(folders)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            return folder;
    }
    return {};
}

// Why a rename to `to` failed with `error`, naming what is in the way.
QString renameFailure(const QString& to, int error)
{
    const QString lead = QStringLiteral("it could not be renamed to ") + QDir::toNativeSeparators(to);
    if (error == EEXIST || error == ENOTEMPTY)
        return lead + QStringLiteral(", as ") + kindOf(to) + QStringLiteral(" of that name is in the way");
    if (error == EXDEV)
        return lead + QStringLiteral(", as the two lie on different file systems");
    if (const QString blocking = notAFolderOnTheWay(to); !blocking.isEmpty())
        return lead + QStringLiteral(", as ") + QDir::toNativeSeparators(blocking) + QStringLiteral(" is ")
            + kindOf(blocking) + QStringLiteral(", not a folder");
    return lead + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + u')';
}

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

bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A folder the aliasing tools write into, delete from or read from: it must be no link
// and lie inside the TRAINSET folder once every link on its way is followed. A folder
// still to be created counts by the folder it would be created in.
bool insideInstallation(const QString& trainsetPath, const QString& path, bool mayBeLink = false)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !mayBeLink)
        return false;
    const QString base = QFileInfo(trainsetPath).canonicalFilePath();
    QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        if (info.exists())
            return false;
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return false;
        real = parent + u'/' + info.fileName();
    }
    return !base.isEmpty() && real.startsWith(base + u'/');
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

// A sub-folder of an engine (or of its backup), existing or to be created.
QString subFolderOf(const QString& folder, const QString& name)
{
    if (const std::optional<QString> existing = folderIn(folder, name))
        return *existing;
    const MstsPath::Resolved r = MstsPath::resolve(folder, name);
    return r.found() ? r.path : MstsPath::join(folder, name);
}

// The backup sub-folders of one kind that were stopped before they were complete.
QStringList incompleteBackups(const QString& backupRoot, const QString& subFolder)
{
    QStringList found;
    if (!QFileInfo(backupRoot).isDir())
        return found;
    const QStringList names = QDir(backupRoot).entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::Hidden
                                                             | QDir::NoDotAndDotDot,
                                                         QDir::Name);
    for (const QString& name : names)
        if (name.startsWith(subFolder + kIncomplete, Qt::CaseInsensitive))
            found.append(MstsPath::join(backupRoot, name));
    return found;
}

QString freeIncompleteName(const QString& backupRoot, const QString& subFolder)
{
    for (int n = 1;; ++n) {
        const QString path = MstsPath::join(backupRoot, subFolder + kIncomplete
                                                            + (n > 1 ? u'-' + QString::number(n) : QString()));
        if (!existsOrIsLink(path))
            return path;
    }
}

// The erased sub-folders of one kind kept in a backup folder, oldest first:
// "<Name>.erased", then "<Name>.erased-2" and so on.
QStringList erasedFolders(const QString& backupRoot, const QString& subFolder)
{
    QMap<int, QString> byAge;
    if (!QFileInfo(backupRoot).isDir())
        return {};
    const QString head = subFolder + kErased;
    const QStringList names = QDir(backupRoot).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(head, Qt::CaseInsensitive))
            continue;
        const QString rest = name.mid(head.size());
        bool number = rest.isEmpty();
        const int age = rest.isEmpty() ? 1 : rest.mid(1).toInt(&number);
        if (number && (rest.isEmpty() || rest.front() == u'-') && !byAge.contains(age))
            byAge.insert(age, MstsPath::join(backupRoot, name));
    }
    return byAge.values();
}

// The name an erased sub-folder had in the engine's folder.
QString erasedName(const QString& erased)
{
    const QString name = QFileInfo(erased).fileName();
    return name.left(name.lastIndexOf(kErased, -1, Qt::CaseInsensitive));
}

QString freeErasedName(const QString& backupRoot, const QString& name)
{
    QSet<QString> taken;
    for (const QString& entry : QDir(backupRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot))
        taken.insert(entry.toUpper());
    for (int n = 1;; ++n) {
        const QString candidate = name + kErased + (n > 1 ? u'-' + QString::number(n) : QString());
        if (!taken.contains(candidate.toUpper()))
            return MstsPath::join(backupRoot, candidate);
    }
}

bool isTemporaryName(const QString& name)
{
    return !ScratchFolder::targetOfTemporaryName(name).isEmpty();
}

// The copies in a backup folder; a temporary of a copy stopped part-way is none.
QStringList filesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf(isTemporaryName);
    return names;
}

// The names in an open folder, without "." and "..".
QList<QByteArray> namesIn(int folderFd)
{
    QList<QByteArray> names;
    const int listing = ::dup(folderFd);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// An open folder for the length of a block.
class OpenFolder {
public:
    OpenFolder() = default;
    explicit OpenFolder(int fd) : m_fd(fd) {}
    // The folder at `path`, whose way was checked: not through a link in its own place.
    explicit OpenFolder(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFolder(OpenFolder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// The entry of an open folder that a name stands for: the name itself, else the first
// entry spelled alike but for case, as MSTS names compare; empty when there is none.
QByteArray entryFor(int folderFd, const QString& name)
{
    if (folderFd < 0)
        return {};
    const QByteArray exact = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(folderFd, exact.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return exact;
    QList<QByteArray> names = namesIn(folderFd);
    std::sort(names.begin(), names.end());
    for (const QByteArray& entry : std::as_const(names))
        if (QFile::decodeName(entry).compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// A folder inside an open one, never through a link; -1 when it is none.
int openFolderAt(int folderFd, const QByteArray& name)
{
    if (folderFd < 0 || name.isEmpty())
        return -1;
    return ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A regular file read whole through an open folder, never through a link, with the
// state of the very file read.
struct HeldFile {
    QByteArray bytes;
    struct stat st {};
};

std::optional<HeldFile> regularFileAt(int folderFd, const QByteArray& name)
{
    HeldFile held;
    UserFileRead read = readOwnFileNoLinksAt(folderFd, QFile::decodeName(name), kFileCap, &held.st);
    if (!read.ok())
        return std::nullopt;
    held.bytes = std::move(read.bytes);
    return held;
}

// Who may use a file: its owner, group and mode, and its access ACL (empty: none;
// nullopt: it could not be read).
struct FileAccess {
    struct stat st {};
    std::optional<QByteArray> acl;
};

// The access of the entry `name` of an open folder (AT_FDCWD: `name` is a path), read
// from the very file `st` describes, never through a link.
FileAccess accessAt(int folderFd, const QByteArray& name, const struct stat& st)
{
    FileAccess access{st, std::nullopt};
    const int fd = ::openat(folderFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return access;
    struct stat now {};
    QByteArray acl;
    if (::fstat(fd, &now) == 0 && OwnEntry::sameEntry(now, st) && FileAcl::readAccess(fd, &acl) != FileAcl::Found::Unreadable)
        access.acl = acl;
    ::close(fd);
    return access;
}

// The regular file at `path` (no link) with its access; nullopt when there is none.
std::optional<FileAccess> accessOfFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return accessAt(AT_FDCWD, encoded, st);
}

// A file made from another (a backup's copy from the file it keeps, a file brought back
// from its copy) is no more open than that one: its group, permission bits and access
// ACL, or none where it had none, whatever the folder's default ACL would give. Where it
// cannot have that group, its own gets no more than others (see AtomicWriteRules); where
// the ACL could not be read, nobody but its owner gains by the new file. withOwner: its
// owner too (a backup's copy is the file's, whoever runs the program).
AtomicWriteRules accessLike(const FileAccess& of, bool withOwner)
{
    AtomicWriteRules rules;
    if (withOwner)
        rules.like = &of.st;
    rules.group = of.st.st_gid;
    rules.mode = unsigned(of.st.st_mode & 0777) & (of.acl ? 0777u : 0700u);
    rules.accessAcl = of.acl.value_or(QByteArray());
    return rules;
}

// Why a file was left where it is: what lay there was not the file judged any more.
const QString kChangedMeanwhile = QStringLiteral("it was changed or moved by something else meanwhile");

// What an engine's sub-folder (open; -1 when the engine has none) holds under the name
// of a backup's copy. Holds: the copy's bytes in a regular file of the user's own (`own`,
// see OwnEntry), reached without a link and not another name of the copy's very file;
// only then may the copy go, so that it is never the last of its bytes. A file of another
// user's never holds the user's copy: they may change or remove it. `prefix`: the copy is
// the temporary of one stopped part-way, whose bytes need only begin the file's.
enum class InEngine { Missing, Holds, Other };

InEngine engineHoldsCopy(int subFolderFd, const QString& name, const HeldFile& copy, uid_t own, bool prefix = false)
{
    const QByteArray entry = entryFor(subFolderFd, name);
    if (entry.isEmpty())
        return InEngine::Missing;
    const std::optional<HeldFile> file = regularFileAt(subFolderFd, entry);
    if (!file || OwnEntry::sameEntry(file->st, copy.st) || !OwnEntry::isUsers(file->st, own))
        return InEngine::Other;
    const bool alike = prefix ? file->bytes.startsWith(copy.bytes) : file->bytes == copy.bytes;
    return alike ? InEngine::Holds : InEngine::Other;
}

// An engine's backup folder bears this file from its making on: only a folder that
// bears it, the user's own, is taken for one an alias made when no engine backup
// belongs to it. A name alone proves nothing. A Restore that brought the engine back
// but could not clear the folder away says so in it (`used`), so that a later Restore
// does not take what is left for what a stopped alias left, and an alias does not take
// a sub-folder left in it for a backup of the engine as it is now.
const QString kBackupMark = QStringLiteral(".alias-backup");

QByteArray backupMarkBytes(const QString& backupRoot, bool used = false)
{
    QString engine = QFileInfo(backupRoot).fileName();
    const QString ending = QStringLiteral(".bk.files");
    if (engine.endsWith(ending, Qt::CaseInsensitive))
        engine.chop(ending.size());
    if (used)
        return (QStringLiteral("This folder keeps what Restore engine in the aliasing window brought back to the engine ")
                + engine + QStringLiteral(" but could not clear away.\n"))
            .toUtf8();
    return (QStringLiteral("This folder keeps what an alias replaced in the engine ") + engine
            + QStringLiteral("; Restore engine in the aliasing window puts it back.\n"))
        .toUtf8();
}

// After its first line, the mark of an alias's backup folder notes each cab-view or
// sound file an alias from an engine wrote into the engine's folders: the SHA-256 of its
// bytes in hex, a blank, "CABVIEW/" or "SOUND/" and its name, one line each. A file there
// with those bytes under that name is the alias's own; Restore takes it away without a
// word, and names every other file it sends to the trash.
QByteArray writtenLine(const QString& subFolder, const QString& name, const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + ' ' + subFolder.toUtf8() + '/'
        + name.toUtf8();
}

// Whether `line` (without its line end) is such a line, or with `begun` its beginning.
bool isWrittenLine(QByteArrayView line, bool begun = false)
{
    constexpr qsizetype digits = 64;
    if (line.contains('\n'))
        return false;
    for (qsizetype i = 0; i < std::min(line.size(), digits); ++i)
        if (!((line[i] >= '0' && line[i] <= '9') || (line[i] >= 'a' && line[i] <= 'f')))
            return false;
    if (line.size() <= digits)
        return begun;
    if (line[digits] != ' ')
        return false;
    const QByteArrayView rest = line.sliced(digits + 1);
    for (const QString& subFolder : {kCabView, kSound}) {
        const QByteArray head = subFolder.toUtf8() + '/';
        if (begun && head.startsWith(rest))
            return true;
        if (rest.startsWith(head) && rest.size() > head.size() && !rest.sliced(head.size()).contains('/'))
            return true;
    }
    return false;
}

// What the mark says, when `bytes` are a mark of ours for that backup folder.
struct MarkContent {
    bool used = false;
    QSet<QByteArray> written; // lines as writtenLine gives them
};

std::optional<MarkContent> readMark(const QByteArray& bytes, const QString& backupRoot)
{
    for (const bool used : {false, true}) {
        const QByteArray head = backupMarkBytes(backupRoot, used);
        if (!bytes.startsWith(head))
            continue;
        const QByteArray rest = bytes.mid(head.size());
        if (!rest.isEmpty() && !rest.endsWith('\n'))
            return std::nullopt;
        MarkContent content;
        content.used = used;
        for (const QByteArray& line : rest.split('\n')) {
            if (line.isEmpty())
                continue;
            if (!isWrittenLine(line))
                return std::nullopt;
            content.written.insert(line);
        }
        return content;
    }
    return std::nullopt;
}

// The mark is for its owner alone whatever the umask, the folder's set-group bit or its
// default ACL: nobody else may add a note that would send a file of the user's to the
// trash unnamed. `folder`: the backup folder, open (-1: by its path).
AtomicWriteRules markRules(int folder = -1)
{
    AtomicWriteRules rules;
    rules.mode = 0600;
    rules.accessAcl = QByteArray();
    rules.folder = folder;
    return rules;
}

// Whether someone but the user could have changed the mark `name` of an open backup
// folder, the very file `st` describes: then its notes are not taken.
bool othersCouldChangeMark(int rootFd, const QByteArray& name, const struct stat& st, uid_t own)
{
    const int fd = ::openat(rootFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat now {};
    const bool could = fd < 0 || ::fstat(fd, &now) != 0 || !OwnEntry::stillAsJudged(now, st)
        || OwnEntry::othersCouldWrite(fd, now, own);
    if (fd >= 0)
        ::close(fd);
    return could;
}

// Whether `bytes` begin a mark of ours: the temporary of one stopped part-way.
bool beginsMark(const QByteArray& bytes, const QString& backupRoot)
{
    for (const bool used : {false, true}) {
        const QByteArray head = backupMarkBytes(backupRoot, used);
        if (head.startsWith(bytes))
            return true;
        if (!bytes.startsWith(head))
            continue;
        const QList<QByteArray> lines = bytes.mid(head.size()).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool last = i == lines.size() - 1;
            if (!(last && lines[i].isEmpty()) && !isWrittenLine(lines[i], last))
                return false;
        }
        return true;
    }
    return false;
}

// What an engine's backup folder holds besides what it keeps: its mark, and the
// temporaries of a mark stopped part-way (whose bytes only begin it).
struct BackupRootEntries {
    bool marked = false;
    bool used = false;             // the mark says a Restore used the backup
    QSet<QByteArray> written;      // what the mark notes an alias wrote
    QList<QByteArray> markEntries; // the mark and such temporaries, the user's own
    QList<QByteArray> others;      // everything else
};

BackupRootEntries backupRootEntries(int rootFd, const QString& backupRoot, uid_t own)
{
    BackupRootEntries found;
    QList<QByteArray> names = namesIn(rootFd);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : std::as_const(names)) {
        const QString decoded = QFile::decodeName(name);
        const bool isMark = decoded == kBackupMark;
        if (isMark || ScratchFolder::targetOfTemporaryName(decoded) == kBackupMark) {
            const std::optional<HeldFile> held = regularFileAt(rootFd, name);
            const bool usersOwn = held && OwnEntry::isUsers(held->st, own);
            const std::optional<MarkContent> mark =
                usersOwn && isMark ? readMark(held->bytes, backupRoot) : std::nullopt;
            if (mark || (usersOwn && !isMark && beginsMark(held->bytes, backupRoot))) {
                if (mark) {
                    found.marked = true;
                    found.used = mark->used;
                    if (!othersCouldChangeMark(rootFd, name, held->st, own))
                        found.written = mark->written;
                }
                found.markEntries.append(name);
                continue;
            }
        }
        found.others.append(name);
    }
    return found;
}

// Whether the alias's notes (see writtenLine) name this file of the engine's folders.
bool aliasWrote(const QSet<QByteArray>& written, const QString& subFolder, const QString& name,
                const QByteArray& bytes)
{
    return written.contains(writtenLine(subFolder, name, bytes));
}

// Whether the engine's backup folder bears the mark of a Restore that used it.
bool backupUsed(const QString& backupRoot)
{
    const OpenFolder root(backupRoot);
    struct stat rootSt {};
    return root.fd() >= 0 && ::fstat(root.fd(), &rootSt) == 0
        && backupRootEntries(root.fd(), backupRoot, OwnEntry::ownerIn(rootSt)).used;
}

void say(const AliasContext& context, const QString& text, MessageIcon icon, const QString& title = {})
{
    // Every message is shown with the normal pointer.
    if (context.busy)
        context.busy(false);
    showMessage(text, icon, title);
}

// A move to the trash that failed, with the trash's own trouble named.
QString trashFailure(const TrashMove& moved)
{
    return QStringLiteral("it could not be moved to the trash: ") + moved.error;
}

// A link as it stands: what it holds and whose it is.
struct LinkEntry {
    QByteArray target;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The link at path; nullopt where path is none. error: a link that cannot be read.
std::optional<LinkEntry> linkAt(const QString& path, bool& error)
{
    error = false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
    if (length < 0 || length >= target.size()) {
        error = true;
        return std::nullopt;
    }
    target.truncate(length);
    return LinkEntry{target, st.st_uid, st.st_gid};
}

// Puts link back at path in place of what stands there, in one rename within its
// folder, so a stop part-way leaves the one or the other. The link is made under a
// free name first; should the rename fail, only that very link goes again.
bool putLinkBack(const QString& path, const LinkEntry& link)
{
    const QFileInfo place(path);
    const OpenFolder folder(place.absolutePath());
    if (folder.fd() < 0)
        return false;
    const QByteArray name = QFile::encodeName(place.fileName());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray made = name + ".link-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
        if (::symlinkat(link.target.constData(), folder.fd(), made.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat st {};
        if (::fstatat(folder.fd(), made.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return false;
        if (::geteuid() == 0)
            (void)::fchownat(folder.fd(), made.constData(), link.uid, link.gid, AT_SYMLINK_NOFOLLOW);
        if (::renameat(folder.fd(), made.constData(), folder.fd(), name.constData()) == 0)
            return true;
        // As it is now that its owner was given back.
        if (const std::optional<struct stat> now = OwnEntry::at(folder.fd(), made); now && OwnEntry::sameEntry(*now, st))
            OwnEntry::removeJudged(folder.fd(), made, *now);
        return false;
    }
    return false;
}

// Gives the folder `path` (made for its owner alone) the group, mode, access ACL and
// default ACL of the folder `like`, both reached without a link. The group it has where
// this process may not give that one (the super-user gives any, anyone else one they are
// in) gets no more than others, as a file's does (see AtomicWriteRules). 0, or the errno.
int takeAccessOfFolder(const QString& path, const QString& like)
{
    const OpenFolder made(path);
    const OpenFolder model(like);
    struct stat st {};
    struct stat now {};
    if (made.fd() < 0 || model.fd() < 0 || ::fstat(model.fd(), &st) != 0 || ::fstat(made.fd(), &now) != 0)
        return errno;
    QByteArray access;
    QByteArray defaults;
    if (FileAcl::readAccess(model.fd(), &access) == FileAcl::Found::Unreadable
        || FileAcl::readDefault(model.fd(), &defaults) == FileAcl::Found::Unreadable)
        return errno != 0 ? errno : EIO;
    // The group first, while the folder is its owner's alone; the mode after it, as a
    // change of group may clear the set-group bit.
    mode_t mode = st.st_mode & 07777;
    if (now.st_gid != st.st_gid && (::fchown(made.fd(), uid_t(-1), st.st_gid) != 0 || ::fstat(made.fd(), &now) != 0
                                    || now.st_gid != st.st_gid)) {
        if (access.isEmpty())
            mode = mode_t(FileAcl::withOwningGroupAsOthers(mode));
        else
            access = FileAcl::withOwningGroupAsOthers(access);
        mode &= ~mode_t(S_ISGID);
    }
    // The ACLs next: the mode given last is the one that counts, also for the mask.
    if (const int error = FileAcl::writeAccess(made.fd(), access); error != 0)
        return error;
    if (const int error = FileAcl::writeDefault(made.fd(), defaults); error != 0)
        return error;
    return ::fchmod(made.fd(), mode) == 0 ? 0 : errno;
}

// A folder made for an erased one bears the sticky bit, closed to others, until it has
// the erased one's access (see FileChanges::makeFolder): one of the user's in that state
// is what a stopped Restore left, and is given that access before anything comes into it.
bool lacksTheAccessOfItsErasedOne(const struct stat& st, uid_t own)
{
    return S_ISDIR(st.st_mode) && st.st_uid == own && (st.st_mode & S_ISVTX) && !(st.st_mode & S_IRWXO);
}

// Steps that change files, each with the step that takes it back. A failure part-way
// runs the taken-back steps in reverse order.
class FileChanges {
public:
    FileChanges() = default;
    // Its steps are taken back through this very object.
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;

    bool failed() const { return !m_failure.isEmpty(); }
    QString failedPath() const { return m_failedPath; }
    QString failure() const { return m_failure; }

    bool fail(const QString& path, const QString& reason)
    {
        m_failedPath = path;
        m_failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
        return false;
    }

    // dropsCopy: the step takes a backup copy away; it runs only while every step
    // after it came back, so a copy never goes while its file is not back in place.
    void onUndo(const QString& path, std::function<bool()> undo, bool dropsCopy = false)
    {
        m_undo.append({path, std::move(undo), dropsCopy});
    }

    // like: the folder it stands for (an erased sub-folder brought back entry by entry),
    // whose mode, access ACL and default ACL it takes before anything is put into it, so
    // that what comes back into it is no more open than it was there.
    bool makeFolder(const QString& path, const QString& like = {})
    {
        if (QFileInfo(path).isDir())
            return true;
        // Made as the folder it lies in gives it, so that its owner can later remove
        // it whoever ran the program.
        // One that stands for another bears the sticky bit until it has that one's
        // access: a later Restore then finishes what a stopped one began.
        if (const int error =
                like.isEmpty() ? makeFolderLikeItsParent(path) : makePrivateFolderLikeItsParent(path, 01700);
            error != 0) {
            QString why = QStringLiteral("the folder could not be created");
            if (error == EEXIST)
                why += QStringLiteral(", as ") + kindOf(path) + QStringLiteral(" of that name is in the way");
            else if (const QString blocking = notAFolderOnTheWay(path); !blocking.isEmpty())
                why += QStringLiteral(", as ") + native(blocking) + QStringLiteral(" is ") + kindOf(blocking)
                    + QStringLiteral(", not a folder");
            else
                why += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + u')';
            return fail(path, why);
        }
        onUndo(path, [path] { return QDir().rmdir(path); });
        if (!like.isEmpty())
            return giveAccessOf(path, like);
        stepDone();
        return true;
    }

    // Gives a folder made for `like` (see makeFolder) that one's access; kept when the
    // rest is taken back, as it is no more open than `like` was.
    bool giveAccessOf(const QString& path, const QString& like)
    {
        if (const int error = takeAccessOfFolder(path, like); error != 0)
            return fail(path, QStringLiteral("the folder could not be given the mode of ") + native(like) + " ("
                                  + QString::fromLocal8Bit(std::strerror(error)) + u')');
        stepDone();
        return true;
    }

    // verify: the file is read back and compared, as a backup copy must be. rules: whose
    // file it is and who may use it (see accessLike), and the folder to write through;
    // by default it keeps those of the file it replaces, or takes its folder's.
    bool writeFile(const QString& path, const QByteArray& bytes, bool verify = false, bool isCopy = false,
                   const AtomicWriteRules& rules = {})
    {
        // A link replaced is taken back as the link it was, never as a copy of what it
        // leads to (which may be anyone's file, outside the installation).
        bool unreadableLink = false;
        const std::optional<LinkEntry> link = linkAt(path, unreadableLink);
        if (unreadableLink)
            return fail(path, QStringLiteral("the link there cannot be read"));
        std::optional<QByteArray> old;
        std::optional<FileAccess> oldAccess;
        if (!link && QFileInfo::exists(path)) {
            QString error;
            old = readBytes(path, &error);
            if (!old)
                return fail(path, error);
            oldAccess = accessOfFile(path);
        }
        const WriteResult written = replaceFileWith(path, bytes, rules);
        if (!written)
            return fail(path, written.error);
        // Taken back only while what lies there is the very file this run put there last:
        // one put in its place meanwhile, by another user or any program, stays.
        notePlaced(path);
        if (link) {
            onUndo(path, [this, path, link = *link] {
                return stillPlaced(path) && putLinkBack(path, link) && notePlaced(path);
            });
        } else if (old) {
            // Back with its bytes, and its owner, mode and ACL; an earlier write to the
            // same path, taken back next, then finds this file as the one put there.
            onUndo(path, [this, path, bytes = *old, oldAccess] {
                return stillPlaced(path)
                    && bool(oldAccess ? replaceFileWith(path, bytes, accessLike(*oldAccess, true))
                                      : writeFileAtomically(path, bytes))
                    && notePlaced(path);
            });
        } else {
            onUndo(path, [this, path] { return removePlaced(path); }, isCopy);
        }
        if (verify && readBytes(path) != bytes)
            return fail(path, QStringLiteral("the copy read back differs from the file"));
        stepDone();
        return true;
    }

    // A file brought in where nothing stood when the caller looked: it never replaces
    // what anyone put under its name since, up to the very rename. `inTheWay`: something
    // stands there by then, which stays; nothing was written and the run goes on.
    // verify and isCopy as for writeFile.
    bool bringIn(const QString& path, const QByteArray& bytes, AtomicWriteRules rules, bool& inTheWay,
                 bool verify = false, bool isCopy = false)
    {
        inTheWay = false;
        rules.noReplace = true;
        const WriteResult written = replaceFileWith(path, bytes, rules);
        if (!written && written.inTheWay) {
            inTheWay = true;
            return true;
        }
        if (!written)
            return fail(path, written.error);
        notePlaced(path);
        onUndo(path, [this, path] { return removePlaced(path); }, isCopy);
        if (verify && readBytes(path) != bytes)
            return fail(path, QStringLiteral("the copy read back differs from the file"));
        stepDone();
        return true;
    }

    // toTrash: the file goes to the desktop's trash, for files no backup keeps. Only a
    // regular file, read without following a link, and only the very file judged (its
    // state as the caller found it): one put in its place meanwhile stays. Taken back, it
    // has its owner, mode and ACL again.
    bool removeFile(const QString& path, bool toTrash, const struct stat* judged = nullptr)
    {
        const QFileInfo place(path);
        const QByteArray name = QFile::encodeName(place.fileName());
        const OpenFolder folder(
            ::open(QFile::encodeName(place.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        const UserFileRead read = folder.fd() < 0 ? UserFileRead()
                                                  : readOwnFileNoLinksAt(folder.fd(), place.fileName(), kFileCap, &st);
        if (!read.ok())
            return fail(path, read.failure == ReadFailure::TooLarge ? QStringLiteral("the file is too large")
                                                                    : QStringLiteral("the file cannot be opened"));
        if (judged && !OwnEntry::stillAsJudged(st, *judged))
            return fail(path, kChangedMeanwhile);
        const FileAccess access = accessAt(folder.fd(), name, st);
        // Back from the trash by a rename, which a full disk does not stop.
        QString inTrash;
        if (toTrash) {
            const TrashMove moved = moveToTrash(path, st);
            if (!moved)
                return fail(path, trashFailure(moved));
            inTrash = moved.inTrash;
        } else if (const int error = OwnEntry::removeJudged(folder.fd(), name, st); error != 0) {
            return fail(path, error == ESTALE ? kChangedMeanwhile : QString::fromLocal8Bit(std::strerror(error)));
        }
        // Written anew only where nothing lies in its place: never over another's file.
        onUndo(path, [path, inTrash, bytes = read.bytes, access] {
            return (!inTrash.isEmpty() && takeBackFromTrash(inTrash, path))
                || (!existsOrIsLink(path) && bool(replaceFileWith(path, bytes, accessLike(access, true))));
        });
        stepDone();
        return true;
    }

    // Anything at path (a file, a folder, a link) goes to the trash, or, for a link,
    // away: the link's target is never touched.
    bool trashEntry(const QString& path)
    {
        const QFileInfo info(path);
        if (info.isSymLink()) {
            const QString target = info.symLinkTarget();
            struct stat link {};
            const bool known = ::lstat(QFile::encodeName(path).constData(), &link) == 0;
            if (!QFile::remove(path))
                return fail(path, QStringLiteral("the link could not be removed"));
            // Made again, it is its owner's again, never the super-user's (only the
            // super-user can give it away; anyone else made it their own already).
            onUndo(path, [path, target, known, link] {
                return QFile::link(target, path)
                    && (!known || ::geteuid() != 0
                        || ::lchown(QFile::encodeName(path).constData(), link.st_uid, link.st_gid) == 0);
            });
            stepDone();
            return true;
        }
        const TrashMove moved = moveToTrash(path);
        if (!moved)
            return fail(path, trashFailure(moved));
        onUndo(path, [path, inTrash = moved.inTrash] { return takeBackFromTrash(inTrash, path); });
        stepDone();
        return true;
    }

    bool renameEntry(const QString& from, const QString& to)
    {
        int error = 0;
        if (existsOrIsLink(to))
            error = EEXIST;
        else
            renameOnDisk(from, to, &error);
        if (error != 0)
            return fail(from, renameFailure(to, error));
        onUndo(to, [from, to] { return QDir().rename(to, from); });
        stepDone();
        return true;
    }

    // Takes every step back; returns the paths that could not be put back.
    QStringList rollback()
    {
        QStringList notBack;
        for (qsizetype i = m_undo.size() - 1; i >= 0; --i) {
            if (m_undo[i].dropsCopy && !notBack.isEmpty())
                continue;
            if (!m_undo[i].undo())
                notBack.append(native(m_undo[i].path));
        }
        m_undo.clear();
        return notBack;
    }

private:
    // The entry at path now (never followed through a link) as the one this run put
    // there last.
    bool notePlaced(const QString& path)
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        m_placed.insert(path, st);
        return true;
    }
    bool stillPlaced(const QString& path) const
    {
        const auto placed = m_placed.constFind(path);
        struct stat now {};
        return placed != m_placed.cend() && ::lstat(QFile::encodeName(path).constData(), &now) == 0
            && OwnEntry::stillAsJudged(now, *placed, true);
    }
    // Removes the file this run put at path, through its folder, while it is still that one.
    bool removePlaced(const QString& path)
    {
        const auto placed = m_placed.constFind(path);
        if (placed == m_placed.cend())
            return false;
        const QFileInfo place(path);
        const OpenFolder folder(place.absolutePath());
        const QByteArray name = QFile::encodeName(place.fileName());
        struct stat now {};
        return folder.fd() >= 0 && ::fstatat(folder.fd(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && OwnEntry::stillAsJudged(now, *placed, true) && OwnEntry::removeJudged(folder.fd(), name, now) == 0;
    }

    struct Undo {
        QString path;
        std::function<bool()> undo;
        bool dropsCopy = false;
    };
    QList<Undo> m_undo;
    QHash<QString, struct stat> m_placed;
    QString m_failedPath;
    QString m_failure;
};

// The message after a failure part-way, once the steps were taken back: the file, the
// cause and what became of the files.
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

// Whether "<ENGINE>.bk" can serve as the first backup.
enum class BackupState { Absent, Valid, Invalid };

bool startsStatement(const QString& line, QLatin1StringView keyword)
{
    const QString text = line.trimmed();
    if (!text.startsWith(keyword, Qt::CaseInsensitive))
        return false;
    const QStringView rest = QStringView(text).sliced(keyword.size());
    return !rest.isEmpty() && (rest.front() == u'(' || rest.front().isSpace());
}

// Whether the bytes of "<ENGINE>.bk" hold an engine.
BackupState engineBackupState(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return BackupState::Invalid;
    const std::optional<QStringList> lines = readWholeMstsLines(bytes);
    if (!lines)
        return BackupState::Invalid;
    for (const QString& line : *lines)
        if (startsStatement(line, QLatin1StringView("Wagon")) || startsStatement(line, QLatin1StringView("Engine")))
            return BackupState::Valid;
    return BackupState::Invalid;
}

// The same for the file at `path`. Another user's is no backup of the user's engine
// (Invalid), whatever it holds.
BackupState engineBackupState(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return BackupState::Absent;
    if (info.isSymLink() || !info.isFile() || info.size() == 0)
        return BackupState::Invalid;
    const OpenFolder folder(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folderSt {};
    const std::optional<HeldFile> held = regularFileAt(folder.fd(), QFile::encodeName(info.fileName()));
    if (!held || ::fstat(folder.fd(), &folderSt) != 0 || !OwnEntry::isUsers(held->st, OwnEntry::ownerIn(folderSt)))
        return BackupState::Invalid;
    return engineBackupState(held->bytes);
}

// The owner of "<ENGINE>.bk" when it is another user's; nullopt when it is the user's or
// there is none (links not followed).
std::optional<uid_t> backupOfAnotherUser(const QString& path, uid_t own)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || OwnEntry::isUsers(st, own))
        return std::nullopt;
    return st.st_uid;
}

// What becomes of "<ENGINE>.bk" in one alias.
struct EngineBackup {
    bool wanted = false;
    QString path;
    BackupState state = BackupState::Absent;
};

// Settled before anything changes: a backup that cannot bring the engine back is
// replaced only when the user agrees, and goes to the trash then. A backup that is a
// link is neither followed nor replaced. nullopt: the user kept it, or it is a link,
// and the alias stops.
std::optional<EngineBackup> planEngineBackup(const AliasContext& context, const UnitRecord& target,
                                             const QString& listText)
{
    EngineBackup backup;
    backup.wanted = context.backup;
    if (!backup.wanted)
        return backup;
    backup.path = engineBackupPath(target.folderPath, listText);
    if (QFileInfo(backup.path).isSymLink()) {
        say(context, refusedFolder(native(backup.path)), MessageIcon::Critical);
        return std::nullopt;
    }
    // Another user's is no backup of this engine, and is never replaced.
    if (const std::optional<uid_t> other = backupOfAnotherUser(backup.path, OwnEntry::ownerIn(target.folderPath))) {
        say(context, belongsToAnotherUserUnchanged(native(backup.path), OwnHome::userName(*other)),
            MessageIcon::Critical);
        return std::nullopt;
    }
    backup.state = engineBackupState(backup.path);
    if (backup.state != BackupState::Invalid)
        return backup;
    if (context.busy)
        context.busy(false);
    if (askQuestion(staleBackup(native(backup.path)), MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return std::nullopt;
    if (context.busy)
        context.busy(true);
    return backup;
}

// replaceEngineFile: the engine's backup first (a kept first backup stays, a verified
// copy otherwise), then the new engine over the old one in one step.
bool replaceEngineFile(FileChanges& changes, const FileSnapshot& engine, const QByteArray& newBytes,
                       const EngineBackup& backup)
{
    if (backup.wanted && backup.state != BackupState::Valid) {
        if (backup.state == BackupState::Invalid && !changes.trashEntry(backup.path))
            return false;
        // The backup is the engine's as much as the engine: its owner, mode and ACL. Never
        // over a file another put under its name since it was judged absent.
        const std::optional<FileAccess> access = accessOfFile(engine.path);
        bool inTheWay = false;
        if (!changes.bringIn(backup.path, engine.bytes, access ? accessLike(*access, true) : AtomicWriteRules(),
                             inTheWay, true, true))
            return false;
        if (inTheWay)
            return changes.fail(backup.path, kindOf(backup.path) + QStringLiteral(" was put there meanwhile"));
    }
    const RewriteResult result = rewriteUserFile(engine, newBytes);
    if (result.outcome == RewriteOutcome::Failed)
        return changes.fail(engine.path, result.error);
    if (result.outcome == RewriteOutcome::Unchanged)
        return true;
    const QString path = engine.path;
    const QByteArray old = engine.bytes;
    changes.onUndo(path, [path, old] {
        const FileSnapshot now = snapshotUserFile(path, kFileCap);
        return rewriteUserFile(now, old).outcome != RewriteOutcome::Failed;
    });
    stepDone();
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
    QMap<QString, QByteArray> presentBytes;
    QString backupFolder;       // the complete backup of this sub-folder, once there is one
    // Files matching pattern in sub-folders erased earlier: they, not what the folder
    // holds since, are what the engine had before its first alias.
    QMap<QString, QByteArray> erasedBytes;
    // Who may use each file read above: its copy takes the same.
    QMap<QString, FileAccess> presentAccess;
    QMap<QString, FileAccess> erasedAccess;
    // Files matching pattern in the folder that are another user's, with their owner,
    // and links of that pattern: they stay where they are.
    QMap<QString, uid_t> others;
    QStringList links;
};

// Why the plan may not write one of its files: another user's file or a link in the
// folder holds its name (as MSTS names compare); empty when nothing is in the way. Such a
// file or link is never replaced.
QString whyNotWritten(const FolderPlan& plan)
{
    for (const auto& write : plan.writes) {
        for (auto it = plan.others.cbegin(); it != plan.others.cend(); ++it)
            if (it.key().compare(write.first, Qt::CaseInsensitive) == 0)
                return belongsToAnotherUserUnchanged(native(MstsPath::join(plan.folder, it.key())),
                                                     OwnHome::userName(it.value()));
        for (const QString& link : plan.links)
            if (link.compare(write.first, Qt::CaseInsensitive) == 0)
                return refusedFolder(native(MstsPath::join(plan.folder, link)));
    }
    return {};
}

// The rules for the backup's copy of a file: its owner, mode and ACL; a file whose
// access is not known gives a copy for its owner alone.
AtomicWriteRules copyRules(const QMap<QString, FileAccess>& access, const QString& name)
{
    // Its owner too, but for a file of the super-user's (an earlier version's alias run
    // by the super-user made it), whose copy is the folder's owner's as a new file is.
    const auto it = access.constFind(name);
    if (it != access.cend())
        return accessLike(*it, it->st.st_uid != 0);
    AtomicWriteRules rules;
    rules.mode = 0600;
    rules.accessAcl = QByteArray();
    return rules;
}

const QByteArray* writtenBytes(const FolderPlan& plan, const QString& name)
{
    for (const auto& write : plan.writes)
        if (write.first == name)
            return &write.second;
    return nullptr;
}

bool writesName(const FolderPlan& plan, const QString& name) { return writtenBytes(plan, name) != nullptr; }

// The engine's backup folder, or the first folder in it, that is not the user's (`own`,
// see OwnEntry), with its owner; nullopt when there is none. Such a folder is never used:
// its owner may swap or take what it holds.
std::optional<std::pair<QString, uid_t>> backupFolderOfAnotherUser(const QString& backupRoot, uid_t own)
{
    const QFileInfo info(backupRoot);
    const OpenFolder parent(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray rootName = QFile::encodeName(info.fileName());
    const std::optional<struct stat> rootSt = OwnEntry::at(parent.fd(), rootName);
    if (!rootSt)
        return std::nullopt;
    if (!OwnEntry::isUsers(*rootSt, own))
        return std::pair{backupRoot, rootSt->st_uid};
    const OpenFolder root(openFolderAt(parent.fd(), rootName));
    QList<QByteArray> names = namesIn(root.fd());
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : std::as_const(names)) {
        const std::optional<struct stat> st = OwnEntry::at(root.fd(), name);
        if (st && S_ISDIR(st->st_mode) && !OwnEntry::isUsers(*st, own))
            return std::pair{MstsPath::join(backupRoot, QFile::decodeName(name)), st->st_uid};
    }
    return std::nullopt;
}

// Makes an engine's backup folder where there is none, and marks it as ours; one
// that is there already is marked only when it holds nothing (or only a mark stopped
// part-way), so that no folder of the user's is ever taken for ours. One a Restore used
// keeps this alias's backups from now on: what is left in it of a backup or an erased
// sub-folder is first given an incomplete backup's name (a later Restore gives back
// from it only what the engine's folders lack), and it is marked as an alias's again.
bool makeBackupRoot(FileChanges& changes, const QString& backupRoot)
{
    if (!changes.makeFolder(backupRoot))
        return false;
    const OpenFolder root(backupRoot);
    struct stat rootSt {};
    if (root.fd() < 0 || ::fstat(root.fd(), &rootSt) != 0)
        return true; // the steps that use it say why
    // Another user's (made under its name meanwhile) is never used.
    if (const uid_t own = OwnEntry::ownerIn(QFileInfo(backupRoot).absolutePath()); !OwnEntry::isUsers(rootSt, own))
        return changes.fail(backupRoot, belongsToAnotherUser(OwnHome::userName(rootSt.st_uid)));
    const QByteArray mark = backupMarkBytes(backupRoot);
    const BackupRootEntries entries = backupRootEntries(root.fd(), backupRoot, OwnEntry::ownerIn(rootSt));
    if (entries.used) {
        for (const QString& subFolder : {kCabView, kSound}) {
            QStringList left = erasedFolders(backupRoot, subFolder);
            if (const std::optional<QString> kept = folderIn(backupRoot, subFolder))
                left.prepend(*kept);
            for (const QString& folder : std::as_const(left))
                if (!changes.renameEntry(folder, freeIncompleteName(backupRoot, subFolder)))
                    return false;
        }
        return changes.writeFile(MstsPath::join(backupRoot, kBackupMark), mark, true, false, markRules());
    }
    if (entries.marked || !entries.others.isEmpty())
        return true;
    // Taken back with the copies, and before them only while they are all back.
    return changes.writeFile(MstsPath::join(backupRoot, kBackupMark), mark, true, true, markRules());
}

// Notes in the mark of the engine's backup folder what the plans are about to write into
// the engine's folders (see writtenLine), before they write it: a stop part-way leaves
// nothing there the notes lack. Only in a folder that bears our mark; taken back with
// the rest on a failure.
bool noteWrites(FileChanges& changes, const QString& backupRoot, std::initializer_list<const FolderPlan*> plans)
{
    const OpenFolder root(backupRoot);
    struct stat rootSt {};
    if (root.fd() < 0 || ::fstat(root.fd(), &rootSt) != 0)
        return true;
    const BackupRootEntries entries = backupRootEntries(root.fd(), backupRoot, OwnEntry::ownerIn(rootSt));
    const std::optional<HeldFile> mark = regularFileAt(root.fd(), QFile::encodeName(kBackupMark));
    if (!entries.marked || entries.used || !mark)
        return true;
    QByteArray bytes = mark->bytes;
    QSet<QByteArray> noted = entries.written;
    for (const FolderPlan* plan : plans) {
        if (!plan)
            continue;
        for (const auto& [name, written] : plan->writes) {
            const QByteArray line = writtenLine(plan->subFolder, name, written);
            if (isWrittenLine(line) && !noted.contains(line)) {
                noted.insert(line);
                bytes += line + '\n';
            }
        }
    }
    if (bytes == mark->bytes)
        return true;
    return changes.writeFile(MstsPath::join(backupRoot, kBackupMark), bytes, true, false, markRules(root.fd()));
}

// Backs up the files the plan replaces, once: a complete backup sub-folder holds the
// state from before the first alias and stays. A new one is written under a name of
// its own and takes its real name only when every copy is verified.
bool backUpFolder(FileChanges& changes, FolderPlan& plan, const QString& backupRoot)
{
    const QString complete = MstsPath::join(backupRoot, plan.subFolder);
    if (!plan.backupFolder.isEmpty())
        return true;
    if (!makeBackupRoot(changes, backupRoot))
        return false;
    const QString partial = freeIncompleteName(backupRoot, plan.subFolder);
    if (!changes.makeFolder(partial))
        return false;
    for (auto it = plan.erasedBytes.cbegin(); it != plan.erasedBytes.cend(); ++it)
        if (!changes.writeFile(MstsPath::join(partial, it.key()), it.value(), true, true,
                               copyRules(plan.erasedAccess, it.key())))
            return false;
    for (const QString& name : plan.present)
        if (!plan.erasedBytes.contains(name)
            && !changes.writeFile(MstsPath::join(partial, name), plan.presentBytes.value(name), true, true,
                                  copyRules(plan.presentAccess, name)))
            return false;
    if (!changes.renameEntry(partial, complete))
        return false;
    plan.backupFolder = complete;
    return true;
}

// The new files go in; a file they replace is deleted only when the backup holds the
// very same bytes, and goes to the trash otherwise.
bool applyFolderPlan(FileChanges& changes, const FolderPlan& plan)
{
    if (!plan.exists && !changes.makeFolder(plan.folder))
        return false;
    for (const QString& name : plan.present) {
        const QByteArray& current = plan.presentBytes[name];
        const QByteArray* next = writtenBytes(plan, name);
        if (next && *next == current)
            continue;
        // Deleted outright only where the backup, a folder of the user's, holds it as a
        // file of the user's own, never through a link or as another name of the very file.
        bool keptInBackup = false;
        if (!plan.backupFolder.isEmpty()) {
            const OpenFolder folder(plan.folder);
            const OpenFolder backup(plan.backupFolder);
            struct stat folderSt {};
            struct stat backupSt {};
            const std::optional<HeldFile> file = regularFileAt(folder.fd(), QFile::encodeName(name));
            const bool usersBackup = ::fstat(folder.fd(), &folderSt) == 0 && ::fstat(backup.fd(), &backupSt) == 0
                && OwnEntry::isUsers(backupSt, OwnEntry::ownerIn(folderSt));
            keptInBackup = file && usersBackup && file->bytes == current
                && engineHoldsCopy(backup.fd(), name, *file, OwnEntry::ownerIn(folderSt)) == InEngine::Holds;
        }
        // Only the very file read above: another user's put in its place meanwhile stays.
        const auto read = plan.presentAccess.constFind(name);
        if (!changes.removeFile(MstsPath::join(plan.folder, name), !keptInBackup,
                                read == plan.presentAccess.cend() ? nullptr : &read->st))
            return false;
    }
    for (const auto& [name, bytes] : plan.writes) {
        if (plan.present.contains(name) && plan.presentBytes[name] == bytes)
            continue;
        if (!changes.writeFile(MstsPath::join(plan.folder, name), bytes))
            return false;
    }
    return true;
}

// What the target's sub-folder holds now, read whole before anything changes; nullopt
// after a message when a file cannot be read.
std::optional<FolderPlan> planFolder(const AliasContext& context, const UnitRecord& target,
                                     const QString& subFolder, const QString& pattern, const QString& backupRoot)
{
    FolderPlan plan;
    plan.subFolder = subFolder;
    plan.pattern = pattern;
    const uid_t own = OwnEntry::ownerIn(target.folderPath);
    // The user's own regular files of a folder matching the pattern, read whole through
    // the folder, never through a link, with who may use them; false after a message
    // when one cannot be read. Another user's files are theirs and a link leads anywhere
    // (to a file of the super-user's, say): neither is backed up nor taken away; those of
    // the engine's sub-folder are noted (inTree).
    const auto readOwnFiles = [&](const QString& folder, QMap<QString, QByteArray>& bytes,
                                  QMap<QString, FileAccess>& access, bool inTree) {
        const OpenFolder open(folder);
        for (const QString& name : MstsPath::listFiles(folder, pattern)) {
            const QByteArray encoded = QFile::encodeName(name);
            const std::optional<HeldFile> held = regularFileAt(open.fd(), encoded);
            struct stat st {};
            if (held)
                st = held->st;
            else if (open.fd() < 0 || ::fstatat(open.fd(), encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                st.st_mode = S_IFREG; // gone or not to be reached: said below
            if (!OwnEntry::isUsers(st, own) || S_ISLNK(st.st_mode)) {
                if (inTree && !OwnEntry::isUsers(st, own))
                    plan.others.insert(name, st.st_uid);
                else if (inTree)
                    plan.links.append(name);
                continue;
            }
            if (!held) {
                say(context, kOpenError + native(MstsPath::join(folder, name)), MessageIcon::Critical);
                return false;
            }
            if (inTree)
                plan.present.append(name);
            if (bytes.contains(name))
                continue;
            bytes.insert(name, held->bytes);
            access.insert(name, accessAt(open.fd(), encoded, held->st));
        }
        return true;
    };
    if (const std::optional<QString> existing = folderIn(target.folderPath, subFolder)) {
        plan.folder = *existing;
        plan.exists = true;
        if (!readOwnFiles(plan.folder, plan.presentBytes, plan.presentAccess, true))
            return std::nullopt;
    }
    const QStringList erased = erasedFolders(backupRoot, subFolder);
    if (!plan.exists) {
        // A folder made anew takes the name the erased one had, as the restore puts
        // the erased files back into it.
        plan.folder = MstsPath::join(target.folderPath, erased.isEmpty() ? subFolder : erasedName(erased.first()));
    }
    // What a Restore left in the backup folder is no backup of the engine as it is now.
    const bool used = backupUsed(backupRoot);
    if (const std::optional<QString> kept = folderIn(backupRoot, subFolder); kept && !used)
        plan.backupFolder = *kept;
    if (plan.backupFolder.isEmpty() && !used)
        for (const QString& folder : erased)
            if (!readOwnFiles(folder, plan.erasedBytes, plan.erasedAccess, false))
                return std::nullopt;
    return plan;
}

// The folders an operation is about to use, checked before anything changes. The
// engine's own folder (the first) and the folders only read from may be links, as long
// as they lead to a folder inside.
bool foldersAreSafe(const AliasContext& context, const QStringList& folders, const QStringList& readOnly = {})
{
    const QStringList all = folders + readOnly;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString& folder = all[i];
        if (folder.isEmpty() || !existsOrIsLink(folder))
            continue;
        if (!insideInstallation(context.trainsetPath, folder, i == 0 || i >= folders.size())) {
            say(context, refusedFolder(native(folder)), MessageIcon::Critical);
            return false;
        }
    }
    return true;
}

// An engine's backup folder and everything directly in it.
QStringList backupFolders(const QString& backupRoot)
{
    QStringList folders{backupRoot};
    if (QFileInfo(backupRoot).isDir() && !QFileInfo(backupRoot).isSymLink())
        for (const QString& name : QDir(backupRoot).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                                  | QDir::NoDotAndDotDot))
            folders.append(MstsPath::join(backupRoot, name));
    return folders;
}

} // namespace

void setAliasStepHook(std::function<void()> hook)
{
    g_stepHook = std::move(hook);
}

void setAliasRenameProbe(std::function<bool(const QString& from)> probe)
{
    g_renameProbe = std::move(probe);
}

QString engineBackupPath(const QString& folderPath, const QString& listText)
{
    const QString name = listText.toUpper() + QStringLiteral(".bk");
    const MstsPath::Resolved existing = MstsPath::resolve(folderPath, name);
    return existing.found() ? existing.path : MstsPath::join(folderPath, name);
}

QString backupMarkPath(const QString& backupRoot)
{
    return MstsPath::join(backupRoot, kBackupMark);
}

QString folderBackupPath(const QString& folderPath, const QString& listText)
{
    const QString name = listText.toUpper() + QStringLiteral(".bk.files");
    const MstsPath::Resolved existing = MstsPath::resolve(folderPath, name);
    return existing.found() ? existing.path : MstsPath::join(folderPath, name);
}

AliasLists sortEnginesForAliasing(const UnitTable& engines, const std::function<void(bool)>& busy,
                                  const QString& trainsetPath)
{
    // A sub-folder that leads out of the installation is never read: such an engine is
    // offered to alias, where the refusal tells why, and is no source. A link that leads
    // to a folder inside is read through; only writing through it is refused.
    auto readable = [&trainsetPath](const QString& folder) {
        return trainsetPath.isEmpty() || insideInstallation(trainsetPath, folder, true);
    };
    AliasLists lists;
    auto cannotRead = [&busy](const QString& name) {
        if (busy)
            busy(false);
        showMessage(kOpenError + u'\\' + name, MessageIcon::Critical);
    };
    for (int index = 0; index < engines.count(); ++index) {
        const UnitRecord& unit = engines[index];
        if (unit.fileName.isEmpty())
            break;
        const std::optional<QString> folder = folderIn(unit.folderPath, kCabView);
        if (!folder) {
            // Its cab view was erased after a folder alias and is kept with its backup:
            // it stays in reach of the restore.
            if (!erasedFolders(folderBackupPath(unit.folderPath, unit.fileName), kCabView).isEmpty()) {
                lists.notAliased.append(unit.fileName);
                lists.notAliasedUnits.append(index);
            }
            continue;
        }
        const QStringList files =
            readable(*folder) ? MstsPath::listFiles(*folder, QStringLiteral("*.cvf")) : QStringList();
        if (files.isEmpty()) {
            lists.notAliased.append(unit.fileName);
            lists.notAliasedUnits.append(index);
            continue;
        }
        const std::optional<QByteArray> bytes = readBytes(MstsPath::join(*folder, files.first()));
        if (!bytes) {
            cannotRead(files.first());
            return lists;
        }
        if (holdsFolderReference(*bytes)) {
            lists.notAliased.append(unit.fileName);
            lists.notAliasedUnits.append(index);
        } else {
            lists.cabSources.append(unit.fileName);
            lists.cabSourceUnits.append(index);
        }
    }
    for (int index = 0; index < engines.count(); ++index) {
        const UnitRecord& unit = engines[index];
        if (unit.fileName.isEmpty())
            break;
        const std::optional<QString> folder = folderIn(unit.folderPath, kSound);
        if (!folder || !readable(*folder))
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
        if (clean) {
            lists.soundSources.append(unit.fileName);
            lists.soundSourceUnits.append(index);
        }
    }
    return lists;
}

void deleteScratchEngines()
{
    ScratchFolder::forThisRun().removeMatching(QStringLiteral("*.eng"));
}

namespace {

// The engine a list line stands for: its own entry when the line carries one, the
// first of that file name otherwise.
int engineOf(const UnitTable& engines, const QString& listText, int unit)
{
    if (unit >= 0 && unit < engines.count()
        && engines[unit].fileName.compare(listText, Qt::CaseInsensitive) == 0)
        return unit;
    return findEngineEntry(engines, listText);
}

// The lines of an engine, cab-view or sound file, or a message and nullopt. A line too
// long to be read whole refuses the file: written back, it would be cut.
std::optional<QStringList> readLinesOf(const AliasContext& context, const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes) {
        say(context, kOpenError + native(path), MessageIcon::Critical);
        return std::nullopt;
    }
    std::optional<QStringList> lines = readWholeMstsLines(*bytes);
    if (!lines)
        say(context, kOpenError + native(path) + u'\n' + kLineTooLong, MessageIcon::Critical);
    return lines;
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
                                           const QString& scratchFailure,
                                           const std::function<bool(const QString& path)>& changedSomething = {})
{
    TargetRewrite rewrite;
    const QString path = fileIn(target.folderPath, listText);
    rewrite.engine = snapshotUserFile(path, kFileCap);
    if (!rewrite.engine.ok) {
        say(context, kOpenError + native(path), MessageIcon::Critical);
        return std::nullopt;
    }
    const std::optional<QStringList> lines = readWholeMstsLines(rewrite.engine.bytes);
    if (!lines) {
        say(context, kOpenError + native(path) + u'\n' + kLineTooLong, MessageIcon::Critical);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = rewriteEngineLines(*lines, rule);
    if (!bytes) {
        sayContainsError(context, path);
        return std::nullopt;
    }
    if (changedSomething && !changedSomething(path))
        return std::nullopt;
    rewrite.newBytes = *bytes;
    // The scratch copy keeps what is about to be written, for a look after a failure.
    const QString scratch = ScratchFolder::forThisRun().filePath(listText);
    if (scratch.isEmpty()) {
        // No path to name: the cause instead.
        QString why = ScratchFolder::forThisRun().whyNoFolder();
        if (why.isEmpty())
            why = QStringLiteral("The name %1 cannot be given to a scratch file.").arg(listText);
        say(context, why + u'\n' + kLeftAsItWas, MessageIcon::Critical);
        return std::nullopt;
    }
    if (const WriteResult written = writeFileAtomically(scratch, rewrite.newBytes); !written) {
        say(context, scratchFailure + native(scratch) + u'\n' + written.error + u'\n' + kLeftAsItWas,
            MessageIcon::Critical);
        return std::nullopt;
    }
    return rewrite;
}

// The engine alone changes (folder operations).
bool replaceOnly(const AliasContext& context, const TargetRewrite& rewrite, const EngineBackup& backup)
{
    FileChanges changes;
    if (!replaceEngineFile(changes, rewrite.engine, rewrite.newBytes, backup)) {
        say(context, failureText(kWriteError, changes), MessageIcon::Critical);
        return false;
    }
    say(context, kAliased, MessageIcon::Information);
    return true;
}

// The folder operations' checks on the target before it is read.
bool targetIsSafe(const AliasContext& context, const UnitRecord& target, const QString& listText)
{
    return foldersAreSafe(context, QStringList{target.folderPath}
                                       + backupFolders(folderBackupPath(target.folderPath, listText)));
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
    // Lines that carry their engines compare by engine: two engines may share a file name.
    const bool byUnit = request.targetUnit >= 0;
    if (byUnit ? (request.targetUnit == request.cabUnit || request.targetUnit == request.soundUnit)
               : (request.target == request.cabSource || request.target == request.soundSource)) {
        showMessage(kSelfAlias, MessageIcon::Exclamation);
        return false;
    }
    if (context.busy)
        context.busy(true);

    const int targetIndex = engineOf(context.engines, request.target, request.targetUnit);
    const int cabIndex =
        request.cabSource == kNoAlias ? -1 : engineOf(context.engines, request.cabSource, request.cabUnit);
    const int soundIndex =
        request.soundSource == kNoAlias ? -1 : engineOf(context.engines, request.soundSource, request.soundUnit);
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
        const std::optional<QStringList> lines = readLinesOf(context, path);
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
        const std::optional<QStringList> lines = readLinesOf(context, path);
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

    // No folder that is a link or leads out of the installation is written or emptied:
    // the target's own and its backups. The sources' folders are only read, through a
    // link too, as long as it leads to a folder inside.
    const QString backupRoot = folderBackupPath(target.folderPath, request.target);
    QStringList folders{target.folderPath};
    QStringList readOnly;
    if (copyCab || copySound)
        folders += backupFolders(backupRoot);
    if (copyCab) {
        folders << subFolderOf(target.folderPath, kCabView);
        readOnly << subFolderOf(context.engines[cabIndex].folderPath, kCabView);
    }
    if (copySound) {
        folders << subFolderOf(target.folderPath, kSound);
        readOnly << subFolderOf(context.engines[soundIndex].folderPath, kSound);
    }
    if (!foldersAreSafe(context, folders, readOnly))
        return false;
    if ((copyCab || copySound) && context.backup) {
        if (const auto other = backupFolderOfAnotherUser(backupRoot, OwnEntry::ownerIn(target.folderPath))) {
            say(context, folderOfAnotherUserUnchanged(native(other->first), OwnHome::userName(other->second)),
                MessageIcon::Critical);
            return false;
        }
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
        std::optional<QStringList> lines = readLinesOf(context, path);
        if (!lines)
            return std::nullopt;
        for (QString& line : *lines)
            line = repoint(line, prefix);
        return writeMstsLines(*lines);
    };
    std::optional<FolderPlan> cabPlan;
    std::optional<FolderPlan> soundPlan;
    if (copyCab && isPlainFileName(cabViewName)) {
        cabPlan = planFolder(context, target, kCabView, QStringLiteral("*.cvf"), backupRoot);
        if (!cabPlan)
            return false;
        const std::optional<QByteArray> copy =
            copyOf(context.engines[cabIndex], kCabView, cabViewName, cabPrefix, repointCabLine);
        if (!copy)
            return false;
        cabPlan->writes.append({cabViewName, *copy});
    }
    if (copySound) {
        soundPlan = planFolder(context, target, kSound, QStringLiteral("*.sms"), backupRoot);
        if (!soundPlan)
            return false;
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
    for (const std::optional<FolderPlan>* plan : {&cabPlan, &soundPlan}) {
        if (const QString inTheWay = *plan ? whyNotWritten(**plan) : QString(); !inTheWay.isEmpty()) {
            say(context, inTheWay, MessageIcon::Critical);
            deleteScratchEngines();
            return false;
        }
    }
    const std::optional<EngineBackup> engineBackup = planEngineBackup(context, target, request.target);
    if (!engineBackup) {
        deleteScratchEngines();
        return false;
    }

    // Backups first, complete and verified, then the engine, then its folders; a
    // failure takes all back. Stopped at any point, the next alias and the restore
    // still find every file in the tree or in a complete backup.
    FileChanges changes;
    bool ok = true;
    if (context.backup) {
        if (cabPlan)
            ok = ok && backUpFolder(changes, *cabPlan, backupRoot);
        if (soundPlan)
            ok = ok && backUpFolder(changes, *soundPlan, backupRoot);
    } else {
        // Without a backup every replaced file goes to the trash.
        if (cabPlan)
            cabPlan->backupFolder.clear();
        if (soundPlan)
            soundPlan->backupFolder.clear();
    }
    ok = ok && replaceEngineFile(changes, rewrite->engine, rewrite->newBytes, *engineBackup);
    ok = ok && noteWrites(changes, backupRoot, {cabPlan ? &*cabPlan : nullptr, soundPlan ? &*soundPlan : nullptr});
    if (cabPlan)
        ok = ok && applyFolderPlan(changes, *cabPlan);
    if (soundPlan)
        ok = ok && applyFolderPlan(changes, *soundPlan);
    if (!ok) {
        say(context, failureText(kWriteError, changes), MessageIcon::Critical);
        deleteScratchEngines();
        return false;
    }
    deleteScratchEngines();
    say(context, kAliased, MessageIcon::Information);
    return true;
}

bool aliasCabsFromFolder(const AliasContext& context, const QString& target, const QString& pickedCvf, int unit)
{
    if (context.busy)
        context.busy(true);
    const int index = engineOf(context.engines, target, unit);
    const std::optional<QString> reference = aliasReference(context.trainsetPath, pickedCvf);
    if (index < 0 || !reference) {
        say(context, kAliasError, MessageIcon::Critical);
        return false;
    }
    const UnitRecord& engine = context.engines[index];
    if (!targetIsSafe(context, engine, target))
        return false;
    auto matched = std::make_shared<int>(0);
    const std::optional<TargetRewrite> rewrite =
        rewriteTarget(context, engine, target, cabFolderRule(*reference, matched), kOpenError,
                      [&](const QString& path) {
                          if (*matched > 0)
                              return true;
                          say(context, nothingToAlias(native(path), QStringLiteral("CabView")), MessageIcon::Exclamation);
                          return false;
                      });
    if (!rewrite)
        return false;
    const std::optional<EngineBackup> backup = planEngineBackup(context, engine, target);
    return backup && replaceOnly(context, *rewrite, *backup);
}

bool aliasSoundsFromFolder(const AliasContext& context, const QString& target, const QString& cabSoundPath,
                           const QString& engineSoundPath, int unit)
{
    if (!cabSoundPath.right(3).toUpper().endsWith(QLatin1String("SMS"))
        || !engineSoundPath.right(3).toUpper().endsWith(QLatin1String("SMS"))) {
        showMessage(kIncompleteSounds, MessageIcon::Exclamation);
        return false;
    }
    if (context.busy)
        context.busy(true);
    const int index = engineOf(context.engines, target, unit);
    const std::optional<QString> cabReference = aliasReference(context.trainsetPath, cabSoundPath);
    const std::optional<QString> engineReference = aliasReference(context.trainsetPath, engineSoundPath);
    if (index < 0 || !cabReference || !engineReference) {
        say(context, kAliasError, MessageIcon::Critical);
        return false;
    }
    const UnitRecord& engine = context.engines[index];
    if (!targetIsSafe(context, engine, target))
        return false;
    auto matched = std::make_shared<int>(0);
    const std::optional<TargetRewrite> rewrite =
        rewriteTarget(context, engine, target, soundFolderRule(*engineReference, *cabReference, matched), kOpenError,
                      [&](const QString& path) {
                          if (*matched > 0)
                              return true;
                          say(context, nothingToAlias(native(path), QStringLiteral("Sound")), MessageIcon::Exclamation);
                          return false;
                      });
    if (!rewrite)
        return false;
    const std::optional<EngineBackup> backup = planEngineBackup(context, engine, target);
    return backup && replaceOnly(context, *rewrite, *backup);
}

void offerSubFolderErase(const AliasContext& context, const QString& subFolder, int engineIndex,
                         const QStringList& pickedFiles)
{
    const UnitTable& engines = context.engines;
    if (engineIndex < 0 || engineIndex >= engines.count())
        return;
    const UnitRecord& unit = engines[engineIndex];
    const std::optional<QString> folder = folderIn(unit.folderPath, subFolder);
    // A linked sub-folder is not the engine's own to erase.
    if (!folder || QFileInfo(*folder).isSymLink() || !liesInside(unit.folderPath, *folder))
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
    // Without a backup the restore cannot bring the engine back anyway.
    if (engineBackupState(engineBackupPath(unit.folderPath, unit.fileName)) != BackupState::Valid) {
        recycleFile(*folder, false);
        return;
    }
    // One rename within the engine's folder: the folder is whole either here or there.
    // Errors leave it where it is.
    const QString backupRoot = folderBackupPath(unit.folderPath, unit.fileName);
    if (!foldersAreSafe(context, QStringList{unit.folderPath} + backupFolders(backupRoot)))
        return;
    if (const auto other = backupFolderOfAnotherUser(backupRoot, OwnEntry::ownerIn(unit.folderPath))) {
        say(context,
            subFolderNotErased(native(*folder)) + u'\n' + native(other->first) + u'\n'
                + belongsToAnotherUser(OwnHome::userName(other->second)),
            MessageIcon::Critical);
        return;
    }
    // Another file system: not copied and then removed, which could leave half of it
    // on either side; it is said and the folder stays.
    FileChanges changes;
    if (!makeBackupRoot(changes, backupRoot)
        || !changes.renameEntry(*folder, freeErasedName(backupRoot, QFileInfo(*folder).fileName()))) {
        const QString failedPath = changes.failedPath();
        const QString failure = changes.failure();
        changes.rollback();
        say(context, subFolderNotErased(native(*folder)) + u'\n' + native(failedPath) + u'\n' + failure,
            MessageIcon::Critical);
    }
}

namespace {

// A path named with its owner, for a message.
QString withOwner(const QString& path, uid_t uid)
{
    return native(path) + QStringLiteral(" (") + OwnHome::userName(uid) + u')';
}

// An entry of an open folder as another user's, named with its owner; empty when it is
// the user's or the super-user's (links not followed).
QString ofAnotherUserIn(int folderFd, const QByteArray& name, const QString& path, uid_t own)
{
    struct stat st {};
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || OwnEntry::isUsers(st, own))
        return {};
    return withOwner(path, st.st_uid);
}

// A copy of the user's (`own`) in a backup folder (open) that may go, as judged: one whose
// bytes the engine's sub-folder (open; -1: none) holds in a file of the user's own
// (engineHoldsCopy), or the temporary of a copy stopped part-way whose bytes begin such a
// file. The state of the very file judged, to remove nothing else; nullopt when it stays.
std::optional<struct stat> copyThatMayGo(int backupFd, const QByteArray& name, int engineFd, uid_t own)
{
    const std::optional<HeldFile> copy = regularFileAt(backupFd, name);
    if (!copy || !OwnEntry::isUsers(copy->st, own))
        return std::nullopt;
    const QString decoded = QFile::decodeName(name);
    const bool temporary = isTemporaryName(decoded);
    const QString inEngine = temporary ? ScratchFolder::targetOfTemporaryName(decoded) : decoded;
    if (engineHoldsCopy(engineFd, inEngine, *copy, own, temporary) != InEngine::Holds)
        return std::nullopt;
    return copy->st;
}

// What a used backup sub-folder (open) holds, judged against the engine's sub-folder
// (open; -1: none): the copies that may go (copyThatMayGo), another user's entries, named
// with their owner, and the rest, which stays.
struct UsedBackupJudgement {
    QList<std::pair<QByteArray, struct stat>> used;
    QStringList others;
    QStringList notBack;
};

UsedBackupJudgement judgeUsedBackup(int backupFd, const QString& backup, int engineFd, uid_t own)
{
    UsedBackupJudgement judged;
    QList<QByteArray> names = namesIn(backupFd);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : std::as_const(names)) {
        const QString path = MstsPath::join(backup, QFile::decodeName(name));
        if (const QString other = ofAnotherUserIn(backupFd, name, path, own); !other.isEmpty())
            judged.others.append(other);
        else if (const std::optional<struct stat> st = copyThatMayGo(backupFd, name, engineFd, own))
            judged.used.append({name, *st});
        else
            judged.notBack.append(native(path));
    }
    return judged;
}

// After a restore: a backup sub-folder whose every copy now stands in the tree as a
// file of the engine's folder's own is used up and goes; one that still holds anything
// else stays. Returns what it holds that was not brought back; another user's entries
// stay untouched and are added to othersLeft with their owner.
QStringList dropUsedBackup(const QString& backup, const QString& folder, uid_t own, QStringList& othersLeft)
{
    const OpenFolder backupFolder(backup);
    const OpenFolder engineFolder(folder);
    if (backupFolder.fd() < 0)
        return {native(backup)};
    const UsedBackupJudgement judged = judgeUsedBackup(backupFolder.fd(), backup, engineFolder.fd(), own);
    othersLeft += judged.others;
    if (!judged.notBack.isEmpty())
        return judged.notBack;
    // Judged again right before it goes: the engine's file may have changed since.
    QStringList notBack;
    for (const auto& [name, st] : judged.used) {
        const std::optional<struct stat> again = copyThatMayGo(backupFolder.fd(), name, engineFolder.fd(), own);
        if (!again || !OwnEntry::sameEntry(*again, st) || OwnEntry::removeJudged(backupFolder.fd(), name, st) != 0)
            notBack.append(native(MstsPath::join(backup, QFile::decodeName(name))));
        else
            stepDone();
    }
    if (notBack.isEmpty() && QDir().rmdir(backup))
        stepDone();
    return notBack;
}

// Removes an engine's backup folder that holds nothing but its mark (and temporaries of
// one stopped part-way): these go last, so that a folder still holding anything stays
// marked. 0 when it is gone, else the errno, with the entry that failed in `failed`.
int removeEmptyBackupRoot(const QString& backupRoot, uid_t own, QString* failed = nullptr)
{
    const OpenFolder root(backupRoot);
    if (root.fd() < 0) {
        if (failed)
            *failed = native(backupRoot);
        return errno;
    }
    const BackupRootEntries entries = backupRootEntries(root.fd(), backupRoot, own);
    if (!entries.others.isEmpty()) {
        if (failed)
            *failed = native(backupRoot);
        return ENOTEMPTY;
    }
    // The temporaries first: while the mark is there, the folder is still ours.
    QList<QByteArray> order = entries.markEntries;
    std::stable_partition(order.begin(), order.end(), [](const QByteArray& name) {
        return QFile::decodeName(name) != kBackupMark;
    });
    for (const QByteArray& name : std::as_const(order)) {
        struct stat st {};
        int error = ::fstatat(root.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (error == 0)
            error = OwnEntry::removeJudged(root.fd(), name, st);
        if (error != 0) {
            if (failed)
                *failed = native(MstsPath::join(backupRoot, QFile::decodeName(name)));
            return error;
        }
        stepDone();
    }
    if (::rmdir(QFile::encodeName(backupRoot).constData()) != 0) {
        if (failed)
            *failed = native(backupRoot);
        return errno;
    }
    stepDone();
    return 0;
}

// Which of the engine's sub-folders a backup sub-folder of ours keeps: "CABVIEW" for
// "CABVIEW" and "CABVIEW.incomplete", "CABVIEW.incomplete-2" and so on; empty for any
// other name.
QString keptSubFolder(const QString& name)
{
    for (const QString& subFolder : {kCabView, kSound}) {
        if (name.compare(subFolder, Qt::CaseInsensitive) == 0)
            return subFolder;
        const QString head = subFolder + kIncomplete;
        if (!name.startsWith(head, Qt::CaseInsensitive))
            continue;
        const QString rest = name.mid(head.size());
        bool number = false;
        if (rest.isEmpty() || (rest.front() == u'-' && rest.mid(1).toInt(&number) > 1 && number))
            return subFolder;
    }
    return {};
}

// Every entry of another user's in `path`, itself included (links not followed), named
// with its owner; a folder of another user's stands for everything in it. The user's
// are those OwnEntry::isUsers takes for the user's.
QStringList entriesOfOthers(const QString& path, uid_t own)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (!OwnEntry::isUsers(st, own))
        return {withOwner(path, st.st_uid)};
    QStringList found;
    if (S_ISDIR(st.st_mode))
        for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                            | QDir::NoDotAndDotDot,
                                                        QDir::Name))
            found += entriesOfOthers(MstsPath::join(path, name), own);
    return found;
}

// What an alias from an engine did to one of the engine's sub-folders, with a complete
// backup of it: the cab-view or sound files the backup does not hold with their bytes
// are not the engine's from before its first alias. Those the alias noted as its own go
// to the trash unnamed, any other is named there.
struct AliasedFolder {
    QString subFolder;          // "CABVIEW" or "SOUND"
    QString pattern;            // "*.cvf" or "*.sms"
    QString kept;               // the complete backup
    QSet<QByteArray> written;   // what the alias noted (see writtenLine)
};

// Brings back what an erased sub-folder (or a folder in it) holds into `into`, the
// folder of that name in the engine's folder: each entry `into` lacks by a rename; a
// folder that holds another user's entry, entry by entry into one made anew (or one of
// that name `into` holds), so that the other user's entry stays where it is. Another
// user's entries stay, and so does what `into` holds a name for (judged when the backup
// is cleared). aliased (the
// sub-folder itself, when an alias from an engine backed it up): its cab-view or sound
// files that are not the backup's go to the trash, those not the alias's named in
// `trashed`. `merged` receives each folder brought back entry by entry with the folder
// it went to. A folder of that name that a stopped Restore made and could not give the
// erased one's access gets it first. `trashedInPlace`: the files named for the trash
// under a name the backup holds (their bytes not the backup's), `trashed` the others.
bool bringBackErased(FileChanges& changes, const QString& from, const QString& into, uid_t own,
                     const AliasedFolder* aliased, QList<std::pair<QString, QString>>& merged, QStringList& trashed,
                     QStringList& trashedInPlace)
{
    merged.append({from, into});
    const OpenFolder fromFolder(from);
    const OpenFolder keptFolder(aliased ? aliased->kept : QString());
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString entry = MstsPath::join(from, name);
        const QString back = MstsPath::join(into, name);
        struct stat st {};
        if (::fstatat(fromFolder.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !OwnEntry::isUsers(st, own))
            continue;
        if (aliased && S_ISREG(st.st_mode) && name.endsWith(aliased->pattern.mid(1), Qt::CaseInsensitive)) {
            // One the backup holds with its bytes is the engine's own from before the
            // alias (erased before the alias backed it up): it comes back as the rest.
            const std::optional<HeldFile> file = regularFileAt(fromFolder.fd(), QFile::encodeName(name));
            const InEngine inBackup = file ? engineHoldsCopy(keptFolder.fd(), name, *file, own) : InEngine::Other;
            if (inBackup != InEngine::Holds) {
                if (!changes.removeFile(entry, true, file ? &file->st : &st))
                    return false;
                if (!file || !aliasWrote(aliased->written, aliased->subFolder, name, file->bytes))
                    (inBackup == InEngine::Missing ? trashed : trashedInPlace).append(native(entry));
                continue;
            }
        }
        struct stat there {};
        const bool taken = ::lstat(QFile::encodeName(back).constData(), &there) == 0;
        // A folder of that name there already, the user's (one a stopped Restore made, or
        // the user since): what it lacks comes back into it, as into the sub-folder itself.
        if (taken && S_ISDIR(st.st_mode) && S_ISDIR(there.st_mode) && OwnEntry::isUsers(there, own)) {
            if ((lacksTheAccessOfItsErasedOne(there, own) && !changes.giveAccessOf(back, entry))
                || !bringBackErased(changes, entry, back, own, nullptr, merged, trashed, trashedInPlace))
                return false;
            continue;
        }
        if (taken)
            continue;
        if (S_ISDIR(st.st_mode) && !entriesOfOthers(entry, own).isEmpty()) {
            if (!changes.makeFolder(back, entry)
                || !bringBackErased(changes, entry, back, own, nullptr, merged, trashed, trashedInPlace))
                return false;
            continue;
        }
        if (!changes.renameEntry(entry, back))
            return false;
    }
    return true;
}

// What is left of a folder brought back entry by entry (bringBackErased): a file the
// engine's folder holds with the same bytes goes; another user's entry stays and is
// named with its owner; anything else stays and is named, with every entry of another
// user's in it. The folder goes when nothing is left in it.
void clearErased(const QString& erased, const QString& inTree, uid_t own,
                 const QList<std::pair<QString, QString>>& merged, QStringList& notBack, QStringList& othersLeft)
{
    const OpenFolder erasedFolder(erased);
    const OpenFolder engineSubFolder(inTree);
    QList<QByteArray> names = namesIn(erasedFolder.fd());
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : std::as_const(names)) {
        const QString left = MstsPath::join(erased, QFile::decodeName(name));
        if (const QString other = ofAnotherUserIn(erasedFolder.fd(), name, left, own); !other.isEmpty()) {
            othersLeft.append(other);
            continue;
        }
        struct stat st {};
        const bool folder = ::fstatat(erasedFolder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(st.st_mode);
        // A folder brought back entry by entry is cleared by itself, before this one.
        if (folder && std::any_of(merged.cbegin(), merged.cend(), [&left](const auto& m) { return m.first == left; }))
            continue;
        const std::optional<struct stat> judged = copyThatMayGo(erasedFolder.fd(), name, engineSubFolder.fd(), own);
        if (judged && OwnEntry::removeJudged(erasedFolder.fd(), name, *judged) == 0) {
            stepDone();
            continue;
        }
        notBack.append(native(left));
        if (folder)
            othersLeft += entriesOfOthers(left, own);
    }
    // The very folder cleared, reached through its parent without a link, and only empty.
    struct stat cleared {};
    const OpenFolder parent(QFileInfo(erased).absolutePath());
    if (erasedFolder.fd() >= 0 && ::fstat(erasedFolder.fd(), &cleared) == 0 && parent.fd() >= 0
        && OwnEntry::removeJudged(parent.fd(), QFile::encodeName(QFileInfo(erased).fileName()), cleared) == 0)
        stepDone();
}

// A copy of a complete backup (aliased.kept, open as keptFd) brought back into the
// engine's sub-folder (`folder`, open) where that does not hold the copy's bytes as a
// file of its own, with the group, mode and ACL the copy kept. A file under its name
// there is never written over: the user's own goes to the trash first and is named in
// `trashedInPlace` (unless the alias noted it as its own);
// another user's stays where it is, and so does the copy (both are named). A link there
// is left as it is and named in `links`, but for one that leads to the copy itself; the
// copy stays (named when the backup is cleared). A copy of another user's stays (named
// then too). `keptNames`: every copy of the backup, each of which comes back under its
// own name, also where two differ in case only.
bool bringBackCopy(FileChanges& changes, int keptFd, const AliasedFolder& aliased, const QString& name, int engineFd,
                   const QString& folder, uid_t own, const QStringList& keptNames, QStringList& trashedInPlace,
                   QStringList& links, QStringList& othersLeft)
{
    const QString& kept = aliased.kept;
    const QByteArray encoded = QFile::encodeName(name);
    const std::optional<HeldFile> held = regularFileAt(keptFd, encoded);
    if (!held) {
        struct stat st {};
        if (::fstatat(keptFd, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode))
            return changes.fail(MstsPath::join(kept, name), QStringLiteral("the file cannot be opened"));
        return true;
    }
    if (!OwnEntry::isUsers(held->st, own))
        return true;
    // Another copy's name spelled alike but for case is no file in this one's way.
    const QString alike = QFile::decodeName(entryFor(engineFd, name));
    const bool anotherCopy = alike != name && keptNames.contains(alike);
    switch (anotherCopy ? InEngine::Missing : engineHoldsCopy(engineFd, name, *held, own)) {
    case InEngine::Holds:
        return true;
    case InEngine::Missing:
        break;
    case InEngine::Other: {
        const QByteArray entry = entryFor(engineFd, name);
        struct stat st {};
        if (entry.isEmpty() || ::fstatat(engineFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        const QString inTree = MstsPath::join(folder, QFile::decodeName(entry));
        if (!OwnEntry::isUsers(st, own)) {
            othersLeft.append(withOwner(inTree, st.st_uid));
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            // Left as it is, but for one that leads to the copy itself, which gives way to
            // it, so that it dangles nowhere once the backup is used up.
            if (struct stat led {};
                !(::fstatat(engineFd, entry.constData(), &led, 0) == 0 && OwnEntry::sameEntry(led, held->st))) {
                links.append(native(inTree));
                return true;
            }
            const FileAccess access = accessAt(keptFd, encoded, held->st);
            return changes.writeFile(MstsPath::join(folder, name), held->bytes, false, false,
                                     accessLike(access, false));
        }
        if (S_ISREG(st.st_mode) && !OwnEntry::sameEntry(st, held->st)) {
            // The alias's own copy under that name goes unnamed, any other file is named.
            const std::optional<HeldFile> file = regularFileAt(engineFd, entry);
            if (!changes.removeFile(inTree, true, file ? &file->st : &st))
                return false;
            if (!file || !aliasWrote(aliased.written, aliased.subFolder, QFile::decodeName(entry), file->bytes))
                trashedInPlace.append(native(inTree));
        }
        break;
    }
    }
    // Where nothing stands now: whatever another puts there meanwhile stays, and is named
    // with the copy, which stays too.
    const FileAccess access = accessAt(keptFd, encoded, held->st);
    AtomicWriteRules rules = accessLike(access, false);
    rules.folder = engineFd;
    const QString back = MstsPath::join(folder, name);
    bool inTheWay = false;
    if (!changes.bringIn(back, held->bytes, rules, inTheWay))
        return false;
    if (const QString other = inTheWay ? ofAnotherUserIn(engineFd, QFile::encodeName(name), back, own) : QString();
        !other.isEmpty())
        othersLeft.append(other);
    return true;
}

// Once a Restore with the engine's backup has brought everything back, a backup folder
// it could not clear away says so in its mark (see kBackupMark).
void markBackupUsed(const QString& backupRoot, uid_t own)
{
    const OpenFolder root(backupRoot);
    if (root.fd() < 0)
        return;
    const BackupRootEntries entries = backupRootEntries(root.fd(), backupRoot, own);
    if (!entries.marked || entries.used)
        return;
    if (replaceFileWith(MstsPath::join(backupRoot, kBackupMark), backupMarkBytes(backupRoot, true), markRules(root.fd())))
        stepDone();
}

// The restore of an engine whose backup folder no engine backup belongs to: what an
// alias stopped before it backed up the engine file left (the engine and its folders
// were not changed yet). Taken for ours only when it bears our mark and is the user's.
// Each copy of the user's own comes back where the engine's folder lacks it, goes where
// the folder holds the same bytes in a file of its own, and stays otherwise; a
// temporary of a copy stopped part-way goes where its bytes begin the engine's file.
// Anything else, and anything of another user, stays and is named. Everything is
// reached through the folders' descriptors, never through a link.
bool takeBackPartialBackup(const AliasContext& context, const UnitRecord& engine, const QString& backupRoot)
{
    QStringList folders = QStringList{engine.folderPath} + backupFolders(backupRoot);
    for (const QString& subFolder : {kCabView, kSound})
        folders.append(subFolderOf(engine.folderPath, subFolder));
    if (!foldersAreSafe(context, folders))
        return false;
    // The engine's folder may be a link that leads to a folder inside (checked above);
    // everything below it is reached without one.
    const OpenFolder engineFolder(
        ::open(QFile::encodeName(engine.folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray rootName = QFile::encodeName(QFileInfo(backupRoot).fileName());
    const OpenFolder root(openFolderAt(engineFolder.fd(), rootName));
    struct stat engineSt {};
    struct stat rootSt {};
    if (root.fd() < 0 || ::fstat(engineFolder.fd(), &engineSt) != 0 || ::fstat(root.fd(), &rootSt) != 0) {
        say(context, kNothingToRestore, MessageIcon::Exclamation);
        return false;
    }
    const uid_t own = OwnEntry::ownerIn(engineSt);
    const QString rootText = native(backupRoot);
    const BackupRootEntries rootEntries = backupRootEntries(root.fd(), backupRoot, own);
    if (!OwnEntry::isUsers(rootSt, own)) {
        say(context,
            kNothingToRestore + u'\n' + notAnAliasBackup(rootText, belongsToAnotherUser(OwnHome::userName(rootSt.st_uid))),
            MessageIcon::Exclamation);
        return false;
    }
    if (!rootEntries.marked) {
        if (!rootEntries.others.isEmpty()) {
            say(context, kNothingToRestore + u'\n' + notAnAliasBackup(rootText, kBearsNoMark), MessageIcon::Exclamation);
            return false;
        }
        // Nothing in it but, at most, a mark stopped part-way: an alias stopped right
        // after it made the folder. Nothing of anyone's is lost with it.
        QString failed;
        const int error = removeEmptyBackupRoot(backupRoot, own, &failed);
        say(context,
            kNothingToRestore + u'\n'
                + (error == 0 ? emptyBackupFolderRemoved(rootText)
                              : emptyBackupFolderKept(rootText, QString::fromLocal8Bit(std::strerror(error)))),
            error == 0 ? MessageIcon::Information : MessageIcon::Exclamation);
        return error == 0;
    }

    // A copy, or the temporary of one, judged to go once everything is back.
    struct Used {
        int folderFd;
        QByteArray name;
        struct stat st;
        QString subFolder;
        QString path;
    };
    struct Kept {
        QByteArray name;
        OpenFolder folder;
    };
    std::vector<Kept> keptFolders;
    std::map<QString, OpenFolder> engineSubFolders; // by kCabView / kSound, as far as open
    QList<Used> used;
    QStringList broughtBack;
    QStringList notBack;
    QStringList othersLeft;
    FileChanges changes;
    bool ok = true;
    // The engine's sub-folder of a kind, opened through the engine's folder (-1: none).
    const auto engineSubFolder = [&](const QString& subFolder) {
        auto it = engineSubFolders.find(subFolder);
        if (it == engineSubFolders.end())
            it = engineSubFolders
                     .emplace(subFolder, OpenFolder(openFolderAt(engineFolder.fd(), entryFor(engineFolder.fd(), subFolder))))
                     .first;
        return it->second.fd();
    };
    // Sub-folders erased after a folder alias: each whole, back where the engine has
    // no such folder now.
    QMap<QString, QString> erased;
    for (const QString& subFolder : {kCabView, kSound})
        for (const QString& folder : erasedFolders(backupRoot, subFolder))
            erased.insert(QFileInfo(folder).fileName(), folder);
    // The erased sub-folders first, as they were; the copies then give back what the
    // folders still lack.
    QList<QByteArray> entries = rootEntries.others;
    std::sort(entries.begin(), entries.end(), [&erased](const QByteArray& a, const QByteArray& b) {
        const bool aErased = erased.contains(QFile::decodeName(a));
        const bool bErased = erased.contains(QFile::decodeName(b));
        return aErased != bErased ? aErased : a < b;
    });
    for (const QByteArray& encoded : std::as_const(entries)) {
        if (!ok)
            break;
        const QString name = QFile::decodeName(encoded);
        const QString path = MstsPath::join(backupRoot, name);
        if (erased.contains(name)) {
            if (const QStringList others = entriesOfOthers(path, own); !others.isEmpty()) {
                // The folder stays whole where it is, the user's own files in it too.
                othersLeft += others;
                notBack.append(native(path));
            } else if (folderIn(engine.folderPath, erasedName(path))) {
                notBack.append(native(path));
            } else {
                const QString back = MstsPath::join(engine.folderPath, erasedName(path));
                ok = changes.renameEntry(path, back);
                if (ok)
                    broughtBack.append(native(back));
            }
            continue;
        }
        const QString subFolder = keptSubFolder(name);
        OpenFolder folder(subFolder.isEmpty() ? -1 : openFolderAt(root.fd(), encoded));
        struct stat folderSt {};
        if (folder.fd() < 0 || ::fstat(folder.fd(), &folderSt) != 0) {
            notBack.append(native(path));
            continue;
        }
        if (!OwnEntry::isUsers(folderSt, own)) {
            othersLeft.append(withOwner(path, folderSt.st_uid));
            continue;
        }
        const int fd = folder.fd();
        keptFolders.push_back({encoded, std::move(folder)});
        QList<QByteArray> names = namesIn(fd);
        std::sort(names.begin(), names.end());
        for (const QByteArray& file : std::as_const(names)) {
            if (!ok)
                break;
            const QString fileName = QFile::decodeName(file);
            const QString filePath = MstsPath::join(path, fileName);
            const std::optional<HeldFile> held = regularFileAt(fd, file);
            if (!held) {
                notBack.append(native(filePath));
                continue;
            }
            if (!OwnEntry::isUsers(held->st, own)) {
                othersLeft.append(withOwner(filePath, held->st.st_uid));
                continue;
            }
            if (isTemporaryName(fileName)) {
                if (engineHoldsCopy(engineSubFolder(subFolder), ScratchFolder::targetOfTemporaryName(fileName), *held,
                                    own, true)
                    == InEngine::Holds)
                    used.append({fd, file, held->st, subFolder, filePath});
                else
                    notBack.append(native(filePath));
                continue;
            }
            switch (engineHoldsCopy(engineSubFolder(subFolder), fileName, *held, own)) {
            case InEngine::Holds:
                used.append({fd, file, held->st, subFolder, filePath});
                break;
            case InEngine::Other: {
                // The copy stays; a file of another user's under its name is named too.
                notBack.append(native(filePath));
                const QByteArray entry = entryFor(engineSubFolder(subFolder), fileName);
                const QString other = entry.isEmpty() ? QString()
                                                      : ofAnotherUserIn(engineSubFolder(subFolder), entry,
                                                                        MstsPath::join(subFolderOf(engine.folderPath, subFolder),
                                                                                       QFile::decodeName(entry)),
                                                                        own);
                if (!other.isEmpty())
                    othersLeft.append(other);
                break;
            }
            case InEngine::Missing: {
                const QString into = subFolderOf(engine.folderPath, subFolder);
                if (engineSubFolder(subFolder) < 0) {
                    ok = changes.makeFolder(into);
                    engineSubFolders.erase(subFolder);
                    if (ok && engineSubFolder(subFolder) < 0)
                        ok = changes.fail(into, QStringLiteral("the folder could not be opened"));
                }
                const QString inTree = MstsPath::join(into, fileName);
                // With the mode and ACL the copy kept, and never over what another put
                // there since the look above: that stays, and so does the copy.
                AtomicWriteRules rules = accessLike(accessAt(fd, file, held->st), false);
                rules.folder = engineSubFolder(subFolder);
                bool inTheWay = false;
                ok = ok && changes.bringIn(inTree, held->bytes, rules, inTheWay);
                if (ok && inTheWay) {
                    notBack.append(native(filePath));
                    if (const QString other = ofAnotherUserIn(rules.folder, file, inTree, own); !other.isEmpty())
                        othersLeft.append(other);
                } else if (ok) {
                    broughtBack.append(native(inTree));
                    used.append({fd, file, held->st, subFolder, filePath});
                }
                break;
            }
            }
        }
    }
    if (!ok) {
        say(context, failureText(restoreFailed(engine.displayName) + u'\n', changes), MessageIcon::Critical);
        return false;
    }
    // Every copy judged to go stands in the engine's folders now: each goes once it is
    // judged so again, right before; then their folders, and the backup folder, with
    // its mark last, when nothing else is left in them.
    QString failedPath;
    int failure = 0;
    const auto failedAt = [&](const QString& path, int error) {
        if (failure == 0) {
            failedPath = path;
            failure = error;
        }
    };
    for (const Used& copy : std::as_const(used)) {
        const std::optional<struct stat> judged =
            copyThatMayGo(copy.folderFd, copy.name, engineSubFolder(copy.subFolder), own);
        if (!judged || !OwnEntry::sameEntry(*judged, copy.st)) {
            notBack.append(native(copy.path));
            continue;
        }
        if (const int error = OwnEntry::removeJudged(copy.folderFd, copy.name, copy.st); error != 0)
            failedAt(native(copy.path), error);
        else
            stepDone();
    }
    for (const Kept& kept : keptFolders) {
        if (::unlinkat(root.fd(), kept.name.constData(), AT_REMOVEDIR) == 0)
            stepDone();
        else if (errno != ENOTEMPTY && errno != EEXIST)
            failedAt(native(MstsPath::join(backupRoot, QFile::decodeName(kept.name))), errno);
    }
    bool removed = false;
    if (notBack.isEmpty() && othersLeft.isEmpty() && failure == 0) {
        QString failed;
        if (const int error = removeEmptyBackupRoot(backupRoot, own, &failed); error != 0)
            failedAt(failed, error);
        else
            removed = true;
    }
    QString text = kNothingToRestore + u'\n';
    if (removed)
        text += partialBackupTakenBack(rootText, rootEntries.used);
    else if (!notBack.isEmpty() || !othersLeft.isEmpty())
        text += partialBackupKept(rootText, rootEntries.used);
    else
        text += partialBackupNotRemoved(rootText, failedPath, QString::fromLocal8Bit(std::strerror(failure)),
                                        rootEntries.used);
    if (!broughtBack.isEmpty())
        text += u'\n' + kPartialBroughtBack + u'\n' + broughtBack.join(u'\n');
    if (!notBack.isEmpty())
        text += u'\n' + kNotBroughtBack + u'\n' + notBack.join(u'\n');
    if (!othersLeft.isEmpty())
        text += u'\n' + kOthersNotBroughtBack + u'\n' + othersLeft.join(u'\n');
    say(context, text, removed ? MessageIcon::Information : MessageIcon::Exclamation);
    return true;
}

} // namespace

bool restoreEngine(const AliasContext& context, const QString& target, int unit)
{
    if (context.busy)
        context.busy(true);
    const int index = engineOf(context.engines, target, unit);
    if (index < 0) {
        say(context, kNothingToRestore, MessageIcon::Exclamation);
        return false;
    }
    const UnitRecord& engine = context.engines[index];
    const QString backup = engineBackupPath(engine.folderPath, target);
    const QFileInfo backupInfo(backup);
    if (backupInfo.isSymLink()) {
        say(context, refusedFolder(native(backup)), MessageIcon::Critical);
        return false;
    }
    const uid_t own = OwnEntry::ownerIn(engine.folderPath);
    // Another user's is no backup of this engine: neither read nor removed.
    if (const std::optional<uid_t> other = backupOfAnotherUser(backup, own)) {
        say(context, kNothingToRestore + u'\n' + backupOfAnotherUserKept(native(backup), OwnHome::userName(*other)),
            MessageIcon::Exclamation);
        return false;
    }
    if (!backupInfo.isFile() || backupInfo.size() == 0) {
        // An alias stopped before it backed up the engine file leaves a backup folder
        // that no engine backup belongs to: it is taken back instead.
        const QString backupRoot = folderBackupPath(engine.folderPath, target);
        if (!existsOrIsLink(backup) && existsOrIsLink(backupRoot))
            return takeBackPartialBackup(context, engine, backupRoot);
        say(context, kNothingToRestore, MessageIcon::Exclamation);
        return false;
    }
    if (engineBackupState(backup) != BackupState::Valid) {
        say(context, backupHoldsNoEngine(native(backup)), MessageIcon::Exclamation);
        return false;
    }
    const QString backupRoot = folderBackupPath(engine.folderPath, target);
    const QList<std::pair<QString, QString>> subFolders = {{kCabView, QStringLiteral("*.cvf")},
                                                           {kSound, QStringLiteral("*.sms")}};
    // Nothing is read from or written into a folder that is a link or leads out.
    QStringList folders = QStringList{engine.folderPath} + backupFolders(backupRoot);
    for (const auto& [subFolder, pattern] : subFolders)
        folders.append(subFolderOf(engine.folderPath, subFolder));
    if (!foldersAreSafe(context, folders))
        return false;
    if (const auto other = backupFolderOfAnotherUser(backupRoot, own)) {
        say(context,
            restoreFailed(engine.displayName) + u'\n'
                + folderOfAnotherUserUnchanged(native(other->first), OwnHome::userName(other->second)),
            MessageIcon::Critical);
        return false;
    }

    // Read once through the engine's folder, the very file judged the user's; removed at
    // the end only while it is still that file.
    const OpenFolder engineFolder(
        ::open(QFile::encodeName(engine.folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray backupName = QFile::encodeName(QFileInfo(backup).fileName());
    std::optional<HeldFile> heldBackup = regularFileAt(engineFolder.fd(), backupName);
    if (heldBackup && !OwnEntry::isUsers(heldBackup->st, own)) {
        say(context,
            kNothingToRestore + u'\n' + backupOfAnotherUserKept(native(backup), OwnHome::userName(heldBackup->st.st_uid)),
            MessageIcon::Exclamation);
        return false;
    }
    const std::optional<QByteArray> old = heldBackup ? std::optional<QByteArray>(heldBackup->bytes) : std::nullopt;
    const QString enginePath = fileIn(engine.folderPath, target);
    // What an earlier Restore left in the backup folder is no backup of the engine as the
    // alias found it: it gives back only what the engine's folders lack.
    const bool usedBefore = backupUsed(backupRoot);
    // What the aliases noted they wrote into the engine's folders.
    QSet<QByteArray> written;
    if (const OpenFolder root(backupRoot); root.fd() >= 0 && !usedBefore)
        written = backupRootEntries(root.fd(), backupRoot, own).written;
    FileChanges changes;
    bool ok = old.has_value();
    if (!ok)
        changes.fail(backup, QStringLiteral("the backup could not be read"));

    // The cab-view and sound files the alias replaced come back first. A backup that
    // was stopped before it was complete gives back what the tree lacks.
    struct Used {
        QString backup;
        QString folder;
        bool complete = false;
    };
    QList<Used> used;
    QList<std::pair<QString, QString>> erasedLeft; // erased folders brought back entry by entry, and where to
    QStringList trashed;
    QStringList trashedInPlace; // under the name of a copy the backup brought back
    QStringList links;          // under the name of a copy, left as they are
    QStringList othersLeft;
    for (const auto& [subFolder, pattern] : subFolders) {
        if (!ok)
            break;
        const std::optional<QString> kept = usedBefore ? std::nullopt : folderIn(backupRoot, subFolder);
        const std::optional<AliasedFolder> aliased =
            kept ? std::optional<AliasedFolder>(AliasedFolder{subFolder, pattern, *kept, written}) : std::nullopt;
        // A sub-folder erased after a folder alias comes back first, as it was then: whole
        // where the engine has none now, entry by entry into one made since. The backup
        // below then puts back the files an alias from an engine replaced.
        for (const QString& erased : erasedFolders(backupRoot, subFolder)) {
            if (!ok)
                break;
            std::optional<QString> inTree = folderIn(engine.folderPath, subFolder);
            // Another user's entries stay where they are: the folder then comes back
            // entry by entry.
            if (!inTree && entriesOfOthers(erased, own).isEmpty()) {
                ok = changes.renameEntry(erased, MstsPath::join(engine.folderPath, erasedName(erased)));
                continue;
            }
            if (!inTree) {
                inTree = MstsPath::join(engine.folderPath, erasedName(erased));
                ok = changes.makeFolder(*inTree, erased);
            } else if (struct stat there {}; ::lstat(QFile::encodeName(*inTree).constData(), &there) == 0
                                             && lacksTheAccessOfItsErasedOne(there, own)) {
                ok = changes.giveAccessOf(*inTree, erased);
            }
            ok = ok
                && bringBackErased(changes, erased, *inTree, own, aliased ? &*aliased : nullptr, erasedLeft, trashed,
                                   trashedInPlace);
        }
        QStringList incomplete = incompleteBackups(backupRoot, subFolder);
        if (usedBefore)
            if (const std::optional<QString> left = folderIn(backupRoot, subFolder))
                incomplete.prepend(*left);
        if (!ok || (!kept && incomplete.isEmpty()))
            continue;
        const QString folder = subFolderOf(engine.folderPath, subFolder);
        ok = changes.makeFolder(folder);
        QStringList keptNames;
        if (kept) {
            keptNames = filesOf(*kept);
            used.append({*kept, folder, true});
        }
        // Read through their folder, never through a link; the engine's folder keeps a
        // file only where it holds the bytes as its own (a link there is replaced).
        const OpenFolder keptFolder = kept ? OpenFolder(*kept) : OpenFolder();
        const OpenFolder engineSubFolder(ok ? folder : QString());
        for (const QString& name : keptNames) {
            if (!ok)
                break;
            ok = bringBackCopy(changes, keptFolder.fd(), *aliased, name, engineSubFolder.fd(), folder, own, keptNames,
                               trashedInPlace, links, othersLeft);
        }
        // The cab-view or sound files the backup does not name were not the engine's
        // before its first alias: the user's own go to the trash, another user's stay,
        // and so does anything but a file (a link), which the alias left where it was too.
        if (kept) {
            for (const QString& name : MstsPath::listFiles(folder, pattern)) {
                if (!ok)
                    break;
                if (keptNames.contains(name, Qt::CaseInsensitive))
                    continue;
                const QString path = MstsPath::join(folder, name);
                struct stat st {};
                if (::fstatat(engineSubFolder.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (!OwnEntry::isUsers(st, own)) {
                    othersLeft.append(withOwner(path, st.st_uid));
                    continue;
                }
                if (!S_ISREG(st.st_mode))
                    continue;
                // What the alias noted as its own goes unnamed.
                const std::optional<HeldFile> file = regularFileAt(engineSubFolder.fd(), QFile::encodeName(name));
                ok = changes.removeFile(path, true, file ? &file->st : &st);
                if (ok && (!file || !aliasWrote(written, subFolder, name, file->bytes)))
                    trashed.append(native(path));
            }
        }
        for (const QString& partial : incomplete) {
            used.append({partial, folder});
            const OpenFolder partialFolder(partial);
            for (const QString& name : filesOf(partial)) {
                if (!ok)
                    break;
                if (keptNames.contains(name, Qt::CaseInsensitive) || existsOrIsLink(MstsPath::join(folder, name)))
                    continue;
                const QByteArray encoded = QFile::encodeName(name);
                const std::optional<HeldFile> held = regularFileAt(partialFolder.fd(), encoded);
                // Never over what another put there since the look above: that stays, and
                // the copy too (named when the backup is cleared).
                bool inTheWay = false;
                if (held && OwnEntry::isUsers(held->st, own))
                    ok = changes.bringIn(MstsPath::join(folder, name), held->bytes,
                                         accessLike(accessAt(partialFolder.fd(), encoded, held->st), false), inTheWay);
                if (const QString other = inTheWay ? ofAnotherUserIn(engineSubFolder.fd(), encoded,
                                                                     MstsPath::join(folder, name), own)
                                                   : QString();
                    !other.isEmpty())
                    othersLeft.append(other);
            }
        }
    }
    if (ok) {
        // The engine file may be missing: the backup becomes the engine all the same, with
        // the mode and ACL it kept.
        FileSnapshot now;
        if (QFileInfo::exists(enginePath)) {
            now = snapshotUserFile(enginePath, kFileCap);
            if (!now.ok)
                ok = changes.fail(enginePath, now.error);
        }
        if (ok && !now.ok) {
            // Never over what another put there since the look above.
            bool inTheWay = false;
            ok = changes.bringIn(enginePath, *old,
                                 accessLike(accessAt(engineFolder.fd(), backupName, heldBackup->st), false), inTheWay);
            if (ok && inTheWay)
                ok = changes.fail(enginePath, kindOf(enginePath) + QStringLiteral(" was put there meanwhile"));
        } else if (ok) {
            const QByteArray previous = now.bytes;
            const RewriteResult result = rewriteUserFile(now, *old);
            if (result.outcome == RewriteOutcome::Failed) {
                ok = changes.fail(enginePath, result.error);
            } else {
                changes.onUndo(enginePath, [enginePath, previous] {
                    return rewriteUserFile(snapshotUserFile(enginePath, kFileCap), previous).outcome
                        != RewriteOutcome::Failed;
                });
                stepDone();
            }
        }
    }
    if (!ok) {
        say(context, failureText(restoreFailed(engine.displayName) + u'\n', changes), MessageIcon::Critical);
        return false;
    }
    // The backups are used up. A complete one that keeps anything (a copy that could not
    // come back, another user's file) stays whole where it is; the others are first
    // renamed as incomplete, so a stop while they are emptied never leaves half of one
    // looking whole.
    QStringList notBack;
    QStringList notCleared;
    QStringList keptWhole;
    for (Used& entry : used) {
        if (entry.complete) {
            {
                const OpenFolder backupFolder(entry.backup);
                const OpenFolder engineSubFolder(entry.folder);
                const UsedBackupJudgement judged =
                    judgeUsedBackup(backupFolder.fd(), entry.backup, engineSubFolder.fd(), own);
                if (backupFolder.fd() >= 0 && (!judged.notBack.isEmpty() || !judged.others.isEmpty())) {
                    keptWhole.append(native(entry.backup));
                    notBack += judged.notBack;
                    othersLeft += judged.others;
                    continue;
                }
            }
            const QString renamed = freeIncompleteName(backupRoot, QFileInfo(entry.backup).fileName());
            if (!renameOnDisk(entry.backup, renamed)) {
                notCleared.append(native(entry.backup));
                continue;
            }
            stepDone();
            entry.backup = renamed;
        }
        notBack += dropUsedBackup(entry.backup, entry.folder, own, othersLeft);
    }
    // What is left of the erased sub-folders brought back entry by entry, the deepest
    // first: a file the engine's folder holds with the same bytes goes, anything else
    // stays where it is.
    QStringList erasedNotBack;
    for (auto it = erasedLeft.crbegin(); it != erasedLeft.crend(); ++it)
        clearErased(it->first, it->second, own, erasedLeft, erasedNotBack, othersLeft);
    removeEmptyBackupRoot(backupRoot, own);
    markBackupUsed(backupRoot, own);
    if (OwnEntry::removeJudged(engineFolder.fd(), backupName, heldBackup->st) == 0)
        stepDone();
    QString text = restored(engine.displayName);
    auto list = [&text](const QString& heading, const QStringList& paths) {
        if (!paths.isEmpty())
            text += u'\n' + heading + u'\n' + paths.join(u'\n');
    };
    list(kMovedToTrash, trashed);
    list(kMovedToTrashInPlace, trashedInPlace);
    list(kLinksLeft, links);
    list(kNotBroughtBack, notBack);
    list(kErasedNotBroughtBack, erasedNotBack);
    list(kBackupFolderKept, notCleared);
    list(kBackupFolderKeptWhole, keptWhole);
    list(kOthersNotBroughtBack, othersLeft);
    const bool whole = notBack.isEmpty() && erasedNotBack.isEmpty() && notCleared.isEmpty() && keptWhole.isEmpty()
        && othersLeft.isEmpty();
    say(context, text, whole ? MessageIcon::Information : MessageIcon::Exclamation);
    return true;
}
