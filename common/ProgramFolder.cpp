#include "common/ProgramFolder.h"

#include "common/CheckedFolder.h"
#include "common/OwnHome.h"
#include "common/ScratchFolder.h"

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

namespace {

struct ProgramPlace {
    QString folder;
    QString notice; // why it is the fallback, for the user; empty when it is not
};

QString noOwnFolderText(const QString& why, const QString& fallback)
{
    return QStringLiteral("There is no folder of your own to keep %1's reports and files in: %2. "
                          "They are kept in %3 instead, which may not last.")
        .arg(programTitle(), why, QDir::toNativeSeparators(fallback));
}

// The one fallback where the user has no data folder of their own: the place this
// program keeps its scratch files in, which is the user's alone (the per-user place,
// else this run's own folder in the temporary folder), named after the program.
ProgramPlace fallbackPlace(const QString& why, const QString& appName)
{
    const QString base = ScratchFolder::privateBase();
    QString folder;
    if (!base.isEmpty()) {
        const CheckedFolder made = CheckedFolder::open(base + u'/' + appName, CheckedFolder::Owners::OwnOnly, true);
        if (made.isOpen())
            folder = made.path();
    }
    if (folder.isEmpty())
        folder = ScratchFolder::forThisRun().path();
    return {folder, noOwnFolderText(why, folder)};
}

ProgramPlace choosePlace(const QString& home, const QString& exeDir, const QString& appData, const QString& whyNoData)
{
    if (!home.trimmed().isEmpty()) {
        makeOwnFolder(home);
        return {QDir::cleanPath(QDir(home).absolutePath()), {}};
    }
    // The executable's folder only when it can be written and is the user's own by the
    // one rule for the user's places: a build that another user owns, or could change
    // (a home shared with a group of other users), or that lies in such a folder, is
    // passed over, since others could read or replace what is kept there.
    if (!exeDir.isEmpty()) {
        const QFileInfo info(exeDir);
        if (info.isDir() && info.isWritable()) {
            const OwnHome::Place own = OwnHome::checked(QDir::cleanPath(info.absoluteFilePath()));
            if (own.whyNot.isEmpty())
                return {own.folder, {}}; // without links, each part checked
        }
    }
    // Made through the folders as they are checked: every link on the way is then the
    // user's own (or the super-user's), so nobody else can turn it afterwards.
    QString why = whyNoData;
    if (!appData.isEmpty()) {
        const QString clean = QDir::cleanPath(QDir(appData).absolutePath());
        const CheckedFolder data = CheckedFolder::open(clean, CheckedFolder::Owners::OwnOnly, true);
        if (data.isOpen())
            return {data.path(), {}}; // later uses go by the way that was checked, without links
        why = data.whyNot();
    }
    QString appName = QFileInfo(QDir::cleanPath(appData)).fileName();
    if (appName.isEmpty())
        appName = QCoreApplication::applicationName();
    if (appName.isEmpty())
        appName = QStringLiteral("Vantorel");
    return fallbackPlace(why.isEmpty() ? QStringLiteral("no data folder of yours is known") : why, appName);
}

ProgramPlace programPlace()
{
    QString exeDir;
    if (QCoreApplication::instance())
        exeDir = QCoreApplication::applicationDirPath();
    // Named explicitly: without an application object the standard location has no
    // program name in it.
    QString appName = QCoreApplication::applicationName();
    if (appName.isEmpty())
        appName = QStringLiteral("Vantorel");
    // Never in another user's home (a start with "sudo -E") nor in one others can
    // change: the running user's own data folder (OwnHome's rule), else the fallback.
    const OwnHome::Place data = OwnHome::dataHome();
    return choosePlace(qEnvironmentVariable("VANTOREL_HOME"), exeDir,
                       data.folder.isEmpty() ? QString() : data.folder + u'/' + appName, data.whyNot);
}

} // namespace

QString programFolderFor(const QString& home, const QString& exeDir, const QString& appData)
{
    return choosePlace(home, exeDir, appData, {}).folder;
}

QString programFolder()
{
    return programPlace().folder;
}

QString programFolderNotice()
{
    return programPlace().notice;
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
