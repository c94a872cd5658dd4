#include "common/AtomicFile.h"

#include "common/FileAcl.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool meansFull(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

WriteResult failure(const QString& path, int error)
{
    const QString name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const bool full = meansFull(error);
    WriteResult result{false,
            full ? QStringLiteral("\"%1\" could not be written: the disk is full.").arg(name)
                 : QStringLiteral("\"%1\" could not be written: %2")
                       .arg(name, QString::fromLocal8Bit(std::strerror(error))),
            full};
    result.inTheWay = error == EEXIST;
    return result;
}

// The process's umask, read where reading it does not change it (umask(2) sets it
// for every thread while it is read); the usual 022 where it cannot be read.
mode_t processUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 022;
    char buffer[8192];
    qsizetype size = 0;
    while (size < qsizetype(sizeof buffer)) {
        const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += n;
    }
    ::close(fd);
    const QByteArray status = QByteArray::fromRawData(buffer, size);
    const qsizetype at = status.indexOf("\nUmask:");
    if (at < 0)
        return 022;
    const qsizetype end = status.indexOf('\n', at + 1);
    bool ok = false;
    const uint mask = status.mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toUInt(&ok, 8);
    return ok && mask <= 0777 ? mode_t(mask) : mode_t(022);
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

struct Ownership {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

// Gives the open file or folder its owner, group and mode, as far as this process may:
// the super-user gives it any owner; anyone else keeps it, and at most sets a group
// they belong to. 0, or the errno of a change that was needed and not made.
int giveOwnership(int fd, const Ownership& wanted)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return errno;
    if (now.st_uid != wanted.uid || now.st_gid != wanted.gid) {
        if (::geteuid() == 0) {
            if (::fchown(fd, wanted.uid, wanted.gid) != 0) {
                const int error = errno;
                // A file system that keeps its own owners (one mounted for one user)
                // may already show the owner wanted.
                if (::fstat(fd, &now) != 0 || now.st_uid != wanted.uid || now.st_gid != wanted.gid)
                    return error;
            }
        } else if (now.st_gid != wanted.gid) {
            // The group of the file it replaces, when the user belongs to it; the file
            // is the user's own either way.
            (void)::fchown(fd, uid_t(-1), wanted.gid);
        }
    }
    return 0;
}

int giveMode(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        struct stat now {};
        if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode)
            return error;
    }
    return 0;
}

// Renames `made` to `target` in `folder` only while nothing lies at `target`. Where the
// file system cannot refuse to replace in a rename, a second name made for the file does
// it (it fails where anything lies there), and the temporary name goes then. 0, or the errno.
int renameWithoutReplacing(int folder, const QByteArray& made, const QByteArray& target)
{
    if (::renameat2(folder, made.constData(), folder, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (::linkat(folder, made.constData(), folder, target.constData(), 0) != 0)
        return errno;
    (void)::unlinkat(folder, made.constData(), 0);
    return 0;
}

// Writes bytes to a new temporary file beside `path`, checks them by reading them back,
// gives the file its owner and mode and renames it over `path`. rename() replaces a
// link itself, so nothing is written through one. The folder is opened once: the new
// file is found, renamed and, on failure, removed through it. 0, or the errno.
int writeInPlace(const QString& path, QByteArrayView bytes, const AtomicWriteRules& rules)
{
    const QFileInfo info(path);
    const int folder = rules.folder >= 0
        ? ::openat(rules.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
        : ::open(QFile::encodeName(info.absolutePath()).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rules.programsOwn ? O_NOFOLLOW : 0));
    if (folder < 0)
        return errno;
    const QByteArray target = QFile::encodeName(info.fileName());
    struct stat folderSt {};
    if (::fstat(folder, &folderSt) != 0) {
        const int error = errno;
        ::close(folder);
        return error;
    }
    // Who the file is for: the file it keeps or replaces, else the folder.
    struct stat replaced {};
    const bool replaces = ::fstatat(folder, target.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0;
    if (replaces && (S_ISDIR(replaced.st_mode) || rules.noReplace)) {
        ::close(folder);
        return rules.noReplace ? EEXIST : EISDIR;
    }
    const struct stat* like = rules.like ? rules.like : (replaces && S_ISREG(replaced.st_mode) ? &replaced : nullptr);
    Ownership wanted;
    if (like) {
        wanted = {like->st_uid, like->st_gid, mode_t(like->st_mode & 07777)};
    } else {
        // As the kernel would make it for this process; the super-user's for the folder.
        const bool super = ::geteuid() == 0;
        wanted.uid = super ? folderSt.st_uid : ::geteuid();
        wanted.gid = super || (folderSt.st_mode & S_ISGID) ? folderSt.st_gid : ::getegid();
        wanted.mode = mode_t(newEntryMode(folderSt.st_mode, false));
    }
    if (rules.group)
        wanted.gid = *rules.group;
    // The group stands for that of another file: where the file cannot have it, its own
    // gets no more than others (below).
    const bool groupOfAFile = like || rules.group;
    if (rules.mode)
        wanted.mode = mode_t(*rules.mode & 07777);
    // A file replaced in place keeps its access ACL, or its lack of one. With an ACL its
    // mode's group bits are the mask: the mode alone would give the owning group what the
    // mask allows and take from the users and groups the ACL names what they had. A new
    // file may also have taken the folder's default ACL, which the old one did not have.
    QByteArray acl;
    bool givesAcl = rules.accessAcl.has_value();
    if (givesAcl) {
        acl = *rules.accessAcl;
    } else if (replaces && S_ISREG(replaced.st_mode) && !rules.mode && like->st_dev == replaced.st_dev
               && like->st_ino == replaced.st_ino) {
        givesAcl = true;
        const int old = ::openat(folder, target.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat oldSt {};
        const bool same = old >= 0 && ::fstat(old, &oldSt) == 0 && oldSt.st_dev == replaced.st_dev
            && oldSt.st_ino == replaced.st_ino;
        const FileAcl::Found found = same ? FileAcl::readAccess(old, &acl) : FileAcl::Found::Unreadable;
        if (old >= 0)
            ::close(old);
        if (found == FileAcl::Found::Unreadable) {
            // Who else may use it cannot be told: nobody but its owner gains by the new file.
            acl.clear();
            wanted.mode &= ~mode_t(S_IRWXG | S_IRWXO);
        }
    }

    // Noted before it is made: a kill between here and the rename leaves the temporary,
    // and the next start-up removes exactly that file. Made for its owner alone until
    // the rename.
    const ScratchFolder::Temporary temporary =
        ScratchFolder::makeTemporaryOfThisRun(info.absoluteFilePath(), 0600, rules.programsOwn, folder);
    if (temporary.fd < 0) {
        ::close(folder);
        return temporary.error;
    }
    const QByteArray made = QFile::encodeName(QFileInfo(temporary.path).fileName());
    // The file made is the one the folder holds under its name: only then is it ours to
    // rename or remove. Otherwise it is left for the next start-up, which checks again.
    struct stat madeSt {};
    struct stat listed {};
    const bool ours = ::fstat(temporary.fd, &madeSt) == 0
        && ::fstatat(folder, made.constData(), &listed, AT_SYMLINK_NOFOLLOW) == 0
        && listed.st_dev == madeSt.st_dev && listed.st_ino == madeSt.st_ino;
    // The owner and group at once, before any byte: a run killed from here on leaves in
    // the user's folder nothing the user cannot remove, whoever ran it. The mode stays
    // 0600 until every byte is checked, and comes after the owner, whose change would
    // clear a set-group bit.
    int error = ours ? giveOwnership(temporary.fd, wanted) : ESTALE;
    // Still 0600: the group it has instead gets no more than others, before the ACL and
    // the mode open the file.
    if (struct stat now {}; error == 0 && groupOfAFile && ::fstat(temporary.fd, &now) == 0
                            && now.st_gid != wanted.gid) {
        if (givesAcl && !acl.isEmpty())
            acl = FileAcl::withOwningGroupAsOthers(acl);
        else
            wanted.mode = mode_t(FileAcl::withOwningGroupAsOthers(wanted.mode));
    }
    // Each step reports to the test probe, which may fail it or end the run there.
    if (error == 0)
        error = probedFileOperation("create");
    if (error == 0 && writeAll(temporary.fd, bytes, &error))
        error = probedFileOperation("write");
    if (error == 0 && ::fsync(temporary.fd) != 0)
        error = errno;
    if (error == 0)
        error = probedFileOperation("sync");
    if (error == 0)
        error = sameOnDisk(temporary.fd, bytes) ? probedFileOperation("verify") : EIO;
    // The ACL before the mode: while the file is 0600 the mask lets no one the folder's
    // default ACL named use it, and a mode given first would let them until the ACL is
    // written.
    if (error == 0 && givesAcl)
        error = FileAcl::writeAccess(temporary.fd, acl);
    if (error == 0)
        error = probedFileOperation("access");
    if (error == 0)
        error = giveMode(temporary.fd, wanted.mode);
    if (error == 0)
        error = probedFileOperation("mode");
    if (::close(temporary.fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = probedFileOperation("close");
    if (error == 0 && rules.noReplace)
        error = renameWithoutReplacing(folder, made, target);
    else if (error == 0 && ::renameat(folder, made.constData(), folder, target.constData()) != 0)
        error = errno;
    if (error != 0) {
        // Removed only while it is still the file made above.
        struct stat now {};
        if (ours && ::fstatat(folder, made.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && now.st_dev == madeSt.st_dev && now.st_ino == madeSt.st_ino)
            ::unlinkat(folder, made.constData(), 0);
        ::close(folder);
        return error;
    }
    probedFileOperation("rename"); // the new file is in place: from here on only a kill matters
    ::fsync(folder);
    ::close(folder);
    probedFileOperation("sync folder"); // likewise
    return 0;
}

} // namespace

unsigned newEntryMode(unsigned folderMode, bool folder)
{
    const mode_t usual = (folder ? 0777 : 0666) & ~processUmask();
    // Never more open to the group or others than the folder it lies in.
    mode_t mode = usual & (mode_t(folderMode & 0777) | 0700);
    if (folder && (folderMode & S_ISGID))
        mode |= S_ISGID;
    return mode;
}

WriteResult replaceFileWith(const QString& path, QByteArrayView bytes, const AtomicWriteRules& rules)
{
    if (const int error = writeInPlace(path, bytes, rules); error != 0)
        return failure(path, error);
    return {true, {}};
}

WriteResult writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    return replaceFileWith(path, bytes);
}

WriteResult replaceFileAtomically(const QString& path, QByteArrayView bytes, unsigned mode)
{
    AtomicWriteRules rules;
    rules.mode = mode;
    rules.programsOwn = true;
    return replaceFileWith(path, bytes, rules);
}

WriteResult appendFileAtomically(const QString& path, QByteArrayView bytes)
{
    QByteArray content;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return {false, old.errorString()};
        content = old.readAll();
        old.close();
    }
    content.append(bytes.data(), bytes.size());
    return writeFileAtomically(path, content);
}

namespace {

// privateMode: 0 for a folder as its parent gives it, else the mode it has until its
// caller gives it its access.
int makeFolderIn(const QString& path, mode_t privateMode)
{
    const QFileInfo info(path);
    const int parent = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno;
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat parentSt {};
    int error = ::fstat(parent, &parentSt) == 0 ? 0 : errno;
    // Made for this user alone until it has its owner and mode.
    if (error == 0 && ::mkdirat(parent, name.constData(), privateMode != 0 ? privateMode : 0700) != 0)
        error = errno;
    const int made = error == 0 ? ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                : -1;
    if (error == 0 && made < 0)
        error = errno;
    // Its owner, group and mode at once, before anything is put into it: a run killed
    // from here on leaves a folder its user can remove.
    if (error == 0) {
        const bool super = ::geteuid() == 0;
        Ownership wanted;
        wanted.uid = super ? parentSt.st_uid : ::geteuid();
        wanted.gid = super || (parentSt.st_mode & S_ISGID) ? parentSt.st_gid : ::getegid();
        wanted.mode = privateMode != 0 ? privateMode : mode_t(newEntryMode(parentSt.st_mode, true));
        error = giveOwnership(made, wanted);
        if (error == 0)
            error = giveMode(made, wanted.mode);
    }
    if (error == 0)
        error = probedFileOperation("make folder");
    if (made >= 0) {
        // A folder made here and left without its owner goes again, while it is still
        // the one made (and empty: rmdir removes nothing else).
        struct stat madeSt {};
        struct stat now {};
        if (error != 0 && ::fstat(made, &madeSt) == 0
            && ::fstatat(parent, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == madeSt.st_dev
            && now.st_ino == madeSt.st_ino)
            ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
        ::close(made);
    }
    ::close(parent);
    return error;
}

} // namespace

int makeFolderLikeItsParent(const QString& path)
{
    return makeFolderIn(path, 0);
}

int makePrivateFolderLikeItsParent(const QString& path, unsigned privateMode)
{
    return makeFolderIn(path, mode_t(privateMode & (S_ISVTX | S_IRWXU)) | S_IRWXU);
}
