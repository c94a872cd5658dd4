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

QString programFolder()
{
    const QString fromEnv = qEnvironmentVariable("VANTOREL_HOME");
    if (!fromEnv.trimmed().isEmpty()) {
        QDir().mkpath(fromEnv);
        return QDir(fromEnv).absolutePath();
    }
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable())
            return exeDir;
    }
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.vantorel");
    QDir().mkpath(data);
    return data;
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
