/*
 * Tests FileTester's checks of wagon files. Each run writes Hoppers/MyWagon.wag with the given
 * lines, adds it as the only wagon and tests it. The findings the observer recorded are then
 * compared with the expected ones, together with the report file each finding goes to. f turns a
 * finding number, the line as the message shows it and an optional file name into a full expected
 * finding, so the table-driven test lists only numbers. Shape, shape-definition and sound files
 * are created with touch beforehand when a case needs them to exist.
 */
#include "CheckExpect.h"

namespace {

// kEnter1 and kEnter2 end the parenthesis findings (numbers 4, 6 and 10), kOn introduces the
// offending line, and UR is the folder text that several messages show.
const QString kEnter1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnter2 = QStringLiteral("won't be able to really see it.");
const QString kOn = QStringLiteral("The error was found on this line: ");
const QString UR = QStringLiteral("Hoppers/MyWagon.wag");

class WagonCheckTest : public TesterFixture {
protected:
    // The section is "wag", so the expected findings go to the Wag*.txt reports. UF is computed
    // only after the base SetUp has run.
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSection = QStringLiteral("wag");
        UF = folderText(QStringLiteral("Hoppers"));
    }
    // Resets the observer and clears the wagon table, so each call sees only the findings of this
    // one wagon, which is always the table's only entry.
    void run(const QStringList& lines)
    {
        observer = RecordingObserver();
        state.wagonTable.clear();
        tester->testThisWagon(addWagon(QStringLiteral("Hoppers"), QStringLiteral("MyWagon.wag"), lines));
    }
    void check(const QList<Expect>& e)
    {
        // Report contents are read through report(n), so a finding is checked both as recorded and
        // as written to its report file.
        expectFindings(observer, e, [this](const QString& n) { return report(n); });
    }
    // Numbers 2 to 11 each stand for one kind of finding. Any other number returns a default
    // Expect. value is used only by 5, 7 and 9, the findings that name a file.
    Expect f(int number, const QString& line, const QString& value = {})
    {
        const QString file = QStringLiteral("MYWAGON.WAG");
        const QString syntax = QStringLiteral("[SYNTAX ERROR]");
        switch (number) {
        case 2:
            return {syntax,
                    {QStringLiteral("The wagon file with the name MYWAGON.WAG in the folder ") + UR,
                     QStringLiteral("contains a name with a space and no quotes in the line \"Wagon\"."), kOn + line},
                    ListType::Syntax, FindingLevel::Serious, QStringLiteral("WagSyntax.txt")};
        case 3:
            return {QStringLiteral("[NAME ERROR]"),
                    {QStringLiteral("The wagon file MYWAGON.WAG in the folder ") + UR,
                     QStringLiteral("does not match with the name found on the line \"Wagon\"."),
                     QStringLiteral("Edit this file and make this line to be the same as its file name without the .wag extension."),
                     QStringLiteral("A difference in capitalization or a wrong linefeed character can also generate this error."),
                     kOn + line},
                    ListType::Others, FindingLevel::Minor, QStringLiteral("WagOthers.txt")};
        case 4:
            return {syntax,
                    {QStringLiteral("The wagon file with the name MYWAGON.WAG in the folder ") + UR,
                     QStringLiteral(" has missing parenthesis in the line \"WagonShape\"."), kOn + line,
                     QStringLiteral("HINT: Edit this file and search for a line like: WagonShape ( yourwagon.s"),
                     QStringLiteral("and add the missing parenthesis so it will be like: WagonShape ( yourwagon.s )"), kEnter1,
                     kEnter2},
                    ListType::Syntax, FindingLevel::Serious, QStringLiteral("WagSyntax.txt")};
        case 5:
            return {QStringLiteral("[Wagon SHAPE FILE]"),
                    {QStringLiteral("The shape file ") + value + QStringLiteral(" specified by the file MYWAGON.WAG"),
                     QStringLiteral("is missing from the folder ") + UR, kOn + line},
                    ListType::Shapes, FindingLevel::Critical, QStringLiteral("WagShapes.txt")};
        case 6:
            return {syntax,
                    {QStringLiteral("The wagon file with the name MYWAGON.WAG in the folder ") + UR,
                     QStringLiteral("has missing parenthesis in the line \"FreightAnim\"."), kOn + line,
                     QStringLiteral("HINT: Edit this file and search for a line like: FreightAnim ( yourshapefile.s"),
                     QStringLiteral("and add the missing parenthesis so it will be like: FreightAnim ( yourshapefile.s )"),
                     kEnter1, kEnter2},
                    ListType::Syntax, FindingLevel::Serious, QStringLiteral("WagSyntax.txt")};
        // Unlike case 5, this message has the folder text UR on a line of its own.
        case 7:
            return {QStringLiteral("[ANIMATION SHAPE FILE]"),
                    {QStringLiteral("The animation shape file ") + value + QStringLiteral(" specified by the file MYWAGON.WAG"),
                     QStringLiteral("is missing from the folder "), UR, kOn + line},
                    ListType::AnimationShapes, FindingLevel::Critical, QStringLiteral("WagShapes.txt")};
        case 8:
            return {syntax,
                    {QStringLiteral("The wagon file MYWAGON.WAG located in the folder ") + UR,
                     QStringLiteral(" has missing quotes in the line \"Sound\"."), kOn + line},
                    ListType::Sounds, FindingLevel::Serious, QStringLiteral("WagSounds.txt")};
        // The message names both places searched: the unit's SOUND folder under UF and the main
        // sound folder.
        case 9:
            return {QStringLiteral("[SOUND DEFINITION FILE]"),
                    {QStringLiteral("The sound definition file ") + value + QStringLiteral(" specified by the file MYWAGON.WAG"),
                     QStringLiteral(" is missing from the folder ") + UF + QStringLiteral("SOUND"),
                     QStringLiteral("or from the main sound folder (") + soundText() + u')', kOn + line},
                    ListType::Sounds, FindingLevel::Serious, QStringLiteral("WagSounds.txt")};
        // The folder here is UF, standing on its own line, where most other cases use UR.
        case 10:
            return {syntax,
                    {QStringLiteral("The wagon file with the name MYWAGON.WAG"), QStringLiteral(" in the folder "), UF,
                     QStringLiteral(" has missing parenthesis in the line \"Mass\"."), kOn + line,
                     QStringLiteral("HINT: Edit this file and search for a line like: Mass ( \"75.5t\""),
                     QStringLiteral("and add the missing parenthesis so it will be like: Mass ( \"75.5t\" )"), kEnter1, kEnter2},
                    ListType::Syntax, FindingLevel::Serious, QStringLiteral("WagSyntax.txt")};
        case 11:
            return {syntax,
                    {QStringLiteral("The \"Mass\" line specified by the file MYWAGON.WAG"),
                     QStringLiteral(" in the folder ") + UF + QStringLiteral(" has the wrong syntax!"), kOn + line},
                    ListType::Syntax, FindingLevel::Critical, QStringLiteral("WagSyntax.txt")};
        }
        Q_UNUSED(file);
        return {};
    }
    // Set in SetUp from folderText("Hoppers").
    QString UF;
};

// The unit is entered in the table with no file on disk behind it, and the expected empty second
// line becomes a blank line in the report.
TEST_F(WagonCheckTest, MissingWagonFileEndsWithAnEmptyBodyLine)
{
    addUnit(state.wagonTable, QStringLiteral("Hoppers"), QStringLiteral("MyWagon.wag"), {}, false);
    tester->testThisWagon(0);
    check({{QStringLiteral("[WAGON FILE MISSING]"),
            {QStringLiteral("The wagon file with the name MYWAGON.WAG is missing from the folder ") + UR, QString()},
            ListType::Missing, FindingLevel::Critical, QStringLiteral("WagMissing.txt")}});
    // The report bytes show the layout: the tag and each message line end in CRLF, the empty line
    // adds one more CRLF, and 40 hyphens close the entry.
    EXPECT_EQ(report(QStringLiteral("WagMissing.txt")),
              QByteArray("[WAGON FILE MISSING]\r\nThe wagon file with the name MYWAGON.WAG is missing from the folder "
                         "Hoppers/MyWagon.wag\r\n\r\n----------------------------------------\r\n"));
    // The tested caption is never updated for a file that is absent.
    EXPECT_EQ(observer.testedCaptionCalls, 0);
}

// coal.s and wagon.s exist, and wagon.sd names wagon.s, so lines that refer to them give no shape
// findings. x.sd exists but x.s does not, so "WagonShape ( x.s )" gives only finding 5.
TEST_F(WagonCheckTest, LineChecks)
{
    touch(QStringLiteral("Hoppers/coal.s"));
    touch(QStringLiteral("Hoppers/wagon.s"));
    touch(QStringLiteral("Hoppers/wagon.sd"), plainText({QStringLiteral("shape ( wagon.s")}));
    touch(QStringLiteral("Hoppers/x.sd"), plainText({QStringLiteral("-")}));
    // findings holds the numbers for f, cleaned is the line as the messages show it, and value is
    // the file name they show.
    struct Case {
        const char* line;
        QList<int> findings;
        const char* cleaned;
        const char* value;
    };
    // "Wagon ( mywagon" gives nothing, so letter case in the name is not reported. With a closing
    // parenthesis the expected result is 2 and 3, the same as for a name containing a space.
    // Keywords inside a Name value give nothing, and a "#_" tail is not part of the checked line.
    const Case cases[] = {
        {"Wagon ( mywagon", {}, "", ""},
        {"Wagon ( My Wagon", {2, 3}, "Wagon ( My Wagon", ""},
        {"Wagon ( \"My Wagon\"", {3}, "Wagon ( \"My Wagon\"", ""},
        {"Wagon ( mywagon )", {2, 3}, "Wagon ( mywagon )", ""},
        {"\tName ( \"Sound and Mass\" )", {}, "", ""},
        {"\tWagonShape ( wagon.s ) #_note", {}, "", ""},
        {"WagonShape ( x.s )", {5}, "WagonShape ( x.s )", "x.s"},
        {"FreightAnim ( coal.s 0 0 )", {}, "", ""},
        {"FreightAnim ( \"coal.s\" 0 0 )", {}, "", ""},
        {"FreightAnim ( ore.s 0 0 )", {7}, "FreightAnim ( ore.s 0 0 )", "ore.s"},
        {"Mass ( 75.5t", {10}, "Mass ( 75.5t", ""},
        {"Mass ( \"75.5t )", {11}, "Mass ( \"75.5t )", ""},
        {"MassX", {10}, "MassX", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case rewrites the wagon file and resets the observer, so cases do not affect one
        // another.
        run({QString::fromLatin1(c.line)});
        QList<Expect> want;
        for (int n : c.findings)
            want.append(f(n, QString::fromLatin1(c.cleaned), QString::fromLatin1(c.value)));
        check(want);
    }
}

// The expected file names show what is taken from a line without its closing parenthesis.
// "WagonShape ( wagon.s" yields "( wagon.", and its definition file "( wagon.d". "FreightAnim (
// coal" yields "m ( coal".
TEST_F(WagonCheckTest, ShapeWithoutClosingParenthesis)
{
    run({QStringLiteral("WagonShape ( wagon.s")});
    const QString line = QStringLiteral("WagonShape ( wagon.s");
    check({f(4, line), f(5, line, QStringLiteral("( wagon.")),
           {QStringLiteral("[SHAPE DEFINITION FILE MISSING]"),
            {QStringLiteral("The shape definition file ( wagon.d belonging to the file MYWAGON.WAG"),
             QStringLiteral("is missing from the folder "), UF},
            ListType::Shapes, FindingLevel::Critical, QStringLiteral("WagShapes.txt")}});
    run({QStringLiteral("FreightAnim ( coal")});
    check({f(6, QStringLiteral("FreightAnim ( coal")),
           f(7, QStringLiteral("FreightAnim ( coal"), QStringLiteral("m ( coal"))});
}

// A quoted name that is found nowhere gives finding 9, and the name is passed to the observer's
// sounds. Without quotes, finding 8 comes first and finding 9 follows it.
TEST_F(WagonCheckTest, SoundLines)
{
    tester->testSoundFiles = true;
    const QString quoted = QStringLiteral("Sound ( \"wagon.sms\" )");
    run({quoted});
    check({f(9, quoted, QStringLiteral("wagon.sms"))});
    EXPECT_EQ(observer.sounds, QStringList{QStringLiteral("wagon.sms")});

    run({QStringLiteral("Sound ( wagon.sms )")});
    check({f(8, QStringLiteral("Sound ( wagon.sms )")), f(9, QStringLiteral("Sound ( wagon.sms )"), QStringLiteral("wagon.sms"))});

    // Only in the main sound folder: found there and tested.
    writeBytes(state.paths.soundPath + QStringLiteral("/wagon.sms"), unicodeText({QStringLiteral("File ( \"w.wav\" -1 )")}));
    // The single finding comes from testing the main folder's copy, which names a w.wav that does
    // not exist.
    run({quoted});
    ASSERT_EQ(observer.findings.size(), 1);
    EXPECT_EQ(observer.findings[0].tag, QStringLiteral("[SOUND FILE MISSING]"));

    // An empty copy in the unit's SOUND folder hides the main one.
    touch(QStringLiteral("Hoppers/SOUND/wagon.sms"), QByteArray());
    run({quoted});
    check({f(9, quoted, QStringLiteral("wagon.sms"))});

    // With sound testing off, the Sound line gives no finding and nothing is passed to the
    // observer's sounds.
    tester->testSoundFiles = false;
    run({quoted});
    check({});
    EXPECT_TRUE(observer.sounds.isEmpty());
}

// An empty wagon file gives no findings, and the caption shows the preset count of 3.
TEST_F(WagonCheckTest, EmptyAndCleanWagon)
{
    tester->testedCount = 3;
    writeBytes(trainset() + QStringLiteral("/Hoppers/MyWagon.wag"), QByteArray());
    state.wagonTable.clear();
    addUnit(state.wagonTable, QStringLiteral("Hoppers"), QStringLiteral("MyWagon.wag"), QByteArray());
    tester->testThisWagon(0);
    check({});
    EXPECT_EQ(observer.testedCaption, QStringLiteral("3 files tested"));

    tester->testSoundFiles = true;
    touch(QStringLiteral("Hoppers/wagon.s"));
    touch(QStringLiteral("Hoppers/wagon.sd"), plainText({QStringLiteral("\tshape ( wagon.s")}));
    touch(QStringLiteral("Hoppers/SOUND/w.sms"), unicodeText({QStringLiteral("\tFile ( \"w.wav\" -1 )")}));
    touch(QStringLiteral("Hoppers/SOUND/w.wav"));
    // Every file this wagon names exists, so no finding is expected. The unclosed Name line and
    // the Mass text inside the comment line are not reported either.
    run({QStringLiteral("Wagon ( MyWagon"), QStringLiteral("\tWagonShape ( wagon.s )"), QStringLiteral("\tSound ( \"w.sms\" )"),
         QStringLiteral("\tMass ( 20t )"), QStringLiteral("\tName ( \"x\""), QStringLiteral("comment ( Mass ( \"x )")});
    check({});
}

} // namespace
