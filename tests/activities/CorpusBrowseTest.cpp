/*
 * Builds an installation in a temporary folder from three corpus projects and walks it the way the
 * browser does. RouteScan finds the routes, ActivityListing lists each route's activities, and
 * ActivityConsists lists each activity's consists. A map keyed by route display name holds the
 * expected activities, and any route missing from that map must report a missing ACTIVITIES
 * folder. The loop pairs scanned.routeNames[r] with routes.at(r), so both are read by one index.
 * The whole test is skipped when the corpus is absent.
 */
#include "RouteFixture.h"

#include "activities/ActivityConsists.h"
#include "activities/ActivityListing.h"
#include "activities/RouteScan.h"

#include <QDirIterator>

namespace {

// An installation assembled in a temporary folder from the real routes of the corpus:
// each route's ACTIVITIES and SERVICES under ROUTES, their consists under
// TRAINS/CONSISTS.
class CorpusBrowseTest : public RouteFixture {
public:
    // All three projects copy their consists into the one TRAINS/CONSISTS folder. QFile::copy does
    // not overwrite, so a file name shared by two projects fails the assertion in copy.
    void SetUp() override
    {
        m_corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
        // Whether to skip is decided by the atsfrp3 project's folder alone.
        if (!QFileInfo(m_corpus + QStringLiteral("/amtrak115+ORTS-Activity")).isDir())
            GTEST_SKIP() << "corpus not present";
        const QString reda = m_corpus + QStringLiteral("/MarekNowosad+Open-Rails-Reda-Hel_ver1");
        const QString amtrak = m_corpus + QStringLiteral("/amtrak115+ORTS-Activity");
        const QString dk24 = m_corpus + QStringLiteral("/pgroenbaek+openrails-route-dk24");
        // Only the route file is taken from the Reda-Hel project root, together with its
        // ACTIVITIES and SERVICES folders, all placed under ROUTES/Reda-Hel_ver1.
        copy(reda + QStringLiteral("/Reda-Hel_ver1.trk"), QStringLiteral("ROUTES/Reda-Hel_ver1/Reda-Hel_ver1.trk"));
        copyFolder(reda + QStringLiteral("/ACTIVITIES"), QStringLiteral("ROUTES/Reda-Hel_ver1/ACTIVITIES"));
        copyFolder(reda + QStringLiteral("/SERVICES"), QStringLiteral("ROUTES/Reda-Hel_ver1/SERVICES"));
        copyFolder(reda + QStringLiteral("/Consists"), QStringLiteral("TRAINS/CONSISTS"));
        // This project keeps its route under ROUTE. It is copied under ROUTES with no route file,
        // which the test writes later.
        copyFolder(amtrak + QStringLiteral("/ROUTE/atsfrp3"), QStringLiteral("ROUTES/atsfrp3"));
        copyFolder(amtrak + QStringLiteral("/TRAINS/CONSISTS"), QStringLiteral("TRAINS/CONSISTS"));
        // The dk24 project already uses the ROUTES layout, so that folder is copied whole.
        copyFolder(dk24 + QStringLiteral("/ROUTES"), QStringLiteral("ROUTES"));
        copyFolder(dk24 + QStringLiteral("/TRAINS/CONSISTS"), QStringLiteral("TRAINS/CONSISTS"));
    }

    // The target's parent folders are made first because QFile::copy does not create them. The
    // source path is printed if the copy fails.
    void copy(const QString& from, const QString& to)
    {
        QDir().mkpath(QFileInfo(path(to)).absolutePath());
        ASSERT_TRUE(QFile::copy(from, path(to))) << qPrintable(from);
    }
    void copyFolder(const QString& from, const QString& to)
    {
        // Visits every file under from at any depth and rebuilds its path relative to from under
        // to, so subfolders are kept.
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            copy(file, to + u'/' + QDir(from).relativeFilePath(file));
        }
    }

    QString m_corpus;
};

// One expected activity: its listed name, its consist lines in listing order, the missing consist
// file names, and its count of loose consists.
struct ExpectedActivity {
    QString name;
    QStringList consists;
    QStringList missing;
    int loose = 0;
    QString message; // when the listing ends early
};

TEST_F(CorpusBrowseTest, EveryRouteActivityAndConsist)
{
    // Both scans fill this one table, and later lookups read it by each name's index in the second
    // scan's result.
    RouteTable routes;
    // The amtrak route came without a route file: no route yet, and no message.
    RouteScan::Result scanned = RouteScan::scan(root(), RouteScan::Variant::Browser, routes);
    EXPECT_EQ(scanned.routeNames, QStringList({QStringLiteral("Denmark 2024 v0.1.001"), QStringLiteral("DK24TEST"),
                                               QStringLiteral("Reda-Hel_ver1")}));
    EXPECT_TRUE(messages().isEmpty());

    // Once this route file exists, the second scan lists the route. The expected order puts
    // Denmark before DK24TEST, so names are ordered without regard to letter case.
    writeRoute(QStringLiteral("atsfrp3"), QStringLiteral("Name ( \"ATSF Raton Pass\" )"));
    scanned = RouteScan::scan(root(), RouteScan::Variant::Browser, routes);
    ASSERT_EQ(scanned.routeNames, QStringList({QStringLiteral("ATSF Raton Pass"), QStringLiteral("Denmark 2024 v0.1.001"),
                                               QStringLiteral("DK24TEST"), QStringLiteral("Reda-Hel_ver1")}));

    // This message is expected when the C-YCCH activity's player service file cannot be read, and
    // that consist listing then ends early.
    const QString noService = QStringLiteral("The file C-YCCH.srv does not exist or cannot be read from!");
    // Each line has a bracketed role, the consist's description, then its file name in brackets.
    const QString sa139 = QStringLiteral("[PLAYER]  PKOR_SA139-024  [pkor_sa139-024.con]");
    const QString en57 = QStringLiteral("PKOR_EN57-1827  [pkor_en57-1827.con]");
    const QMap<QString, QVector<ExpectedActivity>> expected = {
        {QStringLiteral("ATSF Raton Pass"),
         {{QStringLiteral("Amtrak #3 1995"),
           // Services name the consists in lower case, some with a blank before ".con".
           {QStringLiteral("[PLAYER]  Southwest Chief ALT PLus  [southwest chief alt plus.con]"),
            QStringLiteral("[TRAFFIC] H-BALJ Barstow - La Junta  [h-balj .con]"),
            QStringLiteral("[TRAFFIC] C-YCMC1 First section York Canyon - McCook  [c-ycmc1.con]"),
            QStringLiteral("[TRAFFIC] H-BADV Barstow - Denver Manifest  [h-badv .con]")},
           {},
           1,
           {}},
          // Its player service has no file in SERVICES.
          {QStringLiteral("C-YCCH Detroit Edison York Canyon Coal"), {}, {}, 0, noService}}},
        {QStringLiteral("Reda-Hel_ver1"),
         {{QStringLiteral("TLK Hel- Katowice 2011"), {sa139}, {}, 0, {}},
          {QStringLiteral("m61_R-93526 Hel-Gdynia 2011"), {sa139}, {}, 0, {}},
          {QStringLiteral("m61_SKM59750 S1 Wejcherowo-Gdansk"),
           QStringList{QStringLiteral("[PLAYER]  ") + en57} + QStringList(10, QStringLiteral("[TRAFFIC] ") + en57),
           {},
           0,
           {}},
          {QStringLiteral("m61_SKM95667 S1_Gdansk-Gdynia-Wejcherowo"), {QStringLiteral("[PLAYER]  ") + en57}, {}, 0, {}}}},
    };

    for (int r = 0; r < scanned.routeNames.size(); ++r) {
        const QString& routeName = scanned.routeNames[r];
        // Recorded questions are cleared before each route's listing, and again before each
        // consist listing, so each messages() check covers the step just run.
        m_questions.script.asked.clear();
        ActivityTable activities;
        const ActivityListing::Result listed = ActivityListing::listActivities(routes.at(r).routePath, activities);
        if (!expected.contains(routeName)) {
            // The dk24 routes hold no activities.
            EXPECT_FALSE(listed.complete);
            EXPECT_EQ(messages(),
                      QStringList{QStringLiteral("The folder \"ACTIVITIES\" does not exist or cannot be read from!")});
            continue;
        }
        EXPECT_TRUE(listed.complete) << qPrintable(routeName);
        EXPECT_TRUE(messages().isEmpty()) << qPrintable(messages().join(u'\n'));
        QStringList names;
        for (const ExpectedActivity& activity : expected[routeName])
            names.append(activity.name);
        // Both sides are sorted before comparing, so only the set of activity names is checked,
        // not the listing order.
        QStringList listedSorted = listed.activityNames;
        listedSorted.sort();
        names.sort();
        EXPECT_EQ(listedSorted, names);
        for (const ExpectedActivity& activity : expected[routeName]) {
            m_questions.script.asked.clear();
            // The count of files listed, less one, is passed as the highest index into activities.
            // Consists are resolved against the shared TRAINS/CONSISTS folder.
            const ActivityConsists::Listing listing = ActivityConsists::listConsists(
                activity.name, activities, listed.filesListed - 1, routes.at(r).routePath, path(QStringLiteral("TRAINS/CONSISTS")));
            QStringList lines;
            for (const ActivityConsists::ConsistLine& line : listing.consists) {
                lines.append(line.text);
                // Each listed consist line must point at a file that exists.
                EXPECT_TRUE(QFileInfo(line.path).isFile());
            }
            EXPECT_EQ(lines, activity.consists) << qPrintable(activity.name);
            EXPECT_EQ(listing.missing, activity.missing) << qPrintable(activity.name);
            EXPECT_EQ(listing.looseCount, activity.loose) << qPrintable(activity.name);
            // A listing counts as complete exactly when no message is expected. Otherwise
            // messages() holds that single message.
            EXPECT_EQ(listing.complete, activity.message.isEmpty()) << qPrintable(activity.name);
            EXPECT_EQ(messages(), activity.message.isEmpty() ? QStringList() : QStringList{activity.message});
        }
    }
}

} // namespace
