#include "light/SettingsFileLock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Two bytes of the lock file: the writer whose turn it is holds the first for itself;
// every writer that waits holds a shared lock on the second.
constexpr off_t kTurnByte = 0;
constexpr off_t kWaitingByte = 1;

// Record locks owned by the open file (not by the process): two writers of one process
// exclude each other as two copies do, and closing the file drops them.
bool lockByte(int fd, off_t byte, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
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

bool isContention(int error)
{
    return error == EAGAIN || error == EACCES;
}

} // namespace

SettingsFileLock::SettingsFileLock(const QString& lockFile)
    : m_path(lockFile)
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

SettingsFileLock::Outcome SettingsFileLock::acquire(std::chrono::milliseconds bound)
{
    release();
    const QByteArray path = QFile::encodeName(m_path);
    // Never through a link, and without blocking on a FIFO someone left in its place.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0600);
    if (m_fd < 0 && errno == ELOOP)
        return Outcome::NotAFile;
    if (m_fd < 0) {
        // A lock file that cannot be written (a read-only folder) holds no lock; one
        // that exists and is not a file is still told apart.
        const int readOnly = ::open(path.constData(), O_RDONLY | flags);
        struct stat info {};
        const bool notAFile = readOnly >= 0 && (::fstat(readOnly, &info) != 0 || !S_ISREG(info.st_mode));
        if (readOnly >= 0)
            ::close(readOnly);
        return notAFile ? Outcome::NotAFile : Outcome::NotLockable;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        release();
        return Outcome::NotAFile;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + bound;
    // A writer that has not waited yet leaves the turn to those that do, for a while:
    // long enough for a waiter to notice the turn is free, short enough that a copy
    // stopped while it waited (in a debugger, by Ctrl+Z) does not hold up the others.
    const Clock::time_point politeUntil = start + std::chrono::milliseconds(500);
    std::chrono::milliseconds pause(1);
    bool waiting = false;
    for (;;) {
        if (waiting || Clock::now() >= politeUntil || !othersWait(m_fd)) {
            if (lockByte(m_fd, kTurnByte, F_WRLCK)) {
                if (waiting)
                    lockByte(m_fd, kWaitingByte, F_UNLCK);
                return Outcome::Held;
            }
            if (!isContention(errno)) {
                release();
                return Outcome::NotLockable;
            }
            if (!waiting)
                waiting = lockByte(m_fd, kWaitingByte, F_RDLCK);
        }
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            release();
            return Outcome::Busy;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}
