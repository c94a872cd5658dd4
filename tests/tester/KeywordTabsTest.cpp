/*
 * Feeds single keyword lines, with tabs around the keyword, into the engine, wagon and
 * sound-definition checks. It compares the tags, sound names and shape names that the observer
 * records against the expected ones. runEngine and runWagon reset the observer and empty the table
 * first, so each case sees only its own one-line unit and its own findings. The last test runs the
 * same check on a real engine from an external corpus and is skipped when that corpus is absent.
 */
#include "CheckExpect.h"

#include <QFileInfo>

// MSTS takes tabs wherever it takes blanks, and real unit files put tabs between a
// keyword and its parenthesis: every keyword line the checks look at is examined just
// the same with tabs there.
namespace {

class KeywordTabsTest : public TesterFixture {
protected:
    void SetUp() override
    {
        TesterFixture::SetUp();
        // Without this, Sound lines would not be followed and the sound cases below would record
        // nothing.
        tester->testSoundFiles = true;
    }
    void runEngine(const QStringList& lines)
    {
        // A fresh observer drops the findings, sounds and shapes of the previous case.
        observer = RecordingObserver();
        state.engineTable.clear();
        tester->testSection = QStringLiteral("eng");
        // addEngine's result is passed straight on as the index of the unit to test, and the
        // cleared table makes that unit the only one.
        tester->testThisEngine(addEngine(QStringLiteral("GP38"), QStringLiteral("GP38.eng"), lines));
    }
    void runWagon(const QStringList& lines)
    {
        observer = RecordingObserver();
        state.wagonTable.clear();
        tester->testSection = QStringLiteral("wag");
        tester->testThisWagon(addWagon(QStringLiteral("BOX"), QStringLiteral("BOX.wag"), lines));
    }
    QStringList tags() const
    {
        QStringList all;
        for (const ReportedFinding& f : observer.findings)
            all << f.tag;
        return all;
    }
};

} // namespace

TEST_F(KeywordTabsTest, UnitKeywordLinesWithTabsAreChecked)
{
    const QString sound = QStringLiteral("[SOUND DEFINITION FILE]");
    const QString syntax = QStringLiteral("[SYNTAX ERROR]");
    // findings is the expected tag list in order; sounds and shapes are the names the observer
    // must have recorded, and they stay empty unless given.
    struct Case {
        bool engine;
        const char* line;
        QStringList findings;
        QStringList sounds = {};
        QStringList shapes = {};
    };
    // Sound and WagonShape lines name files that do not exist, so each case both records the name
    // and reports it missing. Engine and Wagon lines with a two-word name give a syntax error and
    // a name error, and the unclosed Mass parenthesis gives one syntax error.
    const Case cases[] = {
        {true, "\t\tSound\t\t( \"lpsL1eng.sms\" )", {sound}, {QStringLiteral("lpsL1eng.sms")}},
        {true, "\tSound\t( \"lpsL1Cab.sms\" ) ", {sound}, {QStringLiteral("lpsL1Cab.sms")}},
        {true, "\tSound \t ( \"mixed.sms\" )", {sound}, {QStringLiteral("mixed.sms")}},
        {true, "Engine\t( GP38 BNSF )", {syntax, QStringLiteral("[NAME ERROR]")}},
        {true, "\tMass\t\t( 75.5t", {syntax}},
        {false, "\tSound\t( \"box.sms\" )", {sound}, {QStringLiteral("box.sms")}},
        {false, "\tWagonShape\t( box.s )",
         {QStringLiteral("[Wagon SHAPE FILE]"), QStringLiteral("[SHAPE DEFINITION FILE MISSING]")}, {},
         {QStringLiteral("box.s")}},
        {false, "Wagon\t( BOX CAR )", {syntax, QStringLiteral("[NAME ERROR]")}},
        // A Name line is free text, whatever words it holds.
        {false, "\tName\t( \"Wagon loader\" )", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line);
        if (c.engine)
            runEngine({line});
        else
            runWagon({line});
        EXPECT_EQ(tags(), c.findings);
        EXPECT_EQ(observer.sounds, c.sounds);
        EXPECT_EQ(observer.shapes, c.shapes);
    }
}

TEST_F(KeywordTabsTest, SoundDefinitionFileLinesWithTabsAreChecked)
{
    QDir().mkpath(trainset() + QStringLiteral("/GP38/SOUND"));
    const QString unitFolder = folderText(QStringLiteral("GP38"));
    // The same missing file reference appears twice, once with only tabs before the parenthesis
    // and once with a blank and tabs mixed.
    for (const char* line : {"\t\tFile\t( \"missing.wav\" -1 )", "\t\tFile \t\t( \"missing.wav\" -1 )"}) {
        SCOPED_TRACE(line);
        writeBytes(trainset() + QStringLiteral("/GP38/SOUND/GP38.sms"), unicodeText({QString::fromLatin1(line)}));
        observer = RecordingObserver();
        // Exactly one missing-sound finding must follow for each of the two spellings.
        tester->testSms(unitFolder, QStringLiteral("GP38.sms"), QStringLiteral("GP38.ENG"));
        ASSERT_EQ(observer.findings.size(), 1);
        EXPECT_EQ(observer.findings[0].tag, QStringLiteral("[SOUND FILE MISSING]"));
        EXPECT_TRUE(observer.findings[0].body.contains(QStringLiteral("missing.wav")));
    }
}

// A real engine whose Sound lines put tabs before their parenthesis, and whose sound
// definitions are not there: each one is reported.
TEST_F(KeywordTabsTest, CorpusEngineWithTabbedSoundLinesReportsItsMissingSounds)
{
    const QString folder = QStringLiteral(VANTOREL_CORPUS_DIR
                                          "/pwillard+Blender_MSTS_ORTS_Exporter/MstsExporterDocumentation/"
                                          "MSTSExporter Examples/Loco/MSTS");
    // The corpus lives outside the repository, so the test is skipped rather than failed without
    // it.
    if (!QFileInfo(folder + QStringLiteral("/LPS-l1.eng")).isFile())
        GTEST_SKIP() << "corpus not present";
    UnitRecord unit;
    unit.folderPath = folder;
    unit.folderName = QStringLiteral("MSTS");
    unit.fileName = QStringLiteral("LPS-l1.eng");
    unit.displayName = unit.fileName;
    state.engineTable.add(unit);
    tester->testSection = QStringLiteral("eng");
    // The record was appended last, so count minus one is its index.
    tester->testThisEngine(state.engineTable.count() - 1);

    // The engine file names lpsL1eng.sms twice, and each reference is recorded and reported on its
    // own.
    EXPECT_EQ(observer.sounds, (QStringList{QStringLiteral("lpsL1eng.sms"), QStringLiteral("lpsL1eng.sms"),
                                            QStringLiteral("lpsL1Cab.sms")}));
    // Collects the fifth blank-separated word of each missing-sound body, in finding order, where
    // the body holds the sound file name.
    QStringList missing;
    for (const ReportedFinding& f : observer.findings)
        if (f.tag == QStringLiteral("[SOUND DEFINITION FILE]"))
            missing << f.body.section(u' ', 4, 4);
    EXPECT_EQ(missing, (QStringList{QStringLiteral("lpsL1eng.sms"), QStringLiteral("lpsL1eng.sms"),
                                    QStringLiteral("lpsL1Cab.sms")}));
}
