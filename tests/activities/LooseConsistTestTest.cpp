/*
 * Checks the loose-consist test of activities: how a reference's text splits into a name and a
 * folder, and the exact bytes the test writes to its two reports. The fixture points the program
 * home at a temporary folder, lays out a TRAINSET folder under the route fixture's root and runs
 * testActivities with the file tester's writer, so entries land in ActMissing.txt and
 * ActSyntax.txt in the reports folder. Expected reports are built from missingEntry and
 * syntaxEntry and joined as the writer joins them. Most scenarios run twice, once for a single
 * activity and once for all activities, because engine folders are written in a different case in
 * the second.
 */
#include "RouteFixture.h"

#include "activities/LooseConsistTest.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "tester/FileTester.h"

namespace {

using namespace LooseConsistTest;

// Every case is split and all four parts are compared; the case text is streamed with each failure
// so that a mismatch names its input.
TEST(LooseReferenceSplit, BareAndQuotedNamesAndFolders)
{
    // An input reference and the four parts splitReference is expected to give back for it.
    struct Case {
        const char* text;
        const char* name;
        const char* folder;
        bool nameQuoted;
        bool folderQuoted;
    };
    // Blanks around the whole text are dropped (second case) and a quoted part keeps its inner
    // blanks. In the last case the lone quote opens a folder that never closes, so the name is the
    // bare word, the folder is empty and it still counts as quoted.
    const Case cases[] = {
        {"ATSF_74902 US2COAL", "ATSF_74902", "US2COAL", false, false},
        {"  gp9atz \"GP9 ATSF Zebrastripes\"  ", "gp9atz", "GP9 ATSF Zebrastripes", false, true},
        {"\"Name With Blank\" \"Folder With Blank\"", "Name With Blank", "Folder With Blank", true, true},
        {"\"Name With Blank\" bare_folder", "Name With Blank", "bare_folder", true, false},
        // One word: no name, the word is the folder.
        {"lonely", "", "lonely", false, false},
        // A name whose quote never closes still gives a name and a folder.
        {"\"never closed", "never closed", "\"never closed", true, false},
        {"name \"", "name", "", false, true},
    };
    for (const Case& c : cases) {
        const Reference ref = splitReference(QString::fromLatin1(c.text));
        EXPECT_EQ(ref.name, QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(ref.folder, QString::fromLatin1(c.folder)) << c.text;
        EXPECT_EQ(ref.nameQuoted, c.nameQuoted) << c.text;
        EXPECT_EQ(ref.folderQuoted, c.folderQuoted) << c.text;
    }
}

// Reports written through the tester's own writer into a temporary program folder.
class LooseTestReports : public RouteFixture {
public:
    // The home variable is set before ensureReportsFolder, and before any reportsFolder call in
    // the tests, so that every report is read and written in the temporary home. An invalid
    // temporary folder stops the test before anything is set.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("VANTOREL_HOME", m_home.path().toUtf8());
        ASSERT_TRUE(ensureReportsFolder());
        state.paths.mstsPath = root();
        state.paths.trainsetPath = path(QStringLiteral("TRAINS/TRAINSET"));
        makeFolder(QStringLiteral("TRAINS/TRAINSET"));
        tester.testSection = QStringLiteral("act");
    }
    // The variable is cleared so that nothing after this fixture uses a home the temporary folder
    // has already removed.
    void TearDown() override { qunsetenv("VANTOREL_HOME"); }

    // Runs testActivities over files in route R's ACTIVITIES folder with the fixture's trainset
    // and root. Each message goes to the tester's writeErrorByType together with its type, and the
    // tests below find the messages split between the missing and syntax reports.
    Result runOn(const QStringList& files, bool all)
    {
        LooseConsistTest::Run run;
        run.activitiesFolder = path(QStringLiteral("ROUTES/R/ACTIVITIES"));
        run.trainsetPath = state.paths.trainsetPath;
        run.mstsPath = root();
        run.allActivities = all;
        return testActivities(files, run, [this](const QString& msg, int type) { return tester.writeErrorByType(msg, type); });
    }
    // A run from no reports, as the button's run deletes them first.
    Result runFresh(const QStringList& files, bool all)
    {
        // Removing a report that is not there simply fails, so a first run is no different from a
        // later one.
        QFile::remove(reportsFolder() + QStringLiteral("/ActMissing.txt"));
        QFile::remove(reportsFolder() + QStringLiteral("/ActSyntax.txt"));
        return runOn(files, all);
    }
    // Reads a report whole. A report that does not exist reads as empty bytes, so expecting no
    // entries and expecting no file compare the same.
    static QByteArray report(const QString& name)
    {
        QFile file(reportsFolder() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Builds a report as the writer lays it out: each message in Latin-1, CRLF, a line of 40
    // dashes, CRLF. Two messages give two such blocks back to back; none gives empty bytes, which
    // matches report() on an absent file.
    static QByteArray entries(const QStringList& messages)
    {
        QByteArray bytes;
        for (const QString& m : messages)
            bytes += m.toLatin1() + "\r\n" + QByteArray(40, '-') + "\r\n";
        return bytes;
    }
    // One run over file from no reports that finds problems: the two reports hold the
    // entries given.
    Result expectReports(const QString& file, bool all, const QStringList& missing, const QStringList& syntax)
    {
        const Result result = runFresh({file}, all);
        EXPECT_TRUE(result.foundProblem);
        EXPECT_EQ(report(QStringLiteral("ActMissing.txt")), entries(missing)) << (all ? "all" : "one");
        EXPECT_EQ(report(QStringLiteral("ActSyntax.txt")), entries(syntax));
        return result;
    }
    // Puts a unit file under TRAINSET. Its default content is one byte, because an empty unit file
    // is reported missing (see empty.wag below).
    void unitFile(const QString& relative, const QByteArray& bytes = "x") { writeRaw(QStringLiteral("TRAINS/TRAINSET/") + relative, bytes); }

    // The temporary program home, alive for the whole fixture and removed with it after TearDown
    // has cleared the variable.
    QTemporaryDir m_home;
    AppState state;
    // Built from state, which is declared first and so is constructed before it.
    FileTester tester{state};
};

TEST_F(LooseTestReports, EntriesByteForByteInBothTests)
{
    // These references are found although the activity writes them differently: a lower-case
    // folder against FOLDER and an upper-case .WAG extension. So neither folder case nor extension
    // case matters here.
    unitFile(QStringLiteral("FOLDER/wag1.wag"));
    unitFile(QStringLiteral("Folder With Blank/Name With Blank.WAG"));
    unitFile(QStringLiteral("ENGINES/loco.eng"));
    // A unit file that exists but is empty is still reported missing.
    unitFile(QStringLiteral("ENGINES/empty.wag"), QByteArray());
    QTemporaryDir outside;
    QDir(outside.path()).mkpath(QStringLiteral("x"));
    QFile(outside.path() + QStringLiteral("/x/stray.wag")).open(QIODevice::WriteOnly);
    const QString climb = QStringLiteral("..\\..\\..\\") + QFileInfo(outside.path()).fileName() + QStringLiteral("\\x");
    // One reference per line. The keyword case varies (wagondata, engineDATA), and all of them are
    // read. The last four lines have an extra bracket, an unclosed bracket, or no brackets at all.
    writeMsts(QStringLiteral("ROUTES/R/ACTIVITIES/run.act"),
              {QStringLiteral("\t\t\tWagonData ( wag1 folder )"),
               QStringLiteral("\t\t\twagondata ( \"Name With Blank\" \"Folder With Blank\" )"),
               QStringLiteral("\t\t\tEngineData ( loco engines )"),
               QStringLiteral("\t\t\tWagonData ( Missing Fold )"),
               QStringLiteral("\t\t\tengineDATA ( gone lowerfolder )"),
               QStringLiteral("\t\t\tEngineData ( \"Quoted\" bare )"),
               QStringLiteral("\t\t\tWagonData ( lonely )"),
               QStringLiteral("\t\t\tWagonData ( empty ENGINES )"),
               QStringLiteral("\t\t\tWagonData ( stray ") + climb + QStringLiteral(" )"),
               QStringLiteral("\t\t\tEngineData ( a b ) )"),
               QStringLiteral("\t\t\tWagonData ( a b ) )"),
               QStringLiteral("\t\t\tWagonData ( no closing"),
               QStringLiteral("\t\t\tEngineData no parentheses")});
    const QString ts = state.paths.trainsetPath;
    const QString file = QStringLiteral("run.act");
    // Entries follow the order of the lines in the activity. The two syntax entries are for one
    // wagon line and one engine line. The lines with an extra bracket still give missing entries,
    // and the engine's entry keeps the bracket in its folder.
    for (const bool all : {false, true}) {
        // Only engine folders are upper-cased, only in the all-activities test, and not
        // when the name is quoted and the folder is not.
        const Result result = expectReports(
            file, all,
            {missingEntry(file, false, QStringLiteral("Missing"), QStringLiteral("Fold"), ts),
             missingEntry(file, true, QStringLiteral("gone"), all ? QStringLiteral("LOWERFOLDER") : QStringLiteral("lowerfolder"),
                          ts),
             missingEntry(file, true, QStringLiteral("Quoted"), QStringLiteral("bare"), ts),
             missingEntry(file, false, QString(), QStringLiteral("lonely"), ts),
             missingEntry(file, false, QStringLiteral("empty"), QStringLiteral("ENGINES"), ts),
             missingEntry(file, false, QStringLiteral("stray"), climb, ts),
             missingEntry(file, true, QStringLiteral("a"), all ? QStringLiteral("B )") : QStringLiteral("b )"), ts),
             missingEntry(file, false, QStringLiteral("a"), QStringLiteral("b"), ts)},
            {syntaxEntry(file, false), syntaxEntry(file, true)});
        // An activity that holds syntax errors but could be read is not reported as unreadable.
        EXPECT_FALSE(result.activityUnreadable);
    }
    // The folder line is a path the user reads: the stored TRAINSET path, "/", then the
    // folder as the reference writes it.
    EXPECT_EQ(missingEntry(file, false, QString(), QStringLiteral("lonely"), QStringLiteral("/msts/TRAINS/TRAINSET")),
              QStringLiteral("[WAGON FILE MISSING]\r\nThe wagon file .WAG does not exist in the folder\r\n"
                             "/msts/TRAINS/TRAINSET/lonely\r\n(ACTIVITY run.act)"));
    // On disk the stored trainset part is written with the platform's separators and in the local
    // 8-bit encoding; the folder is joined after it with a plain /.
    EXPECT_TRUE(report(QStringLiteral("ActMissing.txt"))
                    .contains((QDir::toNativeSeparators(state.paths.trainsetPath) + QStringLiteral("/Fold\r\n")).toLocal8Bit()));
    // An engine line's syntax entry names the EngineData keyword.
    EXPECT_EQ(syntaxEntry(file, true),
              QStringLiteral("[SYNTAX ERROR]\r\nThe activity file run.act\r\n has missing parenthesis in the line "
                             "\"EngineData\".\r\n"));
}

TEST_F(LooseTestReports, AKeywordWordInsideANameOrFolderMakesNoUnitLine)
{
    // The keyword of the other kind, or the line's own, inside a reference's name or
    // folder is a word of that name: each line is checked for its own unit only. Tabs
    // after a keyword read as blanks; a keyword outside every reference still counts,
    // with or without its brackets.
    unitFile(QStringLiteral("ENGINEDATA_PACK/ATSF_74912.wag"));
    // The folders of installed units hold keyword words. None of these units shows up in the
    // report, so each such line was read as one whole reference.
    unitFile(QStringLiteral("EngineData Pack/KW_Hopper.wag"));
    unitFile(QStringLiteral("WagonData Pack/w1.wag"));
    unitFile(QStringLiteral("wagondata box/w2.wag"));
    unitFile(QStringLiteral("WagonData Locos/e1.eng"));
    unitFile(QStringLiteral("F/w3.wag"));
    // Every line but the last two names an installed unit. The gone reference gives the only
    // missing entry and the bare EngineData line the only syntax entry.
    writeMsts(QStringLiteral("ROUTES/R/ACTIVITIES/run.act"),
              {QStringLiteral("\t\t\tWagonData ( ATSF_74912 ENGINEDATA_PACK )"),
               QStringLiteral("\t\t\tWagonData ( KW_Hopper \"EngineData Pack\" )"),
               QStringLiteral("\t\t\tWagonData\t( KW_Hopper \"EngineData Pack\" )"),
               QStringLiteral("\t\t\tWagonData ( w1 \"WagonData Pack\" )"),
               QStringLiteral("\t\t\twagondata \t( w2 \"wagondata box\" )"),
               QStringLiteral("\t\t\tEngineData ( e1 \"WagonData Locos\" )"),
               QStringLiteral("\t\t\tWagonData\t\t( w3 F )"),
               QStringLiteral("\t\t\tEngineData\t( gone \"EngineData Pack\" )"),
               QStringLiteral("\t\t\tEngineData no parentheses")});
    const QString ts = state.paths.trainsetPath;
    const QString file = QStringLiteral("run.act");
    // In the all-activities run the engine folder is upper-cased, blank included: EngineData Pack
    // becomes ENGINEDATA PACK.
    for (const bool all : {false, true}) {
        expectReports(file, all,
                      {missingEntry(file, true, QStringLiteral("gone"),
                                    all ? QStringLiteral("ENGINEDATA PACK") : QStringLiteral("EngineData Pack"), ts)},
                      {syntaxEntry(file, true)});
    }
}

TEST_F(LooseTestReports, UnreadableActivityEndsTheRunAndEntriesBeforeItStay)
{
    // b.act is never written, so reading it fails. The run stops there and c.act's reference never
    // reaches the report, but the entry already written for a.act stays.
    writeMsts(QStringLiteral("ROUTES/R/ACTIVITIES/a.act"), {QStringLiteral("WagonData ( x y )")});
    writeMsts(QStringLiteral("ROUTES/R/ACTIVITIES/c.act"), {QStringLiteral("WagonData ( p q )")});
    const Result result = runOn({QStringLiteral("a.act"), QStringLiteral("b.act"), QStringLiteral("c.act")}, true);
    EXPECT_TRUE(result.activityUnreadable);
    EXPECT_EQ(report(QStringLiteral("ActMissing.txt")),
              entries({missingEntry(QStringLiteral("a.act"), false, QStringLiteral("x"), QStringLiteral("y"),
                                    state.paths.trainsetPath)}));
}

TEST_F(LooseTestReports, LargeActivityIsReadToItsEnd)
{
    // About 50 MB of loose consist lines, the last one naming a missing wagon.
    QByteArray body;
    const QByteArray line = "\t\t\t\tWagon ( UiD ( 1 ) Comment ( padding padding padding padding padding ) )\r\n";
    // 25 MiB of 8-bit text, reserved in advance so the loop does not keep reallocating. Widened to
    // UTF-16 below, it becomes 50 MiB.
    body.reserve(26 * 1024 * 1024);
    while (body.size() < 25 * 1024 * 1024)
        body += line;
    body += "\t\t\t\tWagonData ( last gone )\r\n";
    // A little-endian byte-order mark, then each byte followed by a zero byte, which turns this
    // ASCII text into UTF-16LE.
    QByteArray utf16("\xff\xfe", 2);
    utf16.reserve(body.size() * 2 + 2);
    for (const char c : body) {
        utf16 += c;
        utf16 += '\0';
    }
    writeRaw(QStringLiteral("ROUTES/R/ACTIVITIES/big.act"), utf16);
    // Only the last line is a loose-consist reference, so a single entry shows that the reader
    // reached the end of the file.
    const Result result = runOn({QStringLiteral("big.act")}, false);
    EXPECT_FALSE(result.activityUnreadable);
    EXPECT_EQ(report(QStringLiteral("ActMissing.txt")),
              entries({missingEntry(QStringLiteral("big.act"), false, QStringLiteral("last"), QStringLiteral("gone"),
                                    state.paths.trainsetPath)}));
}

TEST_F(LooseTestReports, GeneratedActivitiesWithPlantedFaults)
{
    QTemporaryDir dir;
    // A generated installation with faults planted in its loose consists. The generator reports
    // which references it left uninstalled and which lines it broke, and the expected reports are
    // built from that.
    GeneratorOptions options;
    options.outDir = dir.path();
    options.engines = 8;
    options.wagons = 16;
    options.consists = 4;
    options.routes = 2;
    options.activitiesPerRoute = 4;
    options.looseConsistFaults = true;
    const GeneratorResult generated = MstsGenerator().generate(options);
    ASSERT_TRUE(generated.ok);
    state.paths.mstsPath = generated.mstsPath;
    state.paths.trainsetPath = generated.trainsetPath;
    const QString ts = generated.trainsetPath;
    int planted = 0;
    // Each route is tested twice, one activity at a time and then all activities. The reports are
    // removed before each run so that they hold only that run's entries.
    for (const GeneratedRoute& route : generated.routes) {
        for (const bool all : {false, true}) {
            QFile::remove(reportsFolder() + QStringLiteral("/ActMissing.txt"));
            QFile::remove(reportsFolder() + QStringLiteral("/ActSyntax.txt"));
            QStringList files;
            QStringList missing;
            QStringList syntax;
            for (const GeneratedActivity& activity : route.activities) {
                files.append(activity.fileName);
                // Expected entries follow the order of the activities, then their loose consists,
                // then their units. An engine's folder is upper-cased only in the all-activities
                // run.
                for (const QVector<ConsistUnitRef>& loose : activity.looseConsists)
                    for (const ConsistUnitRef& unit : loose)
                        if (!unit.installed)
                            missing.append(missingEntry(activity.fileName, unit.isEngine, unit.name,
                                                        all && unit.isEngine ? unit.folder.toUpper() : unit.folder, ts));
                // A broken line's kind comes from its text: a line starting with Engine gives an
                // engine syntax entry.
                for (const QString& broken : activity.brokenLooseLines)
                    syntax.append(syntaxEntry(activity.fileName, broken.startsWith(QLatin1String("Engine"))));
            }
            // Counts the planted missing units, so the test can show afterwards that the generator
            // planted at least one.
            planted += int(missing.size());
            LooseConsistTest::Run run;
            run.activitiesFolder = route.folderPath + QStringLiteral("/ACTIVITIES");
            run.trainsetPath = generated.trainsetPath;
            run.mstsPath = generated.mstsPath;
            run.allActivities = all;
            const Result result =
                testActivities(files, run, [this](const QString& msg, int type) { return tester.writeErrorByType(msg, type); });
            // foundProblem must be true exactly when some entry is expected.
            EXPECT_EQ(result.foundProblem, !missing.isEmpty() || !syntax.isEmpty());
            EXPECT_EQ(report(QStringLiteral("ActMissing.txt")), entries(missing));
            EXPECT_EQ(report(QStringLiteral("ActSyntax.txt")), entries(syntax));
        }
    }
    EXPECT_GT(planted, 0);

    // Without planted faults every reference is found, those of wagons whose name or
    // folder holds a keyword's word ("WagonData Pack", ENGINEDATA_PACK) included.
    QTemporaryDir clean;
    options.outDir = clean.path();
    options.looseConsistFaults = false;
    options.keywordNamedUnits = true;
    const GeneratorResult tidy = MstsGenerator().generate(options);
    ASSERT_TRUE(tidy.ok);
    for (const GeneratedRoute& route : tidy.routes) {
        QStringList files;
        for (const GeneratedActivity& activity : route.activities)
            files.append(activity.fileName);
        // Aggregate initialisation in Run's member order: activities folder, trainset, root, all
        // activities.
        LooseConsistTest::Run run{route.folderPath + QStringLiteral("/ACTIVITIES"), tidy.trainsetPath, tidy.mstsPath, true};
        // No writer is passed, and only the result is checked.
        EXPECT_FALSE(testActivities(files, run, {}).foundProblem);
    }
}

} // namespace
