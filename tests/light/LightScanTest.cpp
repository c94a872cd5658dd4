/*
 * Runs the catalogue's unit-file readers on unit files written into the scan fixture's folders. It
 * compares the full edition's rules (light false) with the light edition's and checks the exact
 * text blocks the light edition reports. SetUp installs the string table as text source. TearDown
 * removes it and resets the language offset, so a German test leaves no trace. Each helper writes
 * one file into its own folder and reads it straight back.
 */
#include "../catalogue/ScanFixture.h"

#include "catalogue/UnitScan.h"
#include "common/Questions.h"
#include "light/UiStringTable.h"

namespace {

// The catalogue scan with the light edition's rules and texts on written unit files.
class LightScanTest : public ScanFixture {
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        setTextSource(&m_texts);
    }
    void TearDown() override
    {
        setTextSource(nullptr);
        setLanguageOffset(0);
        ScanFixture::TearDown();
    }
    // steps asks the reader to also return its progress step texts.
    UnitFileOutcome engine(const QString& text, bool light, bool steps = false)
    {
        writeUnit(QStringLiteral("LOCO"), QStringLiteral("loco.eng"), text);
        return readEngineFile(QStringLiteral("loco.eng"), folder(QStringLiteral("LOCO")), steps, light);
    }
    UnitFileOutcome wagon(const QString& text, bool light)
    {
        writeUnit(QStringLiteral("CAR"), QStringLiteral("car.wag"), text);
        return readWagonFile(QStringLiteral("car.wag"), folder(QStringLiteral("CAR")), false, light);
    }
    // A report block is its message, a line break, then the fixture's line naming the unit's
    // folder.
    QString block(const QString& firstLines, const QString& folderName)
    {
        return firstLines + QStringLiteral("\r\n") + folderLine(folderName);
    }

    StringTableTextSource m_texts;
};

// Every occurrence is replaced; if the from text is absent, the text comes back unchanged.
QString replaced(QString text, const char* from, const char* to)
{
    return text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
}

} // namespace

TEST_F(LightScanTest, EngineRulesThatDifferFromTheFullEdition)
{
    struct Case {
        const char* label;
        QString text;
        bool fullAdded;
        bool lightAdded;
        const char* lightBlock; // nullptr: none
    };
    // Renames the openings of both coupling blocks (Automatic and Chain) and the Spring lines, so
    // the engine keeps no coupling block at all.
    const QString noCouplers = replaced(replaced(replaced(goodEngine(), "\tCoupling (\r\n\t\tType ( Automatic )", "\tX (\r\n"),
                                                 "\tCoupling (\r\n\t\tType ( Chain )", "\tY (\r\n"),
                                        "\t\tSpring", "\t\tZ");
    // Each row gives whether the full and the light edition add the engine and the one light block
    // expected. A quoted mass is added by both, but only the full edition reads its value (checked
    // below).
    const Case cases[] = {
        {"quoted mass", replaced(goodEngine(), "Mass ( 80.456t )", "Mass ( \"80.456t\" )"), true, true, nullptr},
        // The rear coupler search runs anyway and takes the engine section's Type line,
        // so the engine section is no longer found.
        {"no coupling block", noCouplers, true, false,
         "Cannot locate the line \"Engine (\" on the file loco.engand so it couldn't be added to the engines list."},
        // Blanks or tabs may stand between the word and its bracket, but nothing else.
        {"engine line without its bracket", replaced(goodEngine(), "Engine ( loco", "Engine - ( loco"), true, false,
         "Cannot locate the line \"Engine (\" on the file loco.engand so it couldn't be added to the engines list."},
        {"missing shape", replaced(goodEngine(), "\tWagonShape ( loco.s )\r\n", ""), true, true,
         "Cannot locate the line \"WagonShape (\" on the file loco.eng"},
    };
    for (const Case& c : cases) {
        const UnitFileOutcome full = engine(c.text, false);
        EXPECT_EQ(full.added, c.fullAdded) << c.label;
        const UnitFileOutcome light = engine(c.text, true);
        EXPECT_EQ(light.added, c.lightAdded) << c.label;
        // A null block means the light reading must report nothing.
        if (c.lightBlock) {
            ASSERT_EQ(light.blocks.size(), 1) << c.label;
            EXPECT_EQ(light.blocks.first().toStdString(),
                      block(QString::fromUtf8(c.lightBlock), QStringLiteral("LOCO")).toStdString()) << c.label;
        } else {
            EXPECT_TRUE(light.blocks.isEmpty()) << c.label;
        }
    }
    // With the quoted mass, the full edition reads more than 80 while the light one leaves 0.
    EXPECT_GT(engine(cases[0].text, false).unit.mass, 80.0f);
    EXPECT_FLOAT_EQ(engine(cases[0].text, true).unit.mass, 0.0f);
    // Without a coupling block the full edition marks the rear coupler as "?".
    EXPECT_EQ(engine(noCouplers, false).unit.rearCoupler, QStringLiteral("?"));
}

TEST_F(LightScanTest, WagonBlocksReadAsTheLightEditionWritesThem)
{
    // Each wagon fault yields exactly one block, compared byte for byte with these texts,
    // including the words that run together where no space precedes "and".
    const std::pair<QString, const char*> cases[] = {
        {replaced(goodWagon(), "\tWagonShape ( car.s )\r\n", ""),
         "Cannot locate the line \"WagonShape (\" on the file car.wag"},
        {replaced(goodWagon(), "Mass ( 30t )", "Mass 30t )"),
         "The wagon file car.wag contains an error on the line \"Mass (\"\r\n"
         "and so it couldn't be added to the wagons list."},
        {replaced(goodWagon(), "Type ( Freight )", "Type ( Tanker )"),
         "The wagon file car.wag contains an invalid wagon type in the line \"Type\".\r\n"
         "Please edit this file and make the necessary corrections!"},
        {replaced(goodWagon(), "Wagon ( car", "Wagon ( other"),
         "The wagon file car.wag contains an error on the line \"Wagon (\"and so it couldn't be added to the wagons list.\r\n"
         "Most probably this line is stating a name different from its file name."},
    };
    for (const auto& [text, expected] : cases) {
        const UnitFileOutcome o = wagon(text, true);
        ASSERT_EQ(o.blocks.size(), 1) << expected;
        EXPECT_EQ(o.blocks.first().toStdString(), block(QString::fromUtf8(expected), QStringLiteral("CAR")).toStdString());
    }
}

TEST_F(LightScanTest, GermanRunGivesGermanStepsAndBlocks)
{
    // Offset 3000 makes the light edition's blocks and steps come from the German texts, and its
    // folder line reads "Ordner" with native separators.
    setLanguageOffset(3000);
    const UnitFileOutcome o = engine(replaced(goodEngine(), "\tWagonShape ( loco.s )\r\n", ""), true, true);
    ASSERT_EQ(o.blocks.size(), 1);
    EXPECT_EQ(o.blocks.first(), QStringLiteral("Die Zeile \"WagonShape (\" fehlt in der Datei loco.eng\r\nOrdner ")
                                    + QDir::toNativeSeparators(folder(QStringLiteral("LOCO"))) + QStringLiteral("\r\n"));
    // At least four steps are expected; the first is the German description step and a WAGONSHAPE
    // step is among them.
    ASSERT_GE(o.steps.size(), 4);
    EXPECT_EQ(o.steps.first(), QStringLiteral("DESCRIPTION entfernen - Loks"));
    EXPECT_TRUE(o.steps.contains(QStringLiteral("Zeile WAGONSHAPE - Loks")));
    // The full edition's steps stay English whatever the table says.
    EXPECT_EQ(engine(goodEngine(), false, true).steps.first(), QStringLiteral("Removing DESCRIPTION - Engines"));
}

// Three engines: a lacks its Size line, b is plain text and c is good. Two are added, so a file
// missing Size still enters the table under the light rules while b does not. The report holds a's
// block then b's, each followed by one more line break, in Latin-1.
TEST_F(LightScanTest, StartUpReportByteForByte)
{
    ScopedScriptedQuestions answers; // keep the report
    writeUnit(QStringLiteral("A"), QStringLiteral("a.eng"), replaced(goodEngine(QStringLiteral("a")), "\tSize ( 3.05m 4.2m 20.5m )\r\n", ""));
    writeBytes(QStringLiteral("B"), QStringLiteral("b.eng"), QByteArray("plain text, no Unicode"));
    writeUnit(QStringLiteral("C"), QStringLiteral("c.eng"), goodEngine(QStringLiteral("c")));
    UnitTable table(10);
    ScanOptions options;
    options.lightEdition = true;
    // The scan runs without parallel reading, and the expected report lists A's block before B's.
    options.parallel = false;
    const ScanResult result = readEngineFiles(trainset, table, options);
    EXPECT_EQ(table.count(), 2);
    const QByteArray expected = (QStringLiteral("Cannot locate the line \"Size (\" on the file a.eng\r\n") + folderLine(QStringLiteral("A"))
                                 + QStringLiteral("\r\n") + QStringLiteral("The file b.eng isn't an Unicode file!\r\n")
                                 + folderLine(QStringLiteral("B")) + QStringLiteral("\r\n"))
                                    .toLatin1();
    EXPECT_EQ(report(), expected);
    // One warning question is asked for the whole scan, not one per faulty file.
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked.first().text.startsWith(
        QStringLiteral("WARNING: one or more errors have been found while reading engine files.\r\n")));
    EXPECT_TRUE(result.errorFlag);
}
