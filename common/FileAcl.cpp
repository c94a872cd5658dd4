/*
 * Reads and writes a file's POSIX access and default ACLs as raw extended-attribute bytes, and
 * limits the owning group to what others may do, either in such bytes or in a plain mode. Each
 * read first asks for the size and then reads, retrying if the attribute grew in between. A
 * missing ACL, or a file system without ACLs, is reported apart from a failed read.
 */
#include "common/FileAcl.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileAcl {

// A descriptor only to find things by (O_PATH) gives no extended attributes: the
// object is then reached again through the process's own link to it, and a folder,
// where that link is missing (no /proc), through "." of itself.
Found readAccess(int fd, QByteArray* bytes)
{
    // Asks for the size with a null buffer, then reads into a buffer of that size, and returns 0
    // or the errno; after four rounds that each found the attribute grown, it gives ERANGE.
    const auto read = [bytes](const auto& get) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = get(nullptr, 0);
            if (size < 0)
                return errno;
            bytes->resize(qsizetype(size));
            const ssize_t got = get(bytes->data(), size_t(bytes->size()));
            if (got >= 0) {
                bytes->resize(qsizetype(got));
                return 0;
            }
            if (errno != ERANGE) // else it grew meanwhile
                return errno;
        }
        return ERANGE;
    };
    int error = read([fd](char* to, size_t size) { return ::fgetxattr(fd, kAccessAttribute, to, size); });
    // An O_PATH descriptor fails with EBADF; the /proc/self/fd link names the same object.
    if (error == EBADF) {
        const QByteArray itself = "/proc/self/fd/" + QByteArray::number(fd);
        error = read([&itself](char* to, size_t size) { return ::getxattr(itself.constData(), kAccessAttribute, to, size); });
        // ENOENT means the link is missing. Opening "." from a folder's descriptor reopens that
        // folder for reading, while a non-folder fails and its errno is returned.
        if (error == ENOENT) {
            const int again = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            error = again < 0 ? errno
                              : read([again](char* to, size_t size) { return ::fgetxattr(again, kAccessAttribute, to, size); });
            if (again >= 0)
                ::close(again);
        }
    }
    if (error == 0)
        return Found::Some;
    bytes->clear();
    // No ACL, or a file system that keeps none: the mode tells all.
    if (error == ENODATA || error == EOPNOTSUPP || error == ENOTSUP)
        return Found::None;
    return Found::Unreadable;
}

int writeAccess(int fd, const QByteArray& bytes)
{
    // An empty ACL means none, so removing one that is absent, or on a file system without ACLs,
    // still counts as success.
    if (bytes.isEmpty()) {
        if (::fremovexattr(fd, kAccessAttribute) == 0 || errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP)
            return 0;
        return errno;
    }
    return ::fsetxattr(fd, kAccessAttribute, bytes.constData(), size_t(bytes.size()), 0) == 0 ? 0 : errno;
}

Found readDefault(int fd, QByteArray* bytes)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, kDefaultAttribute, nullptr, 0);
        if (size >= 0) {
            bytes->resize(qsizetype(size));
            const ssize_t got = ::fgetxattr(fd, kDefaultAttribute, bytes->data(), size_t(bytes->size()));
            if (got >= 0) {
                bytes->resize(qsizetype(got));
                return Found::Some;
            }
        }
        if (errno != ERANGE) // else it grew meanwhile
            break;
    }
    // errno comes from the last failing fgetxattr, and after four ERANGE rounds it counts as
    // Unreadable.
    const int error = errno;
    bytes->clear();
    return error == ENODATA || error == EOPNOTSUPP || error == ENOTSUP ? Found::None : Found::Unreadable;
}

int writeDefault(int fd, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return ::fremovexattr(fd, kDefaultAttribute) == 0 || errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP
            ? 0
            : errno;
    return ::fsetxattr(fd, kDefaultAttribute, bytes.constData(), size_t(bytes.size()), 0) == 0 ? 0 : errno;
}

QByteArray withOwningGroupAsOthers(const QByteArray& bytes)
{
    // A 4-byte version, then entries of a 2-byte tag, a 2-byte permission and a 4-byte id.
    constexpr qsizetype kHeader = 4;
    constexpr qsizetype kEntry = 8;
    constexpr char kOwningGroupTag = 0x04;
    constexpr char kOthersTag = 0x20;
    // Bytes that are not a header plus whole entries are not parsed.
    if (bytes.size() < kHeader || (bytes.size() - kHeader) % kEntry != 0)
        return bytes;
    // A tag matches only when its second, high byte is zero, as in little-endian order.
    const auto find = [&bytes](char tag) {
        for (qsizetype at = kHeader; at < bytes.size(); at += kEntry)
            if (bytes[at] == tag && bytes[at + 1] == 0)
                return at;
        return qsizetype(-1);
    };
    const qsizetype group = find(kOwningGroupTag);
    const qsizetype others = find(kOthersTag);
    if (group < 0 || others < 0)
        return bytes;
    QByteArray closed = bytes;
    // Only the read, write and execute bits remain: group rwx (7) with others r-x (5) gives 5, and
    // the permission's high byte is cleared.
    closed[group + 2] = char(bytes[group + 2] & bytes[others + 2] & 07);
    closed[group + 3] = 0;
    return closed;
}

unsigned withOwningGroupAsOthers(unsigned mode)
{
    // Group bits stay only where the others bits, shifted into group place, are set: 0775 keeps
    // 070 & 050, giving 0755.
    return (mode & ~0070u) | (mode & 0070u & ((mode & 07u) << 3));
}

} // namespace FileAcl
