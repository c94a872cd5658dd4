#include "unitfiles/UnitParameterEditor.h"

#include "catalogue/UnitFileRules.h"
#include "catalogue/UnitLists.h"
#include "catalogue/UnitScan.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/UnitRecord.h"
#include "tester/FileTester.h"
#include "tester/TestObserver.h"
#include "tests/support/MstsTextFormNames.h"
#include "unitfiles/UnicodeFiles.h"
#include "BracketBalance.h"
#include "ReadOnlyFolder.h"
#include "UnitTextShapes.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "ScopedEnvironment.h"
#include "TypedNameRefusal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString H = QString::fromLatin1(kMstsHeader);

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UnitParameterEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MstsPath::clearCache();
    }

    // A unit file in its own folder and a table entry for it.
    int addUnit(UnitTable& table, const QString& folderName, const QString& fileName, const QString& text,
                UnitRecord unit = {})
    {
        const QString folder = dir.filePath(folderName);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile f(folder + '/' + fileName);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeMstsUnicode(text));
        unit.folderPath = QDir::toNativeSeparators(folder);
        unit.folderName = folderName;
        unit.fileName = fileName;
        EXPECT_TRUE(table.add(unit));
        return table.count() - 1;
    }

    static UnitRecord engine(const QString& name, const QString& power, const QString& front = "A",
                             const QString& rear = "A")
    {
        UnitRecord u;
        u.displayName = name;
        u.maxPower = power;
        u.frontCoupler = front;
        u.rearCoupler = rear;
        u.unitType = QStringLiteral("Diesel");
        return u;
    }

    static QString engineText(const QString& name, const QString& power)
    {
        return H + QStringLiteral("\r\nWagon ( x\r\n\tCoupling (\r\n\t\tType ( Automatic )\r\n\t)\r\n\tCoupling (\r\n"
                                  "\t\tType ( Automatic )\r\n\t)\r\n)\r\nEngine ( x\r\n\tMaxPower ( ") +
               power + QStringLiteral(" )\r\n\tName ( \"") + name + QStringLiteral("\" )\r\n)\r\n");
    }

    void checkEscapedNameLayouts(UnitKind kind, const QString& text, const QString& fileName);

    QTemporaryDir dir;
    int m_run = 0;
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
    ScopedScriptedQuestions questions;
};

} // namespace

TEST_F(UnitParameterEditorTest, LoadShowsPowerAndUnitAndNeverCarriesAUnitOver)
{
    struct Case {
        QString stored;
        QString box;
        QString unit;
    };
    const QList<Case> cases = {
        {"1491kW", "1491", "kW"},
        {"2000hp", "2000", "Hp"},
        {"750", "750", ""}, // follows a kW engine: still no unit
        {"1000kW 1341hp", "1000   1341", "Hp"},
        {" 1.5 KW ", "1.5", "kW"},
    };
    UnitParameterEditor editor(UnitKind::Engine, engines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const int index = addUnit(engines, "f" + QString::number(engines.count()), "e.eng", engineText("x", "1kW"),
                                  engine("Name", c.stored));
        ASSERT_TRUE(editor.load(unitListLine(engines.at(index), true), 3, index));
        EXPECT_EQ(editor.valueBox, c.box);
        EXPECT_EQ(editor.powerUnit, c.unit);
        EXPECT_EQ(editor.unitIndex, index);
        EXPECT_EQ(editor.lineIndex, 3);
    }
}

TEST_F(UnitParameterEditorTest, LoadFindsTheLinesOwnUnitAndShowsCouplerWords)
{
    // Two units share a file name: the line's own table index tells which one it is.
    addUnit(engines, "a", "same.eng", engineText("A", "1kW"), engine("A", "1kW", "B", "C"));
    const int second = addUnit(engines, "b", "same.eng", engineText("B", "1kW"), engine("B", "1kW", "?", "x"));
    UnitParameterEditor editor(UnitKind::Engine, engines);
    ASSERT_TRUE(editor.load(unitListLine(engines.at(second), true), 0, second));
    EXPECT_EQ(editor.unitIndex, second);
    EXPECT_EQ(editor.nameBox, QStringLiteral("B"));
    EXPECT_EQ(editor.frontBox, QStringLiteral("Automatic"));
    EXPECT_EQ(editor.frontCode, QStringLiteral("?"));
    EXPECT_EQ(editor.rearBox, QStringLiteral("Automatic"));
    EXPECT_EQ(editor.unitFilePath(), QDir::toNativeSeparators(dir.filePath("b/same.eng")));

    // The line's item names the first entry when its own has moved.
    ASSERT_TRUE(editor.load(unitListLine(engines.at(0), true), 0,
                            tableIndexOfUnit(engines, {UnitKind::Engine, 7, QStringLiteral("same.eng")})));
    EXPECT_EQ(editor.unitIndex, 0);
    EXPECT_EQ(editor.frontBox, QStringLiteral("Bar"));
    EXPECT_EQ(editor.rearBox, QStringLiteral("Chain"));
    EXPECT_TRUE(questions.script.asked.isEmpty());

    // The file name is compared exactly: another letter case is not this unit.
    EXPECT_FALSE(editor.load(QStringLiteral("X [AA] 1kW        ^SAME.eng"), 0,
                             tableIndexOfUnit(engines, {UnitKind::Engine, -1, QStringLiteral("SAME.eng")})));
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text, QStringLiteral("This engine could not be found"));
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_EQ(questions.script.asked[0].title, programTitle());

    UnitParameterEditor wagonEditor(UnitKind::Wagon, wagons);
    EXPECT_FALSE(wagonEditor.load(QStringLiteral("X [AA] Freight        ^none.wag"), 0, -1));
    EXPECT_EQ(questions.script.asked.last().text, QStringLiteral("This wagon could not be found"));
}

TEST_F(UnitParameterEditorTest, MassShowsInTheUsersFormatWithAPoint)
{
    UnitRecord wagon;
    wagon.displayName = QStringLiteral("W");
    wagon.mass = 12.5f;
    const int index = addUnit(wagons, "w", "w.wag", H + "\r\nWagon ( w\r\n\tMass ( 12.5t )\r\n)\r\n", wagon);
    for (const char* locale : {"C", "de_DE", "fr_FR"}) {
        UnitParameterEditor editor(UnitKind::Wagon, wagons, QLocale(QString::fromLatin1(locale)));
        ASSERT_TRUE(editor.load(unitListLine(wagons.at(index), false), 0, index));
        EXPECT_EQ(editor.valueBox, QStringLiteral("12.5")) << locale;
        EXPECT_TRUE(editor.powerUnit.isEmpty());
    }
}

TEST_F(UnitParameterEditorTest, KeysOfTheValueBox)
{
    UnitParameterEditor power(UnitKind::Engine, engines);
    UnitParameterEditor mass(UnitKind::Wagon, wagons);
    struct Key {
        int code;
        bool powerPasses;
    };
    const Key keys[] = {{8, true}, {'.', true}, {'/', true}, {'0', true}, {'9', true},
                        {',', false}, {'-', false}, {':', false}, {'k', false}, {' ', false}};
    for (const Key& k : keys) {
        EXPECT_EQ(power.keyPasses(k.code), k.powerPasses) << k.code;
        EXPECT_TRUE(mass.keyPasses(k.code)) << k.code;
    }
}

TEST_F(UnitParameterEditorTest, OkSetsTheEntryTheLineAndTheFile)
{
    const int index = addUnit(engines, "e", "e.eng", engineText("Old", "1491kW"), engine("Old", "1491kW", "?", "?"));
    UnitParameterEditor editor(UnitKind::Engine, engines);
    const QString oldLine = unitListLine(engines.at(index), true);
    ASSERT_TRUE(editor.load(oldLine, 0, index));
    const QString longName = QStringLiteral("A name of thirty-one characters");
    ASSERT_EQ(longName.size(), 31);
    editor.nameBox = longName;
    editor.valueBox = QStringLiteral("1500");
    editor.frontBox = QStringLiteral("Xylophone"); // typed, not chosen
    editor.chooseRear(QStringLiteral("Chain"));

    const QString line = editor.ok();
    EXPECT_EQ(line, longName.left(30) + QStringLiteral(" [XC] 1500kW        ^e.eng"));
    const UnitRecord& unit = engines.at(index);
    EXPECT_EQ(unit.displayName, longName);
    EXPECT_EQ(unit.maxPower, QStringLiteral("1500kW"));
    EXPECT_EQ(unit.frontCoupler, QStringLiteral("X"));
    EXPECT_EQ(unit.rearCoupler, QStringLiteral("C"));
    EXPECT_EQ(bytesOf(editor.unitFilePath()),
              encodeMstsUnicode(H + QStringLiteral("\r\nWagon ( x\r\n\tCoupling (\r\n\t\tType ( Chain )\r\n\t)\r\n"
                                                   "\tCoupling (\r\n\t\tType ( Xylophone )\r\n\t)\r\n)\r\n"
                                                   "Engine ( x\r\n\tMaxPower ( 1500kW )\r\n\tName ( \"") +
                                longName + QStringLiteral("\" )\r\n)\r\n")));
    EXPECT_TRUE(questions.script.asked.isEmpty());
}

TEST_F(UnitParameterEditorTest, UnknownCouplersOpenAsAutomaticAndOkWritesThat)
{
    const int index = addUnit(engines, "e", "e.eng", engineText("N", "1kW"), engine("N", "1kW", "?", "?"));
    UnitParameterEditor editor(UnitKind::Engine, engines);
    ASSERT_TRUE(editor.load(unitListLine(engines.at(index), true), 0, index));
    const QString line = editor.ok();
    EXPECT_EQ(engines.at(index).frontCoupler, QStringLiteral("A"));
    EXPECT_EQ(engines.at(index).rearCoupler, QStringLiteral("A")) << "set again by the rewrite";
    // The line shows what the file now holds.
    EXPECT_TRUE(line.contains(QStringLiteral("[AA]"))) << qPrintable(line);
}

TEST_F(UnitParameterEditorTest, AFailedWriteLeavesEntryAndLineAsTheFileHasThem)
{
    const int index = addUnit(engines, "e", "e.eng", engineText("Old", "1kW"), engine("Old", "1kW"));
    const UnitRecord before = engines.at(index);
    const QByteArray fileBefore = bytesOf(dir.filePath("e/e.eng"));
    UnitParameterEditor editor(UnitKind::Engine, engines);
    const QString oldLine = unitListLine(before, true);
    ASSERT_TRUE(editor.load(oldLine, 0, index));
    editor.nameBox = QStringLiteral("New");
    editor.valueBox = QStringLiteral("9");
    editor.chooseRear(QStringLiteral("Bar"));

    {
        VANTOREL_READ_ONLY_FOLDER(readOnly, dir.filePath("e"));
        EXPECT_EQ(editor.ok(), oldLine);
    }
    EXPECT_EQ(engines.at(index), before);
    EXPECT_EQ(bytesOf(dir.filePath("e/e.eng")), fileBefore);
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(questions.script.asked[0].text.startsWith(QStringLiteral("The file:\n")));

    // A file gone meanwhile: the same.
    questions.script.asked.clear();
    ASSERT_TRUE(QFile::remove(dir.filePath("e/e.eng")));
    EXPECT_EQ(editor.ok(), oldLine);
    EXPECT_EQ(engines.at(index), before);
    EXPECT_EQ(questions.script.asked.size(), 1);
}

TEST_F(UnitParameterEditorTest, ASkippedChangeLeavesItsMemberAsTheFileHasIt)
{
    // The first block's Type line lacks its ")": the second block's change is skipped.
    const QString text = H + QStringLiteral("\r\nWagon ( x\r\n\tCoupling (\r\n\t\tType ( Automatic\r\n\t)\r\n"
                                            "\tCoupling (\r\n\t\tType ( Chain )\r\n\t)\r\n\tMass ( 1t )\r\n"
                                            "\tName ( \"Old\" )\r\n)\r\n");
    UnitRecord wagon;
    wagon.displayName = QStringLiteral("Old");
    wagon.frontCoupler = QStringLiteral("C");
    wagon.rearCoupler = QStringLiteral("A");
    wagon.unitType = QStringLiteral("Freight");
    wagon.mass = 1;
    const int index = addUnit(wagons, "w", "w.wag", text, wagon);
    UnitParameterEditor editor(UnitKind::Wagon, wagons);
    ASSERT_TRUE(editor.load(unitListLine(wagons.at(index), false), 0, index));
    editor.chooseFront(QStringLiteral("Bar"));
    editor.chooseRear(QStringLiteral("Bar"));
    editor.valueBox = QStringLiteral("80 t");
    editor.nameBox = QStringLiteral("New");
    const QString line = editor.ok();
    const UnitRecord& unit = wagons.at(index);
    EXPECT_EQ(unit.frontCoupler, QStringLiteral("C")) << "its Type line still names Chain";
    EXPECT_EQ(unit.rearCoupler, QStringLiteral("A")) << "its Type line, without a value to replace, stays";
    EXPECT_FLOAT_EQ(unit.mass, 80.0f);
    EXPECT_EQ(unit.displayName, QStringLiteral("New"));
    EXPECT_EQ(line, unitListLine(unit, false));
    EXPECT_EQ(editor.valueBox, QStringLiteral("80.."));
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text, QStringLiteral("The Coupling could not be changed!"));
}

// Boxes that would open a quote or a bracket in the file are refused with their
// message: the entry, its line and the file stay as they were.
TEST_F(UnitParameterEditorTest, RefusedBoxesChangeNothing)
{
    const int index = addUnit(engines, "e", "e.eng", engineText("Old", "1kW"), engine("Old", "1kW"));
    const UnitRecord before = engines.at(index);
    const QByteArray fileBefore = bytesOf(dir.filePath("e/e.eng"));
    const QString oldLine = unitListLine(before, true);
    struct Case {
        QString name;
        QString value;
        QString refusal;
    };
    for (const Case& c : {Case{"12\" gun car", "1", typedRefused("double quote", 3)}, Case{"Ok", "1000)", powerRefusedText()}}) {
        SCOPED_TRACE(c.refusal.toStdString());
        questions.script.asked.clear();
        UnitParameterEditor editor(UnitKind::Engine, engines);
        ASSERT_TRUE(editor.load(oldLine, 0, index));
        editor.nameBox = c.name;
        editor.valueBox = c.value;
        EXPECT_EQ(editor.refusal(), c.refusal);
        EXPECT_EQ(editor.ok(), oldLine);
        EXPECT_EQ(engines.at(index), before);
        EXPECT_EQ(bytesOf(dir.filePath("e/e.eng")), fileBefore);
        ASSERT_EQ(questions.script.asked.size(), 1);
        EXPECT_EQ(questions.script.asked[0].text, c.refusal);
        EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Exclamation);
    }
}

// A name holding escapes (\" and \\, as MSTS files write them) opens as the file writes
// it, not as the list spells it, and takes a change typed beside it: what the file held
// goes back as it was, what was typed as typed. A typed backslash or quote is still
// refused, whether typed into the box or set at once; so is a name in which what is left
// of the file's escapes would no longer read back.
TEST_F(UnitParameterEditorTest, ANameTheFileHeldTakesAChangeTypedBesideIt)
{
    const QString written = R"(Big \"Boy\" C:\\x)";
    // The list shows its double quotes as blanks.
    const QString listed = nameValue(QStringLiteral(" \"") + written + QStringLiteral("\" )\r\n"));
    ASSERT_EQ(listed, R"(Big \ Boy\  C:\\x)");
    const struct {
        const char* what;
        QStringList typed; // each an edit of the box; none: the box set at once to atOnce
        QString atOnce;
        QString name;      // the name written; empty: refused with `refusal`
        QString refusal;
    } cases[] = {
        {"typed after it", {written + " 2"}, {}, written + " 2", {}},
        {"typed before and after it", {"My " + written, "My " + written + " 2"}, {}, "My " + written + " 2", {}},
        {"part of it replaced", {R"(Big \"Boy\" D:\\x)"}, {}, R"(Big \"Boy\" D:\\x)", {}},
        {"set at once", {}, written + " 2", written + " 2", {}},
        {"a backslash typed", {written + " \\2"}, {}, {}, typedRefused("backslash", 19)},
        {"a quote typed", {written + " \"2"}, {}, {}, typedRefused("double quote", 19)},
        {"a backslash set at once", {}, "\\" + written, {}, typedRefused("backslash", 1)},
        {"a backslash of the file's left last", {written.chopped(2)}, {}, {}, nameEscapesRefusedText()},
        {"the backslash before a quote taken away", {QString(written).remove(4, 1)}, {}, {}, nameEscapesRefusedText()},
        {"the backslash before a quote taken away and typed back", {QString(written).remove(4, 1), written, written + " 2"},
         {}, written + " 2", {}},
        {"a backslash taken away and typed elsewhere", {QString(written).remove(4, 1), QString(written).remove(4, 1) + "\\"},
         {}, {}, typedRefused("backslash", 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        questions.script.asked.clear();
        const QString text = engineText(written, "1kW");
        const int index = addUnit(engines, QString("e%1").arg(engines.count()), "e.eng", text, engine(listed, "1kW"));
        const QString path = QDir(engines.at(index).folderPath).filePath("e.eng");
        UnitParameterEditor editor(UnitKind::Engine, engines);
        ASSERT_TRUE(editor.load(unitListLine(engines.at(index), true), 0, index));
        ASSERT_EQ(editor.nameBox, written);
        for (const QString& edit : c.typed)
            editor.editName(edit);
        if (c.typed.isEmpty())
            editor.nameBox = c.atOnce;
        editor.ok();
        if (c.name.isEmpty()) {
            ASSERT_EQ(questions.script.asked.size(), 1);
            EXPECT_EQ(questions.script.asked[0].text, c.refusal);
            EXPECT_EQ(bytesOf(path), encodeMstsUnicode(text));
            continue;
        }
        EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);
        EXPECT_EQ(bytesOf(path), encodeMstsUnicode(engineText(c.name, "1kW")));
        // The entry spells it as the lists spell every name.
        EXPECT_EQ(engines.at(index).displayName, nameValue(QStringLiteral(" \"") + c.name + QStringLiteral("\" )\r\n")));
    }
}

// The list shows a new value only when the file took it: a file read in its own line
// ends takes it, a file without the statement keeps the old value, and the user is told.
TEST_F(UnitParameterEditorTest, TheListShowsAValueOnlyWhenTheFileHoldsIt)
{
    QString lf = engineText("Old", "1kW");
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int lfIndex = addUnit(engines, "lf", "lf.eng", lf, engine("Old", "1kW"));
    UnitParameterEditor editor(UnitKind::Engine, engines);
    ASSERT_TRUE(editor.load(unitListLine(engines.at(lfIndex), true), 0, lfIndex));
    editor.valueBox = QStringLiteral("1500");
    EXPECT_TRUE(editor.ok().contains(QStringLiteral("] 1500kW ")));
    EXPECT_EQ(engines.at(lfIndex).maxPower, QStringLiteral("1500kW"));
    EXPECT_EQ(bytesOf(dir.filePath("lf/lf.eng")),
              encodeMstsUnicode(QString(lf).replace(QStringLiteral("( 1kW )"), QStringLiteral("( 1500kW )"))));
    // With LF line ends the catalogue's next scan leaves the file out: that alone is said.
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text,
              notMstsUnicodeText(UnitKind::Engine, QDir::toNativeSeparators(dir.filePath("lf/lf.eng"))));
    questions.script.asked.clear();

    QString none = engineText("Old", "1kW");
    none.remove(QStringLiteral("\tMaxPower ( 1kW )\r\n"));
    const int index = addUnit(engines, "none", "none.eng", none, engine("Old", "1kW"));
    UnitParameterEditor other(UnitKind::Engine, engines);
    ASSERT_TRUE(other.load(unitListLine(engines.at(index), true), 1, index));
    other.nameBox = QStringLiteral("New");
    other.valueBox = QStringLiteral("1500");
    const QString line = other.ok();
    EXPECT_EQ(engines.at(index).maxPower, QStringLiteral("1kW"));
    EXPECT_EQ(engines.at(index).displayName, QStringLiteral("New"));
    EXPECT_EQ(line, unitListLine(engines.at(index), true));
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text, QStringLiteral("The Power could not be changed!"));

    // Pressing OK without changing the value says nothing about it.
    questions.script.asked.clear();
    ASSERT_TRUE(other.load(unitListLine(engines.at(index), true), 1, index));
    other.ok();
    EXPECT_TRUE(questions.script.asked.isEmpty());
}

namespace {

class FindingRecorder : public TestObserver {
public:
    void findingReported(const ReportedFinding& finding) override { findings.append(finding.message); }
    QStringList findings;
};

} // namespace

// A real engine edited and read back: the catalogue takes the new values and the
// tester finds nothing it did not find before.
TEST_F(UnitParameterEditorTest, ACorpusEngineEditedReadsBackCleanly)
{
    const QString source = QStringLiteral(VANTOREL_CORPUS_DIR) +
                           QStringLiteral("/amtrak115+ORTS-Activity/TRAINS/TRAINSET/SF F45Set/SF_5986.eng");
    if (!QFile::exists(source))
        GTEST_SKIP() << "corpus not present";
    const QByteArray oldHome = qgetenv("VANTOREL_HOME");
    qputenv("VANTOREL_HOME", dir.filePath("program").toLocal8Bit());
    ASSERT_TRUE(ensureReportsFolder());
    AppState state;
    state.paths.mstsPath = dir.filePath("msts");
    state.paths.trainsetPath = dir.filePath("msts/TRAINS/TRAINSET");
    state.paths.consistsPath = dir.filePath("msts/TRAINS/CONSISTS");
    state.paths.soundPath = dir.filePath("msts/SOUND");
    const QString folder = state.paths.trainsetPath + QStringLiteral("/SF F45Set");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(state.paths.consistsPath));
    ASSERT_TRUE(QFile::copy(source, folder + QStringLiteral("/SF_5986.eng")));
    const QByteArray original = bytesOf(folder + QStringLiteral("/SF_5986.eng"));

    auto scanAndTest = [&](QStringList& findings) {
        ScanOptions options;
        options.parallel = false;
        readEngineFiles(state.paths.trainsetPath, state.engineTable, options);
        EXPECT_EQ(state.engineTable.count(), 1);
        FindingRecorder recorder;
        FileTester tester(state, &recorder);
        tester.testSection = QStringLiteral("eng");
        tester.testThisEngine(0);
        findings = recorder.findings;
    };
    QStringList before;
    scanAndTest(before);
    ASSERT_EQ(state.engineTable.at(0).maxPower, QStringLiteral("2692.8kW"));

    UnitParameterEditor editor(UnitKind::Engine, state.engineTable);
    ASSERT_TRUE(editor.load(unitListLine(state.engineTable.at(0), true), 0, 0));
    EXPECT_EQ(editor.valueBox, QStringLiteral("2692.8"));
    EXPECT_EQ(editor.powerUnit, QStringLiteral("kW"));
    editor.nameBox = QStringLiteral("Santa Fe F45 renumbered");
    editor.valueBox = QStringLiteral("2700");
    editor.chooseRear(QStringLiteral("Chain"));
    editor.ok();
    const UnitRecord edited = state.engineTable.at(0);
    EXPECT_TRUE(questions.script.asked.isEmpty());

    QStringList after;
    scanAndTest(after);
    const UnitRecord read = state.engineTable.at(0);
    EXPECT_EQ(read.displayName, QStringLiteral("Santa Fe F45 renumbered"));
    EXPECT_EQ(read.maxPower, QStringLiteral("2700kW"));
    EXPECT_EQ(read.rearCoupler, QStringLiteral("C"));
    EXPECT_EQ(read.displayName, edited.displayName);
    EXPECT_EQ(read.maxPower, edited.maxPower);
    EXPECT_EQ(read.rearCoupler, edited.rearCoupler);
    EXPECT_EQ(after, before);

    // The lines that only hold the keywords stay as the engine had them.
    const QString text = decodeUtf16Le(bytesOf(folder + QStringLiteral("/SF_5986.eng")).mid(2));
    EXPECT_EQ(text.count(QStringLiteral("\tDieselUsedPerHourAtMaxPower ( 194gal )\r\n")), 2);
    EXPECT_EQ(text.count(QStringLiteral("MaxPower ( 2700kW )")), 1);
    const QString old = decodeUtf16Le(original.mid(2));
    EXPECT_EQ(text.size() - old.size(),
              QStringLiteral("Santa Fe F45 renumbered").size() - QStringLiteral("Santa Fe F45 #5986").size() +
                  QStringLiteral("MaxPower ( 2700kW )").size() - QStringLiteral("MaxPower ( 2692.8kW)").size() +
                  QStringLiteral("Chain").size() - QStringLiteral("Automatic").size())
        << "nothing else changed in length";

    if (oldHome.isNull())
        qunsetenv("VANTOREL_HOME");
    else
        qputenv("VANTOREL_HOME", oldHome);
}

// Every unit of the corpus installation edited once: each reads back with what was
// typed, and the tester finds exactly what it found before.
TEST_F(UnitParameterEditorTest, EveryCorpusUnitEditedReadsBackCleanly)
{
    const QString corpusTrainset =
        QStringLiteral(VANTOREL_CORPUS_DIR) + QStringLiteral("/amtrak115+ORTS-Activity/TRAINS/TRAINSET");
    if (!QDir(corpusTrainset).exists())
        GTEST_SKIP() << "corpus not present";
    const QByteArray oldHome = qgetenv("VANTOREL_HOME");
    qputenv("VANTOREL_HOME", dir.filePath("program").toLocal8Bit());
    ASSERT_TRUE(ensureReportsFolder());
    AppState state;
    state.paths.mstsPath = dir.filePath("msts");
    state.paths.trainsetPath = dir.filePath("msts/TRAINS/TRAINSET");
    state.paths.consistsPath = dir.filePath("msts/TRAINS/CONSISTS");
    state.paths.soundPath = dir.filePath("msts/SOUND");
    ASSERT_TRUE(QDir().mkpath(state.paths.consistsPath));
    for (const QString& folder : QDir(corpusTrainset).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir from(corpusTrainset + '/' + folder);
        for (const QString& file : from.entryList({"*.eng", "*.wag"}, QDir::Files)) {
            QDir().mkpath(state.paths.trainsetPath + '/' + folder);
            ASSERT_TRUE(QFile::copy(from.filePath(file), state.paths.trainsetPath + '/' + folder + '/' + file));
        }
    }

    // Findings per unit file, from a fresh scan of both tables.
    auto scanAndTest = [&state] {
        ScanOptions options;
        options.parallel = false;
        readEngineFiles(state.paths.trainsetPath, state.engineTable, options);
        readWagonFiles(state.paths.trainsetPath, state.wagonTable, options);
        QMap<QString, QStringList> findings;
        FindingRecorder recorder;
        FileTester tester(state, &recorder);
        tester.testSection = QStringLiteral("eng");
        for (int i = 0; i < state.engineTable.count(); ++i) {
            recorder.findings.clear();
            tester.testThisEngine(i);
            findings[state.engineTable.at(i).folderName + '/' + state.engineTable.at(i).fileName] = recorder.findings;
        }
        tester.testSection = QStringLiteral("wag");
        for (int i = 0; i < state.wagonTable.count(); ++i) {
            recorder.findings.clear();
            tester.testThisWagon(i);
            findings[state.wagonTable.at(i).folderName + '/' + state.wagonTable.at(i).fileName] = recorder.findings;
        }
        return findings;
    };
    const QMap<QString, QStringList> before = scanAndTest();
    ASSERT_GT(state.engineTable.count(), 5);
    ASSERT_GT(state.wagonTable.count(), 20);
    questions.script.asked.clear(); // the scan's question about its error report

    QMap<QString, UnitRecord> edited;
    for (UnitTable* table : {&state.engineTable, &state.wagonTable}) {
        const UnitKind kind = table == &state.engineTable ? UnitKind::Engine : UnitKind::Wagon;
        for (int i = 0; i < table->count(); ++i) {
            UnitParameterEditor editor(kind, *table);
            ASSERT_TRUE(editor.load(unitListLine(table->at(i), kind == UnitKind::Engine), i, i));
            editor.nameBox = editor.nameBox.left(40) + QStringLiteral(" edited");
            editor.valueBox = kind == UnitKind::Engine ? QStringLiteral("1234") : QStringLiteral("56.5");
            editor.chooseRear(QStringLiteral("Bar"));
            editor.ok();
            edited[table->at(i).folderName + '/' + table->at(i).fileName] = table->at(i);
        }
    }
    EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);

    const QMap<QString, QStringList> after = scanAndTest();
    EXPECT_EQ(after.keys(), before.keys());
    for (UnitTable* table : {&state.engineTable, &state.wagonTable}) {
        for (const UnitRecord& read : table->units()) {
            const QString key = read.folderName + '/' + read.fileName;
            SCOPED_TRACE(key.toStdString());
            const UnitRecord& typed = edited[key];
            EXPECT_EQ(read.displayName, typed.displayName);
            EXPECT_EQ(read.rearCoupler, typed.rearCoupler);
            if (table == &state.engineTable)
                EXPECT_EQ(read.maxPower, typed.maxPower);
            else
                EXPECT_FLOAT_EQ(read.mass, 56.5f);
            EXPECT_EQ(after.value(key), before.value(key));
        }
    }

    if (oldHome.isNull())
        qunsetenv("VANTOREL_HOME");
    else
        qputenv("VANTOREL_HOME", oldHome);
}

// The exporter's example engine writes its MaxPower with tabs and an author's Comment
// after it on the same line: OK changes the value and keeps the Comment and the tabs
// before it; every line other than the value, Name and Coupling Type lines stays.
TEST_F(UnitParameterEditorTest, TheExampleEngineKeepsTheCommentBesideItsPower)
{
    const QString source = QStringLiteral(VANTOREL_CORPUS_DIR
                                          "/pwillard+Blender_MSTS_ORTS_Exporter/MstsExporterDocumentation/"
                                          "MSTSExporter Examples/Loco/MSTS/LPS-l1.eng");
    if (!QFile::exists(source))
        GTEST_SKIP() << "corpus not present";
    const QString trainset = dir.filePath("TRAINSET");
    ASSERT_TRUE(QDir().mkpath(trainset + "/LPS"));
    const QString path = trainset + "/LPS/LPS-l1.eng";
    ASSERT_TRUE(QFile::copy(source, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList before = splitTextLines(bytesOf(path));

    const ScopedEnvironment home("VANTOREL_HOME", dir.filePath("program"));
    ASSERT_TRUE(ensureReportsFolder());
    ScanOptions options;
    options.parallel = false;
    readEngineFiles(trainset, engines, options);
    ASSERT_EQ(engines.count(), 1);
    questions.script.asked.clear(); // the scan's question about its error report, if any
    UnitParameterEditor editor(UnitKind::Engine, engines);
    ASSERT_TRUE(editor.load(unitListLine(engines.at(0), true), 0, 0));
    ASSERT_EQ(editor.valueBox, QStringLiteral("1000"));
    editor.valueBox = QStringLiteral("1200");
    const QString line = editor.ok();
    EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);
    EXPECT_EQ(engines.at(0).maxPower, QStringLiteral("1200") + editor.powerUnit);
    EXPECT_TRUE(line.contains(QStringLiteral("1200") + editor.powerUnit));

    const QStringList after = splitTextLines(bytesOf(path));
    ASSERT_EQ(after.size(), before.size());
    int changedLines = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (after[i] == before[i])
            continue;
        ++changedLines;
        const QString& was = before[i];
        if (was.contains(QStringLiteral("MaxPower\t\t( 1000hp )"))) {
            EXPECT_EQ(after[i], QStringLiteral("\tMaxPower ( 1200") + editor.powerUnit +
                                    QStringLiteral(" )\t\tComment( \"controls speed above 26MPH - with this set to "
                                                   "0, train won't exceed 26\" )"));
        } else {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*(Name|Type)\\s*\\(")).match(was).hasMatch())
                << qPrintable(was) << " became " << qPrintable(after[i]);
        }
    }
    // The name box was left as it opened: its line stays.
    EXPECT_EQ(changedLines, 1) << "the MaxPower line alone";
}

namespace {

// The text with every line end as `end` (the last line keeps having none if it had none).
QString withLineEnds(const QString& text, const QString& end)
{
    QString out;
    const QList<UnitTextLine> lines = unitTextLines(text).value();
    for (const UnitTextLine& line : lines)
        out += line.text + (line.end.isEmpty() ? QString() : end);
    return out;
}

} // namespace

// Real engines and wagons saved in every form MSTS reads and with every kind of line
// end, a word beyond ASCII in their text: the edit changes their statements alone and
// every other character keeps its bytes, as the file in MSTS's own form shows.
TEST_F(UnitParameterEditorTest, CorpusUnitsInEveryFormTakeTheEditAlone)
{
    const QString trainset = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET/");
    struct Source {
        QString file;
        UnitKind kind;
    };
    const QList<Source> sources = {{"SF F45Set/SF_5986.eng", UnitKind::Engine},
                                   {"ALW ATSF boxcar/ALWATSFboxcar.wag", UnitKind::Wagon}};
    if (!QFile::exists(trainset + sources[0].file))
        GTEST_SKIP() << "corpus not present";
    for (const Source& source : sources) {
        SCOPED_TRACE(source.file.toStdString());
        const bool isEngine = source.kind == UnitKind::Engine;
        QString text = decodeMstsText(bytesOf(trainset + source.file)).value().text;
        const qsizetype wagonLine = text.indexOf(QStringLiteral("\nWagon ("), 0, Qt::CaseInsensitive);
        ASSERT_GE(wagonLine, 0);
        text.insert(text.indexOf(u'\n', wagonLine + 1) + 1, QStringLiteral("\tComment ( \"K\u00e4se\" )\r\n"));

        UnitTable& table = isEngine ? engines : wagons;
        UnitRecord unit = isEngine ? engine("x", "1kW") : UnitRecord();
        const QString fileName = QFileInfo(source.file).fileName();
        const int index = addUnit(table, source.file.section('/', 0, 0), fileName, text, unit);
        const QString path = dir.filePath(source.file);
        const UnitRecord asScanned = table.at(index);
        auto edit = [&] {
            // Each form is a fresh file: its entry reads as the scan gave it.
            table.entry(index) = asScanned;
            UnitParameterEditor editor(source.kind, table);
            EXPECT_TRUE(editor.load(unitListLine(table.at(index), isEngine), 0, index));
            editor.nameBox = QStringLiteral("K\u00e4se 12 in gun car");
            editor.valueBox = isEngine ? QStringLiteral("1234") : QStringLiteral("56.5");
            editor.chooseRear(QStringLiteral("Bar"));
            return editor.ok();
        };
        // The file in MSTS's own form: the reference for every other form.
        edit();
        const QString reference = decodeMstsText(bytesOf(path)).value().text;
        const QStringList before = text.split(QStringLiteral("\r\n"));
        const QStringList after = reference.split(QStringLiteral("\r\n"));
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (after[i] != before[i]) {
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*(Name|Type|MaxPower|Mass)\\s*\\(")).match(before[i]).hasMatch())
                    << qPrintable(before[i]) << " became " << qPrintable(after[i]);
            }
        }
        EXPECT_TRUE(reference.contains(QStringLiteral("Name ( \"K\u00e4se 12 in gun car\" )")));
        EXPECT_TRUE(reference.contains(isEngine ? QStringLiteral("MaxPower ( 1234kW )") : QStringLiteral("Mass ( 56.5t )")));

        for (const MstsTextForm form : {MstsTextForm::Utf16Le, MstsTextForm::Utf16Be, MstsTextForm::Utf8,
                                        MstsTextForm::Utf8Marked, MstsTextForm::Ansi}) {
            for (const QString end : {"\r\n", "\n", "\r"}) {
                SCOPED_TRACE(int(form));
                SCOPED_TRACE(QString(end).toUtf8().toHex().toStdString());
                questions.script.asked.clear();
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(encodeMstsText(withLineEnds(text, end), form).value());
                f.close();
                const QString line = edit();
                // A form the catalogue's scan does not take as it stands is said, and nothing else.
                QStringList asked;
                for (const Message& m : questions.script.asked)
                    asked.append(m.text);
                const QStringList expected = unicodeFirstLineTestBytes(bytesOf(path))
                    ? QStringList()
                    : QStringList{notMstsUnicodeText(source.kind, QDir::toNativeSeparators(path))};
                EXPECT_EQ(asked.join(u'|').toStdString(), expected.join(u'|').toStdString());
                EXPECT_EQ(bytesOf(path), encodeMstsText(withLineEnds(reference, end), form).value());
                EXPECT_TRUE(line.contains(isEngine ? QStringLiteral("] 1234kW ") : QStringLiteral("] ")));
            }
        }
    }
}

// A real engine with another statement's Name on the line before its own, in every form
// and with every kind of line end, its brackets whole or a stray ")" in its last block:
// the name box shows the engine's own Name, and what is typed into it changes that
// statement alone.
TEST_F(UnitParameterEditorTest, ARealEnginesOwnNameIsShownAndChangedBesideAnotherStatementsName)
{
    const QString source =
        QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET/ATSF880/ATSF880.eng");
    if (!QFile::exists(source))
        GTEST_SKIP() << "corpus not present";
    const QString real = decodeMstsText(bytesOf(source)).value().text;
    const QString own = QStringLiteral("Name ( \"ATSF C40-8W #880\" )");
    ASSERT_EQ(real.count(own), 1);
    const qsizetype nameLine = real.lastIndexOf(u'\n', real.indexOf(own)) + 1;
    QString withDecoy = real;
    withDecoy.insert(nameLine, QStringLiteral("\tExtra ( Name ( \"Decoy\" ) )\r\n"));
    // A stray ")" after the last statement of the Engine block closes it early.
    QString withStray = withDecoy;
    const qsizetype lastClose = withStray.lastIndexOf(u')');
    ASSERT_GT(lastClose, withStray.indexOf(own));
    withStray.insert(withStray.lastIndexOf(u')', lastClose - 1) + 1, QStringLiteral(" )"));
    ASSERT_FALSE(MstsStatements::read(withStray).isWhole());

    const int index = addUnit(engines, QStringLiteral("ATSF880"), QStringLiteral("ATSF880.eng"), withDecoy,
                              engine(QStringLiteral("ATSF C40-8W #880"), QStringLiteral("2622.4kW")));
    const QString path = dir.filePath(QStringLiteral("ATSF880/ATSF880.eng"));
    const UnitRecord asScanned = engines.at(index);
    for (const QString& text : {withDecoy, withStray}) {
        SCOPED_TRACE(text == withDecoy ? "brackets whole" : "a stray )");
        QString expected = text;
        expected.replace(own, QStringLiteral("Name ( \"ATSF C40-8W #880 2\" )"));
        for (const MstsTextForm form : {MstsTextForm::Utf16Le, MstsTextForm::Utf16Be, MstsTextForm::Utf8,
                                        MstsTextForm::Utf8Marked, MstsTextForm::Ansi}) {
            for (const QString end : {"\r\n", "\n", "\r"}) {
                SCOPED_TRACE(mstsTextFormName(form));
                SCOPED_TRACE(QString(end).toUtf8().toHex().toStdString());
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(encodeMstsText(withLineEnds(text, end), form).value());
                f.close();
                engines.entry(index) = asScanned;
                UnitParameterEditor editor(UnitKind::Engine, engines);
                ASSERT_TRUE(editor.load(unitListLine(engines.at(index), true), 0, index));
                EXPECT_EQ(editor.nameBox, QStringLiteral("ATSF C40-8W #880"));
                editor.editName(editor.nameBox + QStringLiteral(" 2"));
                editor.ok();
                EXPECT_EQ(bytesOf(path), encodeMstsText(withLineEnds(expected, end), form).value());
                EXPECT_EQ(engines.at(index).displayName, QStringLiteral("ATSF C40-8W #880 2"));
            }
        }
    }
}

// Real units whose Name statement has a Comment after it on its line, or the block's
// own ")": the edit replaces the statement alone, the file's brackets and quotes stay
// balanced as they were, and the catalogue reads back the new value.
TEST_F(UnitParameterEditorTest, CorpusUnitsKeepWhatStandsBesideTheirNameStatement)
{
    const QString trainset = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET/");
    const QStringList sources = {"SF F45Set/SF_5986.eng", "ALW ATSF boxcar/ALWATSFboxcar.wag"};
    if (!QFile::exists(trainset + sources[0]))
        GTEST_SKIP() << "corpus not present";
    const ScopedEnvironment home("VANTOREL_HOME", dir.filePath("program"));
    ASSERT_TRUE(ensureReportsFolder());
    const QRegularExpression nameLine(QStringLiteral("^(\\s*)Name\\s*\\(.*\\)$"));
    const QString typed = QStringLiteral("K\u00e4se 12 in gun car");
    int run = 0;
    for (const QString& source : sources) {
        const bool isEngine = source.endsWith(QStringLiteral(".eng"));
        for (const bool blockCloses : {false, true}) {
            SCOPED_TRACE(source.toStdString() + (blockCloses ? ", the block's ) on the Name line" : ", a Comment after it"));
            QStringList lines = decodeMstsText(bytesOf(trainset + source)).value().text.split(QStringLiteral("\r\n"));
            qsizetype name = -1;
            for (qsizetype i = 0; i < lines.size() && name < 0; ++i)
                if (nameLine.match(lines[i]).hasMatch())
                    name = i;
            ASSERT_GE(name, 0);
            const QString indent = nameLine.match(lines[name]).captured(1);
            QString expectedName;
            if (blockCloses) {
                // The Name statement moves onto the line that closes its block.
                const qsizetype close = lines.indexOf(QStringLiteral(")"), name);
                ASSERT_GT(close, name);
                const QString moved = lines.takeAt(name);
                name = close - 1;
                lines[name] = moved + QStringLiteral(" )");
                expectedName = indent + QStringLiteral("Name ( \"") + typed + QStringLiteral("\" ) )");
            } else {
                lines[name] += QStringLiteral("\tComment ( \"keep\" )");
                expectedName = indent + QStringLiteral("Name ( \"") + typed + QStringLiteral("\" )\tComment ( \"keep\" )");
            }
            const QString text = lines.join(QStringLiteral("\r\n"));
            const QString folder = dir.filePath(QStringLiteral("trainset%1/unit").arg(++run));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + '/' + QFileInfo(source).fileName();
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(encodeMstsUnicode(text));
            }
            UnitTable table(isEngine ? kEngineTableLimit : kWagonTableLimit);
            ScanOptions options;
            options.parallel = false;
            const QString scanned = QFileInfo(folder).absolutePath();
            isEngine ? readEngineFiles(scanned, table, options) : readWagonFiles(scanned, table, options);
            ASSERT_EQ(table.count(), 1);
            questions.script.asked.clear(); // the scan's question about its error report, if any

            UnitParameterEditor editor(isEngine ? UnitKind::Engine : UnitKind::Wagon, table);
            ASSERT_TRUE(editor.load(unitListLine(table.at(0), isEngine), 0, 0));
            editor.nameBox = typed;
            editor.valueBox = isEngine ? QStringLiteral("1234") : QStringLiteral("56.5");
            editor.ok();
            EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);

            const QString written = decodeMstsText(bytesOf(path)).value().text;
            EXPECT_EQ(bracketsAndQuote(written), bracketsAndQuote(text));
            const QStringList after = written.split(QStringLiteral("\r\n"));
            ASSERT_EQ(after.size(), lines.size());
            EXPECT_EQ(after[name], expectedName);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i != name && after[i] != lines[i]) {
                    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*(Type|MaxPower|Mass)\\s*\\(")).match(lines[i]).hasMatch())
                        << qPrintable(lines[i]) << " became " << qPrintable(after[i]);
                }
            }

            // (The catalogue's own reading of a Name line takes what follows the
            // statement on its line too, before the edit as after it.)
            isEngine ? readEngineFiles(scanned, table, options) : readWagonFiles(scanned, table, options);
            ASSERT_EQ(table.count(), 1);
            if (isEngine)
                EXPECT_EQ(table.at(0).maxPower, QStringLiteral("1234kW"));
            else
                EXPECT_FLOAT_EQ(table.at(0).mass, 56.5f);
        }
    }
}

// The lists show a reading of a unit's statements (a mass in pounds as a bare number, a
// name cut to the list's width, a name statement with more after it on its line): a box
// left as the window opened it keeps its statement byte for byte, and only the statement
// of the box the user changed is written.
TEST_F(UnitParameterEditorTest, OnlyTheStatementOfAChangedBoxIsWritten)
{
    const QString trainset = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET/");
    const QString source = QStringLiteral("ALW ATSF boxcar/ALWATSFboxcar.wag");
    if (!QFile::exists(trainset + source))
        GTEST_SKIP() << "corpus not present";
    const ScopedEnvironment home("VANTOREL_HOME", dir.filePath("program"));
    ASSERT_TRUE(ensureReportsFolder());
    QStringList lines = decodeMstsText(bytesOf(trainset + source)).value().text.split(QStringLiteral("\r\n"));
    const QRegularExpression nameLine(QStringLiteral("^(\\s*)Name\\s*\\("));
    const QRegularExpression massLine(QStringLiteral("^(\\s*)Mass\\s*\\("));
    qsizetype name = -1;
    qsizetype mass = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (name < 0 && nameLine.match(lines[i]).hasMatch())
            name = i;
        if (mass < 0 && massLine.match(lines[i]).hasMatch())
            mass = i;
    }
    ASSERT_GE(name, 0);
    ASSERT_GE(mass, 0);
    lines[name] = nameLine.match(lines[name]).captured(1)
        + QStringLiteral("Name ( \"A boxcar whose name runs on well past what the unit lists show\" )\tComment ( \"keep\" )");
    lines[mass] = massLine.match(lines[mass]).captured(1) + QStringLiteral("Mass ( 60000lb )");
    const QString text = lines.join(QStringLiteral("\r\n"));

    struct Case {
        const char* box; // the one box the user changes; empty: none
        QString keyword; // the one statement that changes
    };
    const QList<Case> cases = {{"", {}}, {"name", "Name"}, {"value", "Mass"}, {"rear", "Type"}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const QString folder = dir.filePath(QStringLiteral("trainset%1/unit").arg(++run));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + '/' + QFileInfo(source).fileName();
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encodeMstsUnicode(text));
        }
        UnitTable table(kWagonTableLimit);
        ScanOptions options;
        options.parallel = false;
        readWagonFiles(QFileInfo(folder).absolutePath(), table, options);
        ASSERT_EQ(table.count(), 1);
        questions.script.asked.clear();

        UnitParameterEditor editor(UnitKind::Wagon, table);
        ASSERT_TRUE(editor.load(unitListLine(table.at(0), false), 0, 0));
        const UnitRecord before = table.at(0);
        const QString box = QString::fromLatin1(c.box);
        if (box == u"name")
            editor.nameBox = QStringLiteral("Boxcar");
        if (box == u"value")
            editor.valueBox = QStringLiteral("27.2");
        if (box == u"rear")
            editor.chooseRear(editor.rearBox == u"Bar" ? QStringLiteral("Chain") : QStringLiteral("Bar"));
        editor.ok();
        EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);

        const QStringList after = decodeMstsText(bytesOf(path)).value().text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(after.size(), lines.size());
        QStringList changed;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (after[i] != lines[i])
                changed << lines[i].trimmed().section(u' ', 0, 0);
        if (c.keyword.isEmpty()) {
            EXPECT_TRUE(changed.isEmpty()) << qPrintable(changed.join(u','));
            EXPECT_EQ(table.at(0), before);
        } else {
            EXPECT_EQ(changed, QStringList{c.keyword});
        }
        if (box != u"name")
            EXPECT_EQ(after[name], lines[name]);
        if (box != u"value")
            EXPECT_EQ(after[mass], lines[mass]);
    }
}

namespace {

// One unit shaped as real files are, the boxes the user changes, and what OK must give.
struct FileShapeCase {
    const char* what;
    UnitKind kind;
    QStringList couplings;                   // the Coupling blocks' words, in file order
    QString (*shape)(const QString&);        // the generated text reshaped; null: as generated
    QString name;                            // typed into the name box; empty: left
    QString value;                           // typed into the value box; null: left
    QString front;                           // chosen from the front box's list; empty: left
    QString rear;                            // chosen from the rear box's list; empty: left
    QString rearTyped;                       // typed into the rear box; empty: left
    QString couplers;                        // the list line's couplers after OK
    QStringList messages;
    bool fileStays;
};

// OK on the unit file at path with the case's boxes: the messages, the file, and the
// entry and line as a fresh scan of the file reads them.
void expectWhatTheFileReads(const FileShapeCase& c, const QString& path, ScopedScriptedQuestions& questions)
{
    using namespace UnitTextShapes;
    const bool isEngine = c.kind == UnitKind::Engine;
    const QByteArray before = bytesOf(path);
    const UnitFileOutcome first = scanOf(c.kind, path);
    ASSERT_TRUE(first.added) << qPrintable(first.blocks.join(u'\n'));
    UnitTable table(isEngine ? kEngineTableLimit : kWagonTableLimit);
    ASSERT_TRUE(table.add(first.unit));
    const QString oldLine = unitListLine(first.unit, isEngine);
    questions.script.asked.clear();

    UnitParameterEditor editor(c.kind, table);
    ASSERT_TRUE(editor.load(oldLine, 0, 0));
    if (!c.name.isEmpty())
        editor.nameBox = c.name;
    if (!c.value.isNull())
        editor.valueBox = c.value;
    if (!c.front.isEmpty())
        editor.chooseFront(c.front);
    if (!c.rear.isEmpty())
        editor.chooseRear(c.rear);
    if (!c.rearTyped.isEmpty())
        editor.rearBox = c.rearTyped;
    const QString line = editor.ok();

    QStringList asked;
    for (const Message& m : questions.script.asked)
        asked.append(m.text);
    EXPECT_EQ(asked.join(u'|').toStdString(), c.messages.join(u'|').toStdString());
    if (c.fileStays)
        EXPECT_EQ(bytesOf(path), before) << "byte for byte as before";
    else
        EXPECT_NE(bytesOf(path), before);
    const UnitFileOutcome again = scanOf(c.kind, path);
    ASSERT_TRUE(again.added);
    EXPECT_EQ(table.at(0), again.unit);
    EXPECT_EQ(line.toStdString(), unitListLine(again.unit, isEngine).toStdString());
    EXPECT_TRUE(line.contains('[' + c.couplers + ']')) << qPrintable(line);
    if (c.fileStays)
        EXPECT_EQ(line.toStdString(), oldLine.toStdString());
    else if (!c.name.isEmpty())
        EXPECT_TRUE(line.startsWith(c.name)) << qPrintable(line);
}

QString includeOnly(const QString& text) { return UnitTextShapes::couplingsFromAnInclude(text, true); }
QString includeBesideBuffers(const QString& text) { return UnitTextShapes::couplingsFromAnInclude(text, false); }
QString screwCouplings(const QString& text) { return UnitTextShapes::couplingWords(text, QStringLiteral("Screw")); }

} // namespace

// After OK the catalogue entry and its list line are what a fresh scan of the written
// file gives, whichever boxes were changed; a coupler word the file has no Type line
// for is said, and a value box without a number is refused.
TEST_F(UnitParameterEditorTest, AfterOkTheEntryAndLineAreWhatTheFileReads)
{
    using namespace UnitTextShapes;
    const UnitKind E = UnitKind::Engine;
    const UnitKind W = UnitKind::Wagon;
    const QString coupling = couplingNotChangedText();
    const QString A = QStringLiteral("Automatic");
    const QList<FileShapeCase> cases = {
        {"one Coupling block, Bar in the front box", E, {A}, nullptr, {}, {}, "Bar", {}, {}, "AA", {coupling}, true},
        {"a wagon with one Coupling block, Bar in the front box", W, {A}, nullptr, {}, {}, "Bar", {}, {}, "AA",
         {coupling}, true},
        {"one Coupling block, Chain in both boxes", W, {A}, nullptr, {}, {}, "Chain", "Chain", {}, "CC", {}, false},
        {"couplers from an include, Bar in the front box", E, {A, A}, includeOnly, {}, {}, "Bar", {}, {}, "??",
         {coupling}, true},
        {"Coupling blocks after BrakeEquipmentType, Bar in the rear box", W, {A, A}, couplingsAfterBrakes, {}, {}, {},
         "Bar", {}, "AA", {coupling}, true},
        {"an engine's Coupling blocks after BrakeEquipmentType, Chain in both", E, {A, A}, couplingsAfterBrakes, {},
         {}, "Chain", "Chain", {}, "AA", {coupling}, true},
        {"unknown coupler words, the power left", E, {"Screw", "Screw"}, nullptr, {}, {}, {}, {}, {}, "AA", {}, false},
        {"unknown coupler words, the power changed", E, {"Screw", "Screw"}, nullptr, {}, "1750", {}, {}, {}, "AA", {},
         false},
        {"a typed rear word, the power left", E, {A, A}, nullptr, {}, {}, {}, {}, "Screw", "A?", {}, false},
        {"a typed rear word, the power changed", E, {A, A}, nullptr, {}, "1750", {}, {}, "Screw", "A?", {}, false},
        {"a typed rear word on a wagon, the mass changed", W, {A, A}, nullptr, {}, "72.5", {}, {}, "bar", "AB", {},
         false},
        {"an engine's Name sharing its block's )", E, {A}, nameClosesItsBlock, "Renamed", {}, {}, {}, {}, "AA", {},
         false},
        {"a wagon's Name sharing its block's )", W, {A}, nameClosesItsBlock, "Renamed", "61", {}, {}, {}, "AA", {},
         false},
        {"an empty power box", E, {A, A}, nullptr, {}, "", {}, {}, {}, "AA", {valueMissingText(E)}, true},
        {"a power box of blanks", E, {A, A}, nullptr, "Renamed", "  ", {}, {}, {}, "AA", {valueMissingText(E)}, true},
        {"an empty mass box", W, {A, A}, nullptr, {}, "", "Bar", {}, {}, "AA", {valueMissingText(W)}, true},
        {"a mass box of letters", W, {A, A}, nullptr, {}, "heavy", {}, {}, {}, "AA", {valueMissingText(W)}, true},
    };
    int run = 0;
    for (const FileShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool isEngine = c.kind == E;
        const QString unitName = QStringLiteral("unit%1").arg(++run);
        QString text = UnitTextShapes::generatedUnitText(
            isEngine, unitName, isEngine ? QStringLiteral("Shaped engine") : QStringLiteral("Shaped wagon"), c.couplings);
        if (c.shape) {
            const QString shaped = c.shape(text);
            ASSERT_NE(shaped, text) << "the shape applies";
            text = shaped;
        }
        const QString folder = dir.filePath(unitName);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + '/' + unitName + (isEngine ? ".eng" : ".wag");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encodeMstsUnicode(text));
        }
        expectWhatTheFileReads(c, path, questions);
    }
}

// Real engines and wagons, as they are and edited into the shapes above: after OK each
// reads as a fresh scan of the written file reads it, and a coupler word the file has no
// Type line for is said and leaves the file byte for byte as it was.
TEST_F(UnitParameterEditorTest, CorpusUnitsAfterOkAreWhatTheFileReads)
{
    using namespace UnitTextShapes;
    const QString trainset = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET/");
    const char* oneBlockWagon = "LLW 89' Flat Cars/rttx2_mt.wag";
    const char* oneBlockEngine = "SF F45Set/SF_5986.eng";
    const char* twoBlockWagon = "40ft_Hi-Cube_Boxcars/ATSF_14005_LD.wag";
    const char* twoBlockEngine = "ATSF_C40-8W_837/ATSF_8-40CW_837.eng";
    if (!QFile::exists(trainset + QString::fromUtf8(twoBlockEngine)))
        GTEST_SKIP() << "corpus not present";
    const UnitKind E = UnitKind::Engine;
    const UnitKind W = UnitKind::Wagon;
    const QString coupling = couplingNotChangedText();
    struct CorpusCase {
        const char* source;
        FileShapeCase c;
    };
    const QList<CorpusCase> cases = {
        {oneBlockWagon, {"one Coupling block, Bar in the front box", W, {}, nullptr, {}, {}, "Bar", {}, {}, "AA",
                         {coupling}, true}},
        {oneBlockEngine, {"an engine with one Coupling block, Bar in the front box", E, {}, nullptr, {}, {}, "Bar", {},
                          {}, "AA", {coupling}, true}},
        {oneBlockEngine, {"one Coupling block, Chain in both boxes", E, {}, nullptr, {}, {}, "Chain", "Chain", {},
                          "CC", {}, false}},
        {oneBlockEngine, {"couplers from an include, Bar in the front box", E, {}, includeBesideBuffers, {}, {},
                          "Bar", {}, {}, "??", {coupling}, true}},
        {twoBlockWagon, {"Coupling blocks after BrakeEquipmentType, Bar in the rear box", W, {}, couplingsAfterBrakes,
                         {}, {}, {}, "Bar", {}, "AA", {coupling}, true}},
        {twoBlockEngine, {"an engine's Coupling blocks after BrakeEquipmentType, Bar in the rear box", E, {},
                          couplingsAfterBrakes, {}, {}, {}, "Bar", {}, "AA", {coupling}, true}},
        {twoBlockWagon, {"unknown coupler words, the mass left", W, {}, screwCouplings, {}, {}, {}, {}, {}, "AA", {},
                         false}},
        {twoBlockWagon, {"unknown coupler words, the mass changed", W, {}, screwCouplings, {}, "64.5", {}, {}, {}, "AA",
                         {}, false}},
        {twoBlockEngine, {"a typed rear word, the power left", E, {}, nullptr, {}, {}, {}, {}, "Screw", "A?", {},
                          false}},
        {twoBlockEngine, {"a typed rear word, the power changed", E, {}, nullptr, {}, "3100", {}, {}, "Screw", "A?", {},
                          false}},
        {twoBlockEngine, {"an engine's Name sharing its block's )", E, {}, nameClosesItsBlock, "Renamed", {}, {}, {},
                          {}, "AA", {}, false}},
        {twoBlockWagon, {"a wagon's Name sharing its block's )", W, {}, nameClosesItsBlock, "Renamed", {}, {}, {}, {},
                         "AA", {}, false}},
        {oneBlockWagon, {"an empty mass box", W, {}, nullptr, {}, "", {}, {}, {}, "AA", {valueMissingText(W)}, true}},
        {twoBlockEngine, {"an empty power box", E, {}, nullptr, "Renamed", "", {}, {}, {}, "AA",
                          {valueMissingText(E)}, true}},
    };
    int run = 0;
    for (const CorpusCase& corpus : cases) {
        const FileShapeCase& c = corpus.c;
        SCOPED_TRACE(std::string(corpus.source) + ": " + c.what);
        const QString source = QString::fromUtf8(corpus.source);
        QString text = decodeMstsText(bytesOf(trainset + source)).value().text;
        if (c.shape) {
            const QString shaped = c.shape(text);
            ASSERT_NE(shaped, text) << "the shape applies";
            text = shaped;
        }
        const QString folder = dir.filePath(QStringLiteral("corpus%1/").arg(++run) + source.section(u'/', 0, 0));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + '/' + QFileInfo(source).fileName();
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encodeMstsUnicode(text));
        }
        expectWhatTheFileReads(c, path, questions);
    }
}

// Every real unit the catalogue reads, given another front coupler: after OK its entry
// and line are what a fresh scan of the file reads. Where the file has no place for the
// word (one Coupling block, blocks after BrakeEquipmentType) it is said, and the file
// stays byte for byte as it was.
TEST_F(UnitParameterEditorTest, EveryCorpusUnitGivenAnotherFrontCouplerReadsAsItsFile)
{
    using namespace UnitTextShapes;
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QDir(corpus + QStringLiteral("/amtrak115+ORTS-Activity")).exists())
        GTEST_SKIP() << "corpus not present";
    int run = 0;
    int catalogued = 0;
    int said = 0;
    QDirIterator files(corpus, {"*.eng", "*.wag"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        SCOPED_TRACE(source.mid(corpus.size()).toStdString());
        const UnitKind kind = source.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive) ? UnitKind::Engine
                                                                                           : UnitKind::Wagon;
        const QString folder = dir.filePath(QStringLiteral("unit%1").arg(++run));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + '/' + QFileInfo(source).fileName();
        ASSERT_TRUE(QFile::copy(source, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const UnitFileOutcome first = scanOf(kind, path);
        if (!first.added)
            continue; // not in the catalogue, so never edited
        ++catalogued;
        const bool isEngine = kind == UnitKind::Engine;
        UnitTable table(isEngine ? kEngineTableLimit : kWagonTableLimit);
        ASSERT_TRUE(table.add(first.unit));
        const QByteArray before = bytesOf(path);
        questions.script.asked.clear();

        UnitParameterEditor editor(kind, table);
        ASSERT_TRUE(editor.load(unitListLine(first.unit, isEngine), 0, 0));
        const QString word = first.unit.frontCoupler == u"B" ? QStringLiteral("Chain") : QStringLiteral("Bar");
        editor.chooseFront(word);
        const QString line = editor.ok();

        const UnitFileOutcome again = scanOf(kind, path);
        ASSERT_TRUE(again.added);
        EXPECT_EQ(table.at(0), again.unit);
        EXPECT_EQ(line.toStdString(), unitListLine(again.unit, isEngine).toStdString());
        if (questions.script.asked.isEmpty()) {
            EXPECT_TRUE(bytesOf(path) != before || again.unit.frontCoupler == word.left(1));
            continue;
        }
        ++said;
        ASSERT_EQ(questions.script.asked.size(), 1);
        EXPECT_EQ(questions.script.asked[0].text, couplingNotChangedText());
        EXPECT_EQ(bytesOf(path), before) << "byte for byte as before";
        EXPECT_NE(again.unit.frontCoupler, word.left(1));
    }
    EXPECT_GT(catalogued, 100);
    EXPECT_GT(said, 0) << "real units with one Coupling block say so";
}

// A unit without a Name statement is named after its file as the folder spells it, which
// may differ in letter case from its Wagon line: after OK it keeps that name.
TEST_F(UnitParameterEditorTest, AUnitWithoutANameKeepsTheNameOfItsFile)
{
    using namespace UnitTextShapes;
    WagonSpec made;
    made.wagonName = QStringLiteral("MixedCase");
    const QString text = wagonFileText(made);
    ASSERT_FALSE(text.contains(QStringLiteral("Name (")));
    const QString path = dir.filePath(QStringLiteral("mixed/mixedcase.wag"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("mixed"))));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeMstsUnicode(text));
    }
    const UnitFileOutcome first = scanOf(UnitKind::Wagon, path);
    ASSERT_TRUE(first.added);
    ASSERT_EQ(first.unit.displayName, QStringLiteral("mixedcase"));
    ASSERT_EQ(first.unit.fileName, QStringLiteral("MixedCase.wag"));
    wagons.add(first.unit);

    UnitParameterEditor editor(UnitKind::Wagon, wagons);
    ASSERT_TRUE(editor.load(unitListLine(first.unit, false), 0, 0));
    editor.valueBox = QStringLiteral("48");
    const QString line = editor.ok();
    EXPECT_TRUE(questions.script.asked.isEmpty());
    const UnitFileOutcome again = scanOf(UnitKind::Wagon, path);
    EXPECT_EQ(wagons.at(0), again.unit);
    EXPECT_EQ(line.toStdString(), unitListLine(again.unit, false).toStdString());
    EXPECT_TRUE(line.startsWith(QStringLiteral("mixedcase "))) << qPrintable(line);
    EXPECT_FLOAT_EQ(wagons.at(0).mass, 48.0f);
}

namespace {

// A unit file saved the way a text editor saves it while the program runs: each form
// MSTS reads, with CR LF or LF line ends.
struct SavedForm {
    MstsTextForm form;
    const char* end;
    std::string what() const
    {
        return std::string(mstsTextFormName(form)) + (QByteArray(end) == "\n" ? " with LF" : " with CR LF");
    }
};

// The messages asked so far, by their texts, one line each.
std::string askedTexts(const ScriptedQuestions& script)
{
    QStringList asked;
    for (const Message& m : script.asked)
        asked.append(m.text);
    return asked.join(u'|').toStdString();
}

// The file as Tests - Check for non-Unicode files converts it, scanned as the catalogue
// scans it at its next loading.
UnitFileOutcome scanOnceConverted(UnitKind kind, const QString& path)
{
    const UnicodeForm converted = mstsUnicodeFormOf(bytesOf(path));
    EXPECT_NE(converted.verdict, UnicodeForm::Verdict::Refuse) << converted.reason.toStdString();
    if (converted.verdict == UnicodeForm::Verdict::Convert) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(converted.bytes);
    }
    return UnitTextShapes::scanOf(kind, path);
}

} // namespace

// A generated engine or wagon with one or two Coupling blocks, catalogued as MSTS Unicode
// text and then saved in another form: both coupler boxes changed, the file takes what
// it has a place for and keeps its form and line ends; the entry and its line are what
// the file now holds; only a front word the file has no place for is said not changed;
// a form the catalogue's next scan leaves out is said so.
TEST_F(UnitParameterEditorTest, UnitsSavedInAnotherFormShowWhatTheFileTookAfterOk)
{
    using namespace UnitTextShapes;
    const QString A = QStringLiteral("Automatic");
    struct Words {
        QString front;
        QString rear;
    };
    int run = 0;
    for (const UnitKind kind : {UnitKind::Engine, UnitKind::Wagon}) {
        const bool isEngine = kind == UnitKind::Engine;
        for (const MstsTextForm form : {MstsTextForm::Utf16Le, MstsTextForm::Utf16Be, MstsTextForm::Utf8,
                                        MstsTextForm::Utf8Marked, MstsTextForm::Ansi}) {
            for (const char* end : {"\r\n", "\n"}) {
                const SavedForm saved{form, end};
                for (const int blocks : {1, 2}) {
                    for (const Words& words : {Words{"Chain", "Chain"}, Words{"Bar", "Chain"}}) {
                        SCOPED_TRACE(saved.what() + ", " + std::to_string(blocks) + " Coupling block(s), front " +
                                     words.front.toStdString() + ", rear " + words.rear.toStdString() +
                                     (isEngine ? ", engine" : ", wagon"));
                        const QString name = QStringLiteral("saved%1").arg(++run);
                        const QStringList before = blocks == 1 ? QStringList{A} : QStringList{A, A};
                        const QString text = generatedUnitText(isEngine, name, QStringLiteral("S\u00e4ved unit"), before);
                        const QString folder = dir.filePath(name);
                        ASSERT_TRUE(QDir().mkpath(folder));
                        const QString path = folder + '/' + name + (isEngine ? ".eng" : ".wag");
                        {
                            QFile f(path);
                            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                            f.write(encodeMstsUnicode(text));
                        }
                        const UnitFileOutcome first = scanOf(kind, path);
                        ASSERT_TRUE(first.added) << qPrintable(first.blocks.join(u'\n'));
                        UnitTable table(isEngine ? kEngineTableLimit : kWagonTableLimit);
                        ASSERT_TRUE(table.add(first.unit));
                        {
                            QFile f(path);
                            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                            f.write(encodeMstsText(withLineEnds(text, QString::fromLatin1(end)), form).value());
                        }
                        questions.script.asked.clear();

                        UnitParameterEditor editor(kind, table);
                        ASSERT_TRUE(editor.load(unitListLine(first.unit, isEngine), 0, 0));
                        editor.chooseFront(words.front);
                        editor.chooseRear(words.rear);
                        const QString line = editor.ok();

                        // The rear word goes into the first block, the front word into the second.
                        const QStringList took = blocks == 1 ? QStringList{words.rear} : QStringList{words.rear, words.front};
                        const QByteArray after = bytesOf(path);
                        EXPECT_EQ(after, encodeMstsText(withLineEnds(generatedUnitText(isEngine, name,
                                                                                       QStringLiteral("S\u00e4ved unit"), took),
                                                                     QString::fromLatin1(end)),
                                                        form)
                                             .value());
                        QStringList expected;
                        if (blocks == 1 && words.front != words.rear)
                            expected.append(couplingNotChangedText());
                        const bool scanTakesIt = unicodeFirstLineTestBytes(after);
                        EXPECT_EQ(scanTakesIt, QByteArray(end) == "\r\n" &&
                                                   (form == MstsTextForm::Utf16Le || form == MstsTextForm::Utf16Be));
                        if (!scanTakesIt)
                            expected.append(notMstsUnicodeText(kind, QDir::toNativeSeparators(path)));
                        EXPECT_EQ(askedTexts(questions.script), expected.join(u'|').toStdString());

                        // One block: the front coupler reads from it, as the rear word.
                        const QString front = words.front.left(1);
                        const QString rear = words.rear.left(1);
                        EXPECT_EQ(table.at(0).rearCoupler, rear);
                        EXPECT_EQ(table.at(0).frontCoupler, blocks == 1 ? rear : front);
                        EXPECT_EQ(line, unitListLine(table.at(0), isEngine));
                        const UnitFileOutcome again = scanOnceConverted(kind, path);
                        ASSERT_TRUE(again.added) << qPrintable(again.blocks.join(u'\n'));
                        EXPECT_EQ(table.at(0), again.unit);
                    }
                }
            }
        }
    }
}

// Every real unit the catalogue reads, saved in each form a text editor may give it and
// both coupler boxes given a word neither coupler has: the file takes what it has a place
// for in the form it was saved in; the entry and its line are what the file holds; "The
// Coupling could not be changed!" is said exactly when a coupler does not read as the
// word; a form the next scan leaves out is said so.
TEST_F(UnitParameterEditorTest, EveryCorpusUnitSavedInAnotherFormShowsWhatItsFileTook)
{
    using namespace UnitTextShapes;
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QDir(corpus + QStringLiteral("/amtrak115+ORTS-Activity")).exists())
        GTEST_SKIP() << "corpus not present";
    const QList<SavedForm> forms = {{MstsTextForm::Utf16Le, "\n"},
                                    {MstsTextForm::Utf8, "\r\n"},
                                    {MstsTextForm::Utf8Marked, "\n"},
                                    {MstsTextForm::Utf16Be, "\r\n"},
                                    {MstsTextForm::Ansi, "\r\n"}};
    QStringList sources;
    QDirIterator files(corpus, {"*.eng", "*.wag"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        sources.append(files.next());
    sources.sort();
    int run = 0;
    for (const SavedForm& saved : forms) {
        SCOPED_TRACE(saved.what());
        int catalogued = 0;
        int takenBoth = 0;
        for (const QString& source : std::as_const(sources)) {
            SCOPED_TRACE(source.mid(corpus.size()).toStdString());
            const UnitKind kind = source.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive) ? UnitKind::Engine
                                                                                               : UnitKind::Wagon;
            const bool isEngine = kind == UnitKind::Engine;
            const QString folder = dir.filePath(QStringLiteral("unit%1").arg(++run));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + '/' + QFileInfo(source).fileName();
            ASSERT_TRUE(QFile::copy(source, path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            const UnitFileOutcome first = scanOf(kind, path);
            if (!first.added)
                continue; // not in the catalogue, so never edited
            const std::optional<MstsFormText> read = decodeMstsText(bytesOf(path));
            ASSERT_TRUE(read);
            const QString end = QString::fromLatin1(saved.end);
            const std::optional<QByteArray> resaved = encodeMstsText(withLineEnds(read->text, end), saved.form);
            if (!resaved)
                continue; // 8-bit text cannot hold its characters
            ++catalogued;
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(*resaved);
            }
            UnitTable table(isEngine ? kEngineTableLimit : kWagonTableLimit);
            ASSERT_TRUE(table.add(first.unit));
            questions.script.asked.clear();

            UnitParameterEditor editor(kind, table);
            ASSERT_TRUE(editor.load(unitListLine(first.unit, isEngine), 0, 0));
            QString word;
            for (const QString& candidate : UnitParameterEditor::couplerWords()) {
                if (candidate.left(1) != first.unit.frontCoupler && candidate.left(1) != first.unit.rearCoupler) {
                    word = candidate;
                    break;
                }
            }
            editor.chooseFront(word);
            editor.chooseRear(word);
            const QString line = editor.ok();

            // Its form and line ends stay as they were saved.
            const QByteArray after = bytesOf(path);
            const std::optional<MstsFormText> now = decodeMstsText(after);
            ASSERT_TRUE(now);
            EXPECT_EQ(encodeMstsText(withLineEnds(now->text, end), saved.form), after);

            const UnitRecord& unit = table.at(0);
            const bool bothRead = unit.frontCoupler == word.left(1) && unit.rearCoupler == word.left(1);
            takenBoth += bothRead ? 1 : 0;
            QStringList expected;
            if (!bothRead)
                expected.append(couplingNotChangedText());
            if (!unicodeFirstLineTestBytes(after))
                expected.append(notMstsUnicodeText(kind, QDir::toNativeSeparators(path)));
            EXPECT_EQ(askedTexts(questions.script), expected.join(u'|').toStdString());
            EXPECT_EQ(line, unitListLine(unit, isEngine));
            const UnitFileOutcome again = scanOnceConverted(kind, path);
            ASSERT_TRUE(again.added) << qPrintable(again.blocks.join(u'\n'));
            EXPECT_EQ(unit, again.unit);
        }
        EXPECT_GT(catalogued, 100);
        EXPECT_GT(takenBoth, catalogued / 2) << "most real units take a word in both couplers";
    }
}

// A unit with one Coupling block saved with a header line the scan takes in no form: the
// entry keeps what OK set where the one block took the front word as the rear one, and
// only a front word it did not take is said not changed.
TEST_F(UnitParameterEditorTest, AFileTheScanTakesInNoFormKeepsTheFrontWordItsOneBlockTook)
{
    using namespace UnitTextShapes;
    struct Case {
        QString front;
        QString rear;
        QString frontAfter;
        bool said;
    };
    int run = 0;
    for (const Case& c : {Case{"Chain", "Chain", "C", false}, Case{"Bar", "Chain", "A", true}}) {
        SCOPED_TRACE(c.front.toStdString() + " / " + c.rear.toStdString());
        const QString name = QStringLiteral("header%1").arg(++run);
        const QString text = generatedUnitText(true, name, QStringLiteral("Header"), {QStringLiteral("Automatic")});
        const QString folder = dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + '/' + name + ".eng";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encodeMstsUnicode(text));
        }
        const UnitFileOutcome first = scanOf(UnitKind::Engine, path);
        ASSERT_TRUE(first.added);
        UnitTable table(kEngineTableLimit);
        ASSERT_TRUE(table.add(first.unit));
        QString broken = text;
        broken.replace(H, H + QStringLiteral("_"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(broken.toUtf8());
        }
        ASSERT_FALSE(readEngineBytesInAnyForm(name + ".eng", QDir::toNativeSeparators(folder), bytesOf(path)).added);
        questions.script.asked.clear();

        UnitParameterEditor editor(UnitKind::Engine, table);
        ASSERT_TRUE(editor.load(unitListLine(first.unit, true), 0, 0));
        editor.chooseFront(c.front);
        editor.chooseRear(c.rear);
        const QString line = editor.ok();
        EXPECT_TRUE(bytesOf(path).contains("Type ( Chain )"));
        QStringList expected;
        if (c.said)
            expected.append(couplingNotChangedText());
        expected.append(notMstsUnicodeText(UnitKind::Engine, QDir::toNativeSeparators(path)));
        EXPECT_EQ(askedTexts(questions.script), expected.join(u'|').toStdString());
        EXPECT_EQ(table.at(0).rearCoupler, QStringLiteral("C"));
        EXPECT_EQ(table.at(0).frontCoupler, c.frontAfter);
        EXPECT_TRUE(line.contains('[' + c.frontAfter + "C]")) << qPrintable(line);
    }
}

namespace {

// A name holding both escapes MSTS files write: \" and \\.
const QString kEscapedName = QStringLiteral(R"(Big \"Boy\" C:\\x)");

// A unit file's text whose Name statement holds kEscapedName, laid out in one of the ways
// MSTS reads it, and that statement as it stands there.
struct LaidOutName {
    std::string what;
    QString text;
    QString statement;
};

// Every layout of the Name statement of text (CR LF, with one Name statement on a line
// of its own, as the generator and MSTS's own files write it).
QList<LaidOutName> escapedNameLayouts(const QString& text)
{
    static const QRegularExpression nameLine(QStringLiteral(R"((?m)^([ \t]*)Name \( "[^"\r\n]*" \)[ \t]*(?=\r\n))"));
    const QRegularExpressionMatch found = nameLine.match(text);
    if (!found.hasMatch())
        return {};
    const QString indent = found.captured(1);
    const QString before = text.left(found.capturedStart());
    const QString after = text.mid(found.capturedEnd());
    const QString quoted = '"' + kEscapedName + '"';
    const QString plain = QStringLiteral("Name ( ") + quoted + QStringLiteral(" )");
    QList<LaidOutName> layouts;
    auto onItsLine = [&](const char* what, const QString& lead, const QString& statement, const QString& trail = {}) {
        layouts.append({what, before + lead + statement + trail + after, statement});
    };
    onItsLine("as MSTS writes it", indent, plain);
    onItsLine("indented with blanks", QStringLiteral("    "), plain);
    onItsLine("not indented", QString(), plain);
    onItsLine("keyword in capitals", indent, QStringLiteral("NAME ( ") + quoted + QStringLiteral(" )"));
    onItsLine("keyword in small letters, no blanks", indent, QStringLiteral("name(") + quoted + ')');
    onItsLine("the value on the next line", indent,
              QStringLiteral("Name (\r\n") + indent + '\t' + quoted + QStringLiteral(" )"));
    onItsLine("the ( on the next line", indent, QStringLiteral("Name\r\n") + indent + QStringLiteral("( ") + quoted + " )");
    onItsLine("the ) on the next line", indent, QStringLiteral("Name ( ") + quoted + QStringLiteral("\r\n") + indent + ')');
    onItsLine("beside other statements on its line", indent + QStringLiteral("Comment ( x ) "), plain,
              QStringLiteral("\tComment ( \"y\" )"));
    // The statement moved onto the line that opens or closes its block.
    const QString without = before.chopped(2) + after;
    const MstsStatements read = MstsStatements::read(without);
    for (const int block : read.topLevel()) {
        if (read.begin(block) >= before.size() || read.end(block) < before.size())
            continue;
        QString opening = without;
        opening.insert(opening.indexOf(QStringLiteral("\r\n"), read.begin(block)), ' ' + plain);
        layouts.append({"on its block's opening line", opening, plain});
        QString closing = without;
        closing.insert(read.tokens()[read.statements()[block].close].begin, plain + ' ');
        layouts.append({"on its block's closing line", closing, plain});
    }
    return layouts;
}

} // namespace

// A unit whose Name holds \" and \\, its file in every form MSTS reads, with every kind
// of line end and the statement laid out every way MSTS reads it: the name box shows the
// name as the file writes it; OK without a change leaves the file byte for byte; " 2"
// typed after the name, with a new power or mass and a rear coupler, writes the name back
// escapes and all with " 2" after it, and those statements alone change.
void UnitParameterEditorTest::checkEscapedNameLayouts(UnitKind kind, const QString& text, const QString& fileName)
{
    const bool isEngine = kind == UnitKind::Engine;
    const QList<LaidOutName> layouts = escapedNameLayouts(text);
    ASSERT_EQ(layouts.size(), 11);
    const QString folder = dir.filePath(QStringLiteral("escaped%1").arg(++m_run));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + '/' + fileName;
    auto write = [&path](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(encodeMstsUnicode(layouts.first().text));
    const UnitFileOutcome first = UnitTextShapes::scanOf(kind, path);
    ASSERT_TRUE(first.added) << qPrintable(first.blocks.join(u'\n'));
    UnitTable table(isEngine ? kEngineTableLimit : kWagonTableLimit);
    ASSERT_TRUE(table.add(first.unit));

    const QString typed = kEscapedName + QStringLiteral(" 2");
    for (const LaidOutName& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // What the edit writes: the Name statement, the power or mass, and the first
        // Coupling block's Type.
        QString edited = layout.text;
        edited.replace(edited.indexOf(layout.statement), layout.statement.size(),
                       QStringLiteral("Name ( \"") + typed + QStringLiteral("\" )"));
        static const QRegularExpression power(QStringLiteral(R"((?m)^([ \t]*)MaxPower \( [^)\r\n]* \))"));
        static const QRegularExpression mass(QStringLiteral(R"((?m)^([ \t]*)Mass \( [^)\r\n]* \))"));
        ASSERT_TRUE((isEngine ? power : mass).match(edited).hasMatch());
        const qsizetype type = edited.indexOf(QStringLiteral("Type ( Automatic )"), edited.indexOf(QStringLiteral("Coupling (")));
        ASSERT_GT(type, 0);
        edited.replace(type, 18, QStringLiteral("Type ( Bar )"));
        for (const MstsTextForm form : {MstsTextForm::Utf16Le, MstsTextForm::Utf16Be, MstsTextForm::Utf8,
                                        MstsTextForm::Utf8Marked, MstsTextForm::Ansi}) {
            for (const QString end : {"\r\n", "\n", "\r"}) {
                SCOPED_TRACE(std::string(mstsTextFormName(form)) + ", line ends " + end.toUtf8().toHex().toStdString());
                const QByteArray bytes = encodeMstsText(withLineEnds(layout.text, end), form).value();
                write(bytes);
                table.entry(0) = first.unit;
                UnitParameterEditor unchanged(kind, table);
                ASSERT_TRUE(unchanged.load(unitListLine(table.at(0), isEngine), 0, 0));
                EXPECT_EQ(unchanged.nameBox, kEscapedName);
                unchanged.ok();
                EXPECT_EQ(bytesOf(path), bytes) << "OK without a change";

                table.entry(0) = first.unit;
                questions.script.asked.clear();
                UnitParameterEditor editor(kind, table);
                ASSERT_TRUE(editor.load(unitListLine(table.at(0), isEngine), 0, 0));
                editor.editName(typed);
                editor.valueBox = isEngine ? QStringLiteral("1234") : QStringLiteral("56.5");
                editor.chooseRear(QStringLiteral("Bar"));
                const QString line = editor.ok();
                QString expected = edited;
                expected.replace(isEngine ? power : mass, isEngine ? QStringLiteral("\\1MaxPower ( 1234") + editor.powerUnit + " )"
                                                                   : QStringLiteral("\\1Mass ( 56.5t )"));
                const QByteArray after = bytesOf(path);
                EXPECT_EQ(after, encodeMstsText(withLineEnds(expected, end), form).value());
                const QString notUnicode = notMstsUnicodeText(kind, QDir::toNativeSeparators(path));
                EXPECT_EQ(askedTexts(questions.script),
                          unicodeFirstLineTestBytes(after) ? std::string() : notUnicode.toStdString());
                EXPECT_EQ(line, unitListLine(table.at(0), isEngine));
            }
        }
    }
}

TEST_F(UnitParameterEditorTest, AGeneratedUnitKeepsTheEscapesOfItsNameInEveryLayoutFormAndLineEnd)
{
    using namespace UnitTextShapes;
    const QStringList couplings = {QStringLiteral("Automatic"), QStringLiteral("Automatic")};
    checkEscapedNameLayouts(UnitKind::Engine, generatedUnitText(true, "esc", "Plain name", couplings), "esc.eng");
    checkEscapedNameLayouts(UnitKind::Wagon, generatedUnitText(false, "esc", "Plain name", couplings), "esc.wag");
}

TEST_F(UnitParameterEditorTest, TheRealAtsf880KeepsTheEscapesOfItsNameInEveryLayoutFormAndLineEnd)
{
    const QString source = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET/ATSF880/ATSF880.eng");
    if (!QFile::exists(source))
        GTEST_SKIP() << "corpus not present";
    checkEscapedNameLayouts(UnitKind::Engine, decodeMstsText(bytesOf(source)).value().text, "ATSF880.eng");
}

// Every real unit whose file names it, given a Name holding \" and \\: the name box shows
// it as the file writes it, and " 2" typed after it writes it back escapes and all, the
// rest of the file byte for byte as it was.
TEST_F(UnitParameterEditorTest, EveryRealUnitGivenAnEscapedNameKeepsItsEscapes)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QDir(corpus + QStringLiteral("/amtrak115+ORTS-Activity")).exists())
        GTEST_SKIP() << "corpus not present";
    static const QRegularExpression nameStatement(QStringLiteral(R"((?mi)^[ \t]*(Name[ \t]*\([ \t]*"[^"\r\n]*"[ \t]*\)))"));
    const QString typed = kEscapedName + QStringLiteral(" 2");
    QStringList sources;
    QDirIterator files(corpus, {"*.eng", "*.wag"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        sources.append(files.next());
    sources.sort();
    int named = 0;
    for (const QString& source : std::as_const(sources)) {
        SCOPED_TRACE(source.mid(corpus.size()).toStdString());
        const std::optional<MstsFormText> read = decodeMstsText(bytesOf(source));
        ASSERT_TRUE(read);
        const QRegularExpressionMatch found = nameStatement.match(read->text);
        if (!found.hasMatch())
            continue;
        ++named;
        QString text = read->text;
        const QString held = QStringLiteral("Name ( \"") + kEscapedName + "\" )";
        text.replace(found.capturedStart(1), found.capturedLength(1), held); // as MSTS writes it
        const UnitKind kind = source.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive) ? UnitKind::Engine : UnitKind::Wagon;
        UnitTable& table = kind == UnitKind::Engine ? engines : wagons;
        // Only the name box is changed: the others open as the entry has them.
        UnitRecord entry;
        entry.frontCoupler = entry.rearCoupler = QStringLiteral("A");
        const int index = addUnit(table, QStringLiteral("real%1").arg(named), QFileInfo(source).fileName(), text, entry);
        const QString path = QDir(table.at(index).folderPath).filePath(QFileInfo(source).fileName());
        questions.script.asked.clear();
        UnitParameterEditor editor(kind, table);
        ASSERT_TRUE(editor.load(unitListLine(table.at(index), kind == UnitKind::Engine), 0, index));
        EXPECT_EQ(editor.nameBox, kEscapedName);
        editor.editName(typed);
        editor.ok();
        EXPECT_EQ(askedTexts(questions.script), std::string());
        text.replace(found.capturedStart(1), held.size(), QStringLiteral("Name ( \"") + typed + "\" )");
        EXPECT_EQ(bytesOf(path), encodeMstsUnicode(text));
    }
    EXPECT_GT(named, 110);
}
