/*
 * Makes a folder unwritable for a test and restores it afterwards. An ordinary user loses the
 * folder's write bits; the super-user gets a read-only bind mount of the folder onto itself,
 * inside a private mount namespace of the calling thread. m_kind records which change took hold,
 * so undo (run on failure and by the destructor) reverses just that one and then resets m_kind,
 * making a second call do nothing.
 */
#include "ReadOnlyFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// True when the folder accepts neither a new file nor an access(W_OK) check.
bool reallyReadOnly(const QByteArray& folder)
{
    // A passing access(W_OK) already proves the folder writable; otherwise a real create is tried
    // as well.
    if (::access(folder.constData(), W_OK) == 0)
        return false;
    const QByteArray probe = folder + "/.vantorel-write-probe";
    // O_CREAT | O_EXCL succeeds only by making a new file, which is closed and removed at once.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }
    return true;
}
} // namespace

bool enterPrivateMountNamespace(QString* whyNot)
{
    // Kept per thread because unshare(CLONE_NEWNS) moves only the calling thread; a second call on
    // the same thread returns true without unsharing again.
    thread_local bool entered = false;
    if (entered)
        return true;
    if (::geteuid() != 0) {
        if (whyNot)
            *whyNot = QStringLiteral("mounting needs the super-user");
        return false;
    }
    // Only this thread moves; the mounts it makes are never seen by the rest of the
    // system, and vanish with the process.
    if (::unshare(CLONE_NEWNS) != 0) {
        if (whyNot)
            *whyNot = errnoText("unshare");
        return false;
    }
    // Private propagation keeps the later bind mount out of the namespace this thread left.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (whyNot)
            *whyNot = errnoText("private mount propagation");
        return false;
    }
    entered = true;
    return true;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder)
    : m_folder(QDir(folder).absolutePath())
{
    const QByteArray path = QFile::encodeName(m_folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_whyNot = QStringLiteral("no such folder: %1").arg(m_folder);
        return;
    }
    if (::geteuid() != 0) {
        // Saves the bits for undo; clearing 0222 turns, e.g., 0755 into 0555.
        m_oldMode = st.st_mode & 07777;
        if (::chmod(path.constData(), m_oldMode & ~0222u) != 0) {
            m_whyNot = errnoText("chmod");
            return;
        }
        m_kind = Kind::Permissions;
    } else {
        if (!enterPrivateMountNamespace(&m_whyNot))
            return;
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_whyNot = errnoText("bind mount");
            return;
        }
        // Set before the remount so a failed remount still unmounts the bind.
        m_kind = Kind::BindMount;
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_whyNot = errnoText("read-only remount");
            undo();
            return;
        }
    }
    m_active = reallyReadOnly(path);
    if (!m_active) {
        m_whyNot = QStringLiteral("the folder stayed writable");
        undo();
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    undo();
}

void ReadOnlyFolder::undo()
{
    const QByteArray path = QFile::encodeName(m_folder);
    switch (m_kind) {
    case Kind::Permissions:
        ::chmod(path.constData(), m_oldMode);
        break;
    case Kind::BindMount:
        ::umount2(path.constData(), MNT_DETACH);
        break;
    case Kind::None:
        break;
    }
    m_kind = Kind::None;
}
