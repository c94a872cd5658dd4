/*
 * Unit tests for the alias rules that rewrite the text of MSTS engine files. They cover where a
 * Comment keyword splits a line, how a picked file becomes a relative reference below the trainset
 * folder, and how Graphic and sound-file names get a folder prefix. They also cover how text
 * round-trips through readMstsLines and writeMstsLines, and how the engine and folder rules and
 * the source readers choose their lines. Most tests run a table of cases through one function, and
 * the rewrite helper decodes rewritten bytes so results compare as lines.
 */
#include "common/MstsText.h"
#include "unitfiles/AliasRules.h"

#include <gtest/gtest.h>

namespace {

// One row of the comment table: the input line, whether the line itself counts as the comment, and
// the expected head and tail of the split.
struct CommentCase {
    const char* line;
    bool untouched;
    const char* head;
    const char* tail;
};

// In every row head followed by tail gives back the input, so the split never drops characters. A
// lowercase keyword is also recognised, and a line without Comment comes back whole with an empty
// tail.
TEST(AliasRules, CommentRuleCutsAtItsElevenCharacterBoundary)
{
    const CommentCase cases[] = {
        {"\tCabView ( a.cvf )", false, "\tCabView ( a.cvf )", ""},
        // Four tabs: the word ends on the 11th character and the line stays whole.
        {"\t\t\t\tComment ( CabView ( x ) )", true, "\t\t\t\tComment ( CabView ( x ) )", ""},
        {"\tcomment ( x )", true, "\tcomment ( x )", ""},
        // Five tabs: it ends on the 12th, so the line is cut before the tab in front of it.
        {"\t\t\t\t\tComment ( x )", false, "\t\t\t\t", "\tComment ( x )"},
        {"\t\tCabView ( a.cvf ) Comment ( old one )", false, "\t\tCabView ( a.cvf )", " Comment ( old one )"},
    };
    for (const CommentCase& c : cases) {
        // Rows are char literals, so each is widened with fromLatin1 before the split.
        const CommentSplit split = splitAtComment(QString::fromLatin1(c.line));
        EXPECT_EQ(split.untouched, c.untouched) << c.line;
        EXPECT_EQ(split.head, QString::fromLatin1(c.head)) << c.line;
        EXPECT_EQ(split.tail, QString::fromLatin1(c.tail)) << c.line;
    }
}

// A reference is the part of the picked path below the trainset folder, with "..\\..\\" in front
// and doubled backslashes between the parts. Anything not strictly below the folder gives nullopt:
// the folder itself, a ".." escape, or a path that merely contains a TRAINSET segment.
TEST(AliasRules, ReferencesAreMadeBelowTheTrainsetFolder)
{
    // The trainset folder is given with forward slashes, and references are built from the part
    // that follows it.
    const QString trainset = QStringLiteral("/inst/trainsets/TRAINS/TRAINSET");
    struct Case {
        QString picked;
        std::optional<QString> reference;
    };
    const Case cases[] = {
        {trainset + "/DASH9/CABVIEW/dash9.cvf", QStringLiteral("..\\\\..\\\\DASH9\\\\CABVIEW\\\\dash9.cvf")},
        {trainset + "/GROUP/DASH9/SOUND/x.sms", QStringLiteral("..\\\\..\\\\GROUP\\\\DASH9\\\\SOUND\\\\x.sms")},
        {trainset + "/My Cab/CABVIEW/my cab.cvf", QStringLiteral("..\\\\..\\\\My Cab\\\\CABVIEW\\\\my cab.cvf")},
        // A path that only names TRAINSET on its way (here the installation's parent
        // "trainsets", or another installation) is not below this one's folder.
        {QStringLiteral("/inst/trainsets/x.cvf"), std::nullopt},
        {QStringLiteral("/other/TRAINS/TRAINSET/DASH9/CABVIEW/dash9.cvf"), std::nullopt},
        {trainset + "/../TRAINSET2/a.cvf", std::nullopt},
        {trainset, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aliasReference(trainset, c.picked), c.reference) << c.picked.toStdString();

    // folderPrefix joins the engine folder's path below the trainset with the subfolder name and
    // ends with a doubled separator, ready to have a file name appended.
    EXPECT_EQ(folderPrefix(trainset, trainset + "/DASH9", QStringLiteral("CABVIEW")),
              QStringLiteral("..\\\\..\\\\DASH9\\\\CABVIEW\\\\"));
    // Inside a nested engine folder the folder's own separators stay single.
    EXPECT_EQ(folderPrefix(trainset, trainset + "/GROUP/DASH9", QStringLiteral("SOUND")),
              QStringLiteral("..\\\\..\\\\GROUP\\DASH9\\\\SOUND\\\\"));
    // An engine folder outside the trainset gives no prefix at all.
    EXPECT_EQ(folderPrefix(trainset, QStringLiteral("/elsewhere/DASH9"), QStringLiteral("SOUND")), std::nullopt);
}

// repointCabLine puts the prefix in front of the name in a Graphic line, matching the keyword in
// any case. A quoted name keeps its quotes with the prefix inside them, and the output always has
// a blank after the parenthesis. Lines without a Graphic keyword, or without a parenthesis, come
// back unchanged.
TEST(AliasRules, CabViewTexturesPointIntoTheSourceFolder)
{
    const QString prefix = QStringLiteral("..\\\\..\\\\DASH9\\\\CABVIEW\\\\");
    const QString blank = QStringLiteral("..\\\\..\\\\SF F45\\\\CABVIEW\\\\");
    struct Case {
        QString line;
        QString prefix;
        QString expected;
    };
    const Case cases[] = {
        {"\t\tGraphic ( cabfront.ace )", prefix, "\t\tGraphic ( " + prefix + "cabfront.ace )"},
        {"\t\tGraphic ( \"cab front.ace\" )", prefix, "\t\tGraphic ( \"" + prefix + "cab front.ace\" )"},
        {"\t\tgraphic ( dial.ace )", prefix, "\t\tgraphic ( " + prefix + "dial.ace )"},
        // No blank after the parenthesis: nothing of the name is doubled.
        {"Graphic (dial.ACE)", prefix, "Graphic ( " + prefix + "dial.ACE)"},
        // A folder with a blank: the name goes between quotes so it stays one name.
        {"\tGraphic ( dial.ace )", blank, "\tGraphic ( \"" + blank + "dial.ace\" )"},
        {"\tPosition ( 1 2 3 4 )", prefix, "\tPosition ( 1 2 3 4 )"},
        {"\tdial.ace without parenthesis", prefix, "\tdial.ace without parenthesis"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repointCabLine(c.line, c.prefix), c.expected) << c.line.toStdString();
}

// Every quoted name in File or Files gets the prefix, but the quoted value of Name on the same
// line does not. Unquoted names and names that already carry a drive path are left as they are.
TEST(AliasRules, EveryWaveNameOfASoundLinePointsIntoTheSourceFolder)
{
    const QString p = QStringLiteral("..\\\\..\\\\DASH9\\\\SOUND\\\\");
    struct Case {
        QString line;
        QString expected;
    };
    const Case cases[] = {
        {"File ( \"horn.wav\" -1 )", "File ( \"" + p + "horn.wav\" -1 )"},
        {"Files ( \"a.wav\" \"b.WAV\" )", "Files ( \"" + p + "a.wav\" \"" + p + "b.WAV\" )"},
        {"Files ( \"a.wav\" \"b.wav\" \"c.wav\" )", "Files ( \"" + p + "a.wav\" \"" + p + "b.wav\" \"" + p + "c.wav\" )"},
        {"Name ( \"loop\" ) File ( \"x.wav\" -1 )", "Name ( \"loop\" ) File ( \"" + p + "x.wav\" -1 )"},
        {"File ( horn.wav -1 )", "File ( horn.wav -1 )"},
        {"File ( \"C:\\\\sounds\\\\horn.wav\" -1 )", "File ( \"C:\\\\sounds\\\\horn.wav\" -1 )"},
        {"Volume ( 1.0 )", "Volume ( 1.0 )"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repointSoundLine(c.line, p), c.expected) << c.line.toStdString();
}

// The header line must read back as kMstsHeader. The empty line survives as an empty entry. The
// written form ends every line with CRLF, including the last one that had none.
TEST(AliasRules, LinesRoundTripAsUnicodeTextEndingInCrLf)
{
    // UTF-16 with a character beyond 8 bits and a last line without its line end.
    const QString text = QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nWagon ( x \u20AC\u00E9 )");
    // encodeMstsUnicode gives the UTF-16 bytes, and reading them back splits on CRLF into three
    // lines.
    const QStringList lines = readMstsLines(encodeMstsUnicode(text));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromLatin1(kMstsHeader));
    EXPECT_EQ(writeMstsLines(lines), encodeMstsUnicode(text + QStringLiteral("\r\n")));

    // 8-bit text reads byte by byte and comes back as Unicode text.
    const QStringList eight = readMstsLines(QByteArray("Wagon ( caf\xE9 )\r\nSound ( \"a.sms\" )\r\n"));
    EXPECT_EQ(eight, (QStringList{QStringLiteral("Wagon ( caf\u00E9 )"), QStringLiteral("Sound ( \"a.sms\" )")}));

    // One byte-order mark only, however many the lines carried.
    const QByteArray written = writeMstsLines(readMstsLines(encodeMstsUnicode(QStringLiteral("\uFEFFa\r\n"))));
    EXPECT_EQ(written, encodeMstsUnicode(QStringLiteral("a\r\n")));
}

// Returns nullopt when rewriteEngineLines refuses the lines. Otherwise it decodes the bytes again,
// so tests can compare lines.
std::optional<QStringList> rewrite(const QStringList& lines, const LineRule& rule)
{
    const std::optional<QByteArray> bytes = rewriteEngineLines(lines, rule);
    if (!bytes)
        return std::nullopt;
    return readMstsLines(*bytes);
}

// The first Sound line gets the first name and later Sound lines get the second, including the one
// in the Inside block. Rewritten lines are set to one tab of indentation, and a Comment tail after
// CabView is kept. Keywords inside a quoted Description and inside a Comment line are not touched.
// The cab name has a blank, so it is written between quotes.
TEST(AliasRules, AliasFromEngineRewritesOnlyOwnCabViewAndSoundLines)
{
    const QStringList target = {
        QStringLiteral("Wagon ( X"),
        QStringLiteral("\tDescription ( \"Sound and CabView ( upgraded )\" )"),
        QStringLiteral("\t\tSound ( \"old.sms\" )"),
        QStringLiteral("\t\tCabView ( old.cvf ) Comment ( was the old one )"),
        QStringLiteral("\tSound ( \"oldcab.sms\" )"),
        QStringLiteral("\tInside ("),
        QStringLiteral("\t\tSound ( \"inside.sms\" )"),
        QStringLiteral("\t\t\t\tComment ( Sound ( \"x\" ) )"),
    };
    const std::optional<QStringList> two =
        rewrite(target, engineAliasRule(QStringLiteral("my cab.cvf"), {QStringLiteral("e.sms"), QStringLiteral("c.sms")}));
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (QStringList{
                        target[0],
                        target[1],
                        QStringLiteral("\tSound ( \"e.sms\" )"),
                        QStringLiteral("\tCabView ( \"my cab.cvf\" ) Comment ( was the old one )"),
                        QStringLiteral("\tSound ( \"c.sms\" )"),
                        target[5],
                        QStringLiteral("\tSound ( \"c.sms\" )"),
                        target[7],
                    }));

    // A source with one sound file gives it to every Sound line; no cab source leaves CabView alone.
    const std::optional<QStringList> one = rewrite(target, engineAliasRule(QString(), {QStringLiteral("e.sms")}));
    ASSERT_TRUE(one);
    EXPECT_EQ((*one)[3], target[3]);
    EXPECT_EQ((*one)[4], QStringLiteral("\tSound ( \"e.sms\" )"));
    EXPECT_EQ((*one)[6], QStringLiteral("\tSound ( \"e.sms\" )"));

    // An unquoted sound name or an unclosed CabView parenthesis makes the whole rewrite fail, not
    // just that line.
    EXPECT_FALSE(rewrite({QStringLiteral("\tSound ( old.sms )")}, engineAliasRule({}, {QStringLiteral("e.sms")})));
    EXPECT_FALSE(rewrite({QStringLiteral("\tCabView ( old.cvf")}, engineAliasRule(QStringLiteral("a.cvf"), {})));
}

// A CabView line is rewritten only when a tab or four blanks come before the exact keyword and a
// blank follows it. Any other line passes through unchanged, and the rewrite does not fail. A
// rewritten line becomes one tab, the keyword and the reference.
TEST(AliasRules, FolderRulesNeedATabOrFourBlanksBeforeTheKeyword)
{
    const QString ref = QStringLiteral("..\\\\..\\\\COMMON\\\\CABVIEW\\\\x.cvf");
    struct Case {
        QString line;
        bool rewritten;
    };
    const Case cases[] = {
        {"\t\tCabView ( a.cvf )", true},
        {"    CabView ( a.cvf )", true},
        {" CabView ( a.cvf )", false},
        {"\tCabView( a.cvf )", false},
        {"\tORTSCabView ( a.cvf )", false},
    };
    for (const Case& c : cases) {
        const std::optional<QStringList> out = rewrite({c.line}, cabFolderRule(ref));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->first() != c.line, c.rewritten) << c.line.toStdString();
        if (c.rewritten)
            EXPECT_EQ(out->first(), "\tCabView ( " + ref + " )");
    }
    // An unclosed parenthesis on a matching line fails the whole rewrite.
    EXPECT_FALSE(rewrite({QStringLiteral("\tCabView ( a.cvf")}, cabFolderRule(ref)));

    // Whatever the indentation, the first Sound line gets the first name (E) and every later one
    // gets the second (C).
    const std::optional<QStringList> sounds =
        rewrite({QStringLiteral("\tSound ( \"a.sms\" )"), QStringLiteral("\t\tSound ( \"b.sms\" )"),
                 QStringLiteral("\tSound ( \"c.sms\" )")},
                soundFolderRule(QStringLiteral("E"), QStringLiteral("C")));
    ASSERT_TRUE(sounds);
    EXPECT_EQ(*sounds, (QStringList{QStringLiteral("\tSound ( \"E\" )"), QStringLiteral("\tSound ( \"C\" )"),
                                    QStringLiteral("\tSound ( \"C\" )")}));
    // An unclosed quote in a Sound name fails the rewrite.
    EXPECT_FALSE(rewrite({QStringLiteral("\tSound ( \"a.sms )")}, soundFolderRule(QStringLiteral("E"), QStringLiteral("C"))));
}

// readSoundSource skips the passenger sound inside the Inside block and the Sound inside a Comment
// line. It trims blanks inside the quotes, so " cab.sms " gives cab.sms, and it keeps only two
// names, so third.sms is never read.
TEST(AliasRules, SourcesGiveTheirNamesPassingOverTheInsideBlock)
{
    const QStringList sound = {
        QStringLiteral("\tInside ("),
        QStringLiteral("\t\tPassengerCabinFile ( p.s )"),
        QStringLiteral("\t\tSound ( \"passenger.sms\" )"),
        QStringLiteral("\t\tA ( 1 )"),
        QStringLiteral("\t\tB ( 1 )"),
        QStringLiteral("\t\tC ( 1 )"),
        QStringLiteral("\tSound ( \"engine.sms\" )"), // the sixth line after Inside is tested
        QStringLiteral("\t\t\t\tComment ( Sound ( \"no.sms\" ) )"),
        QStringLiteral("\tSound ( \" cab.sms \" )"),
        QStringLiteral("\tSound ( \"third.sms\" )"),
    };
    const SourceReadResult read = readSoundSource(sound);
    EXPECT_EQ(read.status, SourceReadResult::Ok);
    EXPECT_EQ(read.soundNames, (QStringList{QStringLiteral("engine.sms"), QStringLiteral("cab.sms")}));
    // A Sound name without quotes makes the read fail with BadLine.
    EXPECT_EQ(readSoundSource({QStringLiteral("\tSound ( broken.sms )")}).status, SourceReadResult::BadLine);
    // Fewer than six lines after Inside: the last line reached is the one tested.
    EXPECT_EQ(readSoundSource({QStringLiteral("\tInside ("), QStringLiteral("\t\tSound ( \"passenger.sms\" )"),
                               QStringLiteral("\tSound ( \"last.sms\" )")})
                  .soundNames,
              QStringList{QStringLiteral("last.sms")});

    // readCabSource returns the name without its quotes. An unclosed parenthesis gives BadLine,
    // and a CabView that appears only inside a quoted Description leaves the name empty.
    EXPECT_EQ(readCabSource({QStringLiteral("\tCabView ( \"my cab.cvf\" )")}).cabViewName, QStringLiteral("my cab.cvf"));
    EXPECT_EQ(readCabSource({QStringLiteral("\tCabView ( x.cvf ")}).status, SourceReadResult::BadLine);
    EXPECT_TRUE(readCabSource({QStringLiteral("\tDescription ( \"CabView ( none )\" )")}).cabViewName.isEmpty());

    // A plain file name has no backslash, slash or drive colon and is not "..", while a blank
    // inside it is allowed.
    for (const char* bad : {"..\\\\..\\\\X\\\\a.sms", "a/b.sms", "C:x.sms", ".."})
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isPlainFileName(QStringLiteral("my cab.cvf")));
}

} // namespace

// Real engines put tabs between a keyword and its parenthesis; MSTS reads them as
// blanks, and so do the alias rules, in the source and in the target.
TEST(AliasRules, KeywordsFollowedByTabsAreTheirLines)
{
    // Inside is at index 0, so the sixth line after it, index 6, is tested and gives the engine
    // sound. The trailing blank after the last parenthesis is accepted.
    const QStringList source = {
        QStringLiteral("\tInside\t("),
        QStringLiteral("\t\tSound\t( \"passenger.sms\" )"),
        QStringLiteral("\t\tA ( 1 )"),
        QStringLiteral("\t\tB ( 1 )"),
        QStringLiteral("\t\tC ( 1 )"),
        QStringLiteral("\t\tD ( 1 )"),
        QStringLiteral("\t\tSound\t\t\t\t( \"lpsL1eng.sms\" )"),
        QStringLiteral("\tSound\t( \"lpsL1Cab.sms\" ) "),
    };
    const SourceReadResult read = readSoundSource(source);
    EXPECT_EQ(read.status, SourceReadResult::Ok);
    EXPECT_EQ(read.soundNames, (QStringList{QStringLiteral("lpsL1eng.sms"), QStringLiteral("lpsL1Cab.sms")}));
    EXPECT_EQ(readCabSource({QStringLiteral("\tCabView\t\t( \"my cab.cvf\" )")}).cabViewName, QStringLiteral("my cab.cvf"));

    // Tabs between keyword and parenthesis become a single blank. Indentation becomes one tab and
    // trailing blanks are dropped. The cab name a.cvf has no blank, so it stays unquoted.
    const std::optional<QStringList> target =
        rewrite({QStringLiteral("\t\tSound\t\t( \"old.sms\" )"), QStringLiteral("\tCabView\t( old.cvf )"),
                 QStringLiteral("\tSound\t( \"oldcab.sms\" ) ")},
                engineAliasRule(QStringLiteral("a.cvf"), {QStringLiteral("e.sms"), QStringLiteral("c.sms")}));
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, (QStringList{QStringLiteral("\tSound ( \"e.sms\" )"), QStringLiteral("\tCabView ( a.cvf )"),
                                    QStringLiteral("\tSound ( \"c.sms\" )")}));
    // The folder rules also accept a tab after the keyword and write a blank in its place.
    EXPECT_EQ(rewrite({QStringLiteral("\tCabView\t( a.cvf )")}, cabFolderRule(QStringLiteral("R"))),
              QStringList{QStringLiteral("\tCabView ( R )")});
    EXPECT_EQ(rewrite({QStringLiteral("\tSound\t( \"a.sms\" )")}, soundFolderRule(QStringLiteral("E"), QStringLiteral("C"))),
              QStringList{QStringLiteral("\tSound ( \"E\" )")});
}
