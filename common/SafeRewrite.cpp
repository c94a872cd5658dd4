#include "common/SafeRewrite.h"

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

bool writeAll(int fd, QByteArrayView bytes, int* error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Checks what reached the disk by reading the file back.
bool sameOnDisk(int fd, QByteArrayView bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != bytes.size())
        return false;
    QByteArray back(bytes.size(), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < back.size()) {
        const ssize_t n = ::pread(fd, back.data() + done, size_t(back.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return back == bytes;
}

// Writes bytes to a new temporary file beside `path`, verifies them and renames the
// file over `path`. rename() replaces a link itself, so nothing is written through
// one. `mode` (permission bits; none: as made, under the umask) and owner are those
// the new file gets.
bool replaceFile(const QString& path, QByteArrayView bytes, std::optional<mode_t> mode, const struct stat* owner,
                 QString* error)
{
    const QFileInfo info(path);
    // Noted before it is made: a kill between here and the rename leaves the temporary,
    // and the next start-up removes exactly that file.
    const ScratchFolder::Temporary temporary =
        ScratchFolder::makeTemporaryOfThisRun(info.absoluteFilePath(), mode ? 0600 : 0666);
    const int fd = temporary.fd;
    const QByteArray temporaryName = QFile::encodeName(temporary.path);
    int failure = fd < 0 ? temporary.error : probed("create");
    if (fd < 0) {
        *error = QStringLiteral("\"%1\" could not be written: %2").arg(native(path), systemError(failure));
        return false;
    }
    // What was made, so that a failure removes that file and nothing put in its place.
    struct stat made {};
    const bool madeKnown = ::fstat(fd, &made) == 0;
    bool ok = failure == 0;
    if (ok && (!writeAll(fd, bytes, &failure) || (failure = probed("write")) != 0))
        ok = false;
    if (ok && ::fsync(fd) != 0) {
        failure = errno;
        ok = false;
    }
    if (ok && (failure = probed("sync")) != 0)
        ok = false;
    if (ok && (!sameOnDisk(fd, bytes) || (failure = probed("verify")) != 0)) {
        if (failure == 0)
            failure = EIO;
        ok = false;
    }
    if (ok) {
        if (owner && ::fchown(fd, owner->st_uid, owner->st_gid) != 0) {
            // Only the super-user can give a file away; the user's own file stays theirs.
        }
        if (mode)
            ::fchmod(fd, *mode);
    }
    ::close(fd);
    if (ok && (failure = probed("close")) != 0)
        ok = false;
    if (ok && ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        failure = errno;
        ok = false;
    }
    if (ok)
        probed("rename"); // the new file is in place: from here on only a kill matters
    if (!ok) {
        struct stat now {};
        if (madeKnown && ::lstat(temporaryName.constData(), &now) == 0 && now.st_dev == made.st_dev
            && now.st_ino == made.st_ino)
            ::unlink(temporaryName.constData());
        *error = failure == ENOSPC || failure == EFBIG || failure == EDQUOT
            ? QStringLiteral("\"%1\" could not be written: the disk is full.").arg(native(path))
            : QStringLiteral("\"%1\" could not be written: %2").arg(native(path), systemError(failure));
        return false;
    }
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    probed("sync folder"); // likewise
    return true;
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
            if (!replaceFile(backupPath, snapshot.bytes, now.st_mode & 07777, &now, &error))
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
    if (!replaceFile(snapshot.path, newBytes, now.st_mode & 07777, &now, &error)) {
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
    mode_t mode = 0644;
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
        mode = now.st_mode & 07777;
        owner = &now;
    } else if (::lstat(QFile::encodeName(target).constData(), &now) == 0) {
        if (S_ISLNK(now.st_mode))
            return failed(QStringLiteral("\"%1\" is a link; it was not changed.").arg(native(target)));
        if (!S_ISREG(now.st_mode))
            return failed(QStringLiteral("\"%1\" is not a regular file.").arg(native(target)));
        mode = now.st_mode & 07777;
        owner = &now;
    }
    if (!replaceFile(target, copy.bytes, mode, owner, &error))
        return failed(error);
    RewriteResult result;
    result.outcome = RewriteOutcome::Changed;
    result.originalIntact = false;
    return result;
}

WriteResult replaceWithNewFile(const QString& path, QByteArrayView bytes)
{
    QString error;
    if (!replaceFile(path, bytes, std::nullopt, nullptr, &error))
        return {false, error};
    return {true, {}};
}

void setFileOperationProbe(FileOperationProbe newProbe)
{
    probe() = std::move(newProbe);
}

int probedFileOperation(const char* operation)
{
    return probed(operation);
}
