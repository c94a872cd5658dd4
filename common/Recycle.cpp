#include "common/Recycle.h"

#include "common/CheckedFolder.h"
#include "common/OwnEntry.h"
#include "common/OwnHome.h"
#include "common/Questions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <optional>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kTrashFolder = QStringLiteral("the trash folder");

// Whether things can be made in the folder: its owner may write it (the running user
// is the owner of every trash folder used) and its disk is not read-only.
bool writable(const CheckedFolder& folder, QString* why)
{
    struct stat st {};
    struct statvfs disk {};
    int error = 0;
    if (::fstat(folder.fd(), &st) != 0 || ::fstatvfs(folder.fd(), &disk) != 0)
        error = errno;
    else if (disk.f_flag & ST_RDONLY)
        error = EROFS;
    else if (::geteuid() != 0 && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
        error = EACCES;
    if (error == 0)
        return true;
    *why = QStringLiteral("the trash folder %1 cannot be written (%2)").arg(native(folder.path()), systemError(error));
    return false;
}

// A trash folder (files/ or info/ or the trash itself) of the running user's own,
// made when missing, a real folder and no link, opened once. `why` says what is
// wrong with it; it stays empty when the folder is fine but lies on another device
// (another trash is then looked for, as the desktop does).
CheckedFolder trashFolder(const CheckedFolder& in, const QString& name, dev_t device, QString* why)
{
    CheckedFolder folder = in.sub(name, true, kTrashFolder);
    if (!folder.isOpen()) {
        *why = folder.whyNot();
        return {};
    }
    if (!writable(folder, why))
        return {};
    if (folder.device() != device)
        return {};
    return folder;
}

struct Trash {
    CheckedFolder root; // holds files/ and info/
    QString topdir;     // empty for the home trash; else the mount point the Path= lines are relative to
};

// The running user's data folder, opened part by part by the one rule for the user's
// own places (OwnHome): the folder the own-home rules give is checked again on the way,
// and when it has become another user's or one others can change since, there is no
// home trash. `why` says so once.
CheckedFolder ownDataFolder(QString* why)
{
    const OwnHome::Place home = OwnHome::dataHome();
    if (home.folder.isEmpty()) {
        *why = QStringLiteral("there is no trash of your own: ") + home.whyNot;
        return {};
    }
    CheckedFolder data = CheckedFolder::open(home.folder, CheckedFolder::Owners::OwnOnly, true);
    *why = data.isOpen() ? QString() : QStringLiteral("there is no trash of your own: ") + data.whyNot();
    return data;
}

// The trash an item on `device` goes to, by the desktop's trash rules: the home
// trash (in the running user's own home, never in another user's) when it lies on the
// same device, and none when that one refuses; otherwise the mount's own $topdir/.Trash/$uid (only below a sticky,
// real .Trash folder) or $topdir/.Trash-$uid. None, with the reason, when no trash on
// the item's device can be had (a move across devices would be a copy).
std::optional<Trash> trashFor(const QString& itemFolder, dev_t device, QString* why)
{
    QString homeWhy;
    const CheckedFolder data = ownDataFolder(&homeWhy);
    if (data.isOpen()) {
        CheckedFolder root = trashFolder(data, QStringLiteral("Trash"), device, &homeWhy);
        if (root.isOpen())
            return Trash{std::move(root), {}};
        // An item beside the home trash goes there or nowhere: a refusing home trash
        // is told, not passed over for a trash at the top of the user's system disk.
        if (data.device() == device && !homeWhy.isEmpty()) {
            *why = homeWhy;
            return std::nullopt;
        }
    }
    const QString topdir = QDir::cleanPath(QStorageInfo(itemFolder).rootPath());
    QString diskWhy;
    if (!topdir.isEmpty()) {
        const CheckedFolder top = CheckedFolder::open(topdir, CheckedFolder::Owners::Any, false);
        const QString uid = QString::number(::getuid());
        if (top.isOpen() && top.device() == device) {
            const CheckedFolder shared = top.sub(QStringLiteral(".Trash"), false, kTrashFolder, CheckedFolder::Owners::Any);
            struct stat st {};
            if (shared.isOpen() && ::fstat(shared.fd(), &st) == 0 && (st.st_mode & S_ISVTX) && st.st_dev == device) {
                CheckedFolder root = trashFolder(shared, uid, device, &diskWhy);
                if (root.isOpen())
                    return Trash{std::move(root), top.path()};
            }
            QString ownWhy;
            CheckedFolder root = trashFolder(top, QStringLiteral(".Trash-") + uid, device, &ownWhy);
            if (root.isOpen())
                return Trash{std::move(root), top.path()};
            if (diskWhy.isEmpty())
                diskWhy = ownWhy;
        }
    }
    // The home trash's trouble is the one to mend; the disk's own trash is a stand-in.
    *why = !homeWhy.isEmpty() ? homeWhy : diskWhy;
    if (why->isEmpty())
        *why = QStringLiteral("no trash can be had on the disk it lies on");
    return std::nullopt;
}

// The folder an open descriptor stands for, without links; empty when unknown.
QString pathOf(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer || buffer[0] != '/')
        return {};
    return QFile::decodeName(QByteArray(buffer, length));
}

// A rename that never replaces what is at the target; where the file system cannot
// promise that, the target is looked at first (the trash folder is the user's alone).
int renameWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat st {};
    if (::fstatat(toFolder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData());
}

// Closes a descriptor when leaving.
struct ClosedAtEnd {
    int fd;
    ~ClosedAtEnd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

namespace {

// judged: the item must be that very one.
TrashMove trashItem(const QString& path, const struct stat* judged)
{
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString base = QFileInfo(item).fileName();
    if (base.isEmpty())
        return {{}, QStringLiteral("it is not a file or folder of its own")};
    // The item's folder is opened once; the item is looked at and moved through it.
    const ClosedAtEnd itemFolder{::open(QFile::encodeName(QFileInfo(item).absolutePath()).constData(),
                                        O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (itemFolder.fd < 0)
        return {{}, systemError(errno)};
    const QByteArray itemName = QFile::encodeName(base);
    struct stat st {};
    if (::fstatat(itemFolder.fd, itemName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {{}, systemError(errno)};
    if (judged && !OwnEntry::stillAsJudged(st, *judged))
        return {{}, QStringLiteral("it was changed or moved by something else meanwhile")};
    QString why;
    const QString folder = pathOf(itemFolder.fd);
    const std::optional<Trash> trash = trashFor(folder.isEmpty() ? QFileInfo(item).absolutePath() : folder, st.st_dev, &why);
    if (!trash)
        return {{}, why};
    const CheckedFolder files = trashFolder(trash->root, QStringLiteral("files"), st.st_dev, &why);
    const CheckedFolder info = files.isOpen() ? trashFolder(trash->root, QStringLiteral("info"), st.st_dev, &why)
                                              : CheckedFolder();
    if (!files.isOpen() || !info.isOpen()) {
        if (why.isEmpty())
            why = QStringLiteral("the trash folder %1 lies on another disk").arg(native(trash->root.path()));
        return {{}, why};
    }
    // Where the item came from, as the trash records it: relative to the mount's
    // top for a trash of its own, else absolute; its folder without links.
    QString origin = (folder.isEmpty() ? QFileInfo(item).absolutePath() : folder) + u'/' + base;
    if (!trash->topdir.isEmpty() && origin.startsWith(trash->topdir + u'/'))
        origin = origin.mid(trash->topdir.size() + 1);
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(origin, "/") + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
                              + "\n";

    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : base + u'.' + QString::number(n);
        const QByteArray infoName = QFile::encodeName(name + QStringLiteral(".trashinfo"));
        const int fd = ::openat(info.fd(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {{}, QStringLiteral("the trash folder %1 cannot be written (%2)").arg(native(info.path()), systemError(errno))};
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size()
                             && ::fsync(fd) == 0;
        const int writeError = errno;
        ::close(fd);
        // No record stays without its item.
        const auto dropRecord = [&] { ::unlinkat(info.fd(), infoName.constData(), 0); };
        if (!written) {
            dropRecord();
            return {{}, QStringLiteral("the trash folder %1 cannot be written (%2)")
                            .arg(native(info.path()), systemError(writeError))};
        }
        // Still the item that was looked at: what took its place meanwhile stays.
        struct stat now {};
        if (::fstatat(itemFolder.fd, itemName.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
            || !OwnEntry::stillAsJudged(now, st)) {
            dropRecord();
            return {{}, QStringLiteral("it was changed or moved by something else meanwhile")};
        }
        const QByteArray target = QFile::encodeName(name);
        if (renameWithoutReplacing(itemFolder.fd, itemName, files.fd(), target) != 0) {
            const int error = errno;
            dropRecord();
            if (error == EEXIST)
                continue;
            return {{}, QStringLiteral("it could not be moved into the trash folder %1 (%2)")
                            .arg(native(files.path()), systemError(error))};
        }
        // The rename is the move: the item is in the trash folder that was checked.
        return {files.path() + u'/' + name, {}};
    }
    return {{}, QStringLiteral("the trash folder %1 holds too many items of that name").arg(native(files.path()))};
}

} // namespace

TrashMove moveToTrash(const QString& path)
{
    return trashItem(path, nullptr);
}

TrashMove moveToTrash(const QString& path, const struct stat& judged)
{
    return trashItem(path, &judged);
}

bool takeBackFromTrash(const QString& inTrash, const QString& path)
{
    const QFileInfo item(inTrash);
    const QFileInfo back(path);
    const ClosedAtEnd files{::open(QFile::encodeName(item.absolutePath()).constData(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC)};
    const ClosedAtEnd into{::open(QFile::encodeName(back.absolutePath()).constData(),
                                  O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (files.fd < 0 || into.fd < 0
        || renameWithoutReplacing(files.fd, QFile::encodeName(item.fileName()), into.fd,
                                  QFile::encodeName(back.fileName()))
            != 0)
        return false;
    // The record lies in the "info" folder beside "files", under the item's name.
    const ClosedAtEnd info{::openat(files.fd, "../info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (info.fd >= 0)
        ::unlinkat(info.fd, QFile::encodeName(item.fileName() + QStringLiteral(".trashinfo")).constData(), 0);
    return true;
}

RecycleResult recycleFile(const QString& path, bool confirm)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return RecycleResult::Missing;
    if (confirm) {
        const QString what = info.isDir() ? QStringLiteral("the folder") : QStringLiteral("the file");
        const Answer answer = askQuestion(
            QStringLiteral("Are you sure you want to send %1 \"%2\" to the trash?")
                .arg(what, QDir::toNativeSeparators(path)),
            MessageButtons::YesNo, MessageIcon::Question);
        if (answer != Answer::Yes)
            return RecycleResult::Refused;
    }
    if (const TrashMove moved = moveToTrash(path); !moved) {
        // Deleting for good instead would lose what the user may want back; say so,
        // and why, and leave the item where it is.
        showMessage(QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: %2.")
                        .arg(QDir::toNativeSeparators(path), moved.error),
                    MessageIcon::Critical);
        return RecycleResult::Failed;
    }
    return RecycleResult::Recycled;
}
