/*
 * Exercises the loose-consist editor on real files in a temporary folder. It covers listing
 * activities that hold loose consists, opening one into tree nodes and table rows, showing a loose
 * consist, the click rules, and replacing units one at a time or all at once. A replacement
 * rewrites the activity and leaves a backup beside it, and the editor keeps a scratch copy of the
 * activity as opened, from which cancel restores it. Failures are driven through the file
 * operation probe, which can fail or end a run after any counted operation, and through read-only
 * folders, file size limits and runs as the super-user. Corpus tests run only when the corpus
 * folder is there.
 */
#include "activities/LooseConsistTest.h"
#include "activities/LooseEditor.h"
#include "activities/LooseText.h"
#include "common/AnsiText.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "common/UnitRecord.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "AsAnotherUser.h"
#include "LooseFixture.h"
#include "ReadOnlyFolder.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lays out an installation under a temporary folder: TRAINSET for units, route R's ACTIVITIES, and
// a program folder that holds the scratch folder. Tests put units into the catalogues with addUnit
// and activities on disk with writeActivity before calling open.
class LooseEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        trainset = dir.path() + "/MSTS/TRAINS/TRAINSET";
        acts = dir.path() + "/MSTS/ROUTES/R/ACTIVITIES";
        program = dir.path() + "/program";
        QDir().mkpath(acts);
        QDir().mkpath(program);
        scratch = std::make_unique<ScratchFolder>(program);
        // The editor is built over both catalogues, the row table and the scratch folder, so the
        // scratch folder is made first.
        editor = std::make_unique<LooseEditor>(engines, wagons, table, *scratch);
    }

    // A catalogue entry, with its folder (and picture when asked) on disk.
    void addUnit(bool engine, const QString& folder, const QString& fileName, float length, bool picture = true)
    {
        UnitRecord unit;
        unit.folderPath = trainset + "/" + folder;
        unit.folderName = folder;
        unit.fileName = fileName;
        unit.displayName = "Display " + fileName;
        unit.length = length;
        QDir().mkpath(unit.folderPath);
        // The picture name is the file name minus its four-character extension, plus .jpg; Box
        // car.wag gives Box car.jpg. The unit's folder is made either way.
        if (picture)
            writeFileBytes(unit.folderPath + "/" + fileName.chopped(4) + ".jpg", "jpeg");
        (engine ? engines : wagons).add(unit);
    }

    QString writeActivity(const QString& fileName, const QByteArray& bytes)
    {
        const QString path = acts + "/" + fileName;
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }

    // Opens from the activities folder and passes the list line the search would show for an
    // activity named Run; that text comes back as the root node's text.
    LooseEditor::OpenResult open(const QString& fileName)
    {
        return editor->openActivity(acts, fileName, fileName + " --> \"Run\"");
    }

    // Node keys in tree order, the form most tests compare.
    QStringList keys(const LooseEditor::OpenResult& opened) const
    {
        QStringList out;
        for (const LooseEditor::Node& node : opened.nodes)
            out << node.key;
        return out;
    }

    QString scratchFile(const QString& name) const { return scratch->path() + "/" + name; }

    // A tableIndex of -1 names no catalogue entry. A non-negative index picks the entry whose
    // folder and length the replacement uses, as FolderAndLengthComeFromTheChosenEntry shows.
    LooseEditor::ReplaceResult replace(const QString& key, const QString& oldName, const QString& newName,
                                       bool engine, int tableIndex = -1)
    {
        return editor->replace({key, oldName, newName, tableIndex, engine});
    }

    // Everything the fixture makes lives here and is removed with it.
    QTemporaryDir dir;
    QString trainset, acts, program;
    // The engine and wagon catalogues, bounded by their table limits; the editor looks units up
    // here by file name.
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
    // The rows the editor fills on opening and updates on each replace; the tests read them back
    // by row index.
    LooseUnitTable table;
    std::unique_ptr<ScratchFolder> scratch;
    // Declared last, so it is destroyed first, before the scratch folder, catalogues and table it
    // was built over.
    std::unique_ptr<LooseEditor> editor;
};

// Loose consist 1: engine, two wagons; loose consist 2: one engine that is not installed.
const QVector<LooseConsistPlan> kTwoLooseConsists = {
    {engineLine("Loco1", "Locos"), wagonLine("BOX CAR", "Freight"), wagonLine("Hopper", "Freight")},
    {engineLine("Ghost", "Nowhere")}};

} // namespace

TEST_F(LooseEditorTest, SearchListsOnlyReadableActivitiesWithLooseConsists)
{
    writeActivity("b_loose.act", unicodeBytes(activityText("Bee", kTwoLooseConsists)));
    // Loose consists are known by what they are, not by their names or other words.
    writeActivity("a_train.act", unicodeBytes(activityText("Coal", kTwoLooseConsists)
                                                  .replace("Loose consist.", "Yard Coal-gon-string")));
    // Words about a loose consist, but no loose consist: not listed.
    writeActivity("a_words.act", unicodeBytes("Name ( Lower )\r\nDescription ( \"Take the loose consist\" )\r\n"
                                              "Player_Service_Definition ( \"Loose consist\"\r\n"));
    // An activity with no loose consists: not listed.
    writeActivity("c_none.act", unicodeBytes(activityText("None", {})));
    // An empty file: not listed.
    writeActivity("d_empty.act", QByteArray());
    // 8-bit text rather than the UTF-16 the other activities use: not listed, even with LOOSE
    // CONSIST in it.
    writeActivity("e_8bit.act", "Name ( Eight )\r\nLOOSE CONSIST\r\n");
    // A folder whose name ends in .act.
    QDir().mkpath(acts + "/f_folder.act");
    // The extension decides: a .txt holding loose consists is not listed.
    writeActivity("g.txt", unicodeBytes(activityText("NotAct", kTwoLooseConsists)));
    // A FIFO named .act. A blocking open for reading would wait for a writer that never comes, so
    // the search finishing at all shows it was not read that way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(acts + "/h_fifo.act").constData(), 0600), 0);

    int yields = 0;
    // Counts the calls and always lets the work go on.
    editor->setYield([&yields](qint64, qint64) {
        ++yields;
        return true;
    });
    const QVector<LooseEditor::ActivityLine> lines = editor->searchActsForLoose(acts);
    // Only two survive, in file-name order: a_train before b_loose.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].fileName, "a_train.act");
    EXPECT_EQ(lines[0].line, "a_train.act --> \"Coal\"");
    EXPECT_EQ(lines[1].line, "b_loose.act --> \"Bee\"");
    EXPECT_GE(yields, 7); // once before each activity file
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(editor->searchActsForLoose(dir.path() + "/missing").isEmpty());
}

TEST_F(LooseEditorTest, OpeningBuildsTheTreeAndTheTable)
{
    addUnit(true, "Locos", "Loco1.eng", 20.3f);
    addUnit(false, "Freight", "Box car.wag", 12.4f);
    addUnit(false, "Freight", "Hopper.wag", 14.0f);
    // Same file name in a second folder; the table below shows that the Freight copy, added first,
    // is the one used.
    addUnit(false, "Other", "Hopper.wag", 15.0f); // installed twice: the first one counts
    writeActivity("run.act", unicodeBytes(activityText("Run", kTwoLooseConsists)));

    const LooseEditor::OpenResult opened = open("run.act");
    ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
    // Keys: Activity for the root, A and a number for each loose consist, then C for a wagon or E
    // for an engine, followed by the consist number and the unit's position in it.
    EXPECT_EQ(keys(opened), QStringList({"Activity", "A1", "E1_1", "C1_2", "C1_3", "A2", "E2_1"}));
    const QStringList texts = [&] {
        QStringList out;
        for (const auto& node : opened.nodes)
            out << node.text;
        return out;
    }();
    // A unit node shows the reference's name as written plus its extension (BOX CAR.wag), and
    // Ghost.eng shows even though it is not installed.
    EXPECT_EQ(texts, QStringList({"run.act --> \"Run\"", "LOOSE CONSIST 1", "Loco1.eng", "BOX CAR.wag", "Hopper.wag",
                                  "LOOSE CONSIST 2", "Ghost.eng"}));
    // The expected icon for each node; a node's index is its place in the list counting from one.
    const QVector<int> icons = {1, 2, 3, 4, 4, 2, 5};
    for (int i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(opened.nodes[i].icon, icons[i]) << i;
        EXPECT_EQ(opened.nodes[i].index, i + 1);
    }
    EXPECT_EQ(opened.nodes[2].parentKey, "A1");
    EXPECT_EQ(opened.nodes[6].parentKey, "A2");

    // Rows: the catalogue's file name (any case matched), the first of two copies.
    EXPECT_EQ(table.at(1).fileName, "Box car.wag");
    EXPECT_EQ(table.at(1).pictureFile, "Box car.jpg");
    EXPECT_EQ(table.at(2).folderPath, trainset + "/Freight");
    EXPECT_EQ(table.at(2).position, 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table.at(row).looseConsistLabel, "LOOSE CONSIST 1");
    // A unit not in the catalogue still gets a row: a single blank for folder and picture, length
    // zero, and its position kept.
    const LooseUnitRecord missing = table.at(3);
    EXPECT_EQ(missing.looseConsistLabel, "LOOSE CONSIST 2");
    EXPECT_EQ(missing.fileName, "Ghost.eng");
    EXPECT_EQ(missing.folderPath, " ");
    EXPECT_EQ(missing.pictureFile, " ");
    EXPECT_EQ(missing.length, 0.0f);
    EXPECT_EQ(missing.position, 1);
    // Rows past the last unit are default records.
    EXPECT_EQ(table.at(4), LooseUnitRecord());

    // No scratch file at all until the first change: nothing per loose consist, and the
    // copy Cancel restores from is made right before the activity is first written.
    EXPECT_EQ(QDir(scratch->path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList());
    // The bytes as opened, compared below with the scratch copy the first replace makes.
    const QByteArray asOpened = fileBytes(acts + "/run.act");
    ASSERT_EQ(editor->replace({"C1_3", "Hopper.wag", "Box car.wag", -1, false}).outcome,
              LooseEditor::ReplaceResult::Replaced);
    EXPECT_EQ(fileBytes(scratchFile("run.act")), asOpened);
}

TEST_F(LooseEditorTest, OpeningAgainReplacesEverything)
{
    writeActivity("one.act", unicodeBytes(activityText("One", kTwoLooseConsists)));
    writeActivity("two.act", unicodeBytes(activityText("Two", {{wagonLine("W", "F")}})));
    ASSERT_EQ(open("one.act").outcome, LooseEditor::OpenOutcome::Opened);
    ASSERT_EQ(open("two.act").outcome, LooseEditor::OpenOutcome::Opened);
    // Opening another activity forgets the first: no scratch copy of it remains, and the row of
    // its second loose consist is gone.
    EXPECT_FALSE(QFileInfo::exists(scratchFile("one.act")));
    EXPECT_EQ(table.at(1), LooseUnitRecord());
    EXPECT_EQ(table.at(0).fileName, "W.wag");
}

TEST_F(LooseEditorTest, ScratchFilesNeverTouchTheUsersFiles)
{
    // A user's files in the program folder carry the names the editor's scratch files have.
    writeFileBytes(program + "/x.act", "mine");
    writeFileBytes(program + "/y.lse", "mine too");
    writeFileBytes(program + "/LOOSE CONSIST 1.old.lse", "and this");
    writeActivity("run.act", unicodeBytes(activityText("Run", kTwoLooseConsists)));
    ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
    // Opened twice, so the clean-up of the first opening also runs beside the user's look-alike
    // files.
    ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
    // Unloading removes the scratch copy but not the activity.
    editor->unload();
    EXPECT_FALSE(QFileInfo::exists(scratchFile("run.act")));
    EXPECT_EQ(fileBytes(program + "/x.act"), "mine");
    EXPECT_EQ(fileBytes(program + "/y.lse"), "mine too");
    EXPECT_EQ(fileBytes(program + "/LOOSE CONSIST 1.old.lse"), "and this");
    EXPECT_TRUE(QFileInfo::exists(acts + "/run.act"));
}

TEST_F(LooseEditorTest, BadActivitiesOpenCleanly)
{
    struct Case {
        const char* fileName;
        QByteArray bytes;
        LooseEditor::OpenOutcome outcome;
        QStringList keys;
    };
    // A loose consist with no Direction: its node appears but no units are read.
    const QString noDirection = "Name ( X )\r\nLoose consist\r\n\tTrain_Config (\r\n\t\tWagonData ( W F )\r\n)\r\n";
    // Brackets that never balance: the reader still takes the loose consist and both of its
    // references.
    const QString unbalanced = "Name ( ( X\r\n\tTrain_Config ( ( (\r\n\t\tWagonData ( W F\r\n\t\tEngineData ( E\r\n"
                               "\tDirection ( ) ) )\r\n)))";
    // The 8-bit activity opens with only its root node, and an empty one counts as missing.
    const Case cases[] = {
        {"none.act", unicodeBytes(activityText("None", {})), LooseEditor::OpenOutcome::Opened, {"Activity"}},
        {"nodir.act", unicodeBytes(noDirection), LooseEditor::OpenOutcome::Opened, {"Activity", "A1"}},
        {"unbalanced.act", unicodeBytes(unbalanced), LooseEditor::OpenOutcome::Opened,
         {"Activity", "A1", "C1_1", "E1_2"}},
        {"eightbit.act", toAnsi(activityText("8", kTwoLooseConsists)), LooseEditor::OpenOutcome::Opened, {"Activity"}},
        {"empty.act", QByteArray(), LooseEditor::OpenOutcome::Missing, {"Activity"}},
    };
    for (const Case& c : cases) {
        writeActivity(c.fileName, c.bytes);
        const LooseEditor::OpenResult opened = open(c.fileName);
        EXPECT_EQ(opened.outcome, c.outcome) << c.fileName;
        EXPECT_EQ(keys(opened), c.keys) << c.fileName;
    }
    // A file that does not exist is missing as well.
    EXPECT_EQ(open("gone.act").outcome, LooseEditor::OpenOutcome::Missing);
    // A name that climbs with ../ gives only the root node, although the path leads back to an
    // existing activity, and nothing is left open.
    EXPECT_EQ(editor->openActivity(acts, "../R/ACTIVITIES/none.act", "x").nodes.size(), 1);
    EXPECT_FALSE(editor->isOpen());
    QDir().mkpath(acts + "/folder.act");
    // A folder named like an activity cannot be read.
    EXPECT_EQ(open("folder.act").outcome, LooseEditor::OpenOutcome::Unreadable);
}

TEST_F(LooseEditorTest, LargeActivityAndManyUnits)
{
    // 2,100 wagons in one loose consist, then 61 in a second, inside an activity padded to 50 MB.
    addUnit(false, "F", "W.wag", 10.25f, false);
    // One reference repeated 2100 times.
    LooseConsistPlan many(2100, wagonLine("W", "F"));
    LooseConsistPlan sixtyOne(61, wagonLine("W", "F"));
    QString text = activityText("Big", {many, sixtyOne});
    // A briefing of 25 million characters, 50 MB once written as UTF-16, placed at the start so
    // that the loose consists come after it.
    text.replace("Tr_Activity_File (", "Tr_Activity_File (\r\n\t\tBriefing ( \"" + QString(25'000'000, u'x') + "\" )");
    writeActivity("big.act", unicodeBytes(text));
    const LooseEditor::OpenResult opened = open("big.act");
    ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
    // 1 root + 2 loose-consist nodes + 2100 + 61 units = 2164 nodes. The tree holds every unit
    // even when the table cannot.
    EXPECT_EQ(opened.nodes.size(), 1 + 2 + 2100 + 61);
    EXPECT_EQ(opened.nodes.last().key, "C2_61");
    // The table's last row still belongs to the first loose consist: its 2100 units fill every
    // row.
    EXPECT_EQ(table.at(LooseUnitTable::kRows - 1).looseConsistLabel, "LOOSE CONSIST 1");
    // The first loose consist fills the table to its end: pictures, but no length.
    const LooseEditor::Shown first = editor->showLooseConsist("LOOSE CONSIST 1");
    EXPECT_TRUE(first.found);
    // At most 60 pictures are shown.
    EXPECT_EQ(first.pictures.size(), 60);
    EXPECT_FALSE(first.length.has_value());
    // The second has no rows at all.
    EXPECT_FALSE(editor->showLooseConsist("LOOSE CONSIST 2").found);
}

TEST_F(LooseEditorTest, ShowingALooseConsist)
{
    addUnit(false, "F", "W.wag", 12.34f);
    addUnit(false, "G", "NoPic.wag", 0.333f, false);
    LooseConsistPlan units(60, wagonLine("W", "F"));
    units.append(wagonLine("NoPic", "G"));
    units.append(wagonLine("Unknown", "H"));
    writeActivity("run.act", unicodeBytes(activityText("Run", {units})));
    ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
    const LooseEditor::Shown shown = editor->showLooseConsist("LOOSE CONSIST 1");
    ASSERT_TRUE(shown.found);
    // 62 units, but only 60 pictures.
    ASSERT_EQ(shown.pictures.size(), 60);
    EXPECT_EQ(shown.pictures[0].position, 1);
    EXPECT_EQ(shown.pictures[0].path, trainset + "/F/W.jpg");
    EXPECT_EQ(shown.availableTabs, QVector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(shown.length.has_value());
    // round2 after every unit: 60 x 12.34 + 0.33 + 0
    EXPECT_FLOAT_EQ(*shown.length, 740.73f);
    // The activity has only one loose consist, so a second is not found.
    EXPECT_FALSE(editor->showLooseConsist("LOOSE CONSIST 2").found);

    // Units without a picture, whether installed or not, give empty picture paths and no tabs.
    writeActivity("pics.act", unicodeBytes(activityText("Pics", {{wagonLine("NoPic", "G"), wagonLine("Unknown", "H")}})));
    ASSERT_EQ(open("pics.act").outcome, LooseEditor::OpenOutcome::Opened);
    const LooseEditor::Shown placeholders = editor->showLooseConsist("LOOSE CONSIST 1");
    ASSERT_EQ(placeholders.pictures.size(), 2);
    EXPECT_TRUE(placeholders.pictures[0].path.isEmpty());
    EXPECT_TRUE(placeholders.pictures[1].path.isEmpty());
    EXPECT_TRUE(placeholders.availableTabs.isEmpty());
}

TEST_F(LooseEditorTest, PictureNamesFromUnitFilesStayBesideTheUnit)
{
    // A Wagon line may name anything; the picture is only ever sought beside the unit.
    addUnit(false, "F", "..\\..\\..\\secret.wag", 10.0f, false);
    // A picture where that climb would lead; the shown path stays empty, so it is not used.
    writeFileBytes(dir.path() + "/MSTS/secret.jpg", "jpeg");
    writeActivity("run.act", unicodeBytes(activityText("Run", {{wagonLine("..\\..\\..\\secret", "F")}})));
    ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
    const LooseEditor::Shown shown = editor->showLooseConsist("LOOSE CONSIST 1");
    ASSERT_EQ(shown.pictures.size(), 1);
    EXPECT_TRUE(shown.pictures[0].path.isEmpty());
}

// Real installations reuse file names across folders: each reference takes the unit of
// the folder it names (in any letter case), and only a folder without such a unit gives
// the first unit of the name. Rows, pictures, length, status bar and the length a
// replacement starts from all follow.
TEST_F(LooseEditorTest, EachReferenceTakesTheUnitOfTheFolderItNames)
{
    // Two units share hopper.wag in different folders and have different lengths.
    addUnit(false, "ALW Grain Set", "hopper.wag", 19.0f);
    addUnit(false, "LLW Bay Hoppers", "hopper.wag", 17.4f);
    addUnit(false, "Flats", "flat.wag", 18.2f);
    wagons.entry(0).displayName = "Grain hopper";
    wagons.entry(1).displayName = "Bay hopper";
    writeActivity("run.act",
                  unicodeBytes(activityText("Run", {{wagonLine("hopper", "llw bay hoppers"), wagonLine("hopper", "ALW Grain Set"),
                                                     wagonLine("hopper", "Elsewhere")},
                                                    {wagonLine("HOPPER", "LLW BAY HOPPERS")}})));
    ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);

    // Folder and length expected per row. Folder names match in any case. Elsewhere holds no
    // hopper, so its row falls back to the first hopper added, ALW Grain Set at 19 m.
    const struct {
        const char* folder;
        float length;
    } rows[] = {{"LLW Bay Hoppers", 17.4f}, {"ALW Grain Set", 19.0f}, {"ALW Grain Set", 19.0f}, {"LLW Bay Hoppers", 17.4f}};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(table.at(row).folderPath, trainset + "/" + rows[row].folder) << row;
        EXPECT_EQ(table.at(row).length, rows[row].length) << row;
    }
    const LooseEditor::Shown shown = editor->showLooseConsist("LOOSE CONSIST 1");
    ASSERT_EQ(shown.pictures.size(), 3);
    EXPECT_EQ(shown.pictures[0].path, trainset + "/LLW Bay Hoppers/hopper.jpg");
    ASSERT_TRUE(shown.length.has_value());
    // 17.4 + 19 + 19 = 55.4 m over the three rows.
    EXPECT_FLOAT_EQ(*shown.length, 55.4f);

    // The status bar names the clicked unit, not the first unit of its file name.
    const char* statuses[] = {"Bay hopper", "Grain hopper", "Grain hopper"};
    // Positions 1 to 3 are the three hopper rows of the first loose consist; every click here
    // already yields a status.
    for (int k = 1; k <= 3; ++k) {
        const LooseEditor::ClickOutcome outcome =
            editor->treeClicked({LooseEditor::NodeKind::Unit, "LOOSE CONSIST 1", "hopper.wag", k});
        EXPECT_EQ(outcome.status, std::optional<QString>(statuses[k - 1])) << k;
    }

    // Replacing the grain hopper (19 m) by the flat (18 m) starts from the grain
    // hopper's length, not from another hopper's.
    const LooseEditor::ReplaceResult replaced = replace("C1_2", "hopper.wag", "flat.wag", false, 2);
    ASSERT_EQ(replaced.outcome, LooseEditor::ReplaceResult::Replaced);
    EXPECT_EQ(replaced.oldMetres, 19);
    EXPECT_EQ(replaced.newMetres, 18);
    EXPECT_FALSE(replaced.lengthExceeded);
}

TEST_F(LooseEditorTest, TwoClickRuleAcrossLooseConsists)
{
    using Kind = LooseEditor::NodeKind;
    addUnit(true, "Locos", "Loco1.eng", 20.0f);
    writeActivity("run.act", unicodeBytes(activityText("Run", kTwoLooseConsists)));
    ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
    struct Step {
        LooseEditor::Click click;
        bool stopped;
        QString currentUnit;
        QString lastLabel;
    };
    const QString lc1 = "LOOSE CONSIST 1";
    const QString lc2 = "LOOSE CONSIST 2";
    // Each step gives the click, whether it stops, and then the editor's current unit and last
    // shown loose consist after it.
    const Step steps[] = {
        {{Kind::Root, {}, "run.act", 0}, true, "", ""},
        {{Kind::Unit, lc1, "Loco1.eng", 1}, false, "", lc1},       // shows loose consist 1, chooses nothing
        {{Kind::Unit, lc1, "Hopper.wag", 3}, false, "Hopper.wag", lc1}, // now a click chooses
        {{Kind::Unit, lc2, "Ghost.eng", 1}, false, "Hopper.wag", lc2},  // first click in another one
        {{Kind::LooseConsist, lc1, lc1, 1}, true, "Hopper.wag", lc2},   // a loose-consist node of another one
        {{Kind::Unit, lc2, "Ghost.eng", 1}, false, "Ghost.eng", lc2},
        {{Kind::LooseConsist, lc2, lc2, 4}, false, lc2, lc2},        // its own label: becomes the current unit
    };
    for (const Step& step : steps) {
        const LooseEditor::ClickOutcome outcome = editor->treeClicked(step.click);
        // Every click except on the root shows something.
        EXPECT_EQ(outcome.show, step.click.kind != Kind::Root) << step.click.text.toStdString();
        EXPECT_EQ(outcome.stopped, step.stopped) << step.click.text.toStdString();
        EXPECT_EQ(editor->currentUnit(), step.currentUnit) << step.click.text.toStdString();
        EXPECT_EQ(editor->lastLooseLabel(), step.lastLabel) << step.click.text.toStdString();
    }
    // Status: the display name of the first row with exactly that file name.
    LooseEditor::ClickOutcome loco = editor->treeClicked({Kind::Unit, lc1, "Loco1.eng", 1});
    loco = editor->treeClicked({Kind::Unit, lc1, "Loco1.eng", 1});
    EXPECT_EQ(loco.status, QString("Display Loco1.eng"));
    EXPECT_EQ(loco.tab, 0);
    EXPECT_EQ(loco.markedPosition, 1);
    // A name in another case, at position 61, gives neither a status nor a tab.
    EXPECT_EQ(editor->treeClicked({Kind::Unit, lc1, "LOCO1.ENG", 61}).status, std::nullopt);
    EXPECT_EQ(editor->treeClicked({Kind::Unit, lc1, "LOCO1.ENG", 61}).tab, std::nullopt);
}

namespace {

// W, W, E, W with a catalogue holding every unit and a few replacements.
class LooseReplaceTest : public LooseEditorTest {
protected:
    // Row order follows the activity: 0 W1, 1 W2, 2 E3, 3 W4 in the first loose consist, and 4 W1
    // in the second. Long car.wag and Big.eng are installed only as replacements.
    void SetUp() override
    {
        LooseEditorTest::SetUp();
        addUnit(false, "Freight", "W1.wag", 12.4f);
        addUnit(false, "Freight", "W2.wag", 12.6f);
        addUnit(true, "Locos", "E3.eng", 20.0f);
        addUnit(false, "Freight", "W4.wag", 13.4f);
        // Same length as W2, but name and folder have blanks, so its reference has to be written
        // quoted.
        addUnit(false, "Long Cars", "Long car.wag", 12.6f);
        addUnit(true, "Locos", "Big.eng", 22.0f);
        text = activityText("Run", {{wagonLine("W1", "Freight"), wagonLine("W2", "Freight"), engineLine("E3", "Locos"),
                                     wagonLine("W4", "Freight")},
                                    {wagonLine("W1", "Freight")}});
        // The bytes as first written, kept for comparing with the activity and its backup.
        original = unicodeBytes(text);
        path = writeActivity("run.act", original);
        ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
    }

    // The activity text as written, its bytes, and its path; the failure tests rebuild text and
    // original before anything is written.
    QString text;
    QByteArray original;
    QString path;
};

} // namespace

TEST_F(LooseReplaceTest, ReplacingWritesTheActivityAndItsBackup)
{
    const LooseEditor::ReplaceResult result = replace("E1_3", "E3.eng", "Big.eng", true);
    ASSERT_EQ(result.outcome, LooseEditor::ReplaceResult::Replaced) << result.error.toStdString();
    QString expected = text;
    // Only the reference changes; every other byte of the file stays.
    expected.replace("EngineData ( E3 Locos )", "EngineData ( Big Locos )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    // The backup holds the activity as it was just before this replace.
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    // Table row 2, position 3 in its loose consist.
    EXPECT_EQ(result.row, 2);
    EXPECT_EQ(result.position, 3);
    EXPECT_EQ(result.nodeText, "Big.eng");
    EXPECT_EQ(result.icon, LooseEditor::EngineIcon);
    EXPECT_EQ(result.picturePath, trainset + "/Locos/Big.jpg");
    EXPECT_EQ(table.at(2).fileName, "Big.eng");
    EXPECT_EQ(table.at(2).displayName, "Display Big.eng");
    EXPECT_EQ(table.at(2).length, 22.0f);
    EXPECT_EQ(table.at(2).looseConsistLabel, "LOOSE CONSIST 1");

    // A second one in the same loose consist starts from the first one's text; the
    // backup then holds the activity as it was between the two.
    const QByteArray between = fileBytes(path);
    ASSERT_EQ(replace("C1_4", "W4.wag", "Long car.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    // A name and a folder with blanks are written quoted.
    expected.replace("WagonData ( W4 Freight )", "WagonData ( \"Long car\" \"Long Cars\" )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    EXPECT_EQ(fileBytes(path + ".bak"), between);
}

TEST_F(LooseReplaceTest, ReferencesWhoseKeywordTabsFollowAreListedAndReplacedExactly)
{
    // Tabs, or blanks and tabs, between every keyword and its "(": the activity is
    // listed under its name, its units are read, and a Replace or a Replace all
    // rewrites exactly the references asked for and no other byte.
    const QString tabbed = withTabbedKeywords(text);
    ASSERT_TRUE(tabbed.contains("WagonData\t( W1 Freight )") && tabbed.contains("EngineData \t\t( E3 Locos )"));
    const QByteArray theirs = unicodeBytes(tabbed);
    ASSERT_TRUE(writeFileBytes(path, theirs));
    const QVector<LooseEditor::ActivityLine> lines = editor->searchActsForLoose(acts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].line, "run.act --> \"Run\"");
    const LooseEditor::OpenResult opened = open("run.act");
    ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
    QStringList texts;
    for (const LooseEditor::Node& node : opened.nodes)
        texts << node.key + "=" + node.text;
    EXPECT_EQ(texts, QStringList({"Activity=run.act --> \"Run\"", "A1=LOOSE CONSIST 1", "C1_1=W1.wag", "C1_2=W2.wag",
                                  "E1_3=E3.eng", "C1_4=W4.wag", "A2=LOOSE CONSIST 2", "C2_1=W1.wag"}));

    const LooseEditor::ReplaceResult one = replace("E1_3", "E3.eng", "Big.eng", true);
    ASSERT_EQ(one.outcome, LooseEditor::ReplaceResult::Replaced) << one.error.toStdString();
    QString expected = tabbed;
    expected.replace("EngineData \t\t( E3 Locos )", "EngineData \t\t( Big Locos )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    // The backup is the tabbed file as written, not the fixture's original.
    EXPECT_EQ(fileBytes(path + ".bak"), theirs);
    EXPECT_EQ(table.at(2).fileName, "Big.eng");

    const QByteArray between = fileBytes(path);
    // One request for each W1 reference. The QString replace below changes every match, which here
    // is both of them.
    const LooseEditor::ReplaceAllResult all = editor->replaceAll(
        {{"C1_1", "W1.wag", "W2.wag", -1, false}, {"C2_1", "W1.wag", "W2.wag", -1, false}});
    ASSERT_EQ(all.outcome, LooseEditor::ReplaceResult::Replaced) << all.error.toStdString();
    expected.replace("WagonData\t( W1 Freight )", "WagonData\t( W2 Freight )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    EXPECT_EQ(fileBytes(path + ".bak"), between);
    EXPECT_EQ(table.at(0).fileName, "W2.wag");

    // Cancel brings back the activity as it was opened, every byte.
    ASSERT_EQ(editor->cancel().outcome, LooseEditor::CancelResult::Restored);
    EXPECT_EQ(fileBytes(path), theirs);
}

TEST_F(LooseReplaceTest, LengthsInWholeMetres)
{
    struct Case {
        const char* key;
        const char* oldName;
        const char* newName;
        int oldMetres, newMetres;
        bool exceeded;
    };
    // Run in order on one activity. W1→W2: 12.4 m gives 12 and 12.6 m gives 13; 13 > 12, so
    // exceeded. W2→W4: 13 against 13.4 m giving 13, equal, not exceeded. Last: an old unit not in
    // the catalogue counts 0 m, so 12 exceeds it.
    const Case cases[] = {
        {"C1_1", "W1.wag", "W2.wag", 12, 13, true},        // 12.4 m by 12.6 m
        {"C1_2", "W2.wag", "W4.wag", 13, 13, false},       // 12.6 m by 13.4 m
        {"C1_4", "Unknown.wag", "W1.wag", 0, 12, true},    // a unit that was not installed
    };
    for (const Case& c : cases) {
        const LooseEditor::ReplaceResult result = replace(c.key, c.oldName, c.newName, false);
        ASSERT_EQ(result.outcome, LooseEditor::ReplaceResult::Replaced) << c.key;
        EXPECT_EQ(result.oldMetres, c.oldMetres) << c.key;
        EXPECT_EQ(result.newMetres, c.newMetres) << c.key;
        EXPECT_EQ(result.lengthExceeded, c.exceeded) << c.key;
    }
}

TEST_F(LooseReplaceTest, FolderAndLengthComeFromTheChosenEntry)
{
    // The same file name installed twice: the list line's own entry gives both.
    addUnit(false, "Copy Two", "W2.wag", 18.0f);
    // The index of the copy just added, the second W2.wag.
    const int second = wagons.count() - 1;
    const LooseEditor::ReplaceResult result = replace("C1_1", "W1.wag", "W2.wag", false, second);
    ASSERT_EQ(result.outcome, LooseEditor::ReplaceResult::Replaced);
    EXPECT_EQ(result.newMetres, 18);
    // The folder comes from that entry and is quoted for its blank; 18.0 m gives 18.
    EXPECT_TRUE(decodeUtf16Le(fileBytes(path)).contains("WagonData ( W2 \"Copy Two\" )"));
    EXPECT_EQ(table.at(0).folderPath, trainset + "/Copy Two");
}

TEST_F(LooseReplaceTest, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        const char* why;
        LooseEditor::ReplaceRequest request;
    };
    // Each request is refused for what it asks: the wrong kind of unit, an uninstalled new unit, a
    // key with no unit, or a position past 60.
    const Case cases[] = {
        {"wagon for an engine", {"E1_3", "E3.eng", "W2.wag", -1, false}},
        {"engine for a wagon", {"C1_1", "W1.wag", "Big.eng", -1, true}},
        {"not installed", {"C1_1", "W1.wag", "Nothing.wag", -1, false}},
        {"no such position", {"C1_9", "W1.wag", "W2.wag", -1, false}},
        {"past position 60", {"C1_61", "W1.wag", "W2.wag", -1, false}},
    };
    const LooseUnitRecord before = table.at(0);
    for (const Case& c : cases) {
        const LooseEditor::ReplaceResult result = editor->replace(c.request);
        EXPECT_EQ(result.outcome, LooseEditor::ReplaceResult::Failed) << c.why;
        EXPECT_FALSE(result.error.isEmpty()) << c.why;
    }
    // No refusal touched the file, made a backup or changed a row.
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
    EXPECT_EQ(table.at(0), before);
    // Nothing to do at all: no new unit, or not a unit node.
    EXPECT_EQ(replace("C1_1", "W1.wag", "", false).outcome, LooseEditor::ReplaceResult::Nothing);
    EXPECT_EQ(replace("A1", "LOOSE CONSIST 1", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Nothing);
}

TEST_F(LooseReplaceTest, ActivityChangedBehindTheEditorIsRefused)
{
    QString changed = text;
    // Changes the file on disk after it was opened, without the editor.
    changed.replace("ID ( 1 )", "ID ( 77 )");
    const QByteArray theirs = unicodeBytes(changed);
    ASSERT_TRUE(writeFileBytes(path, theirs));
    const LooseEditor::ReplaceResult result = replace("C1_1", "W1.wag", "W2.wag", false);
    EXPECT_EQ(result.outcome, LooseEditor::ReplaceResult::Failed);
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_EQ(table.at(0).fileName, "W1.wag");
}

TEST_F(LooseReplaceTest, FailedBackupChangesNothing)
{
    // The backup's place is taken by a folder: it cannot be made, so nothing is written.
    QDir().mkpath(path + ".bak/inside");
    const LooseEditor::ReplaceResult result = replace("C1_1", "W1.wag", "W2.wag", false);
    EXPECT_EQ(result.outcome, LooseEditor::ReplaceResult::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(table.at(0).fileName, "W1.wag");
    // Once the way is clear the same replacement goes through.
    QDir(path + ".bak").removeRecursively();
    EXPECT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
}

TEST_F(LooseReplaceTest, CancelRestoresTheActivityAsOpened)
{
    ASSERT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    ASSERT_EQ(replace("E1_3", "E3.eng", "Big.eng", true).outcome, LooseEditor::ReplaceResult::Replaced);
    ASSERT_EQ(replace("C2_1", "W1.wag", "W4.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    const QByteArray lastBackup = fileBytes(path + ".bak");
    const LooseEditor::CancelResult cancelled = editor->cancel();
    ASSERT_EQ(cancelled.outcome, LooseEditor::CancelResult::Restored) << cancelled.error.toStdString();
    EXPECT_EQ(fileBytes(path), original);
    // Cancel writes back the scratch copy and leaves the backup of the last replace as it is.
    EXPECT_EQ(fileBytes(path + ".bak"), lastBackup);
}

TEST_F(LooseReplaceTest, CancelWithoutItsCopyLeavesTheActivity)
{
    ASSERT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    const QByteArray replaced = fileBytes(path);
    struct Case {
        const char* why;
        std::function<void()> spoil;
    };
    // Applied in turn. The second case writes the copy two bytes short, one UTF-16 unit less, so
    // it no longer matches the activity as opened.
    const Case cases[] = {
        {"copy removed", [&] { QFile::remove(scratchFile("run.act")); }},
        {"copy damaged", [&] { writeFileBytes(scratchFile("run.act"), original.left(original.size() - 2)); }},
    };
    for (const Case& c : cases) {
        c.spoil();
        const LooseEditor::CancelResult cancelled = editor->cancel();
        EXPECT_EQ(cancelled.outcome, LooseEditor::CancelResult::Failed) << c.why;
        EXPECT_FALSE(cancelled.error.isEmpty()) << c.why;
        // A refused cancel leaves the activity as it was after the replace.
        EXPECT_EQ(fileBytes(path), replaced) << c.why;
    }
}

TEST_F(LooseReplaceTest, CancelRefusesAnActivityChangedBehindTheEditor)
{
    ASSERT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    const QByteArray theirs = unicodeBytes(text + "\r\n");
    ASSERT_TRUE(writeFileBytes(path, theirs));
    EXPECT_EQ(editor->cancel().outcome, LooseEditor::CancelResult::Failed);
    EXPECT_EQ(fileBytes(path), theirs);
}

TEST_F(LooseEditorTest, CorpusActivityExtractsAndTakesAReplacement)
{
    const QString source = QStringLiteral(VANTOREL_CORPUS_DIR) + "/amtrak115+ORTS-Activity/ROUTE/atsfrp3/ACTIVITIES/C-YCCH.act";
    // Skipped, not failed, where the corpus folder is absent.
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "corpus not present";
    const QByteArray original = fileBytes(source);
    const QString path = writeActivity("C-YCCH.act", original);
    // Catalogue entries for the first wagon the activity references and for the replacement.
    addUnit(false, "ATSF_GA152", "ATSF_74902.wag", 16.2f);
    addUnit(false, "Hoppers", "New hopper.wag", 17.0f);

    EXPECT_EQ(editor->searchActsForLoose(acts).size(), 1);
    const LooseEditor::OpenResult opened = open("C-YCCH.act");
    ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
    const QString text = decodeUtf16Le(original);
    const int looseConsists = int(LooseText::cutLooseConsists(text).size());
    EXPECT_GT(looseConsists, 1);
    // Node 0 is the root and node 1 the first loose consist, so node 2 is its first unit.
    const LooseEditor::Node& first = opened.nodes.at(2);
    EXPECT_EQ(first.key, "C1_1");
    EXPECT_EQ(first.text, "ATSF_74902.wag");
    EXPECT_EQ(first.icon, LooseEditor::WagonIcon);
    EXPECT_EQ(table.at(0).folderPath, trainset + "/ATSF_GA152");

    // The second unit, C1_2, has the same reference text as the first, so only its position tells
    // them apart.
    const LooseEditor::ReplaceResult result = replace("C1_2", "ATSF_74902.wag", "New hopper.wag", false);
    ASSERT_EQ(result.outcome, LooseEditor::ReplaceResult::Replaced) << result.error.toStdString();
    const QByteArray after = fileBytes(path);
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    EXPECT_TRUE(after.startsWith("\xFF\xFE"));
    // Only the second unit's line differs.
    const QString afterText = decodeUtf16Le(after);
    const QString oldLine = "WagonData ( ATSF_74902 \"Santa Fe Ga-152 Weathered\" )";
    const qsizetype firstLine = text.indexOf(oldLine);
    // The second occurrence of the reference line is the one expected to change; the first stays.
    const qsizetype secondLine = text.indexOf(oldLine, firstLine + 1);
    QString expected = text;
    expected.replace(secondLine, oldLine.size(), "WagonData ( \"New hopper\" Hoppers )");
    EXPECT_EQ(afterText, expected);

    // Opened again, the activity shows the new unit where the old one was.
    const LooseEditor::OpenResult reopened = open("C-YCCH.act");
    // Node 3 is C1_2.
    EXPECT_EQ(reopened.nodes.at(3).text, "New hopper.wag");
    EXPECT_EQ(int(LooseText::cutLooseConsists(afterText).size()), looseConsists);

    // The loose-consist test reads the new reference: present while its file is
    // there, reported missing once it is not.
    writeFileBytes(trainset + "/Hoppers/New hopper.wag", "unit");
    // Runs the loose-consist test on the edited activity and keeps only the messages that contain
    // name; the writer reports success for every message.
    auto entriesNaming = [&](const QString& name) {
        QStringList entries;
        LooseConsistTest::Run run;
        run.activitiesFolder = acts;
        run.trainsetPath = trainset;
        run.mstsPath = dir.path() + "/MSTS";
        LooseConsistTest::testActivities({"C-YCCH.act"}, run, [&](const QString& msg, int) {
            if (msg.contains(name))
                entries << msg;
            WriteResult ok;
            ok.ok = true;
            return ok;
        });
        return entries;
    };
    EXPECT_TRUE(entriesNaming("New hopper").isEmpty());
    QFile::remove(trainset + "/Hoppers/New hopper.wag");
    EXPECT_EQ(entriesNaming("New hopper").size(), 1);
}

// A real activity whose references stand among runs of blanks and tabs, after their
// "(" too: every unit is read by its name and found, and Replace writes the new
// reference with no false length warning.
TEST_F(LooseEditorTest, CorpusActivityWithRunsOfBlanksAroundItsValues)
{
    const QString source = QStringLiteral(VANTOREL_CORPUS_DIR) + "/amtrak115+ORTS-Activity/ROUTE/atsfrp3/ACTIVITIES/Amtrak #3.act";
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "corpus not present";
    // withSpreadValues widens the space around the values. The assertion checks one reference that
    // now has runs of blanks and a tab.
    const QString text = withSpreadValues(decodeUtf16Le(fileBytes(source)));
    const QString spread = QStringLiteral("WagonData (  ATSF_74912   \"Santa Fe Ga-152\" \t )");
    ASSERT_TRUE(text.contains(spread));
    const QString path = writeActivity("Amtrak #3.act", makeUnicode(text));
    addUnit(false, "Santa Fe Ga-152", "ATSF_74912.wag", 16.2f);
    addUnit(false, "Santa Fe Ga-152 Weathered", "ATSF_74902.wag", 16.2f);
    addUnit(false, "Hoppers", "Short hopper.wag", 15.0f);

    const LooseEditor::OpenResult opened = open("Amtrak #3.act");
    ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
    int units = 0;
    QString firstUnit;
    for (const LooseEditor::Node& node : opened.nodes) {
        if (!node.key.startsWith(u'C'))
            continue;
        ++units;
        if (firstUnit.isEmpty())
            firstUnit = node.key;
        EXPECT_TRUE(node.text == "ATSF_74912.wag" || node.text == "ATSF_74902.wag") << node.text.toStdString();
        EXPECT_EQ(node.icon, LooseEditor::WagonIcon) << node.key.toStdString();
    }
    // 51 wagon references across the activity, each read by its name.
    EXPECT_EQ(units, 51);
    ASSERT_EQ(firstUnit, "C1_1");
    EXPECT_EQ(opened.nodes.at(2).text, "ATSF_74912.wag");

    const LooseEditor::ReplaceResult result = replace("C1_1", "ATSF_74912.wag", "Short hopper.wag", false);
    ASSERT_EQ(result.outcome, LooseEditor::ReplaceResult::Replaced) << result.error.toStdString();
    // 16.2 m gives 16. The 15 m replacement is shorter, so there is no warning.
    EXPECT_EQ(result.oldMetres, 16);
    EXPECT_FALSE(result.lengthExceeded);
    QString expected = text;
    // The new reference is written compactly, with single blanks.
    expected.replace(expected.indexOf(spread), spread.size(), "WagonData ( \"Short hopper\" Hoppers )");
    EXPECT_EQ(decodeUtf16Le(fileBytes(path)), expected);
}

TEST_F(LooseReplaceTest, ReadOnlyFolderLeavesTheActivityAndItsBackup)
{
    ASSERT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    const QByteArray first = fileBytes(path);
    // acts is read-only for the guard's scope.
    VANTOREL_READ_ONLY_FOLDER(guard, acts);
    const LooseEditor::ReplaceResult result = replace("C1_2", "W2.wag", "Long car.wag", false);
    EXPECT_EQ(result.outcome, LooseEditor::ReplaceResult::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(fileBytes(path), first);
    // The backup is still the one from the first replace.
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    EXPECT_EQ(table.at(1).fileName, "W2.wag");
}

TEST_F(LooseReplaceTest, FullDiskLeavesTheActivityAndItsBackup)
{
    ASSERT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
    const QByteArray first = fileBytes(path);
    LooseEditor::ReplaceResult result;
    {
        // Room for the backup (as long as the activity) but not for the longer new activity.
        FileSizeLimit disk(rlim_t(first.size() + 1));
        if (!disk.ok())
            GTEST_SKIP() << "no file size limit here";
        result = replace("C1_2", "W2.wag", "Long car.wag", false);
    }
    EXPECT_EQ(result.outcome, LooseEditor::ReplaceResult::Failed);
    EXPECT_EQ(fileBytes(path), first);
    const QByteArray backup = fileBytes(path + ".bak");
    // Whether the backup step ran or not, the backup is one whole activity.
    EXPECT_TRUE(backup == first || backup == original); // a whole activity either way
    EXPECT_EQ(table.at(1).fileName, "W2.wag");
    // Once there is room the same replacement goes through.
    EXPECT_EQ(replace("C1_2", "W2.wag", "Long car.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
}

TEST_F(LooseEditorTest, GeneratedActivitiesExtractAsWritten)
{
    GeneratorOptions options;
    options.outDir = dir.path() + "/generated";
    options.engines = 6;
    options.wagons = 10;
    options.routes = 1;
    options.activitiesPerRoute = 4;
    // A fixed seed, so every run generates the same activities.
    options.seed = 5;
    const GeneratorResult generated = MstsGenerator().generate(options);
    ASSERT_TRUE(generated.ok) << generated.error.toStdString();
    // Puts the generator's units into the fixture's catalogues.
    generated.addCataloguedUnits(engines, wagons);
    int checked = 0;
    for (const GeneratedActivity& activity : generated.routes.at(0).activities) {
        // Activities without loose consists are not opened.
        if (activity.looseConsists.isEmpty())
            continue;
        const QString folder = QFileInfo(activity.filePath).absolutePath();
        const LooseEditor::OpenResult opened = editor->openActivity(folder, activity.fileName, activity.fileName);
        ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
        QStringList expectedKeys = {"Activity"};
        // Expected keys built from the generator's own plan, numbered from one.
        for (int l = 0; l < activity.looseConsists.size(); ++l) {
            expectedKeys << LooseText::looseConsistKey(l + 1);
            for (int k = 0; k < activity.looseConsists[l].size(); ++k)
                expectedKeys << LooseText::unitNodeKey(activity.looseConsists[l][k].isEngine, l + 1, k + 1);
        }
        QStringList keys;
        for (const LooseEditor::Node& node : opened.nodes) {
            keys << node.key;
            if (node.key.contains(u'_')) {
                EXPECT_TRUE(node.icon == LooseEditor::EngineIcon || node.icon == LooseEditor::WagonIcon)
                    << node.text.toStdString();
            }
        }
        EXPECT_EQ(keys, expectedKeys);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(LooseReplaceTest, ReplaceAllWritesOnceAndKeepsTheActivityAsItWasBefore)
{
    // A single Replace first: its backup is the activity before it.
    ASSERT_EQ(replace("E1_3", "E3.eng", "Big.eng", true).outcome, LooseEditor::ReplaceResult::Replaced);
    const QByteArray beforeAll = fileBytes(path);
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    // W1 stands in both loose consists: one action for both.
    const LooseEditor::ReplaceAllResult all = editor->replaceAll(
        {{"C1_1", "W1.wag", "Long car.wag", -1, false}, {"C2_1", "W1.wag", "Long car.wag", -1, false}});
    ASSERT_EQ(all.outcome, LooseEditor::ReplaceResult::Replaced) << all.error.toStdString();
    // One result per request.
    ASSERT_EQ(all.units.size(), 2);
    // The second unit is the second loose consist's only unit, row 4.
    EXPECT_EQ(all.units[1].row, 4);
    QString expected = text;
    expected.replace("EngineData ( E3 Locos )", "EngineData ( Big Locos )");
    expected.replace("WagonData ( W1 Freight )", "WagonData ( \"Long car\" \"Long Cars\" )");
    EXPECT_EQ(fileBytes(path), unicodeBytes(expected));
    EXPECT_EQ(fileBytes(path + ".bak"), beforeAll); // not the state after its first replacement
    EXPECT_EQ(table.at(4).fileName, "Long car.wag");
    // One that cannot be made refuses them all.
    const QByteArray after = fileBytes(path);
    // C1_9 has no unit, so the valid C1_2 request is not made either.
    const LooseEditor::ReplaceAllResult refused = editor->replaceAll(
        {{"C1_2", "W2.wag", "W4.wag", -1, false}, {"C1_9", "W2.wag", "W4.wag", -1, false}});
    EXPECT_EQ(refused.outcome, LooseEditor::ReplaceResult::Failed);
    EXPECT_EQ(fileBytes(path), after);
    EXPECT_EQ(fileBytes(path + ".bak"), beforeAll);
}

TEST_F(LooseEditorTest, EveryLineEndFormCompactLinesAndUnindentedDirection)
{
    addUnit(false, "Freight", "w1.wag", 12.0f);
    // w3's catalogue folder is FREIGHT, and the new reference takes that spelling.
    addUnit(false, "FREIGHT", "w3.wag", 14.0f);
    addUnit(true, "Locos", "E2.eng", 20.0f);
    QString crlf = activityText("Run", {{wagonLine("w1", "Freight"), engineLine("E2", "Locos"), wagonLine("w1", "Freight")}});
    // The first unit on one line, "Direction (" at the start of its line.
    crlf.replace("\t\t\t\t\t\tWagon (\r\n\t\t\t\t\t\t\tWagonData ( w1 Freight )\r\n\t\t\t\t\t\t\tUiD ( 0 )\r\n\t\t\t\t\t\t)",
                 "\t\t\t\t\t\tWagon ( WagonData ( w1 Freight ) UiD ( 1 ) )");
    crlf.replace("\t\t\t\tDirection (", "Direction (");
    ASSERT_TRUE(crlf.contains("Wagon ( WagonData ( w1 Freight ) UiD ( 1 ) )"));
    // Each pass turns CRLF into the line end under test; the expected text keeps that line end.
    for (const QString lineEnd : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        QString text = crlf;
        text.replace("\r\n", lineEnd);
        const QByteArray before = unicodeBytes(text);
        const QString file = writeActivity("forms.act", before);
        // Each pass starts without a backup, so the backup checked below comes from this pass.
        QFile::remove(file + ".bak");
        const LooseEditor::OpenResult opened = open("forms.act");
        ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
        QStringList texts;
        for (const LooseEditor::Node& node : opened.nodes)
            texts << node.key + "=" + node.text;
        EXPECT_EQ(texts, QStringList({"Activity=forms.act --> \"Run\"", "A1=LOOSE CONSIST 1", "C1_1=w1.wag",
                                      "E1_2=E2.eng", "C1_3=w1.wag"}))
            << lineEnd.size();
        const LooseEditor::ReplaceAllResult all = editor->replaceAll(
            {{"C1_1", "w1.wag", "w3.wag", -1, false}, {"C1_3", "w1.wag", "w3.wag", -1, false}});
        ASSERT_EQ(all.outcome, LooseEditor::ReplaceResult::Replaced) << all.error.toStdString();
        QString expected = text;
        expected.replace("WagonData ( w1 Freight )", "WagonData ( w3 FREIGHT )");
        EXPECT_EQ(fileBytes(file), unicodeBytes(expected)) << lineEnd.size();
        EXPECT_TRUE(decodeUtf16Le(fileBytes(file)).contains("Wagon ( WagonData ( w3 FREIGHT ) UiD ( 1 ) )"));
        // The backup holds the bytes of this pass's activity before Replace all.
        EXPECT_EQ(fileBytes(file + ".bak"), before);
    }
}

TEST_F(LooseEditorTest, CorpusActivitiesAreListedByTheirLooseConsistsWhateverTheirNames)
{
    // Amtrak #3 holds one loose consist named after its train; C-YCCH twelve, the last
    // named "Yard Coal-gon-string".
    const QString folder = QStringLiteral(VANTOREL_CORPUS_DIR) + "/amtrak115+ORTS-Activity/ROUTE/atsfrp3/ACTIVITIES";
    if (!QFileInfo::exists(folder + "/Amtrak #3.act") || !QFileInfo::exists(folder + "/C-YCCH.act"))
        GTEST_SKIP() << "corpus not present";
    for (const QString& name : {QStringLiteral("Amtrak #3.act"), QStringLiteral("C-YCCH.act")})
        writeActivity(name, fileBytes(folder + "/" + name));
    const QVector<LooseEditor::ActivityLine> lines = editor->searchActsForLoose(acts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].fileName, "Amtrak #3.act");
    EXPECT_EQ(lines[1].fileName, "C-YCCH.act");

    struct Expected {
        QString fileName;
        int looseConsists;
        QString lastLooseName; // as its TrainCfg line names it
    };
    // The number of loose consists and the name the last one's TrainCfg line gives it.
    const Expected expected[] = {{"Amtrak #3.act", 1, "C-YCMC2"}, {"C-YCCH.act", 12, "Yard Coal-gon-string"}};
    for (const Expected& e : expected) {
        const LooseEditor::OpenResult opened = open(e.fileName);
        ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
        int looseConsists = 0;
        int unitsOfTheLast = 0;
        for (const LooseEditor::Node& node : opened.nodes) {
            // A node under the root is a loose consist; a node under the last loose consist's key
            // is one of its units.
            if (node.parentKey == LooseText::kRootKey)
                ++looseConsists;
            else if (node.parentKey == LooseText::looseConsistKey(e.looseConsists))
                ++unitsOfTheLast;
        }
        EXPECT_EQ(looseConsists, e.looseConsists) << e.fileName.toStdString();
        EXPECT_GT(unitsOfTheLast, 0) << e.fileName.toStdString();
        const QString text = decodeUtf16Le(fileBytes(acts + "/" + e.fileName));
        const LooseText::Block last = LooseText::cutLooseConsists(text).constLast();
        // The last block carries its TrainCfg name and no words loose consist, so it was found by
        // its structure.
        EXPECT_TRUE(text.mid(last.start, last.length()).contains("TrainCfg ( \"" + e.lastLooseName + "\""));
        EXPECT_FALSE(text.mid(last.start, last.length()).contains("Loose consist", Qt::CaseInsensitive));
    }
}

namespace {

// Every state a kill or a full disk may leave after the n-th file operation of a
// Replace all: the activity whole (as before or as after) and the activity as it was
// before kept in it or in its backup; run by the super-user in an ordinary user's
// activities folder, nothing the killed run left there is the super-user's.
class LooseFailureTest : public LooseReplaceTest, public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter true, the text gets tabs after keywords and between values, and original
    // is taken from it before any file is written.
    void SetUp() override
    {
        LooseReplaceTest::SetUp();
        // Its keywords followed by tabs and tabs between its values, when asked.
        if (GetParam()) {
            text = withTabbedValues(withTabbedKeywords(text));
            ASSERT_TRUE(text.contains("WagonData\t(\tW1 \tFreight\t)") && text.contains("EngineData \t\t(\tE3 \tLocos\t)"));
            original = unicodeBytes(text);
        }
    }
    // Clears the probe so that no later test runs with it.
    void TearDown() override { setFileOperationProbe({}); }

    // Brings the folder to a known start: the original activity, no backup, and, as the
    // super-user, the folder given to another user. One replace follows, so first is the activity
    // before Replace all and the backup already holds original.
    void startFrom()
    {
        ASSERT_TRUE(writeFileBytes(path, original));
        QFile::remove(path + ".bak");
        // Run by the super-user, the activities are an ordinary user's, as after
        // "sudo -E" in a user's installation.
        if (::geteuid() == 0) {
            ASSERT_TRUE(giveTree(acts, kAnotherUser));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        }
        ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);
        ASSERT_EQ(replace("E1_3", "E3.eng", "Big.eng", true).outcome, LooseEditor::ReplaceResult::Replaced);
        first = fileBytes(path);
    }

    LooseEditor::ReplaceAllResult replaceAll()
    {
        return editor->replaceAll(
            {{"C1_1", "W1.wag", "W2.wag", -1, false}, {"C2_1", "W1.wag", "W2.wag", -1, false}});
    }

    // Hidden files starting with .run.act are temporaries beside the activity.
    QStringList temporaries() const { return QDir(acts).entryList({".run.act*"}, QDir::Files | QDir::Hidden); }

    // The entries of the activities folder that are not its user's.
    QString notTheUsers() const
    {
        QStringList found;
        for (const QString& name : QDir(acts).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            struct stat st {};
            if (::lstat(QFile::encodeName(acts + "/" + name).constData(), &st) == 0 && st.st_uid != kAnotherUser)
                found << QStringLiteral("%1 is %2's").arg(name).arg(st.st_uid);
        }
        return found.join(u'\n');
    }

    // The activity after startFrom's replace, before Replace all.
    QByteArray first;
};

} // namespace

TEST_P(LooseFailureTest, AKillOrAFullDiskAfterAnyFileOperation)
{
    // A clean run counts the operations.
    int operations = 0;
    startFrom();
    setFileOperationProbe([&operations](const char*) {
        ++operations;
        return 0;
    });
    ASSERT_EQ(replaceAll().outcome, LooseEditor::ReplaceResult::Replaced);
    setFileOperationProbe({});
    const QByteArray after = fileBytes(path);
    ASSERT_NE(after, first);
    ASSERT_GE(operations, 10); // backup and activity: create, write, sync, verify, close, rename, ...
    // The killed runs' folders, and the start-up's clean-up, in a private place of the test's.
    struct PrivatePlace {
        explicit PrivatePlace(const QString& folder) { qputenv("VANTOREL_SCRATCH_BASE", folder.toUtf8()); }
        ~PrivatePlace() { qunsetenv("VANTOREL_SCRATCH_BASE"); }
    } place(dir.path() + "/scratch");

    // Every step from 1 to the count is tried twice: once as a process killed right after it, once
    // as a reported failure of it.
    for (const bool kill : {false, true}) {
        for (int step = 1; step <= operations; ++step) {
            SCOPED_TRACE((kill ? "kill after operation " : "failure after operation ") + std::to_string(step));
            startFrom();
            LooseEditor::ReplaceAllResult result;
            if (kill) {
                // A real kill: a child process dies right after the operation.
                fflush(nullptr);
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    int count = 0;
                    // In the child only, the probe ends the process right after operation step.
                    setFileOperationProbe([&](const char*) {
                        if (++count == step)
                            ::_exit(0);
                        return 0;
                    });
                    replaceAll();
                    ::_exit(0);
                }
                int status = 0;
                // The child must have ended before the folder is checked.
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                // Whatever the killed run left is the user's, who may remove it.
                if (::geteuid() == 0)
                    EXPECT_EQ(notTheUsers().toStdString(), "");
                // The next run removes what the killed one left beside the activity.
                ScratchFolder::removeLeftovers({}, QDateTime::currentDateTimeUtc().addSecs(1));
            } else {
                int count = 0;
                // The step-th operation fails as if the disk were full; every other operation
                // succeeds.
                setFileOperationProbe([&](const char*) { return ++count == step ? ENOSPC : 0; });
                result = replaceAll();
                setFileOperationProbe({});
            }
            const QByteArray now = fileBytes(path);
            const QByteArray backup = fileBytes(path + ".bak");
            // The activity is whole, the one before this action is never lost, and no
            // temporary is left.
            EXPECT_TRUE(now == first || now == after);
            EXPECT_TRUE(now == first || backup == first);
            // The backup is either the one from startFrom's replace or the one this Replace all
            // made.
            EXPECT_TRUE(backup == first || backup == original);
            EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(", ").toStdString();
            if (!kill) {
                // A reported failure changed nothing; one after the new file was in place
                // is no failure.
                EXPECT_EQ(now, result.outcome == LooseEditor::ReplaceResult::Failed ? first : after);
                // Cancel brings back the activity as it was opened, every byte.
                ASSERT_EQ(editor->cancel().outcome, LooseEditor::CancelResult::Restored);
                EXPECT_EQ(fileBytes(path), original);
            }
        }
    }
}

// Runs the failure test over plain references and over tabbed ones.
INSTANTIATE_TEST_SUITE_P(KeywordsWithBlanksOrTabs, LooseFailureTest, ::testing::Bool());

TEST_F(LooseReplaceTest, AStopLeavesTheActivityAsItWas)
{
    // Asked to stop, each piece of work ends without a change: the search with what it
    // found so far, the opening with nothing open, Replace all before anything is written.
    int calls = 0;
    // The first call goes on and the second asks to stop, so the search ends after one of the two
    // activities.
    editor->setYield([&calls](qint64, qint64) { return ++calls < 2; });
    writeActivity("second.act", original);
    bool stopped = false;
    EXPECT_EQ(editor->searchActsForLoose(acts, &stopped).size(), 1);
    EXPECT_TRUE(stopped);

    calls = 0;
    // Refuses every call up to the 100th, so Replace all stops before it writes anything.
    editor->setYield([&calls](qint64, qint64) { return ++calls > 100; });
    const LooseEditor::ReplaceAllResult all = editor->replaceAll(
        {{"C1_1", "W1.wag", "W2.wag", -1, false}, {"C2_1", "W1.wag", "W2.wag", -1, false}});
    EXPECT_EQ(all.outcome, LooseEditor::ReplaceResult::Stopped);
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
    EXPECT_EQ(table.at(0).fileName, "W1.wag");

    // The same yield still refuses, so the opening stops too and clears what was open.
    const LooseEditor::OpenResult opened = open("run.act");
    EXPECT_EQ(opened.outcome, LooseEditor::OpenOutcome::Stopped);
    EXPECT_EQ(opened.nodes.size(), 1);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(table.at(0), LooseUnitRecord());
    EXPECT_EQ(fileBytes(path), original);
}

TEST_F(LooseReplaceTest, AnActivityThatDoesNotReadBackAsWrittenIsPutBack)
{
    // Something else changes the activity right after it was written: the check by
    // reading it back finds more than the reference changed, puts the activity back as
    // it was before and says so.
    int folderSyncs = 0;
    setFileOperationProbe([&](const char* operation) {
        if (QByteArrayView(operation) == "sync folder" && ++folderSyncs == 2) // the backup's, then the activity's
            writeFileBytes(path, unicodeBytes(QString(text).replace("ID ( 1 )", "ID ( 9 )")));
        return 0;
    });
    const LooseEditor::ReplaceResult result = replace("C1_1", "W1.wag", "W2.wag", false);
    setFileOperationProbe({});
    EXPECT_EQ(result.outcome, LooseEditor::ReplaceResult::Failed);
    // activityIntact: the activity on disk is as it was before the change.
    EXPECT_TRUE(result.activityIntact);
    EXPECT_EQ(result.error.toStdString(), "The activity did not read back as it was written, so it was put back as it "
                                          "was before this change.");
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(fileBytes(path + ".bak"), original);
    EXPECT_EQ(table.at(0).fileName, "W1.wag");
    // The editor goes on from the activity as it is.
    EXPECT_EQ(replace("C1_1", "W1.wag", "W2.wag", false).outcome, LooseEditor::ReplaceResult::Replaced);
}

TEST_F(LooseReplaceTest, AWagonReferenceRunningIntoAnEngineIsNotReplaced)
{
    // The wagon's reference is not closed before the engine's keyword: replacing the
    // wagon would take the engine with it, so nothing is written; the engine on the
    // same line can still be replaced, and the wagon stays.
    QString malformed = text;
    // The W2 reference has no closing bracket before an EngineData reference starts on the same
    // line.
    malformed.replace("WagonData ( W2 Freight )", "WagonData ( w2 EngineData ( loco1 LOCOS )");
    const QByteArray theirs = unicodeBytes(malformed);
    ASSERT_TRUE(writeFileBytes(path, theirs));
    const LooseEditor::OpenResult opened = open("run.act");
    ASSERT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
    ASSERT_TRUE(keys(opened).contains("E1_2") && keys(opened).contains("C1_3")) << keys(opened).join(' ').toStdString();

    // Replacing the wagon would span the engine reference, so it is refused: nothing written, no
    // backup.
    const LooseEditor::ReplaceResult wagon = replace("C1_3", "w2.wag", "W4.wag", false);
    EXPECT_EQ(wagon.outcome, LooseEditor::ReplaceResult::Failed);
    EXPECT_FALSE(wagon.error.isEmpty());
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

    const LooseEditor::ReplaceResult engine = replace("E1_2", "loco1.eng", "Big.eng", true);
    ASSERT_EQ(engine.outcome, LooseEditor::ReplaceResult::Replaced) << engine.error.toStdString();
    // Only the engine changes, and its folder is written as the catalogue's Locos rather than
    // LOCOS.
    EXPECT_EQ(fileBytes(path), unicodeBytes(QString(malformed).replace("EngineData ( loco1 LOCOS )",
                                                                        "EngineData ( Big Locos )")));
}

TEST_F(LooseEditorTest, ReplaceAllThroughUnitsWhoseNamesHoldAKeywordWord)
{
    // A generated activity whose first loose consist ends with w1 in "WagonData Pack"
    // and ATSF_74912 in ENGINEDATA_PACK; KW_Hopper in "EngineData Pack" is installed.
    GeneratorOptions options;
    options.outDir = dir.path() + "/generated";
    options.engines = 4;
    options.wagons = 8;
    options.routes = 1;
    options.activitiesPerRoute = 2;
    options.seed = 7;
    options.keywordNamedUnits = true;
    const GeneratorResult generated = MstsGenerator().generate(options);
    ASSERT_TRUE(generated.ok) << generated.error.toStdString();
    generated.addCataloguedUnits(engines, wagons);
    // The loop keeps the last activity that has loose consists.
    const GeneratedActivity* activity = nullptr;
    for (const GeneratedActivity& a : generated.routes.at(0).activities) {
        if (!a.looseConsists.isEmpty())
            activity = &a;
    }
    ASSERT_NE(activity, nullptr);
    const QString folder = QFileInfo(activity->filePath).absolutePath();
    const QString path = activity->filePath;
    const QByteArray original = fileBytes(path);
    const QString text = decodeUtf16Le(original);
    ASSERT_TRUE(text.contains("WagonData ( w1 \"WagonData Pack\" )"));
    ASSERT_TRUE(text.contains("WagonData ( ATSF_74912 ENGINEDATA_PACK )"));

    // Every node whose text is the one chosen, as the popup's command gathers them.
    auto replaceAllOf = [&](const QString& oldFile, const QString& newFile) {
        const LooseEditor::OpenResult opened = editor->openActivity(folder, activity->fileName, activity->fileName);
        EXPECT_EQ(opened.outcome, LooseEditor::OpenOutcome::Opened);
        QVector<LooseEditor::ReplaceRequest> requests;
        for (const LooseEditor::Node& node : opened.nodes) {
            if (node.text == oldFile)
                requests.append({node.key, node.text, newFile, -1, false});
        }
        EXPECT_FALSE(requests.isEmpty()) << oldFile.toStdString();
        return editor->replaceAll(requests);
    };
    // An ordinary wagon of the activity, replaced by the unit from "EngineData Pack".
    QString plainWagon;
    // A wagon of the first loose consist that is neither of the two keyword-named ones.
    for (const ConsistUnitRef& ref : activity->looseConsists.at(0)) {
        if (!ref.isEngine && ref.name != "w1" && ref.name != "ATSF_74912") {
            plainWagon = ref.name;
            break;
        }
    }
    ASSERT_FALSE(plainWagon.isEmpty());
    QString expected = text;
    struct Step {
        QString oldFile;
        QString newFile;
        QString newReference;
    };
    // In turn: a plain wagon becomes KW_Hopper, w1 becomes the ENGINEDATA_PACK unit, and then that
    // unit becomes w1 again, including references that named it from the start.
    const Step steps[] = {
        {plainWagon + ".wag", "KW_Hopper.wag", "WagonData ( KW_Hopper \"EngineData Pack\" )"},
        {"w1.wag", "ATSF_74912.wag", "WagonData ( ATSF_74912 ENGINEDATA_PACK )"},
        {"ATSF_74912.wag", "w1.wag", "WagonData ( w1 \"WagonData Pack\" )"},
    };
    for (const Step& step : steps) {
        const QString oldName = step.oldFile.chopped(4);
        const QByteArray before = fileBytes(path);
        const LooseEditor::ReplaceAllResult all = replaceAllOf(step.oldFile, step.newFile);
        ASSERT_EQ(all.outcome, LooseEditor::ReplaceResult::Replaced)
            << step.oldFile.toStdString() << ": " << all.error.toStdString();
        // Each of its references, whatever its folder, now names the new unit.
        static const QRegularExpression reference(R"(WagonData \( ("[^"]*"|\S+) ("[^"]*"|\S+) \))");
        QString next;
        qsizetype at = 0;
        for (auto m = reference.globalMatch(expected); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            QString name = match.captured(1);
            name.remove(u'"');
            if (name != oldName)
                continue;
            next += expected.mid(at, match.capturedStart() - at) + step.newReference;
            at = match.capturedEnd();
        }
        expected = next + expected.mid(at);
        EXPECT_EQ(decodeUtf16Le(fileBytes(path)), expected) << step.oldFile.toStdString();
        EXPECT_EQ(fileBytes(path + ".bak"), before);
    }
    // Opened again, the tree reads every unit, from whichever folder.
    const LooseEditor::OpenResult reopened = editor->openActivity(folder, activity->fileName, activity->fileName);
    int hoppers = 0;
    for (const LooseEditor::Node& node : reopened.nodes) {
        hoppers += node.text == "KW_Hopper.wag" ? 1 : 0;
        // After the last step no reference names the ENGINEDATA_PACK unit.
        EXPECT_NE(node.text, "ATSF_74912.wag");
        if (node.key.contains(u'_')) {
            EXPECT_TRUE(node.icon == LooseEditor::EngineIcon || node.icon == LooseEditor::WagonIcon)
                << node.text.toStdString();
        }
    }
    EXPECT_GT(hoppers, 0);
}

// The super-user (as "sudo -E" runs the program) replacing a unit in an activity of a
// user's installation: the activity and its backup stay the user's, with the
// activity's mode, whoever owned an earlier backup; Cancel keeps them so too.
TEST_F(LooseReplaceTest, AsTheSuperUserTheActivityAndItsBackupStayTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the activity to another user needs the super-user";
    // Owner uid:gid and permission bits in octal, or missing.
    const auto ownerOf = [](const QString& file) {
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            return std::string("missing");
        return std::to_string(st.st_uid) + ':' + std::to_string(st.st_gid) + ' '
            + QString::number(st.st_mode & 07777, 8).toStdString();
    };
    // The other user as owner and group, mode 640.
    const std::string users = std::to_string(kAnotherUser) + ':' + std::to_string(kAnotherUser) + " 640";
    for (const bool rootsBackup : {false, true}) {
        SCOPED_TRACE(rootsBackup ? "over a backup an earlier run left as the super-user's" : "a first backup");
        ASSERT_TRUE(writeFileBytes(path, original));
        QFile::remove(path + ".bak");
        // A backup the super-user owns, readable by it alone.
        if (rootsBackup) {
            ASSERT_TRUE(writeFileBytes(path + ".bak", "earlier"));
            ASSERT_EQ(::chmod(QFile::encodeName(path + ".bak").constData(), 0600), 0);
        }
        // The folder and the activity are handed to the other user before opening.
        ASSERT_EQ(::chown(QFile::encodeName(acts).constData(), kAnotherUser, kAnotherUser), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kAnotherUser, kAnotherUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_EQ(open("run.act").outcome, LooseEditor::OpenOutcome::Opened);

        const LooseEditor::ReplaceResult result = replace("E1_3", "E3.eng", "Big.eng", true);
        ASSERT_EQ(result.outcome, LooseEditor::ReplaceResult::Replaced) << result.error.toStdString();
        EXPECT_EQ(fileBytes(path + ".bak"), original);
        EXPECT_EQ(ownerOf(path), users);
        EXPECT_EQ(ownerOf(path + ".bak"), users);
        ASSERT_EQ(editor->cancel().outcome, LooseEditor::CancelResult::Restored);
        EXPECT_EQ(fileBytes(path), original);
        EXPECT_EQ(ownerOf(path), users);
        // No .vtmp temporaries are left behind.
        EXPECT_TRUE(QDir(acts).entryList({"*.vtmp"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}
