#include "common/ScratchFolder.h"

#include "common/CheckedFolder.h"
#include "common/FileAcl.h"
#include "common/OwnHome.h"
#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLockName[] = ".run.lock";
const char kJournalName[] = ".temporaries";
const char kJournalRewriteName[] = ".temporaries.new";
// A note's lines: a temporary's exact path, noted before it is made (for a file of the
// program's own: under its own kind), and one that turned out not to be made by us.
// Lines of any other form (the bare target paths an earlier version noted) prove
// nothing.
const char kNotedLine[] = "temporary ";
const char kOwnNotedLine[] = "own temporary ";
const char kNotMadeLine[] = "not made ";
// Written right after a temporary is made: which file it is ("made <device> <inode>
// <path>"). A start-up removes a noted file only when it is that very file, so a file
// made after its run ended is never taken for one of its temporaries.
const char kIdentityLine[] = "made ";
const char kTemporarySuffix[] = ".vtmp";
constexpr int kRandomLength = 12;
const char kMarkName[] = ".vantorel-run";
const char kFolderPrefix[] = "Scratch-";
const char kTemporaryFolderPrefix[] = "vantorel-";
const char kBaseName[] = "vantorel";

// Notes, locks and marks are tiny; anything larger was not written by us.
constexpr qint64 kMarkCap = 256;
constexpr qint64 kLockCap = 4096;
constexpr qint64 kJournalCap = 16 * 1024 * 1024;
// A run that rewrites many files rewrites its note, keeping only what may still lie
// beside a user's file, once it grows past this: far below the cap.
constexpr qint64 kJournalShortenAt = 1024 * 1024;
// File systems that keep times in steps of up to two seconds (FAT) may date a
// temporary that much before the run folder that noted it.
constexpr qint64 kTimeSlackMs = 2000;

// The time this program started: temporaries older than it cannot be a living
// rewrite of this run.
const QDateTime kRunStarted = QDateTime::currentDateTimeUtc();

QMutex& runMutex()
{
    static QMutex mutex;
    return mutex;
}

// Run folders of ScratchFolder objects living in this process. A lock on a network
// file system may not keep out another descriptor of the same process, this does.
// Never destroyed: the run's own folder is removed by a static destructor.
QMutex& openMutex()
{
    static QMutex* const mutex = new QMutex;
    return *mutex;
}

QSet<QString>& openFolders()
{
    static QSet<QString>* const folders = new QSet<QString>;
    return *folders;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QDateTime modifiedOf(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Why `path` cannot be a private folder, in words for a message; empty when it can: a
// real folder (not a link), the user's own, in which nobody else can make, rename or
// remove anything, by the one rule for the user's own places
// (OwnHome::whyOthersCanChange). A link is refused: the folder is the one at that very
// path. What is checked is what was opened there, its ACL included, in its folder as
// the walk of the user's own places holds it, which also tells whether anyone else may
// reach it at all.
QString whyNotPrivate(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const bool root = info.fileName().isEmpty();
    const CheckedFolder in = root ? CheckedFolder() : CheckedFolder::open(info.path(), CheckedFolder::Owners::OwnOnly, false);
    if (!root && !in.isOpen())
        return in.whyNot();
    const int fd = root ? ::open("/", O_PATH | O_CLOEXEC)
                        : ::openat(in.fd(), encoded(info.fileName()).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("%1 cannot be used (%2)").arg(native(path), QString::fromLocal8Bit(::strerror(error)));
    }
    QString why;
    if (S_ISLNK(st.st_mode))
        why = QStringLiteral("%1 is a link").arg(native(path));
    else if (!S_ISDIR(st.st_mode))
        why = QStringLiteral("%1 is not a folder").arg(native(path));
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("%1 belongs to another user (%2)").arg(native(path), OwnHome::userName(st.st_uid));
    else
        why = OwnHome::whyOthersCanChange(path, fd, st, true, nullptr, root || in.othersMayReach());
    ::close(fd);
    return why;
}

// A folder only the user can change (whyNotPrivate).
bool privateFolder(const QString& path)
{
    return !path.isEmpty() && whyNotPrivate(path).isEmpty();
}

// `path` (absolute, existing) with every link on its way and at its end resolved, when
// nobody but the user and the super-user can change it: the walk of the user's own
// places (OwnHome::checked), so every folder from the root down passes the one rule and
// every link followed is the user's or the super-user's. Empty otherwise, and `why`
// says why. The caller goes on through the returned path only, never again through the
// links that led there.
QString resolvedUnchangeable(const QString& path, QString* why)
{
    QString cause;
    QString resolved;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        cause = OwnHome::notAbsoluteText(path);
    } else {
        const OwnHome::Place checked = OwnHome::checked(path);
        cause = checked.whyNot;
        struct stat st {};
        if (cause.isEmpty() && ::lstat(encoded(checked.folder).constData(), &st) != 0)
            cause = QStringLiteral("%1 cannot be used (%2)").arg(native(path), QString::fromLocal8Bit(::strerror(errno)));
        if (cause.isEmpty())
            resolved = checked.folder;
    }
    if (why)
        *why = cause;
    return cause.isEmpty() ? resolved : QString();
}

// `folder` (absolute) with the folders on its way resolved as resolvedUnchangeable
// does, its own name kept: whether that is a folder, and a private one, is for the
// caller to check without following a link. Empty, with the cause in `why`, when the
// way is not beyond other users' reach or `folder` names no folder inside another.
QString onUnchangeableWay(const QString& folder, QString* why)
{
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo info(clean);
    if (!QDir::isAbsolutePath(folder) || info.fileName().isEmpty()) {
        if (why)
            *why = OwnHome::notAbsoluteText(folder);
        return {};
    }
    const QString parent = resolvedUnchangeable(info.path(), why);
    if (parent.isEmpty())
        return {};
    return (parent == u'/' ? QString() : parent) + u'/' + info.fileName();
}

// A private folder (privateFolder) reached through folders nobody else can change:
// `folder` with its way resolved, else empty.
QString checkedPrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString checked = onUnchangeableWay(folder, nullptr);
    return privateFolder(checked) ? checked : QString();
}

// The nearest folder of `path` (itself or one on its way) that exists.
QString nearestExisting(const QString& path)
{
    QString folder = QDir::cleanPath(path);
    for (;;) {
        struct stat st {};
        if (::lstat(encoded(folder).constData(), &st) == 0)
            return folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return folder;
        folder = parent;
    }
}

// Makes `path` 0700 when missing; empty when it is then a private folder, else why not.
QString ensurePrivateFolder(const QString& path)
{
    const QByteArray name = encoded(path);
    if (::mkdir(name.constData(), 0700) == 0) {
        // Exactly 0700, whatever the umask.
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0700);
            ::close(fd);
        }
    } else if (errno != EEXIST) {
        return QStringLiteral("%1 could not be made (%2)").arg(native(path), QString::fromLocal8Bit(::strerror(errno)));
    }
    return whyNotPrivate(path);
}

// Checks by lstat that `path` is a regular file of the user's of at most `cap` bytes,
// then opens it without following a link and without blocking (a FIFO never stalls
// us) and reads it. False for anything else.
bool readSmallOwnFile(const QString& path, qint64 cap, QByteArray* bytes, struct stat* st)
{
    const QByteArray name = encoded(path);
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_uid != ::geteuid()
        || before.st_size > cap)
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat now {};
    bool ok = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == before.st_dev
        && now.st_ino == before.st_ino && now.st_uid == ::geteuid() && now.st_size <= cap;
    QByteArray read;
    if (ok) {
        read.resize(qsizetype(now.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            const ssize_t n = ::read(fd, read.data() + done, size_t(read.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            done += n;
            if (done == read.size()) {
                ok = false; // grew past what lstat said
                break;
            }
        }
        read.resize(done);
    }
    ::close(fd);
    if (!ok)
        return false;
    *bytes = read;
    if (st)
        *st = now;
    return true;
}

QByteArray markFor(const QString& folderName)
{
    return QByteArrayLiteral("Vantorel run folder ") + folderName.toUtf8() + '\n';
}

// The names of run folders: "Scratch-" and six letters or digits in the per-user place,
// "vantorel-" and six in the temporary folder, where others' folders lie too.
bool runFolderName(const QString& name, bool inTemporary = false)
{
    static const QRegularExpression pattern(QStringLiteral("^Scratch-[A-Za-z0-9]{6}$"));
    static const QRegularExpression temporaryPattern(QStringLiteral("^vantorel-[A-Za-z0-9]{6}$"));
    return (inTemporary ? temporaryPattern : pattern).match(name).hasMatch();
}

struct MadeFolder {
    QString path;
    int lockFd = -1;
};

// Finishes a run folder just made, empty: sets it to exactly 0700 whatever the umask,
// takes its lock (held from here on), then writes the mark. A folder with a mark
// therefore always had its lock first. On a failure what was made goes again.
MadeFolder lockAndMark(const QString& path)
{
    const QByteArray folder = encoded(path);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    bool ok = dirFd >= 0 && ::fchmod(dirFd, 0700) == 0 && ::fstat(dirFd, &st) == 0 && st.st_uid == ::geteuid();
    const int lockFd =
        ok ? ::openat(dirFd, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    ok = lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
    int markFd = -1;
    if (ok) {
        const QByteArray mark = markFor(QFileInfo(path).fileName());
        markFd = ::openat(dirFd, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        ok = markFd >= 0 && ::write(markFd, mark.constData(), size_t(mark.size())) == mark.size();
    }
    if (markFd >= 0)
        ::close(markFd);
    if (!ok) {
        if (dirFd >= 0) {
            if (markFd >= 0)
                ::unlinkat(dirFd, kMarkName, 0);
            if (lockFd >= 0)
                ::unlinkat(dirFd, kLockName, 0);
        }
        if (lockFd >= 0)
            ::close(lockFd);
        ::rmdir(folder.constData());
    }
    if (dirFd >= 0)
        ::close(dirFd);
    return ok ? MadeFolder{path, lockFd} : MadeFolder{};
}

// Makes a run folder in a private `base`, reached through folders nobody else can
// change.
MadeFolder makeRunFolder(const QString& base)
{
    const QString checked = checkedPrivateFolder(base);
    if (checked.isEmpty())
        return {};
    QTemporaryDir folder(checked + QStringLiteral("/") + QLatin1String(kFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!folder.isValid() || !runFolderName(QFileInfo(folder.path()).fileName()))
        return {};
    folder.setAutoRemove(false);
    return lockAndMark(folder.path());
}

// The temporary folders a run may use, in the order tried: as QDir::tempPath(), but a
// missing folder is named, not passed over in silence.
QStringList temporaryCandidates()
{
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("TMPDIR");
    if (!fromEnvironment.isEmpty())
        candidates << QDir::cleanPath(QFileInfo(fromEnvironment).absoluteFilePath());
    if (!candidates.contains(QStringLiteral("/tmp")))
        candidates << QStringLiteral("/tmp");
    return candidates;
}

// `candidate` with its links resolved, when it is a folder that neither it nor any
// folder on its way can be changed by other users: a link in someone else's folder, or
// a folder inside one, could otherwise be turned to another place between two uses of
// the run folder's path. Empty, with the cause, otherwise.
QString usableTemporary(const QString& candidate, QString* why)
{
    struct stat st {};
    if (::stat(encoded(candidate).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("%1 is no folder").arg(native(candidate));
        return {};
    }
    const QString resolved = resolvedUnchangeable(candidate, nullptr);
    if (resolved.isEmpty())
        *why = QStringLiteral("%1 is not protected from other users").arg(native(candidate));
    return resolved;
}

// The temporary folder a run of this session would use (see makeRunFolderInTemporary):
// the first usable candidate, resolved; empty when there is none.
QString sessionTemporary()
{
    for (const QString& candidate : temporaryCandidates()) {
        QString why;
        const QString resolved = usableTemporary(candidate, &why);
        if (!resolved.isEmpty())
            return resolved;
    }
    return {};
}

// Where no private per-user place can be had (no runtime folder and a cache folder
// others can change, or the super-user with another user's home): a folder for this
// run only, made exclusively in the temporary folder and reached from then on through
// the checked path alone. Nobody else can use it; the start-up after a kill removes it
// with the same proofs as in the private place (see ScratchFolder::removeLeftovers).
// `why`: the cause when none could be made.
MadeFolder makeRunFolderInTemporary(QString* why)
{
    QStringList causes;
    for (const QString& candidate : temporaryCandidates()) {
        QString cause;
        const QString temporary = usableTemporary(candidate, &cause);
        if (temporary.isEmpty()) {
            causes << cause;
            continue;
        }
        QByteArray name = encoded((temporary == u'/' ? QString() : temporary) + u'/'
                                  + QLatin1String(kTemporaryFolderPrefix) + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(name.data())) {
            causes << QStringLiteral("no folder could be made in %1 (%2)")
                          .arg(native(candidate), QString::fromLocal8Bit(::strerror(errno)));
            continue;
        }
        const MadeFolder made = lockAndMark(QFile::decodeName(name));
        if (!made.path.isEmpty())
            return made;
        causes << QStringLiteral("the folder made in %1 could not be prepared").arg(native(candidate));
    }
    if (why)
        *why = causes.join(QStringLiteral(", and "));
    return {};
}

// The file a temporary named by makeTemporaryBeside was made for: "GP38.eng" for
// ".GP38.eng.Ab12Cd34Ef56.vtmp". Empty for any other name.
QString targetOfTemporary(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{%1}\\.vtmp$").arg(kRandomLength));
    const QRegularExpressionMatch match = form.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The note's line that says which file was made under `path`.
QByteArray identityLine(const struct stat& st, const QString& path)
{
    return kIdentityLine + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
        + path.toUtf8() + '\n';
}

QString randomName(const QString& target)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < kRandomLength; ++i)
        random += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return u'.' + target + u'.' + random + QLatin1String(kTemporarySuffix);
}

// Where this program writes users' files, and so the only places whose temporaries a
// start-up removes: inside an MSTS installation (a folder holding TRAINS\TRAINSET, any
// letter case), or the program folder and its Reports folder. A note naming anything
// else is ignored, but for a temporary noted as made for a file of the program's own
// (its settings file), which is removed on the same proofs in a folder of the user's own.
class UserFilePlaces {
public:
    UserFilePlaces()
    {
        const QString program = QFileInfo(programFolder()).canonicalFilePath();
        if (!program.isEmpty()) {
            m_programFolders << program;
            const QString reports = QFileInfo(program + QStringLiteral("/Reports")).canonicalFilePath();
            if (!reports.isEmpty())
                m_programFolders << reports;
        }
    }

    // `folder`: canonical.
    bool writtenByUs(const QString& folder)
    {
        if (m_programFolders.contains(folder))
            return true;
        // From the top down, so the search stops at the installation and never lists
        // its big folders.
        const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
        QString ancestor;
        for (qsizetype i = 0; i <= parts.size(); ++i) {
            if (i > 0)
                ancestor += u'/' + parts.at(i - 1);
            if (isInstallation(ancestor.isEmpty() ? QStringLiteral("/") : ancestor))
                return true;
        }
        return false;
    }

private:
    static QString childFolder(const QString& folder, const QString& name)
    {
        const QString exact = folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) + name;
        if (QFileInfo(exact).isDir())
            return exact;
        const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return QDir(folder).filePath(entry);
        }
        return {};
    }

    bool isInstallation(const QString& folder)
    {
        const auto known = m_installations.constFind(folder);
        if (known != m_installations.constEnd())
            return *known;
        const QString trains = childFolder(folder, QStringLiteral("TRAINS"));
        const bool found = !trains.isEmpty() && !childFolder(trains, QStringLiteral("TRAINSET")).isEmpty();
        m_installations.insert(folder, found);
        return found;
    }

    QStringList m_programFolders;
    QHash<QString, bool> m_installations;
};

// Which file a run made under a noted name.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

// The temporaries a note says its run made: exact, absolute, clean paths of names
// makeTemporaryBeside gives, less those it then found were not its own. Those made for
// a file of the program's own go to `programsOwn` as well; the files the run noted as
// made go to `identities`, and the time the note last changed to `noteChanged`.
QStringList notedTemporaries(const QString& runFolder, QSet<QString>* programsOwn = nullptr,
                             QHash<QString, FileIdentity>* identities = nullptr, QDateTime* noteChanged = nullptr)
{
    QByteArray bytes;
    struct stat noteSt {};
    if (!readSmallOwnFile(runFolder + QLatin1Char('/') + QLatin1String(kJournalName), kJournalCap, &bytes, &noteSt))
        return {};
    if (noteChanged)
        *noteChanged = modifiedOf(noteSt);
    QStringList noted;
    QSet<QString> notMade;
    const auto wellFormed = [](const QString& path) {
        return path.startsWith(u'/') && QDir::cleanPath(path) == path
            && !targetOfTemporary(path.mid(path.lastIndexOf(u'/') + 1)).isEmpty();
    };
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.contains('\0'))
            continue;
        if (line.startsWith(kIdentityLine)) {
            const QList<QByteArray> parts = line.mid(qsizetype(sizeof kIdentityLine - 1)).split(' ');
            if (parts.size() < 3 || !identities)
                continue;
            bool deviceOk = false;
            bool inodeOk = false;
            const FileIdentity identity{parts.at(0).toULongLong(&deviceOk), parts.at(1).toULongLong(&inodeOk)};
            const qsizetype pathStart = qsizetype(sizeof kIdentityLine - 1) + parts.at(0).size() + parts.at(1).size() + 2;
            const QString path = QString::fromUtf8(line.mid(pathStart));
            if (deviceOk && inodeOk && wellFormed(path))
                identities->insert(path, identity);
            continue;
        }
        const bool own = line.startsWith(kOwnNotedLine);
        const bool made = own || line.startsWith(kNotedLine);
        if (!made && !line.startsWith(kNotMadeLine))
            continue;
        const qsizetype start = own ? qsizetype(sizeof kOwnNotedLine - 1)
            : made                  ? qsizetype(sizeof kNotedLine - 1)
                                    : qsizetype(sizeof kNotMadeLine - 1);
        const QString path = QString::fromUtf8(line.mid(start));
        if (!wellFormed(path))
            continue;
        if (made)
            noted << path;
        if (own && programsOwn)
            programsOwn->insert(path);
        if (!made)
            notMade.insert(path);
    }
    noted.removeIf([&notMade](const QString& path) { return notMade.contains(path); });
    return noted;
}

enum class RunState { NotOurs, Alive, Dead };

struct FoundRun {
    QString path;
    RunState state = RunState::NotOurs;
    int lockFd = -1;      // held while a dead run's folder is cleaned
    QDateTime started;    // the mark's time
    bool waits = false;   // noted a file a living run has noted too: kept for later
};

// Whether `path` is a run folder this program made, and whether its run lives.
FoundRun examineRun(const QString& path)
{
    FoundRun run;
    run.path = path;
    struct stat st {};
    // Made 0700: a folder others could ever write to proves nothing.
    if (::lstat(encoded(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 07777) != 0700)
        return run;
    QByteArray mark;
    struct stat markStat {};
    if (!readSmallOwnFile(path + QLatin1Char('/') + QLatin1String(kMarkName), kMarkCap, &mark, &markStat)
        || mark != markFor(QFileInfo(path).fileName()))
        return run;
    run.started = modifiedOf(markStat);
    {
        QMutexLocker locker(&openMutex());
        if (openFolders().contains(path)) {
            run.state = RunState::Alive;
            return run;
        }
    }
    const QByteArray lockPath = encoded(path + QLatin1Char('/') + QLatin1String(kLockName));
    struct stat lock {};
    if (::lstat(lockPath.constData(), &lock) != 0) {
        // A run takes its lock before it writes the mark and removes it only while it
        // ends: a marked folder without one is a run's that died ending.
        run.state = errno == ENOENT ? RunState::Dead : RunState::Alive;
        return run;
    }
    run.state = RunState::Alive; // whatever cannot be proved dead counts as living
    if (!S_ISREG(lock.st_mode) || lock.st_uid != ::geteuid() || lock.st_size > kLockCap)
        return run;
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return run;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != lock.st_ino
        || opened.st_dev != lock.st_dev || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return run;
    }
    run.state = RunState::Dead;
    run.lockFd = fd;
    return run;
}

// What the dead runs that noted a temporary say of it: when the earliest of them
// started, when their notes last changed, and which file was made, where noted.
struct NotedTemporary {
    QDateTime notBefore;
    QDateTime noteChanged;
    std::optional<FileIdentity> identity;
};
using NotedTemporaries = QHash<QString, NotedTemporary>;

// Removes the noted temporaries of one folder, each by its exact name: a regular file
// of the user's (as the super-user: of the owner of the file it was made beside, or of
// the folder), made while a run that noted it lived and before `olderThan`, and the very
// file its run noted as made where it noted one. A temporary of the program's own file must be shown
// to be the run's: noted as made, or else empty and last changed no later than the
// note (a run killed between making it and noting it). Nothing is listed.
// `at`: the folder, open as it was checked (-1: opened by its path).
int removeTemporariesIn(const QString& folder, const NotedTemporaries& names, const QDateTime& olderThan,
                        bool programsOwn = false, int at = -1)
{
    const int dirFd = at >= 0 ? ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    int removed = 0;
    struct stat folderSt {};
    const bool folderKnown = ::fstat(dirFd, &folderSt) == 0;
    for (auto noted = names.constBegin(); noted != names.constEnd(); ++noted) {
        const QByteArray name = encoded(noted.key());
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_uid != ::geteuid()) {
            // Only the super-user gives a temporary the owner of the file it replaces,
            // or, for a new file, of the folder; or, for a backup ("run.act.bak"), of
            // the file it keeps beside it ("run.act").
            if (::geteuid() != 0)
                continue;
            const auto ownedAlike = [&](const QString& name, bool anyKind) {
                struct stat other {};
                return !name.isEmpty()
                    && ::fstatat(dirFd, encoded(name).constData(), &other, AT_SYMLINK_NOFOLLOW) == 0
                    && (anyKind || S_ISREG(other.st_mode)) && other.st_uid == st.st_uid;
            };
            const QString target = targetOfTemporary(noted.key());
            const qsizetype kept = target.lastIndexOf(u'.');
            if (!ownedAlike(target, true) && !(kept > 0 && ownedAlike(target.left(kept), false))
                && !(folderKnown && folderSt.st_uid == st.st_uid))
                continue;
        }
        const QDateTime modified = modifiedOf(st);
        if (modified >= olderThan || modified < noted->notBefore.addMSecs(-kTimeSlackMs))
            continue;
        if (noted->identity) {
            if (quint64(st.st_dev) != noted->identity->device || quint64(st.st_ino) != noted->identity->inode)
                continue;
        } else if (programsOwn) {
            const QDateTime changed = QDateTime::fromMSecsSinceEpoch(
                qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000, Qt::UTC);
            if (st.st_size != 0 || !noted->noteChanged.isValid()
                || changed > noted->noteChanged.addMSecs(kTimeSlackMs))
                continue;
        }
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
    }
    ::close(dirFd);
    return removed;
}

// Removes `name` in the open folder when it is a regular file of the user's: a run
// folder holds no other kind of file of ours, and a removal never follows a link.
bool removeOwnFile(int dirFd, const char* name)
{
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::unlinkat(dirFd, name, 0) == 0;
}

// Removes a dead run's own files: the regular files of the user's in its folder (a run
// makes no others; a link, FIFO or sub-folder stays, and so does the folder then), its
// mark, its lock and the folder.
int removeDeadRunFolder(FoundRun& run)
{
    int removed = 0;
    const QByteArray folder = encoded(run.path);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
        if (DIR* dir = ::fdopendir(dirFd)) {
            QList<QByteArray> names;
            while (const dirent* entry = ::readdir(dir))
                names << QByteArray(entry->d_name);
            for (const QByteArray& name : names) {
                if (name != "." && name != ".." && name != kLockName && name != kMarkName
                    && removeOwnFile(dirFd, name.constData()))
                    ++removed;
            }
            // The mark and lock last, through the folder opened without following links.
            removeOwnFile(dirFd, kMarkName);
            removeOwnFile(dirFd, kLockName);
            ::closedir(dir);
        } else {
            ::close(dirFd);
        }
    }
    if (run.lockFd >= 0)
        ::close(run.lockFd);
    run.lockFd = -1;
    if (::rmdir(folder.constData()) == 0)
        ++removed;
    return removed;
}

// The per-user place for run folders (see ScratchFolder::privateBase); `why`: the
// cause when there is none.
QString findPrivateBase(QString* why)
{
    QString cause;
    QString base;
    const QString forTests = qEnvironmentVariable("VANTOREL_SCRATCH_BASE");
    if (!forTests.isEmpty()) {
        base = onUnchangeableWay(forTests, &cause);
        if (cause.isEmpty())
            cause = ensurePrivateFolder(base);
    } else {
        // Every folder is taken by its path without links, checked from the root down:
        // later uses of the run folder's path then reach the folder chosen here.
        QString parent = resolvedUnchangeable(qEnvironmentVariable("XDG_RUNTIME_DIR"), nullptr);
        if (parent.isEmpty() || !whyNotPrivate(parent).isEmpty()) {
            parent = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
            if (parent.isEmpty())
                parent = QDir::homePath() + QStringLiteral("/.cache");
            parent = QDir::cleanPath(parent);
            // Made only inside a folder of the user's own that others cannot change: the
            // super-user keeping another user's home must not leave folders of its own
            // there.
            const QString existing = nearestExisting(parent);
            if (existing != parent) {
                struct stat st {};
                if (::stat(encoded(existing).constData(), &st) != 0 || st.st_uid != ::geteuid())
                    cause = QStringLiteral("%1 belongs to another user (%2)").arg(native(existing), OwnHome::userName(st.st_uid));
                else
                    resolvedUnchangeable(existing, &cause);
                if (cause.isEmpty() && !makeOwnFolder(parent))
                    cause = QStringLiteral("%1 could not be made").arg(native(parent));
            }
            if (cause.isEmpty()) {
                parent = resolvedUnchangeable(parent, &cause);
                if (cause.isEmpty())
                    cause = whyNotPrivate(parent);
            }
        }
        base = (parent == u'/' ? QString() : parent) + u'/' + QLatin1String(kBaseName);
        if (cause.isEmpty())
            cause = ensurePrivateFolder(base);
    }
    if (why)
        *why = cause;
    return cause.isEmpty() ? base : QString();
}

} // namespace

ScratchFolder& ScratchFolder::forThisRun()
{
    static ScratchFolder instance;
    return instance;
}

ScratchFolder::ScratchFolder(const QString& base)
    : m_base(base)
{
}

ScratchFolder::~ScratchFolder()
{
    removeAll();
}

QString ScratchFolder::path() const
{
    const qint64 pid = QCoreApplication::applicationPid();
    if (!m_path.isEmpty() && m_pid != pid) {
        // A forked child: the folder and its lock are the parent's, never touched here.
        if (m_lockFd >= 0)
            ::close(m_lockFd); // the parent's own descriptor keeps the lock
        m_lockFd = -1;
        m_path.clear();
    }
    if (m_path.isEmpty() || !QFileInfo(m_path).isDir()) {
        if (!m_path.isEmpty()) {
            QMutexLocker locker(&openMutex());
            openFolders().remove(m_path);
        }
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        m_pid = pid;
        MadeFolder made = makeRunFolder(m_base);
        QString noPrivatePlace;
        if (made.path.isEmpty())
            made = makeRunFolder(findPrivateBase(&noPrivatePlace));
        QString noTemporary;
        if (made.path.isEmpty() && noPrivatePlace.isEmpty())
            noPrivatePlace = QStringLiteral("the private folder for scratch files could not be used");
        if (made.path.isEmpty())
            made = makeRunFolderInTemporary(&noTemporary);
        m_whyNone = made.path.isEmpty() ? QStringLiteral("No folder for scratch files could be made: %1, and %2.")
                                              .arg(noPrivatePlace, noTemporary)
                                        : QString();
        m_path = made.path;
        m_lockFd = made.lockFd;
        if (!m_path.isEmpty()) {
            QMutexLocker locker(&openMutex());
            openFolders().insert(m_path);
        }
    }
    return m_path;
}

QString ScratchFolder::whyNoFolder() const
{
    return path().isEmpty() ? m_whyNone : QString();
}

QString ScratchFolder::filePath(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)) || name == QLatin1String(kLockName) || name == QLatin1String(kJournalName)
        || name == QLatin1String(kJournalRewriteName)
        || name == QLatin1String(kMarkName))
        return {};
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    m_made.insert(name);
    return folder + u'/' + name;
}

WriteResult ScratchFolder::write(const QString& name, QByteArrayView bytes)
{
    const QString file = filePath(name);
    if (file.isEmpty())
        return {false, m_whyNone.isEmpty() ? QStringLiteral("The name is not one of a scratch file.") : m_whyNone};
    // A link or anything else in the way is replaced, never written through.
    if (QFileInfo(file).isSymLink() || (QFileInfo::exists(file) && !QFileInfo(file).isFile()))
        QFile::remove(file);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return {false, out.errorString()};
    if (out.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString why = out.errorString();
        out.close();
        QFile::remove(file);
        return {false, why.isEmpty() ? QStringLiteral("Only part of the file could be written.") : why};
    }
    out.close();
    return {true, {}};
}

bool ScratchFolder::remove(const QString& name)
{
    if (!m_made.contains(name) || m_path.isEmpty())
        return false;
    const QString file = m_path + u'/' + name;
    QFile::remove(file);
    const bool gone = !QFileInfo::exists(file) && !QFileInfo(file).isSymLink();
    if (gone)
        m_made.remove(name);
    return gone;
}

void ScratchFolder::removeMatching(const QString& wildcard)
{
    // The names come from Windows habits: matched without regard to letter case.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(wildcard),
                                     QRegularExpression::CaseInsensitiveOption);
    const QSet<QString> made = m_made;
    for (const QString& name : made) {
        if (pattern.match(name).hasMatch())
            remove(name);
    }
}

void ScratchFolder::removeAll()
{
    if (m_path.isEmpty() || m_pid != QCoreApplication::applicationPid())
        return; // nothing made, or a forked child's copy of its parent's folder
    const QSet<QString> made = m_made;
    for (const QString& name : made)
        remove(name);
    const int dirFd = ::open(encoded(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The journal only matters to a start-up after a killed run.
    if (dirFd >= 0)
        removeOwnFile(dirFd, kJournalName);
    m_temporaries.clear();
    m_noteSize = 0;
    m_notedIn.clear();
    // Lock before mark: a marked folder without a lock is one whose run has ended.
    if (dirFd >= 0)
        removeOwnFile(dirFd, kLockName);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (dirFd >= 0) {
        removeOwnFile(dirFd, kMarkName);
        ::close(dirFd);
    }
    {
        QMutexLocker locker(&openMutex());
        openFolders().remove(m_path);
    }
    // Only when empty: anything else in it is not ours to delete, and without its mark
    // no start-up touches it.
    QDir().rmdir(m_path);
    m_path.clear();
}

bool ScratchFolder::appendToNote(const QByteArray& line)
{
    const QString folder = path();
    if (folder.isEmpty())
        return false;
    if (m_notedIn != folder) {
        m_temporaries.clear();
        m_noteSize = 0;
        m_notedIn = folder;
    }
    const QByteArray name = encoded(folder + QLatin1Char('/') + QLatin1String(kJournalName));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // One write, not synced: what matters is a kill, and a killed process's writes stay.
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (written)
        m_noteSize += line.size();
    return written;
}

// Rewrites the note with only the temporaries still there: the others were renamed
// over their targets or removed. Called between two makes, so none is noted but not
// yet made.
void ScratchFolder::shortenNote()
{
    m_temporaries.removeIf([](const QString& temporary) {
        struct stat st {};
        return ::lstat(encoded(temporary).constData(), &st) != 0;
    });
    m_programsOwn.removeIf([this](const QString& temporary) { return !m_temporaries.contains(temporary); });
    m_identityLines.removeIf([this](const auto& line) { return !m_temporaries.contains(line.key()); });
    QByteArray note;
    for (const QString& temporary : std::as_const(m_temporaries)) {
        note += (m_programsOwn.contains(temporary) ? kOwnNotedLine : kNotedLine) + temporary.toUtf8() + '\n';
        note += m_identityLines.value(temporary);
    }
    const QByteArray rewritten = encoded(m_notedIn + QLatin1Char('/') + QLatin1String(kJournalRewriteName));
    ::unlink(rewritten.constData());
    const int fd = ::open(rewritten.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, note.constData(), size_t(note.size())) == note.size();
    ::close(fd);
    const QByteArray notePath = encoded(m_notedIn + QLatin1Char('/') + QLatin1String(kJournalName));
    if (written && ::rename(rewritten.constData(), notePath.constData()) == 0)
        m_noteSize = note.size();
    else
        ::unlink(rewritten.constData());
}

ScratchFolder::Temporary ScratchFolder::makeTemporaryBeside(const QString& target, unsigned permissions,
                                                            bool programsOwn, int at)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString runFolder = path();
    Temporary made;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made.path = folder + u'/' + randomName(info.fileName());
        // Reached through the folder when it is open, else by the path.
        const QByteArray name = at >= 0 ? encoded(QFileInfo(made.path).fileName()) : encoded(made.path);
        const int in = at >= 0 ? at : AT_FDCWD;
        struct stat st {};
        if (::fstatat(in, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue; // never noted: not ours
        if (!runFolder.isEmpty() && m_notedIn == runFolder && m_noteSize > kJournalShortenAt)
            shortenNote();
        // A kill between here and the rename or removal leaves the file: the next
        // start-up finds it by this note. Noted before it exists, so that no kill
        // leaves a file of ours unnoted.
        const bool noted = appendToNote((programsOwn ? kOwnNotedLine : kNotedLine) + made.path.toUtf8() + '\n');
        made.fd = ::openat(in, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                           mode_t(permissions));
        made.error = made.fd < 0 ? errno : 0;
        // A file of the program's own is its user's alone until the writer gives it its
        // mode and ACL: an ACL from its folder's default ACL would name others, whom that
        // mode would let in before the ACL is taken away, and keep them in what they
        // opened meanwhile.
        if (made.fd >= 0 && programsOwn) {
            made.error = FileAcl::writeAccess(made.fd, {});
            if (made.error != 0) {
                struct stat madeSt {};
                struct stat named {};
                if (::fstat(made.fd, &madeSt) == 0 && ::fstatat(in, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                    && named.st_dev == madeSt.st_dev && named.st_ino == madeSt.st_ino)
                    ::unlinkat(in, name.constData(), 0);
                ::close(made.fd);
                made.fd = -1;
                if (noted)
                    appendToNote(kNotMadeLine + made.path.toUtf8() + '\n');
                return made;
            }
        }
        if (made.fd >= 0) {
            struct stat madeSt {};
            if (noted && ::fstat(made.fd, &madeSt) == 0) {
                m_identityLines.insert(made.path, identityLine(madeSt, made.path));
                appendToNote(m_identityLines.value(made.path));
            }
            if (noted)
                m_temporaries << made.path;
            if (noted && programsOwn)
                m_programsOwn.insert(made.path);
            return made;
        }
        // Whatever lies there now was not made by us.
        if (noted)
            appendToNote(kNotMadeLine + made.path.toUtf8() + '\n');
        if (made.error != EEXIST)
            return made;
    }
    made.error = EEXIST;
    return made;
}

QString ScratchFolder::targetOfTemporaryName(const QString& name)
{
    return targetOfTemporary(name);
}

ScratchFolder::Temporary ScratchFolder::makeTemporaryOfThisRun(const QString& target, unsigned permissions,
                                                               bool programsOwn, int folder)
{
    QMutexLocker locker(&runMutex());
    return forThisRun().makeTemporaryBeside(target, permissions, programsOwn, folder);
}

QString ScratchFolder::privateBase()
{
    return findPrivateBase(nullptr);
}

int ScratchFolder::removeLeftovers(const QString& base, const QDateTime& olderThan, const QString& settingsFolder)
{
    // Only places nobody else can change: there, a marked 0700 folder of the user's own
    // was made by this program, and its notes by one of its runs. The per-user place is
    // the user's alone; in the temporary folder others' folders lie beside ours, and
    // only folders under our names are looked at.
    struct Place {
        QString folder;
        bool temporary = false;
    };
    QList<Place> searched;
    if (!base.isEmpty()) {
        searched.append({checkedPrivateFolder(base), false});
    } else {
        searched.append({checkedPrivateFolder(privateBase()), false});
        searched.append({sessionTemporary(), true});
    }
    QString own;
    {
        QMutexLocker locker(&runMutex());
        own = forThisRun().m_path;
    }
    const QDateTime before = olderThan.isValid() ? olderThan.toUTC() : kRunStarted;

    QList<FoundRun> dead;
    QStringList livingTemporaries;
    for (const Place& place : std::as_const(searched)) {
        if (place.folder.isEmpty())
            continue;
        const QString prefix = place.folder == u'/' ? QString() : place.folder;
        const QStringList names = QDir(place.folder).entryList(
            {QLatin1String(place.temporary ? kTemporaryFolderPrefix : kFolderPrefix) + u'*'},
            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System | QDir::CaseSensitive);
        for (const QString& name : names) {
            if (!runFolderName(name, place.temporary))
                continue;
            const QString path = prefix + u'/' + name;
            if (path == own)
                continue; // this run's own temporaries are younger than `before` anyway
            FoundRun run = examineRun(path);
            if (run.state == RunState::Dead)
                dead << run;
            else if (run.state == RunState::Alive)
                livingTemporaries << notedTemporaries(path);
        }
    }

    // The dead runs' temporaries, by folder, so that each folder is opened once.
    UserFilePlaces places;
    QHash<QString, QString> canonicalOf;
    // A noted file as its canonical folder and its name; empty when the folder is gone.
    const auto split = [&canonicalOf](const QString& path) -> std::pair<QString, QString> {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
        auto known = canonicalOf.constFind(folder);
        if (known == canonicalOf.constEnd())
            known = canonicalOf.insert(folder, QFileInfo(folder).canonicalFilePath());
        return {*known, path.mid(slash + 1)};
    };
    QSet<QString> living;
    for (const QString& temporary : std::as_const(livingTemporaries)) {
        const auto [where, name] = split(temporary);
        if (!where.isEmpty())
            living.insert(where + u'/' + name);
    }
    QHash<QString, NotedTemporaries> byFolder;
    QHash<QString, NotedTemporaries> ownByFolder; // made for a file of the program's own
    // The program's own files lie in its settings folder alone, checked as one of the
    // user's own places; a note naming one anywhere else is not followed.
    const QString ownFolder = settingsFolder.isEmpty() ? QString() : OwnHome::checked(settingsFolder).folder;
    const QString ownCanonical = ownFolder.isEmpty() ? QString() : QFileInfo(ownFolder).canonicalFilePath();
    for (FoundRun& run : dead) {
        QSet<QString> programsOwn;
        QHash<QString, FileIdentity> identities;
        QDateTime noteChanged;
        for (const QString& temporary : notedTemporaries(run.path, &programsOwn, &identities, &noteChanged)) {
            const auto [where, name] = split(temporary);
            if (where.isEmpty())
                continue;
            if (living.contains(where + u'/' + name)) {
                run.waits = true; // a later start-up finishes it
                continue;
            }
            const bool own = programsOwn.contains(temporary);
            if (own && settingsFolder.isEmpty()) {
                // Only a program that knows its settings folder can tell its own
                // temporaries: the note is kept for it.
                run.waits = true;
                continue;
            }
            if (own && (ownCanonical.isEmpty() || where != ownCanonical))
                continue;
            NotedTemporary& noted = (own ? ownByFolder : byFolder)[where][name];
            if (!noted.notBefore.isValid() || run.started < noted.notBefore)
                noted.notBefore = run.started;
            if (!noted.noteChanged.isValid() || noteChanged > noted.noteChanged)
                noted.noteChanged = noteChanged;
            if (const auto identity = identities.constFind(temporary); identity != identities.constEnd())
                noted.identity = *identity;
        }
    }
    int removed = 0;
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        if (places.writtenByUs(it.key()))
            removed += removeTemporariesIn(it.key(), *it, before);
    }
    // The program's own files lie in the user's own places: a folder reached through
    // anything another user could change is left alone, whatever a note says of it.
    for (auto it = ownByFolder.cbegin(); it != ownByFolder.cend(); ++it) {
        const CheckedFolder checked = CheckedFolder::open(it.key(), CheckedFolder::Owners::OwnOnly, false);
        if (checked.isOpen() && checked.path() == it.key())
            removed += removeTemporariesIn(it.key(), *it, before, true, checked.fd());
    }
    for (FoundRun& run : dead) {
        if (!run.waits)
            removed += removeDeadRunFolder(run);
        else if (run.lockFd >= 0)
            ::close(run.lockFd);
    }
    return removed;
}
