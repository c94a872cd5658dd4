#include "common/OwnHome.h"

#include "common/CheckedFolder.h"
#include "common/FileAcl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <map>
#include <string>
#include <mutex>
#include <pwd.h>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<QString>& passwordHomeStandIn()
{
    static std::optional<QString> home;
    return home;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

QString OwnHome::userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QFile::decodeName(found->pw_name);
    return QString::number(uid);
}

namespace {

// Not the running user and, for the others, not the super-user either: the system's
// own folders (/, /home, /tmp) belong to the super-user.
bool belongsToAnother(uid_t owner)
{
    return owner != ::geteuid() && owner != 0;
}

// The wanted folder from an XDG variable, else from $HOME; empty when neither is an
// absolute path (the password database is asked then).
QString fromEnvironment(const char* xdgVariable, const QString& belowHome)
{
    const QString xdg = qEnvironmentVariable(xdgVariable);
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + u'/' + belowHome);
}

} // namespace

QString OwnHome::passwordHome()
{
    if (passwordHomeStandIn())
        return *passwordHomeStandIn();
    // Asked at every settings read; the user database may lie on a server. Kept for the
    // user it was asked for (a child process may have become another).
    static std::mutex guard;
    static uid_t askedFor = uid_t(-1);
    static QString home;
    const std::lock_guard lock(guard);
    if (askedFor == ::geteuid())
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    home.clear();
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        home = QFile::decodeName(found->pw_dir);
    askedFor = ::geteuid();
    return home;
}

void OwnHome::setPasswordHomeForTesting(const std::optional<QString>& home)
{
    passwordHomeStandIn() = home;
}

namespace {

// The outcome of a walk: the path with its links resolved, else why not and, where
// another user's folder, file or link is why, whose.
struct Walk {
    QString path;
    QString whyNot;
    QString owner;
    bool homeNotOwn = false; // a folder above the home fails the rule: whyNot says so
};

// The longest entry of the password database a walk reads whole (a few KB is usual).
constexpr size_t kLongestUserEntry = 16 * 1024 * 1024;

// Whether the group `gid` is no one else's: everyone in it, as a listed member or as a
// user whose primary group it is (those are never listed, as with a group "users"
// shared by everyone), is the running user or the super-user, and one of them is in it.
// Only then may a umask of 002 leave the user's folders writable by it; the group root
// with only the super-user in it is the system's own. A group nobody is in is not: the
// programs set to run with it (setgid) act for whoever starts them. A listed name the
// password database does not know counts as someone else. Asked for every folder of a
// walk: the answer is kept for the run, per user and group.
bool groupOfNoOneElse(gid_t gid)
{
    static std::mutex guard;
    static std::map<std::pair<uid_t, gid_t>, bool> known;
    const uid_t self = ::geteuid();
    const std::lock_guard lock(guard);
    if (const auto found = known.find({self, gid}); found != known.end())
        return found->second;
    const auto trusted = [self](uid_t uid) { return uid == self || uid == 0; };
    bool noOneElse = false;
    bool someoneIn = false;
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        noOneElse = true;
        for (char** listed = found->gr_mem; noOneElse && listed && *listed; ++listed) {
            struct passwd member {};
            struct passwd* listedUser = nullptr;
            std::vector<char> memberBuffer(16384);
            noOneElse = ::getpwnam_r(*listed, &member, memberBuffer.data(), memberBuffer.size(), &listedUser) == 0
                && listedUser && trusted(listedUser->pw_uid);
            someoneIn = someoneIn || noOneElse;
        }
        // Users whose primary group it is: only the password database tells them, read
        // to its end. An entry too long for the buffer is read again with a larger one;
        // a database that cannot be read to the end may hide one of them, and so leaves
        // the group someone else's.
        if (noOneElse) {
            ::setpwent();
            struct passwd other {};
            struct passwd* next = nullptr;
            std::vector<char> otherBuffer(16384);
            for (;;) {
                const int error = ::getpwent_r(&other, otherBuffer.data(), otherBuffer.size(), &next);
                if (error == ERANGE && otherBuffer.size() < kLongestUserEntry) {
                    otherBuffer.resize(otherBuffer.size() * 2);
                    continue;
                }
                if (error == ENOENT || (error == 0 && !next))
                    break;
                if (error != 0) {
                    noOneElse = false;
                    break;
                }
                if (next->pw_gid != gid)
                    continue;
                if (!trusted(next->pw_uid)) {
                    noOneElse = false;
                    break;
                }
                someoneIn = true;
            }
            ::endpwent();
        }
    }
    // The user's own primary group, also where the loop above did not list the user.
    if (noOneElse && !someoneIn) {
        struct passwd user {};
        struct passwd* foundUser = nullptr;
        char userBuffer[4096];
        someoneIn = ::getpwuid_r(self, &user, userBuffer, sizeof userBuffer, &foundUser) == 0 && foundUser
            && foundUser->pw_gid == gid;
    }
    const bool alone = noOneElse && someoneIn;
    known[{self, gid}] = alone;
    return alone;
}

// An access ACL's entries: a tag, a permission and an id each (see FileAcl.h).
constexpr quint32 kAclVersion = 2;
constexpr size_t kAclHeaderSize = 4;
constexpr size_t kAclEntrySize = 8;
constexpr quint16 kAclUser = 0x02;
constexpr quint16 kAclGroupObj = 0x04;
constexpr quint16 kAclGroup = 0x08;
constexpr quint16 kAclMask = 0x10;
constexpr quint16 kAclWrite = 0x02;
constexpr quint16 kAclSearch = 0x01;

quint32 littleEndian(const QByteArray& bytes, size_t at, size_t size)
{
    quint32 value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | quint8(bytes[qsizetype(at + i)]);
    return value;
}

// Whether anyone but the user and the super-user has `permission` (kAclWrite or
// kAclSearch) on what `st` describes, by its mode and its access ACL. With an ACL the
// mode's group bits are its mask, which bounds every named user and group and the owning
// group itself: without the group's bit none of them has it, and the ACL need not be read.
bool othersMay(quint16 permission, int fd, const struct stat& st)
{
    const mode_t forOthers = permission == kAclWrite ? S_IWOTH : S_IXOTH;
    const mode_t forGroup = permission == kAclWrite ? S_IWGRP : S_IXGRP;
    if (st.st_mode & forOthers)
        return true;
    if (!(st.st_mode & forGroup))
        return false;
    QByteArray acl;
    switch (FileAcl::readAccess(fd, &acl)) {
    case FileAcl::Found::None:
        return !groupOfNoOneElse(st.st_gid);
    case FileAcl::Found::Unreadable:
        return true; // who may cannot be told: as if others may
    case FileAcl::Found::Some:
        break;
    }
    const size_t size = size_t(acl.size());
    if (size < kAclHeaderSize || (size - kAclHeaderSize) % kAclEntrySize != 0
        || littleEndian(acl, 0, 4) != kAclVersion)
        return true;
    bool named = false;    // a user, or a group not no one else's, named in it may
    bool groupObj = false; // the owning group may
    bool masked = false;   // a mask without the permission stops all of those
    for (size_t at = kAclHeaderSize; at < size; at += kAclEntrySize) {
        const quint16 tag = quint16(littleEndian(acl, at, 2));
        const bool may = (littleEndian(acl, at + 2, 2) & permission) != 0;
        const quint32 id = littleEndian(acl, at + 4, 4);
        if (tag == kAclMask)
            masked = !may;
        else if (tag == kAclGroupObj)
            groupObj = may;
        else if (tag == kAclUser && may && id != ::geteuid() && id != 0)
            named = true;
        else if (tag == kAclGroup && may && !groupOfNoOneElse(gid_t(id)))
            named = true;
    }
    return !masked && (named || (groupObj && !groupOfNoOneElse(st.st_gid)));
}

} // namespace

QString OwnHome::whyOthersCanChange(const QString& folder, int fd, const struct stat& st, bool newEntries,
                                    QString* owner, bool othersReachIt)
{
    if (belongsToAnother(st.st_uid)) {
        const QString name = userName(st.st_uid);
        if (owner)
            *owner = name;
        return QStringLiteral("%1 belongs to another user (%2)").arg(native(folder), name);
    }
    // What no one else can reach no one else can change, whoever its mode or ACL lets write.
    if (!othersReachIt)
        return {};
    const bool others = othersMay(kAclWrite, fd, st);
    if (others && (newEntries || !(st.st_mode & S_ISVTX)))
        return QStringLiteral("%1 can be changed by other users").arg(native(folder));
    return {};
}

bool OwnHome::othersMayEnter(int fd, const struct stat& st)
{
    return othersMay(kAclSearch, fd, st);
}

bool OwnHome::othersMayWrite(int fd, const struct stat& st)
{
    return othersMay(kAclWrite, fd, st);
}

QString OwnHome::notAbsoluteText(const QString& path)
{
    return QStringLiteral("%1 is not a full path").arg(native(path));
}

namespace {

// The one walk: the descriptor walk of CheckedFolder, taken for a path whose end may
// not exist yet or may be a file.
Walk walk(const QString& path)
{
    Walk out;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        out.whyNot = OwnHome::notAbsoluteText(path);
        return out;
    }
    QStringList rest;
    const CheckedFolder folder = CheckedFolder::open(path, CheckedFolder::Owners::OwnOnly, false, &rest);
    if (!folder.isOpen()) {
        out.whyNot = folder.whyNot();
        out.owner = folder.otherOwner();
        out.homeNotOwn = folder.homeNotOwn();
        return out;
    }
    out.path = rest.isEmpty() ? folder.path()
                              : QDir::cleanPath((folder.path() == u'/' ? QString() : folder.path()) + u'/' + rest.join(u'/'));
    return out;
}

} // namespace

OwnHome::Place OwnHome::checked(const QString& path)
{
    const Walk done = walk(path);
    return {done.path, done.whyNot};
}

QString OwnHome::otherOwner(const QString& path)
{
    return path.isEmpty() ? QString() : walk(path).owner;
}

bool OwnHome::isOwn(const QString& path)
{
    return walk(path).whyNot.isEmpty();
}

OwnHome::Place OwnHome::ownFolder(const QString& wanted, const QString& belowHome)
{
    QString why;
    QString tried;
    if (!wanted.isEmpty()) {
        tried = absoluteClean(wanted);
        const Walk done = walk(tried);
        if (done.whyNot.isEmpty())
            return {done.path, {}};
        why = done.owner.isEmpty() || done.homeNotOwn
            ? done.whyNot
            : QStringLiteral("%1 belongs to another user (%2)").arg(native(wanted), done.owner);
    }
    // Each reason once: where the environment names the very folder of the user
    // database, its trouble is the whole answer.
    const auto none = [&why](const QString& also) {
        if (why.isEmpty() || why == also)
            return Place{{}, also};
        return Place{{}, why + QStringLiteral(", and ") + also};
    };
    const QString home = passwordHome();
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return none(QStringLiteral("the user database gives you no home folder of your own"));
    if (!QFileInfo(home).isDir())
        return none(QStringLiteral("your own home folder %1 does not exist").arg(native(home)));
    const QString folder = QDir::cleanPath(home + u'/' + belowHome);
    if (folder == tried)
        return {{}, why};
    const Walk done = walk(folder);
    if (done.whyNot.isEmpty())
        return {done.path, {}};
    if (!done.owner.isEmpty() && !done.homeNotOwn)
        return none(QStringLiteral("%1 in your own home folder belongs to another user (%2)")
                        .arg(native(folder), done.owner));
    return none(done.whyNot);
}

OwnHome::Place OwnHome::configHome()
{
    return ownFolder(fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config")), QStringLiteral(".config"));
}

OwnHome::Place OwnHome::dataHome()
{
    return ownFolder(fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share")),
                     QStringLiteral(".local/share"));
}
