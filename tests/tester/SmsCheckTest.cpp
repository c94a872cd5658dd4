/*
 * Tests how the tester checks an engine's sound definition file. sms writes a UTF-16 definition,
 * by default into the GP38 unit's SOUND folder, and run calls testSms for GP38.ENG. The findings,
 * the logged sound names and testedCount are then compared. Cases cover line parsing, the places a
 * sound is sought, and what happens when the observer's sound log is full.
 */
#include "CheckExpect.h"

namespace {

const QString kOn = QStringLiteral("The error was found on this line: ");

class SmsCheckTest : public TesterFixture {
protected:
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSection = QStringLiteral("eng");
        QDir().mkpath(trainset() + QStringLiteral("/GP38/SOUND"));
        b1 = folderText(QStringLiteral("GP38"));
    }
    // b2 is the definition's name as the unit file gives it, with backslashes. When where is
    // given, it replaces only the path the file is written to, and run still passes b2 unchanged,
    // so aliased and main-folder definitions can be tested.
    void sms(const QString& b2, const QStringList& lines, const QString& where = QString())
    {
        const QString path = where.isEmpty() ? trainset() + QStringLiteral("/GP38/SOUND/") + MstsPath::toNative(b2) : where;
        writeBytes(path, unicodeText(lines));
        run(b2);
    }
    void run(const QString& b2)
    {
        observer = RecordingObserver();
        tester->testedCount = 0;
        tester->testSms(b1, b2, QStringLiteral("GP38.ENG"));
    }
    void check(const QList<Expect>& e)
    {
        expectFindings(observer, e, [this](const QString& n) { return report(n); });
    }
    // f is the alias hint quoted in the message. The tests give " the aliased sound folder " for a
    // line's first name, and for a second name either the definition's subfolder or " (not
    // specified)".
    Expect missing(const QString& name, const QString& b2, const QString& f, const QString& line)
    {
        return {QStringLiteral("[SOUND FILE MISSING]"),
                {QStringLiteral("The sound file ") + name + QStringLiteral(" specified by the file ") + b2
                     + QStringLiteral(" does not exist in the folder "),
                 b1 + QStringLiteral("SOUND"), QStringLiteral("If this file is aliased it should exist in ") + f + QStringLiteral(" ."),
                 kOn, line},
                ListType::Sounds, FindingLevel::Serious, QStringLiteral("EngSounds.txt")};
    }
    QString b1;
};

TEST_F(SmsCheckTest, MissingDefinition)
{
    // No definition exists in the unit's SOUND folder or in the main SOUND folder, so a critical
    // finding naming both is expected and no sound is logged.
    run(QStringLiteral("gp38.sms"));
    check({{QStringLiteral("[MISSING SOUND DEFINITION FILE]"),
            {QStringLiteral("The sound definition file gp38.sms from the unit GP38.ENG"),
             QStringLiteral("does not exist in the folder "), b1 + QStringLiteral("SOUND"),
             QStringLiteral("or in the main SOUND folder (") + soundText() + u')'},
            ListType::Sounds, FindingLevel::Critical, QStringLiteral("EngSounds.txt")}});
    EXPECT_TRUE(observer.sounds.isEmpty());
}

TEST_F(SmsCheckTest, LinesAndNames)
{
    touch(QStringLiteral("GP38/SOUND/a.wav"));
    touch(QStringLiteral("GP38/SOUND/zero.wav"), QByteArray());
    struct Case {
        const char* line;
        QStringList logged;
        int counted;
        QStringList missingFirst, missingSecond;
        bool quotes;
        const char* cleaned;
    };
    // File may be written in any letter case, and the name is logged as written. A line with File(
    // unspaced, or starting with "Skip (", is passed over with nothing logged or counted, yet a
    // bare SKIP before File is not. An unquoted or half-quoted name is a syntax error. A zero-byte
    // sound is logged and counted but reported missing. A second name on one line is logged too,
    // while counted stays 1, and a broken quote after a good first name draws no finding.
    const Case cases[] = {
        {"\t\t\tFile ( \"a.wav\" -1 )", {QStringLiteral("a.wav")}, 1, {}, {}, false, ""},
        {"\t\t\tfile ( \"A.WAV\" -1 )", {QStringLiteral("A.WAV")}, 1, {}, {}, false, ""},
        {"\t\t\tFile(\"gone.wav\" -1)", {}, 0, {}, {}, false, ""},
        {"Skip ( File ( \"gone.wav\" -1 ) )", {}, 0, {}, {}, false, ""},
        {"\t\t\t\t\t\t\t\tSKIP File ( \"a.wav\" -1 )", {QStringLiteral("a.wav")}, 1, {}, {}, false, ""},
        {"\t\t\tFile ( a.wav -1 )", {}, 0, {}, {}, true, "File ( a.wav -1 )"},
        {"\t\t\tFile ( \"a.wav -1 )", {}, 0, {}, {}, true, "File ( \"a.wav -1 )"},
        {"\t\t\tFile ( \"zero.wav\" -1 )", {QStringLiteral("zero.wav")}, 1, {QStringLiteral("zero.wav")}, {}, false,
         "File ( \"zero.wav\" -1 )"},
        {"\tFile ( \"a.wav\" -1 ) File ( \"gone.wav\" -1 )", {QStringLiteral("a.wav"), QStringLiteral("gone.wav")}, 1, {},
         {QStringLiteral("gone.wav")}, false, "File ( \"a.wav\" -1 ) File ( \"gone.wav\" -1 )"},
        {"\tFile ( \"a.wav\" -1 ) File ( \"b.wav -1 )", {QStringLiteral("a.wav")}, 1, {}, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sms(QStringLiteral("gp38.sms"), {QString::fromLatin1(c.line)});
        const QString line = QString::fromLatin1(c.cleaned);
        QList<Expect> want;
        // Expected findings follow the order the tester emits them: the syntax error first, then
        // misses of the first name, then misses of the second.
        if (c.quotes)
            want.append({QStringLiteral("[SYNTAX ERROR]"),
                         {QStringLiteral("The sound file gp38.sms belonging to the file GP38.ENG is missing the quotes enclosing "
                                         "a wav file in one of the lines."),
                          kOn + line},
                         ListType::Sounds, FindingLevel::Serious, QStringLiteral("EngSounds.txt")});
        for (const QString& n : c.missingFirst)
            want.append(missing(n, QStringLiteral("gp38.sms"), QStringLiteral(" the aliased sound folder "), line));
        for (const QString& n : c.missingSecond)
            want.append(missing(n, QStringLiteral("gp38.sms"), QStringLiteral(" (not specified)"), line));
        check(want);
        EXPECT_EQ(observer.sounds, c.logged);
        EXPECT_EQ(tester->testedCount, c.counted);
    }
}

TEST_F(SmsCheckTest, AliasAwareLookUpInItsThreePlaces)
{
    // An aliased set: the definition and its sounds in another unit's SOUND folder.
    touch(QStringLiteral("DASH9/SOUND/horn.wav"));
    // Taken from GP38/SOUND, the two ".." steps and DASH9\SOUND reach DASH9/SOUND, where the file
    // is written through where; horn.wav is found there, beside the definition.
    const QString alias = QStringLiteral("..\\..\\DASH9\\SOUND\\dash9.sms");
    sms(alias, {QStringLiteral("File ( \"horn.wav\" -1 )")}, trainset() + QStringLiteral("/DASH9/SOUND/dash9.sms"));
    check({});

    // Second place: the main sound folder, by the name's last part.
    writeBytes(state.paths.soundPath + QStringLiteral("/bell.wav"), "x");
    // Only the name's last part, bell.wav, is sought in the main sound folder.
    sms(QStringLiteral("gp38.sms"), {QStringLiteral("File ( \"sub\\bell.wav\" -1 )")});
    check({});
    // ... but never for a name that climbs with "..".
    sms(QStringLiteral("gp38.sms"), {QStringLiteral("File ( \"..\\bell.wav\" -1 )")});
    check({missing(QStringLiteral("..\\bell.wav"), QStringLiteral("gp38.sms"), QStringLiteral(" the aliased sound folder "),
                   QStringLiteral("File ( \"..\\bell.wav\" -1 )"))});

    // Third place, first name only: the folder of the definition inside SOUND.
    touch(QStringLiteral("GP38/SOUND/sub/w.wav"));
    const QString line = QStringLiteral("File ( \"w.wav\" -1 ) File ( \"w.wav\" -1 )");
    sms(QStringLiteral("sub\\gp38.sms"), {line});
    // The second w.wav is reported although the first was found, because the definition's own
    // folder is tried only for a line's first name; both names are still logged.
    check({missing(QStringLiteral("w.wav"), QStringLiteral("sub\\gp38.sms"), QStringLiteral("sub\\"), line)});
    EXPECT_EQ(observer.sounds, (QStringList{QStringLiteral("w.wav"), QStringLiteral("w.wav")}));

    // The definition only in the main sound folder: its sounds still sought in the
    // unit's SOUND folder first.
    touch(QStringLiteral("GP38/SOUND/own.wav"));
    sms(QStringLiteral("main.sms"), {QStringLiteral("File ( \"own.wav\" -1 )")}, state.paths.soundPath + QStringLiteral("/main.sms"));
    check({});
}

TEST_F(SmsCheckTest, FullLogIsEmptied)
{
    touch(QStringLiteral("GP38/SOUND/a.wav"));
    writeBytes(trainset() + QStringLiteral("/GP38/SOUND/gp38.sms"),
               unicodeText({QStringLiteral("File ( \"a.wav\" -1 )"), QStringLiteral("File ( \"a.wav\" -1 )"),
                            QStringLiteral("File ( \"a.wav\" -1 )")}));
    observer = RecordingObserver();
    // Set after the reset, which restores the unlimited -1; with 2, the third a.wav is refused.
    observer.soundLimit = 2;
    tester->testSms(b1, QStringLiteral("gp38.sms"), QStringLiteral("GP38.ENG"));
    // The refused name makes the tester clear the log once without logging that name again, so the
    // log ends empty while all three lines are counted.
    EXPECT_EQ(observer.soundClears, 1);
    EXPECT_EQ(observer.sounds, QStringList{});
    EXPECT_EQ(tester->testedCount, 3);
}

} // namespace
