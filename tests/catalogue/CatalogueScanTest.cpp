/*
 * Tests readEngineFiles and readWagonFiles. These walk the direct subfolders of a trainset folder,
 * queue the unit files they find, read them into a UnitTable of fixed capacity, and return fault
 * texts as blocks in a ScanResult. ScanFixture writes the files. ScopedScriptedQuestions records
 * every question asked and gives queued answers, and RecordingProgress logs every progress call in
 * order. The engine pass and then the wagon pass write to one error report on disk, so the order
 * of calls and the answers given decide what the report holds. ScanOptions selects the progress
 * sink, debug mode and parallel workers.
 */
#include "catalogue/UnitScan.h"

#include "ScanFixture.h"
#include "common/Questions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Every progress call as one line, in order.
class RecordingProgress : public ScanProgress {
public:
    // Each kind of call gets its own prefix, so tests can pick one kind out with filter("file ")
    // or filter("step ").
    void setStatus(const QString& text) override { log << QStringLiteral("status ") + text; }
    void setRange(int maximum) override { log << QStringLiteral("range %1").arg(maximum); }
    void setValue(int value) override { log << QStringLiteral("value %1").arg(value); }
    void showDebug() override { log << QStringLiteral("debug"); }
    // The file name and folder are joined with '|', so the expected line is "file a.eng|" followed
    // by the folder.
    void debugFile(const QString& f, const QString& d) override { log << QStringLiteral("file ") + f + u'|' + d; }
    void debugStep(const QString& text) override { log << QStringLiteral("step ") + text; }
    QStringList log;
};

// Puts "x " before the Mass line. The engine then fails on "Mass (", as the expected fault text
// further down says.
QString badEngineText()
{
    return goodEngine().replace(QStringLiteral("\tMass ("), QStringLiteral("\tx Mass ("));
}

} // namespace

class CatalogueScan : public ScanFixture {};

TEST_F(CatalogueScan, WalksDirectSubFoldersByNameOnly)
{
    // Case matters in this test: folder A sorts before b, and B1 before b2, so the walk orders
    // names without regard to case.
    writeUnit(QStringLiteral("b"), QStringLiteral("b2.eng"), goodEngine(QStringLiteral("b2")));
    writeUnit(QStringLiteral("b"), QStringLiteral("B1.ENG"), goodEngine(QStringLiteral("B1")));
    writeUnit(QStringLiteral("A"), QStringLiteral("a.eng"), goodEngine(QStringLiteral("a")));
    writeUnit(QStringLiteral("A"), QStringLiteral("a.wag"), goodWagon(QStringLiteral("a")));
    writeUnit(QStringLiteral("A"), QStringLiteral(".hidden.eng"), goodEngine(QStringLiteral(".hidden")));
    writeUnit(QStringLiteral("A"), QStringLiteral("notes.txt"), QStringLiteral("x"));
    // In the TRAINSET folder itself and two levels down: never looked at.
    {
        QFile f(MstsPath::join(trainset, QStringLiteral("top.eng")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeMstsUnicode(goodEngine(QStringLiteral("top"))));
    }
    // This file sits in a subfolder two levels below TRAINSET, like top.eng at the top level, so
    // the walk never opens either.
    writeBytes(QStringLiteral("b/OpenRails"), QStringLiteral("b2.eng"),
               "include ( \"../b2.eng\" )\r\nWagon ( b2\r\n\tORTSMaxTractiveForce ( 300kN )\r\n)\r\n");

    UnitTable table(kEngineTableLimit);
    ScopedScriptedQuestions q;
    const ScanResult r = readEngineFiles(trainset, table);
    EXPECT_FALSE(r.refused);
    // The queue keeps names as found on disk (B1.ENG), while the table below stores B1.eng, with
    // the extension in lower case.
    const QList<ScanQueueItem> expectedQueue{
        {QStringLiteral("a.eng"), folder(QStringLiteral("A"))},
        {QStringLiteral("B1.ENG"), folder(QStringLiteral("b"))},
        {QStringLiteral("b2.eng"), folder(QStringLiteral("b"))},
    };
    EXPECT_EQ(r.queue, expectedQueue);
    EXPECT_EQ(r.foundCount, 3);
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table[0].fileName, QStringLiteral("a.eng"));
    EXPECT_EQ(table[1].fileName, QStringLiteral("B1.eng"));
    EXPECT_EQ(table[2].fileName, QStringLiteral("b2.eng"));
    // The table can be indexed past its count and gives an empty record there.
    EXPECT_TRUE(table[3].fileName.isEmpty());
    EXPECT_FALSE(r.errorFlag);
    EXPECT_TRUE(q.script.asked.isEmpty());
    EXPECT_FALSE(reportExists());
}

TEST_F(CatalogueScan, EmptyInstallationAsksNothing)
{
    UnitTable engines(kEngineTableLimit);
    UnitTable wagons(kWagonTableLimit);
    ScopedScriptedQuestions q;
    RecordingProgress p;
    ScanOptions o;
    o.progress = &p;
    EXPECT_TRUE(readEngineFiles(trainset, engines, o).queue.isEmpty());
    folder(QStringLiteral("EMPTY"));
    EXPECT_TRUE(readWagonFiles(trainset, wagons, o).queue.isEmpty());
    EXPECT_EQ(engines.count(), 0);
    EXPECT_EQ(wagons.count(), 0);
    EXPECT_TRUE(q.script.asked.isEmpty());
    // Range counts folders: with none, the engine pass sets range 0 and gives no value. The wagon
    // pass, with one empty folder, gives range 1 and value 0.
    const QStringList expected{
        QStringLiteral("status Loading engine files..."), QStringLiteral("range 0"),
        QStringLiteral("status Loading wagon files..."), QStringLiteral("range 1"), QStringLiteral("value 0"),
    };
    EXPECT_EQ(p.log, expected);
}

TEST_F(CatalogueScan, DefaultWagonIsQueuedButNeverRead)
{
    // Default.wag is queued and counted, but its contents are never read, so its non-Unicode bytes
    // raise no fault.
    writeBytes(QStringLiteral("X"), QStringLiteral("Default.wag"), "not unicode at all");
    writeUnit(QStringLiteral("X"), QStringLiteral("car.wag"), goodWagon());
    UnitTable wagons(kWagonTableLimit);
    ScopedScriptedQuestions q;
    RecordingProgress p;
    ScanOptions o;
    o.progress = &p;
    o.debugMode = true;
    const ScanResult r = readWagonFiles(trainset, wagons, o);
    EXPECT_EQ(r.queue.size(), 2);
    EXPECT_EQ(r.foundCount, 2);
    EXPECT_FALSE(r.errorFlag);
    ASSERT_EQ(wagons.count(), 1);
    EXPECT_EQ(wagons[0].fileName, QStringLiteral("car.wag"));
    EXPECT_TRUE(q.script.asked.isEmpty());
    // Debug window first, no debug labels for DEFAULT.WAG.
    EXPECT_EQ(p.log.first(), QStringLiteral("debug"));
    // Only car.wag gets a file line; Default.wag gets none.
    EXPECT_EQ(p.log.filter(QStringLiteral("file ")).size(), 1);
    EXPECT_EQ(p.log.filter(QStringLiteral("step ")).first(), QStringLiteral("step Removing COMMENTS - Wagons"));
    EXPECT_TRUE(p.log.contains(QStringLiteral("step TYPE line (Front coupler) - Wagons")));
}

TEST_F(CatalogueScan, ProgressOfAnEngineScan)
{
    writeUnit(QStringLiteral("A"), QStringLiteral("a.eng"), goodEngine(QStringLiteral("a")));
    writeUnit(QStringLiteral("B"), QStringLiteral("b.eng"), goodEngine(QStringLiteral("b")));
    UnitTable engines(kEngineTableLimit);
    RecordingProgress p;
    ScanOptions o;
    o.progress = &p;
    readEngineFiles(trainset, engines, o);
    // Worked example with folders A and B: the walk gives range 2, then value 0 and 1, one per
    // folder. Reading gives range 2, then value 1 and 2, once each file is done.
    const QStringList expected{
        QStringLiteral("status Loading engine files..."), QStringLiteral("range 2"),
        QStringLiteral("value 0"), QStringLiteral("value 1"),
        QStringLiteral("status Retrieving engine data..."), QStringLiteral("range 2"),
        QStringLiteral("value 1"), QStringLiteral("value 2"),
    };
    EXPECT_EQ(p.log, expected);

    // In debug mode the window shows after the walk, then file and steps per file.
    RecordingProgress d;
    o.progress = &d;
    o.debugMode = true;
    readEngineFiles(trainset, engines, o);
    // The debug window is shown after the four walk lines, so it appears only once reading starts.
    EXPECT_EQ(d.log.indexOf(QStringLiteral("debug")), 4);
    EXPECT_EQ(d.log[8], QStringLiteral("file a.eng|") + folder(QStringLiteral("A")));
    EXPECT_EQ(d.log[9], QStringLiteral("step Removing DESCRIPTION - Engines"));
}

TEST_F(CatalogueScan, LimitsStoreTheFirstUnitsAndReadTheRest)
{
    for (int i = 1; i <= 4; ++i)
        writeUnit(QStringLiteral("E"), QStringLiteral("e%1.eng").arg(i), goodEngine(QStringLiteral("e%1").arg(i)));
    // The fifth file is faulty, so the test can show that files past the table's limit are still
    // read and reported.
    writeUnit(QStringLiteral("E"), QStringLiteral("e5.eng"), badEngineText().replace(QStringLiteral("loco"), QStringLiteral("e5")));
    UnitTable small(3);
    ScopedScriptedQuestions q;
    const ScanResult r = readEngineFiles(trainset, small);
    ASSERT_EQ(small.count(), 3);
    EXPECT_EQ(small[2].fileName, QStringLiteral("e3.eng"));
    // Two questions: the critical limit message with OK, then the OK/Cancel question about saving
    // the report that e5.eng's fault led to.
    ASSERT_EQ(q.script.asked.size(), 2);
    EXPECT_EQ(q.script.asked[0].text, QStringLiteral("5 engines have been found, but Vantorel can only load 3 "
                                                     "engines!\nNot all of them have been loaded."));
    EXPECT_EQ(q.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_EQ(q.script.asked[0].buttons, MessageButtons::Ok);
    // The last file is still read and reported.
    ASSERT_EQ(r.blocks.size(), 1);
    EXPECT_TRUE(r.blocks[0].contains(u"e5.eng"));
    EXPECT_EQ(q.script.asked[1].buttons, MessageButtons::OkCancel);

    // Wagons: the message gives the number of files found, not one less.
    for (int i = 1; i <= 3; ++i)
        writeUnit(QStringLiteral("W"), QStringLiteral("w%1.wag").arg(i), goodWagon(QStringLiteral("w%1").arg(i)));
    UnitTable smallWagons(2);
    ScopedScriptedQuestions q2;
    readWagonFiles(trainset, smallWagons);
    ASSERT_EQ(smallWagons.count(), 2);
    ASSERT_EQ(q2.script.asked.size(), 1);
    EXPECT_EQ(q2.script.asked[0].text, QStringLiteral("3 wagons have been found, but Vantorel can only load 2 "
                                                      "wagons!\nNot all of them have been loaded."));
}

// Writes kEngineTableLimit + 1 engines, e0000 to e6000, in folders F0 to F6 of 1000 each. The
// four-digit padding keeps name order equal to number order.
TEST_F(CatalogueScan, SixThousandEnginesAtMost)
{
    // Small files keep this quick; the limit is the table's own.
    const QString tiny = QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nWagon ( NAME\r\n WagonShape ( s.s )\r\n"
                                        " Size ( 1 2 3 )\r\n Mass ( 1t )\r\n)\r\n")
        + QString(100, u' ')
        + QStringLiteral("\r\nEngine ( NAME\r\n Type ( Steam )\r\n MaxPower ( 1kW )\r\n)\r\n");
    for (int i = 0; i <= kEngineTableLimit; ++i) {
        const QString name = QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0'));
        writeUnit(QStringLiteral("F%1").arg(i / 1000), name + QStringLiteral(".eng"),
                  QString(tiny).replace(QStringLiteral("NAME"), name));
    }
    UnitTable engines(kEngineTableLimit);
    ScopedScriptedQuestions q;
    const ScanResult r = readEngineFiles(trainset, engines);
    EXPECT_EQ(r.foundCount, 6001);
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_EQ(q.script.asked[0].text, QStringLiteral("6001 engines have been found, but Vantorel can only load "
                                                     "6000 engines!\nNot all of them have been loaded."));
    EXPECT_EQ(engines.count(), 6000);
    // The last stored unit is e5999.eng, and slot 6000 is empty, so e6000 was found but not
    // stored.
    EXPECT_EQ(engines[5999].fileName, QStringLiteral("e5999.eng"));
    EXPECT_TRUE(engines[6000].fileName.isEmpty());
}

TEST_F(CatalogueScan, QuestionAfterEachPassThatFoundFaults)
{
    writeUnit(QStringLiteral("E"), QStringLiteral("loco.eng"), badEngineText());
    writeBytes(QStringLiteral("W"), QStringLiteral("car.wag"), goodWagon().toLatin1());
    UnitTable engines(kEngineTableLimit);
    UnitTable wagons(kWagonTableLimit);

    // A block is the fault line, the folder line and CRLF. The report stores blocks in 8-bit text,
    // so they are built here as bytes.
    const QByteArray engineBlock = "The engine file loco.eng contains an error on the line \"Mass (\" and so it "
                                   "couldn't be added to the engines list.\r\n"
        + folderLine(QStringLiteral("E")).toLatin1() + "\r\n";
    const QByteArray wagonBlock = "The file car.wag isn't an Unicode file!\r\n"
        + folderLine(QStringLiteral("W")).toLatin1() + "\r\n";

    {
        // Both answered OK: engine blocks, then wagon blocks, each with an empty line.
        ScopedScriptedQuestions q;
        const ScanResult e = readEngineFiles(trainset, engines);
        EXPECT_TRUE(e.errorFlag);
        // With no answers queued, the scripted questions are answered OK, as this first scenario's
        // comment states, so the report is kept after each pass.
        EXPECT_EQ(report(), engineBlock);
        readWagonFiles(trainset, wagons);
        EXPECT_EQ(report(), engineBlock + wagonBlock);
        ASSERT_EQ(q.script.asked.size(), 2);
        EXPECT_EQ(q.script.asked[0].text,
                  QStringLiteral("WARNING: one or more errors have been found while reading engine files.\r\n"
                                 "Do you wish to save these errors to a file?\n"
                                 "The report will be saved with the name StartErrors.txt under ")
                      + reportsFolder());
        EXPECT_EQ(q.script.asked[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(q.script.asked[0].buttons, MessageButtons::OkCancel);
        EXPECT_EQ(q.script.asked[0].title, programTitle());
        EXPECT_TRUE(q.script.asked[1].text.startsWith(
            u"WARNING: one or more errors have been found while reading wagon files.\r\n"));
    }
    {
        // A refresh appends; Cancel after the wagon pass deletes everything.
        ScopedScriptedQuestions q;
        q.script.queue(Answer::Ok);
        q.script.queue(Answer::Cancel);
        readEngineFiles(trainset, engines);
        // The report from the scenario before is not cleared: this engine pass appends a third
        // block to it.
        EXPECT_EQ(report(), engineBlock + wagonBlock + engineBlock);
        const ScanResult w = readWagonFiles(trainset, wagons);
        EXPECT_FALSE(w.reportKept);
        EXPECT_FALSE(reportExists());
    }
    {
        // Cancel after the engine pass; the wagon pass starts a new report.
        ScopedScriptedQuestions q;
        q.script.queue(Answer::Cancel);
        q.script.queue(Answer::Ok);
        readEngineFiles(trainset, engines);
        EXPECT_FALSE(reportExists());
        readWagonFiles(trainset, wagons);
        EXPECT_EQ(report(), wagonBlock);
    }
}

TEST_F(CatalogueScan, ReportThatCannotBeWrittenLosesItsBlocks)
{
    writeUnit(QStringLiteral("E"), QStringLiteral("loco.eng"), badEngineText());
    writeUnit(QStringLiteral("E"), QStringLiteral("z.eng"), goodEngine(QStringLiteral("z")));
    // With the reports folder gone, the report cannot be written. The question is still asked
    // once, the valid engine z.eng is still loaded, and no report file appears.
    ASSERT_TRUE(QDir(reportsFolder()).removeRecursively());
    UnitTable engines(kEngineTableLimit);
    ScopedScriptedQuestions q;
    const ScanResult r = readEngineFiles(trainset, engines);
    EXPECT_TRUE(r.errorFlag);
    EXPECT_EQ(engines.count(), 1);
    EXPECT_EQ(q.script.asked.size(), 1);
    EXPECT_FALSE(reportExists());
}

TEST_F(CatalogueScan, BadInputIsReportedOrSkipped)
{
    const QString D = folder(QStringLiteral("BAD"));
    QByteArray binary;
    // Fills 5000 bytes without a valid header, so the first-line test fails.
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 7919) & 0xFF));
    writeBytes(QStringLiteral("BAD"), QStringLiteral("binary.eng"), binary);
    // Header then random bytes: passes the first-line test, fails the Wagon search.
    writeBytes(QStringLiteral("BAD"), QStringLiteral("garbage.eng"),
               encodeMstsUnicode(QString::fromLatin1(kMstsHeader) + QStringLiteral("\r\n")) + binary);
    // Odd byte count.
    writeBytes(QStringLiteral("BAD"), QStringLiteral("odd.eng"), encodeMstsUnicode(goodEngine(QStringLiteral("odd"))) + 'x');
    // A pipe would block a plain open for good.
    ASSERT_EQ(mkfifo(QFile::encodeName(MstsPath::join(D, QStringLiteral("pipe.eng"))).constData(), 0644), 0);
    // A link to nowhere.
    ASSERT_TRUE(QFile::link(MstsPath::join(D, QStringLiteral("nowhere")), MstsPath::join(D, QStringLiteral("link.eng"))));
    // Too big to be a unit file: read failure.
    {
        const QString path = writeUnit(QStringLiteral("BAD"), QStringLiteral("huge.eng"), goodEngine(QStringLiteral("huge")));
        QFile f(path);
        // Resized to two bytes past kUnitFileSizeLimit, which gives the read-error block rather
        // than the Unicode one.
        ASSERT_TRUE(f.resize(kUnitFileSizeLimit + 2));
    }
    // Names with "^", blanks and letters beyond ASCII.
    writeUnit(QStringLiteral("BAD"), QStringLiteral("a^b.eng"), goodEngine(QStringLiteral("a^b")));
    writeUnit(QStringLiteral("BAD"), QStringLiteral("Zürich Straße.eng"), goodEngine(QStringLiteral("Zürich Straße")));

    UnitTable engines(kEngineTableLimit);
    ScopedScriptedQuestions q;
    const ScanResult r = readEngineFiles(trainset, engines);
    QStringList names;
    for (int i = 0; i < engines.count(); ++i)
        names << engines[i].fileName;
    // Only these three load. odd.eng's extra trailing byte does not stop it from being read.
    EXPECT_EQ(names, (QStringList{QStringLiteral("a^b.eng"), QStringLiteral("odd.eng"),
                                  QStringLiteral("Zürich Straße.eng")}));
    const QString folderLn = folderLine(QStringLiteral("BAD"));
    EXPECT_TRUE(r.blocks.contains(QStringLiteral("The file binary.eng isn't a Unicode file!\r\n") + folderLn));
    EXPECT_TRUE(r.blocks.contains(QStringLiteral("The file pipe.eng isn't a Unicode file!\r\n") + folderLn));
    EXPECT_TRUE(r.blocks.contains(QStringLiteral("The file link.eng isn't a Unicode file!\r\n") + folderLn));
    EXPECT_TRUE(r.blocks.contains(QStringLiteral("There is an error in the file huge.eng\r\n") + folderLn));
    EXPECT_EQ(r.blocks.filter(QStringLiteral("garbage.eng")).size(), 1);
    // Five blocks: binary, pipe, link, huge and garbage, each once. The names with "^" and letters
    // beyond ASCII give none.
    EXPECT_EQ(r.blocks.size(), 5);
    // Characters outside the code page become "?" in the 8-bit report.
    EXPECT_TRUE(report().contains("BAD"));
}

TEST_F(CatalogueScan, WorkersGiveTheSameOutcomeAsOneByOne)
{
    // A mix of good and faulty units across folders, engines and wagons.
    const char* faults[] = {"\tMass (", "\tSize (", "\tName (", "\tWagonShape (", "\tMaxPower (", "Wagon ( "};
    // Only multiples of 3 get a fault, and for those i % 6 is 0 or 3. So only "\tMass (" and
    // "\tWagonShape (" are broken, for example i=3 breaks WagonShape.
    for (int i = 0; i < 120; ++i) {
        const QString name = QStringLiteral("u%1").arg(i);
        QString e = goodEngine(name);
        QString w = goodWagon(name);
        if (i % 3 == 0) {
            const QString f = QString::fromLatin1(faults[i % 6]);
            e.replace(f, QStringLiteral("x ") + f);
            w.replace(f, QStringLiteral("x ") + f);
        }
        if (i % 7 == 0)
            e.replace(QStringLiteral("\tSize ( 3.05m 4.2m 20.5m )\r\n"), QString());
        const QString dir = QStringLiteral("F%1").arg(i % 9);
        // Every eleventh engine, starting with u0, is written as Latin-1 bytes rather than through
        // writeUnit.
        if (i % 11 == 0)
            writeBytes(dir, name + QStringLiteral(".eng"), e.toLatin1());
        else
            writeUnit(dir, name + QStringLiteral(".eng"), e);
        writeUnit(dir, name + QStringLiteral(".wag"), w);
    }
    struct Run {
        UnitTable engines{kEngineTableLimit};
        UnitTable wagons{kWagonTableLimit};
        ScanResult e, w;
        RecordingProgress p;
        QByteArray report;
    };
    auto run = [&](bool parallel, Run& out) {
        // The report is deleted before each run, so the two runs' reports do not build on each
        // other and can be compared byte for byte.
        deleteStartErrorReport();
        ScopedScriptedQuestions q;
        ScanOptions o;
        o.parallel = parallel;
        o.debugMode = true;
        o.progress = &out.p;
        out.e = readEngineFiles(trainset, out.engines, o);
        out.w = readWagonFiles(trainset, out.wagons, o);
        out.report = report();
    };
    Run one, many;
    run(false, one);
    run(true, many);
    EXPECT_GT(one.engines.count(), 50);
    EXPECT_EQ(one.engines.units(), many.engines.units());
    EXPECT_EQ(one.wagons.units(), many.wagons.units());
    EXPECT_EQ(one.e.blocks, many.e.blocks);
    EXPECT_EQ(one.w.blocks, many.w.blocks);
    // Equal progress logs mean the parallel run reports progress in the same order as the
    // one-by-one run, debug lines included.
    EXPECT_EQ(one.p.log, many.p.log);
    EXPECT_EQ(one.report, many.report);
    EXPECT_FALSE(one.report.isEmpty());
}

TEST_F(CatalogueScan, ASecondScanWhileOneRunsIsRefused)
{
    writeUnit(QStringLiteral("A"), QStringLiteral("a.eng"), goodEngine(QStringLiteral("a")));
    class Reentering : public ScanProgress {
    public:
        explicit Reentering(const QString& t) : trainset(t) {}
        // Starts a wagon scan from inside the engine scan's progress callback. Each such nested
        // scan must come back refused without touching the table.
        void setValue(int) override
        {
            EXPECT_TRUE(catalogueScanRunning());
            UnitTable wagons(kWagonTableLimit);
            if (readWagonFiles(trainset, wagons).refused)
                ++refusals;
        }
        QString trainset;
        int refusals = 0;
    } p(trainset);
    UnitTable engines(kEngineTableLimit);
    ScanOptions o;
    o.progress = &p;
    const ScanResult r = readEngineFiles(trainset, engines, o);
    EXPECT_FALSE(r.refused);
    EXPECT_GT(p.refusals, 0);
    EXPECT_EQ(engines.count(), 1);
    // After the outer scan returns, the running flag is cleared, so a later scan is not refused.
    EXPECT_FALSE(catalogueScanRunning());
}

#include "tools/mstsgen/MstsGenerator.h"

TEST_F(CatalogueScan, GeneratedInstallationGivesTheExpectedTables)
{
    GeneratorOptions g;
    // The output goes to a folder named generated, two levels up from the trainset's parent
    // folder.
    g.outDir = MstsPath::join(QFileInfo(trainset).absolutePath(), QStringLiteral("../../generated"));
    g.engines = 60;
    g.wagons = 90;
    g.seed = 7;
    // All faults are switched on, so the generated set includes units whose catalogued flag is
    // false; those must be absent from the tables.
    g.setAllFaults(true);
    const GeneratorResult gen = MstsGenerator().generate(g);
    ASSERT_TRUE(gen.ok) << qPrintable(gen.error);

    UnitTable engines(kEngineTableLimit);
    UnitTable wagons(kWagonTableLimit);
    ScopedScriptedQuestions q;
    readEngineFiles(gen.trainsetPath, engines);
    readWagonFiles(gen.trainsetPath, wagons);

    auto check = [](const QVector<GeneratedUnit>& units, const UnitTable& table) {
        int catalogued = 0;
        for (const GeneratedUnit& unit : units) {
            if (!unit.catalogued)
                continue;
            ++catalogued;
            const int i = table.findByFileName(unit.expected.fileName);
            ASSERT_GE(i, 0) << qPrintable(unit.filePath);
            const UnitRecord& got = table[i];
            const UnitRecord& want = unit.expected;
            const auto text = [](const UnitRecord& u) {
                // Folds the compared fields into one string so a mismatch shows every field at
                // once. The front and rear couplers are joined with no separator, and only the
                // last part of the folder path is kept.
                return QStringLiteral("%1|%2|%3|%4|%5%6|%7|%8|%9|%10|%11")
                    .arg(u.fileName, u.displayName, u.unitType, u.shapeFile, u.frontCoupler, u.rearCoupler)
                    .arg(u.mass)
                    .arg(u.length)
                    .arg(u.maxPower)
                    .arg(u.driveable)
                    .arg(QFileInfo(u.folderPath).fileName());
            };
            EXPECT_EQ(text(got), text(want)) << qPrintable(unit.filePath);
        }
        // Along with the lookups above, this shows the table holds only the catalogued units.
        EXPECT_EQ(table.count(), catalogued);
    };
    check(gen.engines, engines);
    check(gen.wagons, wagons);
}
