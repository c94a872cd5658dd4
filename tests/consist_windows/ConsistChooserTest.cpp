/*
 * Tests the consist chooser: the fixed-column list line for a consist file, the folder listing
 * whose counts must match what loading each file gives, reading a description from a Name line,
 * and picking and loading a consist. Pure helpers are tested alone. Tests that touch files,
 * settings or loading use WindowsFixture, which provides the shared model, state, trainset,
 * scripted answers and message log.
 */
#include "WindowsTestSupport.h"

#include "common/MstsText.h"
#include "common/Settings.h"
#include "consist/ConsistChooser.h"
#include "tests/support/ListLineUnits.h"

using namespace conwin;
using namespace ConsistChooser;

namespace {

struct LineCase {
    QString fileName;
    int wagons;
    QString expected;
};

TEST(ConsistListLine, CountStartsAtColumn51InEveryForm)
{
    // Each short name is padded with blanks to 50 characters, so the count starts at column 51.
    // Zero reads "No wagons", counts below 10 get a leading blank, and three digits run one column
    // further: "Big1.con" plus 42 blanks plus "123 wagons".
    const LineCase cases[] = {
        {"Empty.con", 0, "Empty.con" + QString(41, ' ') + "No wagons"},
        {"Mix8.con", 7, "Mix8.con" + QString(42, ' ') + " 7 wagons"},
        {"One.con", 1, "One.con" + QString(43, ' ') + " 1 wagons"},
        {"Nine.con", 9, "Nine.con" + QString(42, ' ') + " 9 wagons"},
        {"Ten1.con", 10, "Ten1.con" + QString(42, ' ') + "10 wagons"},
        {"Big1.con", 123, "Big1.con" + QString(42, ' ') + "123 wagons"},
    };
    for (const LineCase& c : cases) {
        const QString line = consistListLine(c.fileName, c.wagons);
        EXPECT_EQ(line, c.expected) << c.fileName.toStdString();
    }
    // One-digit and two-digit counts end in the same column.
    EXPECT_EQ(consistListLine("A.con", 9).size(), consistListLine("A.con", 10).size());
}

TEST(ConsistListLine, LongNameGetsNoBlanks)
{
    // A 56-character name is already past column 50, so no blanks are added, but the one-digit
    // count still keeps its leading blank.
    const QString name = QString(52, 'x') + ".con";
    EXPECT_EQ(consistListLine(name, 3), name + " 3 wagons");
}

class ChooserTest : public WindowsFixture {};

// The count is the loader's own: the wagons a load of the file counts, in the edition
// whose loader it is, whatever letter case and line ends the file was written in.
TEST_F(ChooserTest, FolderListingCountsWhatALoadCountsAndSortsWithoutCase)
{
    // Only w1, w2 and w3 are installed, so a reference to any other name, such as "gone" below, is
    // not counted.
    for (const QString name : {"w1", "w2", "w3"})
        addWagon(makeWagon(trainset, name));
    writeBytes(consistPath("beta.con"), mstsFile(consistLines("Beta train", {"w1", "w2", "w3"})));
    // Alpha also gets an Engine block for e1 and a second wagon written in lower case. The
    // expected count of 2 shows that the lower-case block counts and the Engine block does not.
    QStringList mixed = consistLines("Alpha", {"w1"});
    mixed.insert(9, "\t\tEngine (");
    mixed.insert(10, "\t\t\tEngineData ( e1 Stock )");
    mixed.insert(11, "\t\t)");
    mixed.insert(12, "\t\twagon (");
    mixed.insert(13, "\t\t\twagondata ( w2 Stock )");
    mixed.insert(14, "\t\t)");
    writeBytes(consistPath("Alpha.CON"), mstsFile(mixed));
    // charlie has an empty name and no wagons, so it shows "No wagons". delta names one installed
    // and one missing wagon, so it shows 1.
    writeBytes(consistPath("charlie.con"), mstsFile(consistLines("", {})));
    writeBytes(consistPath("delta.con"), mstsFile(consistLines("Not installed", {"w1", "gone"})));
    // echo uses LF line ends only, which the two editions count differently (see lfWagons).
    writeBytes(consistPath("echo.con"), encodeMstsUnicode(consistLines("LF", {"w1", "w2"}).join("\n")));
    // Read line by line (a ")" too many): two references in one block fill one slot.
    QStringList twoInOne = consistLines("Two in one", {"w1", "w2"});
    // foxtrot holds three wagon references but expects 2 wagons, so the count follows the loader's
    // line-by-line reading, not the number of WagonData lines.
    twoInOne.insert(10, "\t\t\tWagonData ( w3 Stock )");
    twoInOne.insert(11, "\t\t\tComment ( x ) )");
    writeBytes(consistPath("foxtrot.con"), mstsFile(twoInOne));
    // notes.txt contains "WagonData" but is not listed, so fileCount stays at the six consist
    // files.
    writeBytes(consistPath("notes.txt"), "WagonData");

    struct Edition {
        const char* what;
        ConsistEditorOptions options;
        int lfWagons; // the full loader refuses a file without CR in its first line
    };
    for (const Edition& edition : {Edition{"full", {}, 0}, Edition{"light", ConsistEditorOptions::light(), 2}}) {
        SCOPED_TRACE(edition.what);
        model->setOptions(edition.options);
        // loaderReadingOf reads from the model, so the options must be set before the folder is
        // read.
        const FolderListing listing = readConsistFolder(state.paths.consistsPath, loaderReadingOf(state, *model));
        EXPECT_EQ(listing.fileCount, 6);
        ASSERT_EQ(listing.entries.size(), 6);
        // Entries are expected in name order, with each file name kept as written on disk, such as
        // "Alpha.CON".
        EXPECT_EQ(listing.entries[0].line, consistListLine("Alpha.CON", 2));
        EXPECT_EQ(listing.entries[1].line, consistListLine("beta.con", 3));
        EXPECT_EQ(listing.entries[2].line, consistListLine("charlie.con", 0));
        EXPECT_EQ(listing.entries[3].line, consistListLine("delta.con", 1));
        EXPECT_EQ(listing.entries[4].line, consistListLine("echo.con", edition.lfWagons));
        EXPECT_EQ(listing.entries[5].line, consistListLine("foxtrot.con", 2));
        EXPECT_EQ(listing.entries[1].fileName, "beta.con");
        // Each line says what loading its file gives: the wagons in its slots.
        for (const ListEntry& entry : listing.entries) {
            SCOPED_TRACE(entry.fileName.toStdString());
            // Every entry is loaded into the same model, so the list line can be checked against
            // what a real load produces.
            model->setConsistChanged(false);
            model->setConsistFilePath(consistPath(entry.fileName));
            model->loadConsistFile();
            int wagons = 0;
            // All 300 slots are scanned, and a slot counts when its file name ends in ".wag". The
            // list line, wagonsText and this tally must all agree.
            for (int i = 0; i < 300; ++i)
                wagons += model->slot(i).fileName.endsWith(".wag");
            EXPECT_EQ(entry.line, consistListLine(entry.fileName, model->wagonsText().toInt()));
            EXPECT_EQ(model->wagonsText().toInt(), wagons);
        }
    }
}

TEST_F(ChooserTest, EmptyFolderGivesNoLines)
{
    const FolderListing listing = readConsistFolder(state.paths.consistsPath, loaderReadingOf(state, *model));
    EXPECT_EQ(listing.fileCount, 0);
    EXPECT_TRUE(listing.entries.isEmpty());
}

TEST(ChooserDescription, LinesHoldingName)
{
    struct Case {
        QString line;
        std::optional<QString> expected;
    };
    // A quoted name may contain blanks; an unquoted name must be a single word. A missing closing
    // quote or missing ")" gives no description, while empty brackets give an empty string rather
    // than none.
    const Case cases[] = {
        {"\t\tName ( \"Coal train\" )", QString("Coal train")},
        {"\t\tName ( Coal )", QString("Coal")},
        {"\t\tName ( Coal train )", std::nullopt},  // blank outside quotes
        {"\t\tName ( \"Coal train )", std::nullopt}, // no closing quote
        {"\t\tName ( Coal", std::nullopt},           // no ")"
        {"Name Coal )", std::nullopt},               // from the line's start: "Name Coal"
        {"\t\tName (  )", QString("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(descriptionOfLine(c.line), c.expected) << c.line.toStdString();
}

TEST_F(ChooserTest, DescriptionOfAFileAndTheLabel)
{
    writeBytes(consistPath("quoted.con"), mstsFile(consistLines("Coal train", {"w1"})));
    // labelText shows the description, or the file name when the description is empty.
    const DescriptionResult quoted = readDescription(consistPath("quoted.con"));
    EXPECT_EQ(quoted.status, DescriptionStatus::Ok);
    EXPECT_EQ(labelText(quoted, "quoted.con"), "Coal train");

    writeBytes(consistPath("none.con"), mstsFile(consistLines("", {"w1"})));
    const DescriptionResult none = readDescription(consistPath("none.con"));
    EXPECT_EQ(none.status, DescriptionStatus::Ok);
    EXPECT_EQ(labelText(none, "none.con"), "none.con");

    QStringList broken = consistLines("x", {});
    // The line at index 4 of consistLines' output becomes an unquoted two-word name, which is
    // reported as NameError. A file that does not exist is reported as Unreadable.
    broken[4] = "\t\tName ( two words )";
    writeBytes(consistPath("broken.con"), mstsFile(broken));
    EXPECT_EQ(readDescription(consistPath("broken.con")).status, DescriptionStatus::NameError);

    EXPECT_EQ(readDescription(consistPath("missing.con")).status, DescriptionStatus::Unreadable);
}

TEST(ChooserPreselect, StoredChoiceMatchesExactlyAfterTrimmingBlanks)
{
    const QVector<ListEntry> entries{{consistListLine("a.con", 2), "a.con"},
                                     {consistListLine("b.con", 5), "b.con"}};
    // The stored choice is padded with blanks to 200 characters. Trailing blanks are trimmed and
    // the rest must equal an entry's line exactly, so a changed count or letter case finds
    // nothing.
    const QString stored = consistListLine("b.con", 5).leftJustified(200);
    EXPECT_EQ(preselectedIndex(entries, stored), 1);
    EXPECT_EQ(preselectedIndex(entries, consistListLine("b.con", 6)), -1); // count changed
    EXPECT_EQ(preselectedIndex(entries, consistListLine("B.con", 5)), -1); // case counts
    EXPECT_EQ(preselectedIndex(entries, QString(200, ' ')), -1);
    EXPECT_EQ(preselectedIndex(entries, QString(200, QChar(0))), -1); // never stored
}

TEST(ChooserFirstLetter, EitherCase)
{
    const QVector<ListEntry> entries{{"alpha.con", "alpha.con"}, {"Bravo.con", "Bravo.con"},
                                     {"bingo.con", "bingo.con"}};
    // The letter is matched against the first character of each line in either case, and the first
    // match wins: 'b' finds "Bravo.con" at 1 before "bingo.con" at 2.
    EXPECT_EQ(firstLetterIndex(entries, 'b'), 1);
    EXPECT_EQ(firstLetterIndex(entries, 'A'), 0);
    EXPECT_EQ(firstLetterIndex(entries, 'z'), -1);
}

TEST_F(ChooserTest, StoredChoiceIsWrittenToTheSettingsFile)
{
    // The line is stored under Setting::lastConsist; an empty QString stores an empty value.
    storeChoice(state, consistListLine("b.con", 5));
    EXPECT_EQ(storedSettings().trimmed(Setting::lastConsist), consistListLine("b.con", 5));
    storeChoice(state, QString());
    EXPECT_EQ(storedSettings().trimmed(Setting::lastConsist), "");
}

TEST_F(ChooserTest, OkEmptiesThroughClearAllThenLoads)
{
    addWagon(makeWagon(trainset, "w1"));
    writeBytes(consistPath("next.con"), mstsFile(consistLines("Next one", {"w1", "w1"})));
    // Adding a wagon marks the consist changed, which is why loadChosen asks about saving.
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    ASSERT_TRUE(model->consistChanged());

    model->setConsistFilePath(consistPath("next.con"));
    answers.script.queue(Answer::No); // do not save the old one
    // After No, the new consist loads: the file name box shows "next" without ".con", and the two
    // references to w1 give two wagons.
    EXPECT_TRUE(loadChosen(*model));
    EXPECT_EQ(messages(), QStringList{"Save changes to the consist?"});
    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "next");
    EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), "Next one");
    EXPECT_EQ(model->wagonCount(), 2);
}

TEST_F(ChooserTest, NoLoadWhenTheWantedSaveDidNotHappen)
{
    addWagon(makeWagon(trainset, "w1"));
    writeBytes(consistPath("next.con"), mstsFile(consistLines("Next one", {"w1", "w1"})));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    model->setConsistFilePath(consistPath("next.con"));
    answers.script.queue(Answer::Yes); // save, but the consist has no file name
    // When the wanted save fails, loadChosen returns false and leaves the edited consist as it
    // was: w1 stays in slot 0 and the changed flag stays set.
    EXPECT_FALSE(loadChosen(*model));
    EXPECT_EQ(model->slot(0).fileName, "w1.wag");
    EXPECT_TRUE(model->consistChanged());
}

} // namespace
