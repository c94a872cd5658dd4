/*
 * Checks MstsStatements, which splits MSTS text into tokens and nested keyword ( ... ) statements,
 * and mstsWrittenValue, which writes a value so that it reads back as one value. A local shape()
 * prints what was read as one line, so each table row compares a whole parse with a short string.
 * Rows also check the reported problem and the line it lies on, keyword and child lookups, text
 * spans, and the caps on depth and token count.
 */
#include "common/MstsText.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The statements of a text as one line: keyword(values and statements in text order),
// quoted texts in quotes, a "(" after no word as "(...)".
QString shape(const MstsStatements& read, int statement)
{
    // values holds token indices and children holds statement indices. The loop below merges the
    // two lists into text order.
    const MstsStatements::Statement& s = read.statements()[statement];
    QStringList items;
    qsizetype value = 0;
    qsizetype child = 0;
    while (value < s.values.size() || child < s.children.size()) {
        // A value comes first when no child is left or when its token lies before the child's
        // open. For example, "TrainCfg ( name Serial ( 1 ) tail )" gives name, then Serial(1),
        // then tail.
        const bool takeValue = child >= s.children.size()
            || (value < s.values.size()
                && s.values[value] < read.statements()[s.children[child]].open);
        if (takeValue) {
            const qsizetype token = s.values[value++];
            const bool quoted = read.tokens()[token].kind == MstsToken::Kind::Quoted;
            // tokenText gives a quoted text without its quotes, so they are added back here, as in
            // the row "A(x \"y z\" w)".
            items << (quoted ? "\"" + read.tokenText(token).toString() + "\"" : read.tokenText(token).toString());
        } else {
            items << shape(read, s.children[child++]);
        }
    }
    // A statement whose close is below zero was never closed, so no ")" is added and "B ( 2"
    // prints as "B(2". A "(" after no word has an empty keyword and prints as "(x)".
    return read.keyword(statement).toString() + "(" + items.join(' ') + (s.close >= 0 ? ")" : "");
}

// Joins the top-level statements with blanks; an empty text gives an empty string.
QString shape(const MstsStatements& read)
{
    QStringList top;
    for (const int s : read.topLevel())
        top << shape(read, s);
    return top.join(' ');
}

// One table of the forms MSTS reads alike, and of texts that are not whole statements.
TEST(MstsStatements, TokensAndStatementsWhateverStandsBetweenThem)
{
    using P = MstsStatements::Problem;
    const struct {
        const char* what;
        const char16_t* text;
        const char* shape;
        P problem;
        int problemLine;
    } cases[] = {
        {"as written", u"Engine (\r\n\tFlip ( )\r\n\tUiD ( 3 )\r\n)", "Engine(Flip() UiD(3))", P::None, 0},
        {"one line", u"Engine ( Flip ( ) UiD ( 3 ) )", "Engine(Flip() UiD(3))", P::None, 0},
        {"brackets against words", u"Engine(Flip()UiD(3))", "Engine(Flip() UiD(3))", P::None, 0},
        {"LF, tabs and blanks alike", u"Engine\n(\tFlip\n(\n)\nUiD (\n3\n)\n)", "Engine(Flip() UiD(3))", P::None, 0},
        {"closing on the last line", u"Engine (\r\n\tUiD ( 3 ) )", "Engine(UiD(3))", P::None, 0},
        {"quoted texts hold blanks and brackets", u"Name ( \"a (b) c\" x )", "Name(\"a (b) c\" x)", P::None, 0},
        {"a backslash keeps a quote", u"Name ( \"a \\\" b\" )", "Name(\"a \\\" b\")", P::None, 0},
        {"quote against a word", u"A ( x\"y z\"w )", "A(x \"y z\" w)", P::None, 0},
        {"values around statements", u"TrainCfg ( name Serial ( 1 ) tail )", "TrainCfg(name Serial(1) tail)", P::None,
         0},
        {"a bracket after no word", u"A ( ( x ) )", "A((x))", P::None, 0},
        {"a bracket after a quoted text", u"A ( \"q\" ( x ) )", "A(\"q\" (x))", P::None, 0},
        {"byte-order mark", u"\uFEFFA ( 1 )", "A(1)", P::None, 0},
        {"stray close", u"A ( 1 )\r\n)\r\nB ( 2 )", "A(1) B(2)", P::StrayClose, 2},
        {"unclosed", u"A ( 1 )\r\nB ( 2", "A(1) B(2", P::Unclosed, 2},
        {"unclosed quote", u"A ( \"1 )\r\nB ( 2 )", "A(\"1 )\r\nB ( 2 )\"", P::UnclosedQuote, 1},
        {"empty", u"", "", P::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = QString::fromUtf16(c.text);
        const MstsStatements read = MstsStatements::read(text);
        EXPECT_EQ(shape(read), QString::fromLatin1(c.shape));
        EXPECT_EQ(read.problem(), c.problem);
        EXPECT_EQ(read.isWhole(), c.problem == P::None);
        if (c.problem != P::None) {
            // lineOf counts from 1: the stray ")" on the second line gives 2.
            EXPECT_EQ(read.lineOf(read.problemAt()), c.problemLine);
        }
    }
}

TEST(MstsStatements, SpansKeywordsAndChildren)
{
    const QString text = "Train (\r\n\tTrainCfg ( x\r\n\t\tENGINE ( uid ( 7 ) )\r\n\t\tComment ( Wagon ( ) )\r\n\t)\r\n)";
    const MstsStatements read = MstsStatements::read(text);
    ASSERT_TRUE(read.isWhole());
    const int train = read.topLevel().value(0);
    // child matches the keyword ignoring case, so "TRAINCFG" finds "TrainCfg". It returns -1 when
    // no child matches.
    const int cfg = read.child(train, u"TRAINCFG");
    ASSERT_GE(cfg, 0);
    const int engine = read.child(cfg, u"ENGINE");
    ASSERT_GE(engine, 0);
    EXPECT_EQ(read.keyword(engine), u"ENGINE");
    // From the keyword to its own ")", nothing of what follows.
    EXPECT_EQ(text.mid(read.begin(engine), read.end(engine) - read.begin(engine)), "ENGINE ( uid ( 7 ) )");
    // inside gives the text between a statement's brackets, blanks included.
    EXPECT_EQ(read.inside(read.child(engine, u"UID")), u" 7 ");
    // Wagon sits inside Comment, not directly inside TrainCfg, so child does not find it.
    EXPECT_EQ(read.child(cfg, u"WAGON"), -1);
    // The test relies on Wagon, the last statement to open, being the last entry of statements().
    const int wagon = read.statements().size() - 1;
    EXPECT_TRUE(read.is(wagon, u"WAGON"));
    // within looks at the enclosing statements: Wagon sits in Comment, and ENGINE does not.
    EXPECT_TRUE(read.within(wagon, {u"COMMENT"}));
    EXPECT_FALSE(read.within(engine, {u"COMMENT"}));
    // "Comment ( Wagon ( ) )" is on the fourth line, after the Train, TrainCfg and ENGINE lines.
    EXPECT_EQ(read.lineOf(read.begin(wagon)), 4);
    // The train's end is its final ")", which is the last character of the text.
    EXPECT_EQ(read.end(train), text.size());
}

// However deep or long a text, the reading stops at its bounds.
TEST(MstsStatements, BoundedDepthAndTokens)
{
    // kMaxDepth + 5 opens, each nested in the one before, none of them closed.
    const QString deep = QString("A ( ").repeated(MstsStatements::kMaxDepth + 5);
    const MstsStatements tooDeep = MstsStatements::read(deep);
    EXPECT_EQ(tooDeep.problem(), MstsStatements::Problem::TooDeep);
    // The reading stops at the cap and keeps exactly kMaxDepth statements.
    EXPECT_EQ(tooDeep.statements().size(), MstsStatements::kMaxDepth);

    // kMaxTokens + 3 bare words, of which only kMaxTokens tokens are kept.
    const QString many = QString("x ").repeated(MstsStatements::kMaxTokens + 3);
    const MstsStatements tooMany = MstsStatements::read(many);
    EXPECT_EQ(tooMany.problem(), MstsStatements::Problem::TooManyTokens);
    EXPECT_EQ(tooMany.tokens().size(), MstsStatements::kMaxTokens);
}

} // namespace

// A value written for MSTS is one value of its statement, and the statement after it
// stays outside it: bare when that reads back as the value, else quoted with a backslash
// before each double quote and backslash. No quoting keeps a line break on its line.
TEST(MstsWrittenValue, ReadsBackAsOneValue)
{
    const struct {
        QString value;
        QString written;
    } cases[] = {
        {"ATSF6", "ATSF6"},
        {"4551+4521", "4551+4521"},
        {"A B", "\"A B\""},
        {"A\tB", "\"A\tB\""},
        {QString("A") + QChar(0xFEFF) + "B", QString("\"A") + QChar(0xFEFF) + "B\""},
        {"A(B", "\"A(B\""},
        {"A)", "\"A)\""},
        {"A\"B", "\"A\\\"B\""},
        {"C:\\x\\", "\"C:\\\\x\\\\\""},
        {"+A", "\"+A\""},
        {"A+", "\"A+\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // nullopt would mean the value cannot be written; every value in this table can be.
        const std::optional<QString> written = mstsWrittenValue(c.value);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, c.written);
        // readsBackBare must agree with whether the value was written bare.
        EXPECT_EQ(readsBackBare(c.value), *written == c.value);
        // Each written value is read back inside a statement followed by Next. The checks below
        // show it stays one value and does not take Next into itself.
        const QString text = "Name ( " + *written + " ) Next ( 1 )";
        const MstsStatements read = MstsStatements::read(text);
        ASSERT_TRUE(read.isWhole());
        ASSERT_EQ(read.topLevel().size(), 2);
        EXPECT_EQ(read.statements()[0].values.size(), 1);
        EXPECT_TRUE(read.statements()[0].children.isEmpty());
        // A quoted value reads back as written between its quotes, escapes and all.
        EXPECT_FALSE(quotedTextFault(read.tokenText(read.statements()[0].values[0]), QList<bool>(c.value.size() * 2, true)));
    }
    // Any CR or LF makes a value unwritable, so mstsWrittenValue gives nullopt.
    for (const QString& broken : {QString("A\nB"), QString("A\rB"), QString("A B\r\n")})
        EXPECT_FALSE(mstsWrittenValue(broken)) << broken.toStdString();
}
