#include "CheckExpect.h"
#include "common/MstsText.h"
#include "consist/ConsistFile.h"
#include "tests/support/ConsistStatements.h"
#include "tests/support/IndentEdits.h"
#include "tests/support/TabbedReferences.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>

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
    // How the loader takes a consist, with or without the first-line test (the light
    // program reads any file as it comes).
    ConsistFile::ReadStatus loaded(QByteArray bytes, bool unicodeFirstLineTest = true)
    {
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        return ConsistFile::read(file, state.engineTable, state.wagonTable, QLocale::c(), unicodeFirstLineTest).status;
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
    // What one check run of a consist text shows: its findings, its count and the lists
    // it fills.
    QStringList checked(const QString& text)
    {
        writeConsist(encodeMstsUnicode(text));
        test();
        QStringList shown;
        for (const ReportedFinding& f : observer.findings)
            shown << f.message + u'|' + QString::number(int(f.listType)) + u'|' + QString::number(int(f.level));
        return shown << QString::number(tester->testedCount) << observer.failed.join(u'|')
                     << observer.sounds.join(u'|') << observer.shapes.join(u'|') << observer.testedCaption;
    }
    // What checked() shows of the references: the findings but the first-line test's,
    // and the count.
    static QStringList referenceFindings(QStringList shown)
    {
        shown.removeIf([](const QString& s) { return s.contains(QStringLiteral("isn't in Unicode format.")); });
        return shown.mid(0, shown.size() - 4);
    }
    // The real consists of the corpus by path, sorted, each as its statements' text; none
    // when the corpus is absent.
    static QVector<std::pair<QString, QString>> corpusConsists()
    {
        QStringList files;
        for (QDirIterator it(QStringLiteral(VANTOREL_CORPUS_DIR), {QStringLiteral("*.con")}, QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        files.sort();
        QVector<std::pair<QString, QString>> consists;
        for (const QString& path : files) {
            QFile source(path);
            if (source.open(QIODevice::ReadOnly))
                consists.append({path, mstsStatementText(source.readAll())});
        }
        return consists;
    }
    // A consist text as written and in each form MSTS reads as the same consist that the
    // text is laid out for (an edit that changes nothing, or a quoted text, is no form).
    static QVector<std::pair<const char*, QString>> formsOf(const QString& original)
    {
        const ConsistStatements statements = consistStatements(original);
        QVector<std::pair<const char*, QString>> written{{"as written", original}};
        for (const ConsistForm& form : kConsistForms) {
            const QString text = form.edit(original);
            if (text != original && consistStatements(text) == statements)
                written.append({form.what, text});
        }
        return written;
    }
    // The missing-parenthesis finding of an EngineData, quoting the line as given.
    Expect engineParenthesis(const QString& quoted)
    {
        return {QStringLiteral("[SYNTAX ERROR]"),
                {QStringLiteral("The consist file with the name test.con"),
                 QStringLiteral("has missing parenthesis in the line \"EngineData\"."),
                 QStringLiteral("The error was found on this line: ") + quoted,
                 QStringLiteral("HINT: Edit this file and search for a line like: EngineData ( yourloco yourlocofolder"),
                 QStringLiteral("and add the missing parenthesis so it will be like: EngineData ( yourloco yourlocofolder )"),
                 kEnter1, kEnter2},
                ListType::Syntax, FindingLevel::Serious, QStringLiteral("ConSyntax.txt")};
    }
    // The finding that counts the missing-parenthesis findings not given one by one.
    static QString restOfTheParenthesisFindings(bool engine, qsizetype more)
    {
        return QStringLiteral("[SYNTAX ERROR]\r\nThe consist file with the name test.con\r\nhas missing parenthesis in the "
                              "line \"%1\" %2 more times, not listed one by one.")
            .arg(engine ? QStringLiteral("EngineData") : QStringLiteral("WagonData"))
            .arg(more);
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
    // A Train block left open keeps the references below it from being read as statements.
    run({QStringLiteral("Train ("), QStringLiteral("\t\t\tEngineData ( dash9 dash9"),
         QStringLiteral("\t\t\tWagonData hopper Hoppers )")});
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
    run({QStringLiteral("Train ("), QStringLiteral("\t\t\tEngineData ( commentcar dash9 )")});
    ASSERT_EQ(observer.findings.size(), 1);
    EXPECT_TRUE(observer.findings[0].body.contains(QStringLiteral("line: \t\t\tEngineData (\r\n")));

    // Without the open Train block the brackets balance: the loader takes these files as
    // their statements, and so does the check. The first is one EngineData statement
    // over two lines that names more than a unit and its folder; in the second the
    // name is the unit's own.
    const QStringList spread{QStringLiteral("\t\t\tEngineData ( dash9 dash9"), QStringLiteral("\t\t\tWagonData hopper Hoppers )")};
    const QStringList commentInName{QStringLiteral("\t\t\tEngineData ( commentcar dash9 )")};
    for (const QStringList& lines : {spread, commentInName})
        EXPECT_EQ(loaded(unicodeText(lines)), ConsistFile::ReadStatus::Ok);
    run(spread);
    check({quotes(true)});
    run(commentInName);
    check({missingUnit(true, QStringLiteral("commentcar"), QStringLiteral("dash9"))});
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

    // No header, in a file read line by line: the first line is not examined for a
    // reference.
    writeConsist(unicodeText({QStringLiteral("EngineData ( gone dash9 )"), QStringLiteral("Engine (")}, false));
    test();
    check({notUnicode()});
    // A file whose brackets balance is its statements, the first line's too, as the
    // light program's loader (which takes any first line) reads them.
    const QByteArray headerless = unicodeText({QStringLiteral("EngineData ( gone dash9 )")}, false);
    EXPECT_EQ(loaded(headerless, false), ConsistFile::ReadStatus::Ok);
    writeConsist(headerless);
    test();
    check({notUnicode(), missingUnit(true, "gone", "dash9")});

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

// In a consist read as statements (its brackets balance) a reference is its statement wherever its lines end: a name holding "comment" is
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
    check({engineParenthesis(QStringLiteral("\t\tEngine ( UiD ( 1 ) EngineData dash9 dash9 )"))});
}

// Machine-made consists may hold all their units on one line: every reference on it is
// checked, and each keyword without its bracket quotes its own line, of a long line the
// part around it.
TEST_F(ConsistCheckTest, ManyReferencesOnALineAreEachCheckedAndQuoteTheirOwnLine)
{
    QString units;
    for (int i = 0; i < 40; ++i)
        units += QStringLiteral("Wagon ( WagonData ( hopper Hoppers ) UiD ( %1 ) ) ").arg(i);
    const QString bare1 = QStringLiteral("Engine ( UiD ( 101 ) EngineData dash9 dash9 ) ");
    const QString bare2 = QStringLiteral("Engine ( UiD ( 102 ) EngineData dash9 dash9 ) ");
    const QString first = QStringLiteral("\tTrainCfg ( test ") + units;
    const QString second = QStringLiteral("\t\t") + units + bare1 + units + bare2;
    const QString third = QStringLiteral("\t\t") + units + QStringLiteral("Wagon ( WagonData ( gone Hoppers ) )");
    run({QStringLiteral("Train ("), first, second, third, QStringLiteral("\t)"), QStringLiteral(")")});
    // Each quotes 200 characters of the line from 50 before its keyword, its own block
    // among them, or the line's last 200 near its end; "..." stands where it was cut.
    const qsizetype keyword = second.indexOf(QStringLiteral("EngineData"), second.indexOf(bare1));
    const QStringList quoted{QStringLiteral("...") + second.mid(keyword - 50, 200) + QStringLiteral("..."),
                             QStringLiteral("...") + second.right(200)};
    EXPECT_TRUE(quoted[0].contains(bare1.trimmed()));
    EXPECT_TRUE(quoted[1].contains(bare2.trimmed()));
    check({engineParenthesis(quoted[0]), engineParenthesis(quoted[1]), missingUnit(false, "gone", "Hoppers")});
    EXPECT_EQ(tester->testedCount, 40 + 80 + 41);
    EXPECT_EQ(observer.failed.size(), 3);
}

// A consist is checked as the loader reads it (as MSTS does): with a ")" after its end
// or its last ")"s missing, or without a Train statement around its TrainCfg, the loader
// takes its statements, so its references are checked as statements whatever their
// lines (a WagonData over three lines is no line missing its quotes, and the units after
// it are checked); a keyword without its bracket is a fault
// where the loader refuses the consist for it (among a unit block's own values) and
// passed over where the loader passes over it.
TEST_F(ConsistCheckTest, AConsistIsCheckedAsTheLoaderReadsIt)
{
    const QStringList consist{QStringLiteral(""),
                              QStringLiteral("Train ("),
                              QStringLiteral("\tTrainCfg ( test"),
                              QStringLiteral("\t\tSerial ( 1 )"),
                              QStringLiteral("\t\tDurability ( 1.00000 )"),
                              QStringLiteral("\t\tEngine ( UiD ( 0 ) EngineData ( dash9 dash9 ) )"),
                              QStringLiteral("\t\tWagon ("),
                              QStringLiteral("\t\t\tWagonData ("),
                              QStringLiteral("\t\t\t\t\"My Loco\" Hoppers"),
                              QStringLiteral("\t\t\t)"),
                              QStringLiteral("\t\t\tUiD ( 1 ) )"),
                              QStringLiteral("\t\tWagon ( WagonData ( gone Hoppers ) UiD ( 2 ) )"),
                              QStringLiteral("\t)"),
                              QStringLiteral(")")};
    const auto edited = [&consist](qsizetype at, qsizetype remove, const QStringList& insert) {
        QStringList lines = consist;
        lines.remove(at, remove);
        for (qsizetype i = 0; i < insert.size(); ++i)
            lines.insert(at + i, insert[i]);
        return lines;
    };
    const qsizetype end = consist.size();
    const qsizetype wagon = consist.indexOf(QStringLiteral("\t\tWagon ("));
    const QString bareInABlock = QStringLiteral("\t\tEngine ( UiD ( 3 ) EngineData dash9 dash9 )");
    const QStringList withBareInABlock = edited(wagon, 0, {bareInABlock});
    const QString bareInAUid = QStringLiteral("\t\tEngine ( UiD ( 3 EngineData ) EngineData ( dash9 dash9 ) )");
    // TrainCfg at the top, no Train statement around it.
    const QStringList withoutTrain = edited(1, 1, {}).mid(0, end - 2);
    const struct {
        const char* what;
        QStringList lines;
        bool loads; // the loader takes the consist whole
        bool bareInABlock;
        int units = 3; // reference statements checked
    } cases[] = {
        {"as written", consist, true, false},
        {"a \")\" after the end", edited(end, 0, {QStringLiteral(")")}), true, false},
        {"two \")\"s after the end", edited(end, 0, {QStringLiteral(") )")}), true, false},
        {"the last \")\" missing", edited(end - 1, 1, {}), true, false},
        {"the last two \")\"s missing", edited(end - 2, 2, {}), true, false},
        {"a bare EngineData after the last \")\"", edited(end, 0, {QStringLiteral("EngineData x y")}), true, false},
        {"a bare WagonData after a \")\" after the end", edited(end, 0, {QStringLiteral(") WagonData x y")}), true, false},
        {"a bare EngineData in TrainCfg", edited(wagon, 0, {QStringLiteral("\t\tEngineData x y")}), true, false},
        {"a bare EngineData in a UiD", edited(wagon, 0, {bareInAUid}), true, false, 4},
        {"no Train around TrainCfg", withoutTrain, true, false},
        {"no Train around TrainCfg, a \")\" after the end", withoutTrain + QStringList{QStringLiteral(")")}, true, false},
        {"no Train around TrainCfg, its last \")\" missing", withoutTrain.mid(0, end - 3), true, false},
        {"a bare EngineData in a unit block", withBareInABlock, false, true},
        {"a bare EngineData in a unit block, the last \")\" missing", withBareInABlock.mid(0, end), false, true},
    };
    const Expect parenthesis = engineParenthesis(bareInABlock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        run(c.lines);
        QList<Expect> want;
        if (c.bareInABlock)
            want << parenthesis;
        want << missingUnit(false, QStringLiteral("My Loco"), QStringLiteral("Hoppers"))
             << missingUnit(false, QStringLiteral("gone"), QStringLiteral("Hoppers"));
        check(want);
        EXPECT_EQ(tester->testedCount, c.units);

        QByteArray bytes = unicodeText(c.lines);
        QBuffer file(&bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const ConsistFile::ReadResult loaded =
            ConsistFile::read(file, state.engineTable, state.wagonTable, QLocale::c());
        EXPECT_EQ(loaded.status, c.loads ? ConsistFile::ReadStatus::Ok : ConsistFile::ReadStatus::ContentError);
        if (c.loads) {
            EXPECT_EQ(loaded.units.size(), c.units);
            // Only a bracket that does not balance is named.
            const QString all = c.lines.join(u' ');
            EXPECT_EQ(loaded.notPlaced.size(), all.count(u'(') == all.count(u')') ? 0 : 1)
                << qPrintable(loaded.notPlaced.join(u'\n'));
        }
    }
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

// A hostile consist: 9,000 unit blocks on one line of 450,000 characters, each with a
// keyword without its bracket. The loader refuses it; the check gives the first 200
// blocks their findings, each quoting the part of the line around its own block, and
// counts the rest in one finding, so the report stays small beside the file.
TEST_F(ConsistCheckTest, ThousandsOfFaultsOnOneLongLineGiveSmallFindings)
{
    const auto block = [](int i) { return QStringLiteral("Engine ( UiD ( %1 ) EngineData dash9 dash9 )").arg(i, 7, 10, QChar(u'0')); };
    QString line = QStringLiteral("Train ( TrainCfg ( hostile ");
    for (int i = 0; i < 9000; ++i)
        line += block(i) + u' ';
    line += QStringLiteral(") )");
    ASSERT_GT(line.size(), 450'000);
    EXPECT_EQ(loaded(unicodeText({line})), ConsistFile::ReadStatus::ContentError);
    run({line});

    ASSERT_EQ(observer.findings.size(), 201);
    const QString quotes = QStringLiteral("The error was found on this line: ");
    for (int i = 0; i < 200; ++i) {
        const QStringList body = observer.findings[i].body.split(QStringLiteral("\r\n"));
        ASSERT_EQ(body.size(), 7);
        ASSERT_TRUE(body[2].startsWith(quotes));
        EXPECT_LE(body[2].size(), quotes.size() + 200 + 6) << i;
        EXPECT_TRUE(body[2].contains(block(i))) << i;
        EXPECT_LT(observer.findings[i].message.size(), 1000);
    }
    EXPECT_EQ(observer.findings.last().message, restOfTheParenthesisFindings(true, 8800));
    const QByteArray syntax = report(QStringLiteral("ConSyntax.txt"));
    EXPECT_EQ(syntax.count(QByteArray(40, '-') + "\r\n"), 201);
    EXPECT_LT(syntax.size(), 201 * 1000);
    EXPECT_EQ(tester->testedCount, 0);
    EXPECT_EQ(observer.failed.size(), 201);
}

// Hostile consists of one Engine block holding 80,000 bare EngineData words (0.88 MB),
// or 75,000 lines of one, read as statements or (a ")" too many in the header) line by
// line: the loader refuses each; the check gives 200 findings and one that counts the
// rest, and its report stays smaller than the file.
TEST_F(ConsistCheckTest, ThousandsOfFaultsOfOneKindGiveTwoHundredFindingsAndACount)
{
    const QString words = QStringLiteral("\t\t\t") + QStringList(80'000, QStringLiteral("EngineData")).join(u' ');
    const QStringList lines(75'000, QStringLiteral("\t\t\tEngineData"));
    const struct {
        const char* what;
        QStringList body;
        qsizetype faults;
        qsizetype faultsByLines; // a line lacking its parenthesis is one fault
    } cases[] = {{"80,000 words on a line", {words}, 80'000, 1}, {"75,000 lines", lines, 75'000, 75'000}};
    for (const auto& c : cases) {
        for (const bool strayBracket : {false, true}) {
            SCOPED_TRACE(c.what + std::string(strayBracket ? ", read by lines" : ", read as statements"));
            QDir(reportsFolder()).removeRecursively();
            ensureReportsFolder();
            const QStringList consist = QStringList{QString::fromLatin1(kMstsHeader), QString(), QStringLiteral("Train ("),
                                                    QStringLiteral("\tTrainCfg ( hostile"),
                                                    QStringLiteral("\t\tDurability ( 1.00000 )")
                                                        + (strayBracket ? QStringLiteral(" )") : QString()),
                                                    QStringLiteral("\t\tEngine (")}
                + c.body + QStringList{QStringLiteral("\t\t)"), QStringLiteral("\t)"), QStringLiteral(")")};
            const QByteArray bytes = encodeMstsUnicode(consist.join(QStringLiteral("\r\n")));
            const QString text = mstsStatementText(bytes);
            ASSERT_EQ(ConsistFile::readsAsStatements(MstsStatements::read(text)), !strayBracket);
            EXPECT_EQ(loaded(bytes), ConsistFile::ReadStatus::ContentError);
            writeConsist(bytes);
            test();
            const qsizetype faults = strayBracket ? c.faultsByLines : c.faults;
            const qsizetype findings = faults > 200 ? 201 : faults;
            ASSERT_EQ(observer.findings.size(), findings);
            EXPECT_EQ(observer.findings[0].message.count(QStringLiteral("has missing parenthesis in the line \"EngineData\".")),
                      1);
            if (faults > 200)
                EXPECT_EQ(observer.findings.last().message, restOfTheParenthesisFindings(true, faults - 200));
            EXPECT_LT(report(QStringLiteral("ConSyntax.txt")).size(), bytes.size() / 2);
            EXPECT_EQ(observer.failed.size(), findings);
            EXPECT_EQ(observer.sounds, QStringList{QStringLiteral("test.con")});
            EXPECT_EQ(tester->testedCount, 0);
        }
    }
}

// 700 unit blocks naming wagons that are not installed (more than a consist's 600 slots):
// the first 600 missing wagons are each a finding, the rest one finding that counts them.
TEST_F(ConsistCheckTest, MoreMissingUnitsThanAConsistsSlotsEndInACount)
{
    QStringList blocks;
    for (int i = 0; i < 700; ++i)
        blocks << QStringLiteral("\t\tWagon ( WagonData ( gone%1 Hoppers ) UiD ( %1 ) )").arg(i);
    run(QStringList{QStringLiteral("Train ("), QStringLiteral("\tTrainCfg ( many")} + blocks
        + QStringList{QStringLiteral("\t)"), QStringLiteral(")")});
    ASSERT_EQ(observer.findings.size(), 601);
    EXPECT_TRUE(observer.findings[599].message.contains(QStringLiteral("gone599.wag")));
    EXPECT_EQ(observer.findings.last().message,
              QStringLiteral("[WAGON FILE MISSING]\r\n100 more wagon files of this consist do not exist, not listed one by "
                             "one.\r\n(CONSIST test.con)"));
    EXPECT_EQ(observer.findings.last().listType, ListType::Missing);
    EXPECT_EQ(observer.findings.last().level, FindingLevel::Critical);
    EXPECT_EQ(tester->testedCount, 700);
}

namespace {

// A consist the loader reads line by line: a ")" too many in its first unit block ends
// TrainCfg there, so the blocks after it stand outside it. extra goes between the first
// block and the last, which names a wagon that is not installed.
QStringList readByLines(const QStringList& extra)
{
    return QStringList{QStringLiteral(""), QStringLiteral("Train ("), QStringLiteral("\tTrainCfg ( test"),
                       QStringLiteral("\t\tName ( test )"), QStringLiteral("\t\tSerial ( 1 )"),
                       QStringLiteral("\t\tMaxVelocity ( 40.00000 1.00000 )"), QStringLiteral("\t\tNextWagonUID ( 3 )"),
                       QStringLiteral("\t\tDurability ( 1.00000 )"), QStringLiteral("\t\tEngine ("),
                       QStringLiteral("\t\t\tUiD ( 0 )"), QStringLiteral("\t\t\tEngineData ( dash9 dash9 )"),
                       QStringLiteral("\t\t\tComment ( x ) )"), QStringLiteral("\t\t)")}
        + extra
        + QStringList{QStringLiteral("\t\tWagon ("), QStringLiteral("\t\t\tWagonData ( gone Hoppers )"),
                      QStringLiteral("\t\t\tUiD ( 9 )"), QStringLiteral("\t\t)"), QStringLiteral("\t)"), QStringLiteral(")")};
}

} // namespace

// A consist read line by line is read by the loader's line ends: an LF alone ends a
// line as CR LF and a CR alone do, so a consist whose CRs were lost has the units the
// light program loads from it checked, the missing wagon among them. The first-line
// test still takes the first line up to its CR, as MSTS does: such a consist is not in
// MSTS's Unicode form.
TEST_F(ConsistCheckTest, AConsistReadByLinesIsReadByTheLoadersLineEnds)
{
    const QStringList lines = QStringList{QString::fromLatin1(kMstsHeader)}
        + readByLines({QStringLiteral("\t\tWagon ("), QStringLiteral("\t\t\tWagonData ( hopper Hoppers )"),
                       QStringLiteral("\t\t\tUiD ( 1 )"), QStringLiteral("\t\t)")});
    const struct {
        const char* what;
        QString end;
        bool unicode; // the first-line test passes
    } cases[] = {{"CR LF", QStringLiteral("\r\n"), true}, {"LF", QStringLiteral("\n"), false}, {"CR", QStringLiteral("\r"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        const QByteArray bytes = encodeMstsUnicode(lines.join(c.end) + c.end);
        const QString text = mstsStatementText(bytes);
        ASSERT_FALSE(ConsistFile::readsAsStatements(MstsStatements::read(text)));
        EXPECT_EQ(loaded(bytes), c.unicode ? ConsistFile::ReadStatus::Ok : ConsistFile::ReadStatus::NotUnicode);
        QByteArray light = bytes;
        QBuffer file(&light);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const ConsistFile::ReadResult read =
            ConsistFile::read(file, state.engineTable, state.wagonTable, QLocale::c(), false);
        ASSERT_EQ(read.status, ConsistFile::ReadStatus::Ok);
        QStringList names;
        for (const UnitRecord& unit : read.units)
            names << unit.displayName;
        EXPECT_EQ(names, (QStringList{QStringLiteral("dash9"), QStringLiteral("hopper"), QStringLiteral("gone")}));

        writeConsist(bytes);
        test();
        QList<Expect> want;
        if (!c.unicode)
            want << notUnicode();
        check(want << missingUnit(false, QStringLiteral("gone"), QStringLiteral("Hoppers")));
        EXPECT_EQ(tester->testedCount, 3);
    }
}

// A consist read line by line ends its lines where the loader does: at a CR or LF
// character, not at a byte of one in a UTF-16 character (U+040A and U+010D hold the bytes
// of an LF and a CR). Units whose names hold such characters are checked whole, as the
// loader loads them, and found where they are installed.
TEST_F(ConsistCheckTest, ACharacterHoldingALineEndByteEndsNoLineOfAConsistReadByLines)
{
    const QString serbian = QStringLiteral("\u040Aegos");  // Њegos
    const QString czech = QStringLiteral("Ko\u010Dka");     // Kočka
    touch(serbian + QStringLiteral("/hopper.wag"));
    touch(czech + QStringLiteral("/") + czech + QStringLiteral(".wag"));
    const QStringList lines = QStringList{QString::fromLatin1(kMstsHeader)}
        + readByLines({QStringLiteral("\t\tWagon ("), QStringLiteral("\t\t\tWagonData ( hopper ") + serbian + QStringLiteral(" )"),
                       QStringLiteral("\t\t\tUiD ( 1 )"), QStringLiteral("\t\t)"), QStringLiteral("\t\tWagon ("),
                       QStringLiteral("\t\t\tWagonData ( ") + czech + u' ' + czech + QStringLiteral(" )"),
                       QStringLiteral("\t\t\tUiD ( 2 )"), QStringLiteral("\t\t)")});
    const QByteArray bytes = encodeMstsUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QString text = mstsStatementText(bytes);
    ASSERT_FALSE(ConsistFile::readsAsStatements(MstsStatements::read(text)));
    writeConsist(bytes);
    test();
    check({missingUnit(false, QStringLiteral("gone"), QStringLiteral("Hoppers"))});
    EXPECT_EQ(tester->testedCount, 4);
}

// In a consist read line by line, a line holding its references as whole statements is
// checked as its statements: the rule of a line's first "(" and last ")" would take the
// brackets around or beside a reference for its own and find a name with blanks that
// stops the check with a false missing-quotes finding, before the missing wagon after
// it. A Comment over lines is no statement to a line (nor to the loader's line reading,
// which loads a unit block standing in one), so what its lines hold is checked as any
// other line. A keyword that is no whole statement on its line keeps the first "(" and
// last ")".
TEST_F(ConsistCheckTest, ALineHoldingWholeReferencesIsCheckedAsItsStatements)
{
    const Expect gone = missingUnit(false, QStringLiteral("gone"), QStringLiteral("Hoppers"));
    const struct {
        const char* what;
        QStringList lines;
        QList<Expect> want; // besides the first block's engine and the last block's wagon
        int tested;         // references checked besides those two
    } cases[] = {
        {"a unit block on one line", {QStringLiteral("\t\tEngine ( UiD ( 1 ) EngineData ( dash9 dash9 ) )")}, {}, 1},
        {"two unit blocks on one line",
         {QStringLiteral("\t\tWagon ( WagonData ( hopper Hoppers ) UiD ( 1 ) ) Wagon ( UiD ( 2 ) WagonData ( gone2 Hoppers ) )")},
         {missingUnit(false, QStringLiteral("gone2"), QStringLiteral("Hoppers"))}, 2},
        {"quoted names in a unit block on one line",
         {QStringLiteral("\t\tEngine ( EngineData ( \"My Loco\" \"My Folder\" ) UiD ( 1 ) )")}, {}, 1},
        {"a reference on its block's opening line",
         {QStringLiteral("\t\tWagon ( WagonData ( hopper Hoppers )"), QStringLiteral("\t\t\tUiD ( 1 )"), QStringLiteral("\t\t)")},
         {}, 1},
        {"its block's \")\" after a reference",
         {QStringLiteral("\t\tWagon ("), QStringLiteral("\t\t\tUiD ( 1 )"), QStringLiteral("\t\t\tWagonData ( hopper Hoppers ) )")},
         {}, 1},
        {"a Comment over lines holding a unit block on one line",
         {QStringLiteral("\t\tComment ("), QStringLiteral("\t\t\tEngine ( UiD ( 1 ) EngineData ( dash9 dash9 ) )"),
          QStringLiteral("\t\t)")},
         {}, 1},
        {"a Comment over lines holding a unit block",
         {QStringLiteral("\t\tComment ("), QStringLiteral("\t\tWagon ("), QStringLiteral("\t\t\tWagonData ( gone2 Hoppers )"),
          QStringLiteral("\t\t)"), QStringLiteral("\t\t)")},
         {missingUnit(false, QStringLiteral("gone2"), QStringLiteral("Hoppers"))}, 1},
        {"a unit block passed over on one line",
         {QStringLiteral("\t\tSkip ( Engine ( UiD ( 1 ) EngineData ( my loco dash9 ) ) )")}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        run(readByLines(c.lines));
        check(c.want + QList<Expect>{gone});
        EXPECT_EQ(tester->testedCount, 2 + c.tested);
    }

    // Names with blanks and no quotes: the statement lacks its quotes, and the check stops.
    run(readByLines({QStringLiteral("\t\tEngine ( UiD ( 1 ) EngineData ( My Loco My Folder ) )")}));
    check({quotes(true)});
    // A keyword without its bracket beside a whole reference: the line is read by its
    // first "(" and last ")".
    run(readByLines({QStringLiteral("\t\tWagon ( WagonData ( hopper Hoppers ) UiD ( 1 ) ) Wagon ( WagonData gone2 Hoppers )")}));
    check({quotes(false)});
    // A keyword without its "(" quotes its line, and the check goes on.
    run(readByLines({QStringLiteral("\t\t\tEngineData dash9 dash9 )")}));
    check({engineParenthesis(QStringLiteral("\t\t\tEngineData dash9 dash9 )")), gone});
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

// Every real consist of the corpus, as written and in each form MSTS reads as the same
// consist, with a ")" after its end or its last ")" missing (which the loader reads as
// the file itself): the check finds exactly what it finds in the same file without
// the fault, and each form's references are found as in the file as written. No unit
// is installed, so every reference names its unit and folder in a finding: a reference
// read otherwise shows.
TEST_F(ConsistCheckTest, EveryRealConsistWithAStrayBracketAfterTheEndOrItsLastOneMissingIsCheckedAsItself)
{
    if (!QFileInfo(QStringLiteral(VANTOREL_CORPUS_DIR)).isDir())
        GTEST_SKIP() << "corpus not present";
    const QVector<std::pair<QString, QString>> consists = corpusConsists();
    ASSERT_FALSE(consists.isEmpty());

    const struct {
        const char* what;
        QString (*edit)(const QString&);
    } faults[] = {
        {"a \")\" after the end", [](const QString& t) { return t + (t.endsWith(u'\n') ? ")" : "\r\n)"); }},
        {"the last \")\" missing", [](const QString& t) { return QString(t).remove(t.lastIndexOf(u')'), 1); }},
    };

    int forms = 0;
    int unitFindings = 0;
    for (const auto& [path, original] : consists) {
        SCOPED_TRACE(path.toStdString());
        // The references of each form are those of the file as written; only an LF
        // consist fails the first-line test besides.
        QStringList asWritten;
        for (const auto& [what, text] : formsOf(original)) {
            SCOPED_TRACE(what);
            const QStringList withoutFault = checked(text);
            if (asWritten.isEmpty())
                asWritten = referenceFindings(withoutFault);
            EXPECT_EQ(referenceFindings(withoutFault), asWritten);
            ++forms;
            unitFindings += withoutFault.filter(QStringLiteral("FILE MISSING]")).size();
            for (const auto& fault : faults) {
                SCOPED_TRACE(fault.what);
                EXPECT_EQ(checked(fault.edit(text)), withoutFault);
            }
        }
    }
    EXPECT_GT(forms, int(consists.size()) * 10);
    EXPECT_GT(unitFindings, forms * 10);
}

// Every real consist of the corpus, as written and in each form MSTS reads as the same
// consist whose references each stand whole on one line (all but statements spread over
// two lines), with a Comment left open at its end, which sends it to the line reading:
// its references are found as in the file as written (an LF consist fails the
// first-line test besides).
TEST_F(ConsistCheckTest, EveryRealConsistReadByLinesHasTheReferencesOfTheFileAsWritten)
{
    if (!QFileInfo(QStringLiteral(VANTOREL_CORPUS_DIR)).isDir())
        GTEST_SKIP() << "corpus not present";
    const QVector<std::pair<QString, QString>> consists = corpusConsists();
    ASSERT_FALSE(consists.isEmpty());
    int forms = 0;
    for (const auto& [path, original] : consists) {
        SCOPED_TRACE(path.toStdString());
        const QStringList asWritten = referenceFindings(checked(original));
        for (const auto& [what, text] : formsOf(original)) {
            if (QLatin1String(what) == QLatin1String("statements spread over two lines"))
                continue;
            SCOPED_TRACE(what);
            const QString byLines = text + (text.endsWith(u'\n') ? "Comment (" : "\r\nComment (");
            ASSERT_FALSE(ConsistFile::readsAsStatements(MstsStatements::read(byLines)));
            EXPECT_EQ(referenceFindings(checked(byLines)), asWritten);
            ++forms;
        }
    }
    EXPECT_GT(forms, int(consists.size()) * 5);
}

namespace {

// A consist laid out as the real ATSF 6 C40-8W.con is, for when the corpus is absent.
const char kSixEngines[] =
    "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"Six engines\"\r\n\t\tName ( \"Six engines (Y)\" )\r\n"
    "\t\tSerial ( 1 )\r\n\t\tMaxVelocity ( 32.63392 1.00000 )\r\n\t\tNextWagonUID ( 0 )\r\n\t\tDurability ( 1.00000 )\r\n"
    "\t\tEngine (\r\n\t\t\tUiD ( 114 )\r\n\t\t\tEngineData ( E837 F837 )\r\n\t\t)\r\n"
    "\t\tEngine (\r\n\t\t\tUiD ( 0 )\r\n\t\t\tEngineData ( E804 F804 )\r\n\t\t)\r\n"
    "\t\tEngine (\r\n\t\t\tFlip ( )\r\n\t\t\tUiD ( 1 )\r\n\t\t\tEngineData ( E880 F880 )\r\n\t\t)\r\n"
    "\t\tEngine (\r\n\t\t\tUiD ( 115 )\r\n\t\t\tEngineData ( E909 F909 )\r\n\t\t)\r\n"
    "\t\tEngine (\r\n\t\t\tFlip ( )\r\n\t\t\tUiD ( 116 )\r\n\t\t\tEngineData ( E914 F914 )\r\n\t\t)\r\n"
    "\t\tEngine (\r\n\t\t\tFlip ( )\r\n\t\t\tUiD ( 117 )\r\n\t\t\tEngineData ( E942 F942 )\r\n\t\t)\r\n\t)\r\n)\r\n";

// The text with lines put after the line of its second unit's reference.
QString withLinesInTheSecondBlock(const QString& text, const QStringList& lines)
{
    const qsizetype second = text.indexOf(QStringLiteral("EngineData"), text.indexOf(QStringLiteral("EngineData")) + 1);
    const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"), second);
    return text.left(lineEnd) + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")) + text.mid(lineEnd);
}

} // namespace

// A reference that is none of its block's own statements names no unit the consist
// runs, and neither does one a quoted Name mentions: inside another statement of the
// block ("Extra (" over lines, two or three statements deep, or closing on its line), or
// in a Comment or Skip over lines, in a real consist as written (read as its statements)
// and with a ")" too many in its header or its first block (read by lines). The loader
// loads the six units MSTS runs, and the check finds what it finds in the file without
// the reference: the six engines, none of them installed, and no GHOST.
TEST_F(ConsistCheckTest, AReferenceThatIsNoneOfItsBlocksOwnNamesNoUnit)
{
    QVector<std::pair<std::string, QString>> consists{{"made-up", QString::fromLatin1(kSixEngines)}};
    QFile real(QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/CONSISTS/ATSF 6 C40-8W.con"));
    if (real.open(QIODevice::ReadOnly))
        consists.append({"ATSF 6 C40-8W.con", mstsStatementText(real.readAll())});

    const QString ghost = QStringLiteral("EngineData ( GHOST GHOSTFOLDER )");
    const struct {
        const char* what;
        std::function<QString(const QString&)> edit;
    } references[] = {
        {"Extra over lines",
         [&](const QString& t) { return withLinesInTheSecondBlock(t, {"\t\t\tExtra (", "\t\t\t\t" + ghost, "\t\t\t)"}); }},
        {"a WagonData in Extra over lines",
         [](const QString& t) {
             return withLinesInTheSecondBlock(t, {"\t\t\tExtra (", "\t\t\t\tWagonData ( GHOST GHOSTFOLDER )", "\t\t\t)"});
         }},
        {"two statements deep",
         [&](const QString& t) {
             return withLinesInTheSecondBlock(
                 t, {"\t\t\tExtra (", "\t\t\t\tMore (", "\t\t\t\t\t" + ghost, "\t\t\t\t)", "\t\t\t)"});
         }},
        {"three statements deep",
         [&](const QString& t) {
             return withLinesInTheSecondBlock(t, {"\t\t\tExtra (", "\t\t\t\tMore (", "\t\t\t\t\tMost (", "\t\t\t\t\t\t" + ghost,
                                                  "\t\t\t\t\t)", "\t\t\t\t)", "\t\t\t)"});
         }},
        {"Extra closing on its line",
         [&](const QString& t) { return withLinesInTheSecondBlock(t, {"\t\t\tExtra ( " + ghost + " )"}); }},
        {"two deep closing on its line",
         [&](const QString& t) { return withLinesInTheSecondBlock(t, {"\t\t\tExtra ( More ( " + ghost + " ) )"}); }},
        {"a Comment over lines",
         [&](const QString& t) { return withLinesInTheSecondBlock(t, {"\t\t\tComment (", "\t\t\t\t" + ghost, "\t\t\t)"}); }},
        {"a Skip over lines",
         [&](const QString& t) { return withLinesInTheSecondBlock(t, {"\t\t\tSkip (", "\t\t\t\t" + ghost, "\t\t\t)"}); }},
        {"a quoted Name",
         [&](const QString& t) {
             const qsizetype name = t.indexOf(QStringLiteral("Name ( \""));
             const qsizetype end = t.indexOf(QStringLiteral("\r\n"), name);
             return t.left(name) + QStringLiteral("Name ( \"spare: ") + ghost + QStringLiteral("\" )") + t.mid(end);
         }},
    };
    const struct {
        const char* what;
        std::function<QString(const QString&)> edit;
    } faults[] = {
        {"brackets whole", [](const QString& t) { return t; }},
        {"a \")\" too many in the header",
         [](const QString& t) { return QString(t).replace(QStringLiteral("Serial ( 1 )"), QStringLiteral("Serial ( 1 ) )")); }},
        {"a \")\" too many in the first block",
         [](const QString& t) {
             const qsizetype first = t.indexOf(QStringLiteral("\r\n"), t.indexOf(QStringLiteral("EngineData"))) + 2;
             return t.left(first) + QStringLiteral("\t\t\tComment ( x ) )\r\n") + t.mid(first);
         }},
    };
    for (const auto& [which, original] : consists) {
        SCOPED_TRACE(which);
        for (const auto& fault : faults) {
            SCOPED_TRACE(fault.what);
            const QString faulty = fault.edit(original);
            ASSERT_EQ(ConsistFile::readsAsStatements(MstsStatements::read(faulty)), faulty == original);
            const QStringList withoutGhost = checked(faulty);
            ASSERT_EQ(withoutGhost.filter(QStringLiteral("[ENGINE FILE MISSING]")).size(), 6);
            for (const auto& reference : references) {
                SCOPED_TRACE(reference.what);
                const QString text = reference.edit(faulty);
                ASSERT_TRUE(text.contains(QStringLiteral("GHOST GHOSTFOLDER")));
                for (const bool full : {true, false}) {
                    QByteArray bytes = encodeMstsUnicode(text);
                    QBuffer file(&bytes);
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    const ConsistFile::ReadResult loaded =
                        ConsistFile::read(file, state.engineTable, state.wagonTable, QLocale::c(), full);
                    ASSERT_EQ(loaded.status, ConsistFile::ReadStatus::Ok);
                    EXPECT_EQ(loaded.units.size(), 6);
                    for (const UnitRecord& unit : loaded.units)
                        EXPECT_NE(unit.displayName, QStringLiteral("GHOST"));
                }
                EXPECT_EQ(checked(text), withoutGhost);
            }
        }
    }
}

// Every real consist of the corpus with a quoted Name that mentions a reference
// ("EngineData ( X Y )") and a Comment left open at its end, which sends it to the line
// reading: the Name names no unit, and the check finds what it finds without it.
TEST_F(ConsistCheckTest, AQuotedNameMentioningAReferenceNamesNoUnitOfARealConsist)
{
    if (!QFileInfo(QStringLiteral(VANTOREL_CORPUS_DIR)).isDir())
        GTEST_SKIP() << "corpus not present";
    static const QRegularExpression nameLine(QStringLiteral("[^\\r\\n]*\\bName \\([^\\r\\n]*"));
    int named = 0;
    for (const auto& [path, original] : corpusConsists()) {
        SCOPED_TRACE(path.toStdString());
        const QString byLines = original + (original.endsWith(u'\n') ? "Comment (" : "\r\nComment (");
        const QRegularExpressionMatch name = nameLine.match(byLines);
        if (!name.hasMatch())
            continue;
        ++named;
        const QString mentioning = QString(byLines).replace(name.capturedStart(), name.capturedLength(),
                                                            QStringLiteral("\t\tName ( \"spare: EngineData ( X Y )\" )"));
        EXPECT_EQ(referenceFindings(checked(mentioning)), referenceFindings(checked(byLines)));
    }
    EXPECT_GT(named, 100);
}
