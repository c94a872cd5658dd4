/*
 * Checks how FileTester turns findings into report files and window counters. It covers which
 * report and category label each section and type maps to, the byte layout of an entry, counter
 * resets and what the delete calls remove. It also covers write failures: a report that cannot be
 * written is told once per run, a full disk cuts a report back to its last whole entry, a link in
 * a report's place is not followed, and a report deleted during a window turn is made again.
 */
#include "SmallDisk.h"
#include "TesterFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// One row of the mapping table holds a section and a type, the report file name expected from
// them, and which of the six category labels the row should raise.
struct NameCase {
    const char* section;
    int type;
    const char* report; // "" = none
    int label;          // category label index, -1 = none raised
};

// Each section gets types 1 to 7, plus edge cases: an upper-case section, an empty section and
// types 0 and 8 get no report and raise no label. Wagons have no cab-view report, consists write
// only missing and syntax reports, and types 3 and 7 share the shapes report.
const NameCase kNames[] = {
    {"eng", 1, "EngMissing.txt", 1},   {"eng", 2, "EngSyntax.txt", 0},   {"eng", 3, "EngShapes.txt", 4},
    {"eng", 4, "EngCabViews.txt", 2},  {"eng", 5, "EngSounds.txt", 3},   {"eng", 6, "EngOthers.txt", 5},
    {"eng", 7, "EngShapes.txt", 4},    {"wag", 1, "WagMissing.txt", 1},  {"wag", 2, "WagSyntax.txt", 0},
    {"wag", 3, "WagShapes.txt", 4},    {"wag", 4, "", -1},               {"wag", 5, "WagSounds.txt", 3},
    {"wag", 6, "WagOthers.txt", 5},    {"wag", 7, "WagShapes.txt", 4},   {"con", 1, "ConMissing.txt", 1},
    {"con", 2, "ConSyntax.txt", 0},    {"con", 3, "", -1},               {"con", 4, "", -1},
    {"con", 5, "", -1},                {"con", 6, "", -1},               {"con", 7, "", -1},
    {"act", 1, "ActMissing.txt", 1},   {"act", 2, "ActSyntax.txt", 0},   {"act", 3, "", -1},
    {"act", 7, "", -1},                {"ENG", 1, "", -1},               {"", 1, "", -1},
    {"eng", 0, "", -1},                {"eng", 8, "", -1},
};

class ReportsTest : public TesterFixture {};

TEST_F(ReportsTest, EachSectionAndTypeGoesToItsReportAndCategory)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(std::string(c.section) + " type " + std::to_string(c.type));
        // Each row starts from an empty Reports folder and zero category counts, so only this
        // row's write is seen.
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        tester->categoryCounts.fill(0);
        tester->testSection = QString::fromLatin1(c.section);
        EXPECT_EQ(reportFileName(tester->testSection, c.type), QString::fromLatin1(c.report));
        // A type with no report still returns success here; only the file list tells the two cases
        // apart.
        ASSERT_TRUE(bool(tester->writeErrorByType(QStringLiteral("[X]\r\nbody"), c.type)));
        const QStringList written = QDir(reportsFolder()).entryList(QDir::Files);
        if (*c.report) {
            EXPECT_EQ(written, QStringList{QString::fromLatin1(c.report)});
        } else {
            EXPECT_TRUE(written.isEmpty());
        }
        // As the table rows show, label 0 is syntax, 1 missing, 2 cab views, 3 sounds, 4 shapes
        // and 5 others.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(tester->categoryCounts[i], i == c.label ? 1 : 0) << "label " << i;
    }
}

TEST_F(ReportsTest, EntryLayoutIsByteExactAndAppends)
{
    tester->testSection = QStringLiteral("eng");
    tester->writeErrorByType(QStringLiteral("[SYNTAX ERROR]\r\nline one\r\nline two\r\nline three"), 2);
    // An entry is the text with CRLF line ends, one more CRLF, forty dashes and a closing CRLF.
    const QByteArray first = "[SYNTAX ERROR]\r\nline one\r\nline two\r\nline three\r\n"
                             "----------------------------------------\r\n";
    EXPECT_EQ(report(QStringLiteral("EngSyntax.txt")), first);
    // Windows-1252, not UTF-8: e-acute is one byte, the euro sign is 0x80.
    tester->writeErrorByType(QStringLiteral("[NAME ERROR]\r\nCaf\u00e9 \u20ac"), 2);
    // The second write is appended after the first entry instead of replacing it.
    EXPECT_EQ(report(QStringLiteral("EngSyntax.txt")),
              first + QByteArray("[NAME ERROR]\r\nCaf\xE9 \x80\r\n----------------------------------------\r\n"));
    // Both entries were type 2, so the syntax category and its label each reach 2.
    EXPECT_EQ(tester->categoryCounts[0], 2);
    EXPECT_EQ(observer.categoryLabels[0], 2);
}

TEST_F(ReportsTest, FindingStepCountsCleansAndWrites)
{
    tester->testSection = QStringLiteral("eng");
    QString line = QStringLiteral("\t\tWagonShape\t( a.s )\t ");
    // The body callback captures the line by reference, so it sees the line after reportFinding
    // has cleaned it.
    tester->reportFinding(QStringLiteral("[SYNTAX ERROR]"), ListType::Syntax, FindingLevel::Critical, &line,
                          [&] { return QStringList{QStringLiteral("The error was found on this line: ") + line}; });
    // Leading and trailing blanks and tabs are cut, and the tab between the keyword and the
    // parenthesis becomes one blank.
    EXPECT_EQ(line, QStringLiteral("WagonShape ( a.s )"));
    EXPECT_EQ(report(QStringLiteral("EngSyntax.txt")),
              entry(QStringLiteral("[SYNTAX ERROR]"), {QStringLiteral("The error was found on this line: WagonShape ( a.s )")}));
    EXPECT_EQ(tester->errorCount, 1);
    EXPECT_EQ(tester->criticalCount, 1);
    // One critical finding sets the error label to 1, shows the error icons and sets the first
    // level label.
    EXPECT_EQ(observer.errorLabel, 1);
    EXPECT_TRUE(observer.iconsShown);
    EXPECT_EQ(observer.levelLabels[0], 1);

    // A type the section has no report for still counts the finding and its level.
    tester->reportFinding(QStringLiteral("[X]"), ListType::CabViews, FindingLevel::Minor, nullptr,
                          [] { return QStringList{QStringLiteral("b")}; });
    // The engine section has a cab-view report, so the Minor finding above was written; wagons
    // have none, so this Serious one is only counted.
    tester->testSection = QStringLiteral("wag");
    tester->reportFinding(QStringLiteral("[X]"), ListType::CabViews, FindingLevel::Serious, nullptr,
                          [] { return QStringList{QStringLiteral("b")}; });
    EXPECT_EQ(tester->errorCount, 3);
    EXPECT_EQ(tester->minorCount, 1);
    EXPECT_EQ(tester->seriousCount, 1);
    EXPECT_EQ(tester->categoryCounts[2], 1); // only the engine one
    ASSERT_EQ(observer.findings.size(), 3);
    EXPECT_TRUE(observer.findings[1].written);
    EXPECT_FALSE(observer.findings[2].written);
    EXPECT_TRUE(observer.findings[2].reportName.isEmpty());
}

TEST_F(ReportsTest, DeleteAllReportsKeepsActivityReportsAndZeroesLabels)
{
    // Writes every deletable report, then two activity reports that must survive.
    for (const QString& name : FileTester::deletableReportNames())
        writeBytes(reportsFolder() + u'/' + name, "x");
    writeBytes(reportsFolder() + QStringLiteral("/ActMissing.txt"), "x");
    writeBytes(reportsFolder() + QStringLiteral("/ActSyntax.txt"), "x");
    // The deletable set has eighteen names, and the activity reports are not among them.
    EXPECT_EQ(FileTester::deletableReportNames().size(), 18);
    EXPECT_TRUE(FileTester::anyDeletableReportPresent());
    tester->errorCount = 7;
    tester->criticalCount = 3;
    tester->categoryCounts = {1, 2, 3, 4, 5, 6};
    tester->deleteAllReports();
    EXPECT_EQ(QDir(reportsFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("ActMissing.txt"), QStringLiteral("ActSyntax.txt")}));
    EXPECT_FALSE(FileTester::anyDeletableReportPresent());
    // Deleting zeroes the category counts and every window label, but the tester's error and level
    // counts stay as they were.
    EXPECT_EQ(tester->errorCount, 7);
    EXPECT_EQ(tester->criticalCount, 3);
    EXPECT_EQ(observer.errorLabel, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(observer.levelLabels[i], 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(observer.categoryLabels[i], 0);
        EXPECT_EQ(tester->categoryCounts[i], 0);
    }
    // Nothing there: no fault.
    tester->deleteAllReports();
}

TEST_F(ReportsTest, DeleteButtonStateLooksAtTheEighteenOnly)
{
    EXPECT_FALSE(FileTester::anyDeletableReportPresent());
    writeBytes(reportsFolder() + QStringLiteral("/ActMissing.txt"), "x");
    EXPECT_FALSE(FileTester::anyDeletableReportPresent());
    // EngDuplicate is among the eighteen even though no row of the mapping table writes it.
    writeBytes(reportsFolder() + QStringLiteral("/EngDuplicate.txt"), "x");
    EXPECT_TRUE(FileTester::anyDeletableReportPresent());
    QDir(reportsFolder()).removeRecursively();
    EXPECT_FALSE(FileTester::anyDeletableReportPresent());
}

TEST_F(ReportsTest, SectionReportsDeletedAtRunStart)
{
    const QStringList all{QStringLiteral("EngCabViews.txt"), QStringLiteral("EngSounds.txt"), QStringLiteral("EngDuplicate.txt"),
                          QStringLiteral("EngMissing.txt"),  QStringLiteral("EngShapes.txt"), QStringLiteral("WagSounds.txt"),
                          QStringLiteral("WagMissing.txt"),  QStringLiteral("ConSyntax.txt"), QStringLiteral("ActMissing.txt")};
    for (const QString& n : all)
        writeBytes(reportsFolder() + u'/' + n, "x");
    // With all three flags false, eng loses only EngMissing and EngShapes; its cab-view, sound and
    // duplicate reports stay.
    FileTester::deleteSectionReports(QStringLiteral("eng"), false, false, false);
    EXPECT_EQ(QDir(reportsFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("ActMissing.txt"), QStringLiteral("ConSyntax.txt"), QStringLiteral("EngCabViews.txt"),
                           QStringLiteral("EngDuplicate.txt"), QStringLiteral("EngSounds.txt"), QStringLiteral("WagMissing.txt"),
                           QStringLiteral("WagSounds.txt")}));
    // With every flag set, the eng call removes the three remaining Eng reports; the wag call
    // removes both of its reports, and the act call removes none, so ActMissing is kept.
    FileTester::deleteSectionReports(QStringLiteral("eng"), true, true, true);
    FileTester::deleteSectionReports(QStringLiteral("wag"), false, true, false);
    FileTester::deleteSectionReports(QStringLiteral("act"), true, true, true);
    EXPECT_EQ(QDir(reportsFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("ActMissing.txt"), QStringLiteral("ConSyntax.txt")}));
    // With no flags, the consist section's syntax report goes.
    FileTester::deleteSectionReports(QStringLiteral("con"), false, false, false);
    EXPECT_EQ(QDir(reportsFolder()).entryList(QDir::Files), QStringList{QStringLiteral("ActMissing.txt")});
}

TEST_F(ReportsTest, UnwritableReportIsToldOncePerRunAndFindingsStillCount)
{
    tester->testSection = QStringLiteral("eng");
    tester->startRun();
    // A folder in the report's place cannot be replaced by a file, whoever runs the test.
    QDir(reportsFolder()).mkpath(QStringLiteral("EngMissing.txt"));
    auto find = [&](ListType type) {
        tester->reportFinding(QStringLiteral("[ENGINE FILE MISSING]"), type, FindingLevel::Critical, nullptr,
                              [] { return QStringList{QStringLiteral("body")}; });
    };
    find(ListType::Missing);
    find(ListType::Missing);
    // Syntax findings go to EngSyntax, which can still be written, so this one lands.
    find(ListType::Syntax); // this one is written
    EXPECT_EQ(tester->errorCount, 3);
    EXPECT_EQ(tester->criticalCount, 3);
    // Category counts rise only for written findings, while error and critical counts take every
    // finding.
    EXPECT_EQ(tester->categoryCounts[1], 0);
    EXPECT_EQ(tester->categoryCounts[0], 1);
    // Two failed writes to the same report raise a single critical message that names the file.
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(answers.script.asked[0].text.contains(QStringLiteral("EngMissing.txt")));
    ASSERT_EQ(observer.failedReports.size(), 1);
    EXPECT_FALSE(observer.findings[0].written);
    EXPECT_TRUE(observer.findings[2].written);

    // The next run tells it again, once.
    tester->startRun();
    // startRun zeroed the error count and re-armed the message, so the same failure is told once
    // more.
    EXPECT_EQ(tester->errorCount, 0);
    find(ListType::Missing);
    find(ListType::Missing);
    EXPECT_EQ(answers.script.asked.size(), 2);

    // The Reports folder vanishing during a run: findings counted, nothing created.
    tester->startRun();
    // With the folder removed after startRun, writing must not make it again, and the failure is
    // told for this run.
    QDir(reportsFolder()).removeRecursively();
    find(ListType::Syntax);
    EXPECT_FALSE(QFileInfo::exists(reportsFolder()));
    EXPECT_EQ(tester->errorCount, 1);
    EXPECT_EQ(tester->categoryCounts[0], 0);
    EXPECT_EQ(answers.script.asked.size(), 3);
    // The loose-consist test gets the failure back from the writer.
    tester->testSection = QStringLiteral("act");
    EXPECT_FALSE(bool(tester->writeErrorByType(QStringLiteral("[X]"), 1)));
}

TEST_F(ReportsTest, AnEntryThatDoesNotFitIsCutBackToTheLastWholeOne)
{
    tester->testSection = QStringLiteral("eng");
    tester->startRun();
    ASSERT_TRUE(bool(tester->writeErrorByType(QStringLiteral("[FIRST]"), 2)));
    const QByteArray whole = report(QStringLiteral("EngSyntax.txt"));
    ASSERT_FALSE(whole.isEmpty());
    WriteResult cut;
    {
        // The disk fills up a few bytes into the second entry.
        FileSizeLimit limit(rlim_t(whole.size() + 10));
        ASSERT_TRUE(limit.ok());
        cut = tester->writeErrorByType(QStringLiteral("[SECOND]\r\n") + QString(200, u'x'), 2);
    }
    // The failed write leaves the report exactly as it was after the first entry and adds no
    // category count.
    EXPECT_FALSE(bool(cut));
    EXPECT_EQ(report(QStringLiteral("EngSyntax.txt")), whole);
    EXPECT_EQ(tester->categoryCounts[0], 1);
    EXPECT_EQ(answers.script.asked.size(), 1) << "told once";
    // Room again: the next entry follows the last whole one.
    ASSERT_TRUE(bool(tester->writeErrorByType(QStringLiteral("[THIRD]"), 2)));
    EXPECT_TRUE(report(QStringLiteral("EngSyntax.txt")).startsWith(whole + "[THIRD]"));
}

TEST_F(ReportsTest, AReportThatIsALinkIsNotWrittenThrough)
{
    tester->testSection = QStringLiteral("eng");
    tester->startRun();
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // A link at the report's path points to a file elsewhere; writing must fail and leave that
    // file holding its four bytes.
    ASSERT_TRUE(QFile::link(victim, reportsFolder() + QStringLiteral("/EngMissing.txt")));
    EXPECT_FALSE(bool(tester->writeErrorByType(QStringLiteral("[MISSING]"), 1)));
    QFile back(victim);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("keep"));
}

TEST_F(ReportsTest, RunStartAndSectionResetZeroTheRightCounters)
{
    tester->testSection = QStringLiteral("con");
    tester->reportFinding(QStringLiteral("[X]"), ListType::Missing, FindingLevel::Serious, nullptr,
                          [] { return QStringList{QStringLiteral("b")}; });
    tester->testedCount = 4;
    // resetLevelCounts zeroes only the level counts; the error, category and tested counts survive
    // until startRun.
    tester->resetLevelCounts();
    EXPECT_EQ(tester->seriousCount, 0);
    EXPECT_EQ(tester->errorCount, 1);
    EXPECT_EQ(tester->categoryCounts[1], 1);
    EXPECT_EQ(tester->testedCount, 4);
    tester->startRun();
    EXPECT_EQ(tester->errorCount, 0);
    EXPECT_EQ(tester->testedCount, 0);
    EXPECT_EQ(tester->categoryCounts[1], 0);
    EXPECT_EQ(observer.categoryLabels[1], 0);
    // With the tested count at zero, the caption reads in the plural.
    EXPECT_EQ(tester->testedFilesCaption(), QStringLiteral("0 files tested"));
}

} // namespace

namespace {

// Builds a replayable finding on the syntax list at Serious level, so it is written to the
// section's syntax report.
RecordedUnit::Event findingEvent(const QString& tag, const QString& body)
{
    return {RecordedUnit::Kind::Finding, ListType::Syntax, FindingLevel::Serious, tag, body};
}

// Builds the expected bytes of one entry: tag, CRLF, body, CRLF, forty dashes and CRLF. Latin-1
// gives the writer's bytes for the plain ASCII text used here.
QByteArray entryBytes(const QString& tag, const QString& body)
{
    return (tag + QStringLiteral("\r\n") + body + QStringLiteral("\r\n") + QString(40, u'-') + QStringLiteral("\r\n"))
        .toLatin1();
}

} // namespace

// Within a unit the report stays open from one entry to the next; a full disk still
// leaves it ending after a whole entry, and the next entry that fits follows that one.
TEST_F(ReportsTest, EntriesOfOneUnitCutBackToTheLastWholeOneWhenTheDiskFills)
{
    tester->testSection = QStringLiteral("eng");
    tester->startRun();
    const QString bigBody = QString(300, u'x');
    RecordedUnit unit;
    unit.events = {findingEvent(QStringLiteral("[FIRST]"), QStringLiteral("one")),
                   findingEvent(QStringLiteral("[SECOND]"), bigBody),
                   findingEvent(QStringLiteral("[THIRD]"), QStringLiteral("three"))};
    const QByteArray first = entryBytes(QStringLiteral("[FIRST]"), QStringLiteral("one"));
    const QByteArray third = entryBytes(QStringLiteral("[THIRD]"), QStringLiteral("three"));
    {
        // The limit fits the first and third entries exactly, so the 300-character second entry
        // fails and the third still fits after the first.
        FileSizeLimit limit(rlim_t(first.size() + third.size()));
        ASSERT_TRUE(limit.ok());
        tester->replay(unit);
    }
    EXPECT_EQ(report(QStringLiteral("EngSyntax.txt")), first + third);
    // All three findings count as errors, but only the two written ones reach the syntax category.
    EXPECT_EQ(tester->errorCount, 3);
    EXPECT_EQ(tester->categoryCounts[0], 2);
    ASSERT_EQ(observer.findings.size(), 3);
    EXPECT_TRUE(observer.findings[0].written);
    EXPECT_FALSE(observer.findings[1].written);
    EXPECT_TRUE(observer.findings[2].written);
    EXPECT_EQ(answers.script.asked.size(), 1) << "told once";
}

// "Del Reports" while the window has its turn in the middle of a unit: the entries
// after it go to a new report, not to the deleted one.
TEST_F(ReportsTest, AReportDeletedDuringATurnOfTheWindowIsMadeAgain)
{
    // This observer runs a hook whenever the tester offers the window a turn.
    class DeletingObserver : public RecordingObserver {
    public:
        std::function<void()> onYield;
        void yieldToEventLoop() override
        {
            if (onYield)
                onYield();
        }
    } deleting;
    tester->setObserver(&deleting);
    // The hook deletes every report during the Yield event, which falls between the two findings.
    deleting.onYield = [&] { tester->deleteAllReports(); };
    tester->testSection = QStringLiteral("eng");
    tester->startRun();
    RecordedUnit unit;
    unit.events = {findingEvent(QStringLiteral("[BEFORE]"), QStringLiteral("a")),
                   {RecordedUnit::Kind::Yield, ListType::Missing, FindingLevel::Critical, {}, {}},
                   findingEvent(QStringLiteral("[AFTER]"), QStringLiteral("b"))};
    // replay writes [BEFORE], yields, then writes [AFTER], so the report made again must hold only
    // the [AFTER] entry.
    tester->replay(unit);
    EXPECT_EQ(report(QStringLiteral("EngSyntax.txt")), entryBytes(QStringLiteral("[AFTER]"), QStringLiteral("b")));
}
