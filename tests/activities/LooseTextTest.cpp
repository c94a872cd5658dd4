/*
 * Checks the LooseText helpers that read loose consists out of activity text. They take a unit's
 * name from a WagonData or EngineData line, and collect references numbered across engines and
 * wagons together. They cut loose-consist blocks from a Train_Config line up to its own Direction,
 * and build node keys, tab positions and length texts. Most tests feed short wide-string texts
 * straight to the free functions; the block test uses activityText, wagonLine and engineLine from
 * LooseFixture.h to build a whole activity. The length test changes the default QLocale and then
 * sets it back to the C locale.
 */
#include "activities/LooseText.h"
#include "LooseFixture.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace LooseText;

TEST(LooseTextTest, UnitReferenceNames)
{
    struct Case {
        const char16_t* line;
        const char16_t* name;
    };
    // Quoted names may hold blanks and end at the next quote; bare names end at the first blank or
    // tab. A lone quote with no partner falls under the same cut as the unterminated case: the
    // rest of the line, " )", loses its last character and leaves one blank.
    const Case cases[] = {
        {u"\t\t\tWagonData ( ATSF_74902 \"Santa Fe Ga-152 Weathered\" )", u"ATSF_74902"},
        {u"\tWagonData ( \"Box car\" Freight )", u"Box car"},
        {u"\tEngineData ( \"Box car\" \"Two words\" )", u"Box car"},
        {u"WagonData (\"Box car\" x)", u"Box car"},
        {u"WagonData ( bare )", u"bare"},
        {u"WagonData (bare)", u"bare)"},           // no blank: the rest of the line
        {u"WagonData ( \"unterminated", u"unterminate"}, // no closing quote: rest of the line, ends cut
        {u"WagonData ( \"\" x )", u""},
        {u"WagonData (   x )", u"x"},                // however many blanks and tabs before it
        {u"WagonData (\t\t x\t\ty )", u"x"},
        {u"WagonData (  \t\"Box car\"  y )", u"Box car"},
        {u"WagonData ( \" )", u" "},
    };
    // The streamed line names the failing case in the gtest output.
    for (const Case& c : cases)
        EXPECT_EQ(unitReferenceName(QStringView(c.line)), QString::fromUtf16(c.name)) << QString::fromUtf16(c.line).toStdString();
}

TEST(LooseTextTest, ReferencesCountEnginesAndWagonsTogether)
{
    // Only lines whose keyword matches in its exact case give references; the UiD line and the
    // lowercase line give none but still count as lines.
    const QStringList lines = {
        QStringLiteral("\tTrain_Config ("),
        QStringLiteral("\t\tEngineData ( Loco1 F )"),
        QStringLiteral("\t\tUiD ( 0 )"),
        QStringLiteral("\t\tWagonData ( \"Box car\" F )"),
        QStringLiteral("\t\twagondata ( lower F )"), // the keyword is matched in its own case only
        QStringLiteral("\t\tWagonData ( W2 F )"),
    };
    const QVector<Reference> refs = unitReferences(lines);
    // Three references: Loco1, Box car and W2.
    ASSERT_EQ(refs.size(), 3);
    EXPECT_TRUE(refs[0].engine);
    // The file name is the unit name plus .eng for an engine or .wag for a wagon, so a quoted name
    // keeps its blank, as in Box car.wag.
    EXPECT_EQ(refs[0].fileName, QStringLiteral("Loco1.eng"));
    EXPECT_EQ(refs[1].fileName, QStringLiteral("Box car.wag"));
    // Position counts engines and wagons in one sequence from 1, so W2 is third; line is the
    // zero-based index in the list, 5 for the sixth string, the skipped lines included.
    EXPECT_EQ(refs[2].position, 3);
    EXPECT_EQ(refs[2].line, 5);
}

TEST(LooseTextTest, ActivityNameAndListLine)
{
    // The first Name line is taken and its value keeps its quotes; the "(" inside the quotes does
    // not end it.
    EXPECT_EQ(activityName(u"x\r\n\tName ( \"Quoted (name\" )\r\n\tName ( other )"), QStringLiteral("\"Quoted (name\""));
    EXPECT_EQ(activityName(u"Name (   plain   ) "), QStringLiteral("plain"));
    // No Name keyword, or a Name with no closing parenthesis, gives a null QString.
    EXPECT_EQ(activityName(u"no name here"), QString());
    EXPECT_EQ(activityName(u"Name ( never closed"), QString());
    // A list line is the file name, an arrow and the name as given, quotes included.
    EXPECT_EQ(activityListLine(QStringLiteral("a.act"), QStringLiteral("\"A\"")), QStringLiteral("a.act --> \"A\""));
}

TEST(LooseTextTest, ALooseConsistIsKnownByWhatItIsNotByItsName)
{
    // Authors name loose consists as they like; the words "loose consist" in a name or
    // a description make none.
    struct Case {
        const char16_t* text;
        bool holds;
    };
    // A Train_Config line opened with "(" holds a loose consist whatever its TrainCfg name says;
    // text that only mentions loose consists, or a Train_Config with no "(" after it, does not.
    const Case cases[] = {
        {u"\t\t\t\tTrain_Config (\r\n\t\t\t\t\tTrainCfg ( \"Yard Coal-gon-string\"", true},
        {u"\t\t\t\tTrain_Config (\r\n\t\t\t\t\tTrainCfg ( \"Loose consist.\"", true},
        {u"\t\tDescription ( \"Pick up the loose consist in the yard.\" )", false},
        {u"\t\tName ( \"LOOSE CONSIST\" )", false},
        {u"\t\tTrain_Config", false},
    };
    for (const Case& c : cases) {
        const QStringView text(c.text);
        EXPECT_EQ(holdsLooseConsist(text), c.holds) << text.toString().toStdString();
        // holdsLooseConsist must agree with cutLooseConsists finding at least one block, even when
        // that block has no Direction and is incomplete.
        EXPECT_EQ(holdsLooseConsist(text), !cutLooseConsists(text).isEmpty()) << text.toString().toStdString();
    }
}

TEST(LooseTextTest, BlocksRunFromTheTrainConfigLineToDirection)
{
    // Two loose consists, the first holding wagon W1 and the second engine E1, with CR LF line
    // ends and tab indents.
    const QString text = activityText(QStringLiteral("A"), {{wagonLine("W1", "F")}, {engineLine("E1", "G")}});
    const QVector<Block> blocks = cutLooseConsists(text);
    ASSERT_EQ(blocks.size(), 2);
    for (const Block& block : blocks) {
        ASSERT_TRUE(block.complete);
        // A block starts at its Train_Config line, indent included, and ends just before the word
        // Direction, so it takes the closing ")" line and the Direction line's indent with it.
        const QString cut = text.mid(block.start, block.length());
        EXPECT_TRUE(cut.startsWith(QStringLiteral("\t\t\t\tTrain_Config (\r\n")));
        EXPECT_TRUE(cut.endsWith(QStringLiteral(")\r\n\t\t\t\t")));
        EXPECT_EQ(text.mid(block.end, 11), QStringLiteral("Direction ("));
    }
    // The second block holds E1 and the first does not, so neither block reaches into its
    // neighbour.
    EXPECT_TRUE(text.mid(blocks[1].start, blocks[1].length()).contains(QStringLiteral("E1")));
    EXPECT_FALSE(text.mid(blocks[0].start, blocks[0].length()).contains(QStringLiteral("E1")));
}

TEST(LooseTextTest, BlockWithoutItsOwnDirectionIsEmpty)
{
    // No "Direction (" at all, and one that only follows the next loose consist.
    const QString none = QStringLiteral("a\r\n\tTrain_Config (\r\n\t\tWagonData ( W F )\r\n)\r\n");
    // Without a Direction the block is still reported, marked incomplete and of length 0.
    QVector<Block> blocks = cutLooseConsists(none);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_FALSE(blocks[0].complete);
    EXPECT_EQ(blocks[0].length(), 0);

    // The first Train_Config has no Direction before the second one begins, so the one Direction
    // belongs only to the second block.
    const QString shared = QStringLiteral("Train_Config (\r\nWagonData ( A F )\r\n\tTrain_Config (\r\nWagonData ( B F )\r\n"
                                          "Direction ( 1 )\r\n");
    blocks = cutLooseConsists(shared);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_FALSE(blocks[0].complete);
    EXPECT_EQ(blocks[0].start, 0); // first line of the text
    ASSERT_TRUE(blocks[1].complete);
    // The complete second block starts at its own Train_Config and takes none of wagon A.
    EXPECT_FALSE(shared.mid(blocks[1].start, blocks[1].length()).contains(QStringLiteral("( A ")));
}

TEST(LooseTextTest, KeywordsFollowedByTabsReadAsWithBlanks)
{
    // Tabs, or blanks and tabs, between each keyword and its "(" read as one blank;
    // nothing there, or something other than blanks and tabs, still makes no keyword.
    const QString text = QStringLiteral(
        "\tName\t( \"Tabbed\" )\r\n"
        "\t\tTrain_Config\t(\r\n"
        "\t\t\tWagon ( WagonData\t( w1 F ) UiD ( 1 ) )\r\n"
        "\t\t\tEngineData \t ( \"e 2\" \"Loco Folder\" )\r\n"
        "\t\t\tWagonData( no F )\r\n"
        "\t\t\tWagonData\t-( no F )\r\n"
        "\t\t\tWagonData \t\t( w3 \"WagonData Pack\" )\r\n"
        "\t\t)\r\n"
        "\t\tDirection\t( 1 )\r\n"
        "\t\tTrain_Config \t(\r\n"
        "\t\t\tWagonData ( w4 F )\r\n"
        "\t\tDirection ( 1 )\r\n");
    EXPECT_EQ(activityName(text), QStringLiteral("\"Tabbed\""));
    EXPECT_TRUE(holdsLooseConsist(text));
    // "WagonData( no F )" and "WagonData\t-( no F )" give no reference, so the first block holds
    // three units.
    const QVector<Block> blocks = cutLooseConsists(text);
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_TRUE(blocks[0].complete);
    ASSERT_TRUE(blocks[1].complete);
    // The first block ends at the tabbed Direction: ten characters are the word and its tab.
    EXPECT_EQ(text.mid(blocks[0].end, 10), QStringLiteral("Direction\t"));
    const QStringView first = QStringView(text).mid(blocks[0].start, blocks[0].length());
    EXPECT_FALSE(first.contains(QStringLiteral("w4")));

    QStringList read;
    for (const Reference& ref : unitReferencesIn(first))
        read << QStringLiteral("%1 %2 line %3").arg(ref.fileName).arg(ref.position).arg(ref.line);
    EXPECT_EQ(read, QStringList({"w1.wag 1 line 1", "e 2.eng 2 line 2", "w3.wag 3 line 5"}));
    // The vector is filled with one name per reference; the second word of a reference becomes the
    // folder, and the keyword inside the quoted folder "WagonData Pack" starts no new reference.
    QVector<NameInText> names;
    unitNamesIn(first, names);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[1].name, QStringLiteral("e 2"));
    EXPECT_EQ(names[1].folder, QStringLiteral("Loco Folder"));
    EXPECT_EQ(names[2].folder, QStringLiteral("WagonData Pack"));

    // The reference of a tabbed line: the characters between its own "(" and ")".
    const QString line = QStringLiteral("\t\t\tWagon ( WagonData\t\t( w1 F ) UiD ( 1 ) )");
    // With false the span runs between the keyword's own "(" and the next ")", here " w1 F "; from
    // and to are offsets in the line, to exclusive.
    const std::optional<ReferenceSpan> span = referenceSpan(line, false);
    ASSERT_TRUE(span);
    EXPECT_EQ(line.mid(span->from, span->to - span->from), QStringLiteral(" w1 F "));
    EXPECT_EQ(unitReferenceName(line, false), QStringLiteral("w1"));
    EXPECT_FALSE(referenceSpan(u"WagonData\t( a F ) WagonData \t( b F )", false)); // twice: none
    EXPECT_FALSE(referenceSpan(u"WagonData( a F )", false));
}

TEST(LooseTextTest, NodeKeys)
{
    // A unit key is E for an engine or C otherwise, then the loose-consist number, an underscore
    // and the position; a loose consist alone is A and its number.
    EXPECT_EQ(unitNodeKey(true, 1, 1), QStringLiteral("E1_1"));
    EXPECT_EQ(unitNodeKey(false, 12, 3), QStringLiteral("C12_3"));
    EXPECT_EQ(looseConsistKey(2), QStringLiteral("A2"));
    const auto parsed = parseUnitNodeKey(u"C12_3");
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->engine);
    EXPECT_EQ(parsed->looseConsist, 12);
    EXPECT_EQ(parsed->position, 3);
    // Parsing rejects the activity key, consist keys, other letters, a missing number, underscore
    // or position, position 0 and non-digits.
    for (const char16_t* bad : {u"Activity", u"A1", u"E1", u"E_1", u"X1_1", u"E1_", u"E1_0", u"Ea_1"})
        EXPECT_FALSE(parseUnitNodeKey(QStringView(bad))) << QString::fromUtf16(bad).toStdString();
}

TEST(LooseTextTest, TabsOfPositions)
{
    // Each pair is a position and its expected tab: 6 and below, negatives included, fall in tab
    // 0, 7 starts tab 1, 54 is still tab 8, 55 starts tab 9, and 61 has none.
    const std::pair<int, std::optional<int>> cases[] = {{-3, 0}, {0, 0}, {1, 0}, {6, 0}, {7, 1}, {54, 8}, {55, 9},
                                                        {60, 9}, {61, std::nullopt}};
    for (const auto& [k, tab] : cases)
        EXPECT_EQ(tabOfPosition(k), tab) << k;
    // tabOpenedBy gives a tab only for a position that starts one, as 7 and 55 do; 1 and 8 lie
    // inside tabs 0 and 1, and 61 lies in none.
    EXPECT_EQ(tabOpenedBy(7), 1);
    EXPECT_EQ(tabOpenedBy(55), 9);
    EXPECT_EQ(tabOpenedBy(1), std::nullopt);
    EXPECT_EQ(tabOpenedBy(8), std::nullopt);
    EXPECT_EQ(tabOpenedBy(61), std::nullopt);
}

TEST(LooseTextTest, LengthsInMetresAndFeet)
{
    // Metres follow the default locale's decimal mark while feet always use a point; 182.4 m reads
    // as 598.42 ft, and zero reads 0 in both.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(metresText(182.4f), QStringLiteral("182,4"));
    EXPECT_EQ(feetText(182.4f), QStringLiteral("598.42")); // always a point
    // Back to the C locale so the following checks and later tests format with a point.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(metresText(182.4f), QStringLiteral("182.4"));
    EXPECT_EQ(metresText(0), QStringLiteral("0"));
    EXPECT_EQ(feetText(0), QStringLiteral("0"));
    // Whole metres: a half goes to the even neighbour.
    EXPECT_EQ(wholeMetres(12.4f), 12);
    EXPECT_EQ(wholeMetres(12.5f), 12);
    EXPECT_EQ(wholeMetres(13.5f), 14);
    EXPECT_EQ(wholeMetres(12.6f), 13);
    // 0.5 lies between 0 and 1 and goes to 0, the even one.
    EXPECT_EQ(wholeMetres(0.5f), 0);
}
