/*
 * Decides whose entries count as the user's in a folder and compares entries by their lstat-like
 * state, taken by folder descriptor and name. A caller takes an entry's state with `at`, judges
 * it, and later passes that state to removeJudged, which takes the state again and unlinks only
 * while device, number, owner and change time still match.
 */
#include "common/OwnEntry.h"

#include "common/OwnHome.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace OwnEntry {

uid_t ownerIn(const struct stat& folder)
{
    // For the super-user, the folder's owner: euid 0 in a folder of uid 1000 gives 1000.
    return ::geteuid() == 0 ? folder.st_uid : ::geteuid();
}

uid_t ownerIn(const QString& path)
{
    struct stat st {};
    // Unlike `at`, stat follows a link at the end of the path.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return ::geteuid();
    return ownerIn(st);
}

bool isUsers(const struct stat& st, uid_t own)
{
    return st.st_uid == own || st.st_uid == 0;
}

std::optional<struct stat> at(int folderFd, const QByteArray& name)
{
    struct stat st {};
    if (folderFd < 0 || name.isEmpty() || ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool stillAsJudged(const struct stat& now, const struct stat& judged, bool movedSince)
{
    // A rename by this run changes ctime, so mtime is compared instead.
    const struct timespec& a = movedSince ? now.st_mtim : now.st_ctim;
    const struct timespec& b = movedSince ? judged.st_mtim : judged.st_ctim;
    return sameEntry(now, judged) && now.st_uid == judged.st_uid && a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int removeJudged(int folderFd, const QByteArray& name, const struct stat& judged)
{
    struct stat now {};
    if (::fstatat(folderFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!stillAsJudged(now, judged))
        return ESTALE;
    // The flag follows the judged mode, so a folder that is not empty fails here with its errno.
    return ::unlinkat(folderFd, name.constData(), S_ISDIR(judged.st_mode) ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

bool othersCouldWrite(int fd, const struct stat& st, uid_t own)
{
    return !isUsers(st, own) || OwnHome::othersMayWrite(fd, st);
}

} // namespace OwnEntry
