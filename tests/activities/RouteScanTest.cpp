/*
 * Tests how RouteScan lists the routes of an installation. It finds the ROUTES folder in any
 * letter case, takes each route folder's first .trk file in name order, and reads the route name
 * from its Name line. It writes the results into one RouteTable, which the browser fills by list
 * line while getRoutes and readRoutes fill it by folder position. RouteFixture supplies the
 * temporary installation and records every message, so tests check both the names and the exact
 * messages. Scans run in several orders over one table, and route files come in UTF-16, 8-bit and
 * LF-only forms, one past the line cap.
 */
#include "RouteFixture.h"

#include "activities/RouteScan.h"
#include "common/MstsLineReader.h"

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

// The message every variant gives when the routes folder is missing.
const QString kNoRoutes = QStringLiteral("The folder \"ROUTES\" does not exist or cannot be read from!");

TEST(RouteNameRule, TakesTheTextUpToTheFirstClosingParenthesis)
{
    struct Case {
        const char* line;
        std::optional<QString> name;
    };
    // An empty name comes back as a null QString, not nullopt; nullopt means no "(" before a ")".
    // The keyword matches in any case and needs no blanks, and only the outer pair of quotes is
    // removed.
    const Case cases[] = {
        {"Name ( \"Alder Valley\" )", QStringLiteral("Alder Valley")},
        {"Name ( Plain )", QStringLiteral("Plain")},
        // The route name ends at the first ")": the closing quote is never reached.
        {"Name ( \"A (B)\" )", QStringLiteral("A (B")},
        // Spaces are trimmed before the quotes go, so those inside the quotes stay.
        {"Name ( \" Spaced \" )", QStringLiteral(" Spaced ")},
        {"Name ( \"In \"quotes\" here\" )", QStringLiteral("In \"quotes\" here")},
        {"\tname(x)", QStringLiteral("x")},
        {"Name ( \"\" )", QString()},
        {"Name \"no parentheses\"", std::nullopt},
        {"Name ( unclosed", std::nullopt},
        {"Name ) before (", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RouteScan::routeNameOf(QString::fromLatin1(c.line)), c.name) << c.line;
}

class RouteScanTest : public RouteFixture {};

TEST_F(RouteScanTest, NoRoutesFolderTellsOnceAndLeavesTheTableAlone)
{
    // Seeded so the test can see that a failed scan leaves an existing entry untouched.
    RouteTable table;
    table.set(0, {QStringLiteral("/earlier"), QStringLiteral("E.TRK"), QStringLiteral("Earlier")});
    // Each variant tells the missing folder once, so three scans give three identical critical
    // messages.
    for (RouteScan::Variant variant :
         {RouteScan::Variant::Browser, RouteScan::Variant::DependencyWindow, RouteScan::Variant::LooseEditor}) {
        const RouteScan::Result result = RouteScan::scan(root(), variant, table);
        EXPECT_FALSE(result.routesListed);
        EXPECT_TRUE(result.routeNames.isEmpty());
    }
    ASSERT_EQ(messages(), QStringList(3, kNoRoutes));
    EXPECT_EQ(asked().first().icon, MessageIcon::Critical);
    EXPECT_EQ(table.at(0).routeName, QStringLiteral("Earlier"));
    // checkRoutesFolder fails for this root, which has no ROUTES folder, and for an empty path.
    EXPECT_FALSE(RouteScan::checkRoutesFolder(root()));
    EXPECT_FALSE(RouteScan::checkRoutesFolder(QString()));
}

TEST_F(RouteScanTest, VariantsDifferInIndexAndMembers)
{
    // Four folders in name order: a named route, one with no .trk, one whose .trk has no Name
    // line, and one whose .trk name is in mixed case.
    writeRoute(QStringLiteral("A_First"), QStringLiteral("Name ( \"First\" )"));
    makeFolder(QStringLiteral("ROUTES/B_NoTrk/ACTIVITIES"));                          // no route file
    writeRoute(QStringLiteral("C_Blank"), QStringLiteral("Description ( none )"));  // no name line
    writeRoute(QStringLiteral("D_Second"), QStringLiteral("Name ( Second )"), QStringLiteral("d_second.TrK"));

    // The browser keeps only named routes, so First and Second take entries 0 and 1 like their
    // list lines, and entry 2 stays empty.
    RouteTable browser;
    const RouteScan::Result b = RouteScan::scan(root(), RouteScan::Variant::Browser, browser);
    EXPECT_TRUE(b.complete);
    EXPECT_EQ(b.routeNames, QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_TRUE(messages().isEmpty());
    // Entry k is line k.
    EXPECT_EQ(browser.at(0).routeName, QStringLiteral("First"));
    // The .trk name is stored in upper case whatever its case on disk.
    EXPECT_EQ(browser.at(0).trkFile, QStringLiteral("A_FIRST.TRK"));
    EXPECT_EQ(browser.at(1).routeName, QStringLiteral("Second"));
    EXPECT_EQ(browser.at(1).trkFile, QStringLiteral("D_SECOND.TRK"));
    EXPECT_EQ(browser.at(1).routePath, path(QStringLiteral("ROUTES/D_Second")));
    EXPECT_TRUE(browser.at(2).routePath.isEmpty());

    // getRoutes and readRoutes index by folder position instead, so B_NoTrk and C_Blank take
    // entries 1 and 2, and Second lands at 3, overwriting the entry seeded at 1.
    for (auto scanOf : {&getRoutes, &readRoutes}) {
        RouteTable table;
        table.set(1, {QStringLiteral("/old"), QStringLiteral("OLD.TRK"), QStringLiteral("Old name")});
        EXPECT_EQ(scanOf(root(), table), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
        // Entry = the folder's position; a folder without a route file gets its path and
        // nothing else: a name kept from an earlier scan would lead to this folder.
        EXPECT_EQ(table.at(0).routeName, QStringLiteral("First"));
        EXPECT_EQ(table.at(1).routePath, path(QStringLiteral("ROUTES/B_NoTrk")));
        EXPECT_TRUE(table.at(1).trkFile.isEmpty());
        EXPECT_TRUE(table.at(1).routeName.isEmpty());
        EXPECT_EQ(table.at(2).trkFile, QStringLiteral("C_BLANK.TRK"));
        EXPECT_TRUE(table.at(2).routeName.isEmpty());
        EXPECT_EQ(table.at(3).routeName, QStringLiteral("Second"));
        EXPECT_EQ(RouteScan::findRouteByName(table, QStringLiteral("Second")), 3);
    }
}

TEST_F(RouteScanTest, FirstRouteFileInNameOrderAndAnyLetterCase)
{
    // Both files lie in one folder; A.TRK comes first in name order although written second, so
    // only its name is listed.
    writeRoute(QStringLiteral("Twin"), QStringLiteral("Name ( Later )"), QStringLiteral("b.trk"));
    writeRoute(QStringLiteral("Twin"), QStringLiteral("Name ( Earlier )"), QStringLiteral("A.TRK"));
    // The routes folder itself in another letter case.
    ASSERT_TRUE(QDir(root()).rename(QStringLiteral("ROUTES"), QStringLiteral("Routes")));
    RouteTable table;
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames,
              QStringList{QStringLiteral("Earlier")});
    EXPECT_EQ(table.at(0).trkFile, QStringLiteral("A.TRK"));
}

TEST_F(RouteScanTest, NameLineWithoutParenthesesIsToldAndTheScanGoesOn)
{
    // A Name line without "(" gives a message naming the file in upper case; the scan goes on to
    // B, which becomes the browser's first line and entry 0.
    writeRoute(QStringLiteral("A"), QStringLiteral("Name \"broken\""));
    writeRoute(QStringLiteral("B"), QStringLiteral("Name ( Fine )"));
    RouteTable table;
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames,
              QStringList{QStringLiteral("Fine")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Couldn't get the route name from the file A.TRK")});
    EXPECT_EQ(table.at(0).routeName, QStringLiteral("Fine"));
}

TEST_F(RouteScanTest, AnUnreadableRouteFileIsToldAndHidesNoOtherRoute)
{
    writeRoute(QStringLiteral("A"), QStringLiteral("Name ( Alpha )"));
    makeFolder(QStringLiteral("ROUTES/B"));
    // A FIFO: listed like a file, never opened (opening it would wait for a writer).
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("ROUTES/B/b.trk"))).constData(), 0644), 0);
    writeRoute(QStringLiteral("C"), QStringLiteral("Name ( Gamma )"));

    // The browser reports the unreadable file in its own wording, still marks the scan complete,
    // and moves Gamma up to entry 1.
    RouteTable browser;
    const RouteScan::Result b = RouteScan::scan(root(), RouteScan::Variant::Browser, browser);
    EXPECT_TRUE(b.complete);
    EXPECT_EQ(b.routeNames, QStringList({QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("There has been an error in the file B.TRK")});
    EXPECT_EQ(browser.at(1).routePath, path(QStringLiteral("ROUTES/C")));

    // getRoutes words the same failure differently and keeps B at its folder position with the
    // file name but no route name.
    RouteTable dependency;
    EXPECT_EQ(getRoutes(root(), dependency), QStringList({QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(messages().last(), QStringLiteral("Could not open the route file B.TRK"));
    EXPECT_EQ(dependency.at(1).trkFile, QStringLiteral("B.TRK"));
    EXPECT_TRUE(dependency.at(1).routeName.isEmpty());
}

// The one table is written by the browser (by list line) and by the other two windows
// (by folder position), in any order: whichever scanned last, every name found in it
// leads to the folder whose route file gives that name, and each window's own list
// still leads to its routes.
TEST_F(RouteScanTest, ScansOfSeveralWindowsLeaveEveryEntryConsistent)
{
    writeRoute(QStringLiteral("A"), QStringLiteral("Name ( Alpha )"));
    makeFolder(QStringLiteral("ROUTES/B_NoTrk/ACTIVITIES"));
    writeRoute(QStringLiteral("C"), QStringLiteral("Name ( Gamma )"));
    writeRoute(QStringLiteral("D"), QStringLiteral("Description ( none )"));
    writeRoute(QStringLiteral("E"), QStringLiteral("Name ( Epsilon )"));
    // Each named route with the folder its entry must lead to; B_NoTrk and D have no name.
    const QList<QPair<QString, QString>> routes = {{QStringLiteral("Alpha"), QStringLiteral("ROUTES/A")},
                                                   {QStringLiteral("Gamma"), QStringLiteral("ROUTES/C")},
                                                   {QStringLiteral("Epsilon"), QStringLiteral("ROUTES/E")}};
    using Step = std::function<void(RouteTable&, RouteScan::Result&)>;
    // The steps share one shape so orders can mix them; only the browser step keeps its result,
    // whose own routes list is checked too.
    const Step browser = [this](RouteTable& t, RouteScan::Result& r) { r = RouteScan::scan(root(), RouteScan::Variant::Browser, t); };
    const Step loose = [this](RouteTable& t, RouteScan::Result&) { readRoutes(root(), t); };
    const Step dependency = [this](RouteTable& t, RouteScan::Result&) { getRoutes(root(), t); };
    // Orders with the browser first, last and in between, and once twice.
    const QList<QList<Step>> orders = {{browser, loose}, {browser, dependency, browser}, {loose, browser},
                                       {dependency, browser, loose}};
    for (int o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE(o);
        RouteTable table;
        RouteScan::Result browsed;
        for (const Step& step : orders[o])
            step(table, browsed);
        // Every name must be found in the shared table and in the browser's own list, both leading
        // to that name's folder.
        for (const auto& [name, folder] : routes) {
            const int index = RouteScan::findRouteByName(table, name);
            ASSERT_GE(index, 0) << name.toStdString();
            EXPECT_EQ(table.at(index).routePath, path(folder)) << name.toStdString();
            const int own = RouteScan::findRouteByName(browsed.routes, name);
            ASSERT_GE(own, 0) << name.toStdString();
            EXPECT_EQ(browsed.routes[own].routePath, path(folder)) << name.toStdString();
        }
        // Entries 0 to 5 cover every folder position; any that holds a name must hold one of the
        // three with its folder, so no leftover name points elsewhere.
        for (int i = 0; i <= 5; ++i) {
            const RouteRecord& entry = table.at(i);
            if (entry.routeName.isEmpty())
                continue;
            const auto match = std::find_if(routes.begin(), routes.end(),
                                            [&](const auto& r) { return r.first == entry.routeName; });
            ASSERT_NE(match, routes.end());
            EXPECT_EQ(entry.routePath, path(match->second)) << i;
        }
    }
}

// Lines are split at LF before the line cap: a file of LF-only lines holding more
// characters than one line may keep still gives each of its lines.
TEST_F(RouteScanTest, LineFeedOnlyFileLargerThanTheLineCap)
{
    QByteArray bytes = "SIMISA@@@@@@@@@@JINX0r1t______\n\nTr_RouteFile (\n";
    const QByteArray comment = "\tComment ( " + QByteArray(100, 'x') + " )\n";
    // Comment lines are added until the file exceeds MstsLineReader::kMaxLineLength by more than
    // 1000 bytes, leaving the Name line beyond the cap.
    while (bytes.size() <= MstsLineReader::kMaxLineLength + 1000)
        bytes += comment;
    bytes += "\tName ( \"Far down\" )\n)\n";
    writeRaw(QStringLiteral("ROUTES/Long/long.trk"), bytes);
    RouteTable table;
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames,
              QStringList{QStringLiteral("Far down")});
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RouteScanTest, RouteFilesInEveryEncoding)
{
    // UTF-16 with CR LF, 8-bit with CR LF, and a file whose line ends lost their CRs.
    writeRoute(QStringLiteral("U16"), QStringLiteral("Name ( \"Sixteen\" )"));
    // The false argument writes the same header and lines as 8-bit text.
    writeMsts(QStringLiteral("ROUTES/Ansi/ansi.trk"), {QStringLiteral("Tr_RouteFile ("), QStringLiteral("\tName ( Ansi )")},
              false);
    writeRaw(QStringLiteral("ROUTES/Lf/lf.trk"),
             "SIMISA@@@@@@@@@@JINX0r1t______\n\nTr_RouteFile (\n\tRouteID ( LF )\n\tName ( \"Line feeds\" )\n)\n");
    RouteTable table;
    // Names come back in folder order Ansi, Lf, U16, and no file draws a message.
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames,
              QStringList({QStringLiteral("Ansi"), QStringLiteral("Line feeds"), QStringLiteral("Sixteen")}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RouteScanTest, TwoRoutesOfOneNameAreBothListedAndTheFirstIsFound)
{
    writeRoute(QStringLiteral("One"), QStringLiteral("Name ( Same )"));
    writeRoute(QStringLiteral("Two"), QStringLiteral("Name ( Same )"));
    RouteTable table;
    // Both routes of one name are listed.
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames.size(), 2);
    // With 1 as the third argument the search still returns 0, the first route of that name; the
    // match is case-sensitive, so "same" finds nothing.
    EXPECT_EQ(RouteScan::findRouteByName(table, QStringLiteral("Same"), 1), 0);
    EXPECT_EQ(RouteScan::findRouteByName(table, QStringLiteral("same"), 1), -1);
}

} // namespace
