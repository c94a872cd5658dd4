#include "RouteFixture.h"

#include "activities/RouteScan.h"

#include <sys/stat.h>

namespace {

const QString kNoRoutes = QStringLiteral("The folder \"ROUTES\" does not exist or cannot be read from!");

TEST(RouteNameRule, TakesTheTextUpToTheFirstClosingParenthesis)
{
    struct Case {
        const char* line;
        std::optional<QString> name;
    };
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
    RouteTable table;
    table.set(0, {QStringLiteral("/earlier"), QStringLiteral("E.TRK"), QStringLiteral("Earlier")});
    for (RouteScan::Variant variant :
         {RouteScan::Variant::Browser, RouteScan::Variant::DependencyWindow, RouteScan::Variant::LooseEditor}) {
        const RouteScan::Result result = RouteScan::scan(root(), variant, table);
        EXPECT_FALSE(result.routesListed);
        EXPECT_TRUE(result.routeNames.isEmpty());
    }
    ASSERT_EQ(messages(), QStringList(3, kNoRoutes));
    EXPECT_EQ(asked().first().icon, MessageIcon::Critical);
    EXPECT_EQ(table.at(0).routeName, QStringLiteral("Earlier"));
    EXPECT_FALSE(RouteScan::checkRoutesFolder(root()));
    EXPECT_FALSE(RouteScan::checkRoutesFolder(QString()));
}

TEST_F(RouteScanTest, VariantsDifferInIndexAndMembers)
{
    writeRoute(QStringLiteral("A_First"), QStringLiteral("Name ( \"First\" )"));
    makeFolder(QStringLiteral("ROUTES/B_NoTrk/ACTIVITIES"));                          // no route file
    writeRoute(QStringLiteral("C_Blank"), QStringLiteral("Description ( none )"));  // no name line
    writeRoute(QStringLiteral("D_Second"), QStringLiteral("Name ( Second )"), QStringLiteral("d_second.TrK"));

    RouteTable browser;
    const RouteScan::Result b = RouteScan::scan(root(), RouteScan::Variant::Browser, browser);
    EXPECT_TRUE(b.complete);
    EXPECT_EQ(b.routeNames, QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_TRUE(messages().isEmpty());
    // Entry k is line k.
    EXPECT_EQ(browser.at(0).routeName, QStringLiteral("First"));
    EXPECT_EQ(browser.at(0).trkFile, QStringLiteral("A_FIRST.TRK"));
    EXPECT_EQ(browser.at(1).routeName, QStringLiteral("Second"));
    EXPECT_EQ(browser.at(1).trkFile, QStringLiteral("D_SECOND.TRK"));
    EXPECT_EQ(browser.at(1).routePath, path(QStringLiteral("ROUTES/D_Second")));
    EXPECT_TRUE(browser.at(2).routePath.isEmpty());

    for (auto scanOf : {&getRoutes, &readRoutes}) {
        RouteTable table;
        table.set(1, {QStringLiteral("/old"), QStringLiteral("OLD.TRK"), QStringLiteral("Old name")});
        EXPECT_EQ(scanOf(root(), table), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
        // Entry = the folder's position; a folder without a route file still gets its path
        // and keeps whatever else was stored.
        EXPECT_EQ(table.at(0).routeName, QStringLiteral("First"));
        EXPECT_EQ(table.at(1).routePath, path(QStringLiteral("ROUTES/B_NoTrk")));
        EXPECT_EQ(table.at(1).trkFile, QStringLiteral("OLD.TRK"));
        EXPECT_EQ(table.at(1).routeName, QStringLiteral("Old name"));
        EXPECT_EQ(table.at(2).trkFile, QStringLiteral("C_BLANK.TRK"));
        EXPECT_TRUE(table.at(2).routeName.isEmpty());
        EXPECT_EQ(table.at(3).routeName, QStringLiteral("Second"));
        EXPECT_EQ(RouteScan::findRouteByName(table, QStringLiteral("Second")), 3);
    }
}

TEST_F(RouteScanTest, FirstRouteFileInNameOrderAndAnyLetterCase)
{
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
    writeRoute(QStringLiteral("A"), QStringLiteral("Name \"broken\""));
    writeRoute(QStringLiteral("B"), QStringLiteral("Name ( Fine )"));
    RouteTable table;
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames,
              QStringList{QStringLiteral("Fine")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Couldn't get the route name from the file A.TRK")});
    EXPECT_EQ(table.at(0).routeName, QStringLiteral("Fine"));
}

TEST_F(RouteScanTest, UnreadableRouteFileEndsOnlyTheBrowsersScan)
{
    writeRoute(QStringLiteral("A"), QStringLiteral("Name ( Alpha )"));
    makeFolder(QStringLiteral("ROUTES/B"));
    // A FIFO: listed like a file, never opened (opening it would wait for a writer).
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("ROUTES/B/b.trk"))).constData(), 0644), 0);
    writeRoute(QStringLiteral("C"), QStringLiteral("Name ( Gamma )"));

    RouteTable browser;
    const RouteScan::Result b = RouteScan::scan(root(), RouteScan::Variant::Browser, browser);
    EXPECT_FALSE(b.complete);
    EXPECT_EQ(b.routeNames, QStringList{QStringLiteral("Alpha")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("There has been an error in the file B.TRK")});

    RouteTable dependency;
    EXPECT_EQ(getRoutes(root(), dependency), QStringList({QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(messages().last(), QStringLiteral("Could not open the route file B.TRK"));
    EXPECT_EQ(dependency.at(1).trkFile, QStringLiteral("B.TRK"));
}

TEST_F(RouteScanTest, RouteFilesInEveryEncoding)
{
    // UTF-16 with CR LF, 8-bit with CR LF, and a file whose line ends lost their CRs.
    writeRoute(QStringLiteral("U16"), QStringLiteral("Name ( \"Sixteen\" )"));
    writeMsts(QStringLiteral("ROUTES/Ansi/ansi.trk"), {QStringLiteral("Tr_RouteFile ("), QStringLiteral("\tName ( Ansi )")},
              false);
    writeRaw(QStringLiteral("ROUTES/Lf/lf.trk"),
             "SIMISA@@@@@@@@@@JINX0r1t______\n\nTr_RouteFile (\n\tRouteID ( LF )\n\tName ( \"Line feeds\" )\n)\n");
    RouteTable table;
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames,
              QStringList({QStringLiteral("Ansi"), QStringLiteral("Line feeds"), QStringLiteral("Sixteen")}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RouteScanTest, TwoRoutesOfOneNameAreBothListedAndTheFirstIsFound)
{
    writeRoute(QStringLiteral("One"), QStringLiteral("Name ( Same )"));
    writeRoute(QStringLiteral("Two"), QStringLiteral("Name ( Same )"));
    RouteTable table;
    EXPECT_EQ(RouteScan::scan(root(), RouteScan::Variant::Browser, table).routeNames.size(), 2);
    EXPECT_EQ(RouteScan::findRouteByName(table, QStringLiteral("Same"), 1), 0);
    EXPECT_EQ(RouteScan::findRouteByName(table, QStringLiteral("same"), 1), -1);
}

} // namespace
