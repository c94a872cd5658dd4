/*
 * Keeps the program-wide route and activity tables as function-local statics and resets both.
 */
#include "activities/RouteTables.h"

RouteTable& routeTable()
{
    static RouteTable table;
    return table;
}

ActivityTable& activityTable()
{
    static ActivityTable table;
    return table;
}

void releaseRouteAndActivityTables()
{
    routeTable().clear();
    activityTable().clear();
}
