#include "CheckExpect.h"
#include "common/MstsText.h"
#include "tests/support/ConsistStatements.h"
#include "tests/support/IndentEdits.h"
#include "tests/support/TabbedReferences.h"

namespace {

const QString kEnter1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnter2 = QStringLiteral("won't be able to really see it.");

class ConsistCheckTest : public TesterFixture {
public:
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSection = QStringLiteral("con");
        touch(QStringLiteral("dash9/dash9.eng"));
        touch(QStringLiteral("My Folder/My Loco.eng"));
        touch(QStringLiteral("Hoppers/hopper.wag"));
    }
    void writeConsist(const QByteArray& bytes) { writeBytes(state.paths.consistsPath + QStringLiteral("/test.con"), bytes); }
    void run(const QStringList& lines)
    {
        writeConsist(unicodeText(lines));
        test();
    }
    void test()
    {
        observer = RecordingObserver();
        tester->testedCount = 0;
        tester->testThisConsist(QStringLiteral("test.con"));
    }
    void check(const QList<Expect>& e)
    {
        expectFindings(observer, e, [this](const QString& n) { return report(n); });
    }
    QString ts() const { return trainset(); }
    Expect missingUnit(bool engine, const QString& name, const QString& folder)
    {
        return {engine ? QStringLiteral("[ENGINE FILE MISSING]") : QStringLiteral("[WAGON FILE MISSING]"),
                {QStringLiteral("The ") + (engine ? QStringLiteral("engine") : QStringLiteral("wagon")) + QStringLiteral(" file ")
                     + name + (engine ? QStringLiteral(".eng") : QStringLiteral(".wag"))
                     + QStringLiteral(" does not exist in the folder"),
                 ts() + u'/' + folder, QStringLiteral("(CONSIST test.con)")},
                ListType::Missing, FindingLevel::Critical, QStringLiteral("ConMissing.txt")};
    }
    Expect quotes(bool engine)
    {
        const QString kw = engine ? QStringLiteral("EngineData") : QStringLiteral("WagonData");
        const QString u = engine ? QStringLiteral("your engine") : QStringLiteral("your wagon");
        return {QStringLiteral("[SYNTAX ERROR]"),
                {QStringLiteral("The consist file with the name test.con"),
                 QStringLiteral("has missing quotes in the line \"") + kw + QStringLiteral("\"."),
                 QStringLiteral("HINT: Edit this file and search for a line like: ") + kw + QStringLiteral(" ( ") + u + u' ' + u
                     + QStringLiteral(" folder"),
                 QStringLiteral("and add the missing quotes so it will be like: ") + kw + QStringLiteral(" ( \"") + u
                     + QStringLiteral("\" \"") + u + QStringLiteral(" folder\" )"),
                 QStringLiteral("Names containing spaces must always be between quotes.")},
                ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")};
    }
    Expect notUnicode()
    {
        return {QStringLiteral("[SYNTAX ERROR]"),
                {QStringLiteral("The consist file with the name test.con"), QStringLiteral("isn't in Unicode format."),
                 QStringLiteral("HINT: Edit this file in a text editor and save it as a Unicode file,"),
                 QStringLiteral("overwriting the old file.")},
                ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")};
    }
};

TEST_F(ConsistCheckTest, MissingConsist)
{
    observer = RecordingObserver();
    tester->testThisConsist(QStringLiteral("none.con"));
    check({{QStringLiteral("[CONSIST FILE MISSING]"),
            {QStringLiteral("The consist file with the name none.con"), QStringLiteral("is missing from the folder "),
             state.paths.consistsPath},
            ListType::Missing, FindingLevel::Critical, QStringLiteral("ConMissing.txt")}});
    EXPECT_EQ(observer.failed, QStringList{state.paths.consistsPath + QStringLiteral("/none.con")});
    EXPECT_TRUE(observer.sounds.isEmpty());
    EXPECT_TRUE(observer.shapes.isEmpty());
    EXPECT_EQ(observer.testedCaptionCalls, 0);
}

TEST_F(ConsistCheckTest, ReferenceLines)
{
    struct Case {
        const char* line;
        std::function<QList<Expect>(ConsistCheckTest*)> want;
        int tested;
    };
    const QList<Case> cases = {
        {"\t\t\tEngineData ( dash9 dash9 )", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tengineDATA ( DASH9 DASH9 ) comment here", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tEngineData ( \"My Loco\" \"My Folder\" )", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tEngineData ( \"My Loco\" dash9 )", [](auto* t) { return QList<Expect>{t->missingUnit(true, "My Loco", "dash9")}; }, 1},
        {"\t\t\tEngineData ( dash9 \"My Folder\" )", [](auto* t) { return QList<Expect>{t->missingUnit(true, "dash9", "My Folder")}; }, 1},
        {"\t\t\tWagonData ( hopper Hoppers )", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tWagonData ( gone Hoppers )", [](auto* t) { return QList<Expect>{t->missingUnit(false, "gone", "Hoppers")}; }, 1},
        {"\t\t\tEngineData ( gone dash9 )", [](auto* t) { return QList<Expect>{t->missingUnit(true, "gone", "dash9")}; }, 1},
        // Runs of blanks and tabs part two bare values as one blank does.
        {"\t\t\tWagonData ( hopper  Hoppers )", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tWagonData ( hopper\t\tHoppers )", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tWagonData ( hopper \tHoppers )", [](auto*) { return QList<Expect>{}; }, 1},
        {"\t\t\tEngineData ( gone\t \tdash9 )", [](auto* t) { return QList<Expect>{t->missingUnit(true, "gone", "dash9")}; }, 1},
        {"\t\t\tWagonData ( my hopper  Hoppers )", [](auto* t) { return QList<Expect>{t->quotes(false)}; }, 0},
        {"\t\t\tWagonData ( my\t\thopper\tHoppers )", [](auto* t) { return QList<Expect>{t->quotes(false)}; }, 0},
        {"\t\t\tEngineData ( My Loco My Folder )", [](auto* t) { return QList<Expect>{t->quotes(true)}; }, 0},
        {"\t\t\tUiD ( 1 )", [](auto*) { return QList<Expect>{}; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        run({QStringLiteral("Train ("), QString::fromLatin1(c.line)});
        check(c.want(this));
        EXPECT_EQ(tester->testedCount, c.tested);
        EXPECT_EQ(observer.shapes, QStringList{QStringLiteral("test.con")});
        EXPECT_EQ(observer.testedCaption, QString::number(c.tested) + QStringLiteral(" files tested"));
    }
}

TEST_F(ConsistCheckTest, TabsBetweenTheValuesOfAReferenceAreBlanks)
{
    // Every unit of the table is installed: a reference read right finds nothing. A
    // quoted name keeps its tab, and no MSTS file name holds one: it is sought whole.
    for (const TabbedReference& c : kTabbedReferences) {
        touch(QString::fromUtf16(c.folder) + u'/' + QString::fromUtf16(c.name) + QStringLiteral(".eng"));
        touch(QString::fromUtf16(c.folder) + u'/' + QString::fromUtf16(c.name) + QStringLiteral(".wag"));
    }
    for (const TabbedReference& c : kTabbedReferences) {
        const QString name = QString::fromUtf16(c.name);
        for (const bool engine : {true, false}) {
            SCOPED_TRACE(QString::fromUtf16(c.inBrackets).toStdString());
            QDir(reportsFolder()).removeRecursively();
            ensureReportsFolder();
            run({QStringLiteral("Train ("), tabbedReferenceLine(QStringLiteral("\t\t\t"), c, engine)});
            if (name.contains(u'\t'))
                check({missingUnit(engine, name, QString::fromUtf16(c.folder))});
            else
                check({});
            EXPECT_EQ(tester->testedCount, 1);
        }
    }
}

TEST_F(ConsistCheckTest, ParenthesisFindings)
{
    run({QStringLiteral("\t\t\tEngineData ( dash9 dash9"), QStringLiteral("\t\t\tWagonData hopper Hoppers )")});
    check({{QStringLiteral("[SYNTAX ERROR]"),
            {QStringLiteral("The consist file with the name test.con"),
             QStringLiteral("has missing parenthesis in the line \"EngineData\"."),
             QStringLiteral("The error was found on this line: \t\t\tEngineData ( dash9 dash9"),
             QStringLiteral("HINT: Edit this file and search for a line like: EngineData ( yourloco yourlocofolder"),
             QStringLiteral("and add the missing parenthesis so it will be like: EngineData ( yourloco yourlocofolder )"), kEnter1,
             kEnter2},
            ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")},
           {QStringLiteral("[SYNTAX ERROR]"),
            {QStringLiteral("The consist file with the name test.con"),
             QStringLiteral("has missing parenthesis in the line \"WagonData\"."),
             QStringLiteral("HINT: Edit this file and search for a line like: WagonData ( yourwagon yourwagonfolder"),
             QStringLiteral("and add the missing parenthesis so it will be like: WagonData ( yourwagon yourwagonfolder )"), kEnter1,
             kEnter2},
            ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")}});
    // A name holding "comment" loses its ")" to the comment rule.
    run({QStringLiteral("\t\t\tEngineData ( commentcar dash9 )")});
    ASSERT_EQ(observer.findings.size(), 1);
    EXPECT_TRUE(observer.findings[0].body.contains(QStringLiteral("line: \t\t\tEngineData (\r\n")));
}

TEST_F(ConsistCheckTest, UnicodeFirstLine)
{
    // 8-bit text: the header is 30 characters.
    writeConsist(plainText({QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______"), QStringLiteral("EngineData ( gone dash9 )")}));
    test();
    check({notUnicode(), missingUnit(true, "gone", "dash9")});
    // Two findings: listed twice as failed, once in the consist log.
    EXPECT_EQ(observer.failed.size(), 2);
    EXPECT_EQ(observer.sounds, QStringList{QStringLiteral("test.con")});

    // No header: the first line is not examined for a reference.
    writeConsist(unicodeText({QStringLiteral("EngineData ( gone dash9 )")}, false));
    test();
    check({notUnicode()});

    writeConsist(QByteArray());
    test();
    check({notUnicode()});
    EXPECT_EQ(observer.shapes, QStringList{QStringLiteral("test.con")});
}

TEST_F(ConsistCheckTest, QuotesFindingStopsTheReading)
{
    run({QStringLiteral("WagonData ( gone Hoppers )"), QStringLiteral("WagonData ( a b c )"),
         QStringLiteral("WagonData ( gone2 Hoppers )")});
    check({missingUnit(false, "gone", "Hoppers"), quotes(false)});
    EXPECT_EQ(observer.failed.size(), 2);
    EXPECT_EQ(observer.sounds, QStringList{QStringLiteral("test.con")});
    EXPECT_EQ(observer.testedCaption, QStringLiteral("1 files tested"));
}

// In a consist read as statements (its brackets balance, its Train statement at the
// top) a reference is its statement wherever its lines end: a name holding "comment" is
// a name, a reference inside a comment is no reference, and a keyword without its
// bracket still lacks its parenthesis.
TEST_F(ConsistCheckTest, ReferencesOfAConsistReadAsStatements)
{
    const auto consist = [](const QStringList& blocks) {
        return QStringList{QStringLiteral("Train ("), QStringLiteral("\tTrainCfg ( test")} + blocks
            + QStringList{QStringLiteral("\t)"), QStringLiteral(")")};
    };
    run(consist({QStringLiteral("\t\tWagon ( WagonData ( commentcar Hoppers ) )")}));
    check({missingUnit(false, QStringLiteral("commentcar"), QStringLiteral("Hoppers"))});
    run(consist({QStringLiteral("\t\tComment ( WagonData ( gone Hoppers ) )"),
                 QStringLiteral("\t\tWagon ( WagonData (\r\nhopper\r\nHoppers ) )")}));
    check({});
    EXPECT_EQ(tester->testedCount, 1);
    run(consist({QStringLiteral("\t\tEngine ( UiD ( 1 ) EngineData dash9 dash9 )")}));
    check({{QStringLiteral("[SYNTAX ERROR]"),
            {QStringLiteral("The consist file with the name test.con"),
             QStringLiteral("has missing parenthesis in the line \"EngineData\"."),
             QStringLiteral("The error was found on this line: \t\tEngine ( UiD ( 1 ) EngineData dash9 dash9 )"),
             QStringLiteral("HINT: Edit this file and search for a line like: EngineData ( yourloco yourlocofolder"),
             QStringLiteral("and add the missing parenthesis so it will be like: EngineData ( yourloco yourlocofolder )"), kEnter1,
             kEnter2},
            ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")}});
}

// Machine-made consists may hold all their units on one line: every reference on it is
// checked, and each keyword without its bracket quotes the whole line it stands on,
// whichever of the long lines that is.
TEST_F(ConsistCheckTest, ManyReferencesOnALineAreEachCheckedAndQuoteTheirOwnLine)
{
    QString units;
    for (int i = 0; i < 40; ++i)
        units += QStringLiteral("Wagon ( WagonData ( hopper Hoppers ) UiD ( %1 ) ) ").arg(i);
    const QString bare = QStringLiteral("Engine ( UiD ( 1 ) EngineData dash9 dash9 ) ");
    const QString first = QStringLiteral("\tTrainCfg ( test ") + units;
    const QString second = QStringLiteral("\t\t") + units + bare + units + bare;
    const QString third = QStringLiteral("\t\t") + units + QStringLiteral("Wagon ( WagonData ( gone Hoppers ) )");
    run({QStringLiteral("Train ("), first, second, third, QStringLiteral("\t)"), QStringLiteral(")")});
    const Expect parenthesis{QStringLiteral("[SYNTAX ERROR]"),
                             {QStringLiteral("The consist file with the name test.con"),
                              QStringLiteral("has missing parenthesis in the line \"EngineData\"."),
                              QStringLiteral("The error was found on this line: ") + second,
                              QStringLiteral("HINT: Edit this file and search for a line like: EngineData ( yourloco yourlocofolder"),
                              QStringLiteral("and add the missing parenthesis so it will be like: EngineData ( yourloco yourlocofolder )"),
                              kEnter1, kEnter2},
                             ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")};
    check({parenthesis, parenthesis, missingUnit(false, "gone", "Hoppers")});
    EXPECT_EQ(tester->testedCount, 40 + 80 + 41);
    EXPECT_EQ(observer.failed.size(), 3);
}

TEST_F(ConsistCheckTest, OddReferenceForms)
{
    // One word: sought directly in the trainset folder.
    run({QStringLiteral("EngineData ( lonely )")});
    check({missingUnit(true, "lonely", "")});
    touch(QStringLiteral("lonely.eng"));
    run({QStringLiteral("EngineData ( lonely )")});
    check({});
    EXPECT_EQ(observer.testedCaption, QStringLiteral("1 files tested"));
    // One double quote: the name cannot be told.
    run({QStringLiteral("EngineData ( \"dash9 dash9 )")});
    check({quotes(true)});
    // Three quotes share the middle one.
    run({QStringLiteral("EngineData ( \"dash9\"dash9\" )")});
    check({});
}

} // namespace

// A real consist whose ATSF880 line parts its two values with a run of blanks and
// tabs, or whose indentation or statements' lines an editor changed, and whose last
// wagon is not installed: the references are read as MSTS reads them, the check goes
// on, and the missing wagon after them is reported, nothing else.
TEST_F(ConsistCheckTest, ARealConsistWithRunsBetweenItsValuesIsCheckedToTheEnd)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS");
    QFile source(corpus + QStringLiteral("/CONSISTS/C-YCMC1.con"));
    if (!source.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "corpus not present";
    const QString original = decodeUtf16Le(source.readAll());
    const QDir corpusTrainset(corpus + QStringLiteral("/TRAINSET"));
    for (const QString& folder : corpusTrainset.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir from(corpusTrainset.filePath(folder));
        for (const QString& file : from.entryList({QStringLiteral("*.eng"), QStringLiteral("*.wag")}, QDir::Files)) {
            QFile unit(from.filePath(file));
            ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
            touch(folder + u'/' + file, unit.readAll());
        }
    }
    const QString engineLine = QStringLiteral("EngineData ( ATSF880 ATSF880 )");
    ASSERT_TRUE(original.contains(engineLine));
    const QString lastWagon = QStringLiteral("WagonData ( ATSF_74902 \"Santa Fe Ga-152 Weathered\" )");
    const qsizetype last = original.lastIndexOf(lastWagon);
    ASSERT_GT(last, original.indexOf(engineLine));

    writeConsist(makeUnicode(original));
    test();
    ASSERT_TRUE(observer.findings.isEmpty()) << observer.findings.value(0).message.toStdString();
    const int units = tester->testedCount;

    QString withoutLast = original;
    withoutLast.replace(last, lastWagon.size(), QStringLiteral("WagonData ( ATSF_GONE \"Santa Fe Ga-152 Weathered\" )"));
    QVector<std::pair<std::string, QString>> edited;
    for (const QString parting : {"  ", "\t\t", " \t", "\t  \t"}) {
        edited.append({parting.toStdString(), QString(withoutLast).replace(
                                                  engineLine, QStringLiteral("EngineData ( ATSF880") + parting
                                                                  + QStringLiteral("ATSF880 )"))});
    }
    // However an editor left the indentation, the same lines are checked; so are the
    // statements of every form MSTS reads as the same consist (one whose lines end in LF
    // alone fails the first-line test as well).
    for (const IndentEdit& edit : kIndentEdits)
        edited.append({edit.what, reindented(withoutLast, edit)});
    for (const ConsistForm& form : kConsistForms)
        edited.append({form.what, form.edit(withoutLast)});
    for (const auto& [what, text] : edited) {
        SCOPED_TRACE(what);
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        writeConsist(makeUnicode(text));
        test();
        const Expect gone = missingUnit(false, QStringLiteral("ATSF_GONE"), QStringLiteral("Santa Fe Ga-152 Weathered"));
        if (text.contains(QStringLiteral("\r\n")))
            check({gone});
        else
            check({notUnicode(), gone});
        EXPECT_EQ(tester->testedCount, units);
        EXPECT_EQ(observer.sounds, QStringList{QStringLiteral("test.con")});
    }
}
