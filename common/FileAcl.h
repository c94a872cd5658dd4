#pragma once

#include <QByteArray>

// The access ACL of a file or folder as the kernel keeps it, in the extended attribute
// "system.posix_acl_access": a version, then one entry per user, group or class, each a
// tag, a permission and an id, all little-endian whatever the machine. With an ACL the
// mode's group bits are its mask.
namespace FileAcl {

inline constexpr char kAccessAttribute[] = "system.posix_acl_access";
// A folder's default ACL, which what is made in it takes, in the same form.
inline constexpr char kDefaultAttribute[] = "system.posix_acl_default";

enum class Found { None, Some, Unreadable };

// The access ACL of what `fd` is, read from that very object, also where `fd` is only a
// descriptor to find things by (O_PATH). None: no ACL, or a file system that keeps none.
Found readAccess(int fd, QByteArray* bytes);

// Gives the file `fd` (opened for reading or writing) exactly `bytes` as its access ACL,
// or none when `bytes` is empty. 0, or the errno.
int writeAccess(int fd, const QByteArray& bytes);

// The same for the default ACL of the folder `fd` (opened, not only to find it by).
Found readDefault(int fd, QByteArray* bytes);
int writeDefault(int fd, const QByteArray& bytes);

// The same ACL with the owning group allowed no more than others, for a file or folder
// that could not be given the group the ACL was made for; bytes of any other form come
// back as they are.
QByteArray withOwningGroupAsOthers(const QByteArray& bytes);

// The same for a mode without an ACL.
unsigned withOwningGroupAsOthers(unsigned mode);

} // namespace FileAcl
