#include "common/CheckedFolder.h"

#include "common/OwnHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <optional>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool trusted(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

QString joined(const QStringList& parts)
{
    return u'/' + parts.join(u'/');
}

int openRoot()
{
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Makes `name` in `at` (0700, whatever the umask) and opens it; -1 with errno set
// when that fails. EEXIST when something appeared there meanwhile.
int makeAndOpen(int at, const QByteArray& name)
{
    if (::mkdirat(at, name.constData(), 0700) != 0)
        return -1;
    const int made = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made >= 0 && ::fchmod(made, 0700) != 0) {
        const int error = errno;
        ::close(made);
        errno = error;
        return -1;
    }
    return made;
}

} // namespace

CheckedFolder::~CheckedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CheckedFolder::CheckedFolder(CheckedFolder&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_device(other.m_device), m_whyNot(std::move(other.m_whyNot)),
      m_anotherUsers(other.m_anotherUsers), m_otherOwner(std::move(other.m_otherOwner)), m_homeNotOwn(other.m_homeNotOwn),
      m_othersMayReach(other.m_othersMayReach)
{
    other.m_fd = -1;
}

CheckedFolder& CheckedFolder::operator=(CheckedFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_whyNot = std::move(other.m_whyNot);
        m_anotherUsers = other.m_anotherUsers;
        m_otherOwner = std::move(other.m_otherOwner);
        m_homeNotOwn = other.m_homeNotOwn;
        m_othersMayReach = other.m_othersMayReach;
        other.m_fd = -1;
    }
    return *this;
}

CheckedFolder CheckedFolder::open(const QString& path, Owners owners, bool make, QStringList* rest)
{
    CheckedFolder folder;
    if (rest)
        rest->clear();
    const auto fail = [&folder](const QString& why, bool anotherUsers = false, const QString& owner = {}) {
        if (folder.m_fd >= 0)
            ::close(folder.m_fd);
        folder.m_fd = -1;
        folder.m_whyNot = why;
        folder.m_anotherUsers = anotherUsers;
        folder.m_otherOwner = owner;
        return std::move(folder);
    };
    QString ownHome;
    // Fails on the rule for the user's own places. A folder above the user's home that
    // fails it makes the home itself not the user's own, and that is what is said.
    const auto failOnRule = [&fail, &ownHome](const QString& here, int fd, const struct stat& st, bool newEntries,
                                              bool othersReachIt) {
        QString owner;
        QString why = OwnHome::whyOthersCanChange(here, fd, st, newEntries, &owner, othersReachIt);
        if (why.isEmpty())
            return std::optional<CheckedFolder>();
        const bool aboveHome = ownHome.startsWith((here == u'/' ? QString() : here) + u'/');
        if (aboveHome)
            why = QStringLiteral("your home folder %1 is not your own: %2").arg(native(ownHome), why);
        std::optional<CheckedFolder> failed(fail(why, true, owner));
        failed->m_homeNotOwn = aboveHome;
        return failed;
    };
    if (!QDir::isAbsolutePath(path))
        return fail(OwnHome::notAbsoluteText(path));
    // Missing folders above the user's own home may be made where the system lets the
    // user make them; every folder that exists passes the rule, up to the root.
    if (owners == Owners::OwnOnly) {
        const QString home = OwnHome::passwordHome();
        ownHome = home.isEmpty() ? QString() : QFileInfo(home).canonicalFilePath();
    }

    QStringList pending = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
    QStringList reached; // the parts of the path without links, as opened
    // Whether anyone but the user and the super-user may reach what the root and each
    // folder reached holds: every folder from the root down lets them pass. Judged on
    // the descriptors held, and only where the rule asks (OwnOnly).
    QList<bool> reachInside;
    const auto passable = [owners](int fd, const struct stat* known) {
        if (owners != Owners::OwnOnly)
            return true;
        struct stat st {};
        if (known)
            st = *known;
        else if (::fstat(fd, &st) != 0)
            return true; // who may pass cannot be told: as if others may
        return OwnHome::othersMayEnter(fd, st);
    };
    // Whether others may reach the folder at hand itself: the root always.
    const auto othersReachHere = [&reachInside, &reached] {
        return reached.isEmpty() || reachInside.value(reached.size() - 1, true);
    };
    int links = 0;
    folder.m_fd = openRoot();
    if (folder.m_fd < 0)
        return fail(QStringLiteral("the folder / could not be opened (%1)").arg(systemError(errno)));
    reachInside = {passable(folder.m_fd, nullptr)};
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            // The real parent of a folder that was checked on the way down.
            if (reached.isEmpty())
                continue;
            const int up = ::openat(folder.m_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0)
                return fail(QStringLiteral("the folder %1 could not be opened (%2)")
                                .arg(native(joined(reached.mid(0, reached.size() - 1))), systemError(errno)));
            ::close(folder.m_fd);
            folder.m_fd = up;
            reached.removeLast();
            reachInside.removeLast();
            continue;
        }
        const QByteArray name = QFile::encodeName(part);
        const QString here = joined(reached + QStringList{part});
        struct stat st {};
        int next = -1;
        if (::fstatat(folder.m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && rest && !make) {
                // Names to be made later, in a folder nobody else can make or turn
                // things in; a way back up from a folder not made yet would lead
                // somewhere unchecked.
                struct stat parent {};
                if (::fstat(folder.m_fd, &parent) != 0)
                    return fail(QStringLiteral("the folder %1 could not be opened (%2)")
                                    .arg(native(joined(reached)), systemError(errno)));
                if (owners == Owners::OwnOnly) {
                    if (auto failed = failOnRule(joined(reached), folder.m_fd, parent, true, othersReachHere()))
                        return std::move(*failed);
                }
                if (pending.contains(QStringLiteral("..")))
                    return fail(QStringLiteral("the folder %1 could not be opened (%2)").arg(native(here), systemError(ENOENT)));
                pending.prepend(part);
                pending.removeAll(QStringLiteral("."));
                *rest = pending;
                folder.m_device = parent.st_dev;
                folder.m_path = joined(reached);
                folder.m_othersMayReach = reachInside.last();
                return folder;
            }
            if (errno != ENOENT || !make)
                return fail(QStringLiteral("the folder %1 could not be opened (%2)").arg(native(here), systemError(errno)));
            // What is made lands where it is meant to only in a folder nobody else can
            // make things in.
            struct stat parent {};
            if (owners == Owners::OwnOnly && !ownHome.startsWith(joined(reached) + u'/')) {
                if (::fstat(folder.m_fd, &parent) != 0)
                    return fail(QStringLiteral("the folder %1 could not be opened (%2)")
                                    .arg(native(joined(reached)), systemError(errno)));
                if (auto failed = failOnRule(joined(reached), folder.m_fd, parent, true, othersReachHere()))
                    return std::move(*failed);
            }
            next = makeAndOpen(folder.m_fd, name);
            if (next < 0)
                return fail(QStringLiteral("the folder %1 could not be made (%2)").arg(native(here), systemError(errno)));
        } else if (S_ISLNK(st.st_mode)) {
            if (!trusted(st.st_uid))
                return fail(QStringLiteral("%1 is a link of another user (%2)").arg(native(here), OwnHome::userName(st.st_uid)),
                            true, OwnHome::userName(st.st_uid));
            if (++links > kMostLinks)
                return fail(QStringLiteral("%1 leads through too many links").arg(native(path)));
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(folder.m_fd, name.constData(), target, sizeof target);
            if (length <= 0 || size_t(length) >= sizeof target)
                return fail(QStringLiteral("the link %1 could not be read").arg(native(here)));
            const QString to = QFile::decodeName(QByteArray(target, length));
            pending = to.split(u'/', Qt::SkipEmptyParts) + pending;
            if (to.startsWith(u'/')) {
                ::close(folder.m_fd);
                folder.m_fd = openRoot();
                reached.clear();
                if (folder.m_fd < 0)
                    return fail(QStringLiteral("the folder / could not be opened (%1)").arg(systemError(errno)));
                reachInside = {passable(folder.m_fd, nullptr)};
            }
            continue;
        } else if (!S_ISDIR(st.st_mode)) {
            pending.removeAll(QStringLiteral("."));
            if (!rest || !pending.isEmpty())
                return fail(QStringLiteral("%1 is not a folder").arg(native(here)));
            // The file the path ends in, taken in its folder: only one of the user's own
            // is replaced later.
            if (!trusted(st.st_uid))
                return fail(QStringLiteral("%1 belongs to another user (%2)").arg(native(here), OwnHome::userName(st.st_uid)),
                            true, OwnHome::userName(st.st_uid));
            struct stat parent {};
            if (::fstat(folder.m_fd, &parent) != 0)
                return fail(QStringLiteral("the folder %1 could not be opened (%2)")
                                .arg(native(joined(reached)), systemError(errno)));
            // Nor one another user may write, where they may reach it: what the program
            // reads from it would be theirs to choose. Under one name below a folder no
            // one else may pass its mode is no matter (a file saved by an editor under a
            // umask of 002 may let the user's group write); another name may lie anywhere.
            if (owners == Owners::OwnOnly) {
                const int file = ::openat(folder.m_fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
                struct stat fileSt {};
                if (file < 0 || ::fstat(file, &fileSt) != 0) {
                    const int error = errno;
                    if (file >= 0)
                        ::close(file);
                    return fail(QStringLiteral("%1 could not be opened (%2)").arg(native(here), systemError(error)));
                }
                std::optional<CheckedFolder> failed;
                if (fileSt.st_nlink != 1 || reachInside.last())
                    failed = failOnRule(here, file, fileSt, true, true);
                ::close(file);
                if (failed)
                    return std::move(*failed);
            }
            *rest = QStringList{part};
            folder.m_device = parent.st_dev;
            folder.m_path = joined(reached);
            folder.m_othersMayReach = reachInside.last();
            return folder;
        } else {
            next = ::openat(folder.m_fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                return fail(QStringLiteral("the folder %1 could not be opened (%2)").arg(native(here), systemError(errno)));
        }
        ::close(folder.m_fd);
        folder.m_fd = next;
        const bool othersReachIt = reachInside.last(); // what its folder holds
        reached.append(part);
        // What was opened is what is checked, whatever stood at the name a moment before.
        if (::fstat(folder.m_fd, &st) != 0)
            return fail(QStringLiteral("the folder %1 could not be opened (%2)").arg(native(here), systemError(errno)));
        // The folders above the user's own home too: one that another user owns, or that
        // others may rename entries in, lets them put another home in the user's place.
        if (owners == Owners::OwnOnly) {
            if (auto failed = failOnRule(here, folder.m_fd, st, false, othersReachIt))
                return std::move(*failed);
        }
        reachInside.append(othersReachIt && passable(folder.m_fd, &st));
    }
    struct stat st {};
    if (::fstat(folder.m_fd, &st) != 0)
        return fail(QStringLiteral("the folder %1 could not be opened (%2)").arg(native(joined(reached)), systemError(errno)));
    folder.m_device = st.st_dev;
    folder.m_path = joined(reached);
    folder.m_othersMayReach = reachInside.last();
    return folder;
}

CheckedFolder CheckedFolder::sub(const QString& name, bool make, const QString& what, Owners owners) const
{
    CheckedFolder folder;
    const QString here = (m_path == QStringLiteral("/") ? QString() : m_path) + u'/' + name;
    const auto fail = [&folder](const QString& why) {
        if (folder.m_fd >= 0)
            ::close(folder.m_fd);
        folder.m_fd = -1;
        folder.m_whyNot = why;
        return std::move(folder);
    };
    if (m_fd < 0)
        return fail(m_whyNot);
    const QByteArray encoded = QFile::encodeName(name);
    folder.m_fd = ::openat(m_fd, encoded.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder.m_fd < 0 && errno == ENOENT && make) {
        folder.m_fd = makeAndOpen(m_fd, encoded);
        if (folder.m_fd < 0 && errno == EEXIST)
            folder.m_fd = ::openat(m_fd, encoded.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        else if (folder.m_fd < 0)
            return fail(QStringLiteral("%1 %2 could not be made (%3)").arg(what, native(here), systemError(errno)));
    }
    if (folder.m_fd < 0) {
        // A link, or anything else that is not a folder, is never used in its place.
        if (errno == ENOTDIR || errno == ELOOP)
            return fail(QStringLiteral("%1 %2 is not a folder").arg(what, native(here)));
        return fail(QStringLiteral("%1 %2 could not be opened (%3)").arg(what, native(here), systemError(errno)));
    }
    struct stat st {};
    if (::fstat(folder.m_fd, &st) != 0)
        return fail(QStringLiteral("%1 %2 could not be opened (%3)").arg(what, native(here), systemError(errno)));
    if (owners == Owners::OwnOnly && st.st_uid != ::geteuid())
        return fail(QStringLiteral("%1 %2 belongs to another user (%3)").arg(what, native(here), OwnHome::userName(st.st_uid)));
    if (owners == Owners::OwnOnly) {
        const QString why = OwnHome::whyOthersCanChange(here, folder.m_fd, st, false, nullptr, m_othersMayReach);
        if (!why.isEmpty())
            return fail(QStringLiteral("%1 %2").arg(what, why));
    }
    folder.m_device = st.st_dev;
    folder.m_path = here;
    folder.m_othersMayReach = owners != Owners::OwnOnly || (m_othersMayReach && OwnHome::othersMayEnter(folder.m_fd, st));
    return folder;
}
