#include "activities/ActivityListing.h"

#include "activities/RouteText.h"
#include "common/MstsPath.h"
#include "common/Questions.h"

namespace ActivityListing {

namespace {

QString fileMessage(const QString& fileName)
{
    return QStringLiteral("The file ") + fileName + QStringLiteral(" does not exist or cannot be read from!");
}

QString errorMessage(const QString& fileName)
{
    return QStringLiteral("There has been an error with the file ") + fileName;
}

bool hasBothParentheses(const QString& line)
{
    const qsizetype a = line.indexOf(u'(');
    return a >= 0 && line.lastIndexOf(u')') > a;
}

} // namespace

std::optional<QString> activityNameOf(const QString& nameLine)
{
    const qsizetype a = nameLine.indexOf(u'(');
    const qsizetype b = nameLine.lastIndexOf(u')');
    if (a < 0 || b < a)
        return std::nullopt;
    QString name = RouteText::trimSpaces(nameLine.mid(a + 1, b - a - 1));
    name.replace(u'"', u' ');
    return RouteText::trimSpaces(name);
}

QString activitiesFolder(const QString& routePath)
{
    return RouteText::findFolder(routePath, QStringLiteral("ACTIVITIES"));
}

QString servicesFolder(const QString& routePath)
{
    return RouteText::findFolder(routePath, QStringLiteral("SERVICES"));
}

Result listActivities(const QString& routePath, ActivityTable& table)
{
    Result result;
    const QString activities = activitiesFolder(routePath);
    if (!RouteText::listable(activities)) {
        showMessage(QStringLiteral("The folder \"ACTIVITIES\" does not exist or cannot be read from!"),
                    MessageIcon::Critical);
        return result;
    }
    const QStringList files = RouteText::filesMatching(activities, QStringLiteral("*.act"));
    result.filesListed = int(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        const std::optional<QStringList> lines = RouteText::readLines(MstsPath::join(activities, file));
        if (!lines) {
            showMessage(fileMessage(file), MessageIcon::Critical);
            return result;
        }
        const QString* nameLine = nullptr;
        for (const QString& line : *lines)
            if (line.toUpper().contains(QLatin1String("NAME"))) {
                nameLine = &line;
                break;
            }
        if (!nameLine)
            continue;
        const std::optional<QString> name = activityNameOf(*nameLine);
        if (!name) {
            showMessage(errorMessage(file), MessageIcon::Critical);
            return result;
        }
        result.activityNames.append(*name);
        result.activityFiles.append(file);
        table.set(i, ActivityRecord{file, *name});
    }

    const QString services = servicesFolder(routePath);
    if (!RouteText::listable(services)) {
        showMessage(QStringLiteral("The folder \"SERVICES\" does not exist or cannot be read from!"),
                    MessageIcon::Critical);
        return result;
    }
    for (const QString& file : RouteText::filesMatching(services, QStringLiteral("*.srv"))) {
        const std::optional<QStringList> lines = RouteText::readLines(MstsPath::join(services, file));
        if (!lines) {
            showMessage(fileMessage(file), MessageIcon::Critical);
            return result;
        }
        for (const QString& line : *lines) {
            const QString upper = line.toUpper();
            if ((upper.contains(QLatin1String("NAME")) || upper.contains(QLatin1String("TRAIN_CONFIG")))
                && !hasBothParentheses(line)) {
                showMessage(errorMessage(file), MessageIcon::Critical);
                return result;
            }
        }
    }
    result.complete = true;
    return result;
}

} // namespace ActivityListing
