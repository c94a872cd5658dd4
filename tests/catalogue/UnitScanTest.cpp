/*
 * Runs the engine and wagon readers end to end on files written into the fixture's temporary
 * TRAINSET folder. Table cases each hold a Mutation, a text rewrite built with replace() and
 * chained with both(), which turns goodEngine() or goodWagon() into an unusual file. The test
 * reads that file and checks whether the unit was added and which single report block came out,
 * and for rejected files that the record stays default. Other tests check values read in context,
 * the order of the debug step names, and that tabs between words read like blanks for both
 * readers.
 */
#include "catalogue/UnitScan.h"

#include "ScanFixture.h"
#include "common/Questions.h"

#include <functional>

namespace {

using Mutation = std::function<QString(QString)>;

Mutation replace(const char* from, const char* to)
{
    // QString::replace changes every occurrence, so a from-text reaches further than it looks:
    // "\tType (" also matches inside "\t\tType (", so it rewrites the coupling Type lines as well
    // as the unit's own.
    return [=](QString s) { return s.replace(QString::fromUtf8(from), QString::fromUtf8(to)); };
}

Mutation both(Mutation a, Mutation b)
{
    // a runs first and b works on its result, so nested both() calls apply their rewrites from
    // left to right.
    return [=](QString s) { return b(a(std::move(s))); };
}

struct Case {
    const char* label;
    Mutation mutate;
    bool added;
    QStringList blockLines; // lines before the folder line; empty = no block
};

// The leading blank matters. Some engine messages append this sentence straight to their first
// line. Others put the same words, without the blank, on a line of their own.
const char* const kEngList = " and so it couldn't be added to the engines list.";

// Empty second and third parts are left out, so a call with one line yields a one-line block.
QStringList engineBlockLines(const QString& first, const QString& second = {}, const QString& third = {})
{
    QStringList l{first};
    if (!second.isEmpty())
        l << second;
    if (!third.isEmpty())
        l << third;
    return l;
}

} // namespace

class EngineScan : public ScanFixture {
protected:
    UnitFileOutcome read(const QString& text, const QString& file = QStringLiteral("loco.eng"))
    {
        // Every call rewrites the same file in TRAINSET/LOCO, so each read sees only the text
        // given to this call.
        writeUnit(QStringLiteral("LOCO"), file, text);
        return readEngineFile(file, folder(QStringLiteral("LOCO")));
    }
    QString block(const QStringList& linesBeforeFolder)
    {
        // For {"A", "B"} this gives "A" CR LF "B" CR LF followed by the folder line, the shape
        // every expected block takes.
        return linesBeforeFolder.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")
            + folderLine(QStringLiteral("LOCO"));
    }
};

// The first Coupling block (Automatic) fills the rear coupler and the second (Chain) the front.
// Mass "80.456t" becomes 80.45. WagonShape gives "loco.s", and a CabView naming a .cvf file makes
// driveable -1.
TEST_F(EngineScan, GoodFileGivesEveryMember)
{
    const UnitFileOutcome o = read(goodEngine());
    ASSERT_TRUE(o.added);
    EXPECT_TRUE(o.blocks.isEmpty());
    const UnitRecord& u = o.unit;
    EXPECT_EQ(u.fileName, QStringLiteral("loco.eng"));
    EXPECT_EQ(u.folderPath, folder(QStringLiteral("LOCO")));
    EXPECT_EQ(u.folderName, QStringLiteral("LOCO"));
    EXPECT_EQ(u.displayName, QStringLiteral("Class 66"));
    EXPECT_EQ(u.unitType, QStringLiteral("Diesel"));
    EXPECT_EQ(u.rearCoupler, QStringLiteral("A"));
    EXPECT_EQ(u.frontCoupler, QStringLiteral("C"));
    EXPECT_FLOAT_EQ(u.mass, 80.45f);
    EXPECT_FLOAT_EQ(u.length, 20.5f);
    EXPECT_EQ(u.maxPower, QStringLiteral("2385kW"));
    EXPECT_EQ(u.shapeFile, QStringLiteral("loco.s"));
    EXPECT_EQ(u.driveable, -1);
}

TEST_F(EngineScan, EachOutcomeAndBlock)
{
    // Every "error on the line" block starts with this; the keyword and a closing quote follow,
    // for example ...line "Size (".
    const QString err = QStringLiteral("The engine file loco.eng contains an error on the line \"");
    const QString noBlank = QStringLiteral("and so it couldn't be added to the engines list.");
    const QString withBlank = QString::fromLatin1(kEngList);
    // A missing WagonShape, Size, Mass or MaxPower line, an invalid engine type or a missing Name
    // still lets the unit be added. A keyword that fails the tests around it, or a missing Wagon,
    // Engine or Type line, rejects it. The first case also renames WagonShape, because "Wagon" at
    // its start would fail the bracket test and give an error instead of "Cannot locate". "Wagon (
    // loco )" counts as naming another unit, since the Wagon line's name keeps its ")".
    const Case cases[] = {
        {"no Wagon line at all",
         both(replace("Wagon ( loco", "Unit ( loco"), replace("WagonShape (", "Shape (")), false,
         {QStringLiteral("Cannot locate the line \"Wagon (\" in the file loco.eng") + withBlank}},
        {"Wagon with its bracket on the next line", replace("Wagon ( loco", "Wagon\r\n( loco"), false,
         {err + QStringLiteral("Wagon (\"") + noBlank}},
        {"Wagon naming another unit", replace("Wagon ( loco", "Wagon ( other"), false,
         {err + QStringLiteral("Wagon (\"") + noBlank,
          QStringLiteral("Most probably this line is stating a name different from its file name.")}},
        {"Wagon closing its bracket on the same line", replace("Wagon ( loco", "Wagon ( loco )"), false,
         {err + QStringLiteral("Wagon (\"") + noBlank,
          QStringLiteral("Most probably this line is stating a name different from its file name.")}},
        {"no WagonShape", replace("\tWagonShape ( loco.s )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"WagonShape (\" in the file loco.eng")}},
        {"bad WagonShape", replace("\tWagonShape (", "\tx WagonShape ("), false,
         {err + QStringLiteral("WagonShape (\"") + withBlank}},
        {"no Size", replace("\tSize ( 3.05m 4.2m 20.5m )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"Size (\" in the file loco.eng")}},
        {"bad Size", replace("\tSize (", "\tx Size ("), false, {err + QStringLiteral("Size (\"") + withBlank}},
        {"no Mass", replace("\tMass ( 80.456t )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"Mass (\" in the file loco.eng")}},
        {"bad Mass", replace("\tMass (", "\tx Mass ("), false, {err + QStringLiteral("Mass (\"") + withBlank}},
        {"no Type after Mass for the rear coupler",
         both(both(replace("\t\tType (", "\t\tKind ("), replace("\tType ( Diesel", "\tKind ( Diesel")),
              replace("BrakeEquipmentType", "BrakeEquipment")),
         false,
         {QStringLiteral("Cannot locate the line \"Type (\" in the file loco.eng(Rear coupler section)") + withBlank}},
        {"no acceptable Type after Mass for the rear coupler", replace("\tType (", "\tx Type ("), false,
         engineBlockLines(err + QStringLiteral("Type (\" (Rear coupler)"), withBlank)},
        {"no acceptable Type for the front coupler",
         both(replace("\t\tType ( Chain", "\t\tx Type ( Chain"), replace("\tType ( Diesel", "\tx Type ( Diesel")),
         false, engineBlockLines(err + QStringLiteral("Type (\" (front coupler)"), withBlank)},
        {"no Engine section", replace("Engine ( loco", "Motor ( loco"), false,
         {QStringLiteral("Cannot locate the line \"Engine\" in the file loco.eng") + withBlank}},
        {"no Type in the Engine section", replace("\tType ( Diesel", "\tKind ( Diesel"), false,
         {QStringLiteral("Cannot locate the line \"Type (\" in the file loco.eng(Engine section)") + withBlank}},
        {"bad Type in the Engine section", replace("\tType ( Diesel", "\tType x ( Diesel"), false,
         engineBlockLines(err + QStringLiteral("Type (\""), noBlank)},
        {"invalid engine type", replace("Type ( Diesel", "Type ( Hybrid"), true,
         {QStringLiteral("The engine loco.eng contains an invalid engine type in the line \"Type\".Please edit "
                         "this file and make the necessary corrections!")}},
        {"no MaxPower", replace("\tMaxPower ( 2385kW )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"MaxPower (\" in the file loco.eng")}},
        {"bad MaxPower", replace("\tMaxPower (", "\tx MaxPower ("), false,
         engineBlockLines(err + QStringLiteral("MaxPower (\""), noBlank)},
        {"bad Name", replace("\tName (", "\tx Name ("), false,
         engineBlockLines(err + QStringLiteral("Name (\""), noBlank)},
        {"no Name", replace("\tName ( \"Class 66\" )\r\n", ""), true, {}},
    };
    for (const Case& c : cases) {
        const UnitFileOutcome o = read(c.mutate(goodEngine()));
        EXPECT_EQ(o.added, c.added) << c.label;
        if (c.blockLines.isEmpty()) {
            EXPECT_TRUE(o.blocks.isEmpty()) << c.label;
        } else {
            // A case with block lines must produce exactly one block, and it must equal the joined
            // lines plus the folder line.
            ASSERT_EQ(o.blocks.size(), 1) << c.label;
            EXPECT_EQ(o.blocks[0], block(c.blockLines)) << c.label;
        }
        if (!o.added) {
            // A rejected file must leave the record default-constructed, so no partly read value
            // reaches the caller.
            EXPECT_EQ(o.unit, UnitRecord()) << c.label;
        }
    }
}

TEST_F(EngineScan, NotUnicodeAndEmptyFiles)
{
    const QString eightBit = goodEngine();
    // The same text as 8-bit bytes has no FF FE, so, like the empty file, it fails the first-line
    // test.
    writeBytes(QStringLiteral("LOCO"), QStringLiteral("ansi.eng"), eightBit.toLatin1());
    writeBytes(QStringLiteral("LOCO"), QStringLiteral("empty.eng"), QByteArray());
    // Only the header survives: truncated after the first line.
    writeBytes(QStringLiteral("LOCO"), QStringLiteral("cut.eng"), encodeMstsUnicode(goodEngine()).left(70));
    const QString D = folder(QStringLiteral("LOCO"));
    for (const char* name : {"ansi.eng", "empty.eng"}) {
        const UnitFileOutcome o = readEngineFile(QString::fromLatin1(name), D);
        EXPECT_FALSE(o.added);
        ASSERT_EQ(o.blocks.size(), 1);
        // Each of these gets one block: the Unicode complaint, then the folder line.
        EXPECT_EQ(o.blocks[0], QStringLiteral("The file ") + QString::fromLatin1(name)
                                   + QStringLiteral(" isn't a Unicode file!\r\n") + folderLine(QStringLiteral("LOCO")));
    }
    const UnitFileOutcome cut = readEngineFile(QStringLiteral("cut.eng"), D);
    EXPECT_FALSE(cut.added);
    ASSERT_EQ(cut.blocks.size(), 1);
    // The truncated file passes the first-line test but fails at the first keyword step, the Wagon
    // line.
    EXPECT_TRUE(cut.blocks[0].startsWith(u"Cannot locate the line \"Wagon (\" in the file cut.eng"));
}

TEST_F(EngineScan, ValueRulesInContext)
{
    struct ValueCase {
        const char* label;
        Mutation mutate;
        std::function<void(const UnitRecord&)> check;
    };
    const ValueCase cases[] = {
        {"Wagon name in another case", replace("Wagon ( loco", "Wagon ( LOCO"),
         [](const UnitRecord& u) { EXPECT_EQ(u.fileName, QStringLiteral("LOCO.eng")); }},
        {"type spelled ELECTRIC", replace("Type ( Diesel", "Type ( ELECTRIC"),
         [](const UnitRecord& u) { EXPECT_EQ(u.unitType, QStringLiteral("ELECTRIC")); }},
        {"invalid type", replace("Type ( Diesel", "Type ( Hybrid"),
         [](const UnitRecord& u) { EXPECT_EQ(u.unitType, QStringLiteral("????????")); }},
        {"MaxPower with a remark", replace("2385kW", "3000kW #2"),
         [](const UnitRecord& u) { EXPECT_EQ(u.maxPower, QStringLiteral("3000kW")); }},
        {"no CabView", replace("\tCabView ( loco.cvf )\r\n", ""),
         [](const UnitRecord& u) { EXPECT_EQ(u.driveable, 0); }},
        {"CabView naming no .cvf", replace("CabView ( loco.cvf )", "CabView ( loco.txt )"),
         [](const UnitRecord& u) { EXPECT_EQ(u.driveable, 0); }},
        {"no Name", replace("\tName ( \"Class 66\" )\r\n", ""),
         [](const UnitRecord& u) { EXPECT_EQ(u.displayName, QStringLiteral("loco")); }},
        {"Name after the description is cut away",
         both(replace("\tName ( \"Class 66\" )\r\n", ""),
              replace("\"A heavy freight engine.\" )\r\n", "\"A heavy freight engine.\" )\r\n\tName ( late )\r\n")),
         [](const UnitRecord& u) { EXPECT_EQ(u.displayName, QStringLiteral("loco")); }},
        {"empty Name", replace("\"Class 66\"", "\"\""),
         [](const UnitRecord& u) { EXPECT_EQ(u.displayName, QString()); }},
        {"no Coupling or Buffers word",
         replace("\tCoupling (\r\n\t\tType ( Automatic )\r\n\t\tSpring ( Stiffness ( 1e6N/m 5e6N/m ) Damping ( "
                 "1e6N/m/s 1e6N/m/s ) Break ( 1e7N 1e7N ) r0 ( 0cm 5cm ) )\r\n\t)\r\n\tCoupling (\r\n\t\tType ( "
                 "Chain )\r\n\t)\r\n",
                 "\tPadding ( 0123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
                 "56789 )\r\n"),
         [](const UnitRecord& u) {
             // With both Coupling blocks replaced by a Padding line, neither coupler gets a letter
             // and both read "?".
             EXPECT_EQ(u.frontCoupler, QStringLiteral("?"));
             EXPECT_EQ(u.rearCoupler, QStringLiteral("?"));
         }},
        {"one Coupling block", replace("\tCoupling (\r\n\t\tType ( Chain )\r\n\t)\r\n", ""),
         [](const UnitRecord& u) {
             // The one remaining block, Automatic, gives "A" to both the rear and the front
             // coupler.
             EXPECT_EQ(u.frontCoupler, QStringLiteral("A"));
             EXPECT_EQ(u.rearCoupler, QStringLiteral("A"));
         }},
        {"Adheasion spelled otherwise", replace("Adheasion", "Adhesion"),
         [](const UnitRecord& u) { EXPECT_EQ(u.frontCoupler, QStringLiteral("A")); }},
        {"only a CouplingUniqueType line",
         replace("\tCoupling (\r\n\t\tType ( Automatic )\r\n\t\tSpring ( Stiffness ( 1e6N/m 5e6N/m ) Damping ( "
                 "1e6N/m/s 1e6N/m/s ) Break ( 1e7N 1e7N ) r0 ( 0cm 5cm ) )\r\n\t)\r\n\tCoupling (\r\n\t\tType ( "
                 "Chain )\r\n\t)\r\n",
                 "\tCouplingUniqueType ( Bar )\r\n\tPadding ( 012345678901234567890123456789012345678901234567890"
                 "12345678901234567890123456789012345678 )\r\n"),
         [](const UnitRecord& u) {
             // removeCouplingKeywords blanks the CouplingUniqueType word, so its "Bar" is not
             // taken, and both couplers stay "?".
             EXPECT_EQ(u.frontCoupler, QStringLiteral("?"));
             EXPECT_EQ(u.rearCoupler, QStringLiteral("?"));
         }},
        {"no Mass: rear coupler from the first Type line", replace("\tMass ( 80.456t )\r\n", ""),
         [](const UnitRecord& u) {
             // Without Mass the mass stays 0. The rear coupler is then read from the first Type
             // line, "Type ( Engine )", whose code is "?", and the front from the Automatic block,
             // "A".
             EXPECT_FLOAT_EQ(u.mass, 0.0f);
             EXPECT_EQ(u.rearCoupler, QStringLiteral("?"));
             EXPECT_EQ(u.frontCoupler, QStringLiteral("A"));
         }},
        {"comment in the name", replace("\"Class 66\"", "\"Class 66 comment here\""),
         [](const UnitRecord& u) { EXPECT_EQ(u.displayName, QStringLiteral("Class 66")); }},
    };
    for (const ValueCase& c : cases) {
        // The trace adds the label to failures raised inside each case's check lambda as well.
        SCOPED_TRACE(c.label);
        const UnitFileOutcome o = read(c.mutate(goodEngine()));
        ASSERT_TRUE(o.added);
        c.check(o.unit);
    }
}

TEST_F(EngineScan, DebugStepsInOrder)
{
    // With the debug flag, the reader records one name per stage in o.steps. The three text
    // clean-ups come first, then the keyword lines in file order, with the front coupler limits
    // set between the rear Type and the front Coupling search. The bytes are passed directly, so
    // no file is written.
    const UnitFileOutcome o = readEngineBytes(QStringLiteral("loco.eng"), trainset,
                                              encodeMstsUnicode(goodEngine()), true);
    ASSERT_TRUE(o.added);
    const QStringList expected{
        QStringLiteral("Removing DESCRIPTION - Engines"),
        QStringLiteral("Removing COMMENTS - Engines"),
        QStringLiteral("Removing special coupling types - Engines"),
        QStringLiteral("WAGON line - Engines"),
        QStringLiteral("WAGONSHAPE line - Engines"),
        QStringLiteral("SIZE line - Engines"),
        QStringLiteral("MASS line - Engines"),
        QStringLiteral("TYPE line (Rear coupler) - Engines"),
        QStringLiteral("Defining limits (Front coupler) - Engines"),
        QStringLiteral("COUPLING line (Front coupler) - Engines"),
        QStringLiteral("TYPE line (Front coupler) - Engines"),
        QStringLiteral("ENGINE line - Engines"),
        QStringLiteral("TYPE line (Engine section)"),
        QStringLiteral("MAXPOWER line - Engines"),
        QStringLiteral("NAME line - Engines"),
    };
    EXPECT_EQ(o.steps, expected);
}

class WagonScan : public ScanFixture {
protected:
    // This works like EngineScan::read, but for wagons: each call rewrites the same file in
    // TRAINSET/CARS and reads it from there.
    UnitFileOutcome read(const QString& text, const QString& file = QStringLiteral("car.wag"))
    {
        writeUnit(QStringLiteral("CARS"), file, text);
        return readWagonFile(file, folder(QStringLiteral("CARS")));
    }
    QString block(const QStringList& linesBeforeFolder)
    {
        return linesBeforeFolder.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")
            + folderLine(QStringLiteral("CARS"));
    }
};

// The Bar block gives rear "B" and the Chain block front "C". Wagons keep maxPower empty and
// driveable 0.
TEST_F(WagonScan, GoodFileGivesEveryMember)
{
    const UnitFileOutcome o = read(goodWagon());
    ASSERT_TRUE(o.added);
    EXPECT_TRUE(o.blocks.isEmpty());
    const UnitRecord& u = o.unit;
    EXPECT_EQ(u.fileName, QStringLiteral("car.wag"));
    EXPECT_EQ(u.folderName, QStringLiteral("CARS"));
    EXPECT_EQ(u.displayName, QStringLiteral("Box car"));
    EXPECT_EQ(u.unitType, QStringLiteral("Freight"));
    EXPECT_EQ(u.rearCoupler, QStringLiteral("B"));
    EXPECT_EQ(u.frontCoupler, QStringLiteral("C"));
    EXPECT_FLOAT_EQ(u.mass, 30.0f);
    EXPECT_FLOAT_EQ(u.length, 15.25f);
    EXPECT_EQ(u.shapeFile, QStringLiteral("car.s"));
    EXPECT_TRUE(u.maxPower.isEmpty());
    EXPECT_EQ(u.driveable, 0);
}

TEST_F(WagonScan, EachOutcomeAndBlock)
{
    const QString err = QStringLiteral("The wagon file car.wag contains an error on the line \"");
    const QString noBlank = QStringLiteral("and so it couldn't be added to the wagons list.");
    const QString withBlank = QStringLiteral(" and so it couldn't be added to the wagons list.");
    const QString other = QStringLiteral("Most probably this line is stating a name different from its file name.");
    // In wagon blocks most explanations stand on a line of their own, without the leading blank.
    // The Wagon "Cannot locate" message has the sentence joined with no blank, and the Type ones
    // join it with one. A quoted "Flat car" on the Wagon line of car.wag counts as naming another
    // unit. In "TYPE only inside other words", only BrakeEquipmentType still holds TYPE, so the
    // search ends in an error rather than "Cannot locate".
    const Case cases[] = {
        {"no Wagon line", both(replace("Wagon ( car", "Unit ( car"), replace("WagonShape (", "Shape (")), false,
         {QStringLiteral("Cannot locate the line \"Wagon (\" in the file car.wag") + noBlank}},
        {"bad Wagon line", replace("Wagon ( car", "Wagon\r\n( car"), false, {err + QStringLiteral("Wagon (\"") + noBlank}},
        {"Wagon naming another unit", replace("Wagon ( car", "Wagon ( \"Flat car\""), false,
         {err + QStringLiteral("Wagon (\"") + noBlank, other}},
        {"no Type at all", both(replace("\tType (", "\tKind ("), replace("BrakeEquipmentType", "BrakeEquipment")),
         false, {QStringLiteral("Cannot locate the line \"Type (\" in the file car.wag") + withBlank}},
        {"TYPE only inside other words",
         both(replace("\tType ( Freight )\r\n", ""), replace("\t\tType (", "\t\tKind (")),
         false, {err + QStringLiteral("Type (\""), noBlank}},
        {"invalid type", replace("Type ( Freight", "Type ( Hopper"), true,
         {QStringLiteral("The wagon car.wag contains an invalid type in the line \"Type\".Please edit this file and "
                         "make the necessary corrections!")}},
        {"bad Name", replace("\tName (", "\tx Name ("), false, {err + QStringLiteral("Name (\""), noBlank}},
        {"no Name", replace("\tName ( \"Box car\" )\r\n", ""), true, {}},
        {"no WagonShape", replace("\tWagonShape ( car.s )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"WagonShape (\" in the file car.wag")}},
        {"bad WagonShape", replace("\tWagonShape (", "\tx WagonShape ("), false,
         {err + QStringLiteral("WagonShape (\""), noBlank}},
        {"no Size", replace("\tSize ( 3m 4m 15.25m )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"Size (\" in the file car.wag")}},
        {"bad Size", replace("\tSize (", "\tx Size ("), false, {err + QStringLiteral("Size (\""), noBlank}},
        {"no Mass", replace("\tMass ( 30t )\r\n", ""), true,
         {QStringLiteral("Cannot locate the line \"Mass (\" in the file car.wag")}},
        {"bad Mass", replace("\tMass (", "\tx Mass ("), false, {err + QStringLiteral("Mass (\""), noBlank}},
        {"no Type after Mass", both(replace("\t\tType (", "\t\tKind ("), replace("BrakeEquipmentType", "Brakes")),
         false,
         {QStringLiteral("Cannot locate the line \"Type (\" in the file car.wag(Rear coupler section)") + withBlank}},
        {"no acceptable Type after Mass",
         both(replace("\t\tType (", "\t\tx Type ("), replace("BrakeEquipmentType", "Brakes")), false,
         {err + QStringLiteral("Type (\" (rear coupler)"), noBlank}},
        {"no acceptable Type for the front coupler", replace("\t\tType ( Chain", "\t\tx Type ( Chain"), false,
         {err + QStringLiteral("Type (\" (front coupler)"), noBlank}},
    };
    for (const Case& c : cases) {
        const UnitFileOutcome o = read(c.mutate(goodWagon()));
        EXPECT_EQ(o.added, c.added) << c.label;
        if (c.blockLines.isEmpty()) {
            EXPECT_TRUE(o.blocks.isEmpty()) << c.label;
        } else {
            ASSERT_EQ(o.blocks.size(), 1) << c.label;
            EXPECT_EQ(o.blocks[0], block(c.blockLines)) << c.label;
        }
        if (!o.added) {
            EXPECT_EQ(o.unit, UnitRecord()) << c.label;
        }
    }
}

TEST_F(WagonScan, ValueRulesInContext)
{
    {
        // Quoted name with a blank, file of the same name.
        const UnitFileOutcome o = read(replace("Wagon ( car", "Wagon ( \"Flat car\"")(goodWagon()),
                                       QStringLiteral("flat car.wag"));
        ASSERT_TRUE(o.added);
        // The file on disk is "flat car.wag", yet fileName takes the Wagon line's spelling "Flat
        // car" plus the extension.
        EXPECT_EQ(o.unit.fileName, QStringLiteral("Flat car.wag"));
    }
    {
        const UnitFileOutcome o = read(replace("Type ( Freight", "Type ( CARRIAGE")(goodWagon()));
        ASSERT_TRUE(o.added);
        // The wagon type is kept in the case it was written in.
        EXPECT_EQ(o.unit.unitType, QStringLiteral("CARRIAGE"));
    }
    {
        // No Type line of its own: the first coupling's Type is taken as the type.
        const UnitFileOutcome o = read(replace("\tType ( Freight )\r\n", "")(goodWagon()));
        ASSERT_TRUE(o.added);
        EXPECT_EQ(o.unit.unitType, QStringLiteral("????????"));
        EXPECT_EQ(o.blocks.size(), 1);
    }
    {
        // A name holding TYPE puts it on the Wagon line; the real Type line is found.
        const UnitFileOutcome o = read(goodWagon(QStringLiteral("prototype")), QStringLiteral("prototype.wag"));
        ASSERT_TRUE(o.added);
        // "prototype" puts TYPE inside the Wagon and WagonShape lines. Those occurrences fail the
        // test before the keyword, and the search goes on to "Type ( Freight )".
        EXPECT_EQ(o.unit.unitType, QStringLiteral("Freight"));
    }
    {
        // No Mass: rear coupler from the wagon's own Type line.
        const UnitFileOutcome o = read(replace("\tMass ( 30t )\r\n", "")(goodWagon()));
        ASSERT_TRUE(o.added);
        // The wagon's own "Freight" Type line serves for the rear coupler and gives "?", and the
        // mass stays 0.
        EXPECT_EQ(o.unit.rearCoupler, QStringLiteral("?"));
        EXPECT_FLOAT_EQ(o.unit.mass, 0.0f);
    }
    {
        const UnitFileOutcome o = read(replace("\tCoupling (\r\n\t\tType ( Chain )\r\n\t)\r\n", "")(goodWagon()));
        ASSERT_TRUE(o.added);
        // With the Bar block as the only one, the front coupler is "B" too.
        EXPECT_EQ(o.unit.frontCoupler, QStringLiteral("B"));
    }
    {
        // The limit is whichever of Adheasion and BrakeEquipmentType comes first.
        const UnitFileOutcome o = read(replace("\tCoupling (\r\n\t\tType ( Chain )\r\n\t)\r\n\tAdheasion ( 0.2 0.4 2 0 )\r\n",
                                               "\tAdheasion ( 0.2 0.4 2 0 )\r\n\tCoupling (\r\n\t\tType ( Chain )\r\n\t)\r\n")(
            goodWagon()));
        ASSERT_TRUE(o.added);
        // With Adheasion moved ahead of the Chain block, the front coupler reads "B", as with one
        // block.
        EXPECT_EQ(o.unit.frontCoupler, QStringLiteral("B"));
    }
    {
        const UnitFileOutcome o = read(replace("BrakeEquipmentType", "BrakeEquipmentKind")(goodWagon()));
        ASSERT_TRUE(o.added);
        EXPECT_EQ(o.unit.frontCoupler, QStringLiteral("B"));
    }
    {
        const UnitFileOutcome o = read(replace("\tName ( \"Box car\" )\r\n", "")(goodWagon()));
        ASSERT_TRUE(o.added);
        // Without Name, the display name is the Wagon line's "car".
        EXPECT_EQ(o.unit.displayName, QStringLiteral("car"));
    }
}

// MSTS takes tabs wherever it takes blanks: every keyword line of a unit file, written
// with tabs before its parenthesis or between its words, reads as the same file with
// blanks, in both editions.
class UnitScanTabs : public ScanFixture {};

TEST_F(UnitScanTabs, KeywordsPartedByTabsReadAsWithBlanks)
{
    // Every " ( " becomes two tabs before "( ". Only the Engine line gets one blank back before
    // its tab.
    const auto tabbed = [](QString text) {
        text.replace(QStringLiteral(" ( "), QStringLiteral("\t\t( "));
        return text.replace(QStringLiteral("Engine\t\t("), QStringLiteral("Engine \t("));
    };
    struct Kind {
        bool engine;
        QString text;
        QString file;
    };
    for (const Kind& kind : {Kind{true, goodEngine(), QStringLiteral("loco.eng")},
                             Kind{false, goodWagon(), QStringLiteral("car.wag")}}) {
        // light is the reader's fourth argument, and both readers are tried with it off and on.
        for (bool light : {false, true}) {
            SCOPED_TRACE(kind.file.toStdString() + (light ? " light" : " full"));
            const auto read = [&](const QString& text) {
                writeUnit(QStringLiteral("UNITS"), kind.file, text);
                const QString folder = this->folder(QStringLiteral("UNITS"));
                return kind.engine ? readEngineFile(kind.file, folder, false, light)
                                   : readWagonFile(kind.file, folder, false, light);
            };
            const UnitFileOutcome plain = read(kind.text);
            const QString withTabs = tabbed(kind.text);
            // If the rewrite changed nothing, the comparison below would prove nothing.
            ASSERT_NE(withTabs, kind.text);
            const UnitFileOutcome tabs = read(withTabs);
            ASSERT_TRUE(plain.added);
            EXPECT_TRUE(tabs.added);
            // The tabbed file must give the same blocks and the same value in each compared
            // member.
            EXPECT_EQ(tabs.blocks, plain.blocks);
            EXPECT_EQ(tabs.unit.displayName, plain.unit.displayName);
            EXPECT_EQ(tabs.unit.unitType, plain.unit.unitType);
            EXPECT_EQ(tabs.unit.rearCoupler, plain.unit.rearCoupler);
            EXPECT_EQ(tabs.unit.frontCoupler, plain.unit.frontCoupler);
            EXPECT_EQ(tabs.unit.mass, plain.unit.mass);
            EXPECT_EQ(tabs.unit.length, plain.unit.length);
            EXPECT_EQ(tabs.unit.maxPower, plain.unit.maxPower);
            EXPECT_EQ(tabs.unit.shapeFile, plain.unit.shapeFile);
            EXPECT_EQ(tabs.unit.driveable, plain.unit.driveable);
        }
    }
}
