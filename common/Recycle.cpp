#include "common/Recycle.h"

#include "common/OwnHome.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of the trash: made (mode 0700) when missing, and then it must be a real
// folder of the running user's, not a link to one, on the item's device. `why` says
// what is wrong with it, naming it; it stays empty when the folder is fine but lies
// on another device (another trash is then looked for, as the desktop does).
bool trashFolder(const QString& path, dev_t device, QString* why)
{
    if (::mkdir(encoded(path).constData(), 0700) == 0)
        ::chmod(encoded(path).constData(), 0700); // whatever the umask
    else if (errno != EEXIST) {
        *why = QStringLiteral("the trash folder %1 could not be made (%2)").arg(native(path), systemError(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("the trash folder %1 is not a folder").arg(native(path));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("the trash folder %1 belongs to another user (%2)")
                   .arg(native(path), OwnHome::userName(st.st_uid));
        return false;
    }
    if (::access(encoded(path).constData(), W_OK | X_OK) != 0) {
        *why = QStringLiteral("the trash folder %1 cannot be written (%2)").arg(native(path), systemError(errno));
        return false;
    }
    return st.st_dev == device;
}

struct Trash {
    QString root;   // holds files/ and info/
    QString topdir; // empty for the home trash; else the mount point the Path= lines are relative to
};

// The trash an item on `device` goes to, by the desktop's trash rules: the home
// trash (in the running user's own home, never in another user's) when it lies on the
// same device; otherwise the mount's own $topdir/.Trash/$uid (only below a sticky,
// real .Trash folder) or $topdir/.Trash-$uid. None, with the reason, when no trash on
// the item's device can be had (a move across devices would be a copy).
std::optional<Trash> trashFor(const QString& absoluteItem, dev_t device, QString* why)
{
    QString homeWhy;
    const OwnHome::Place home = OwnHome::dataHome();
    if (home.folder.isEmpty()) {
        homeWhy = QStringLiteral("there is no trash of your own: ") + home.whyNot;
    } else if (makeOwnFolder(home.folder, &homeWhy)) {
        const QString root = home.folder + QStringLiteral("/Trash");
        if (trashFolder(root, device, &homeWhy))
            return Trash{root, {}};
    }
    const QString topdir = QDir::cleanPath(QStorageInfo(QFileInfo(absoluteItem).absolutePath()).rootPath());
    QString diskWhy;
    if (!topdir.isEmpty()) {
        const QString uid = QString::number(::getuid());
        const QString shared = topdir + QStringLiteral("/.Trash");
        struct stat st {};
        if (::lstat(encoded(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
            && st.st_dev == device) {
            const QString root = shared + u'/' + uid;
            if (trashFolder(root, device, &diskWhy))
                return Trash{root, topdir};
        }
        const QString own = topdir + QStringLiteral("/.Trash-") + uid;
        QString ownWhy;
        if (trashFolder(own, device, &ownWhy))
            return Trash{own, topdir};
        if (diskWhy.isEmpty())
            diskWhy = ownWhy;
    }
    // The home trash's trouble is the one to mend; the disk's own trash is a stand-in.
    *why = !homeWhy.isEmpty() ? homeWhy : diskWhy;
    if (why->isEmpty())
        *why = QStringLiteral("no trash can be had on the disk it lies on");
    return std::nullopt;
}

} // namespace

TrashMove moveToTrash(const QString& path)
{
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::lstat(encoded(item).constData(), &st) != 0)
        return {{}, systemError(errno)};
    QString why;
    const std::optional<Trash> trash = trashFor(item, st.st_dev, &why);
    if (!trash)
        return {{}, why};
    const QString files = trash->root + QStringLiteral("/files");
    const QString info = trash->root + QStringLiteral("/info");
    if (!trashFolder(files, st.st_dev, &why) || !trashFolder(info, st.st_dev, &why)) {
        if (why.isEmpty())
            why = QStringLiteral("the trash folder %1 lies on another disk").arg(native(trash->root));
        return {{}, why};
    }
    // Where the item came from, as the trash records it: relative to the mount's
    // top for a trash of its own, else absolute; its folder without links.
    const QString folder = QFileInfo(QFileInfo(item).absolutePath()).canonicalFilePath();
    QString origin = (folder.isEmpty() ? QFileInfo(item).absolutePath() : folder) + u'/' + QFileInfo(item).fileName();
    if (!trash->topdir.isEmpty() && origin.startsWith(trash->topdir + u'/'))
        origin = origin.mid(trash->topdir.size() + 1);
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(origin, "/") + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
                              + "\n";

    const QString base = QFileInfo(item).fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : base + u'.' + QString::number(n);
        const QString infoFile = info + u'/' + name + QStringLiteral(".trashinfo");
        const int fd = ::open(encoded(infoFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {{}, QStringLiteral("the trash folder %1 cannot be written (%2)").arg(native(info), systemError(errno))};
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size()
                             && ::fsync(fd) == 0;
        const int writeError = errno;
        ::close(fd);
        const QString target = files + u'/' + name;
        struct stat taken {};
        if (!written || ::lstat(encoded(target).constData(), &taken) == 0) {
            ::unlink(encoded(infoFile).constData());
            if (!written)
                return {{}, QStringLiteral("the trash folder %1 cannot be written (%2)")
                                .arg(native(info), systemError(writeError))};
            continue;
        }
        if (::rename(encoded(item).constData(), encoded(target).constData()) != 0) {
            const int error = errno;
            ::unlink(encoded(infoFile).constData());
            return {{}, QStringLiteral("it could not be moved into the trash folder %1 (%2)")
                            .arg(native(files), systemError(error))};
        }
        // Really there, and really gone from where it was.
        struct stat moved {};
        if (::lstat(encoded(target).constData(), &moved) != 0 || moved.st_ino != st.st_ino
            || ::lstat(encoded(item).constData(), &taken) == 0)
            return {{}, QStringLiteral("it did not arrive whole in the trash folder %1").arg(native(files))};
        return {target, {}};
    }
    return {{}, QStringLiteral("the trash folder %1 holds too many items of that name").arg(native(files))};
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
