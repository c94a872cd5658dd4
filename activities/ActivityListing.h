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
// in name order) and checks its services. Messages go through the questions interface.
Result listActivities(const QString& routePath, ActivityTable& table);

} // namespace ActivityListing
