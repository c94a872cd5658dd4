#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "consist/ConsistFile.h"
#include "consist/ConsistsUsingUnit.h"
#include "tests/support/IndentEdits.h"
#include "tests/support/TabbedReferences.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace ConsistsUsingUnit;

namespace {

QByteArray consistWith(const QStringList& unitLines, const QString& description = QString())
{
    QStringList lines{kMstsHeader, "", "Train (", "\tTrainCfg ( test"};
    if (!description.isEmpty())
        lines << "\t\tName ( \"" + description + "\" )";
    lines << "\t\tDurability ( 1.00000 )";
    for (const QString& line : unitLines)
        lines << "\t\tWagon (" << "\t\t\t" + line << "\t\t)";
    lines << "\t)" << ")";
    return encodeMstsUnicode(lines.join("\r\n"));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(bytes);
}

UnitRecord wagon(const QString& trainset, const QString& name, const QString& folder)
{
    UnitRecord unit;
    unit.folderPath = trainset + "/" + folder;
    unit.folderName = folder;
    unit.fileName = name + ".wag";
    unit.displayName = name;
    unit.unitType = "Freight";
    return unit;
}

// An installation whose TRAINSET holds Box1.wag in Stock and in Spare (Stock's first in
// the catalogue) and in Passed, whose copy the catalogue passed over; Empty holds no
// Box1. Consists are written into its CONSISTS folder.
class ConsistsUsingUnitTest : public ::testing::Test {
protected:
    ConsistsUsingUnitTest() : m_oldData(qgetenv("XDG_DATA_HOME"))
    {
        QDir(dir.path()).mkpath("CONSISTS");
        QDir(dir.path()).mkpath("trash");
        QDir(dir.path()).mkpath("elsewhere");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/trash"));
        consists = dir.path() + "/CONSISTS";
        trainset = dir.path() + "/TRAINSET";
        for (const char* folder : {"Stock", "Spare", "Passed"})
            addFile(folder, "Box1.wag");
        QDir(trainset).mkpath("Empty");
        catalogue.add(wagon(trainset, "Box1", "Stock"));
        catalogue.add(wagon(trainset, "Box1", "Spare"));
        MstsPath::clearCache();
    }
    ~ConsistsUsingUnitTest() override
    {
        MstsPath::clearCache();
        if (m_oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
    }
    QString path(const QString& name) const { return consists + "/" + name; }
    void write(const QString& name, const QStringList& unitLines, const QString& description = QString())
    {
        writeBytes(path(name), consistWith(unitLines, description));
    }
    void addFile(const QString& folder, const QString& file)
    {
        QDir(trainset).mkpath(folder);
        writeBytes(trainset + "/" + folder + "/" + file, "unit");
    }
    // A wagon looked for on this installation, against the fixture's catalogue unless
    // another table is given.
    UnitToFind wagonToFind(const QString& file, const QString& folder, const UnitTable* table = nullptr,
                           bool deleted = false) const
    {
        return UnitToFind{false, file, folder, table ? table : &catalogue, trainset, deleted};
    }
    UnitToFind box1In(const QString& folder) const { return wagonToFind("Box1.wag", folder); }

    QTemporaryDir dir;
    QString consists;
    QString trainset;
    UnitTable catalogue{kWagonTableLimit};
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldData;
};

// Each consist below names (or fails to name) a unit; the counts say how often the full
// and the light search list it, and checked whether those entries come up checked.
struct Case {
    const char* file;
    QStringList lines;
    int full;
    int light;
    bool checked = true;
};

// What the search lists for the cases: each file as often as it counts, sorted as the
// window sorts them.
QVector<Entry> expectedEntries(const QList<Case>& cases, Edition edition)
{
    QVector<Entry> expected;
    for (const Case& c : cases) {
        for (int i = 0; i < (edition == Edition::Full ? c.full : c.light); ++i)
            expected << Entry{c.file, c.checked};
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return expected;
}

QStringList namesOf(const QVector<Entry>& entries)
{
    QStringList names;
    for (const Entry& entry : entries)
        names << entry.name;
    return names;
}

const char* editionName(Edition edition)
{
    return edition == Edition::Full ? "full" : "light";
}

// Box1 of Stock, looked for with Stock, Spare and Passed all holding a Box1.wag.
TEST_F(ConsistsUsingUnitTest, ListsTheConsistsWhoseUnitLinesLoadTheUnit)
{
    const QList<Case> cases = {
        {"bare.con", {"WagonData ( Box1 Stock )"}, 1, 1},
        {"Quoted name.con", {"WagonData ( \"Box1\" Stock )"}, 1, 1},
        {"quoted folder.con", {"WagonData ( Box1 \"Stock\" )"}, 1, 1},
        {"both quoted.con", {"WagonData ( \"Box1\" \"Stock\" )"}, 1, 1},
        {"lower case.con", {"WagonData ( box1 stock )"}, 1, 1},
        // The full program lists a consist once per spelling, the light one once.
        {"Twice.con", {"WagonData ( Box1 Stock )", "WagonData ( \"Box1\" \"Stock\" )", "WagonData ( Box1 Stock )"}, 2, 1},
        {"all four.con",
         {"WagonData ( Box1 Stock )", "WagonData ( \"Box1\" Stock )", "WagonData ( Box1 \"Stock\" )",
          "WagonData ( \"Box1\" \"Stock\" )"},
         4, 1},
        {"two blanks.con", {"WagonData ( Box1  Stock )"}, 1, 1},
        {"upper EXT.CON", {"WagonData ( Box1 Stock )"}, 1, 1},
        // Lines that load another unit, or none.
        {"longer name.con", {"WagonData ( BigBox1 Stock )"}, 0, 0},
        {"other copy.con", {"WagonData ( Box1 Spare )"}, 0, 0},
        {"passed over.con", {"WagonData ( \"Box1\" \"Passed\" )"}, 0, 0},
        {"other unit.con", {"WagonData ( Box2 Stock )"}, 0, 0},
        {"engine line.con", {"EngineData ( Box1 Stock )"}, 0, 0},
        {"not a consist.txt", {"WagonData ( Box1 Stock )"}, 0, 0},
        // Not a unit line: a reference that another line merely mentions.
        {"mentioned.con", {"Comment ( WagonData ( Box1 Stock ) )", "WagonData ( Box2 Stock )"}, 0, 0},
        // Through the file name alone (no such file in the folder named, or no folder):
        // listed, not checked.
        {"gone.con", {"WagonData ( Box1 Gone )"}, 1, 1, false},
        {"empty folder.con", {"WagonData ( Box1 \"Empty\" )"}, 1, 1, false},
        {"no folder.con", {"WagonData ( BOX1 )"}, 1, 1, false},
        {"named and gone.con", {"WagonData ( Box1 Gone )", "WagonData ( Box1 Stock )"}, 1, 1},
    };
    for (const Case& c : cases)
        write(c.file, c.lines);
    write("in the name.con", {"WagonData ( Box2 Stock )"}, "spare: WagonData ( Box1 Stock )");
    // 8-bit text fails the full loader's first-line test; the light loader reads it.
    writeBytes(path("eight bit.con"), "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\t\tDurability ( 1 )\r\n"
                                      "\t\tWagon (\r\n\t\t\tWagonData ( Box1 Stock )\r\n\t\t)\r\n");
    // UTF-16 in the other byte order passes that test and both loaders read it.
    {
        const QByteArray little = consistWith({"WagonData ( Box1 Stock )"});
        QByteArray big;
        for (qsizetype i = 0; i + 1 < little.size(); i += 2)
            big.append(little[i + 1]).append(little[i]);
        writeBytes(path("big endian.con"), big);
    }

    QList<Case> expected = cases;
    expected << Case{"eight bit.con", {}, 0, 1} << Case{"big endian.con", {}, 1, 1};
    for (const Edition edition : {Edition::Full, Edition::Light})
        EXPECT_EQ(findConsists(consists, box1In("Stock"), edition), expectedEntries(expected, edition))
            << editionName(edition);

    // Spare's copy is loaded only where Spare is named.
    const QVector<Entry> spare{{"other copy.con", true}};
    for (const Edition edition : {Edition::Full, Edition::Light})
        EXPECT_EQ(findConsists(consists, box1In("Spare"), edition), spare) << editionName(edition);
}

// A consist read line by line (its brackets do not balance) names the units of its
// lines whatever its header holds: a header value the loader stops at is no reason to
// hide that the consist uses the unit.
TEST_F(ConsistsUsingUnitTest, AConsistReadByLinesIsListedWhateverItsHeaderHolds)
{
    for (const char* header : {"\t\tMaxVelocity ( 40", "\t\tSerial ( 2", "\t\tName ( two words )"}) {
        SCOPED_TRACE(header);
        const QStringList lines{kMstsHeader, "", "Train (", "\tTrainCfg ( test", header, "\t\tDurability ( 1.00000 )",
                                "\t\tComment ( x ) ) )", "\t\tWagon (", "\t\t\tWagonData ( Box1 Stock )", "\t\t)",
                                "\t)", ")"};
        const QString text = lines.join("\r\n");
        ASSERT_FALSE(ConsistFile::readsAsStatements(MstsStatements::read(text)));
        writeBytes(path("header.con"), encodeMstsUnicode(text));
        const QVector<Entry> listed{{"header.con", true}};
        for (const Edition edition : {Edition::Full, Edition::Light})
            EXPECT_EQ(findConsists(consists, box1In("Stock"), edition), listed) << editionName(edition);
    }
}

// A block the loader stops on hides none of the blocks after it: MSTS runs them, so a
// Del of a unit's folder must still warn of the consist. A consist read by lines (a ")"
// too many in its header) whose first wagon block holds "UiD ( 5)" (no blank before its
// ")") or a reference line the loader cannot read, and one read as its statements whose
// first block holds a keyword without its brackets: each is listed for the unit of its
// first or a later block, in both editions, though the loader refuses it.
TEST_F(ConsistsUsingUnitTest, ABlockTheLoaderStopsOnHidesNoneOfTheBlocksAfterIt)
{
    const auto consist = [](bool byLines, const QStringList& firstBlock, const QString& later) {
        QStringList lines{kMstsHeader, "", "Train (", "\tTrainCfg ( test",
                          byLines ? "\t\tSerial ( 1 ) )" : "\t\tSerial ( 1 )", "\t\tDurability ( 1.00000 )", "\t\tWagon ("};
        for (const QString& line : firstBlock)
            lines << "\t\t\t" + line;
        lines << "\t\t)" << "\t\tWagon (" << "\t\t\t" + later << "\t\t)" << "\t\tWagon (" << "\t\t\tWagonData ( Box2 Stock )"
              << "\t\t)" << "\t)" << ")";
        return lines.join("\r\n");
    };
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"UiD ( 5) in the unit's block", consist(true, {"UiD ( 5)", "WagonData ( Box1 Stock )"}, "WagonData ( Box2 Stock )")},
        {"UiD ( 5) in the block before", consist(true, {"UiD ( 5)", "WagonData ( Box2 Stock )"}, "WagonData ( Box1 Stock )")},
        {"a reference line the loader cannot read",
         consist(true, {"UiD ( 1 )", "WagonData (broken)"}, "WagonData ( Box1 Stock )")},
        {"a keyword without its brackets", consist(false, {"UiD ( 1 )", "WagonData Box2 Stock"}, "WagonData ( Box1 Stock )")},
    };
    const UnitTable none(kWagonTableLimit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = encodeMstsUnicode(c.text);
        ASSERT_EQ(ConsistFile::readsAsStatements(MstsStatements::read(c.text)), !c.text.contains("Serial ( 1 ) )"));
        QBuffer file(&bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ConsistFile::read(file, none, catalogue, QLocale::c()).status, ConsistFile::ReadStatus::ContentError);
        writeBytes(path("stops.con"), bytes);
        const QVector<Entry> listed{{"stops.con", true}};
        for (const Edition edition : {Edition::Full, Edition::Light})
            EXPECT_EQ(findConsists(consists, box1In("Stock"), edition), listed) << editionName(edition);
    }
}

// A consist whose indentation an editor changed (blanks for tabs, mixes, none) names
// its units as before: both editions find it, as their loaders load the unit.
TEST_F(ConsistsUsingUnitTest, UnitLinesOfAnyIndentationAreFound)
{
    const QString text = decodeUtf16Le(consistWith({"WagonData ( Box1 Stock )"}).mid(2));
    QStringList names;
    for (const IndentEdit& edit : kIndentEdits) {
        names << QString::fromLatin1(edit.what) + ".con";
        writeBytes(path(names.last()), encodeMstsUnicode(reindented(text, edit)));
    }
    names.sort(Qt::CaseInsensitive);
    for (const Edition edition : {Edition::Full, Edition::Light})
        EXPECT_EQ(namesOf(findConsists(consists, box1In("Stock"), edition)), names) << editionName(edition);
}

// Two folders whose names differ only in letter case, both holding Box2.wag: a line
// loads the folder the path resolver picks, the one spelled as the line spells it first.
TEST_F(ConsistsUsingUnitTest, AFolderInAnotherLetterCaseIsTheOneTheResolverPicks)
{
    addFile("Twin", "Box2.wag");
    addFile("twin", "Box2.wag");
    addFile("Lone", "Box3.wag");
    QDir(trainset).mkpath("lone"); // holds no Box3
    for (const char* folder : {"Twin", "twin"})
        catalogue.add(wagon(trainset, "Box2", folder));
    catalogue.add(wagon(trainset, "Box3", "Lone"));
    MstsPath::clearCache();
    write("Twin.con", {"WagonData ( Box2 Twin )"});
    write("twin small.con", {"WagonData ( Box2 twin )"});
    write("TWIN capitals.con", {"WagonData ( Box2 \"TWIN\" )"});
    write("lone.con", {"WagonData ( Box3 lone )"});

    const struct {
        const char* name;
        const char* folder;
        QStringList expected;
    } units[] = {
        {"Box2.wag", "Twin", {"TWIN capitals.con", "Twin.con"}},
        {"Box2.wag", "twin", {"twin small.con"}},
        {"Box3.wag", "Lone", {"lone.con"}},
    };
    for (const auto& u : units) {
        for (const Edition edition : {Edition::Full, Edition::Light}) {
            const QVector<Entry> found = findConsists(consists, wagonToFind(u.name, u.folder), edition);
            EXPECT_EQ(namesOf(found), u.expected) << u.folder << " " << editionName(edition);
            for (const Entry& entry : found)
                EXPECT_TRUE(entry.checked) << qPrintable(entry.name);
        }
    }
}

// After a Del the unit's folder and its catalogue entry are gone: the consists naming
// the folder used it; those that reached it through the file name alone did only when
// no unit of that name is left to take its place.
TEST_F(ConsistsUsingUnitTest, AfterADeletionTheConsistsThatLoadedTheUnitAreListed)
{
    addFile("Twin", "Box2.wag");
    addFile("twin", "Box2.wag");
    addFile("Solo", "Box4.wag");
    catalogue.add(wagon(trainset, "Box2", "twin"));
    write("bare.con", {"WagonData ( Box1 Stock )"});
    write("quoted.con", {"WagonData ( \"Box1\" \"stock\" )"});
    write("gone.con", {"WagonData ( Box1 Gone )"});
    write("Twin.con", {"WagonData ( Box2 Twin )"});
    write("TWIN capitals.con", {"WagonData ( Box2 TWIN )"});
    write("twin small.con", {"WagonData ( Box2 twin )"});
    write("solo.con", {"WagonData ( Box4 Solo )"});
    write("solo gone.con", {"WagonData ( Box4 Gone )"});

    // Box1 of Stock deleted: Spare's copy now takes the file-name references.
    ASSERT_TRUE(QDir(trainset + "/Stock").removeRecursively());
    UnitTable left(kWagonTableLimit);
    left.add(wagon(trainset, "Box1", "Spare"));
    left.add(wagon(trainset, "Box2", "twin"));
    MstsPath::clearCache();
    for (const Edition edition : {Edition::Full, Edition::Light}) {
        EXPECT_EQ(findConsists(consists, wagonToFind("Box1.wag", "Stock", &left, true), edition),
                  (QVector<Entry>{{"bare.con", true}, {"quoted.con", true}}))
            << editionName(edition);
    }

    // Twin deleted: TWIN found it before twin, which it finds now.
    ASSERT_TRUE(QDir(trainset + "/Twin").removeRecursively());
    MstsPath::clearCache();
    EXPECT_EQ(namesOf(findConsists(consists, wagonToFind("Box2.wag", "Twin", &left, true),
                                   Edition::Full)),
              (QStringList{"TWIN capitals.con", "Twin.con"}));

    // The only Box4 deleted: the reference through its name alone loads nothing now.
    ASSERT_TRUE(QDir(trainset + "/Solo").removeRecursively());
    MstsPath::clearCache();
    for (const Edition edition : {Edition::Full, Edition::Light}) {
        EXPECT_EQ(findConsists(consists, wagonToFind("Box4.wag", "Solo", &left, true), edition),
                  (QVector<Entry>{{"solo gone.con", false}, {"solo.con", true}}))
            << editionName(edition);
    }
}

TEST_F(ConsistsUsingUnitTest, TabsOrBlanksBetweenNameAndFolderAreOneSpelling)
{
    // One consist per reference; each unit is listed by its own consist alone, in both
    // programs.
    int n = 0;
    for (const TabbedReference& c : kTabbedReferences) {
        write(QStringLiteral("c%1.con").arg(++n), {tabbedReferenceLine(QString(), c)});
        const QString name = QString::fromUtf16(c.name);
        const QString folder = QString::fromUtf16(c.folder);
        addFile(folder, name + ".wag");
        catalogue.add(wagon(trainset, name, folder));
    }
    MstsPath::clearCache();
    n = 0;
    for (const TabbedReference& c : kTabbedReferences) {
        const QString file = QStringLiteral("c%1.con").arg(++n);
        const QString unit = QString::fromUtf16(c.name) + QStringLiteral(".wag");
        const QString folder = QString::fromUtf16(c.folder);
        const std::string what = QString::fromUtf16(c.inBrackets).toStdString();
        for (const Edition edition : {Edition::Full, Edition::Light})
            EXPECT_EQ(namesOf(findConsists(consists, wagonToFind(unit, folder), edition)), QStringList{file}) << what;
    }
    // Blanks, tabs and line ends part the two, as MSTS reads them; anything else does not.
    addFile("Stock", "Box9.wag");
    catalogue.add(wagon(trainset, "Box9", "Stock"));
    MstsPath::clearCache();
    write("broken.con", {"WagonData ( Box9-\tStock )", "WagonData ( Box9Stock )", "WagonData ( Box9,Stock )"});
    EXPECT_TRUE(namesOf(findConsists(consists, wagonToFind("Box9.wag", "Stock"), Edition::Full)).isEmpty());
    write("spread.con", {"WagonData ( Box9\r\nStock )"});
    for (const Edition edition : {Edition::Full, Edition::Light})
        EXPECT_EQ(namesOf(findConsists(consists, wagonToFind("Box9.wag", "Stock"), edition)), QStringList{"spread.con"});
}

TEST_F(ConsistsUsingUnitTest, NoUnitOrNoFolderFindsNothing)
{
    // Every consist here holds " STOCK": a unit without a name must not match them all.
    write("a.con", {"WagonData ( Box1 Stock )", "WagonData ( \"\" Stock )"});
    const auto find = [this](const QString& consistsFolder, const QString& file, const QString& folder,
                             const UnitTable* table) {
        return findConsists(consistsFolder, UnitToFind{false, file, folder, table, trainset, false}, Edition::Full);
    };
    EXPECT_TRUE(find(consists, ".wag", "Stock", &catalogue).isEmpty());
    EXPECT_TRUE(find(consists, "", "Stock", &catalogue).isEmpty());
    EXPECT_TRUE(find(consists, "Box1.wag", "", &catalogue).isEmpty());
    EXPECT_TRUE(find(consists, "Box1.wag", "Stock", nullptr).isEmpty());
    EXPECT_TRUE(find(dir.path() + "/missing", "Box1.wag", "Stock", &catalogue).isEmpty());
    EXPECT_TRUE(find("", "Box1.wag", "Stock", &catalogue).isEmpty());
    EXPECT_EQ(namesOf(find(consists, "Box1.wag", "Stock", &catalogue)), QStringList{"a.con"});
}

TEST_F(ConsistsUsingUnitTest, ReadsOnlyRegularFilesOfTheFolderItself)
{
    write("plain.con", {"WagonData ( Box1 Stock )"});
    // A link to a consist of the same folder is read; one leading out of it is not.
    ASSERT_TRUE(QFile::link(path("plain.con"), path("link inside.con")));
    writeBytes(dir.path() + "/elsewhere/secret.con", consistWith({"WagonData ( Box1 Stock )"}));
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere/secret.con", path("link outside.con")));
    // A pipe would block a plain read for ever; a folder is no file.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.con")).constData(), 0600), 0);
    QDir(consists).mkpath("folder.con");

    EXPECT_EQ(namesOf(findConsists(consists, box1In("Stock"), Edition::Full)),
              (QStringList{"link inside.con", "plain.con"}));
}

TEST_F(ConsistsUsingUnitTest, EntriesNameOnlyFilesDirectlyInTheFolder)
{
    struct PathCase {
        const char* entry;
        bool accepted;
    };
    const QList<PathCase> cases = {
        {"a.con", true}, {"with blank.con", true}, {"", false}, {"..", false}, {".", false},
        {"../a.con", false}, {"sub/a.con", false}, {"sub\\a.con", false}, {"a\n.con", false},
    };
    for (const PathCase& c : cases) {
        const QString result = consistPathOf(consists, c.entry);
        if (c.accepted)
            EXPECT_EQ(result, path(c.entry)) << c.entry;
        else
            EXPECT_TRUE(result.isEmpty()) << c.entry;
    }
}

TEST_F(ConsistsUsingUnitTest, DeleteAsksOnceListingEachConsistThenRecyclesOnYesOnly)
{
    write("a.con", {});
    write("b.con", {});
    write("kept.con", {});
    const QStringList checked{"a.con", "b.con", "b.con"};

    answers.script.queue(Answer::No);
    EXPECT_FALSE(deleteConsists(consists, checked, "Sure?"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, "Sure?\n\na.con\nb.con");
    EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(QFileInfo::exists(path("a.con")) && QFileInfo::exists(path("b.con")));

    answers.script.queue(Answer::Yes);
    EXPECT_TRUE(deleteConsists(consists, checked, "Sure?"));
    // One question for the whole list: recycling asks nothing more.
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(path("a.con")));
    EXPECT_FALSE(QFileInfo::exists(path("b.con")));
    EXPECT_TRUE(QFileInfo::exists(path("kept.con")));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/trash/Trash/files/a.con"));

    // Nothing checked: nothing to ask, nothing deleted.
    EXPECT_TRUE(deleteConsists(consists, {}, "Sure?"));
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_EQ(answers.script.unscripted, 0);
}

TEST_F(ConsistsUsingUnitTest, LongListsInTheQuestionEndWithTheCountOfTheRest)
{
    QStringList names;
    for (int i = 1; i <= 30; ++i)
        names << QString("c%1.con").arg(i);
    const QStringList lines = deleteQuestion("Sure?", names).split('\n');
    ASSERT_EQ(lines.size(), 2 + 25 + 1);
    EXPECT_EQ(lines[2], "c1.con");
    EXPECT_EQ(lines[26], "c25.con");
    EXPECT_EQ(lines.last(), "... and 5 more");
}

} // namespace

namespace {

QVector<ConsistFile::UnitLine> everyUnitLineOf(const QString& text, bool full)
{
    QByteArray bytes = encodeMstsUnicode(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ConsistFile::everyUnitLine(buffer, full);
}

QStringList referencesOf(const QVector<ConsistFile::UnitLine>& lines)
{
    QStringList references;
    for (const ConsistFile::UnitLine& line : lines)
        references << QString::number(line.engine) + '|' + line.name + '|' + line.folder;
    return references;
}

} // namespace

// Every real consist of the corpus read by lines (a Comment left open at its end) with
// its first UiD written "UiD ( N)", which the loader stops on: the search still finds
// the references of all its blocks, as in the file without that UiD, in both editions.
TEST(ConsistsUsingUnitCorpus, AUidTheLoaderStopsOnHidesNoReferenceOfARealConsist)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QFileInfo(corpus).isDir())
        GTEST_SKIP() << "no corpus";
    QDirIterator it(corpus, {"*.con"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int withUid = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QString original = mstsStatementText(source.readAll());
        const QString byLines = original + (original.endsWith(u'\n') ? "Comment (" : "\r\nComment (");
        static const QRegularExpression uid(QStringLiteral("UiD \\( ([^ )]+) \\)"));
        const QRegularExpressionMatch first = uid.match(byLines);
        if (!first.hasMatch())
            continue;
        ++withUid;
        const QString tight = QString(byLines).replace(first.capturedStart(), first.capturedLength(),
                                                       QStringLiteral("UiD ( ") + first.captured(1) + u')');
        ASSERT_FALSE(ConsistFile::readsAsStatements(MstsStatements::read(tight)));
        for (const bool full : {true, false}) {
            const QStringList asWritten = referencesOf(everyUnitLineOf(original, full));
            EXPECT_FALSE(asWritten.isEmpty());
            EXPECT_EQ(referencesOf(everyUnitLineOf(byLines, full)), asWritten);
            EXPECT_EQ(referencesOf(everyUnitLineOf(tight, full)), asWritten);
        }
    }
    EXPECT_GT(withUid, 100);
}
