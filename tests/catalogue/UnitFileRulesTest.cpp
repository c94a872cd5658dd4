/*
 * Unit tests for the unit-file reading rules, each driving one rule on a small text. The rules
 * covered are the first-line byte test, decoding file bytes into working text, same-length
 * upper-casing, the Mass, Size, coupler, Name and Wagon-line value rules, comment and
 * coupling-keyword removal, description cutting and the keyword search. working() encodes a text
 * the way a file stores it and decodes it again, so each test sees what the reader would see,
 * widened line ends included. header() supplies the first line, so that keywords on later lines
 * have a line end before them.
 */
#include "catalogue/UnitFileRules.h"

#include "common/MstsText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A unit file's text as it stands on disk (CR LF line ends) made a working text.
WorkingText working(const QString& fileText)
{
    // Going through the file encoding means the line ends come back widened, and later
    // expectations such as "\r\r\n\r\n" depend on that.
    return WorkingText(unitTextFromBytes(encodeMstsUnicode(fileText)));
}

QString header()
{
    // Encoded with its CR LF, this line passes the first-line test, as the first case of
    // FirstLineTest shows.
    return QString::fromLatin1(kMstsHeader) + QStringLiteral("\r\n");
}

} // namespace

// Judging by the cases, the count of bytes before the first CR decides. Thirty-two 8-bit 'a' bytes
// pass. The header cut to 29 characters or lengthened by one fails, and so do the same header
// bytes without FF FE and the plain 8-bit header. Bytes with no CR at all pass, and empty bytes
// fail.
TEST(FirstLineTest, CountsThirtyTwoBytesBeforeTheFirstCr)
{
    const QByteArray unicode = encodeMstsUnicode(header() + QStringLiteral("Wagon ( x )\r\n"));
    const QByteArray ansi = QByteArray(kMstsHeader) + "\r\nWagon ( x )\r\n";
    const QByteArray noBom = makeUnicode(header());
    const QByteArray short29 = encodeMstsUnicode(QString::fromLatin1(kMstsHeader).left(29) + "\r\n");
    const QByteArray long31 = encodeMstsUnicode(QString::fromLatin1(kMstsHeader) + "x\r\n");
    const QByteArray ansi32 = QByteArray(32, 'a') + "\r\nrest";
    const QByteArray noCr = encodeMstsUnicode(QString::fromLatin1(kMstsHeader));

    EXPECT_TRUE(unicodeFirstLineTestBytes(unicode));
    EXPECT_FALSE(unicodeFirstLineTestBytes(ansi));
    EXPECT_FALSE(unicodeFirstLineTestBytes(noBom));
    EXPECT_FALSE(unicodeFirstLineTestBytes(short29));
    EXPECT_FALSE(unicodeFirstLineTestBytes(long31));
    EXPECT_TRUE(unicodeFirstLineTestBytes(ansi32));
    EXPECT_TRUE(unicodeFirstLineTestBytes(noCr));
    EXPECT_FALSE(unicodeFirstLineTestBytes(QByteArray()));
}

TEST(ReadUnitText, DecodesAndWidensLineEnds)
{
    // FF FE, "a", TAB, "b", CR LF, "c", CR, "d", LF, "e", odd last byte.
    QByteArray bytes("\xFF\xFE", 2);
    bytes += makeUnicode(QStringLiteral("a\tb\r\nc\rd\ne"));
    bytes += 'Z';
    const QString text = unitTextFromBytes(bytes);
    // The mark stays as U+FEFF, the tab turns into a blank, each CR becomes CR CR LF and each LF
    // becomes CR LF, and the odd last byte is dropped. A file CR LF therefore reads as CR CR LF CR
    // LF.
    EXPECT_EQ(text, QStringLiteral("\uFEFFa b\r\r\n\r\nc\r\r\nd\r\ne"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.eng"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // readUnitText on the same bytes on disk gives the same text; a file that does not exist gives
    // nullopt rather than an empty string.
    EXPECT_EQ(readUnitText(path), text);
    EXPECT_EQ(readUnitText(dir.filePath(QStringLiteral("missing.eng"))), std::nullopt);
}

// The upper-case forms of ß and of the U+FB00 ligature are longer than one character, yet size and
// the index of "MASS" must match. A position found in the upper-case copy can then be used on the
// original text.
TEST(UpperSameLength, KeepsEveryPosition)
{
    const QString s = QStringLiteral("straße Ünit \uFB00 mass");
    const QString u = upperSameLength(s);
    ASSERT_EQ(u.size(), s.size());
    EXPECT_EQ(u.indexOf(u"MASS"), s.indexOf(u"mass"));
    EXPECT_TRUE(u.startsWith(u"STRA"));
}

// Mass keeps two decimals by cutting: 80.456t gives 80.45, not 80.46. A "kg" unit is not
// converted, so 80kg gives 80. Size takes its last number as the length, whether the units stand
// on each number, once at the end, or there is only one value.
TEST(ValueRules, TableOfLines)
{
    struct Case {
        const char* line;
        const char* keyword;
        enum { Mass, Size } rule;
        float expected;
    };
    const Case cases[] = {
        {"Mass ( 80t )", "MASS", Case::Mass, 80.0f},
        {"Mass (80t)", "MASS", Case::Mass, 80.0f},
        {"Mass ( \"80t\" )", "MASS", Case::Mass, 80.0f},
        {"Mass ( 80.456t )", "MASS", Case::Mass, 80.45f},
        {"Mass ( 80kg )", "MASS", Case::Mass, 80.0f},
        {"Size ( 3.2m 4.1m 20.5m )", "SIZE", Case::Size, 20.5f},
        {"Size ( 3.2 4.1 20.5 m )", "SIZE", Case::Size, 20.5f},
        {"Size ( 20.5m )", "SIZE", Case::Size, 20.5f},
    };
    for (const Case& c : cases) {
        const WorkingText t = working(header() + QString::fromUtf8(c.line) + QStringLiteral("\r\n"));
        const KeywordHit hit = findKeyword(t, QString::fromLatin1(c.keyword), 0);
        ASSERT_TRUE(hit.found()) << c.line;
        const BracketValue v = bracketValue(t, hit.bracket);
        const float got = c.rule == Case::Mass ? massValue(v.value) : sizeValue(v.value);
        EXPECT_FLOAT_EQ(got, c.expected) << c.line;
        // In every form, with or without blanks and with quotes, v.end is the index of the closing
        // bracket.
        EXPECT_EQ(t.text()[v.end], u')') << c.line;
    }
}

// The code is the first letter of Automatic, Bar or Chain in any case. Any other word, an empty
// value, or a known word followed by more text gives "?".
TEST(ValueRules, CouplerCodes)
{
    const struct { const char* value; const char* code; } cases[] = {
        {"Automatic", "A"}, {"automatic", "A"}, {"BAR", "B"}, {"Chain", "C"},
        {"Buffers", "?"}, {"", "?"}, {"Automatic x", "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(couplerCode(QString::fromLatin1(c.value)), QString::fromLatin1(c.code)) << c.value;
}

// Quotes are removed and brackets inside them kept. Names are cut to 60 characters, and a blank
// left at the cut is trimmed: 59 'a's, a blank and "b" make 61 characters, the first 60 end in the
// blank, and 59 'a's remain. An empty quoted name gives an empty string.
TEST(ValueRules, NameForms)
{
    const QString seventy(70, u'N');
    const struct { QString line; QString name; } cases[] = {
        {QStringLiteral("Name ( \"GP38 (low nose)\" )"), QStringLiteral("GP38 (low nose)")},
        {QStringLiteral("Name ( Class66 )"), QStringLiteral("Class66")},
        {QStringLiteral("Name (Class66)"), QStringLiteral("Class66")},
        {QStringLiteral("Name ( \"\" )"), QString()},
        {QStringLiteral("Name ( \"") + seventy + QStringLiteral("\" )"), seventy.left(60)},
        {QStringLiteral("Name ( \"") + QString(59, u'a') + QStringLiteral(" b\" )"), QString(59, u'a')},
        // No closing bracket on the line: nothing is cut.
        {QStringLiteral("Name ( Class66"), QStringLiteral("Class66")},
    };
    for (const auto& c : cases) {
        const WorkingText t = working(header() + c.line + QStringLiteral("\r\nMass ( 1 )\r\n"));
        const KeywordHit hit = findKeyword(t, u"NAME", 0);
        ASSERT_TRUE(hit.found()) << qPrintable(c.line);
        // lineValue takes the rest of the keyword's line from its bracket, and nameValue turns
        // that into the name. The case without a closing bracket shows that nothing is lost when
        // the ")" is absent.
        EXPECT_EQ(nameValue(lineValue(t, hit.bracket)), c.name) << qPrintable(c.line);
    }
}

// Unlike nameValue, wagonLineName keeps the closing bracket of an unquoted value: "Class66 )"
// stays whole, while quotes around a name are removed.
TEST(ValueRules, WagonLineName)
{
    const struct { QString line; QString name; } cases[] = {
        {QStringLiteral("Wagon ( \"Flat car\"\r\n"), QStringLiteral("Flat car")},
        {QStringLiteral("Wagon ( Class66 )\r\n"), QStringLiteral("Class66 )")},
        {QStringLiteral("Wagon (Class66\r\n"), QStringLiteral("Class66")},
    };
    for (const auto& c : cases) {
        const WorkingText t = working(header() + c.line);
        const KeywordHit hit = findKeyword(t, u"WAGON", 0);
        ASSERT_TRUE(hit.found());
        EXPECT_EQ(wagonLineName(lineValue(t, hit.bracket)), c.name);
    }
}

TEST(ValueRules, MissingCloseBracketGivesEmptyValueAtTextEnd)
{
    const WorkingText t = working(header() + QStringLiteral("Mass ( 80t\r\n"));
    const KeywordHit hit = findKeyword(t, u"MASS", 0);
    ASSERT_TRUE(hit.found());
    const BracketValue v = bracketValue(t, hit.bracket);
    // With no ")" the value is empty and its end is the text size, so keepAfter(end) leaves an
    // empty text instead of reaching past the end.
    EXPECT_TRUE(v.value.isEmpty());
    EXPECT_EQ(v.end, t.size());
    WorkingText cut = t;
    cut.keepAfter(v.end);
    EXPECT_EQ(cut.size(), 0);
}

// Matching ignores case, and each piece from "comment" through the next ")" collapses to a single
// blank. That cuts the quoted name after "My " and removes the whole comment line except its line
// end.
TEST(RemoveComments, BlanksFromCommentToBracketInAnyCase)
{
    WorkingText t = working(header()
                            + QStringLiteral("Name ( \"My Comment loco\" )\r\n"
                                             "Mass ( 80t )\r\n"
                                             "comment ( x )\r\n"
                                             "Size ( 1 2 3 )\r\n"));
    removeComments(t, CommentEnd::LineFeed);
    EXPECT_FALSE(containsUpper(t.text(), u"COMMENT"));
    // "Comment loco" ) went, and "comment ( x )" went.
    EXPECT_TRUE(t.text().contains(u"Name ( \"My  \r\r\n"));
    EXPECT_TRUE(t.text().contains(u"\r\n \r\r\n\r\nSize"));
}

TEST(RemoveComments, EveryCopyOfThePieceGoes)
{
    WorkingText t = working(header() + QStringLiteral("A\r\ncomment x) B comment x) C\r\n"));
    removeComments(t, CommentEnd::LineFeed);
    // Both "comment x)" pieces turn into one blank each, giving "  B   C".
    EXPECT_TRUE(t.text().endsWith(u"A\r\r\n\r\n  B   C\r\r\n\r\n"));
}

TEST(RemoveComments, EndOfLineRuleDiffersForEnginesAndWagons)
{
    // After working(), this line ends in CR CR LF CR LF. The two CommentEnd rules stop at
    // different characters of that same line end.
    const QString noBracket = header() + QStringLiteral("x Comment here\r\nnext\r\n");
    WorkingText engine = working(noBracket);
    removeComments(engine, CommentEnd::LineFeed);
    // Engine: up to the first LF, which is the third character of CR CR LF.
    EXPECT_TRUE(engine.text().contains(u"x  \r\nnext")) << qPrintable(engine.text().toString());

    WorkingText wagon = working(noBracket);
    removeComments(wagon, CommentEnd::CarriageReturnPair);
    // Wagon: up to the CR of the first CR LF pair, the second CR.
    EXPECT_TRUE(wagon.text().contains(u"x  \n\r\nnext")) << qPrintable(wagon.text().toString());

    // No ")" and no line end after the comment: nothing goes.
    WorkingText none(QStringLiteral("\n comment at the end"));
    removeComments(none, CommentEnd::LineFeed);
    EXPECT_EQ(none.text(), QStringLiteral("\n comment at the end"));
}

TEST(RemoveCouplingKeywords, KeepsTheValues)
{
    WorkingText t = working(header() + QStringLiteral("CouplingUniqueType ( Bar )\r\n"
                                                      "couplinguniquetype ( x )\r\n"
                                                      "CouplingHasRigidConnection ( 1 )\r\n"));
    // Only the exact spelling of a keyword is replaced by one blank; the lower-case line stays
    // unchanged. Each bracket and its value stay in place.
    removeCouplingKeywords(t);
    EXPECT_TRUE(t.text().contains(u"\n  ( Bar )"));
    EXPECT_TRUE(t.text().contains(u"couplinguniquetype ( x )"));
    EXPECT_TRUE(t.text().contains(u"\n  ( 1 )"));
    // Afterwards no text matching "COUPLING (" in any case remains.
    EXPECT_FALSE(containsUpper(t.text(), u"COUPLING ("));
}

TEST(CutDescription, DropsTheLastDescriptionAndAllAfter)
{
    WorkingText t(QStringLiteral("a Description ( x ) b Description ( y ) Name ( z )"));
    // The text is cut at the last "Description", and everything from there on goes.
    cutDescription(t);
    EXPECT_EQ(t.text(), QStringLiteral("a Description ( x ) b "));
    WorkingText plain(QStringLiteral("a Description x description ( y )"));
    // The lower-case "description ( y )" does not count, so the cut falls at the capitalised one
    // and only "a " is left. A text without the word is unchanged.
    cutDescription(plain);
    EXPECT_EQ(plain.text(), QStringLiteral("a "));
    WorkingText none(QStringLiteral("no desc"));
    cutDescription(none);
    EXPECT_EQ(none.text(), QStringLiteral("no desc"));
}

// NotFound means the keyword never occurs from the start position. Error means it occurs, but
// every occurrence fails a test. Before the keyword, only blanks may stand back to an LF. After
// it, a "(" must follow on the same line. The search gives up with Error after 50 rejected
// occurrences, even if a good line comes later.
TEST(FindKeyword, FoundNotFoundError)
{
    const QString h = header();
    struct Case {
        QString text;
        const char16_t* keyword;
        KeywordResult result;
    };
    QString fifty;
    for (int i = 0; i < 50; ++i)
        fifty += QStringLiteral("x Size ( 1 )\r\n");
    const Case cases[] = {
        {h + QStringLiteral("  Size ( 1 )\r\n"), u"SIZE", KeywordResult::Found},
        {h + QStringLiteral("Mass (80t)\r\n"), u"MASS", KeywordResult::Found},
        {h + QStringLiteral("Mass ( 1 )\r\n"), u"SIZE", KeywordResult::NotFound},
        // Only inside another word: every occurrence fails the test before it.
        {h + QStringLiteral("WagonShape ( fullsize.s )\r\n"), u"SIZE", KeywordResult::Error},
        {h + QStringLiteral("BrakeEquipmentType ( x )\r\n"), u"TYPE", KeywordResult::Error},
        // "(" on the next line fails the test after the keyword.
        {h + QStringLiteral("Wagon\r\n( x )\r\n"), u"WAGON", KeywordResult::Error},
        // No "(" after the keyword at all.
        {h + QStringLiteral("Size 1 2 3\r\n"), u"SIZE", KeywordResult::Error},
        // 50 rejections, then a good line: still found.
        {h + fifty + QStringLiteral("Size ( 9 )\r\n"), u"SIZE", KeywordResult::Found},
        // 51 rejections: error, although a good line follows.
        {h + fifty + QStringLiteral("x Size ( 1 )\r\nSize ( 9 )\r\n"), u"SIZE", KeywordResult::Error},
        // The keyword on the very first line has no LF before it.
        {QStringLiteral("Size ( 1 )"), u"SIZE", KeywordResult::Error},
    };
    for (const Case& c : cases) {
        const WorkingText t = working(c.text);
        EXPECT_EQ(int(findKeyword(t, c.keyword, 0).result), int(c.result))
            << qPrintable(c.text.right(60));
    }
}

TEST(FindKeyword, PositionsAndRetryStart)
{
    const WorkingText t = working(header() + QStringLiteral("Name ( a )\r\n  Wagon ( x )\r\n"));
    const KeywordHit hit = findKeyword(t, u"WAGON", 0);
    ASSERT_TRUE(hit.found());
    EXPECT_EQ(t.text().mid(hit.position, 5), QStringLiteral("Wagon"));
    EXPECT_EQ(t.text()[hit.bracket], u'(');
    // "Wagon" is five characters and one blank follows it, so the bracket is at position + 6.
    EXPECT_EQ(hit.bracket, hit.position + 6);

    // A later start skips earlier lines; a start past the keyword is not found.
    const KeywordHit none = findKeyword(t, u"NAME", hit.position);
    EXPECT_EQ(int(none.result), int(KeywordResult::NotFound));

    // After a failed test behind the keyword the search restarts after its "(", so an
    // occurrence inside the bracket is skipped.
    const WorkingText skip = working(header() + QStringLiteral("Type x ( Type ( a )\r\nType ( b )\r\n"));
    const KeywordHit h2 = findKeyword(skip, u"TYPE", 0);
    ASSERT_TRUE(h2.found());
    // The hit is on the next line, so its value is "b" and the "a" inside the skipped bracket is
    // never read.
    EXPECT_EQ(bracketValue(skip, h2.bracket).value, QStringLiteral("b"));
}

TEST(FindKeyword, KeywordWithBlankAndRetryKeywords)
{
    // "TYPE " with its blank does not see "Type(" at all; after a bad start the search
    // goes on with "TYPE", which can.
    const WorkingText t = working(header() + QStringLiteral("x Type ( a )\r\nType( Diesel )\r\n"));
    EXPECT_EQ(int(findKeyword(t, u"TYPE ", 0).result), int(KeywordResult::Error));
    // After the first occurrence fails, the search goes on with the next keyword, "TYPE", which
    // matches "Type(" on the next line; its value reads "Diesel".
    const KeywordHit hit = findKeyword(t, u"TYPE ", 0, u"TYPE", u"TYPE ");
    ASSERT_TRUE(hit.found());
    EXPECT_EQ(bracketValue(t, hit.bracket).value, QStringLiteral("Diesel"));
}
