#include "common/ProgramFolder.h"

#include "common/CheckedFolder.h"
#include "common/OwnHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString& titleStore()
{
    static QString title = QStringLiteral("Vantorel");
    return title;
}
} // namespace

QString programFolderFor(const QString& home, const QString& exeDir, const QString& appData)
{
    if (!home.trimmed().isEmpty()) {
        makeOwnFolder(home);
        return QDir::cleanPath(QDir(home).absolutePath());
    }
    // A program folder that is another user's (a build in that user's home, started
    // with "sudo -E") is not this run's own even where it can be written: what this
    // run made there would lock its owner out of it.
    if (!exeDir.isEmpty()) {
        const QFileInfo info(exeDir);
        if (info.isDir() && info.isWritable()) {
            const OwnHome::Place own = OwnHome::checked(QDir::cleanPath(info.absoluteFilePath()));
            if (own.whyNot.isEmpty())
                return own.folder; // without links, each part checked
        }
    }
    // Made through the folders as they are checked: every link on the way is then the
    // user's own (or the super-user's), so nobody else can turn it afterwards. When a
    // folder or link on the way has become another user's since the data folder was
    // chosen, the one in the home of the user database is taken, as for any data
    // folder that is not the user's own, and named without links.
    const QString clean = QDir::cleanPath(QDir(appData).absolutePath());
    const CheckedFolder data = CheckedFolder::open(clean, CheckedFolder::Owners::OwnOnly, true);
    if (data.isOpen())
        return data.path(); // later uses go by the way that was checked, without links
    if (data.anotherUsersOnTheWay()) {
        const QString own = OwnHome::passwordHome();
        const CheckedFolder inOwnHome =
            QDir::isAbsolutePath(own) ? CheckedFolder::open(own + QStringLiteral("/.local/share/") + QFileInfo(clean).fileName(),
                                                            CheckedFolder::Owners::OwnOnly, true)
                                      : CheckedFolder();
        if (inOwnHome.isOpen())
            return inOwnHome.path();
    }
    return clean;
}

QString programFolder()
{
    QString exeDir;
    if (QCoreApplication::instance())
        exeDir = QCoreApplication::applicationDirPath();
    // Named explicitly: without an application object the standard location has no
    // program name in it.
    QString appName = QCoreApplication::applicationName();
    if (appName.isEmpty())
        appName = QStringLiteral("Vantorel");
    // Never in another user's home (a start with "sudo -E"): the running user's own
    // data folder, else, where there is none, the program's own folder even when it
    // cannot be written, so that failures are told rather than files made elsewhere.
    const QString data = OwnHome::dataHome().folder;
    if (data.isEmpty() && !exeDir.isEmpty())
        return programFolderFor(qEnvironmentVariable("VANTOREL_HOME"), exeDir, exeDir);
    return programFolderFor(qEnvironmentVariable("VANTOREL_HOME"), exeDir,
                            (data.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : data)
                                + u'/' + appName);
}

QString reportsFolder()
{
    return programFolder() + QStringLiteral("/Reports");
}

bool ensureReportsFolder()
{
    return makeOwnFolder(reportsFolder());
}

bool makeOwnFolder(const QString& path, QString* error)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makeOwnFolder(parent, error))
        return false;
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), 0700) != 0) {
        const int cause = errno;
        if (cause == EEXIST && QFileInfo(clean).isDir())
            return true;
        if (error)
            *error = cause == EEXIST
                ? QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(clean))
                : QStringLiteral("the folder %1 could not be made (%2)")
                      .arg(QDir::toNativeSeparators(clean), QString::fromLocal8Bit(std::strerror(cause)));
        return false;
    }
    // The umask may have taken bits, even the user's own: set exactly, through the
    // folder itself.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool set = fd >= 0 && ::fchmod(fd, 0700) == 0;
    if (!set && error)
        *error = QStringLiteral("the folder %1 could not be made for you alone (%2)")
                     .arg(QDir::toNativeSeparators(clean), QString::fromLocal8Bit(std::strerror(errno)));
    if (fd >= 0)
        ::close(fd);
    return set;
}

QString programTitle()
{
    return titleStore();
}

void setProgramTitle(const QString& title)
{
    titleStore() = title;
}
