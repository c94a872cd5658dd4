#include "light/SettingsFileLock.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The writer whose turn it is holds the lock file for itself (flock, which needs no
// write access); every writer that waits holds a shared record lock on one byte of it
// (a read lock, which needs none either). Both belong to the open file, not to the
// process: two writers of one process exclude each other as two copies do, and
// closing the file drops them.
constexpr off_t kWaitingByte = 0;

bool setWaiting(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kWaitingByte;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

bool othersWait(int fd)
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kWaitingByte;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SettingsFileLock::SettingsFileLock(const QString& folder)
    : m_folder(folder)
{
}

SettingsFileLock::SettingsFileLock(int folder)
    : m_folderFd(folder)
{
}

SettingsFileLock::~SettingsFileLock()
{
    release();
}

void SettingsFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SettingsFileLock::isStillNamed(int folder) const
{
    struct stat named {};
    struct stat held {};
    return ::fstatat(folder, kTurnsName, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(m_fd, &held) == 0
        && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

int SettingsFileLock::replaceOpenTurns(int folder, const struct stat& open)
{
    const auto isOpen = [&open](const struct stat& st) { return st.st_dev == open.st_dev && st.st_ino == open.st_ino; };
    // The fresh file is made under a name of this writer's own and holds its turn before
    // it takes the file's place: no other copy can take a turn at it meanwhile.
    static std::atomic<unsigned> made{0};
    const QByteArray fresh = QByteArray(kTurnsName) + ".new-" + QByteArray::number(qint64(::getpid())) + '-'
        + QByteArray::number(made++);
    const int freshFd = ::openat(folder, fresh.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 0600);
    if (freshFd < 0)
        return errno;
    ::fchmod(freshFd, 0600);
    ::flock(freshFd, LOCK_EX | LOCK_NB);
    // Exchanged, not removed: what is found in the file's place may since have become a
    // fresh file of another copy's, taken as its turn, and then it goes back.
    int outcome = 0;
    if (::renameat2(folder, fresh.constData(), folder, kTurnsName, RENAME_EXCHANGE) == 0) {
        struct stat found {};
        if (::fstatat(folder, fresh.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 && isOpen(found)) {
            ::unlinkat(folder, fresh.constData(), 0);
        } else {
            ::renameat2(folder, fresh.constData(), folder, kTurnsName, RENAME_EXCHANGE);
            ::unlinkat(folder, fresh.constData(), 0);
        }
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // A file system that cannot exchange two names: the open one is removed when it
        // is still there, and the fresh one made in its place by the next round.
        ::unlinkat(folder, fresh.constData(), 0);
        struct stat named {};
        if (::fstatat(folder, kTurnsName, &named, AT_SYMLINK_NOFOLLOW) == 0 && isOpen(named)
            && ::unlinkat(folder, kTurnsName, 0) != 0 && errno != ENOENT)
            outcome = errno;
    } else {
        outcome = errno == ENOENT ? 0 : errno; // gone meanwhile: the next round makes it
        ::unlinkat(folder, fresh.constData(), 0);
    }
    // Taken again in the usual way, with the others, once it is the file's.
    ::close(freshFd);
    return outcome;
}

SettingsFileLock::Outcome SettingsFileLock::openTurns(int folder)
{
    int failure = 0;
    bool making = false;
    // A few rounds: another copy may make, or replace, the file between two steps.
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        making = false;
        m_fd = ::openat(folder, kTurnsName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        failure = errno;
        if (m_fd < 0 && failure == ENOENT) {
            // Made for the user alone, whatever the umask, before anyone else could open it.
            making = true;
            m_fd = ::openat(folder, kTurnsName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                            0600);
            failure = errno;
            if (m_fd >= 0) {
                struct stat made {};
                if (::fstat(m_fd, &made) == 0 && (made.st_mode & 07777) != 0600)
                    ::fchmod(m_fd, 0600); // an odd umask took the user's own reading away
                return Outcome::Held;
            }
            if (failure == EEXIST) // another copy made it meanwhile: open that
                continue;
        }
        if (m_fd < 0)
            break;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            m_error = QStringLiteral("the file %1 in it is not an ordinary file of yours")
                          .arg(QString::fromLatin1(kTurnsName));
            release();
            return Outcome::NotLockable;
        }
        if (!(st.st_mode & 077))
            return Outcome::Held;
        // Left open to others (a backup restored without its modes does that): whoever
        // opened it then keeps that handle whatever its mode is now, and may hold the
        // turn for ever. It is never used; a fresh one, made for the user alone, takes
        // its place. Only the empty file this program makes is removed so.
        release();
        if (st.st_size != 0) {
            m_error = QStringLiteral("the file %1 in it holds something this program did not put there")
                          .arg(QString::fromLatin1(kTurnsName));
            return Outcome::NotLockable;
        }
        const int replaced = replaceOpenTurns(folder, st);
        if (replaced > 0) {
            failure = replaced;
            making = true;
            break;
        }
    }
    if (m_fd >= 0)
        return Outcome::Held;
    if (making && (failure == EACCES || failure == EPERM || failure == EROFS || failure == ENOSPC || failure == EDQUOT))
        return Outcome::Unwritable;
    m_error = QStringLiteral("the file %1 in it cannot be opened (%2)")
                  .arg(QString::fromLatin1(kTurnsName), systemError(failure));
    return Outcome::NotLockable;
}

SettingsFileLock::Outcome SettingsFileLock::acquire(std::chrono::milliseconds bound)
{
    release();
    m_error.clear();
    // Opened for reading (the descriptor given may be one only to find things by).
    const int folder = m_folderFd >= 0
        ? ::openat(m_folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
        : ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        m_error = QStringLiteral("the folder cannot be opened (%1)").arg(systemError(errno));
        return Outcome::NotLockable;
    }
    // The settings name the editor this program starts: earlier versions left the folder
    // open to everyone's eyes.
    struct stat st {};
    if (::fstat(folder, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077))
        ::fchmod(folder, st.st_mode & 07700);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + bound;
    // A writer that has not waited yet leaves the turn to those that do, for a while:
    // long enough for a waiter to notice the turn is free, short enough that a copy
    // stopped while it waited (in a debugger, by Ctrl+Z) does not hold up the others.
    const Clock::time_point politeUntil = start + std::chrono::milliseconds(500);
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (const Outcome opened = openTurns(folder); opened != Outcome::Held) {
            ::close(folder);
            return opened;
        }
        bool waiting = false;
        for (;;) {
            if (waiting || Clock::now() >= politeUntil || !othersWait(m_fd)) {
                if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                    if (waiting)
                        setWaiting(m_fd, F_UNLCK);
                    break;
                }
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    // A file system that keeps no locks, or one that refuses them here.
                    m_error = QStringLiteral("the system refuses locks there (%1)").arg(systemError(errno));
                    release();
                    ::close(folder);
                    return Outcome::NotLockable;
                }
                if (!waiting)
                    waiting = setWaiting(m_fd, F_RDLCK);
            }
            const Clock::duration left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                release();
                ::close(folder);
                return Outcome::Busy;
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
        // Another copy replaced the file while this one waited: its turn is taken at the
        // new one, with the others.
        if (isStillNamed(folder)) {
            ::close(folder);
            return Outcome::Held;
        }
        release();
        if (Clock::now() >= deadline) {
            ::close(folder);
            return Outcome::Busy;
        }
    }
}
