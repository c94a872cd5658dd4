/*
 * Checks the rules behind the unit test window that need no window. They cover how a list line is
 * built from a unit and split back into name and file, and how the engine and wagon filters pick
 * items. They also cover how items are matched back to table entries, how reports are deleted and
 * found, which consist names count as plain, and how consists go to the trash after a question.
 * Each test uses the fixture's temporary folders, so reports and consists are real files checked
 * on disk after each call. The recycling test also reads the scripted answers to see each question
 * and message shown.
 */
#include "TesterWindowFixture.h"

#include "tester/FileTester.h"
#include "tester/TestWindowRules.h"

namespace {

using namespace TestWindowRules;

// Adds only a helper for where a trashed file lands; folders, state and answers come from
// TesterWindowFixture.
class TestWindowRulesTest : public TesterWindowFixture {
protected:
    // SetUp exports dataHome as XDG_DATA_HOME, so Trash/files under it is where a file sent to the
    // trash is expected.
    QString trashed(const QString& name) const
    {
        return dataHome.path() + QStringLiteral("/Trash/files/") + name;
    }
};

TEST_F(TestWindowRulesTest, ListLinesAndTheirParts)
{
    // A display name is given, so it is used as is rather than the file name without its
    // extension.
    const UnitRecord gp38 = unit(QStringLiteral("GP38"), QStringLiteral("GP38.eng"), QStringLiteral("GP38 BNSF"));
    const QString line = testListLine(gp38);
    // The expected line is the display name, 40 spaces of padding, then a caret and the file name.
    EXPECT_EQ(line, QStringLiteral("GP38 BNSF") + QString(40, u' ') + QStringLiteral("^GP38.eng"));
    const ItemParts parts = splitItem(line);
    // splitItem drops the 40 spaces of padding from the name part, as the comparison with the bare
    // display name shows.
    EXPECT_EQ(parts.namePart, QStringLiteral("GP38 BNSF"));
    EXPECT_EQ(parts.filePart, QStringLiteral("GP38.eng"));
    // The last caret splits; an item without one is all name.
    EXPECT_EQ(splitItem(QStringLiteral("A^B  ^c.eng")).namePart, QStringLiteral("A^B"));
    // Surrounding spaces are trimmed even when there is no caret.
    EXPECT_EQ(splitItem(QStringLiteral(" Train.con ")).namePart, QStringLiteral("Train.con"));
    EXPECT_TRUE(splitItem(QStringLiteral("Train.con")).filePart.isEmpty());
    // Zero still takes the plural noun.
    EXPECT_EQ(countCaption(0, Consists), QStringLiteral("Found 0 consists"));
    EXPECT_EQ(countCaption(12, Engines), QStringLiteral("Found 12 engines"));
}

TEST_F(TestWindowRulesTest, EngineFilters)
{
    UnitTable engines(kEngineTableLimit);
    engines.add(unit(QStringLiteral("a"), QStringLiteral("S1.eng"), {}, QStringLiteral("Steam")));
    engines.add(unit(QStringLiteral("b"), QStringLiteral("S2.eng"), {}, QStringLiteral("STEAM")));
    engines.add(unit(QStringLiteral("c"), QStringLiteral("S3.eng"), {}, QStringLiteral("steam")));
    engines.add(unit(QStringLiteral("d"), QStringLiteral("D1.eng"), {}, QStringLiteral("Diesel")));
    // Type matching ignores case: Steam, STEAM and steam all pass the Steam filter, Diesel does
    // not.
    EXPECT_EQ(engineItems(engines, QStringLiteral("Steam")).items.size(), 3);
    EXPECT_EQ(engineItems(engines, QStringLiteral("All")).items.size(), 4);
    EXPECT_EQ(engineItems(engines, QStringLiteral("ALL")).items.size(), 0) << "only \"All\" exactly lists all";

    // unit() sets driveable to -1 on every entry, so none is an AI engine yet and cab views are
    // not disabled.
    SectionItems ai = engineItems(engines, QStringLiteral("AI"));
    EXPECT_TRUE(ai.items.isEmpty());
    EXPECT_FALSE(ai.disablesCabViews);
    // A driveable value of 0 makes the fourth entry the only AI engine, and the result then asks
    // for cab views to be disabled.
    engines.entry(3).driveable = 0;
    ai = engineItems(engines, QStringLiteral("AI"));
    EXPECT_EQ(ai.items, QStringList{testListLine(engines.at(3))});
    EXPECT_TRUE(ai.disablesCabViews);

    UnitTable wagons(kWagonTableLimit);
    wagons.add(unit(QStringLiteral("w"), QStringLiteral("F.wag"), {}, QStringLiteral("Freight")));
    wagons.add(unit(QStringLiteral("t"), QStringLiteral("T.wag"), {}, QStringLiteral("Tender")));
    // wagonItems returns a plain list; its filter also ignores case, so freight matches Freight.
    EXPECT_EQ(wagonItems(wagons, QStringLiteral("freight")).size(), 1);
    EXPECT_EQ(wagonItems(wagons, QStringLiteral("All")).size(), 2);
}

TEST_F(TestWindowRulesTest, ItemsFindTheirUnits)
{
    // Two engines share a file name and differ in display name; the wagon shares the first
    // engine's display name, for the editor lookup below.
    state.engineTable.add(unit(QStringLiteral("a"), QStringLiteral("GP38.eng"), QStringLiteral("Same")));
    state.engineTable.add(unit(QStringLiteral("b"), QStringLiteral("GP38.eng"), QStringLiteral("GP38 BNSF")));
    state.wagonTable.add(unit(QStringLiteral("w"), QStringLiteral("Box.wag"), QStringLiteral("Same")));
    // Built from the second engine with both parts in other case, so matching must ignore case in
    // name and file alike.
    const QString item = QStringLiteral("gp38 bnsf") + QString(40, u' ') + QStringLiteral("^gp38.ENG");
    // Index 1, because name and file must both agree; entry 0 shares only the file.
    EXPECT_EQ(unitIndexForItem(state.engineTable, item), 1);
    // -1 means no unit has that item.
    EXPECT_EQ(unitIndexForItem(state.engineTable, QStringLiteral("Gone^Gone.eng")), -1);

    // The index a run builds once gives the same answers, the earliest of equal items first.
    state.engineTable.add(unit(QStringLiteral("c"), QStringLiteral("gp38.ENG"), QStringLiteral("gp38 bnsf")));
    // Entry 2 now equals entry 1 apart from case; the index must still return 1, the earlier one.
    const UnitItemIndex index(state.engineTable);
    EXPECT_EQ(index.find(item), 1);
    // Name and file both agree with entry 0 once case is ignored.
    EXPECT_EQ(index.find(QStringLiteral("same^GP38.eng")), 0);
    EXPECT_EQ(index.find(QStringLiteral("Gone^Gone.eng")), -1);

    // Ctrl+click: by display name, engines before wagons.
    EXPECT_EQ(unitFileForEditor(state, QStringLiteral("SAME") + QString(40, u' ') + QStringLiteral("^Box.wag")),
              QStringLiteral("/nowhere/a/GP38.eng"));
    // An item with no unit behind it yields an empty path; above, the file part names Box.wag, yet
    // the engine named Same wins and its folder path joined to its file name comes back.
    EXPECT_TRUE(unitFileForEditor(state, QStringLiteral("Train.con")).isEmpty());
}

TEST_F(TestWindowRulesTest, ReportDeletionTellsWhatStayed)
{
    // EngMissing.txt is a plain file among the deletable names and is expected to go.
    writeFile(reportPath(QStringLiteral("EngMissing.txt")));
    // A folder in the place of a report cannot be removed as a file.
    QDir(reportsFolder()).mkpath(QStringLiteral("WagSyntax.txt/inside"));
    // Not among the deletable names, so it stays without being listed as one that stayed.
    writeFile(reportPath(QStringLiteral("ActMissing.txt")));
    // The result lists only names that were present but could not be removed.
    const QStringList stayed = deleteReports(FileTester::deletableReportNames());
    EXPECT_EQ(stayed, QStringList{QStringLiteral("WagSyntax.txt")});
    EXPECT_FALSE(reportExists(QStringLiteral("EngMissing.txt")));
    EXPECT_TRUE(reportExists(QStringLiteral("ActMissing.txt")));
    EXPECT_TRUE(deleteReports({QStringLiteral("EngMissing.txt")}).isEmpty()) << "missing is no failure";
}

TEST_F(TestWindowRulesTest, SectionReportsAreFoundByPrefix)
{
    // With no report yet, no section has one.
    EXPECT_FALSE(sectionReportExists(Engines));
    // A report whose name starts with Eng marks the engine section only; Wagons and Consists stay
    // false.
    writeFile(reportPath(QStringLiteral("EngDuplicate.txt")));
    EXPECT_TRUE(sectionReportExists(Engines));
    EXPECT_FALSE(sectionReportExists(Wagons));
    EXPECT_FALSE(sectionReportExists(Consists));
}

TEST_F(TestWindowRulesTest, PlainNames)
{
    // Each rejected name is empty, a dot entry, absolute, or holds a separator of either kind.
    for (const char* bad : {"", ".", "..", "../x.con", "sub/x.con", "sub\\x.con", "/etc/passwd"})
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isPlainFileName(QStringLiteral("My train.con")));
    // Leading dots are allowed when the name is not exactly . or ...
    EXPECT_TRUE(isPlainFileName(QStringLiteral("..hidden.con")));
}

TEST_F(TestWindowRulesTest, RecyclingAsksFirstAndTakesOnlyConsistsOfTheFolder)
{
    const QString consists = state.paths.consistsPath;
    writeFile(consists + QStringLiteral("/Good.con"));
    // A consist outside the consists folder, reached below both through ../ and through a symbolic
    // link.
    writeFile(msts.path() + QStringLiteral("/TRAINS/outside.con"));
    QDir(consists).mkpath(QStringLiteral("sub"));
    writeFile(consists + QStringLiteral("/sub/inner.con"));
    // Link.con points out of the folder; it is expected to stay in place.
    QFile::link(msts.path() + QStringLiteral("/TRAINS/outside.con"), consists + QStringLiteral("/Link.con"));
    // writeFile clears this cache after each file, but the link was made without it, so the cache
    // is cleared here as well.
    MstsPath::clearCache();
    // Of these six, only Good.con is a plain file directly in the folder; the rest are a parent
    // path, two sub paths, a link and a name with no file.
    const QStringList names = {QStringLiteral("Good.con"),  QStringLiteral("../outside.con"),
                               QStringLiteral("sub/inner.con"), QStringLiteral("sub\\inner.con"),
                               QStringLiteral("Link.con"),  QStringLiteral("Gone.con")};

    answers.script.queue(Answer::No);
    // A No leaves every file in place and shows in answeredNo.
    RecycleOutcome outcome = recycleConsists(consists, names);
    EXPECT_TRUE(outcome.answeredNo);
    EXPECT_TRUE(QFileInfo::exists(consists + QStringLiteral("/Good.con")));
    ASSERT_EQ(answers.script.asked.size(), 1);
    // The one question offers Yes and No and names the file to be recycled.
    EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(answers.script.asked[0].text.contains(QStringLiteral("Good.con")));

    // The history is cleared so the Yes run's question and message are counted from index 0.
    answers.script.asked.clear();
    answers.script.queue(Answer::Yes);
    outcome = recycleConsists(consists, names);
    // Only Good.con is recycled; the other five, including Gone.con that does not exist, go into
    // notRecycled.
    EXPECT_EQ(outcome.recycled, QStringList{QStringLiteral("Good.con")});
    EXPECT_FALSE(QFileInfo::exists(consists + QStringLiteral("/Good.con")));
    // The trashed file keeps its name under the fixture's trash.
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("Good.con"))));
    EXPECT_TRUE(QFileInfo::exists(msts.path() + QStringLiteral("/TRAINS/outside.con")));
    EXPECT_TRUE(QFileInfo::exists(consists + QStringLiteral("/sub/inner.con")));
    EXPECT_TRUE(QFileInfo::exists(consists + QStringLiteral("/Link.con")));
    EXPECT_EQ(outcome.notRecycled.size(), 5);
    // One question, then one message naming everything that stayed.
    ASSERT_EQ(answers.script.asked.size(), 2);
    // The second entry is the closing message; every name but Good.con must appear in it.
    const QString told = answers.script.asked[1].text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("These consists were not sent to the trash:")));
    for (const QString& name : names.mid(1))
        EXPECT_TRUE(told.contains(name)) << name.toStdString();
}

} // namespace
