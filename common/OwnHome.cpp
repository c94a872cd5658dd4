#include "common/OwnHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <cstring>
#include <pwd.h>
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

QString parentOf(const QString& path)
{
    const QString parent = QFileInfo(path).absolutePath();
    return parent.isEmpty() ? QStringLiteral("/") : parent;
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

QString OwnHome::otherOwner(const QString& path)
{
    if (path.isEmpty())
        return {};
    // What is made at a path that does not exist yet goes into the nearest folder
    // that does; links are followed to where things would really land.
    QString existing = absoluteClean(path);
    struct stat st {};
    while (::stat(encoded(existing).constData(), &st) != 0) {
        if (existing == QStringLiteral("/"))
            return {};
        existing = parentOf(existing);
    }
    QString at = QFileInfo(existing).canonicalFilePath();
    if (at.isEmpty())
        at = existing;
    const QString home = passwordHome();
    const QString ownHome = home.isEmpty() ? QString() : QFileInfo(home).canonicalFilePath();
    for (;;) {
        if (::stat(encoded(at).constData(), &st) == 0 && belongsToAnother(st.st_uid))
            return OwnHome::userName(st.st_uid);
        // Above the user's own home lie the system's folders, however they are owned.
        if (at == ownHome || at == QStringLiteral("/"))
            return {};
        at = parentOf(at);
    }
}

bool OwnHome::isOwn(const QString& path)
{
    return otherOwner(path).isEmpty();
}

OwnHome::Place OwnHome::ownFolder(const QString& wanted, const QString& belowHome)
{
    QString why;
    if (!wanted.isEmpty()) {
        const QString owner = otherOwner(wanted);
        if (owner.isEmpty())
            return {absoluteClean(wanted), {}};
        why = QStringLiteral("%1 belongs to another user (%2)").arg(native(wanted), owner);
    }
    const auto none = [&why](const QString& also) { return Place{{}, why.isEmpty() ? also : why + QStringLiteral(", and ") + also}; };
    const QString home = passwordHome();
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return none(QStringLiteral("the user database gives you no home folder of your own"));
    if (!QFileInfo(home).isDir())
        return none(QStringLiteral("your own home folder %1 does not exist").arg(native(home)));
    const QString folder = QDir::cleanPath(home + u'/' + belowHome);
    if (const QString owner = otherOwner(folder); !owner.isEmpty())
        return none(QStringLiteral("%1 in your own home folder belongs to another user (%2)").arg(native(folder), owner));
    return {folder, {}};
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
