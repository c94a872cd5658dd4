/*
 * Tests the engine-file check one engine at a time. Each test writes an engine file into a GP38
 * unit folder, plus any shape, sound or cab files it names. It then runs testThisEngine on the
 * index that addEngine returns and compares the observer's findings with expected tag, body lines,
 * list, level and report file. The fixture helpers build the repeated message layouts, so a case
 * only supplies the keyword and the offending line. Between cases inside one test, the observer
 * and engine table are reset by hand. Tester settings such as the sound and cab boxes, and
 * state.paths, carry over from one case to the next.
 */
#include "CheckExpect.h"

namespace {

// These two lines close every missing-parenthesis message, and the CabView one, so expectations
// append them after the hint lines.
const QString kEnter1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnter2 = QStringLiteral("won't be able to really see it.");
// Prefix placed before the offending line in most messages. The CabView messages are the
// exception: there the line is a separate body entry.
const QString kOn = QStringLiteral("The error was found on this line: ");
const QString F = QStringLiteral("GP38.ENG");
// UR is the unit reference in slash form, while UF is the folder text from folderText. Each
// message uses one or the other, so an expectation must pick the same form the tested message
// uses.
const QString UR = QStringLiteral("GP38/GP38.eng");

class EngineCheckTest : public TesterFixture {
protected:
    // Every test here runs the "eng" section. UF is computed only after the base SetUp has
    // prepared the fixture's folders.
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSection = QStringLiteral("eng");
        UF = folderText(QStringLiteral("GP38"));
    }
    // Always registers folder GP38 with file GP38.eng. The returned table index is what run
    // expects, so engine's result is passed straight into run.
    int engine(const QStringList& lines) { return addEngine(QStringLiteral("GP38"), QStringLiteral("GP38.eng"), lines); }
    void run(int idx) { tester->testThisEngine(idx); }
    void check(const QList<Expect>& e)
    {
        // Report contents are read through report(n), so each Expect is checked against both the
        // observer finding and the text written to its report file.
        expectFindings(observer, e, [this](const QString& n) { return report(n); });
    }
    // Name mismatch message: a Minor finding in the Others list. It names the file in lower case
    // (GP38.eng) and uses UF rather than UR.
    Expect nameError(const QString& keyword, const QString& line)
    {
        return {QStringLiteral("[NAME ERROR]"),
                {QStringLiteral("The engine file GP38.eng in the folder "), UF,
                 QStringLiteral("does not match with the name found on the line \"") + keyword + QStringLiteral("\"."),
                 QStringLiteral("Edit this file and make this line the same as its file name without the .eng extension."),
                 QStringLiteral("A difference in capitalization or a wrong linefeed character can also generate this error."),
                 kOn + line},
                ListType::Others, FindingLevel::Minor, QStringLiteral("EngOthers.txt")};
    }
    // Shared missing-parenthesis layout for the Syntax list. The hint shows the line first without
    // and then with the closing " )", for example "Mass ( \"75.5t\"" then "Mass ( \"75.5t\" )".
    Expect parenthesis(const QString& keyword, const QString& example, const QString& line)
    {
        return {QStringLiteral("[SYNTAX ERROR]"),
                {QStringLiteral("The engine file with the name GP38.ENG"), QStringLiteral("in the folder "), UR,
                 QStringLiteral("has missing parenthesis in the line \"") + keyword + QStringLiteral("\"."), kOn + line,
                 QStringLiteral("HINT: Edit this file and search for a line like: ") + keyword + QStringLiteral(" ( ") + example,
                 QStringLiteral("and add the missing parenthesis so it will be like: ") + keyword + QStringLiteral(" ( ")
                     + example + QStringLiteral(" )"),
                 kEnter1, kEnter2},
                ListType::Syntax, FindingLevel::Serious, QStringLiteral("EngSyntax.txt")};
    }
    // The definition file name is the shape name with "d" appended, so "( GP38." gives "( GP38.d".
    Expect sdMissing(const QString& shape)
    {
        return {QStringLiteral("[SHAPE DEFINITION FILE MISSING]"),
                {QStringLiteral("The shape definition file ") + shape + QStringLiteral("d belonging to the file GP38.ENG"),
                 QStringLiteral("is missing from the folder "), UF},
                ListType::Shapes, FindingLevel::Critical, QStringLiteral("EngShapes.txt")};
    }
    // Set in SetUp and read by the message helpers, so it is valid only after SetUp has run.
    QString UF;
};

TEST_F(EngineCheckTest, MissingEngineFile)
{
    // The unit is added with no lines and the last argument false, giving a catalogue entry whose
    // file is not found.
    addUnit(state.engineTable, QStringLiteral("GP38"), QStringLiteral("GP38.eng"), {}, false);
    // Preset to 5 so the test can show a missing file neither resets nor increments the count.
    tester->testedCount = 5;
    run(0);
    check({{QStringLiteral("[ENGINE FILE MISSING]"),
            {QStringLiteral("The engine file with the name GP38.ENG is missing from the folder "), UR},
            ListType::Missing, FindingLevel::Critical, QStringLiteral("EngMissing.txt")}});
    // A missing engine file never reaches the tested-files caption.
    EXPECT_EQ(observer.testedCaptionCalls, 0);
    EXPECT_EQ(tester->testedCount, 5);
    // The current file is reported with the upper-case .ENG extension even though the catalogue
    // holds GP38.eng.
    EXPECT_EQ(observer.currentFile, QStringLiteral("GP38/GP38.ENG"));
    // Unit folder and reference are filled in even when the engine file is missing.
    EXPECT_EQ(tester->unitFolder, UF);
    EXPECT_EQ(tester->unitRef, UR);
}

TEST_F(EngineCheckTest, WagonAndEngineLines)
{
    struct Case {
        const char* line;
        // Codes 2 and 4 are the space-without-quotes syntax errors; 3 and 5 are name mismatches.
        // Their wording differs: 4 joins UF with leading spaces, 2 uses UR on its own line.
        QList<int> findings; // 2,3 Wagon; 4,5 Engine
        // The line as it appears in the finding: leading tabs are stripped, so "\tWagon ( GP38
        // BNSF" is reported as "Wagon ( GP38 BNSF".
        const char* cleaned;
    };
    // An unquoted name with a space yields both the syntax error and the mismatch. A quoted one
    // yields only the mismatch, and "gp38" shows the name comparison is case-sensitive. The last
    // two rows only end in "Engine", so neither is treated as an Engine line.
    const Case cases[] = {
        {"Wagon ( GP38", {}, ""},
        {"Engine ( GP38", {}, ""},
        {"Wagon ( GP38 )", {}, ""},
        {"\tWagon ( GP38 BNSF", {2, 3}, "Wagon ( GP38 BNSF"},
        {"Wagon ( \"GP38 BNSF\"", {3}, "Wagon ( \"GP38 BNSF\""},
        {"Engine ( GP38 BNSF", {4, 5}, "Engine ( GP38 BNSF"},
        {"Engine ( gp38", {5}, "Engine ( gp38"},
        {"MonitoringDeviceAppliesShutsDownEngine ( 0 )", {}, ""},
        {"Brake_Engine ( 1 )", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The reports folder is deleted and recreated so each case's report files hold only that
        // case's findings.
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        observer.findings.clear();
        // Clearing the table lets engine() register a fresh entry for each case.
        state.engineTable.clear();
        run(engine({QString::fromLatin1(c.line)}));
        const QString line = QString::fromLatin1(c.cleaned);
        QList<Expect> want;
        for (int f : c.findings) {
            if (f == 2)
                want.append({QStringLiteral("[SYNTAX ERROR]"),
                             {QStringLiteral("The engine file with the name GP38.ENG in the folder "), UR,
                              QStringLiteral("contains a name with a space and no quotes in the line \"Wagon\"."), kOn + line,
                              QStringLiteral("HINT: Edit this file and search for a line like: Wagon ( GP38 BNSF ) and change it"),
                              QStringLiteral("to: Wagon ( \"GP38 BNSF\" )")},
                             ListType::Syntax, FindingLevel::Serious, QStringLiteral("EngSyntax.txt")});
            if (f == 3)
                want.append(nameError(QStringLiteral("Wagon"), line));
            if (f == 4)
                want.append({QStringLiteral("[SYNTAX ERROR]"),
                             {QStringLiteral("The engine file with the name GP38.ENG"), QStringLiteral(" in the folder ") + UF,
                              QStringLiteral(" contains a name with a space and no quotes in the line \"Engine\"."), kOn + line,
                              QStringLiteral("HINT: Edit this file and search for a line like: Engine ( GP38 BNSF ) and change it"),
                              QStringLiteral("to: Engine ( \"GP38 BNSF\" )")},
                             ListType::Syntax, FindingLevel::Serious, QStringLiteral("EngSyntax.txt")});
            if (f == 5)
                want.append(nameError(QStringLiteral("Engine"), line));
        }
        check(want);
    }
}

TEST_F(EngineCheckTest, CatalogueCaseCountsInTheNameComparison)
{
    // The catalogue name is gp38.eng while the line says GP38. The single name error names the
    // file in the catalogue's case, showing the catalogue spelling is what the message uses.
    run(addEngine(QStringLiteral("GP38"), QStringLiteral("gp38.eng"), {QStringLiteral("Engine ( GP38")}));
    ASSERT_EQ(observer.findings.size(), 1);
    EXPECT_TRUE(observer.findings[0].body.startsWith(QStringLiteral("The engine file gp38.eng in the folder ")));
}

TEST_F(EngineCheckTest, ShapeLines)
{
    // Shape present with its definition: logged and counted, no finding.
    touch(QStringLiteral("GP38/GP38.s"));
    touch(QStringLiteral("GP38/GP38.sd"), plainText({QStringLiteral("shape ( GP38.s")}));
    // The shape and its .sd are both logged and counted: 2 files tested.
    run(engine({QStringLiteral("\tWagonShape ( GP38.s )")}));
    check({});
    EXPECT_EQ(observer.shapes, (QStringList{QStringLiteral("GP38.s"), QStringLiteral("GP38.sd")}));
    EXPECT_EQ(tester->testedCount, 2);
    EXPECT_EQ(observer.testedCaption, QStringLiteral("2 files tested"));

    // Shape missing, definition present without a SHAPE line: finding 7 only.
    observer = RecordingObserver();
    state.engineTable.clear();
    // other.sd exists but holds no shape line. Only the missing .s is reported; no definition
    // finding appears.
    touch(QStringLiteral("GP38/other.sd"), plainText({QStringLiteral("nothing")}));
    run(engine({QStringLiteral("WagonShape ( \"other.s\" )")}));
    check({{QStringLiteral("[Engine SHAPE FILE]"),
            {QStringLiteral("The shape file other.s specified by the file GP38.ENG"),
             QStringLiteral("is missing from the folder "), UF, kOn + QStringLiteral("WagonShape ( \"other.s\" )")},
            ListType::Shapes, FindingLevel::Critical, QStringLiteral("EngShapes.txt")}});

    // No closing parenthesis: 6, then 7 and the definition for the fallback value.
    observer = RecordingObserver();
    state.engineTable.clear();
    // Without the closing parenthesis, the name taken from the line is "( GP38.". That value is
    // then sought as the shape and as "( GP38.d", so three findings follow.
    run(engine({QStringLiteral("\tWagonShape ( GP38.s")}));
    const QString line = QStringLiteral("WagonShape ( GP38.s");
    check({parenthesis(QStringLiteral("WagonShape"), QStringLiteral("GP38.s"), line),
           {QStringLiteral("[Engine SHAPE FILE]"),
            {QStringLiteral("The shape file ( GP38. specified by the file GP38.ENG"),
             QStringLiteral("is missing from the folder "), UF, kOn + line},
            ListType::Shapes, FindingLevel::Critical, QStringLiteral("EngShapes.txt")},
           sdMissing(QStringLiteral("( GP38."))});
}

TEST_F(EngineCheckTest, FreightAnimLines)
{
    touch(QStringLiteral("GP38/coal.s"));
    // The unquoted and the quoted forms are both accepted, and coal.s is logged once per line.
    run(engine({QStringLiteral("FreightAnim ( coal.s 0 0 )"), QStringLiteral("FreightAnim ( \"coal.s\" 0 0 )")}));
    check({});
    EXPECT_EQ(observer.shapes, (QStringList{QStringLiteral("coal.s"), QStringLiteral("coal.s")}));

    observer = RecordingObserver();
    state.engineTable.clear();
    // The first line reports ore.s as missing with UR. The second lacks its parenthesis, so the
    // parenthesis finding comes first, followed by a missing-shape finding for the fallback name
    // "m ( ore".
    run(engine({QStringLiteral("FreightAnim ( ore.s 0 0 )"), QStringLiteral("FreightAnim ( ore")}));
    check({{QStringLiteral("[ANIMATION SHAPE FILE]"),
            {QStringLiteral("The animation shape file ore.s specified by the file GP38.ENG"),
             QStringLiteral("is missing from the folder "), UR, kOn + QStringLiteral("FreightAnim ( ore.s 0 0 )")},
            ListType::AnimationShapes, FindingLevel::Critical, QStringLiteral("EngShapes.txt")},
           parenthesis(QStringLiteral("FreightAnim"), QStringLiteral("yourshapefile.s"), QStringLiteral("FreightAnim ( ore")),
           {QStringLiteral("[ANIMATION SHAPE FILE]"),
            {QStringLiteral("The animation shape file m ( ore specified by the file GP38.ENG"),
             QStringLiteral("is missing from the folder "), UR, kOn + QStringLiteral("FreightAnim ( ore")},
            ListType::AnimationShapes, FindingLevel::Critical, QStringLiteral("EngShapes.txt")}});
    // The tester's per-category counts are not reset with the observer. The first run added no
    // findings, so this value comes from the second run alone.
    EXPECT_EQ(tester->categoryCounts[4], 2);
}

TEST_F(EngineCheckTest, SoundLines)
{
    // Sound lines are examined only while this flag is set; the last case clears it.
    tester->testSoundFiles = true;
    const QString quoted = QStringLiteral("Sound ( \"GP38.sms\" )");
    auto notFound = [&](const QString& line) {
        return Expect{QStringLiteral("[SOUND DEFINITION FILE]"),
                      {QStringLiteral("The sound definition file GP38.sms specified by the file GP38.ENG"),
                       QStringLiteral(" is missing from the folder ") + UF + QStringLiteral("SOUND"),
                       QStringLiteral("or from the main sound folder (") + soundText() + u')', kOn + line},
                      ListType::Sounds, FindingLevel::Critical, QStringLiteral("EngSounds.txt")};
    };
    // No SOUND folder in the unit, the main folder without the file: 12.
    run(engine({quoted}));
    // Sought first in the unit's SOUND folder, then in the main sound folder from
    // state.paths.soundPath. The message lists both places.
    check({notFound(quoted)});
    EXPECT_EQ(observer.sounds, QStringList{QStringLiteral("GP38.sms")});
    EXPECT_EQ(tester->testedCount, 1);

    // Without quotes: 10, then sought all the same.
    observer = RecordingObserver();
    state.engineTable.clear();
    // An unquoted file name is reported as a Serious finding in the Sounds list, yet the file is
    // still sought and reported missing.
    run(engine({QStringLiteral("Sound ( GP38.sms )")}));
    check({{QStringLiteral("[SYNTAX ERROR]"),
            {QStringLiteral("The engine file GP38.ENG in the folder ") + UR,
             QStringLiteral("has missing quotes in the line \"Sound\"."), kOn + QStringLiteral("Sound ( GP38.sms )")},
            ListType::Sounds, FindingLevel::Serious, QStringLiteral("EngSounds.txt")},
           notFound(QStringLiteral("Sound ( GP38.sms )"))});

    // The main sound folder missing as well: 11.
    observer = RecordingObserver();
    state.engineTable.clear();
    // Pointing soundPath at a folder that does not exist changes the message to the
    // missing-SOUND-folder form. It stays set for the next case too.
    state.paths.soundPath = msts.path() + QStringLiteral("/NOSOUND");
    run(engine({quoted}));
    check({{QStringLiteral("[SOUND DEFINITION FILE]"),
            {QStringLiteral("The engine GP38.ENG is missing its SOUND folder where the file GP38.sms"),
             QStringLiteral("should exist. The complete path is the following:"), UF, kOn + quoted},
            ListType::Sounds, FindingLevel::Critical, QStringLiteral("EngSounds.txt")}});

    // A shared sound definition that climbs out of the unit: the place it leads to.
    observer = RecordingObserver();
    state.engineTable.clear();
    // A relative path with ..\.. leads out of the unit. The message shows the folder it resolves
    // to under the trainset instead of UF.
    const QString shared = QStringLiteral("Sound ( \"..\\..\\COMMON.SND\\GP38.sms\" )");
    run(engine({shared}));
    check({{QStringLiteral("[SOUND DEFINITION FILE]"),
            {QStringLiteral("The engine GP38.ENG is missing its SOUND folder where the file ..\\..\\COMMON.SND\\GP38.sms"),
             QStringLiteral("should exist. The complete path is the following:"),
             QDir::toNativeSeparators(trainset() + QStringLiteral("/COMMON.SND")), kOn + shared},
            ListType::Sounds, FindingLevel::Critical, QStringLiteral("EngSounds.txt")}});

    // Found in the main folder: testSms runs on it (its missing wav is reported).
    observer = RecordingObserver();
    state.engineTable.clear();
    // Restores a real main sound folder. The file is written as gp38.SMS, so it is found despite
    // differing from GP38.sms in case.
    state.paths.soundPath = msts.path() + QStringLiteral("/SOUND");
    writeBytes(state.paths.soundPath + QStringLiteral("/gp38.SMS"),
               unicodeText({QStringLiteral("\t\tFile ( \"x.wav\" -1 )")}));
    run(engine({quoted}));
    ASSERT_EQ(observer.findings.size(), 1);
    EXPECT_EQ(observer.findings[0].tag, QStringLiteral("[SOUND FILE MISSING]"));
    // x.wav is logged before GP38.sms: the definition's contents are checked and logged first.
    EXPECT_EQ(observer.sounds, (QStringList{QStringLiteral("x.wav"), QStringLiteral("GP38.sms")}));

    // Not ticked: no Sound line is looked at.
    observer = RecordingObserver();
    state.engineTable.clear();
    tester->testSoundFiles = false;
    run(engine({QStringLiteral("Sound ( GP38.sms )")}));
    check({});
    EXPECT_TRUE(observer.sounds.isEmpty());
}

TEST_F(EngineCheckTest, CabViewLines)
{
    tester->testCabViews = true;
    // The first line gives a missing cab file in UF+"CABVIEW". The second gives a parenthesis
    // finding, then a missing-file finding for the fallback "( GP38.cv".
    run(engine({QStringLiteral("CabView ( GP38.cvf )"), QStringLiteral("CabView ( GP38.cvf")}));
    check({{QStringLiteral("[CAB DEFINITION FILE]"),
            {QStringLiteral("The cab definition file GP38.cvf specified by the file GP38.ENG"),
             QStringLiteral(" is missing from the folder ") + UF + QStringLiteral("CABVIEW"), kOn,
             QStringLiteral("CabView ( GP38.cvf )")},
            ListType::CabViews, FindingLevel::Critical, QStringLiteral("EngCabViews.txt")},
           {QStringLiteral("[SYNTAX ERROR]"),
            {QStringLiteral("The engine file GP38.ENG in the folder ") + UR,
             QStringLiteral(" has missing parenthesis in the line \"CabView\"."), kOn + QStringLiteral("CabView ( GP38.cvf"),
             QStringLiteral("HINT: Edit this file and search for a line like: CabView ( yourcabview.s"),
             QStringLiteral("and add the missing parenthesis so it will be like: CabView ( yourcabview.s )"), kEnter1, kEnter2},
            ListType::CabViews, FindingLevel::Serious, QStringLiteral("EngCabViews.txt")},
           {QStringLiteral("[CAB DEFINITION FILE]"),
            {QStringLiteral("The cab definition file ( GP38.cv specified by the file GP38.ENG"),
             QStringLiteral(" is missing from the folder ") + UF + QStringLiteral("CABVIEW"), kOn,
             QStringLiteral("CabView ( GP38.cvf")},
            ListType::CabViews, FindingLevel::Critical, QStringLiteral("EngCabViews.txt")}});
    // Cab definition names are logged in the shapes list, the fallback value included.
    EXPECT_EQ(observer.shapes, (QStringList{QStringLiteral("GP38.cvf"), QStringLiteral("( GP38.cv")}));

    // AI filter or the box not ticked: not looked at.
    for (bool ai : {true, false}) {
        observer = RecordingObserver();
        state.engineTable.clear();
        state.paths.engineFilter = ai ? QStringLiteral("AI") : QStringLiteral("All");
        tester->testCabViews = ai;
        run(engine({QStringLiteral("CabView ( GP38.cvf )")}));
        check({});
    }
}

TEST_F(EngineCheckTest, MassAndNameLines)
{
    struct Case {
        const char* line;
        QList<int> findings;
        const char* cleaned;
    };
    // 15 is a missing parenthesis and 16 an odd quote in Mass. 19 is a missing space before "(" in
    // Name, 18 an odd quote in Name, and 17 a Name missing its parenthesis.
    const Case cases[] = {
        {"Mass ( 75.5t", {15}, "Mass ( 75.5t"},
        {"\tMass ( \"75.5t )", {16}, "Mass ( \"75.5t )"},
        {"Mass ( \"75.5t\" )", {}, ""},
        {"Mass ( 110t ) #_note", {}, ""},
        {"Name( \"GP38\" )", {19}, "Name( \"GP38\" )"},
        {"Name ( \"GP38 )", {18}, "Name ( \"GP38 )"},
        {"\tName ( \"Old comment text\" )", {17}, "Name ( \"Old"},
        {"\t\tComment ( Mass ( \"x )", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        observer = RecordingObserver();
        state.engineTable.clear();
        run(engine({QString::fromLatin1(c.line)}));
        const QString line = QString::fromLatin1(c.cleaned);
        QList<Expect> want;
        for (int f : c.findings) {
            if (f == 15)
                want.append(parenthesis(QStringLiteral("Mass"), QStringLiteral("\"75.5t\""), line));
            if (f == 17)
                want.append(parenthesis(QStringLiteral("Name"), QStringLiteral("\"This loco name\""), line));
            // Both odd-quote cases share one Critical message that differs only by keyword.
            if (f == 16 || f == 18) {
                const QString kw = f == 16 ? QStringLiteral("Mass") : QStringLiteral("Name");
                want.append({QStringLiteral("[SYNTAX ERROR]"),
                             {QStringLiteral("The \"") + kw + QStringLiteral("\" line specified by the file GP38.ENG"),
                              QStringLiteral("in the folder ") + UF + QStringLiteral(" has the wrong syntax!"), kOn + line},
                             ListType::Syntax, FindingLevel::Critical, QStringLiteral("EngSyntax.txt")});
            }
            if (f == 19)
                want.append({QStringLiteral("[SYNTAX ERROR]"),
                             {QStringLiteral("The engine file with the name GP38.ENG"), QStringLiteral("in the folder "), UR,
                              QStringLiteral("has a missing space in the line \"Name\"."), kOn + line,
                              QStringLiteral("HINT: Edit this file and search for a line like: Name( \"This loco name\""),
                              QStringLiteral("and add the missing parenthesis so it will be like: Name ( \"This loco name\" )")},
                             ListType::Syntax, FindingLevel::Serious, QStringLiteral("EngSyntax.txt")});
        }
        check(want);
    }
}

TEST_F(EngineCheckTest, DescriptionEndsTheReading)
{
    tester->testCabViews = true;
    // The CabView line follows Description and is never examined, so no cab file is counted.
    run(engine({QStringLiteral("Description ( \"A Wagon loader\" )"), QStringLiteral("CabView ( none.cvf )")}));
    // Checks A and B still ran on the Description line: "Wagon" is in it.
    ASSERT_EQ(observer.findings.size(), 1);
    EXPECT_EQ(observer.findings[0].tag, QStringLiteral("[NAME ERROR]"));
    EXPECT_EQ(observer.testedCaption, QStringLiteral("0 files tested"));
}

TEST_F(EngineCheckTest, CleanEngineGivesNoFinding)
{
    tester->testSoundFiles = true;
    tester->testCabViews = true;
    // The shape file is created as gp38.s and the definition as GP38.SD, yet both are found from
    // "GP38.s".
    touch(QStringLiteral("GP38/gp38.s"));
    touch(QStringLiteral("GP38/GP38.SD"), unicodeText({QStringLiteral("shape ( GP38.s")}));
    touch(QStringLiteral("GP38/SOUND/GP38.sms"),
          unicodeText({QStringLiteral("\t\tFile ( \"horn.wav\" -1 )")}));
    touch(QStringLiteral("GP38/SOUND/horn.wav"));
    touch(QStringLiteral("GP38/CABVIEW/GP38.cvf"), unicodeText({QStringLiteral("\tCabViewFile ( gp38frnt.ace )")}));
    touch(QStringLiteral("GP38/CABVIEW/gp38frnt.ace"));
    // The Comment line holds "Wagon x y", and Mass has a trailing note; neither produces a
    // finding.
    run(engine({QStringLiteral("Wagon ( GP38"), QStringLiteral("\tComment ( \"Wagon x y\" )"),
                QStringLiteral("\tWagonShape ( GP38.s )"), QStringLiteral("\tMass ( 110t ) #_note"),
                QStringLiteral("\tSound ( \"GP38.sms\" )"), QStringLiteral("Engine ( GP38"),
                QStringLiteral("\tCabView ( GP38.cvf )"), QStringLiteral("\tName ( \"GP38\" )"),
                QStringLiteral("\tDescription ( \"x\" )"), QStringLiteral(")")}));
    check({});
    // Six files counted: GP38.s, GP38.SD, GP38.sms, horn.wav, GP38.cvf and gp38frnt.ace.
    EXPECT_EQ(tester->testedCount, 6);
    EXPECT_EQ(observer.testedCaption, QStringLiteral("6 files tested"));
    EXPECT_GT(observer.yields, 0);
}

TEST_F(EngineCheckTest, LongFileLetsTheWindowInEveryFewLines)
{
    // Not once per line (millions of calls in a run), but often enough that Stop is
    // taken within a long file.
    QStringList lines{QStringLiteral("Wagon ( GP38")};
    for (int i = 0; i < 6400; ++i)
        lines << QStringLiteral("\tORTSFiller ( %1 )").arg(i);
    run(engine(lines));
    // 6400 filler lines must give at least 100 yields, about one per 64 lines, but fewer than one
    // per line.
    EXPECT_GE(observer.yields, 6400 / 64);
    EXPECT_LT(observer.yields, 6400);
}

} // namespace
