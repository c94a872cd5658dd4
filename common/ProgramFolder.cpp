#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
        QDir().mkpath(home);
        return QDir::cleanPath(QDir(home).absolutePath());
    }
    if (!exeDir.isEmpty()) {
        const QFileInfo info(exeDir);
        if (info.isDir() && info.isWritable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    QDir().mkpath(appData);
    return QDir::cleanPath(appData);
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
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return programFolderFor(qEnvironmentVariable("VANTOREL_HOME"), exeDir, data + u'/' + appName);
}

QString reportsFolder()
{
    return programFolder() + QStringLiteral("/Reports");
}

bool ensureReportsFolder()
{
    return QDir().mkpath(reportsFolder());
}

QString programTitle()
{
    return titleStore();
}

void setProgramTitle(const QString& title)
{
    titleStore() = title;
}
