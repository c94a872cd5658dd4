/*
 * Mounts a tmpfs of the given size on a folder for the object's lifetime. Each failing step leaves
 * m_active false and puts its reason in m_whyNot, so the destructor unmounts only what the
 * constructor mounted.
 */
#include "SmallDisk.h"

#include "ReadOnlyFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

SmallDisk::SmallDisk(const QString& folder, qint64 bytes)
    : m_folder(QDir(folder).absolutePath())
{
    if (!QDir().mkpath(m_folder)) {
        m_whyNot = QStringLiteral("cannot make %1").arg(m_folder);
        return;
    }
    if (!enterPrivateMountNamespace(&m_whyNot))
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_whyNot = QStringLiteral("tmpfs mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_active = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH detaches the mount at once, even while files in it are still open.
    if (m_active)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}
