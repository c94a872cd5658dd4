/*
 * Tests how ActivityListing reads an activity's name from one line and lists the activities of a
 * route folder. The free test calls activityNameOf on single lines. The fixture tests build a
 * route through RouteFixture helpers and call listActivities with an ActivityTable. They then
 * check the Result fields, the table rows and the messages the fixture collected. A failure must
 * end the listing with complete false and exactly one message, while the names read before the
 * failing file are kept.
 */
#include "RouteFixture.h"

#include "activities/ActivityListing.h"
#include "common/MstsLineReader.h"

namespace {

// The name runs from the first "(" to the last ")". A missing "(" or ")", or a ")" that comes
// before the "(", gives no name at all rather than an empty one.
TEST(ActivityNameRule, TakesTheTextUpToTheLastClosingParenthesis)
{
    struct Case {
        const char* line;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"\t\tName ( \"Morning run\" )", QStringLiteral("Morning run")},
        // Unlike a route name, the activity name reaches the last ")".
        {"Name ( \"A (B)\" )", QStringLiteral("A (B)")},
        // Quotes become spaces before the last trim, so spaces inside them go too.
        {"Name ( \" Spaced \" )", QStringLiteral("Spaced")},
        {"Name ( \"Inner \"quoted\" word\" )", QStringLiteral("Inner  quoted  word")},
        {"Name ( bare )", QStringLiteral("bare")},
        {"Name ( \"no end\"", std::nullopt},
        {"Name \"no start\" )", std::nullopt},
        {"Name ) reversed (", std::nullopt},
    };
    // Streaming the line into the assertion names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(ActivityListing::activityNameOf(QString::fromLatin1(c.line)), c.name) << c.line;
}

// The route is folder R under ROUTES in the fixture's root. The activity and service files are
// kept small, so that only the line under test changes between cases.
class ActivityListingTest : public RouteFixture {
public:
    QString route() const { return path(QStringLiteral("ROUTES/R")); }
    // The name line goes inside Tr_Activity_Header, one level below the file's top block.
    void writeActivity(const QString& file, const QString& nameLine)
    {
        writeMsts(QStringLiteral("ROUTES/R/ACTIVITIES/") + file,
                  {QStringLiteral("Tr_Activity ("), QStringLiteral("\tTr_Activity_Header ("),
                   QStringLiteral("\t\tRouteID ( R )"), QStringLiteral("\t\t") + nameLine, QStringLiteral("\t)"),
                   QStringLiteral(")")});
    }
    // The Train_Config line can be replaced, so that a case can plant a malformed service line.
    void writeService(const QString& file, const QString& trainConfigLine = QStringLiteral("Train_Config ( c )"))
    {
        writeMsts(QStringLiteral("ROUTES/R/SERVICES/") + file,
                  {QStringLiteral("Service_Definition ("), QStringLiteral("\tName ( s )"),
                   QStringLiteral("\t") + trainConfigLine, QStringLiteral(")")});
    }
};

// The table rows follow the order in which the files were read, counting files without a name
// line. B.ACT has no name, so row 1 keeps its old entry. Only three files exist, so row 3 is never
// reached. The extensions .act, .ACT and .Act are all accepted.
TEST_F(ActivityListingTest, EntriesFollowTheFileOrderNotTheListLines)
{
    writeActivity(QStringLiteral("a.act"), QStringLiteral("Name ( \"Alpha\" )"));
    writeActivity(QStringLiteral("B.ACT"), QStringLiteral("Description ( nothing here )"));
    writeActivity(QStringLiteral("c.Act"), QStringLiteral("Name ( Gamma )"));
    writeService(QStringLiteral("s.srv"));

    ActivityTable table;
    // Rows 1 and 3 are filled beforehand to show which rows the listing overwrites and which it
    // leaves alone.
    table.set(1, {QStringLiteral("kept.act"), QStringLiteral("Kept")});
    table.set(3, {QStringLiteral("older.act"), QStringLiteral("Older route")});
    const ActivityListing::Result result = ActivityListing::listActivities(route(), table);
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(result.activityNames, QStringList({QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(result.activityFiles, QStringList({QStringLiteral("a.act"), QStringLiteral("c.Act")}));
    // filesListed counts all three files, even though only two of them gave a name.
    EXPECT_EQ(result.filesListed, 3);
    EXPECT_EQ(table.at(0).actFile, QStringLiteral("a.act"));
    EXPECT_EQ(table.at(1).activityName, QStringLiteral("Kept")); // a file without a name line
    EXPECT_EQ(table.at(2).activityName, QStringLiteral("Gamma"));
    EXPECT_EQ(table.at(3).activityName, QStringLiteral("Older route"));
}

TEST_F(ActivityListingTest, FailuresEndTheListingWithTheirMessage)
{
    struct Case {
        const char* what;
        std::function<void(ActivityListingTest&)> plant;
        QString message;
        QStringList listed;
    };
    const QString noActivities = QStringLiteral("The folder \"ACTIVITIES\" does not exist or cannot be read from!");
    const QString noServices = QStringLiteral("The folder \"SERVICES\" does not exist or cannot be read from!");
    // The failure cases also pin down the order of the checks. ACTIVITIES is read before SERVICES,
    // so "Only" is listed before the SERVICES failure. Reading stops at b.act, so "Never" in c.act
    // is not listed.
    const Case cases[] = {
        {"no ACTIVITIES folder", [](ActivityListingTest& t) { t.writeService(QStringLiteral("s.srv")); }, noActivities, {}},
        {"name line without its closing parenthesis",
         [](ActivityListingTest& t) {
             t.writeActivity(QStringLiteral("a.act"), QStringLiteral("Name ( First )"));
             t.writeActivity(QStringLiteral("b.act"), QStringLiteral("Name ( \"Broken\""));
             t.writeActivity(QStringLiteral("c.act"), QStringLiteral("Name ( Never )"));
         },
         QStringLiteral("There has been an error with the file b.act"), {QStringLiteral("First")}},
        {"no SERVICES folder",
         [](ActivityListingTest& t) { t.writeActivity(QStringLiteral("a.act"), QStringLiteral("Name ( Only )")); },
         noServices, {QStringLiteral("Only")}},
        {"service line without parentheses",
         [](ActivityListingTest& t) {
             t.writeActivity(QStringLiteral("a.act"), QStringLiteral("Name ( Only )"));
             t.writeService(QStringLiteral("good.srv"));
             // A malformed service fails the listing even after a good service has been read.
             t.writeService(QStringLiteral("x.srv"), QStringLiteral("Train_Config \"c\""));
         },
         QStringLiteral("There has been an error with the file x.srv"), {QStringLiteral("Only")}},
        {"unreadable activity",
         [](ActivityListingTest& t) {
             t.writeActivity(QStringLiteral("a.act"), QStringLiteral("Name ( First )"));
             // A symbolic link to a path that does not exist gives b.act an entry that cannot be
             // opened.
             t.makeFolder(QStringLiteral("ROUTES/R/ACTIVITIES"));
             ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/target.act"),
                                     t.path(QStringLiteral("ROUTES/R/ACTIVITIES/b.act"))));
         },
         QStringLiteral("The file b.act does not exist or cannot be read from!"), {QStringLiteral("First")}},
    };
    for (const Case& c : cases) {
        // Swapping in a fresh temporary folder and clearing the recorded questions means each case
        // starts from an empty root, so the single message checked belongs to that case.
        QTemporaryDir fresh;
        m_dir.swap(fresh);
        m_questions.script.asked.clear();
        c.plant(*this);
        ActivityTable table;
        const ActivityListing::Result result = ActivityListing::listActivities(route(), table);
        EXPECT_FALSE(result.complete) << c.what;
        EXPECT_EQ(result.activityNames, c.listed) << c.what;
        EXPECT_EQ(messages(), QStringList{c.message}) << c.what;
    }
}

// When a route name is given, it is quoted inside the message, and its own quotes are kept as they
// are. The first call fails on ACTIVITIES. After a.act is written, the second call fails on
// SERVICES. Nothing is cleared between the calls, so both messages are expected.
TEST_F(ActivityListingTest, AMissingFolderNamesItsRoute)
{
    ActivityTable table;
    EXPECT_FALSE(ActivityListing::listActivities(route(), table, QStringLiteral("Alder \"Valley\"")).complete);
    writeActivity(QStringLiteral("a.act"), QStringLiteral("Name ( Only )"));
    EXPECT_FALSE(ActivityListing::listActivities(route(), table, QStringLiteral("Alder \"Valley\"")).complete);
    EXPECT_EQ(messages(),
              QStringList({QStringLiteral("The folder \"ACTIVITIES\" of the route \"Alder \"Valley\"\" does not exist or "
                                          "cannot be read from!"),
                           QStringLiteral("The folder \"SERVICES\" of the route \"Alder \"Valley\"\" does not exist or "
                                          "cannot be read from!")}));
}

// An activity whose lines end in LF alone: each line counts, also past the number of
// characters one line may keep, and only the top of the file is needed for its name.
TEST_F(ActivityListingTest, LineFeedOnlyActivitiesLargerThanTheLineCap)
{
    QByteArray big = "SIMISA@@@@@@@@@@JINX0a1t______\n\nTr_Activity (\n\tTr_Activity_Header (\n";
    // Lines of about 216 bytes are added until the file is more than 1000 bytes longer than one
    // line may be. This places the Name line past the point where a reader that kept the whole
    // file as one line would have cut it off.
    while (big.size() <= MstsLineReader::kMaxLineLength + 1000)
        big += "\t\tDescription ( " + QByteArray(200, 'd') + " )\n";
    big += "\t\tName ( \"Deep\" )\n\t)\n)\n";
    writeRaw(QStringLiteral("ROUTES/R/ACTIVITIES/big.act"), big);
    // This file uses CR alone as its line end and puts Name at the top level, not inside a header
    // block.
    writeRaw(QStringLiteral("ROUTES/R/ACTIVITIES/cr.act"), "Tr_Activity (\r\tName ( Lone CR )\r)\r");
    writeRaw(QStringLiteral("ROUTES/R/SERVICES/s.srv"), "Service_Definition (\n\tName ( s )\n\tTrain_Config ( c )\n)\n");
    ActivityTable table;
    const ActivityListing::Result result = ActivityListing::listActivities(route(), table);
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(result.activityNames, QStringList({QStringLiteral("Deep"), QStringLiteral("Lone CR")}));
}

TEST_F(ActivityListingTest, FoldersAndFilesInAnyLetterCase)
{
    // Lower-case and mixed-case folder names, an upper-case NAME keyword and a lower-case
    // train_config keyword are all expected to be accepted.
    writeMsts(QStringLiteral("ROUTES/R/activities/LOWER.ACT"), {QStringLiteral("NAME ( Upper case keyword )")});
    writeMsts(QStringLiteral("ROUTES/R/Services/s.SRV"), {QStringLiteral("train_config ( x )")});
    ActivityTable table;
    const ActivityListing::Result result = ActivityListing::listActivities(route(), table);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.activityNames, QStringList{QStringLiteral("Upper case keyword")});
}

} // namespace
