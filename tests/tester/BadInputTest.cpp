#include "CheckExpect.h"

#include "common/MstsLineReader.h"

#include <QRandomGenerator>

namespace {

QByteArray binary(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

class BadInputTest : public TesterFixture {
protected:
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSoundFiles = true;
        tester->testCabViews = true;
    }
    QStringList tagsOf() const
    {
        QStringList tags;
        for (const ReportedFinding& f : observer.findings)
            tags.append(f.tag);
        return tags;
    }
    // Puts the same bytes in every kind of file and runs every checker on them.
    void runAll(const QByteArray& bytes)
    {
        observer = RecordingObserver();
        state.engineTable.clear();
        state.wagonTable.clear();
        tester->testSection = QStringLiteral("eng");
        addUnit(state.engineTable, QStringLiteral("E"), QStringLiteral("e.eng"), bytes);
        touch(QStringLiteral("E/CABVIEW/c.cvf"), bytes);
        touch(QStringLiteral("E/SOUND/s.sms"), bytes);
        touch(QStringLiteral("E/s.sd"), bytes);
        tester->testThisEngine(0);
        const QString folder = folderText(QStringLiteral("E"));
        tester->testCab(folder, QStringLiteral("c.cvf"));
        tester->testSms(folder, QStringLiteral("s.sms"), QStringLiteral("E.ENG"));
        tester->testShapeDef(folder, QStringLiteral("E.ENG"), QStringLiteral("s.s"));
        tester->testSection = QStringLiteral("wag");
        addUnit(state.wagonTable, QStringLiteral("W"), QStringLiteral("w.wag"), bytes);
        tester->testThisWagon(0);
        tester->testSection = QStringLiteral("con");
        writeBytes(state.paths.consistsPath + QStringLiteral("/bad.con"), bytes);
        tester->testThisConsist(QStringLiteral("bad.con"));
    }
};

TEST_F(BadInputTest, EmptyFiles)
{
    runAll(QByteArray());
    // Only the consist's first-line test has something to say about an empty file.
    EXPECT_EQ(tagsOf(), QStringList{QStringLiteral("[SYNTAX ERROR]")});
    EXPECT_EQ(observer.shapes, (QStringList{QStringLiteral("s.sd"), QStringLiteral("bad.con")}));
}

TEST_F(BadInputTest, TruncatedUnicodeFile)
{
    QByteArray bytes = unicodeText({QStringLiteral("Wagon ( e"), QStringLiteral("\tWagonShape ( e.s )"),
                                    QStringLiteral("EngineData ( gone gone )")});
    bytes.chop(5); // an odd length: the line end and half of the last character go
    runAll(bytes);
    // The cut line still reads: the engine finds its shape missing; the consist, read in
    // the loader's UTF-16 characters, finds its reference without the ")" that was cut.
    EXPECT_TRUE(tagsOf().contains(QStringLiteral("[Engine SHAPE FILE]")));
    EXPECT_TRUE(tagsOf().contains(QStringLiteral("[SYNTAX ERROR]")));
    EXPECT_TRUE(observer.findings.last().body.contains(QStringLiteral("has missing parenthesis in the line \"EngineData\".")));
}

TEST_F(BadInputTest, BinaryFilesEndAndReportWhatTheyHold)
{
    for (quint32 seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        runAll(binary(4096, seed));
        EXPECT_EQ(observer.shapes.last(), QStringLiteral("bad.con"));
        for (const ReportedFinding& f : observer.findings)
            EXPECT_FALSE(f.message.isEmpty());
    }
}

TEST_F(BadInputTest, HugeFileWithoutLineEnds)
{
    // 24 MB of one "line": read in bounded pieces, no finding, no hang.
    QByteArray bytes(24 * 1024 * 1024, 'x');
    bytes.prepend("Mass ( 1t ) ");
    runAll(bytes);
    EXPECT_TRUE(tagsOf().contains(QStringLiteral("[SYNTAX ERROR]"))); // the consist's first line

    MstsLineReader reader(MstsLineReader::testerRule());
    writeBytes(home.path() + QStringLiteral("/big.txt"), bytes + "\r\nnext");
    ASSERT_TRUE(reader.open(home.path() + QStringLiteral("/big.txt")));
    EXPECT_EQ(reader.readLine().size(), MstsLineReader::kMaxLineLength);
    EXPECT_EQ(reader.readLine(), QStringLiteral("next"));
    EXPECT_TRUE(reader.atEnd());
}

TEST_F(BadInputTest, ManyBadLinesAreAllReported)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("\tMass ( 1t"));
    observer = RecordingObserver();
    tester->testSection = QStringLiteral("wag");
    addUnit(state.wagonTable, QStringLiteral("W"), QStringLiteral("w.wag"), unicodeText(lines));
    tester->testThisWagon(0);
    EXPECT_EQ(observer.findings.size(), 3000);
    EXPECT_EQ(report(QStringLiteral("WagSyntax.txt")).count("----------------------------------------\r\n"), 3000);
}

// Lines of hundreds of thousands of characters, each faulty for one check: every check
// reports its line, and no finding shows more than a bounded part of a line or of a
// value cut from it, its beginning, with "..." where it was cut.
TEST_F(BadInputTest, FindingsShowABoundedPartOfALongLine)
{
    const QString name(300'000, u'a');
    runAll(unicodeText({QStringLiteral("\tEngineData ") + name + QStringLiteral(" )"),
                        QStringLiteral("\tWagonShape ( ") + name + QStringLiteral(".s )"),
                        QStringLiteral("\tCabViewFile ( ") + name + QStringLiteral(".ace )"),
                        QStringLiteral("\tFile ( \"") + name + QStringLiteral(".wav\" -1 )")}));
    QStringList cutIn; // tags of the findings that show a cut text
    for (const ReportedFinding& f : observer.findings) {
        SCOPED_TRACE(f.tag.toStdString());
        for (const QString& line : f.body.split(QStringLiteral("\r\n"))) {
            EXPECT_LE(line.size(), 1000);
            if (line.contains(name.left(900))) {
                EXPECT_TRUE(line.endsWith(QStringLiteral("a...")));
                cutIn << f.tag + u' ' + f.reportName;
            }
        }
    }
    // Each check that quotes its line: engine, wagon, cab view, sound definition, shape
    // definition, consist.
    for (const char* tag : {"[Engine SHAPE FILE] EngShapes.txt", "[Wagon SHAPE FILE] WagShapes.txt",
                            "[TEXTURE FILE MISSING]  EngCabViews.txt", "[SOUND FILE MISSING] EngSounds.txt",
                            "[SHAPE FILE MISSING] EngShapes.txt", "[SYNTAX ERROR] ConSyntax.txt"})
        EXPECT_TRUE(cutIn.contains(QString::fromLatin1(tag))) << tag;
}

TEST_F(BadInputTest, LineReading)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {QByteArray("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QByteArray("a\nb\r\n"), {QStringLiteral("a\nb")}},
        {QByteArray("a\0\r\0\n\0b\0", 9), {QStringLiteral("a"), QStringLiteral("b")}},
        {QByteArray("a\r\0\0x", 5), {QStringLiteral("a"), QStringLiteral("x")}},
        {QByteArray("\r\r"), {QString(), QString()}},
        {QByteArray("\xFF\xFEZ\0", 4), {QStringLiteral("\u00FF\u00FEZ")}},
        {QByteArray("caf\xE9"), {QStringLiteral("caf\u00E9")}},
    };
    for (const Case& c : cases) {
        writeBytes(home.path() + QStringLiteral("/l.txt"), c.bytes);
        MstsLineReader reader(MstsLineReader::testerRule());
        ASSERT_TRUE(reader.open(home.path() + QStringLiteral("/l.txt")));
        QStringList got;
        while (!reader.atEnd())
            got.append(reader.readLine());
        EXPECT_EQ(got, c.lines) << c.bytes.toHex().toStdString();
    }
    MstsLineReader reader(MstsLineReader::testerRule());
    EXPECT_FALSE(reader.open(home.path()));
    EXPECT_FALSE(reader.open(home.path() + QStringLiteral("/none")));
}

} // namespace
