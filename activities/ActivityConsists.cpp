/*
 * Builds the consist listing of one activity: `listConsists` reads every table entry whose
 * activity name matches, and in each `.act` file it counts `WAGONSLIST` lines and hands every
 * player or traffic service line to `resolveService`. `resolveService` opens that service's `.srv`
 * file in the route's SERVICES folder and looks for its `TRAIN_CONFIG` lines. Each consist name
 * found there is either recorded in `missing` or listed with the display name read from its `.con`
 * file. A `Step` value carries back whether the whole listing must end. `complete` is set only
 * when every matching entry was read to its end.
 */
#include "activities/ActivityConsists.h"

#include "activities/ActivityListing.h"
#include "activities/RouteText.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"

#include <QFileInfo>

namespace ActivityConsists {

namespace {


// The values after a service's or a consist's "(" part and end at blanks and tabs
// alike, as MSTS reads them; inside quotes a tab is the name's own.
QString afterFirstParenthesis(const QString& line)
{
    const qsizetype p = line.indexOf(u'(');
    // With no "(" the whole line is used; for `Service_Definition ( Coal 0 )` the result is `Coal
    // 0 )`.
    return trimBlanksAndTabs(p < 0 ? line : line.mid(p + 1));
}

QString upToFirstSpace(const QString& r)
{
    const qsizetype space = indexOfBlankOrTab(r);
    // With no blank or tab the whole remainder is returned, so `Coal)` stays `Coal)`.
    return space < 0 ? r : trimBlanksAndTabs(r.left(space));
}

std::optional<QString> trainConfigValue(const QString& line)
{
    const qsizetype a = line.indexOf(u'(');
    const qsizetype b = line.lastIndexOf(u')');
    // `b < a` also covers a missing ")" (`lastIndexOf` gives -1); the value is everything between
    // the first "(" and the last ")".
    if (a < 0 || b < a)
        return std::nullopt;
    return trimBlanksAndTabs(line.mid(a + 1, b - a - 1));
}

// `Next`: the service had no listed consist; `Stop`: one consist was listed; `End`: the listing
// must end. `listConsists` treats `Next` and `Stop` alike.
enum class Step { Next, Stop, End };

} // namespace

QString playerServiceName(const QString& line)
{
    const QString r = afterFirstParenthesis(line);
    if (r.startsWith(u'"')) {
        QString s = r.mid(1);
        // Only a quote that ends the whole remainder is chopped, so any text after an inner
        // closing quote stays part of the name.
        if (s.endsWith(u'"'))
            s.chop(1);
        return s;
    }
    return upToFirstSpace(r);
}

QString trafficServiceName(const QString& line)
{
    const QString r = afterFirstParenthesis(line);
    if (r.startsWith(u'"')) {
        const qsizetype close = r.indexOf(u'"', 1);
        // An opening quote that is never closed: the rest of the line, as the player
        // rule would take it.
        return close < 0 ? r.mid(1) : r.mid(1, close - 1);
    }
    return upToFirstSpace(r);
}

std::optional<QString> playerConsistName(const QString& trainConfigLine)
{
    std::optional<QString> v = trainConfigValue(trainConfigLine);
    if (!v)
        return v;
    // The leading and trailing quotes are removed independently: `"Loco A` gives `Loco A`.
    if (v->startsWith(u'"'))
        v->remove(0, 1);
    if (v->endsWith(u'"'))
        v->chop(1);
    return v;
}

std::optional<QString> trafficConsistName(const QString& trainConfigLine)
{
    std::optional<QString> v = trainConfigValue(trainConfigLine);
    if (!v)
        return v;
    const qsizetype first = v->indexOf(u'"');
    if (first < 0)
        return v;
    const qsizetype last = v->lastIndexOf(u'"');
    // One quote alone: what follows it.
    return last == first ? v->mid(first + 1) : v->mid(first + 1, last - first - 1);
}

QString consistLineText(const QString& prefix, const QString& displayName, const QString& consistName)
{
    QString text = prefix;
    if (!displayName.isEmpty())
        text += displayName + QStringLiteral("  ");
    // For example, "Freight" and "C1" give `[PLAYER]  Freight  [C1.con]`, and an empty display
    // name gives `[PLAYER]  [C1.con]`.
    return text + u'[' + consistName + QStringLiteral(".con]");
}

QString deletableConsistPath(const ConsistLine& line, const QString& consistsFolder)
{
    if (line.path.isEmpty() || consistsFolder.isEmpty())
        return {};
    const QFileInfo file(line.path);
    const QString name = file.fileName();
    if (!RouteText::isPlainName(name) || !name.endsWith(QLatin1String(".con"), Qt::CaseInsensitive))
        return {};
    // A link is judged by itself: the trash takes the link, never what it points to.
    if (file.isSymLink() ? file.isDir() : !file.isFile())
        return {};
    // `canonicalFilePath` is empty for a folder that does not exist. Comparing canonical forms
    // lets relative or linked spellings of the same folder match, but rejects files in subfolders.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || folder != QFileInfo(consistsFolder).canonicalFilePath())
        return {};
    return line.path;
}

QString missingConsistName(const QString& missLine)
{
    // `qMin` keeps short lines in range: "ab" becomes empty.
    return missLine.chopped(qMin<qsizetype>(4, missLine.size()));
}

namespace {

// Reads the service S with its prefix into the listing. End: the listing ends.
Step resolveService(const QString& serviceName, bool player, const QString& services,
                    const QString& consistsFolder, Listing& listing)
{
    const QString fileName = serviceName + QStringLiteral(".srv");
    const QString path = RouteText::findFile(services, fileName);
    Step step = Step::Next;
    const bool read = RouteText::forEachLine(path, [&](const QString& line) {
        // Lines without `TRAIN_CONFIG` are passed over; returning true keeps reading the service
        // file.
        if (!line.contains(QLatin1String("TRAIN_CONFIG"), Qt::CaseInsensitive))
            return true;
        const std::optional<QString> c = player ? playerConsistName(line) : trafficConsistName(line);
        if (!c) {
            step = Step::End;
            return false;
        }
        const QString consistFile = *c + QStringLiteral(".con");
        const QString conPath = RouteText::findFile(consistsFolder, consistFile);
        // A missing consist is recorded and reading goes on, so later `TRAIN_CONFIG` lines of the
        // same service are still examined.
        if (conPath.isEmpty()) {
            listing.missing.append(consistFile);
            return true;
        }
        QString displayName;
        // A consist that is there but cannot be read is listed without a name; only
        // its top is read, down to its name line.
        RouteText::forEachLine(conPath, [&](const QString& conLine) {
            if (!conLine.contains(QLatin1String("NAME"), Qt::CaseInsensitive))
                return true;
            std::optional<QString> n = trainConfigValue(conLine);
            // A name line without usable parentheses ends the whole listing, not just this
            // consist.
            if (!n) {
                step = Step::End;
                return false;
            }
            n->replace(u'"', u' ');
            displayName = RouteText::trimSpaces(*n);
            return false;
        });
        // Carries the inner `End` out of the service walk.
        if (step == Step::End)
            return false;
        listing.consists.append(
            {consistLineText(player ? kPlayerPrefix : kTrafficPrefix, displayName, *c), consistFile, conPath});
        // Once one consist is listed, the service's remaining lines are not read.
        step = Step::Stop;
        return false;
    });
    // An unreadable service file shows its message and ends the listing.
    if (!read) {
        showMessage(ActivityListing::unreadableMessage(services, QStringLiteral("SERVICES"), fileName),
                    MessageIcon::Critical);
        return Step::End;
    }
    return step;
}

} // namespace

Listing listConsists(const QString& activityName, const ActivityTable& table, int lastEntry,
                     const QString& routePath, const QString& consistsFolder)
{
    Listing listing;
    const QString activities = ActivityListing::activitiesFolder(routePath);
    const QString services = ActivityListing::servicesFolder(routePath);
    // `lastEntry` is clamped to `kLast`, so the loop never reads past the table.
    const int last = qMin(lastEntry, ActivityTable::kLast);
    for (int i = 0; i <= last; ++i) {
        // Every entry with the same activity name is read in turn, and all of them add to one
        // listing.
        const ActivityRecord& entry = table.at(i);
        if (entry.activityName != activityName)
            continue;
        bool ended = false;
        const bool read = RouteText::forEachLine(RouteText::findFile(activities, entry.actFile), [&](const QString& line) {
            // `looseCount` grows once per line holding `WAGONSLIST`, across all matching files.
            if (line.contains(QLatin1String("WAGONSLIST"), Qt::CaseInsensitive))
                listing.looseCount += 1;
            if (line.contains(QLatin1String("PLAYER_SERVICE_DEFINITION"), Qt::CaseInsensitive)
                && resolveService(playerServiceName(line), true, services, consistsFolder, listing) == Step::End) {
                ended = true;
                return false;
            }
            // The leading tab keeps `PLAYER_SERVICE_DEFINITION` from matching here, because in
            // that word the text `SERVICE_DEFINITION` follows "_" rather than a tab.
            if (line.contains(QLatin1String("\tSERVICE_DEFINITION"), Qt::CaseInsensitive)
                && resolveService(trafficServiceName(line), false, services, consistsFolder, listing) == Step::End) {
                ended = true;
                return false;
            }
            return true;
        });
        if (!read) {
            showMessage(ActivityListing::unreadableMessage(activities, QStringLiteral("ACTIVITIES"), entry.actFile),
                        MessageIcon::Critical);
            // An unreadable activity file returns the listing gathered so far with `complete`
            // still false.
            return listing;
        }
        if (ended)
            return listing;
    }
    listing.complete = true;
    return listing;
}

} // namespace ActivityConsists
