#include "common/Recycle.h"

#include "common/Questions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, otherwise
// ~/.local/share. Empty when the user has no home folder at all.
QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = QFile::decodeName(pw->pw_dir);
    }
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

// A folder of the trash: made (mode 0700) when missing, and then it must be a real
// folder, not a link to one, on the item's device.
bool trashFolder(const QString& path, dev_t device)
{
    if (::mkdir(encoded(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device;
}

struct Trash {
    QString root;   // holds files/ and info/
    QString topdir; // empty for the home trash; else the mount point the Path= lines are relative to
};

// The trash an item on `device` goes to, by the desktop's trash rules: the home
// trash when it lies on the same device; otherwise the mount's own $topdir/.Trash/$uid
// (only below a sticky, real .Trash folder) or $topdir/.Trash-$uid. None when no
// trash on the item's device can be had (a move across devices would be a copy).
std::optional<Trash> trashFor(const QString& absoluteItem, dev_t device)
{
    const QString home = dataHome();
    if (!home.isEmpty() && QDir().mkpath(home)) {
        const QString root = home + QStringLiteral("/Trash");
        if (trashFolder(root, device))
            return Trash{root, {}};
    }
    const QString topdir = QDir::cleanPath(QStorageInfo(QFileInfo(absoluteItem).absolutePath()).rootPath());
    if (topdir.isEmpty())
        return std::nullopt;
    const QString uid = QString::number(::getuid());
    const QString shared = topdir + QStringLiteral("/.Trash");
    struct stat st {};
    if (::lstat(encoded(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && st.st_dev == device) {
        const QString root = shared + u'/' + uid;
        if (trashFolder(root, device))
            return Trash{root, topdir};
    }
    const QString own = topdir + QStringLiteral("/.Trash-") + uid;
    if (trashFolder(own, device))
        return Trash{own, topdir};
    return std::nullopt;
}

// Moves the item into the trash with its .trashinfo record; the path it has there,
// or empty when it stayed where it was.
QString moveIntoTrash(const QString& path)
{
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::lstat(encoded(item).constData(), &st) != 0)
        return {};
    const std::optional<Trash> trash = trashFor(item, st.st_dev);
    if (!trash)
        return {};
    const QString files = trash->root + QStringLiteral("/files");
    const QString info = trash->root + QStringLiteral("/info");
    if (!trashFolder(files, st.st_dev) || !trashFolder(info, st.st_dev))
        return {};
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
            return {};
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size()
                             && ::fsync(fd) == 0;
        ::close(fd);
        const QString target = files + u'/' + name;
        struct stat taken {};
        if (!written || ::lstat(encoded(target).constData(), &taken) == 0) {
            ::unlink(encoded(infoFile).constData());
            if (!written)
                return {};
            continue;
        }
        if (::rename(encoded(item).constData(), encoded(target).constData()) != 0) {
            ::unlink(encoded(infoFile).constData());
            return {};
        }
        // Really there, and really gone from where it was.
        struct stat moved {};
        if (::lstat(encoded(target).constData(), &moved) != 0 || moved.st_ino != st.st_ino
            || ::lstat(encoded(item).constData(), &taken) == 0)
            return {};
        return target;
    }
    return {};
}

} // namespace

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
    if (moveIntoTrash(path).isEmpty()) {
        // Deleting for good instead would lose what the user may want back; say so
        // and leave the item where it is.
        showMessage(QStringLiteral("\"%1\" could not be moved to the trash and was not deleted.")
                        .arg(QDir::toNativeSeparators(path)),
                    MessageIcon::Critical);
        return RecycleResult::Failed;
    }
    return RecycleResult::Recycled;
}
