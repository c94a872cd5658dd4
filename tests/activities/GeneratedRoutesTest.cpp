/*
 * Generates a small installation twice, once as written and once with route names that differ in
 * letter case, and runs the browser's three steps over it: RouteScan, ActivityListing and
 * ActivityConsists. The expected consist lines are rebuilt from the generator's own record. The
 * player service comes first, then the traffic services. Each becomes either a line from
 * consistLineText or, when its consist was not installed, a file name in the missing list. No step
 * may ask a question.
 */
#include "activities/ActivityConsists.h"
#include "activities/ActivityListing.h"
#include "activities/RouteScan.h"
#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The browser's three steps on a generated installation give back what the generator
// planted: every route, every activity, every service's consist or its absence.
TEST(GeneratedRoutes, BrowseEveryRouteActivityAndConsist)
{
    // Both runs use seed 7; the second also sets routeNameCaseDiffers.
    for (const bool otherCase : {false, true}) {
        QTemporaryDir dir;
        GeneratorOptions options;
        options.outDir = dir.path();
        options.engines = 8;
        options.wagons = 16;
        options.consists = 6;
        options.routes = 3;
        options.activitiesPerRoute = 4;
        options.missingReferencedFiles = true;
        options.routeNameCaseDiffers = otherCase;
        options.seed = 7;
        const GeneratorResult generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);

        // Scripted questions cover the whole run, and the final check requires that none were
        // asked.
        ScopedScriptedQuestions questions;
        RouteTable routes;
        const RouteScan::Result scanned = RouteScan::scan(generated.mstsPath, RouteScan::Variant::Browser, routes);
        ASSERT_TRUE(scanned.complete);
        ASSERT_EQ(scanned.routeNames.size(), generated.routes.size());

        for (const GeneratedRoute& route : generated.routes) {
            // Each route is found by its name, searching up to the last scanned index, not by its
            // position in the generator's list.
            const int index = RouteScan::findRouteByName(routes, route.routeName, int(scanned.routeNames.size()) - 1);
            ASSERT_GE(index, 0) << qPrintable(route.routeName);
            ActivityTable activities;
            const ActivityListing::Result listed = ActivityListing::listActivities(routes.at(index).routePath, activities);
            ASSERT_TRUE(listed.complete);
            ASSERT_EQ(listed.activityNames.size(), route.activities.size());
            for (const GeneratedActivity& activity : route.activities) {
                EXPECT_TRUE(listed.activityNames.contains(activity.name));
                const ActivityConsists::Listing listing = ActivityConsists::listConsists(
                    activity.name, activities, listed.filesListed - 1, routes.at(index).routePath, generated.consistsPath);
                ASSERT_TRUE(listing.complete) << qPrintable(activity.name);
                QStringList expectedLines;
                QStringList expectedMissing;
                // The player service sits at index 0, so s == 0 selects the player prefix. An
                // empty name is skipped.
                QStringList services{activity.playerService};
                services += activity.trafficServices;
                for (int s = 0; s < services.size(); ++s) {
                    if (services[s].isEmpty())
                        continue;
                    const GeneratedService* service = nullptr;
                    // If two services share a name, the last match is used.
                    for (const GeneratedService& candidate : route.services)
                        if (candidate.name == services[s])
                            service = &candidate;
                    ASSERT_NE(service, nullptr);
                    // A consist that was not installed appears only in the missing list, by its
                    // file name.
                    if (!service->consistInstalled) {
                        expectedMissing.append(service->consistName + QStringLiteral(".con"));
                        continue;
                    }
                    QString description;
                    // The description comes from the generated consist with that name, and stays
                    // empty if none matches.
                    for (const GeneratedConsist& consist : generated.consists)
                        if (consist.name == service->consistName)
                            description = consist.description;
                    // The first service of a route names its consist in lower case then.
                    const bool lowered = otherCase && service == &route.services.first();
                    expectedLines.append(ActivityConsists::consistLineText(
                        s == 0 ? ActivityConsists::kPlayerPrefix : ActivityConsists::kTrafficPrefix, description,
                        lowered ? service->consistName.toLower() : service->consistName));
                }
                QStringList lines;
                for (const ActivityConsists::ConsistLine& line : listing.consists) {
                    lines.append(line.text);
                    EXPECT_TRUE(QFileInfo(line.path).isFile()) << qPrintable(line.path);
                }
                EXPECT_EQ(lines, expectedLines) << qPrintable(activity.name);
                EXPECT_EQ(listing.missing, expectedMissing);
                // Loose consists give no lines, but every one of them is counted.
                EXPECT_EQ(listing.looseCount, activity.looseConsists.size());
            }
        }
        EXPECT_TRUE(questions.script.asked.isEmpty());
    }
}

} // namespace
