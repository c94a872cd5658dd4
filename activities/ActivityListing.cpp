/*
 * Lists a route's activities and then checks its service files. For each `.act` file in the
 * ACTIVITIES folder, the first line holding `NAME` is read and its name stored in the result and
 * in the table. Each `.srv` file is then scanned for `NAME` or `TRAIN_CONFIG` lines that lack a
 * "(" followed later by a ")". Any unreadable folder or file, or any bad line, shows a critical
 * message and returns at once with `complete` false.
 */
#include "activities/ActivityListing.h"

#include "activities/RouteText.h"
#include "common/MstsPath.h"
#include "common/Questions.h"

namespace ActivityListing {

QString fileMessage(const QString& fileName)
{
    return QStringLiteral("The file ") + fileName + QStringLiteral(" does not exist or cannot be read from!");
}

namespace {

QString errorMessage(const QString& fileName)
{
    return QStringLiteral("There has been an error with the file ") + fileName;
}

bool hasBothParentheses(const QString& line)
{
    const qsizetype a = line.indexOf(u'(');
    // True only when some ")" follows the first "(": `Name ( x` fails, and so does `) Name (`.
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
    // For example, `Name ( "Coal Run" )` gives `"Coal Run"`, then ` Coal Run `, then `Coal Run`.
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

QString folderMessage(const QString& folderName, const QString& routeName)
{
    if (routeName.isEmpty())
        return QStringLiteral("The folder \"%1\" does not exist or cannot be read from!").arg(folderName);
    return QStringLiteral("The folder \"%1\" of the route \"%2\" does not exist or cannot be read from!")
        .arg(folderName, routeName);
}

QString unreadableMessage(const QString& folder, const QString& folderName, const QString& fileName)
{
    // The folder's own message only when the folder is what is missing.
    return RouteText::listable(folder) ? fileMessage(fileName) : folderMessage(folderName, QString());
}

Result listActivities(const QString& routePath, ActivityTable& table, const QString& routeName)
{
    Result result;
    const QString activities = activitiesFolder(routePath);
    if (!RouteText::listable(activities)) {
        showMessage(folderMessage(QStringLiteral("ACTIVITIES"), routeName), MessageIcon::Critical);
        return result;
    }
    const QStringList files = RouteText::filesMatching(activities, QStringLiteral("*.act"));
    // This counts every `.act` file, including those later skipped for lacking a name line.
    result.filesListed = int(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        // The name stands near the top: the rest of the file is not read.
        std::optional<QString> nameLine;
        const bool read = RouteText::firstLineHolding(MstsPath::join(activities, file), QLatin1String("NAME"), nameLine);
        if (!read) {
            showMessage(fileMessage(file), MessageIcon::Critical);
            return result;
        }
        // A file without a name line is skipped, but its index `i` is still used up. `table.set`
        // is not called for it, so table indices follow file positions rather than the positions
        // in `activityNames`.
        if (!nameLine)
            continue;
        const std::optional<QString> name = activityNameOf(*nameLine);
        if (!name) {
            // A name line with bad parentheses stops the whole listing.
            showMessage(errorMessage(file), MessageIcon::Critical);
            return result;
        }
        result.activityNames.append(*name);
        result.activityFiles.append(file);
        table.set(i, ActivityRecord{file, *name});
    }

    const QString services = servicesFolder(routePath);
    if (!RouteText::listable(services)) {
        showMessage(folderMessage(QStringLiteral("SERVICES"), routeName), MessageIcon::Critical);
        return result;
    }
    for (const QString& file : RouteText::filesMatching(services, QStringLiteral("*.srv"))) {
        bool wrong = false;
        const bool read = RouteText::forEachLine(MstsPath::join(services, file), [&wrong](const QString& line) {
            if ((line.contains(QLatin1String("NAME"), Qt::CaseInsensitive)
                 || line.contains(QLatin1String("TRAIN_CONFIG"), Qt::CaseInsensitive))
                && !hasBothParentheses(line))
                wrong = true;
            // Returning false after the first bad line stops reading that file.
            return !wrong;
        });
        if (!read) {
            showMessage(fileMessage(file), MessageIcon::Critical);
            return result;
        }
        if (wrong) {
            showMessage(errorMessage(file), MessageIcon::Critical);
            return result;
        }
    }
    // `complete` is set only after both the activity pass and the service check finish.
    result.complete = true;
    return result;
}

} // namespace ActivityListing
