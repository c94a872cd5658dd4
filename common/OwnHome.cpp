#include "common/OwnHome.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<QString>& passwordHomeStandIn()
{
    static std::optional<QString> home;
    return home;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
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
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the group `gid` is the running user's alone: the user is in it (as primary
// group or member) and no other user is, neither as a listed member nor as a user
// whose primary group it is (those are never listed, as with a group "users" shared by
// everyone). Only then may a umask of 002 leave the user's folders writable by it.
// Asked for every folder of a walk: the answer is kept for the run, per user and group.
bool groupOfTheUserAlone(gid_t gid)
{
    static std::mutex guard;
    static std::map<std::pair<uid_t, gid_t>, bool> known;
    const uid_t self = ::geteuid();
    const std::lock_guard lock(guard);
    if (const auto found = known.find({self, gid}); found != known.end())
        return found->second;
    bool alone = false;
    struct passwd user {};
    struct passwd* foundUser = nullptr;
    char userBuffer[4096];
    if (::getpwuid_r(self, &user, userBuffer, sizeof userBuffer, &foundUser) == 0 && foundUser) {
        const std::string name = foundUser->pw_name ? foundUser->pw_name : "";
        bool member = foundUser->pw_gid == gid;
        struct group entry {};
        struct group* found = nullptr;
        std::vector<char> buffer(65536);
        if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
            alone = true;
            for (char** listed = found->gr_mem; listed && *listed; ++listed) {
                if (name == *listed)
                    member = true;
                else
                    alone = false;
            }
        }
        // Users whose primary group it is: only the password database tells them.
        if (alone) {
            ::setpwent();
            struct passwd other {};
            struct passwd* next = nullptr;
            std::vector<char> otherBuffer(16384);
            while (::getpwent_r(&other, otherBuffer.data(), otherBuffer.size(), &next) == 0 && next) {
                if (next->pw_gid == gid && next->pw_uid != self) {
                    alone = false;
                    break;
                }
            }
            ::endpwent();
        }
        alone = alone && member;
    }
    known[{self, gid}] = alone;
    return alone;
}

} // namespace

QString OwnHome::whyOthersCanChange(const QString& folder, const struct stat& st, bool newEntries, QString* owner)
{
    if (belongsToAnother(st.st_uid)) {
        const QString name = userName(st.st_uid);
        if (owner)
            *owner = name;
        return QStringLiteral("%1 belongs to another user (%2)").arg(native(folder), name);
    }
    const bool others = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) && !groupOfTheUserAlone(st.st_gid));
    if (others && (newEntries || !(st.st_mode & S_ISVTX)))
        return QStringLiteral("%1 can be changed by other users").arg(native(folder));
    return {};
}

QString OwnHome::notAbsoluteText(const QString& path)
{
    return QStringLiteral("%1 is not a full path").arg(native(path));
}

namespace {

// Whether `folder` lies strictly above `home` (both absolute, without links).
bool above(const QString& folder, const QString& home)
{
    if (home.isEmpty())
        return false;
    return folder == QStringLiteral("/") || home.startsWith(folder + u'/');
}

QString joined(const QString& folder, const QString& name)
{
    return (folder == QStringLiteral("/") ? QString() : folder) + u'/' + name;
}

Walk walk(const QString& path)
{
    Walk out;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        out.whyNot = OwnHome::notAbsoluteText(path);
        return out;
    }
    QString ownHome;
    if (const QString home = OwnHome::passwordHome(); !home.isEmpty()) {
        if (char* real = ::realpath(encoded(home).constData(), nullptr)) {
            ownHome = QFile::decodeName(real);
            ::free(real);
        }
    }
    QStringList pending = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");
    struct stat folder {};
    if (::lstat("/", &folder) != 0) {
        out.whyNot = QStringLiteral("/ cannot be used (%1)").arg(systemError(errno));
        return out;
    }
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == u'.')
            continue;
        if (name == QStringLiteral("..")) {
            // The folder above one reached without links is the one on its way.
            resolved = QFileInfo(resolved).path();
            if (::lstat(encoded(resolved).constData(), &folder) != 0) {
                out.whyNot = QStringLiteral("%1 cannot be used (%2)").arg(native(resolved), systemError(errno));
                return out;
            }
            continue;
        }
        const QString at = joined(resolved, name);
        struct stat st {};
        if (::lstat(encoded(at).constData(), &st) != 0) {
            if (errno != ENOENT) {
                out.whyNot = QStringLiteral("%1 cannot be used (%2)").arg(native(at), systemError(errno));
                return out;
            }
            // What is made here later must land where it was meant to: nobody else may
            // make or turn a thing in the folder it goes into.
            out.whyNot = OwnHome::whyOthersCanChange(resolved, folder, true, &out.owner);
            if (!out.whyNot.isEmpty())
                return out;
            // Only names to be made: a way back up from a folder that is not there yet
            // would lead somewhere unchecked.
            if (pending.contains(QStringLiteral(".."))) {
                out.whyNot = QStringLiteral("%1 cannot be used (%2)").arg(native(at), systemError(ENOENT));
                return out;
            }
            pending.prepend(name);
            out.path = QDir::cleanPath(joined(resolved, pending.join(u'/')));
            return out;
        }
        if (S_ISLNK(st.st_mode)) {
            if (belongsToAnother(st.st_uid)) {
                out.owner = OwnHome::userName(st.st_uid);
                out.whyNot = QStringLiteral("%1 is a link of another user (%2)").arg(native(at), out.owner);
                return out;
            }
            QByteArray target(qsizetype(PATH_MAX) + 1, Qt::Uninitialized);
            const ssize_t length = ::readlink(encoded(at).constData(), target.data(), size_t(target.size()));
            if (++links > 40 || length <= 0 || length >= target.size()) {
                out.whyNot = QStringLiteral("%1 cannot be used (%2)")
                                 .arg(native(at), systemError(length < 0 ? errno : ELOOP));
                return out;
            }
            const QString to = QFile::decodeName(target.left(length));
            pending = to.split(u'/', Qt::SkipEmptyParts) + pending;
            if (to.startsWith(u'/')) {
                resolved = QStringLiteral("/");
                ::lstat("/", &folder);
            }
            continue;
        }
        const bool last = pending.isEmpty();
        if (!S_ISDIR(st.st_mode)) {
            if (!last) {
                out.whyNot = QStringLiteral("%1 is not a folder").arg(native(at));
                return out;
            }
            if (belongsToAnother(st.st_uid)) {
                out.owner = OwnHome::userName(st.st_uid);
                out.whyNot = QStringLiteral("%1 belongs to another user (%2)").arg(native(at), out.owner);
                return out;
            }
        } else if (last || !above(at, ownHome)) {
            out.whyNot = OwnHome::whyOthersCanChange(at, st, false, &out.owner);
            if (!out.whyNot.isEmpty())
                return out;
        }
        resolved = at;
        folder = st;
    }
    out.path = resolved;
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
        why = done.owner.isEmpty() ? done.whyNot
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
    if (!done.owner.isEmpty())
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
