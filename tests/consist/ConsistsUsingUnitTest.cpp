#include "common/MstsText.h"
#include "common/Questions.h"
#include "consist/ConsistsUsingUnit.h"
#include "tests/support/TabbedReferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace ConsistsUsingUnit;

namespace {

QByteArray consistWith(const QStringList& unitLines)
{
    QStringList lines{kMstsHeader, "", "Train (", "\tTrainCfg ( test"};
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

class ConsistsUsingUnitTest : public ::testing::Test {
protected:
    ConsistsUsingUnitTest() : m_oldData(qgetenv("XDG_DATA_HOME"))
    {
        QDir(dir.path()).mkpath("CONSISTS");
        QDir(dir.path()).mkpath("trash");
        QDir(dir.path()).mkpath("elsewhere");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/trash"));
        consists = dir.path() + "/CONSISTS";
    }
    ~ConsistsUsingUnitTest() override
    {
        if (m_oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
    }
    QString path(const QString& name) const { return consists + "/" + name; }
    void write(const QString& name, const QStringList& unitLines)
    {
        writeBytes(path(name), consistWith(unitLines));
    }

    QTemporaryDir dir;
    QString consists;
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldData;
};

// Each consist below names (or fails to name) the wagon Box1.wag of folder Stock; the
// two counts say how often the full and the light search list it.
struct Case {
    const char* file;
    QStringList lines;
    int full;
    int light;
};

// What the search lists for the cases: each file as often as it counts, sorted as the
// window sorts them.
QStringList expectedEntries(const QList<Case>& cases, Forms forms)
{
    QStringList expected;
    for (const Case& c : cases) {
        for (int i = 0; i < (forms == Forms::All ? c.full : c.light); ++i)
            expected << c.file;
    }
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return expected;
}

TEST_F(ConsistsUsingUnitTest, ListsOneEntryPerSpellingFoundSortedWithoutCase)
{
    const QList<Case> cases = {
        {"bare.con", {"WagonData ( Box1 Stock )"}, 1, 1},
        {"Quoted name.con", {"WagonData ( \"Box1\" Stock )"}, 1, 0},
        {"quoted folder.con", {"WagonData ( Box1 \"Stock\" )"}, 1, 0},
        {"both quoted.con", {"WagonData ( \"Box1\" \"Stock\" )"}, 1, 0},
        {"lower case.con", {"wagondata ( box1 stock )"}, 1, 1},
        {"Twice.con", {"WagonData ( Box1 Stock )", "WagonData ( \"Box1\" \"Stock\" )"}, 2, 1},
        {"all four.con",
         {"WagonData ( Box1 Stock )", "WagonData ( \"Box1\" Stock )", "WagonData ( Box1 \"Stock\" )",
          "WagonData ( \"Box1\" \"Stock\" )"},
         4, 1},
        // The stem is a plain text search: the end of a longer name counts.
        {"longer name.con", {"WagonData ( BigBox1 Stock )"}, 1, 1},
        {"other folder.con", {"WagonData ( Box1 Other )"}, 0, 0},
        {"two blanks.con", {"WagonData ( Box1  Stock )"}, 1, 1},
        {"other unit.con", {"WagonData ( Box2 Stock )"}, 0, 0},
        {"upper EXT.CON", {"WagonData ( Box1 Stock )"}, 1, 1},
        {"not a consist.txt", {"WagonData ( Box1 Stock )"}, 0, 0},
    };
    for (const Case& c : cases)
        write(c.file, c.lines);
    // 8-bit text is no MSTS Unicode: it decodes to other characters.
    writeBytes(path("eight bit.con"), "SIMISA@@@@@@@@@@JINX0D0t______\r\nWagonData ( Box1 Stock )\r\n");

    for (const Forms forms : {Forms::All, Forms::BareOnly}) {
        EXPECT_EQ(findConsists(consists, "Box1.wag", "Stock", forms), expectedEntries(cases, forms))
            << (forms == Forms::All ? "full" : "light");
    }
}

TEST_F(ConsistsUsingUnitTest, TabsOrBlanksBetweenNameAndFolderAreOneSpelling)
{
    // One consist per reference; each unit is listed by its own consist alone, and by
    // the light program only where neither value is quoted.
    int n = 0;
    for (const TabbedReference& c : kTabbedReferences)
        write(QStringLiteral("c%1.con").arg(++n), {tabbedReferenceLine(QString(), c)});
    n = 0;
    for (const TabbedReference& c : kTabbedReferences) {
        const QString file = QStringLiteral("c%1.con").arg(++n);
        const QString unit = QString::fromUtf16(c.name) + QStringLiteral(".wag");
        const QString folder = QString::fromUtf16(c.folder);
        const bool bare = !QString::fromUtf16(c.inBrackets).contains(u'"');
        const std::string what = QString::fromUtf16(c.inBrackets).toStdString();
        EXPECT_EQ(findConsists(consists, unit, folder, Forms::All), QStringList{file}) << what;
        EXPECT_EQ(findConsists(consists, unit, folder, Forms::BareOnly), bare ? QStringList{file} : QStringList())
            << what;
    }
    // Only blanks and tabs part the two: a line end, or anything else, does not.
    write("broken.con", {"WagonData ( Box9\r\nStock )", "WagonData ( Box9\t-Stock )", "WagonData ( Box9Stock )"});
    EXPECT_TRUE(findConsists(consists, "Box9.wag", "Stock", Forms::All).isEmpty());
}

// Box1.wag stands in Stock and in Spare, Stock's first. A consist loads Stock's through
// a reference naming a folder that holds no Box1 (or no folder): such consists use it,
// in both programs; Spare's is never loaded so.
TEST_F(ConsistsUsingUnitTest, TheFirstUnitOfANameIsUsedThroughFoldersHoldingNoneOfIt)
{
    const QList<Case> cases = {
        {"named.con", {"WagonData ( Box1 Stock )"}, 1, 1},
        {"other copy.con", {"WagonData ( Box1 Spare )"}, 0, 0},
        {"other copy lower.con", {"WagonData ( box1 \"spare\" )"}, 0, 0},
        {"gone.con", {"WagonData ( Box1 Gone )"}, 1, 1},
        {"gone quoted.con", {"WagonData ( \"Box1\" \"Gone Away\" )"}, 1, 1},
        {"no folder.con", {"WagonData ( BOX1 )"}, 1, 1},
        {"named and gone.con", {"WagonData ( Box1 Stock )", "WagonData ( Box1 Gone )"}, 2, 2},
        {"engine line.con", {"EngineData ( Box1 Gone )"}, 0, 0},
        {"other unit.con", {"WagonData ( Box2 Gone )"}, 0, 0},
    };
    for (const Case& c : cases)
        write(c.file, c.lines);
    const UnitToFind first{false, "Box1.wag", "Stock", {"Stock", "Spare"}};
    const UnitToFind second{false, "Box1.wag", "Spare", {}};
    for (const Forms forms : {Forms::All, Forms::BareOnly}) {
        EXPECT_EQ(findConsists(consists, first, forms), expectedEntries(cases, forms))
            << (forms == Forms::All ? "full" : "light");
        const QStringList secondExpected = forms == Forms::All
            ? QStringList{"other copy lower.con", "other copy.con"}
            : QStringList{"other copy.con"};
        EXPECT_EQ(findConsists(consists, second, forms), secondExpected)
            << (forms == Forms::All ? "full" : "light");
    }
}

TEST_F(ConsistsUsingUnitTest, NoUnitOrNoFolderFindsNothing)
{
    // Every consist here holds " STOCK": a unit without a name must not match them all.
    write("a.con", {"WagonData ( Box1 Stock )", "WagonData ( \"\" Stock )"});
    EXPECT_TRUE(referenceForms(".wag", "Stock", Forms::All).isEmpty());
    EXPECT_TRUE(findConsists(consists, ".wag", "Stock", Forms::All).isEmpty());
    EXPECT_TRUE(findConsists(consists, "", "Stock", Forms::All).isEmpty());
    EXPECT_TRUE(findConsists(consists, "Box1.wag", "", Forms::All).isEmpty());
    EXPECT_TRUE(findConsists(dir.path() + "/missing", "Box1.wag", "Stock", Forms::All).isEmpty());
    EXPECT_TRUE(findConsists("", "Box1.wag", "Stock", Forms::All).isEmpty());
    EXPECT_EQ(findConsists(consists, "Box1.wag", "Stock", Forms::All), QStringList{"a.con"});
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

    EXPECT_EQ(findConsists(consists, "Box1.wag", "Stock", Forms::All),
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
