#include "common/SafeRewrite.h"

#include "common/FileAcl.h"
#include "common/MstsText.h"
#include "common/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileOperationProbe& probe()
{
    static FileOperationProbe instance;
    return instance;
}

// 0, or the error a test injects after this operation.
int probed(const char* operation)
{
    return probe() ? probe()(operation) : 0;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QDateTime modifiedOf(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

struct Read {
    QByteArray bytes;
    struct stat st {};
    QString error; // empty when read
};

// Opens without blocking (a FIFO never stalls us) and reads only a regular file of at
// most maxBytes, like readUserFile, but also gives the size and time stamp of the very
// file read, which a change check needs.
Read readRegular(const QString& path, qint64 maxBytes)
{
    Read r;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.error = QStringLiteral("\"%1\" could not be opened: %2").arg(native(path), systemError(errno));
        return r;
    }
    if (::fstat(fd, &r.st) != 0 || !S_ISREG(r.st.st_mode)) {
        ::close(fd);
        r.error = QStringLiteral("\"%1\" is not a regular file.").arg(native(path));
        return r;
    }
    if (r.st.st_size > maxBytes) {
        ::close(fd);
        r.error = QStringLiteral("\"%1\" is too large.").arg(native(path));
        return r;
    }
    r.bytes.resize(qsizetype(r.st.st_size));
    qint64 done = 0;
    // Reads one byte past the stated size too, to notice a file that grows meanwhile.
    char extra = 0;
    for (;;) {
        const bool intoBuffer = done < r.bytes.size();
        const ssize_t n = intoBuffer ? ::read(fd, r.bytes.data() + done, size_t(r.bytes.size() - done))
                                     : ::read(fd, &extra, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = QStringLiteral("\"%1\" could not be read: %2").arg(native(path), systemError(errno));
            break;
        }
        if (n == 0) {
            r.bytes.resize(qsizetype(done));
            break;
        }
        if (!intoBuffer) {
            r.error = QStringLiteral("\"%1\" changed while it was read.").arg(native(path));
            break;
        }
        done += n;
    }
    ::close(fd);
    if (!r.error.isEmpty())
        r.bytes.clear();
    return r;
}

// The one atomic writer, with the file's owner, group and mode taken from `like` (the
// file replaced or kept in a backup), or, without it, as a new file in its folder gets
// them.
bool replaceFile(const QString& path, QByteArrayView bytes, const struct stat* like, QString* error,
                 std::optional<QByteArray> accessAcl = std::nullopt)
{
    AtomicWriteRules rules;
    rules.like = like;
    rules.accessAcl = std::move(accessAcl);
    const WriteResult written = replaceFileWith(path, bytes, rules);
    if (!written)
        *error = written.error;
    return written.ok;
}

// The access ACL of the file at `path` that `st` describes (empty: it has none), for a
// backup to share who may use it; nullopt where that cannot be told.
std::optional<QByteArray> accessAclOf(const QString& path, const struct stat& st)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat now {};
    QByteArray acl;
    const bool same = ::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
    const FileAcl::Found found = same ? FileAcl::readAccess(fd, &acl) : FileAcl::Found::Unreadable;
    ::close(fd);
    if (found == FileAcl::Found::Unreadable)
        return std::nullopt;
    return acl;
}

RewriteResult failed(const QString& error)
{
    RewriteResult result;
    result.outcome = RewriteOutcome::Failed;
    result.originalIntact = true;
    result.error = error;
    return result;
}

// The target as it is now, checked against what was read: a link, a vanished file or
// one changed since is refused.
bool stillAsRead(const FileSnapshot& snapshot, struct stat* now, QString* error)
{
    const QByteArray name = QFile::encodeName(snapshot.path);
    if (::lstat(name.constData(), now) != 0) {
        *error = QStringLiteral("\"%1\" no longer exists.").arg(native(snapshot.path));
        return false;
    }
    if (S_ISLNK(now->st_mode)) {
        *error = QStringLiteral("\"%1\" is a link; it was not changed.").arg(native(snapshot.path));
        return false;
    }
    if (!S_ISREG(now->st_mode)) {
        *error = QStringLiteral("\"%1\" is not a regular file.").arg(native(snapshot.path));
        return false;
    }
    const QString changed =
        QStringLiteral("\"%1\" was changed on disk after it was read; it was not changed.").arg(native(snapshot.path));
    if (now->st_size != snapshot.size || modifiedOf(*now) != snapshot.modified) {
        *error = changed;
        return false;
    }
    // Size and time stamp can stay the same across a quick change; the bytes cannot.
    const Read current = readRegular(snapshot.path, snapshot.size);
    if (!current.error.isEmpty() || current.bytes != snapshot.bytes) {
        *error = changed;
        return false;
    }
    return true;
}

} // namespace

FileSnapshot snapshotUserFile(const QString& path, qint64 maxBytes)
{
    FileSnapshot snapshot;
    snapshot.path = path;
    const Read r = readRegular(path, maxBytes);
    if (!r.error.isEmpty()) {
        snapshot.error = r.error;
        return snapshot;
    }
    snapshot.bytes = r.bytes;
    snapshot.size = r.bytes.size();
    snapshot.modified = modifiedOf(r.st);
    snapshot.ok = true;
    return snapshot;
}

RewriteResult rewriteUserFile(const FileSnapshot& snapshot, QByteArrayView newBytes, const QString& backupPath,
                              BackupRule rule)
{
    if (!snapshot.ok)
        return failed(snapshot.error.isEmpty()
                          ? QStringLiteral("\"%1\" could not be read.").arg(native(snapshot.path))
                          : snapshot.error);
    if (newBytes == QByteArrayView(snapshot.bytes)) {
        RewriteResult result;
        result.outcome = RewriteOutcome::Unchanged;
        return result;
    }
    struct stat now {};
    QString error;
    if (!stillAsRead(snapshot, &now, &error))
        return failed(error);

    RewriteResult result;
    if (rule != BackupRule::None && !backupPath.isEmpty()) {
        result.backupPath = backupPath;
        struct stat existing {};
        const bool exists = ::lstat(QFile::encodeName(backupPath).constData(), &existing) == 0;
        if (!(exists && rule == BackupRule::KeepFirst)) {
            if (!replaceFile(backupPath, snapshot.bytes, &now, &error, accessAclOf(snapshot.path, now)))
                return failed(QStringLiteral("The backup could not be made, so \"%1\" was not changed. %2")
                                  .arg(native(snapshot.path), error));
            result.backupMade = true;
        }
    }
    // Checked again right before the switch: the backup took time.
    if (!stillAsRead(snapshot, &now, &error)) {
        RewriteResult refused = failed(error);
        refused.backupMade = result.backupMade;
        refused.backupPath = result.backupPath;
        return refused;
    }
    if (!replaceFile(snapshot.path, newBytes, &now, &error)) {
        RewriteResult refused = failed(error);
        refused.backupMade = result.backupMade;
        refused.backupPath = result.backupPath;
        return refused;
    }
    result.outcome = RewriteOutcome::Changed;
    result.originalIntact = false;
    return result;
}

RewriteResult restoreUserFile(const QString& source, const QString& target, const FileSnapshot& targetSnapshot)
{
    const Read copy = readRegular(source, kMstsFileCap);
    if (!copy.error.isEmpty())
        return failed(copy.error);
    struct stat now {};
    QString error;
    // The file replaced keeps its owner and mode; a new one is made as new files are.
    const struct stat* owner = nullptr;
    if (targetSnapshot.ok) {
        if (targetSnapshot.path != target)
            return failed(QStringLiteral("\"%1\" was not changed.").arg(native(target)));
        if (!stillAsRead(targetSnapshot, &now, &error))
            return failed(error);
        if (targetSnapshot.bytes == copy.bytes) {
            RewriteResult result;
            result.outcome = RewriteOutcome::Unchanged;
            return result;
        }
        owner = &now;
    } else if (::lstat(QFile::encodeName(target).constData(), &now) == 0) {
        if (S_ISLNK(now.st_mode))
            return failed(QStringLiteral("\"%1\" is a link; it was not changed.").arg(native(target)));
        if (!S_ISREG(now.st_mode))
            return failed(QStringLiteral("\"%1\" is not a regular file.").arg(native(target)));
        owner = &now;
    }
    if (!replaceFile(target, copy.bytes, owner, &error))
        return failed(error);
    RewriteResult result;
    result.outcome = RewriteOutcome::Changed;
    result.originalIntact = false;
    return result;
}

WriteResult replaceWithNewFile(const QString& path, QByteArrayView bytes)
{
    return replaceFileWith(path, bytes);
}

void setFileOperationProbe(FileOperationProbe newProbe)
{
    probe() = std::move(newProbe);
}

int probedFileOperation(const char* operation)
{
    return probed(operation);
}
