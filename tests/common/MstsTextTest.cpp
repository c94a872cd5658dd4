/*
 * Checks the text helpers that read and write MSTS files. These cover the first-line test on raw
 * bytes, UTF-16 decoding and encoding, splitting into lines, upper-case and keyword searches,
 * unit-text decoding, the values of a unit reference, and WorkingText's in-place edits. Two local
 * encoders build UTF-16 bytes by hand, low byte first or high byte first after an FE FF mark, so
 * the expected bytes do not come from the functions under check. Files go into temporary folders,
 * and each first-line case is checked both on bytes and on a written file.
 */
#include "common/MstsText.h"

#include "TestFiles.h"
#include "tests/support/TabbedReferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// UTF-16LE without a mark: the low byte, then the high byte of each code unit.
QByteArray utf16(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// FE FF and the big-endian UTF-16 of a text.
QByteArray utf16Be(const QString& text)
{
    // The FE FF mark comes first, then the high byte before the low byte of each code unit.
    QByteArray out("\xFE\xFF", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

// The little-endian mark, FF FE, placed before utf16() output where a file must carry it.
const QByteArray kBom("\xFF\xFE", 2);
// The header text; the first-line cases treat it as exactly 30 characters.
const QString kHeader = QString::fromLatin1(kMstsHeader);

} // namespace

// The name and folder of a unit reference, read after its "(".
TEST(UnitReferenceValues, BareQuotedAndMissingValues)
{
    const struct {
        const char* line;
        const char* name;
        const char* folder;
    } cases[] = {
        {"\t\t\tWagonData ( ATSF317138 \"LLW 3 Bay Hoppers\" )", "ATSF317138", "LLW 3 Bay Hoppers"},
        {"\t\t\tEngineData ( \"My (loco)\" \"Loco Folder\" )", "My (loco)", "Loco Folder"},
        {"WagonData ( box1 stock )", "box1", "stock"},
        {"WagonData (\tbox1\tstock\t)", "box1", "stock"},
        {"WagonData ( box1 stock)", "box1", "stock"},
        {"WagonData ( box1 Box(2) )", "box1", "Box(2)"},
        {"WagonData ( box1 )", "box1", ""},
        {"WagonData ( box1", "box1", ""},
        {"WagonData ( \"box 1\" \" spaced \" )", "box 1", "spaced"},
        {"WagonData ( \"box 1 )", "box 1 )", ""},
        {"WagonData ( )", "", ""},
        {"Wagon ( WagonData ( w1 FREIGHT ) UiD ( 1 ) )", "w1", "FREIGHT"},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        // The compact line's reference follows the keyword's own "(".
        const qsizetype open = line.indexOf(QStringLiteral("Data (")) + 5;
        // A quoted value is trimmed, an unclosed quote takes the rest of the line as the name, and
        // a missing value reads as empty.
        const UnitReferenceValues values = unitReferenceValues(line, open);
        EXPECT_EQ(values.name.toString(), QString::fromLatin1(c.name)) << c.line;
        EXPECT_EQ(values.folder.toString(), QString::fromLatin1(c.folder)) << c.line;
    }
    // An open position beyond the end of the line gives an empty name.
    EXPECT_TRUE(unitReferenceValues(QStringLiteral("x"), 5).name.isEmpty());
    // Each shared tabbed reference is built with three leading tabs and read from its first "(".
    for (const TabbedReference& c : kTabbedReferences) {
        const QString line = tabbedReferenceLine(QStringLiteral("\t\t\t"), c);
        const UnitReferenceValues values = unitReferenceValues(line, line.indexOf(u'('));
        EXPECT_EQ(values.name.toString(), QString::fromUtf16(c.name)) << line.toStdString();
        EXPECT_EQ(values.folder.toString(), QString::fromUtf16(c.folder)) << line.toStdString();
    }
}

// The check passes when the first line counts 32 bytes once zero bytes are left out. With the mark
// and the 30 header characters, FF and FE count 2 and the zero high bytes are skipped, so 30 + 2 =
// 32; 29 or 31 characters give 31 or 33. Without the mark, 30 characters are too few, and the
// three bytes of the UTF-8 mark make 33.
TEST(UnicodeFirstLineTest, CountsTheBytesOfTheFirstLine)
{
    const QString body = QStringLiteral("\r\n\r\nWagon ( dash9\r\n)\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        bool passes;
    } cases[] = {
        {"BOM + 30 header characters", kBom + utf16(kHeader + body), true},
        {"header only, no line end", kBom + utf16(kHeader), true},
        {"other 30 characters count the same", kBom + utf16(QString(30, u'x') + body), true},
        {"8-bit header", (kHeader + body).toLatin1(), false},
        {"UTF-16 without BOM", utf16(kHeader + body), false},
        {"29 characters", kBom + utf16(kHeader.left(29) + body), false},
        {"31 characters", kBom + utf16(kHeader + u'_' + body), false},
        {"8-bit first line of 32 characters", QByteArray(32, 'S') + "\r\nrest", true},
        {"8-bit first line of 33 characters", QByteArray(33, 'S') + "\r\n", false},
        {"zero bytes are not counted", QByteArray("\0\0ab", 4) + QByteArray(30, 'c') + "\r", true},
        {"empty file", QByteArray(), false},
        {"only a line end", QByteArray("\r\n"), false},
        // Other editors' forms: only a first line ended by a CR, in 16-bit text after
        // its mark, counts 32.
        {"UTF-16LE with LF line ends", kBom + utf16(QString(kHeader + body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))), false},
        {"UTF-16LE with CR line ends", kBom + utf16(QString(kHeader + body).replace(QStringLiteral("\r\n"), QStringLiteral("\r"))), true},
        {"UTF-16BE with CR LF line ends", utf16Be(kHeader + body), true},
        {"UTF-16BE with LF line ends", utf16Be(QString(kHeader + body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))), false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + (kHeader + body).toUtf8(), false},
    };
    QTemporaryDir dir;
    int i = 0;
    for (const auto& c : cases) {
        // Lone LF does not end the first line, so the rows with LF ends run on past 32 bytes and
        // fail.
        EXPECT_EQ(unicodeFirstLineTestBytes(c.bytes), c.passes) << c.name;
        const QString path = dir.filePath(QStringLiteral("f%1.eng").arg(i++));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        EXPECT_EQ(unicodeFirstLineTest(path), c.passes) << c.name << " (file)";
    }
    // A missing file or a folder fails rather than counting as an empty file.
    EXPECT_FALSE(unicodeFirstLineTest(dir.filePath(QStringLiteral("missing.eng"))));
    EXPECT_FALSE(unicodeFirstLineTest(dir.path())); // a folder cannot be read as a file
}

TEST(UnicodeFirstLineTest, LongSingleLineFileFailsWithoutReadingItAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.eng"));
    // A single 1 MiB line with no line end is far past 32 bytes, so it fails.
    ASSERT_TRUE(writeBytes(path, QByteArray(1 << 20, 'x')));
    EXPECT_FALSE(unicodeFirstLineTest(path));
}

// decodeUtf16Le pairs bytes low byte first and drops an odd last byte. It keeps a mark and NUL
// characters as characters.
TEST(DecodeUtf16Le, PairsLowByteFirst)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"empty", QByteArray(), QString()},
        {"one odd byte", QByteArray("A"), QString()},
        {"odd last byte dropped", QByteArray("A\0B", 3), QStringLiteral("A")},
        {"BOM kept as U+FEFF", kBom + utf16(QStringLiteral("ab")), QStringLiteral("\uFEFFab")},
        {"characters above U+00FF", utf16(QStringLiteral("€Ž\u4E2D")), QStringLiteral("€Ž\u4E2D")},
        {"NUL characters stay", QByteArray("a\0\0\0b\0", 6), QStringLiteral("a") + QChar(0) + u'b'},
        {"CR LF", utf16(QStringLiteral("x\r\ny")), QStringLiteral("x\r\ny")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeUtf16Le(c.bytes), c.text) << c.name;
}

TEST(MakeUnicode, TrueUtf16LittleEndian)
{
    const struct {
        const char* name;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"abc", QStringLiteral("abc"), QByteArray("a\0b\0c\0", 6)},
        {"empty", QString(), QByteArray()},
        {"line ends", QStringLiteral("\r\n"), QByteArray("\r\0\n\0", 4)},
        {"Latin-1 as before", QStringLiteral("é\u00FF"), QByteArray("\xE9\0\xFF\0", 4)},
        {"euro sign whole", QStringLiteral("€"), QByteArray("\xAC\x20", 2)},
        {"CJK whole", QStringLiteral("\u4E2D"), QByteArray("\x2D\x4E", 2)},
        {"outside the BMP as a surrogate pair", QStringLiteral("\U0001F600"),
         QByteArray("\x3D\xD8\x00\xDE", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(makeUnicode(c.text), c.bytes) << c.name;
        // Decoding what makeUnicode wrote gives the text back, a surrogate pair included.
        EXPECT_EQ(decodeUtf16Le(makeUnicode(c.text)), c.text) << c.name;
    }
    const QString long40k(40000, u'w');
    // makeUnicode writes two bytes per code unit and no mark: 40000 characters give 80000 bytes.
    EXPECT_EQ(makeUnicode(long40k).size(), 80000);
}

TEST(MstsUnicodeFile, WrittenWithBomAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.con"));
    const QString text = kHeader + QStringLiteral("\r\n\r\nTrain (\r\n\tName ( \"Zürich €\" )\r\n)\r\n");
    ASSERT_TRUE(writeMstsUnicodeFile(path, text));
    const QByteArray bytes = readBytes(path);
    // The file holds the FF FE mark followed by the UTF-16LE text, so its header line passes the
    // first-line check.
    EXPECT_EQ(bytes, kBom + utf16(text));
    EXPECT_TRUE(unicodeFirstLineTest(path));
    // decodeUtf16Le does not strip the mark, which comes back as U+FEFF at the front.
    EXPECT_EQ(decodeUtf16Le(bytes), QChar(0xFEFF) + text);
    const ReadResult read = readWholeFile(path);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("none"))).ok);
}

TEST(SplitTextLines, DropsZeroBytesAndLineFeedsAfterCarriageReturns)
{
    const QChar ff(0xFF), fe(0xFE);
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"UTF-16 text reads plain", kBom + utf16(QStringLiteral("SIMISA\r\nWagon ( x )\r\n")),
         {QString(ff) + fe + QStringLiteral("SIMISA"), QStringLiteral("Wagon ( x )")}},
        {"8-bit CR LF", QByteArray("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"last line without end", QByteArray("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"LF alone stays in the line", QByteArray("a\nb\n"), {QStringLiteral("a\nb\n")}},
        {"CR alone ends a line", QByteArray("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"empty lines kept", QByteArray("\r\n\r\nx"), {QString(), QString(), QStringLiteral("x")}},
        {"8-bit code page", QByteArray("\x80\xE9"), {QStringLiteral("€é")}},
        {"empty", QByteArray(), {}},
    };
    // Zero bytes are dropped before splitting, so 16-bit text reads as 8-bit and its mark stays as
    // the characters U+00FF and U+00FE. A CR ends a line and drops an LF straight after it, while
    // a lone LF stays inside its line.
    for (const auto& c : cases)
        EXPECT_EQ(splitTextLines(c.bytes), c.lines) << c.name;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeBytes(path, "x\r\ny"));
    EXPECT_EQ(readTextLines(path), QStringList({QStringLiteral("x"), QStringLiteral("y")}));
    // An unreadable path gives no value at all, not an empty list.
    EXPECT_FALSE(readTextLines(dir.filePath(QStringLiteral("none"))).has_value());
}

// indexOfUpper finds a keyword given in upper case wherever an upper-cased copy of the text would
// have it.
TEST(IndexOfUpper, FindsWhatTheUpperCaseCopyFinds)
{
    const struct {
        const char16_t* text;
        const char16_t* keyword;
        qsizetype from;
        qsizetype expected;
    } cases[] = {
        {u"Wagon ( x )", u"WAGON", 0, 0},
        {u"  wAgOn", u"WAGON", 0, 2},
        {u"WagonShape ( a ) Wagon", u"WAGON", 1, 17},
        {u"Type ( Diesel )", u"TYPE ", 0, 0},
        {u"Type( Diesel )", u"TYPE ", 0, -1},
        // Dotless i and long s upper-case to I and S, so they match as a copy would.
        {u"\u0131ndex \u017Fize", u"INDEX", 0, 0},
        {u"\u017Fize", u"SIZE", 0, 0},
        {u"x.cvf)", u".CVF", 0, 1},
        // A keyword with a character beyond ASCII.
        {u"stra\u00DFe \u00FCnit", u"\u00DCNIT", 0, 7},
        {u"abc", u"ABCD", 0, -1},
        {u"abc", u"C", 3, -1},
        {u"abc", u"C", -5, 2},
        {u"abc", u"", 1, 1},
        {u"abc", u"", 4, -1},
        {u"", u"A", 0, -1},
    };
    // A negative from starts the search at 0. An empty keyword is found at from while from lies
    // within the text, so 1 in "abc" matches and 4 does not.
    for (const auto& c : cases) {
        const QStringView text(c.text);
        EXPECT_EQ(indexOfUpper(text, c.keyword, c.from), c.expected) << QString::fromUtf16(c.text).toStdString();
    }
    // Long texts go through the block search: every place and both ends.
    QString longText(200, u'x');
    // Positions 0, 7, 8, 15, 100 and 195 put the word at the start, at the edges of
    // eight-character blocks, in the middle and at the end, since 195 + 5 = 200.
    for (qsizetype at : {0, 7, 8, 15, 100, 195}) {
        QString t = longText;
        t.replace(at, 5, QStringLiteral("cOmMe"));
        // upperSameLength gives the expected answer: the same search run on an upper-case copy.
        const QString upper = upperSameLength(t);
        EXPECT_EQ(indexOfUpper(t, u"COMME"), upper.indexOf(u"COMME")) << at;
        // Searching from one past the only match finds nothing.
        EXPECT_EQ(indexOfUpper(t, u"COMME", at + 1), -1) << at;
        // The exact search keeps the letter case.
        EXPECT_EQ(indexOfExact(t, u"cOmMe"), at);
        EXPECT_EQ(indexOfExact(t, u"COMME"), -1);
        EXPECT_EQ(indexOfExact(t, u"cOmMe", at + 1), -1);
    }
    EXPECT_EQ(indexOfExact(u"abcabc", u"c", 3), 5);
    EXPECT_EQ(indexOfExact(u"abc", u"abcd"), -1);
    EXPECT_EQ(indexOfExact(u"abc", u"", 3), 3);
}

// A blank of a keyword stands for blanks and tabs alike, as MSTS reads them.
TEST(KeywordSearch, BlanksOfAKeywordTakeTabsAsWell)
{
    const struct {
        const char16_t* text;
        const char16_t* keyword;
        qsizetype from;
        qsizetype at;
        qsizetype length;
    } cases[] = {
        {u"\tSound ( \"a.sms\" )", u"SOUND ", 0, 1, 6},
        {u"\tSound\t\t( \"a.sms\" )", u"SOUND ", 0, 1, 7},
        {u"Sound \t ( x )", u"SOUND (", 0, 0, 9},
        {u"\t\tmass\t( 80t )", u"MASS (", 0, 2, 6},
        {u"File\t\t\t( \"x.wav\" )", u"FILE (", 0, 0, 8},
        {u"Sounds\t( x )", u"SOUND ", 0, -1, 0},
        {u"Sound( x )", u"SOUND ", 0, -1, 0},
        {u"Sound", u"SOUND ", 0, -1, 0},
        {u"Mass\t75t ( x", u"MASS (", 0, -1, 0},
        // A later occurrence is found when an earlier one does not match in full.
        {u"SoundX Sound\t( y )", u"SOUND (", 0, 7, 7},
        {u"Sound ( a ) Sound\t( b )", u"SOUND (", 1, 12, 7},
        // A keyword without a blank is searched as it is.
        {u"\tWAGONSHAPE ( x )", u"WAGONSHAPE", 0, 1, 10},
        // A line break is no blank.
        {u"Sound\r\n( x )", u"SOUND (", 0, -1, 0},
    };
    // A blank in the keyword matches one or more blanks or tabs, and length gets the whole match.
    // "\tSound\t\t(" against "SOUND " starts at 1 and is 5 + 2 = 7 long.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // Starts at -1, so the rows show that a miss writes 0.
        qsizetype length = -1;
        EXPECT_EQ(indexOfKeywordUpper(c.text, c.keyword, c.from, &length), c.at);
        EXPECT_EQ(length, c.length);
        // containsKeywordUpper is checked only for rows that search from the start.
        if (c.from == 0) {
            EXPECT_EQ(containsKeywordUpper(c.text, c.keyword), c.at >= 0);
        }
    }
}

TEST(UnitText, DecodesWidensLineEndsAndBlanksTabsAtAnyPlace)
{
    // Long enough that line ends and tabs fall in every place of an eight-character block.
    QString plain;
    QString expected = QStringLiteral("\uFEFF");
    for (int i = 0; i < 40; ++i) {
        // Word lengths from 0 to 10 shift the tabs and line ends that follow into every place of a
        // block.
        const QString word = QString(i % 11, u'a');
        // Each piece is a tab, a CR LF, a lone CR, a lone LF and é. In the expected text the tab
        // becomes a blank, each CR becomes CR CR LF and each LF becomes CR LF, so CR LF grows to
        // CR CR LF CR LF.
        plain += word + u'\t' + QStringLiteral("\r\n") + u'\r' + u'\n' + u'\u00E9';
        expected += word + u' ' + QStringLiteral("\r\r\n\r\n") + QStringLiteral("\r\r\n") + QStringLiteral("\r\n")
            + u'\u00E9';
    }
    // The trailing odd byte "Z" is dropped, and the mark of either byte order is read as U+FEFF.
    EXPECT_EQ(unitTextFromBytes(kBom + utf16(plain) + 'Z'), expected);
    EXPECT_EQ(unitTextFromBytes(utf16Be(plain) + 'Z'), expected) << "big-endian, its mark read as U+FEFF too";
    EXPECT_EQ(unitTextFromBytes(QByteArray()), QString());
}

TEST(WorkingText, CutsAndBlanksInPlace)
{
    WorkingText t(QStringLiteral("head Mass ( 1 ) CouplingX a CouplingX b tail"));
    // Keeps what follows index 4: "head" fills 0 to 3, the blank at 4 goes as well, and the text
    // starts with "Mass".
    t.keepAfter(4); // "Mass ( 1 ) ..."
    EXPECT_TRUE(t.text().startsWith(u"Mass"));
    const WorkingText before = t;
    // Each CouplingX from position 0 on shrinks to one blank, so " CouplingX a" becomes three
    // blanks and "a".
    t.blankOut(u"CouplingX", 0);
    EXPECT_EQ(t.text(), QStringLiteral("Mass ( 1 )   a   b tail"));
    // before was copied ahead of the edit and keeps the old text.
    EXPECT_EQ(before.text(), QStringLiteral("Mass ( 1 ) CouplingX a CouplingX b tail"));
    // A piece taken from the text itself.
    WorkingText self(QStringLiteral("ab ab ab"));
    // The word is a view into self's own text. Only matches from position 1 on are blanked, which
    // leaves the first "ab" followed by four blanks.
    self.blankOut(self.text().sliced(0, 2), 1);
    EXPECT_EQ(self.text(), QStringLiteral("ab    "));
    // Keeps the first four characters.
    t.keepBefore(4);
    EXPECT_EQ(t.text(), QStringLiteral("Mass"));
    // An index past the end leaves an empty text.
    t.keepAfter(100);
    EXPECT_EQ(t.size(), 0);
}
