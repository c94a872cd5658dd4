#include "ConsistTestSupport.h"

#include "common/MstsText.h"
#include "consist/ConsistFile.h"
#include "tests/support/IndentEdits.h"
#include "tests/support/ListLineUnits.h"
#include "tests/support/TabbedReferences.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

ConsistFile::ReadResult readBytesAsConsist(const QByteArray& bytes, const UnitTable& engines,
                                           const UnitTable& wagons, const QLocale& locale = kEnglish)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ConsistFile::read(buffer, engines, wagons, locale);
}

QStringList header(const QString& trainCfg = "\tTrainCfg ( test",
                   const QString& name = "\t\tName ( \"A test\" )")
{
    QStringList lines{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", trainCfg};
    if (!name.isEmpty())
        lines << name;
    lines << "\t\tSerial ( 3 )" << "\t\tMaxVelocity ( 33.00000 1.00000 )"
          << "\t\tNextWagonUID ( 9 )" << "\t\tDurability ( 0.50000 )";
    return lines;
}

QStringList footer() { return {"\t)", ")"}; }

} // namespace

// --- writer --------------------------------------------------------------------

class ConsistWriterTest : public ConsistFixture {};

TEST_F(ConsistWriterTest, GoldenFileWithFlippedUnitsQuotingUidFormsAndDefaults)
{
    state.engineTable.add(makeEngine("GP 38 (blue)", "US Diesel"));
    state.engineTable.add(makeEngine("odd", "Odd", "????????"));
    state.engineTable.add(makeEngine("steamer(1)", "Steam", "Steam"));
    state.wagonTable.add(makeWagon("box(red)", "Freight"));
    state.wagonTable.add(makeWagon("tank car", "My Wagons", "Tender"));
    for (const UnitRecord& u : state.engineTable.units())
        ASSERT_TRUE(addEngineOfLine(*model, state, listLineOf(u)));
    for (const UnitRecord& u : state.wagonTable.units())
        ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(u)));
    // order: GP 38, odd, steamer, box, tank
    const float uids[] = {2.5f, 7, 4, 2.5f, 3};
    for (int i = 0; i < 5; ++i)
        model->slotRef(i).uid = uids[i];
    // Right click flips the engine in slot 0 and the wagon in slot 3.
    for (int slot : {0, 3}) {
        model->picturePressed(slot, ConsistModel::RightButton, ConsistModel::NoModifier);
        model->pictureClicked(slot);
    }
    model->setHeaderText(ConsistModel::FileNameBox, "My train");
    ASSERT_TRUE(model->saveConsistFile());

    const QStringList golden{
        "SIMISA@@@@@@@@@@JINX0D0t______",
        "",
        "Train (",
        "\tTrainCfg ( \"My train\"",
        "\t\tSerial ( 1 )",
        "\t\tMaxVelocity ( 40.00000 1.00000 )",
        "\t\tNextWagonUID ( 8 )",
        "\t\tDurability ( 1.00000 )",
        "\t\tEngine (",
        "\t\t\tFlip ( )",
        "\t\t\tUiD ( 2.5 )",
        "\t\t\tEngineData ( \"GP 38 (blue)\" \"US Diesel\" )",
        "\t\t)",
        "\t\tEngine (",
        "\t\t\tUiD ( 7 )",
        "\t\t\tEngineData ( odd Odd )",
        "\t\t)",
        "\t\tEngine (",
        "\t\t\tUiD ( 4 )",
        "\t\t\tEngineData ( \"steamer(1)\" Steam )",
        "\t\t)",
        "\t\tWagon (",
        "\t\t\tWagonData ( box(red) Freight )",
        "\t\t\tUiD ( 2 )",
        "\t\t\tFlip ( )",
        "\t\t)",
        "\t\tWagon (",
        "\t\t\tWagonData ( \"tank car\" \"My Wagons\" )",
        "\t\t\tUiD ( 3 )",
        "\t\t)",
        "\t)",
        ")",
    };
    const QByteArray bytes = readBytes(consistPath("My train.con"));
    EXPECT_EQ(bytes, mstsFile(golden));
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE\x53\x00\x49\x00", 6)));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x29\x00", 2)));
    EXPECT_FALSE(bytes.endsWith(QByteArray("\x0A\x00", 2)));
    EXPECT_FALSE(model->consistChanged());
}

TEST_F(ConsistWriterTest, HeaderValuesComeFromTheBoxesAndTheCalculator)
{
    state.engineTable.add(makeEngine("loco", "Loco"));
    addEngines(1, state.engineTable.at(0));
    model->setHeaderText(ConsistModel::FileNameBox, "plain");
    model->setHeaderText(ConsistModel::DescriptionBox, "Fast (freight) 'x");
    model->setHeaderText(ConsistModel::MaxVelocityBox, "30.00000 1.00000");
    model->setHeaderText(ConsistModel::DurabilityBox, "0.50000");
    model->setHeaderText(ConsistModel::SerialBox, "12");
    ASSERT_TRUE(model->saveConsistFile());
    QString text = decodeUtf16Le(readBytes(consistPath("plain.con")).mid(2));
    EXPECT_TRUE(text.contains("\tTrainCfg ( plain\r\n\t\tName ( \"Fast (freight) 'x\" )\r\n"
                              "\t\tSerial ( 12 )\r\n\t\tMaxVelocity ( 30.00000 1.00000 )\r\n"
                              "\t\tNextWagonUID ( 2 )\r\n\t\tDurability ( 0.50000 )\r\n"))
        << qPrintable(text);

    model->setMaxVelocityResult("55.50000 0.90000");
    answers.script.queue(Answer::Yes); // overwrite
    ASSERT_TRUE(model->saveConsistFile());
    text = decodeUtf16Le(readBytes(consistPath("plain.con")).mid(2));
    EXPECT_TRUE(text.contains("\t\tMaxVelocity ( 55.50000 0.90000 )\r\n"));
}

TEST(ConsistFileFormat, UidFormsFollowTheLocale)
{
    struct Case {
        float uid;
        QLocale locale;
        const char* engineText;
        qint64 whole;
    } cases[] = {
        {2.5f, kEnglish, "2.5", 2},   {3.5f, kEnglish, "3.5", 4},     {2.7f, kEnglish, "2.7", 3},
        {2.5f, kGerman, "2,5", 2},    {2.7f, kGerman, "2,7", 2},      {12, kGerman, "12", 12},
        {1234567, kEnglish, "1234567", 1234567}, {0, kEnglish, "0", 0}, {-3, kEnglish, "-3", -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsistFile::engineUidText(c.uid, c.locale), QString(c.engineText)) << c.uid;
        EXPECT_EQ(ConsistFile::wholeNumberUid(c.uid, c.locale), c.whole) << c.uid;
    }
}

TEST(ConsistFileFormat, QuotingDependsOnTheBlockKind)
{
    using ConsistFile::BlockKind;
    EXPECT_EQ(ConsistFile::quoteToken("a(b)", BlockKind::Engine), "\"a(b)\"");
    EXPECT_EQ(ConsistFile::quoteToken("a(b)", BlockKind::Wagon), "a(b)");
    EXPECT_EQ(ConsistFile::quoteToken("a b", BlockKind::Wagon), "\"a b\"");
    EXPECT_EQ(ConsistFile::quoteToken("a\"b", BlockKind::Engine), "a\"b");
}

TEST(ConsistFileFormat, BlockKindComesFromTheTableNotTheType)
{
    UnitRecord invalidEngine = makeEngine("x", "X", "????????");
    UnitRecord wagonCalledSteam = makeWagon("y", "Y", "Steam");
    EXPECT_EQ(ConsistFile::blockKindOf(invalidEngine), ConsistFile::BlockKind::Engine);
    EXPECT_EQ(ConsistFile::blockKindOf(wagonCalledSteam), ConsistFile::BlockKind::Wagon);
}

TEST(ConsistFileFormat, NoNameLineWithoutDescription)
{
    ConsistFile::HeaderValues values;
    values.trainCfgName = "t";
    const QString text = ConsistFile::composeText(values, {}, kEnglish);
    EXPECT_FALSE(text.contains("Name"));
    EXPECT_TRUE(text.endsWith("\t\tDurability ( 1.00000 )\r\n\t)\r\n)"));
}

// The TrainCfg name reads back in MSTS as that one word, and the six statements and unit
// blocks after it stay TrainCfg's own: a bracket, a double quote, a backslash, a blank, a
// tab or a "+" at its ends puts it between double quotes, with a backslash before each
// double quote and backslash. The loader takes a quoted name as written between the
// quotes, and the light edition, which writes back the name it loaded, writes the line
// it read.
TEST(ConsistFileFormat, TheTrainCfgNameReadsBackAsItself)
{
    const struct {
        QString name;
        QString written;  // the TrainCfg line
        QString readBack; // the loader's name
    } cases[] = {
        {"test", "\tTrainCfg ( test", "test"},
        {"SNCF_TGV-IZI-4551+4521", "\tTrainCfg ( SNCF_TGV-IZI-4551+4521", "SNCF_TGV-IZI-4551+4521"},
        {"Blue Train", "\tTrainCfg ( \"Blue Train\"", "Blue Train"},
        {"A(B", "\tTrainCfg ( \"A(B\"", "A(B"},
        {"A)B", "\tTrainCfg ( \"A)B\"", "A)B"},
        {"(", "\tTrainCfg ( \"(\"", "("},
        {"A\"B", "\tTrainCfg ( \"A\\\"B\"", "A\\\"B"},
        {"sub\\name", "\tTrainCfg ( \"sub\\\\name\"", "sub\\\\name"},
        {"A\tB", "\tTrainCfg ( \"A\tB\"", "A\tB"},
        {"A+", "\tTrainCfg ( \"A+\"", "A+"},
        {"+A", "\tTrainCfg ( \"+A\"", "+A"},
    };
    UnitRecord wagon = makeWagon("box", "Box");
    wagon.uid = 1;
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
    wagons.add(makeWagon("box", "Box"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ConsistFile::HeaderValues values;
        values.trainCfgName = c.name;
        values.description = "d";
        const QString text = ConsistFile::composeText(values, {wagon}, kEnglish);
        EXPECT_EQ(text.split("\r\n").value(3), c.written);

        const MstsStatements read = MstsStatements::read(text);
        ASSERT_TRUE(read.isWhole());
        int trainCfg = -1;
        for (int s = 0; s < read.statements().size(); ++s) {
            if (read.is(s, u"TRAINCFG"))
                trainCfg = s;
        }
        ASSERT_GE(trainCfg, 0);
        // One value, then Name, Serial, MaxVelocity, NextWagonUID, Durability and the wagon.
        EXPECT_EQ(read.statements()[trainCfg].values.size(), 1);
        EXPECT_EQ(read.statements()[trainCfg].children.size(), 6);

        const ConsistFile::ReadResult back = readBytesAsConsist(encodeMstsUnicode(text), engines, wagons);
        ASSERT_EQ(back.status, ConsistFile::ReadStatus::Ok);
        EXPECT_TRUE(back.notPlaced.isEmpty()) << back.notPlaced.join("|").toStdString();
        EXPECT_EQ(back.units.size(), 1);
        EXPECT_EQ(back.description, "d");
        EXPECT_EQ(back.trainCfgName, c.readBack);

        ConsistFile::HeaderValues again = values;
        again.trainCfgName = *back.trainCfgName;
        again.trainCfgNameAsHeld = back.trainCfgNameQuoted;
        EXPECT_EQ(ConsistFile::composeText(again, {wagon}, kEnglish), text);
    }
}

// --- reader ----------------------------------------------------------------------

class ConsistReaderTest : public ::testing::Test {
protected:
    ConsistReaderTest()
    {
        engines.add(makeEngine("dash9", "DASH9", "Diesel", 22.3f, 190.5f));
        engines.add(makeEngine("Big Boy (4014)", "UP", "steam", 40, 500));
        wagons.add(makeWagon("hopper", "Coal", "Freight", 12.25f, 80.125f));
        wagons.add(makeWagon("coach", "Cars", "Carriage", 25, 50));
    }
    ConsistFile::ReadResult readLines(const QStringList& lines, const QLocale& locale = kEnglish)
    {
        return readBytesAsConsist(mstsFile(lines), engines, wagons, locale);
    }
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
};

TEST_F(ConsistReaderTest, ReadsBlocksInEitherOrderAndAnyCase)
{
    const QStringList lines = header() + QStringList{
        "\t\tEngine (", "\t\t\tUiD ( 5 )", "\t\t\tFlip ( )", "\t\t\tEngineData ( DASH9 whatever )",
        "\t\t)",
        "\t\tEngine (", "\t\t\tEngineData ( \"big boy (4014)\" UP )", "\t\t\tUiD ( 1 )", "\t\t)",
        "\t\tWagon (", "\t\t\tFlip ( )", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 3 )",
        "\t\t)",
        "\t\tWagon (", "\t\t\tWagonData ( missing Coal )", "\t\t\tUiD ( 2 )", "\t\t\tFlip ( )",
        "\t\t)",
    } + footer();
    const auto r = readLines(lines);
    ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
    EXPECT_EQ(r.trainCfgName, "test");
    EXPECT_EQ(r.description, "A test");
    EXPECT_EQ(r.serial, "3");
    EXPECT_EQ(r.maxVelocity, "33.00000 1.00000");
    EXPECT_EQ(r.durability, "0.50000");
    ASSERT_EQ(r.units.size(), 4);
    EXPECT_EQ(r.units[0].imageKey, "DSLINV");
    EXPECT_EQ(r.units[0].flipped, -1);
    EXPECT_EQ(r.units[0].uid, 5);
    EXPECT_EQ(r.units[0].fileName, "dash9.eng");
    EXPECT_EQ(r.units[1].imageKey, "ENG"); // "steam" in lower case still a steam engine
    EXPECT_EQ(r.units[1].uid, 1);
    EXPECT_EQ(r.units[2].imageKey, "WAGINV");
    EXPECT_EQ(r.units[3].imageKey, "NOTFOUND");
    EXPECT_EQ(r.units[3].displayName, "missing");
    EXPECT_EQ(r.units[3].flipped, -1);
    EXPECT_TRUE(r.units[3].fileName.isEmpty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.units[i].position, i + 1);
    EXPECT_EQ(r.wagonCount, 1);
    EXPECT_FLOAT_EQ(r.totalLength, 74.55f);
    EXPECT_FLOAT_EQ(r.totalMass, 770.62f); // rounded to two decimals after every unit
}

TEST_F(ConsistReaderTest, HeaderVariants)
{
    struct Case {
        const char* what;
        QString trainCfg;
        QString name;
        ConsistFile::ReadStatus status;
        std::optional<QString> trainCfgName;
        std::optional<QString> description;
    } cases[] = {
        {"quoted", "\tTrainCfg ( \"a b\"", "\t\tName ( \"x y\" )", ConsistFile::ReadStatus::Ok, "a b", "x y"},
        {"unquoted", "\tTrainCfg ( ab", "\t\tName ( xy )", ConsistFile::ReadStatus::Ok, "ab", "xy"},
        {"no Name line", "\tTrainCfg ( ab", "", ConsistFile::ReadStatus::Ok, "ab", std::nullopt},
        {"unquoted name with blank", "\tTrainCfg ( ab", "\t\tName ( x y )",
         ConsistFile::ReadStatus::NameError, "ab", "x y"},
        {"open quote in name", "\tTrainCfg ( ab", "\t\tName ( \"x y )",
         ConsistFile::ReadStatus::NameError, "ab", std::nullopt},
        {"broken TrainCfg then Name", "\tTrainCfg ( \"ab", "\t\tName ( xy )",
         ConsistFile::ReadStatus::NameError, std::nullopt, "xy"},
        {"broken TrainCfg, no Name", "\tTrainCfg ( \"ab", "", ConsistFile::ReadStatus::Ok,
         std::nullopt, std::nullopt},
        {"Name without bracket", "\tTrainCfg ( ab", "\t\tName ( xy", ConsistFile::ReadStatus::NameError,
         "ab", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto r = readLines(header(c.trainCfg, c.name) + footer());
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.trainCfgName, c.trainCfgName) << c.what;
        EXPECT_EQ(r.description, c.description) << c.what;
    }
}

TEST_F(ConsistReaderTest, MalformedFilesGiveTheirStatus)
{
    using S = ConsistFile::ReadStatus;
    const QStringList good = header() + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )",
                                                    "\t\t\tUiD ( 3 )", "\t\t)"} + footer();
    auto withLine = [&](int index, const QString& replacement) {
        QStringList lines = good;
        lines[index] = replacement;
        return mstsFile(lines);
    };
    const QByteArray goodBytes = mstsFile(good);
    struct Case {
        const char* what;
        QByteArray bytes;
        S status;
    } cases[] = {
        {"empty", QByteArray(), S::NotUnicode},
        {"one byte", QByteArray("\xFF", 1), S::NotUnicode},
        {"no byte-order mark", good.join("\r\n").toUtf8(), S::NotUnicode},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + good.join("\r\n").toUtf8(), S::NotUnicode},
        {"no header", encodeMstsUnicode(QStringList(good.mid(1)).join("\r\n")), S::NotUnicode},
        {"binary", QByteArray(5000, '\x07'), S::NotUnicode},
        {"truncated after a line", goodBytes.left(goodBytes.indexOf(makeUnicode(u"\t\t\tUiD"))), S::Ok},
        {"truncated inside a UiD line", goodBytes.left(goodBytes.indexOf(makeUnicode(u"3 )"))), S::ContentError},
        {"MaxVelocity without )", withLine(5, "\t\tMaxVelocity ( 33 1"), S::ContentError},
        {"Serial without (", withLine(4, "\t\tSerial ( 3 )").replace(
             makeUnicode(u"Serial ( 3 )"), makeUnicode(u"Serial (3")), S::ContentError},
        {"WagonData without blank", withLine(9, "\t\t\tWagonData (hopper"), S::ContentError},
        {"WagonData without (", withLine(9, "\t\t\tWagonData hopper Coal )"), S::ContentError},
        {"quoted name unclosed", withLine(9, "\t\t\tWagonData ( \"hop per Coal )"), S::ContentError},
        {"UiD without blank", withLine(10, "\t\t\tUiD (3"), S::ContentError},
        {"unbalanced parentheses", withLine(11, "\t\t) )"), S::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBytesAsConsist(c.bytes, engines, wagons).status, c.status) << c.what;
}

TEST_F(ConsistReaderTest, BlocksBeyondTheSlotsStillCountInTheTotals)
{
    QStringList lines = header();
    for (int i = 0; i < 605; ++i)
        lines << "\t\tWagon (" << "\t\t\tWagonData ( coach Cars )" << QString("\t\t\tUiD ( %1 )").arg(i)
              << "\t\t)";
    const auto r = readLines(lines + footer());
    ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
    EXPECT_EQ(r.units.size(), 600);
    EXPECT_EQ(r.unitBlocks, 605);
    EXPECT_EQ(r.wagonCount, 605);
    EXPECT_FLOAT_EQ(r.totalLength, 605 * 25.0f);
    EXPECT_EQ(r.units[599].uid, 599);
    // The units beyond the slots are named for the user.
    EXPECT_EQ(r.notPlaced, QStringList(5, "- a unit not loaded: coach Cars"));
}

// A unit block ends at the ")" that closes it, however that line is indented: as
// written, with a blank after it, with blanks instead of tabs, or mixed. The ")" lines
// of the TrainCfg and Train blocks end no unit block, nor does the ")" of a statement
// spread over lines inside one.
TEST_F(ConsistReaderTest, TheClosingLineOfABlockEndsItWhateverItsIndentation)
{
    const struct {
        const char* what;
        QString blockEnd;
        QString trainCfgEnd;
        QString trainEnd;
    } cases[] = {
        {"as written", "\t\t)", "\t)", ")"},
        {"a blank after it", "\t\t) ", "\t) ", ") "},
        {"four blanks a tab", "        )", "    )", ")"},
        {"one blank a tab", "  )", " )", ")"},
        {"tab and blank", "\t )", " )", " )"},
        {"three tabs", "\t\t\t)", "\t\t)", ")"},
        {"no indentation", ")", ")", ")"},
    };
    for (const auto& c : cases) {
        const QStringList lines = header() + QStringList{
            "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 3 )", "\t\t\tFlip ( )", c.blockEnd,
            "\t\tEngine (", "\t\t\tUiD ( 4 )", "\t\t\tComment (", "\t\t\t\tnot the end", "\t\t\t)",
            "\t\t\tEngineData ( dash9 DASH9 )", c.blockEnd,
            "\t\tWagon (", "\t\t\tWagonData ( coach Cars )", "\t\t\tUiD ( 5 )", c.blockEnd,
            c.trainCfgEnd, c.trainEnd};
        const auto r = readLines(lines);
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok) << c.what;
        ASSERT_EQ(r.units.size(), 3) << c.what;
        EXPECT_EQ(r.unitBlocks, 3) << c.what;
        const struct {
            const char* fileName;
            float uid;
            const char* key;
        } expected[] = {{"hopper.wag", 3, "WAGINV"}, {"dash9.eng", 4, "DSL"}, {"coach.wag", 5, "CAR"}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.units[i].fileName, expected[i].fileName) << c.what << i;
            EXPECT_EQ(r.units[i].uid, expected[i].uid) << c.what << i;
            EXPECT_EQ(r.units[i].imageKey, expected[i].key) << c.what << i;
            EXPECT_EQ(r.units[i].position, i + 1) << c.what << i;
        }
        EXPECT_EQ(r.wagonCount, 2) << c.what;
    }

    // A ")" line where no unit block is open is passed over, even one written as this
    // program writes a block's end (the file may be indented one level deeper).
    const auto stray = readLines(header() + QStringList{"    )", "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )",
                                                        "    )", "    )", "\t\t)"} + footer());
    ASSERT_EQ(stray.units.size(), 1);
    EXPECT_EQ(stray.units[0].fileName, "hopper.wag");
    EXPECT_EQ(stray.unitBlocks, 1);
}

// A file whose indentation an editor changed reads as the file itself: the same units,
// UiDs, turns, header values and totals.
TEST_F(ConsistReaderTest, UnitAndHeaderLinesOfAnyIndentationReadAsWritten)
{
    const QStringList lines = header() + QStringList{
        "\t\tEngine (", "\t\t\tFlip ( )", "\t\t\tUiD ( 5 )", "\t\t\tEngineData ( \"big boy (4014)\" UP )", "\t\t)",
        "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 6 )", "\t\t\tFlip ( )", "\t\t)",
        "\t\tEngine (", "\t\t\tUiD ( 7 )", "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)",
        "\t\tWagon (", "\t\t\tWagonData ( missing Coal )", "\t\t\tUiD ( 8 )", "\t\t)"} + footer();
    const QString text = lines.join("\r\n");
    const auto asWritten = readBytesAsConsist(encodeMstsUnicode(text), engines, wagons);
    ASSERT_EQ(asWritten.status, ConsistFile::ReadStatus::Ok);
    ASSERT_EQ(asWritten.units.size(), 4);
    for (const IndentEdit& edit : kIndentEdits) {
        const auto r = readBytesAsConsist(encodeMstsUnicode(reindented(text, edit)), engines, wagons);
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok) << edit.what;
        EXPECT_EQ(r.serial, asWritten.serial) << edit.what;
        EXPECT_EQ(r.maxVelocity, asWritten.maxVelocity) << edit.what;
        EXPECT_EQ(r.durability, asWritten.durability) << edit.what;
        EXPECT_EQ(r.description, asWritten.description) << edit.what;
        EXPECT_EQ(r.trainCfgName, asWritten.trainCfgName) << edit.what;
        ASSERT_EQ(r.units.size(), 4) << edit.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.units[i].fileName, asWritten.units[i].fileName) << edit.what << i;
            EXPECT_EQ(r.units[i].displayName, asWritten.units[i].displayName) << edit.what << i;
            EXPECT_EQ(r.units[i].imageKey, asWritten.units[i].imageKey) << edit.what << i;
            EXPECT_EQ(r.units[i].uid, asWritten.units[i].uid) << edit.what << i;
            EXPECT_EQ(r.units[i].flipped, asWritten.units[i].flipped) << edit.what << i;
            EXPECT_EQ(r.units[i].position, i + 1) << edit.what << i;
        }
        EXPECT_EQ(r.totalLength, asWritten.totalLength) << edit.what;
        EXPECT_EQ(r.totalMass, asWritten.totalMass) << edit.what;
        EXPECT_EQ(r.wagonCount, asWritten.wagonCount) << edit.what;
    }
}

// The value of a UiD or a reference stands after the whole run of blanks and tabs
// that follows its "(".
TEST_F(ConsistReaderTest, ValuesAfterARunOfBlanksAndTabs)
{
    const struct {
        QString uidLine;
        QString referenceLine;
        float uid;
    } cases[] = {
        {"\t\t\tUiD (  1 )", "\t\t\tWagonData (  hopper Coal )", 1},
        {"\t\t\tUiD\t\t(  \t1 )", "\t\t\tWagonData\t(  \thopper\tCoal )", 1},
        {"\t\t\tUiD (\t\t\t12\t)", "\t\t\tWagonData (\t\t\thopper Coal )", 12},
        {"\t\t\tUiD (        2.5 )", "\t\t\tWagonData (        hopper    Coal )", 2.5f},
        {"\t\t\tUiD (  3)", "\t\t\tWagonData (      \"hopper\" Coal )", 3},
    };
    for (const auto& c : cases) {
        const auto r = readLines(header() + QStringList{"\t\tWagon (", c.referenceLine, c.uidLine, "\t\t)"} + footer());
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok) << qPrintable(c.uidLine);
        ASSERT_EQ(r.units.size(), 1) << qPrintable(c.uidLine);
        EXPECT_EQ(r.units[0].uid, c.uid) << qPrintable(c.uidLine);
        EXPECT_EQ(r.units[0].fileName, "hopper.wag") << qPrintable(c.referenceLine);
    }
}

TEST_F(ConsistReaderTest, UidInTheUsersNumberFormat)
{
    const QStringList blocks{"\t\tEngine (", "\t\t\tUiD ( 2,5 )", "\t\t\tEngineData ( dash9 D )",
                             "\t\t)", "\t\tEngine (", "\t\t\tUiD ( 3.5 )",
                             "\t\t\tEngineData ( dash9 D )", "\t\t)"};
    const auto german = readLines(header() + blocks + footer(), kGerman);
    EXPECT_EQ(german.units[0].uid, 2.5f);
    const auto english = readLines(header() + blocks + footer(), kEnglish);
    EXPECT_EQ(english.units[1].uid, 3.5f);
}

TEST_F(ConsistReaderTest, NamesOutsideLatin1SurviveAndLoneLineFeedsStayInTheLine)
{
    wagons.add(makeWagon(QString::fromUtf8("wagon\u0142"), "PL"));
    const auto r = readLines(header() + QStringList{
        "\t\tWagon (", QString::fromUtf8("\t\t\tWagonData ( wagon\u0142 PL )"), "\t\t\tUiD ( 3 )",
        "\t\t)\n\t\tWagon (", "\t\t)"} + footer());
    ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
    ASSERT_EQ(r.units.size(), 1);
    EXPECT_EQ(r.units[0].folderName, "PL");
}

TEST_F(ConsistReaderTest, KeywordsFollowedByTabsReadAsWithBlanks)
{
    // Tabs, or blanks and tabs, between a keyword and its "(": read as one blank, and
    // any indentation before the keyword. A keyword against its "(" is read as MSTS
    // reads it: the bracket is a token of its own.
    struct Case {
        const char* what;
        QStringList header;
        std::optional<QString> serial, maxVelocity, durability;
    } cases[] = {
        {"tabs", {"\t\tSerial\t( 3 )", "\t\tMaxVelocity\t\t( 33.00000 1.00000 )", "\t\tNextWagonUID\t( 9 )",
                  "\t\tDurability\t( 0.50000 )"}, "3", "33.00000 1.00000", "0.50000"},
        {"blanks and tabs", {"\t\tSerial \t ( 4 )", "\t\tMaxVelocity\t ( 20 1 )", "\t\tDurability  ( 1 )"}, "4",
         "20 1", "1"},
        {"no blank before the bracket", {"\t\tSerial( 3 )", "\t\tMaxVelocity( 33 1 )", "\t\tDurability( 1 )"},
         "3", "33 1", "1"},
        {"one leading tab", {"\tSerial\t( 3 )", "\tMaxVelocity\t( 33 1 )", "\tDurability\t( 1 )"}, "3", "33 1",
         "1"},
        {"blanks for tabs", {"        Serial ( 3 )", "    MaxVelocity\t( 33 1 )", " \tDurability ( 1 )"}, "3", "33 1",
         "1"},
    };
    const QStringList block{"\t\tWagon (", "\t\t\tWagonData\t( hopper Coal )", "\t\t\tUiD\t( 3 )",
                            "\t\t\tFlip\t( )", "\t\t)"};
    for (const Case& c : cases) {
        const QStringList lines = QStringList{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( test",
                                              "\t\tName ( \"A test\" )"} + c.header + block + footer();
        const auto r = readLines(lines);
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok) << c.what;
        EXPECT_EQ(r.serial, c.serial) << c.what;
        EXPECT_EQ(r.maxVelocity, c.maxVelocity) << c.what;
        EXPECT_EQ(r.durability, c.durability) << c.what;
        ASSERT_EQ(r.units.size(), 1) << c.what;
        EXPECT_EQ(r.units[0].fileName, "hopper.wag") << c.what;
        EXPECT_EQ(r.units[0].imageKey, "WAGINV") << c.what;
        EXPECT_EQ(r.units[0].uid, 3) << c.what;
        EXPECT_EQ(r.units[0].flipped, -1) << c.what;
    }
    // A Flip statement is read whatever stands after it on its line.
    const auto r = readLines(header() + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )",
                                                    "\t\t\tFlip\t( ) x", "\t\t)"} + footer());
    ASSERT_EQ(r.units.size(), 1);
    EXPECT_EQ(r.units[0].flipped, -1);
}

TEST_F(ConsistReaderTest, TabsBetweenTheValuesOfAReferenceReadAsBlanks)
{
    // Each name also lies in another folder, listed first: the unit is the named folder's.
    for (const TabbedReference& c : kTabbedReferences) {
        const QString name = QString::fromUtf16(c.name);
        const QString folder = QString::fromUtf16(c.folder);
        UnitTable engines{kEngineTableLimit};
        UnitTable wagons{kWagonTableLimit};
        engines.add(makeEngine(name, "OTHER", "Diesel", 20, 100));
        engines.add(makeEngine(name, folder, "Electric", 21, 101));
        wagons.add(makeWagon(name, "OTHER", "Carriage", 10, 30));
        wagons.add(makeWagon(name, folder, "Freight", 11, 31));
        const QStringList lines = header() + QStringList{
            "\t\tEngine (", "\t\t\tUiD (\t7\t)", tabbedReferenceLine("\t\t\t", c, true), "\t\t)",
            "\t\tWagon (", tabbedReferenceLine("\t\t\t", c), "\t\t\tUiD\t(\t8 )", "\t\t)"} + footer();
        const auto r = readBytesAsConsist(mstsFile(lines), engines, wagons);
        const std::string what = QString::fromUtf16(c.inBrackets).toStdString();
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok) << what;
        ASSERT_EQ(r.units.size(), 2) << what;
        EXPECT_EQ(r.units[0].fileName, name + ".eng") << what;
        EXPECT_EQ(r.units[0].folderName, folder) << what;
        EXPECT_EQ(r.units[0].imageKey, "ELE") << what;
        EXPECT_EQ(r.units[0].uid, 7) << what;
        EXPECT_EQ(r.units[1].fileName, name + ".wag") << what;
        EXPECT_EQ(r.units[1].folderName, folder) << what;
        EXPECT_EQ(r.units[1].imageKey, "WAG") << what;
        EXPECT_EQ(r.units[1].uid, 8) << what;
        EXPECT_EQ(r.wagonCount, 1) << what;
    }
}

// The writer quotes a wagon's values on blanks only, so a bare wagon name may hold
// brackets: it reads back whole, spread over lines or not. A reference that holds a
// statement of its own names no unit: MSTS cannot read the file either.
TEST_F(ConsistReaderTest, BracketsInABareWagonNameAndStatementsInsideAReference)
{
    wagons.add(makeWagon("box(2)", "Box(3)", "Freight"));
    const struct {
        const char* what;
        QStringList block;
        ConsistFile::ReadStatus status;
    } cases[] = {
        {"as written", {"\t\tWagon (", "\t\t\tWagonData ( box(2) Box(3) )", "\t\t\tUiD ( 4 )", "\t\t)"},
         ConsistFile::ReadStatus::Ok},
        {"on one line", {"\t\tWagon ( WagonData (\tbox(2)\tBox(3) ) UiD ( 4 ) )"}, ConsistFile::ReadStatus::Ok},
        {"a statement inside", {"\t\tWagon ( WagonData ( box(2) UiD ( 4 ) ) )"}, ConsistFile::ReadStatus::ContentError},
        {"a reference inside", {"\t\tWagon ( WagonData ( box(2) WagonData ( box(2) Box(3) ) ) )"},
         ConsistFile::ReadStatus::ContentError},
        {"an empty reference", {"\t\tWagon ( WagonData ( ) UiD ( 4 ) )"}, ConsistFile::ReadStatus::ContentError},
        {"an empty UiD", {"\t\tWagon ( WagonData ( box(2) Box(3) ) UiD ( ) )"}, ConsistFile::ReadStatus::ContentError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = readLines(header() + c.block + footer());
        ASSERT_EQ(r.status, c.status);
        if (c.status != ConsistFile::ReadStatus::Ok)
            continue;
        ASSERT_EQ(r.units.size(), 1);
        EXPECT_EQ(r.units[0].fileName, "box(2).wag");
        EXPECT_EQ(r.units[0].folderName, "Box(3)");
        EXPECT_EQ(r.units[0].uid, 4);
        EXPECT_TRUE(r.notPlaced.isEmpty());
    }
}

// MSTS runs only the Engine and Wagon blocks of TrainCfg. A unit block anywhere else
// still loads into the consist (a save writes it into the train), and the load names it.
TEST_F(ConsistReaderTest, UnitBlocksOutsideTrainCfgAreNamedAsUnitsMstsDoesNotRun)
{
    const QStringList engine{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)"};
    const QStringList hopper{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 2 )", "\t\t)"};
    const QStringList coach{"\t\tWagon (", "\t\t\tWagonData ( coach Cars )", "\t\t\tUiD ( 3 )", "\t\t)"};
    const QString coachNotRun =
        "- unit %1, coach Cars: not a block of TrainCfg, so MSTS does not run it now; loaded into the train";
    QStringList beforeTrainCfg = header();
    for (qsizetype i = 0; i < coach.size(); ++i)
        beforeTrainCfg.insert(3 + i, coach[i]);
    const struct {
        const char* what;
        QStringList lines;
        QStringList notes;
        QStringList order; // file names of the units loaded
    } cases[] = {
        {"all in TrainCfg", header() + engine + hopper + coach + footer(), {}, {"dash9", "hopper", "coach"}},
        {"after the file's last \")\"", header() + engine + hopper + footer() + coach, {coachNotRun.arg(3)},
         {"dash9", "hopper", "coach"}},
        {"before TrainCfg in Train", beforeTrainCfg + engine + hopper + footer(), {coachNotRun.arg(1)},
         {"coach", "dash9", "hopper"}},
        {"after TrainCfg's \")\"", header() + engine + hopper + QStringList{"\t)"} + coach + QStringList{")"},
         {coachNotRun.arg(3)}, {"dash9", "hopper", "coach"}},
        {"in a statement of another name", header() + engine + QStringList{"\t\tExtra ("} + coach + QStringList{"\t\t)"} + hopper + footer(),
         {coachNotRun.arg(2)}, {"dash9", "coach", "hopper"}},
        {"left outside by a \")\" inside a block",
         header() + QStringList{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( dash9 DASH9 ) )", "\t\t)"} + hopper + coach
             + footer(),
         {"- the \")\" on line 12 closes no block",
          "- units 2, 3: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train"},
         {"dash9", "hopper", "coach"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = readLines(c.lines);
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
        QStringList order;
        for (const UnitRecord& unit : r.units)
            order << unit.fileName.chopped(4);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(r.notPlaced, c.notes);
    }
}

// A file read line by line (its brackets do not balance) takes its header values wherever
// they stand and names each header value and UiD that the file writes in its header or a
// unit's block and the load did not take; the bracket named is the one out of place. The
// header values the file writes are TrainCfg's own, the ones MSTS takes: one the lines
// give anywhere else is named where it is loaded instead of TrainCfg's, and passed over
// where TrainCfg's is loaded.
TEST_F(ConsistReaderTest, AFileReadByLinesTakesOrNamesEveryValueItsHeaderAndBlocksWrite)
{
    QStringList comments = header();
    for (int i = 0; i < 4; ++i)
        comments.insert(5, "\t\tComment ( \"a note\" )");
    QStringList spread = comments;
    spread.replace(spread.indexOf("\t\tMaxVelocity ( 33.00000 1.00000 )"), "\t\tMaxVelocity ( 33.00000\r\n\t\t\t1.00000 )");
    const QStringList engine{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)"};
    const QStringList coach{"\t\tWagon (", "\t\t\tWagonData ( coach Cars )", "\t\t\tUiD ( 3 )", "\t\t)"};
    const QString coachNotRun =
        "- unit 3, coach Cars: not a block of TrainCfg, so MSTS does not run it now; loaded into the train";
    // Its ")" closes the hopper's block early, and the block's own ")" line TrainCfg; the
    // UiD after it stands in TrainCfg, so the hopper MSTS runs has none.
    const QStringList strayInHopper{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal ) )", "\t\t\tUiD ( 2 )", "\t\t)"};
    const QString hopperUidOutside =
        "- unit 2, hopper Coal: UiD ( 2 ) loaded, MSTS gives the unit no UiD: the file's stands after a \")\" that closes its block";
    QStringList withoutSerial = header();
    withoutSerial.removeOne("\t\tSerial ( 3 )");
    const struct {
        const char* what;
        QStringList lines;
        QStringList notes;
        float hopperUid;
        std::optional<QString> maxVelocity;
        QString serial = "3";
        QString durability = "0.50000";
    } cases[] = {
        {"a reference's \")\" left out, four header Comments",
         comments + engine + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal", "\t\t\tUiD ( 2 )", "\t\t)"} + coach
             + footer(),
         {"- the block that opens on line 19 is never closed", coachNotRun}, 2, "33.00000 1.00000"},
        // The UiD after a ")" line is the block's as written, as beside the reference.
        {"a \")\" line before the block's UiD",
         header() + engine + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\t)", "\t\t\tUiD ( 2 )", "\t\t)"}
             + coach + footer(),
         {"- the \")\" on line 16 closes no block", hopperUidOutside, coachNotRun},
         2, "33.00000 1.00000"},
        {"a block's \")\" line before the block's UiD",
         header() + engine + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t)", "\t\t\tUiD ( 2 )", "\t\t)"}
             + coach + footer(),
         {"- the \")\" on line 16 closes no block", hopperUidOutside, coachNotRun},
         2, "33.00000 1.00000"},
        // The hopper's reference stands outside its block as MSTS reads the file.
        {"a \")\" line before the block's reference",
         header() + engine + QStringList{"\t\tWagon (", "\t\t\t)", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 2 )", "\t\t)"}
             + coach + footer(),
         {"- the \")\" on line 15 closes no block",
          "- units 2, 3: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train"},
         2, "33.00000 1.00000"},
        // A UiD the block holds before the ")" is the one MSTS gives it.
        {"a UiD before a \")\" line and another after it",
         header() + engine
             + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 2 )", "\t\t\t)", "\t\t\tUiD ( 5 )", "\t\t)"}
             + coach + footer(),
         {"- the \")\" on line 17 closes no block", coachNotRun}, 2, "33.00000 1.00000"},
        {"a MaxVelocity over two lines after header Comments",
         spread + engine + QStringList{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\t)", "\t\t\tUiD ( 2 )", "\t\t)"}
             + coach + footer(),
         {"- the \")\" on line 21 closes no block", "- the file's MaxVelocity ( 33.00000 1.00000 ) not loaded",
          hopperUidOutside, coachNotRun},
         2, std::nullopt},
        {"Serial and Durability after the end",
         header() + engine + strayInHopper + coach + footer() + QStringList{"Serial ( 2 )", "Durability ( 9 )"},
         {"- the \")\" on line 15 closes no block", "- Serial ( 2 ) loaded, the file gives Serial ( 3 )",
          "- Durability ( 9 ) loaded, the file gives Durability ( 0.50000 )", hopperUidOutside, coachNotRun},
         2, "33.00000 1.00000", "2", "9"},
        {"a Serial after the end, none in TrainCfg",
         withoutSerial + engine + strayInHopper + coach + footer() + QStringList{"Serial ( 2 )"},
         {"- the \")\" on line 14 closes no block", "- Serial ( 2 ) loaded, the file gives no Serial", hopperUidOutside,
          coachNotRun},
         2, "33.00000 1.00000", "2"},
        {"a MaxVelocity in a statement of another name",
         header() + QStringList{"\t\tExtra (", "\t\t\tMaxVelocity ( 1 1 )", "\t\t)"} + engine + strayInHopper + coach
             + footer(),
         {"- the \")\" on line 18 closes no block", hopperUidOutside, coachNotRun}, 2, "33.00000 1.00000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = readLines(c.lines);
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
        EXPECT_EQ(r.maxVelocity, c.maxVelocity);
        EXPECT_EQ(r.durability, c.durability);
        EXPECT_EQ(r.serial, c.serial);
        EXPECT_EQ(r.description, "A test");
        ASSERT_EQ(r.units.size(), 3);
        EXPECT_EQ(r.units[0].fileName, "dash9.eng");
        EXPECT_EQ(r.units[1].fileName, "hopper.wag");
        EXPECT_EQ(r.units[2].fileName, "coach.wag");
        EXPECT_EQ(r.units[1].uid, c.hopperUid);
        EXPECT_EQ(r.units[2].uid, 3);
        EXPECT_EQ(r.notPlaced, c.notes);
    }
}

// A block is its own statements: in a file read line by line, a reference, Flip or UiD
// inside another statement of a block ("Extra (" or a Comment spread over lines) is none
// of the unit's, as MSTS reads it, and a block whose reference a ")" inside it leaves
// standing in TrainCfg is a unit MSTS does not run, named so. Two references at a block's
// own level fill its one slot, and the totals and wagons count that slot once.
TEST_F(ConsistReaderTest, AFileReadByLinesTakesABlocksOwnStatementsOnly)
{
    const QStringList dash9{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( dash9 DASH9 )"};
    const QStringList hopper{"\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 2 )", "\t\t)"};
    // Its ")" closes the coach's block before the UiD written in it: the file is read line
    // by line, and the coach MSTS runs has no UiD.
    const QStringList coach{"\t\tWagon (", "\t\t\tWagonData ( coach Cars )", "\t\t\tComment ( x ) )", "\t\t\tUiD ( 3 )", "\t\t)"};
    const QString coachUid =
        "- unit 3, coach Cars: UiD ( 3 ) loaded, MSTS gives the unit no UiD: the file's stands after a \")\" that closes its block";
    const auto nested = [](const QString& opening, const QString& statement) {
        return QStringList{opening, "\t\t\t\t" + statement, "\t\t\t)"};
    };
    const QString bracket = "- the \")\" on line %1 closes no block";
    const QString hopperOutside[] = {
        "- unit 2, hopper Coal: UiD ( 2 ) loaded, MSTS gives the unit no UiD: the file's stands after a \")\" that closes its block",
        "- unit 2, hopper Coal: a Flip loaded, MSTS does not turn the unit: the file's Flip stands after a \")\" that closes its block"};
    const struct {
        const char* what;
        QStringList lines;
        QStringList notes;
        QStringList units;    // file names in the slots
        QString firstKey;     // the engine's picture key
        float firstUid;
        qint64 wagons;
        float length;
    } cases[] = {
        {"another engine in Extra", header() + dash9 + nested("\t\t\tExtra (", "EngineData ( \"Big Boy (4014)\" UP )")
                                        + QStringList{"\t\t)"} + hopper + coach + footer(),
         {bracket.arg(23), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"a Flip in Extra", header() + dash9 + nested("\t\t\tExtra (", "Flip ( )") + QStringList{"\t\t)"} + hopper + coach + footer(),
         {bracket.arg(23), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"a UiD in Extra", header() + dash9 + nested("\t\t\tExtra (", "UiD ( 99 )") + QStringList{"\t\t)"} + hopper + coach + footer(),
         {bracket.arg(23), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"all three in a Comment over lines",
         header() + dash9 + QStringList{"\t\t\tComment (", "\t\t\t\tFlip ( )", "\t\t\t\tUiD ( 99 )",
                                        "\t\t\t\tEngineData ( \"Big Boy (4014)\" UP )", "\t\t\t)", "\t\t)"}
             + hopper + coach + footer(),
         {bracket.arg(25), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"a reference left in TrainCfg",
         header() + dash9 + QStringList{"\t\t)"} + hopper
             + QStringList{"\t\tWagon (", "\t\t\tFlip ( )", "\t\t\tComment ( x ) )", "\t\t\tWagonData ( coach Cars )",
                           "\t\t\tUiD ( 3 )", "\t\t)"}
             + footer(),
         {bracket.arg(20),
          "- unit 3, coach Cars: not a block of TrainCfg, so MSTS does not run it now; loaded into the train"},
         {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        // The statement closes on the line of a reference or UiD it holds; the block's own
        // statements follow it.
        {"Extra closed on its reference's line",
         header() + QStringList{"\t\tEngine (", "\t\t\tExtra (", "\t\t\t\tEngineData ( \"Big Boy (4014)\" UP ) )"} + dash9.mid(1)
             + QStringList{"\t\t)"} + hopper + coach + footer(),
         {bracket.arg(22), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"Extra closed on its UiD's line",
         header() + QStringList{"\t\tEngine (", "\t\t\tExtra ( x", "\t\t\t\tUiD ( 99 ) )"} + dash9.mid(1)
             + QStringList{"\t\t)"} + hopper + coach + footer(),
         {bracket.arg(22), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        // A ")" beside a wagon's reference leaves its UiD and Flip standing in TrainCfg: the
        // wagon MSTS runs is not turned, and the ")" of its block closes TrainCfg.
        {"a wagon's UiD and Flip left in TrainCfg",
         header() + dash9 + QStringList{"\t\t)", "\t\tWagon (", "\t\t\tWagonData ( hopper Coal ) )", "\t\t\tUiD ( 2 )",
                                        "\t\t\tFlip ( )", "\t\t)", "\t\tWagon (", "\t\t\tWagonData ( coach Cars )",
                                        "\t\t\tUiD ( 3 )", "\t\t)"}
             + footer(),
         {bracket.arg(15), hopperOutside[0], hopperOutside[1],
          "- unit 3, coach Cars: not a block of TrainCfg, so MSTS does not run it now; loaded into the train"},
         {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        // Named alike whatever line the ")" before them stands on.
        {"a wagon's UiD and Flip after a \")\" line",
         header() + dash9 + QStringList{"\t\t)", "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\t)",
                                        "\t\t\tUiD ( 2 )", "\t\t\tFlip ( )", "\t\t)", "\t\tWagon (",
                                        "\t\t\tWagonData ( coach Cars )", "\t\t\tUiD ( 3 )", "\t\t)"}
             + footer(),
         {bracket.arg(16), hopperOutside[0], hopperOutside[1],
          "- unit 3, coach Cars: not a block of TrainCfg, so MSTS does not run it now; loaded into the train"},
         {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        // A whole unit block inside another is a statement of it, which MSTS does not take
        // as a unit: the outer block keeps its own UiD and is not turned, and the bracket
        // named is the stray one in the last block.
        {"a unit block inside the engine's block",
         header() + QStringList{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngine (", "\t\t\tFlip ( )",
                                "\t\t\tUiD ( 77 )", "\t\t\tEngineData ( \"Big Boy (4014)\" UP )", "\t\t\t)",
                                "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)"}
             + hopper + coach + footer(),
         {bracket.arg(25), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"a unit block inside the engine's block, its \")\" as a block's",
         header() + QStringList{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\tEngine (", "\t\t\tFlip ( )",
                                "\t\t\tUiD ( 77 )", "\t\t\tEngineData ( \"Big Boy (4014)\" UP )", "\t\t)",
                                "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)"}
             + hopper + coach + footer(),
         {bracket.arg(25), coachUid}, {"dash9", "hopper", "coach"}, "DSL", 1, 2, 59.55f},
        {"two references in one block", header() + dash9 + QStringList{"\t\t\tWagonData ( coach Cars )", "\t\t)"} + hopper
                                            + coach + footer(),
         {bracket.arg(21), "- a unit not loaded: dash9 DASH9", coachUid}, {"coach", "hopper", "coach"}, "CAR", 1, 3,
         62.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = readLines(c.lines);
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
        QStringList units;
        for (const UnitRecord& unit : r.units)
            units << unit.fileName.chopped(4);
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(r.units.value(0).imageKey, c.firstKey);
        EXPECT_EQ(r.units.value(0).uid, c.firstUid);
        EXPECT_EQ(r.wagonCount, c.wagons);
        EXPECT_FLOAT_EQ(r.totalLength, c.length);
        EXPECT_EQ(r.notPlaced, c.notes);
    }
}

// Of like units, the one whose UiD the line reading lost (a Comment over lines ends its
// block at a ")" line written as a block's, and another statement over lines stands
// between it and the UiD) is named at its own place, not paired with a like block that
// gives no UiD, which would name another unit and an order that is none.
TEST_F(ConsistReaderTest, ALikeUnitWhoseUidTheLinesLostIsNamedAtItsOwnPlace)
{
    const QStringList lines =
        header()
        + QStringList{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)",
                      "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\tComment (", "\t\t)", "\t\t\tExtra (",
                      "\t\t\t)", "\t\t\tUiD ( 2 )", "\t\t)",
                      "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t)", "\t\tWagon (",
                      "\t\t\tWagonData ( coach Cars ) )", "\t\t\tUiD ( 4 )", "\t\t)"}
        + footer();
    const auto r = readLines(lines);
    ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
    ASSERT_EQ(r.units.size(), 4);
    EXPECT_EQ(r.units[1].uid, 0);
    EXPECT_EQ(r.units[2].uid, 0);
    EXPECT_EQ(r.notPlaced, (QStringList{"- the \")\" on line 26 closes no block",
                                        "- unit 2, hopper Coal: UiD ( 0 ) loaded, the file gives UiD ( 2 )",
                                        "- unit 4, coach Cars: UiD ( 4 ) loaded, MSTS gives the unit no UiD: the file's "
                                        "stands after a \")\" that closes its block"}));
}

// A unit whose UiD stands after a ")" line that ends its block early is compared with its
// own block, not with a like unit further on that gives the same UiD in its own block, which
// would name that one and an order and units not run that are none.
TEST_F(ConsistReaderTest, AUidAfterItsBlocksBracketIsComparedWithItsOwnBlock)
{
    const QStringList lines =
        header()
        + QStringList{"\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( dash9 DASH9 )", "\t\t)",
                      "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\t)", "\t\t\tUiD ( 2 )", "\t\t)",
                      "\t\tWagon (", "\t\t\tWagonData ( coach Cars )", "\t\t\tUiD ( 3 )", "\t\t)",
                      "\t\tWagon (", "\t\t\tWagonData ( hopper Coal )", "\t\t\tUiD ( 2 )", "\t\t)"}
        + footer();
    const auto r = readLines(lines);
    ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
    ASSERT_EQ(r.units.size(), 4);
    EXPECT_EQ(r.units[1].uid, 2);
    EXPECT_EQ(r.units[3].uid, 2);
    EXPECT_EQ(r.notPlaced,
              (QStringList{"- the \")\" on line 16 closes no block",
                           "- unit 2, hopper Coal: UiD ( 2 ) loaded, MSTS gives the unit no UiD: the file's stands after a "
                           "\")\" that closes its block",
                           "- units 3, 4: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train"}));
}

// A hostile file: one block holding 100,000 Flip statements (2 MB) loads as one turned
// unit, read as statements or, with a ")" inside the block, line by line.
TEST_F(ConsistReaderTest, ABlockOfAHundredThousandFlipsIsOneTurnedUnit)
{
    for (const bool strayClose : {false, true}) {
        SCOPED_TRACE(strayClose ? "line by line" : "statements");
        QStringList lines = header() << "\t\tEngine (";
        for (int i = 0; i < 100000; ++i)
            lines << "\t\t\tFlip ( )";
        if (strayClose)
            lines << "\t\t\tComment ( x ) )";
        lines << "\t\t\tEngineData ( dash9 DASH9 )" << "\t\t\tUiD ( 1 )" << "\t\t)";
        const auto r = readLines(lines + footer());
        ASSERT_EQ(r.status, ConsistFile::ReadStatus::Ok);
        ASSERT_EQ(r.units.size(), 1);
        EXPECT_EQ(r.units[0].imageKey, "DSLINV");
        EXPECT_EQ(r.units[0].uid, 1);
        if (strayClose)
            EXPECT_EQ(r.notPlaced.value(0), "- the \")\" on line 100011 closes no block");
        else
            EXPECT_TRUE(r.notPlaced.isEmpty());
    }
}

TEST_F(ConsistReaderTest, OverlongLineIsAnError)
{
    QStringList lines = header();
    lines << "\t\t" + QString(ConsistFile::kMaxLineLength + 10, u'x');
    EXPECT_EQ(readLines(lines + footer()).status, ConsistFile::ReadStatus::ContentError);
}

// Every consist of the corpus loads: as written, with its units missing from the
// catalogue, and with a catalogue that holds them all, then saves and loads again to
// the same units.
TEST(ConsistCorpus, EveryRealConsistLoadsAndSurvivesARoundTrip)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QFileInfo(corpus).isDir())
        GTEST_SKIP() << "no corpus";
    QStringList files;
    QDirIterator it(corpus, {"*.con", "*.CON", "*.Con"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    ASSERT_FALSE(files.isEmpty());
    int ok = 0;
    int refused = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readBytes(path);
        UnitTable noEngines{kEngineTableLimit};
        UnitTable noWagons{kWagonTableLimit};
        const auto bare = readBytesAsConsist(bytes, noEngines, noWagons);
        if (bare.status != ConsistFile::ReadStatus::Ok) {
            ++refused;
            // Only the name rule may refuse a real file (unquoted names with blanks).
            EXPECT_EQ(bare.status, ConsistFile::ReadStatus::NameError);
            continue;
        }
        ++ok;
        EXPECT_EQ(bare.units.size(), qMin<qint64>(bare.unitBlocks, 600));
        for (const UnitRecord& unit : bare.units) {
            EXPECT_EQ(unit.imageKey, "NOTFOUND");
            EXPECT_FALSE(unit.displayName.isEmpty());
        }

        // A catalogue holding every unit the file names, and a round trip through the model.
        QTemporaryDir dir;
        AppState state;
        QDir(dir.path()).mkdir("CONSISTS");
        state.paths.consistsPath = dir.path() + "/CONSISTS";
        for (const UnitRecord& unit : bare.units) {
            // Which table a name came from is not kept by a bare read; put it in both.
            state.engineTable.add(makeEngine(unit.displayName, "F", "Diesel"));
            state.wagonTable.add(makeWagon(unit.displayName, "F", "Freight"));
        }
        ScopedScriptedQuestions answers;
        ConsistModel model(state);
        model.setLocale(kEnglish);
        model.setConsistFilePath(path);
        model.loadConsistFile();
        EXPECT_TRUE(answers.script.asked.isEmpty());
        int units = 0;
        for (int i = 0; i < 600; ++i)
            units += !model.slot(i).displayName.isEmpty();
        EXPECT_EQ(units, bare.units.size());
        if (units == 0 || units > 300)
            continue;
        model.setHeaderText(ConsistModel::FileNameBox, "copy");
        ASSERT_TRUE(model.saveConsistFile()) << qPrintable(answers.script.asked.last().text);
        const QByteArray first = readBytes(state.paths.consistsPath + "/copy.con");
        model.setConsistFilePath(state.paths.consistsPath + "/copy.con");
        model.loadConsistFile();
        EXPECT_EQ(model.headerText(ConsistModel::FileNameBox), "copy");
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile()) << qPrintable(answers.script.asked.last().text);
        EXPECT_EQ(readBytes(state.paths.consistsPath + "/copy.con"), first);
    }
    std::printf("corpus: %d loaded, %d refused by the name rule\n", ok, refused);
}

namespace {

QVector<ConsistFile::UnitLine> unitLinesOf(const QStringList& lines, bool unicodeFirstLineTest = true)
{
    QByteArray bytes = mstsFile(lines);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ConsistFile::unitLines(buffer, unicodeFirstLineTest);
}

// The unit lines as the loader takes them: after the header part, whatever mentions a
// reference elsewhere, each value's quotes told apart.
TEST(ConsistUnitLines, OnlyTheLinesTheLoaderTakesAsUnits)
{
    const QVector<ConsistFile::UnitLine> found = unitLinesOf(
        QStringList{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( test",
                    "\t\tName ( \"spare: WagonData ( w1 ZZZ )\" )", "\t\tDurability ( 1.00000 )",
                    "\t\tWagon (", "\t\t\tWagonData ( w1 ZZZ )", "\t\t)", "\t\tComment ( WagonData ( w2 ZZZ ) )",
                    "\t\tEngine (", "\t\t\tEngineData ( \"e 1\" \"Loco Folder\" )", "\t\t)", "\t\tWagon (",
                    "\t\t\tWagonData ( \"w3\" Stock )", "\t\t)", "\t\tWagon (", "\t\t\tWagonData ( w4\t\"Stock\" )",
                    "\t\t)"}
        + footer());
    ASSERT_EQ(found.size(), 4);
    const struct {
        bool engine;
        const char* name;
        const char* folder;
        bool nameQuoted;
        bool folderQuoted;
    } expected[] = {{false, "w1", "ZZZ", false, false},
                    {true, "e 1", "Loco Folder", true, true},
                    {false, "w3", "Stock", true, false},
                    {false, "w4", "Stock", false, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].engine, expected[i].engine);
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].folder, expected[i].folder);
        EXPECT_EQ(found[i].nameQuoted, expected[i].nameQuoted);
        EXPECT_EQ(found[i].folderQuoted, expected[i].folderQuoted);
    }

    // Whatever an editor made of the indentation, the same lines.
    const QStringList tabbed = QStringList{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( test",
                                           "\t\tDurability ( 1.00000 )", "\t\tWagon (", "\t\t\tWagonData ( w1 ZZZ )",
                                           "\t\t)", "\t\tComment ( WagonData ( w2 ZZZ ) )", "\t\tEngine (",
                                           "\t\t\tEngineData ( \"e 1\" \"Loco Folder\" )", "\t\t)"}
        + footer();
    for (const IndentEdit& edit : kIndentEdits) {
        const QVector<ConsistFile::UnitLine> lines = unitLinesOf(reindented(tabbed.join(u'\n'), edit).split(u'\n'));
        ASSERT_EQ(lines.size(), 2) << edit.what;
        EXPECT_EQ(lines[0].name, "w1") << edit.what;
        EXPECT_EQ(lines[1].folder, "Loco Folder") << edit.what;
        EXPECT_TRUE(lines[1].engine) << edit.what;
    }

    // Without a Durability line the first ten lines are header; a line the loader stops
    // on ends the reading; the full loader's first-line test refuses a file without the
    // header line, the light one reads it as it comes.
    // (A ")" before the Train block keeps it from being read as statements.)
    const QStringList noDurability{"SIMISA@@@@@@@@@@JINX0D0t______", ")", "Train (", "\tTrainCfg ( test",
                                   "\t\tWagon (", "\t\t\tWagonData ( early Stock )", "\t\t)", "", "", "",
                                   "\t\tWagon (", "\t\t\tWagonData ( late Stock )", "\t\t)",
                                   "\t\t\tWagonData (broken)", "\t\t\tWagonData ( after Stock )"};
    const QVector<ConsistFile::UnitLine> late = unitLinesOf(noDurability);
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late[0].name, "late");
    QStringList headerless = noDurability;
    headerless[0] = "Train";
    EXPECT_TRUE(unitLinesOf(headerless).isEmpty());
    EXPECT_EQ(unitLinesOf(headerless, false).size(), 1);
}

} // namespace
