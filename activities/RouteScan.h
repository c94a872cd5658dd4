#pragma once

#include "activities/RouteTables.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

// The route scan: every sub-folder of the installation's ROUTES folder whose first
// .trk file names a route gives one list line and one routeTable entry. The three
// windows that pick a route run it with small differences, named by variant.
namespace RouteScan {

enum class Variant {
    Browser,          // frmAct's load: entries by list line
    DependencyWindow, // getRoutes (frmDep1): entries by folder position, goes on after errors
    LooseEditor,      // readRoutes (frmLoose): as getRoutes
};

struct Result {
    bool routesListed = false; // false: the ROUTES folder could not be listed (message shown)
    bool complete = false;     // the scan went through every folder
    QStringList routeNames;    // the list lines, in scan order (the combo boxes sort them)
    QList<RouteRecord> routes; // the route of each list line, as this scan found it
};

// The ROUTES folder of an installation (any letter case); empty when there is none.
QString routesFolder(const QString& mstsPath);

// The first step alone: true when the ROUTES folder can be listed; otherwise shows
// "The folder "ROUTES" does not exist or cannot be read from!" and returns false.
bool checkRoutesFolder(const QString& mstsPath);

// The whole scan, writing table. Messages go through the questions interface.
Result scan(const QString& mstsPath, Variant variant, RouteTable& table);

// The route file's name rule on the text of its name line: between the first "(" and
// the first ")" after it, spaces trimmed, then one leading and one trailing double
// quote removed. nullopt when either parenthesis is missing.
std::optional<QString> routeNameOf(const QString& nameLine);

// The index of the first entry among 0..lastIndex whose routeName equals name exactly;
// -1 when none does.
int findRouteByName(const RouteTable& table, const QString& name, int lastIndex = RouteTable::kLast);
// The same over the routes one scan listed: the index of the first of that name, or -1.
int findRouteByName(const QList<RouteRecord>& routes, const QString& name);

} // namespace RouteScan

// getRoutes and readRoutes as the dependency window and the loose-consist editor call
// them: the program-wide routeTable is written, the names (unsorted) are returned for
// the window's sorted combo box.
QStringList getRoutes(const QString& mstsPath, RouteTable& table = routeTable());
QStringList readRoutes(const QString& mstsPath, RouteTable& table = routeTable());
