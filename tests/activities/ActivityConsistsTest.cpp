/*
 * Google Test cases for the ActivityConsists rules. The first three tests call the pure helpers
 * that take the service and consist names from file lines and build the text shown for each list
 * line. The fixture tests build a route on disk: activity(), service() and consist() write the
 * three file kinds, and list() first fills an ActivityTable from the route's activities and then
 * runs listConsists on it. They check the listed lines, the missing consists, the count of loose
 * wagon groups, and the messages collected by the fixture's question script.
 */
#include "RouteFixture.h"

#include "common/MstsPath.h"

#include "activities/ActivityConsists.h"
#include "activities/ActivityListing.h"

namespace {

using namespace ActivityConsists;

TEST(ServiceNameRules, PlayerAndTrafficLines)
{
    struct Case {
        const char* line;
        const char* player;
        const char* traffic;
    };
    // Each case gives a raw line and the value expected from the player rule and from the traffic
    // rule.
    const Case cases[] = {
        {"\t\tPlayer_Service_Definition ( C-YCCH", "C-YCCH", "C-YCCH"},
        {"\t\t\tService_Definition ( H-BALJ 37800", "H-BALJ", "H-BALJ"},
        // Quoted and followed by a start time: traffic takes what is inside the quotes,
        // player everything after the opening quote (only a final quote would go).
        {"\t\t\tService_Definition ( \"amtrak #3\" 41400", "amtrak #3\" 41400", "amtrak #3"},
        {"\t\tPlayer_Service_Definition ( \"amtrak #3\"", "amtrak #3", "amtrak #3"},
        {"Service_Definition (    spaced    ", "spaced", "spaced"},
        {"no parenthesis", "no", "no"},
        {"Service_Definition ( \"never closed", "never closed", "never closed"},
        // Tabs part and end the values as blanks do.
        {"\t\t\tService_Definition (\tH-BALJ\t37800", "H-BALJ", "H-BALJ"},
        {"\t\tPlayer_Service_Definition ( C-YCCH\t", "C-YCCH", "C-YCCH"},
        {"\t\t\tService_Definition (\t\"amtrak #3\"\t41400", "amtrak #3\"\t41400", "amtrak #3"},
        {"\t\tPlayer_Service_Definition ( \t\"amtrak\t3\"\t", "amtrak\t3", "amtrak\t3"},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(playerServiceName(line), QString::fromLatin1(c.player)) << c.line;
        EXPECT_EQ(trafficServiceName(line), QString::fromLatin1(c.traffic)) << c.line;
    }
}

TEST(ServiceNameRules, TrainConfigValues)
{
    struct Case {
        const char* line;
        std::optional<QString> player;
        std::optional<QString> traffic;
    };
    // The closing parenthesis and the blanks or tabs before it are removed. The player rule drops
    // only a final quote, while the traffic rule keeps what lies between the first and last
    // quotes. A line with no closing parenthesis gives no value under either rule.
    const Case cases[] = {
        {"\tTrain_Config ( c-ycmc1 )", QStringLiteral("c-ycmc1"), QStringLiteral("c-ycmc1")},
        {"\tTrain_Config ( \"h-badv \" )", QStringLiteral("h-badv "), QStringLiteral("h-badv ")},
        {"Train_Config ( \"a\" extra \"b\" )", QStringLiteral("a\" extra \"b"), QStringLiteral("a\" extra \"b")},
        {"Train_Config ( x \"quoted\" )", QStringLiteral("x \"quoted"), QStringLiteral("quoted")},
        {"Train_Config ( \"one quote )", QStringLiteral("one quote"), QStringLiteral("one quote")},
        {"Train_Config ( open", std::nullopt, std::nullopt},
        {"\tTrain_Config (\tc-ycmc1\t)", QStringLiteral("c-ycmc1"), QStringLiteral("c-ycmc1")},
        {"\tTrain_Config (\t\"h-badv\t\" \t)", QStringLiteral("h-badv\t"), QStringLiteral("h-badv\t")},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(playerConsistName(line), c.player) << c.line;
        EXPECT_EQ(trafficConsistName(line), c.traffic) << c.line;
    }
}

TEST(ConsistLineForms, PrefixesAreTenCharactersAndTheNameIsOptional)
{
    // Both prefixes pad to ten characters ("[PLAYER]" plus two blanks, "[TRAFFIC]" plus one). A
    // name adds two blanks before the bracketed file, and an empty name adds nothing.
    EXPECT_EQ(consistLineText(kPlayerPrefix, QStringLiteral("Coal train"), QStringLiteral("COAL")),
              QStringLiteral("[PLAYER]  Coal train  [COAL.con]"));
    EXPECT_EQ(consistLineText(kPlayerPrefix, {}, QStringLiteral("COAL")), QStringLiteral("[PLAYER]  [COAL.con]"));
    EXPECT_EQ(consistLineText(kTrafficPrefix, QStringLiteral("N"), QStringLiteral("C")), QStringLiteral("[TRAFFIC] N  [C.con]"));
    EXPECT_EQ(consistLineText(kTrafficPrefix, {}, QStringLiteral("C")), QStringLiteral("[TRAFFIC] [C.con]"));
    EXPECT_EQ(kPlayerPrefix.size(), 10);
    EXPECT_EQ(kTrafficPrefix.size(), 10);
    EXPECT_EQ(missingConsistName(QStringLiteral("Gone.con")), QStringLiteral("Gone"));
    // A bare "x" gives an empty name rather than "x".
    EXPECT_EQ(missingConsistName(QStringLiteral("x")), QString());
}

class ActivityConsistsTest : public RouteFixture {
protected:
    QString route() const { return path(QStringLiteral("ROUTES/R")); }
    QString consists() const { return path(QStringLiteral("TRAINS/CONSISTS")); }

    // Writes an activity whose header Name is the given name, with the body lines inside
    // Tr_Activity_File.
    void activity(const QString& file, const QString& name, const QStringList& body)
    {
        QStringList lines{QStringLiteral("Tr_Activity ("), QStringLiteral("\tTr_Activity_Header ("),
                          QStringLiteral("\t\tName ( \"") + name + QStringLiteral("\" )"), QStringLiteral("\t)"),
                          QStringLiteral("\tTr_Activity_File (")};
        lines += body;
        lines += {QStringLiteral("\t)"), QStringLiteral(")")};
        writeMsts(QStringLiteral("ROUTES/R/ACTIVITIES/") + file, lines);
    }
    void service(const QString& file, const QString& trainConfig)
    {
        writeMsts(QStringLiteral("ROUTES/R/SERVICES/") + file,
                  {QStringLiteral("Service_Definition ("), QStringLiteral("\tName ( x )"),
                   QStringLiteral("\tTrain_Config ( ") + trainConfig + QStringLiteral(" )"), QStringLiteral(")")});
    }
    // An empty nameLine leaves the consist without a Name line, so its list line shows only the
    // file.
    void consist(const QString& file, const QString& nameLine)
    {
        QStringList lines{QStringLiteral("Train ("), QStringLiteral("\tTrainCfg ( x")};
        if (!nameLine.isEmpty())
            lines.append(QStringLiteral("\t\t") + nameLine);
        lines += {QStringLiteral("\t)"), QStringLiteral(")")};
        writeMsts(QStringLiteral("TRAINS/CONSISTS/") + file, lines);
    }
    Listing list(const QString& name)
    {
        ActivityTable table;
        m_listing = ActivityListing::listActivities(route(), table);
        // Passes one less than the number of files this listing read, which limits the search to
        // entries that listActivities put in the table for this route.
        return listConsists(name, table, m_listing.filesListed - 1, route(), consists());
    }
    static QStringList texts(const Listing& listing)
    {
        QStringList lines;
        for (const ConsistLine& line : listing.consists)
            lines.append(line.text);
        return lines;
    }
    ActivityListing::Result m_listing;
};

TEST_F(ActivityConsistsTest, PlayerTrafficMissingAndLooseCount)
{
    // Only the Player_Service_Definition and Service_Definition lines name services. The
    // Traffic_Definition and Player_Traffic_Definition lines are not read as services. The three
    // ObjectType lines, one in lower case, all count as loose wagons.
    activity(QStringLiteral("run.act"), QStringLiteral("Run"),
             {QStringLiteral("\t\tPlayer_Service_Definition ( Player"), QStringLiteral("\t\t\tPlayer_Traffic_Definition ( 1"),
              QStringLiteral("\t\tTraffic_Definition ( run"), QStringLiteral("\t\t\tService_Definition ( \"Goods one\" 300"),
              QStringLiteral("\t\t\tService_Definition ( Lost 400"), QStringLiteral("\t\t\tService_Definition ( \"Goods one\" 500"),
              QStringLiteral("\t\t\tObjectType ( WagonsList )"), QStringLiteral("\t\t\tobjecttype ( wagonslist )"),
              QStringLiteral("\t\t\tObjectType ( WagonsList )")});
    // The player service is stored in another letter case than the activity names it.
    service(QStringLiteral("PLAYER.SRV"), QStringLiteral("\"Coal Train\""));
    // Both "Goods one" services resolve to this file, so its consist gets two traffic lines.
    service(QStringLiteral("Goods one.srv"), QStringLiteral("\"[x]\""));
    // No Withdrawn.con exists, so this service adds the missing entry.
    service(QStringLiteral("Lost.srv"), QStringLiteral("Withdrawn"));
    // The inner quotes of the name become blanks in the listed text. The bracket shows the consist
    // name from the service, "Coal Train", even though the file on disk is named "coal train.CON".
    consist(QStringLiteral("coal train.CON"), QStringLiteral("Name ( \"The \"black\" diamonds\" )"));
    consist(QStringLiteral("[x].con"), QString());

    const Listing listing = list(QStringLiteral("Run"));
    EXPECT_TRUE(listing.complete);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(texts(listing), QStringList({QStringLiteral("[PLAYER]  The  black  diamonds  [Coal Train.con]"),
                                           QStringLiteral("[TRAFFIC] [[x].con]"), QStringLiteral("[TRAFFIC] [[x].con]")}));
    EXPECT_EQ(listing.missing, QStringList{QStringLiteral("Withdrawn.con")});
    // One loose wagon line for each of the three ObjectType lines, whatever their letter case.
    EXPECT_EQ(listing.looseCount, 3);
    // Each line keeps the file it was made from.
    EXPECT_EQ(listing.consists[0].path, path(QStringLiteral("TRAINS/CONSISTS/coal train.CON")));
    EXPECT_EQ(listing.consists[1].consistFile, QStringLiteral("[x].con"));
    EXPECT_EQ(listing.consists[1].path, path(QStringLiteral("TRAINS/CONSISTS/[x].con")));
}

TEST_F(ActivityConsistsTest, TwoActivitiesOfOneNameAreListedOneAfterTheOther)
{
    activity(QStringLiteral("a.act"), QStringLiteral("Twin"),
             {QStringLiteral("\t\tPlayer_Service_Definition ( S1"), QStringLiteral("\t\t\tObjectType ( WagonsList )")});
    activity(QStringLiteral("b.act"), QStringLiteral("Twin"),
             {QStringLiteral("\t\tPlayer_Service_Definition ( S2"), QStringLiteral("\t\t\tObjectType ( WagonsList )")});
    service(QStringLiteral("S1.srv"), QStringLiteral("C1"));
    service(QStringLiteral("S2.srv"), QStringLiteral("C2"));
    consist(QStringLiteral("C1.con"), QStringLiteral("Name ( First )"));
    consist(QStringLiteral("C2.con"), QStringLiteral("Name ( Second )"));
    // Both activities match the name, and their lines follow in table order; each adds one loose
    // wagon line, so the count is 1 + 1 = 2.
    const Listing listing = list(QStringLiteral("Twin"));
    EXPECT_EQ(texts(listing), QStringList({QStringLiteral("[PLAYER]  First  [C1.con]"),
                                           QStringLiteral("[PLAYER]  Second  [C2.con]")}));
    EXPECT_EQ(listing.looseCount, 2);
}

TEST_F(ActivityConsistsTest, EntriesOfAnEarlierRouteAreNotOpened)
{
    activity(QStringLiteral("a.act"), QStringLiteral("Mine"), {});
    service(QStringLiteral("s.srv"), QStringLiteral("c"));
    ActivityTable table;
    // A name match at an index past this route's listing stays unopened, so no missing-file
    // message is raised.
    table.set(5, {QStringLiteral("elsewhere.act"), QStringLiteral("Mine")}); // left by another route
    const ActivityListing::Result listed = ActivityListing::listActivities(route(), table);
    const Listing listing = listConsists(QStringLiteral("Mine"), table, listed.filesListed - 1, route(), consists());
    EXPECT_TRUE(listing.complete);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ActivityConsistsTest, FailuresEndTheListing)
{
    const QString noServices = QStringLiteral("The folder \"SERVICES\" does not exist or cannot be read from!");
    activity(QStringLiteral("a.act"), QStringLiteral("Run"),
             {QStringLiteral("\t\tPlayer_Service_Definition ( Good"),
              QStringLiteral("\t\t\tService_Definition ( ..\\..\\ACTIVITIES\\a 10"),
              QStringLiteral("\t\t\tService_Definition ( Good 20")});
    service(QStringLiteral("Good.srv"), QStringLiteral("C"));
    consist(QStringLiteral("C.con"), QStringLiteral("Name ( Cee )"));
    // A service name that climbs out of SERVICES is never opened; the folder is there,
    // so the message names the file.
    Listing listing = list(QStringLiteral("Run"));
    EXPECT_FALSE(listing.complete);
    EXPECT_EQ(texts(listing), QStringList{QStringLiteral("[PLAYER]  Cee  [C.con]")});
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("The file ..\\..\\ACTIVITIES\\a.srv does not exist or cannot be read from!")});

    // Without the SERVICES folder the folder is named.
    ASSERT_TRUE(QDir(path(QStringLiteral("ROUTES/R/SERVICES"))).removeRecursively());
    // Clears cached path lookups, so the next listing sees that the folder has been removed.
    MstsPath::clearCache();
    // messages() reads the recorded questions, so clearing them leaves only the messages of the
    // next listing.
    m_questions.script.asked.clear();
    listing = list(QStringLiteral("Run"));
    EXPECT_FALSE(listing.complete);
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last(), noServices);
    // Putting the service back, and clearing the cache again, restores the tree for the cases
    // below.
    service(QStringLiteral("Good.srv"), QStringLiteral("C"));
    MstsPath::clearCache();

    // A consist name that climbs out of CONSISTS is missing, whatever lies there.
    service(QStringLiteral("Good.srv"), QStringLiteral("..\\..\\ROUTES\\R\\SERVICES\\Good"));
    // A consist file at the escaped location exists, yet it is still reported as missing, with
    // ".con" added.
    writeMsts(QStringLiteral("ROUTES/R/SERVICES/Good.con"), {QStringLiteral("Name ( outside )")});
    m_questions.script.asked.clear();
    listing = list(QStringLiteral("Run"));
    EXPECT_TRUE(listing.consists.isEmpty());
    EXPECT_EQ(listing.missing, QStringList{QStringLiteral("..\\..\\ROUTES\\R\\SERVICES\\Good.con")});

    // A consist whose name line lacks its parentheses ends the listing without a word.
    service(QStringLiteral("Good.srv"), QStringLiteral("C"));
    // Without the parentheses the Name line cannot be read, and the listing stops with nothing
    // listed and no message.
    consist(QStringLiteral("C.con"), QStringLiteral("Name \"Cee\""));
    m_questions.script.asked.clear();
    listing = list(QStringLiteral("Run"));
    EXPECT_FALSE(listing.complete);
    EXPECT_TRUE(listing.consists.isEmpty());
    EXPECT_TRUE(messages().isEmpty());
}

} // namespace
