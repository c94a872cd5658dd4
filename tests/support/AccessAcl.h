#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

// Access ACLs for tests, written straight as the extended attribute the kernel keeps
// them in ("system.posix_acl_access": a little-endian version 2, then entries of a
// 16-bit tag, a 16-bit permission and a 32-bit id), so that no ACL package is needed.
// The kernel then shows the mask as the mode's group bits.
struct AccessAcl {
    // Permissions as in a mode: 4 read, 2 write, 1 search.
    int owner = 7;
    int owningGroup = 5;
    int others = 5;
    std::vector<std::pair<uid_t, int>> users;
    std::vector<std::pair<gid_t, int>> groups;
    int mask = 7;

    QByteArray bytes() const
    {
        QByteArray out;
        const auto put = [&out](quint32 value, int size) {
            for (int i = 0; i < size; ++i)
                out += char((value >> (8 * i)) & 0xff);
        };
        const auto entry = [&put](quint16 tag, int permission, quint32 id) {
            put(tag, 2);
            put(quint16(permission), 2);
            put(id, 4);
        };
        constexpr quint32 kNoId = 0xffffffffu;
        put(2, 4);
        // In the order the kernel wants them: by tag, named ones by id.
        auto namedUsers = users;
        auto namedGroups = groups;
        std::sort(namedUsers.begin(), namedUsers.end());
        std::sort(namedGroups.begin(), namedGroups.end());
        entry(0x01, owner, kNoId);
        for (const auto& [uid, permission] : namedUsers)
            entry(0x02, permission, quint32(uid));
        entry(0x04, owningGroup, kNoId);
        for (const auto& [gid, permission] : namedGroups)
            entry(0x08, permission, quint32(gid));
        entry(0x10, mask, kNoId);
        entry(0x20, others, kNoId);
        return out;
    }
};

// Gives `path` (a link is followed) `acl` as the ACL the extended attribute `attribute`
// keeps: 0, or the errno, EOPNOTSUPP where the file system keeps no ACLs.
inline int setAclAttribute(const QString& path, const AccessAcl& acl, const char* attribute)
{
    const QByteArray value = acl.bytes();
    if (::setxattr(QFile::encodeName(path).constData(), attribute, value.constData(), size_t(value.size()), 0) != 0)
        return errno;
    return 0;
}

// Gives `path` (a link is followed) the access ACL `acl`: 0, or the errno, EOPNOTSUPP
// where the file system keeps no ACLs (a test skips then).
inline int setAccessAcl(const QString& path, const AccessAcl& acl)
{
    return setAclAttribute(path, acl, "system.posix_acl_access");
}

// The access ACL of `path` (a link is followed) as the kernel keeps it; empty when it
// has none.
inline QByteArray accessAclOf(const QString& path)
{
    char value[1024];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", value, sizeof value);
    return size > 0 ? QByteArray(value, int(size)) : QByteArray();
}

// Gives the folder `path` the default ACL `acl`, which what is made in it then takes as
// its access ACL: 0, or the errno.
inline int setDefaultAcl(const QString& path, const AccessAcl& acl)
{
    return setAclAttribute(path, acl, "system.posix_acl_default");
}

// Why a test cannot lay ACLs where it works: empty when it can. Tried on `folder`,
// which has its mode, and no ACL, again afterwards.
inline QString whyNoAccessAcls(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("%1 cannot be looked at").arg(folder);
    AccessAcl probe;
    probe.users = {{4242, 5}};
    const int error = setAccessAcl(folder, probe);
    ::removexattr(QFile::encodeName(folder).constData(), "system.posix_acl_access");
    ::chmod(QFile::encodeName(folder).constData(), st.st_mode & 07777);
    if (error == EOPNOTSUPP)
        return QStringLiteral("the file system of %1 keeps no ACLs").arg(folder);
    if (error != 0)
        return QStringLiteral("no ACL can be laid on %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    return {};
}
