#pragma once

#include "activities/RouteTables.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a click on a route of the activity browser lists: the route's activities into
// activityTable, then a syntax check of the route's service files.
namespace ActivityListing {

struct Result {
    QStringList activityNames; // listAct's lines, in file order
    QStringList activityFiles; // the .act file each line was read from (same order)
    int filesListed = 0;       // .act files of the route: the entries written from index 0
    bool complete = false;     // every step ran: the browser then counts the lines
};

// The activity's name rule on its name line: between the first "(" and the last ")",
// spaces trimmed, every double quote made a space, spaces trimmed again. nullopt when
// a parenthesis is missing or the last ")" stands before the first "(".
std::optional<QString> activityNameOf(const QString& nameLine);

// The ACTIVITIES and SERVICES folders of a route (any letter case); empty when absent.
QString activitiesFolder(const QString& routePath);
QString servicesFolder(const QString& routePath);

// Lists the activities of the route at routePath into table (entry i = i-th .act file
// in name order) and checks its services. Messages go through the questions interface;
// a missing folder's message names the route when routeName is given.
Result listActivities(const QString& routePath, ActivityTable& table, const QString& routeName = QString());

// "The folder "<folderName>" does not exist or cannot be read from!", with
// " of the route "<routeName>"" after the folder's name when a route is named.
QString folderMessage(const QString& folderName, const QString& routeName);
// "The file <fileName> does not exist or cannot be read from!"
QString fileMessage(const QString& fileName);
// What to say when fileName in folder cannot be read: the file's message when the
// folder is there, the folder's (folderName) when it is not.
QString unreadableMessage(const QString& folder, const QString& folderName, const QString& fileName);

} // namespace ActivityListing
