#include "unitfiles/UnitParameterRewrite.h"

#include "common/MstsLineReader.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "BracketBalance.h"
#include "ReadOnlyFolder.h"
#include "TypedNameRefusal.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString H = QString::fromLatin1(kMstsHeader);

UnitEdits edits(QString value = QStringLiteral("1500"))
{
    return {QStringLiteral("New"), value, QStringLiteral("kW"), QStringLiteral("Bar"), QStringLiteral("Chain")};
}

QStringList outputLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList changed(QStringList lines, const QMap<int, QString>& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        lines[it.key()] = it.value();
    return lines;
}

struct PassCase {
    const char* what;
    UnitKind kind;
    QStringList in;
    QMap<int, QString> changes; // every other line comes out as it went in
    UnitEdits edits;
    std::optional<QString> rear;
    std::optional<QString> front;
    QStringList messages;
};

} // namespace

TEST(UnitParameterLinePass, ChangesOnlyTheLinesItsRulesName)
{
    const QString T = QStringLiteral("\t");
    const QList<PassCase> cases = {
        {"one Coupling block: its Type takes the rear box, the front box goes nowhere", UnitKind::Engine,
         {H, "Wagon ( x", "\tCoupling (", "\t\tType ( Automatic )", "\t)", "\tName ( \"Old\" )", ")"},
         {{3, "\t\tType ( Chain )"}, {5, "\tName ( \"New\" )"}}, edits(), "C", std::nullopt, {}},
        {"two blocks: the first takes the rear box, the second the front box", UnitKind::Wagon,
         {H, "Wagon ( x", "\tCoupling (", "\t\tSpring ( Stiffness ( 1N/m 2N/m ) )", "\t\tType ( Automatic )",
          "\t)", "\tCoupling (", "\t\tType ( Automatic )", "\t)", "\tName ( \"Old\" )", ")"},
         {{4, "\t\tType ( Chain )"}, {7, "\t\tType ( Bar )"}, {9, "\tName ( \"New\" )"}}, edits(), "C", "B", {}},
        {"a third block is copied unchanged", UnitKind::Wagon,
         {H, "\tCoupling (", "\t\tType ( Automatic )", "\t)", "\tCoupling (", "\t\tType ( Automatic )", "\t)",
          "\tCoupling (", "\t\tType ( Automatic )", "\t)", "\tName ( \"Old\" )", ")"},
         {{2, "\t\tType ( Chain )"}, {5, "\t\tType ( Bar )"}, {10, "\tName ( \"New\" )"}}, edits(), "C", "B", {}},
        {"blocks after the BrakeEquipmentType line are copied unchanged", UnitKind::Wagon,
         {H, "\tCoupling (", "\t\tType ( Bar )", "\t)", "\tbrakeequipmenttype ( \"Triple_valve\" )", "\tCoupling (",
          "\t\tType ( Bar )", "\t)", "\tName ( \"Old\" )", ")"},
         {{2, "\t\tType ( Chain )"}, {8, "\tName ( \"New\" )"}}, edits(), "C", std::nullopt, {}},
        {"a Coupling inside a comment is no block: the next real one is the first", UnitKind::Wagon,
         {H, "\tcomment ( Coupling ( Type ( Automatic ) ) )", "\tCoupling (", "\t\tType ( Automatic )", "\t)",
          "\tName ( \"Old\" )", ")"},
         {{3, "\t\tType ( Chain )"}, {5, "\tName ( \"New\" )"}}, edits(), "C", std::nullopt, {}},
        {"lines between a Coupling line and its Type line take no change", UnitKind::Wagon,
         {H, "\tCoupling (", "\t\tMass ( 5t )", "\t\tType ( Automatic )", "\t)", "\tMass ( 5t )",
          "\tName ( \"Old\" )", ")"},
         {{3, "\t\tType ( Chain )"}, {5, "\tMass ( 1500t )"}, {6, "\tName ( \"New\" )"}}, edits(), "C",
         std::nullopt, {}},
        {"a block without a Type line leaves the Engine section's Type line alone", UnitKind::Engine,
         {H, "Wagon ( x", "\tCoupling (", "\t\tSpring ( Stiffness ( 1N/m 2N/m ) )", "\t)", ")", "Engine ( x",
          "\tType ( Diesel )", "\tName ( \"Old\" )", ")"},
         {{8, "\tName ( \"New\" )"}}, edits(), std::nullopt, std::nullopt, {}},
        {"a Type line with nothing between its parentheses stays, the code is still set", UnitKind::Wagon,
         {H, "\tCoupling (", "\t\tType ( )", "\t)", "\tName ( \"Old\" )", ")"},
         {{4, "\tName ( \"New\" )"}}, edits(), "C", std::nullopt, {}},
        {"a Type line without its closing parenthesis: code set, the next change point skipped", UnitKind::Engine,
         {H, "\tCoupling (", "\t\tType ( Automatic", "\t)", "\tCoupling (", "\t\tType ( Automatic )", "\t)",
          "\tMaxPower ( 1kW )", "\tName ( \"Old\" )", ")"},
         {{7, "\tMaxPower ( 1500kW )"}, {8, "\tName ( \"New\" )"}}, edits(), "C", std::nullopt,
         {"The Coupling could not be changed!"}},
        {"MaxPower lines: only lines that are MaxPower statements, each by its own rule", UnitKind::Engine,
         {H, "\tMaxPower ( 1491kW )", "   MaxPower ( 1491kW )", "\tMaxPower ( 1491kW ) comment", "\tMaxPower( 1kW )",
          "\tMaxPower ( 1000kW\t# peak )", "\tDieselUsedPerHourAtMaxPower ( 194gal )", "\tmaxpower ( 2hp )\t",
          "\tMass ( 80t )", "\tName ( \"Old\" )", ")"},
         {{1, "\tMaxPower ( 1500kW )"},
          {2, "   MaxPower ( 1500kW )"},
          {3, "\tMaxPower ( 1500kW ) comment"},
          {5, "\tMaxPower ( 1500kW )"},
          {7, "\tMaxPower ( 1500kW )\t"},
          {9, "\tName ( \"New\" )"}},
         edits(), std::nullopt, std::nullopt, {}},
        {"a wagon's Mass lines take the normalised box, its MaxPower lines nothing", UnitKind::Wagon,
         {H, "\tMass ( 80t )", "\t\tMass ( 80t )\t", "\tMaxPower ( 1kW )", "\tMassFactor ( 2 )", "\tName ( \"Old\" )", ")"},
         {{1, "\tMass ( 92.5t )"}, {2, "\t\tMass ( 92.5t )\t"}, {5, "\tName ( \"New\" )"}},
         edits(QStringLiteral("92,5")), std::nullopt, std::nullopt, {}},
        {"Name statements: every occurrence of the first one, never a word that holds the name",
         UnitKind::Engine,
         {H, "Wagon ( x", "\tDescription ( \"was renamed in 1990\" )", "\tName ( \"Old\" )   ", ")", "Engine ( x",
          "\tname ( \"Other\" )", "\tName ( \"Old\" )", ")"},
         {{3, "\tName ( \"New\" )   "}, {7, "\tName ( \"New\" )"}}, edits(), std::nullopt, std::nullopt, {}},
        {"a Name statement without a blank before its parenthesis", UnitKind::Wagon,
         {H, "\tName(\"Old\")", ")"}, {{1, "\tName ( \"New\" )"}}, edits(), std::nullopt, std::nullopt, {}},
        {"tabs between keywords and their parentheses, as MSTS reads them", UnitKind::Engine,
         {H, "Wagon ( x", "\tCoupling\t(", "\t\tType\t\t( Automatic )", "\t)", "\tCoupling \t(", "\t\tType\t( Automatic )",
          "\t)", ")", "Engine ( x", "\tMaxPower\t\t( 1491kW )\t", "\tName\t( \"Old\" )", ")"},
         {{3, "\t\tType\t\t( Chain )"}, {6, "\t\tType\t( Bar )"}, {10, "\tMaxPower ( 1500kW )\t"},
          {11, "\tName ( \"New\" )"}},
         edits(), "C", "B", {}},
        {"a wagon's Mass line with a tab before its parenthesis", UnitKind::Wagon,
         {H, "\tMass\t( 80t ) # full", "\tName ( \"Old\" )", ")"},
         {{1, "\tMass ( 92.5t ) # full"}, {2, "\tName ( \"New\" )"}}, edits(QStringLiteral("92,5")), std::nullopt,
         std::nullopt, {}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        const UnitTextRewrite out = rewriteUnitText(c.in, c.kind, c.edits);
        EXPECT_EQ(outputLines(out.text), changed(c.in, c.changes));
        EXPECT_TRUE(out.text.endsWith(QStringLiteral(")\r\n"))) << "every line ends with CR LF";
        EXPECT_EQ(out.rearCoupler, c.rear);
        EXPECT_EQ(out.frontCoupler, c.front);
        EXPECT_EQ(out.messages, c.messages);
    }
}

TEST(UnitParameterLinePass, SetsTheMembersFromWhatItWrote)
{
    const QStringList engine = {H, "\tMaxPower ( 1kW )", "\tName ( \"Old\" )", ")"};
    UnitTextRewrite out = rewriteUnitText(engine, UnitKind::Engine, edits());
    EXPECT_EQ(out.maxPower, QStringLiteral("1500kW"));
    EXPECT_EQ(out.displayName, QStringLiteral("New"));
    EXPECT_FALSE(out.mass);

    struct MassCase {
        QString typed;
        QString box;
        QString line;
        float mass;
    };
    const QList<MassCase> masses = {
        {"92,5", "92.5", "\tMass ( 92.5t )", 92.5f},
        {"80 t", "80..", "\tMass ( 80..t )", 80.0f},  // the blank and the letter each become a point
        {"12.345", "12.345", "\tMass ( 12.345t )", 12.34f},
        {"1/2", "1/2", "\tMass ( 1/2t )", 1.0f},
    };
    for (const MassCase& m : masses) {
        SCOPED_TRACE(m.typed.toStdString());
        out = rewriteUnitText({H, "\tMass ( 1t )", ")"}, UnitKind::Wagon, edits(m.typed));
        EXPECT_EQ(out.valueBox, m.box);
        EXPECT_EQ(outputLines(out.text).value(1), m.line);
        ASSERT_TRUE(out.mass);
        EXPECT_FLOAT_EQ(*out.mass, m.mass);
    }

    // Only exact coupler words set a code; any other typed word is still written.
    UnitEdits typed = edits();
    typed.rearBox = QStringLiteral("chain link");
    out = rewriteUnitText({H, "\tCoupling (", "\t\tType ( Automatic )", "\t)", ")"}, UnitKind::Wagon, typed);
    EXPECT_EQ(outputLines(out.text).value(2), QStringLiteral("\t\tType ( chain link )"));
    EXPECT_FALSE(out.rearCoupler);
}

// A value statement is replaced from its keyword to the ")" of its own "(", whatever
// blanks and tabs stand inside or around it; what the line holds besides stays.
TEST(UnitParameterLinePass, ReplacesTheValueStatementAloneWithBlanksOrTabsAnywhere)
{
    struct Case {
        UnitKind kind;
        QString line;
        QString written; // empty: the line stays, and the change is said to be skipped
    };
    const QList<Case> cases = {
        {UnitKind::Wagon, "\tMass (\t40t )", "\tMass ( 92.5t )"},
        {UnitKind::Wagon, "\tMass\t(\t40t\t)", "\tMass ( 92.5t )"},
        {UnitKind::Wagon, "      Mass ( 54.432t )  Comment( \"metric tons = 120,000 pounds\" )",
         "      Mass ( 92.5t )  Comment( \"metric tons = 120,000 pounds\" )"},
        {UnitKind::Wagon, "  Mass  (  40t  ) # full", "  Mass ( 92.5t ) # full"},
        {UnitKind::Engine, "\tMaxPower ( 1000kW\t)", "\tMaxPower ( 1500kW )"},
        {UnitKind::Engine, "\tMaxPower\t\t( 1000hp )\t\tComment( \"controls speed above 26MPH\" )",
         "\tMaxPower ( 1500kW )\t\tComment( \"controls speed above 26MPH\" )"},
        {UnitKind::Engine, "\tMaxPower ( 1000kW ) MaxForce ( 2kN )", "\tMaxPower ( 1500kW ) MaxForce ( 2kN )"},
        {UnitKind::Engine, "\tMaxPower ( ( 1000kW ) ) )", "\tMaxPower ( 1500kW ) )"},
        // The value goes on past its line: the line alone cannot be rewritten safely.
        {UnitKind::Engine, "\tMaxPower ( 1000kW", ""},
        {UnitKind::Wagon, "\tMass ( \"40t )", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QStringList in = {H, c.line, "\tName ( \"Old\" )", ")"};
        const UnitTextRewrite out =
            rewriteUnitText(in, c.kind, edits(c.kind == UnitKind::Engine ? QStringLiteral("1500") : QStringLiteral("92,5")));
        const QStringList lines = outputLines(out.text);
        EXPECT_EQ(lines.value(1), c.written.isEmpty() ? c.line : c.written);
        EXPECT_EQ(lines.value(2), QStringLiteral("\tName ( \"New\" )"));
        if (c.written.isEmpty()) {
            EXPECT_EQ(out.messages, QStringList{valueNotChangedText(c.kind)});
            EXPECT_EQ(out.skipped, QList<ChangePoint>{ChangePoint::Value});
            EXPECT_FALSE(out.maxPower);
            EXPECT_FALSE(out.mass);
        } else {
            EXPECT_TRUE(out.messages.isEmpty());
            EXPECT_EQ(c.kind == UnitKind::Engine, out.maxPower.has_value());
            EXPECT_EQ(c.kind == UnitKind::Wagon, out.mass.has_value());
        }
    }
}

// Every mix of blanks and tabs around and inside a value statement: the statement is
// always written, its indentation and what follows it always kept.
TEST(UnitParameterLinePass, EveryMixOfBlanksAndTabsInAValueStatementIsWritten)
{
    const QStringList runs = {" ", "\t", "  ", " \t", "\t ", "\t\t"};
    for (const UnitKind kind : {UnitKind::Engine, UnitKind::Wagon}) {
        const bool engine = kind == UnitKind::Engine;
        const QString keyword = engine ? QStringLiteral("MaxPower") : QStringLiteral("Mass");
        const QString value = engine ? QStringLiteral("1000kW") : QStringLiteral("40t");
        const QString statement = engine ? QStringLiteral("MaxPower ( 1500kW )") : QStringLiteral("Mass ( 92.5t )");
        const UnitEdits typed = edits(engine ? QStringLiteral("1500") : QStringLiteral("92,5"));
        for (const QString indent : {"", "\t", "      "}) {
            for (const QString& beforeBracket : runs) {
                for (const QString& insideOpen : runs) {
                    for (const QString& insideClose : runs) {
                        const QString tail = beforeBracket + QStringLiteral("Comment( \"x\" )");
                        const QString line =
                            indent + keyword + beforeBracket + u'(' + insideOpen + value + insideClose + u')' + tail;
                        SCOPED_TRACE(line.toStdString());
                        const UnitTextRewrite out = rewriteUnitText({H, line, ")"}, kind, typed);
                        EXPECT_EQ(outputLines(out.text).value(1), indent + statement + tail);
                        EXPECT_TRUE(out.messages.isEmpty());
                    }
                }
            }
        }
    }
}

// The exporter's example engine read as a wagon: its Mass line, indented with blanks
// and followed by the author's Comment, keeps both.
TEST(UnitParameterCorpus, TheExampleEnginesMassLineKeepsItsComment)
{
    const QString source = QStringLiteral(VANTOREL_CORPUS_DIR
                                          "/pwillard+Blender_MSTS_ORTS_Exporter/MstsExporterDocumentation/"
                                          "MSTSExporter Examples/Loco/MSTS/LPS-l1.eng");
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "corpus not present";
    const QStringList lines = unitFileLines(file.readAll()).value();
    const qsizetype mass = lines.indexOf(QStringLiteral("      Mass ( 54.432t )  Comment( \"metric tons = 120,000 pounds\" )"));
    ASSERT_GE(mass, 0);
    const UnitTextRewrite out = rewriteUnitText(lines, UnitKind::Wagon, edits(QStringLiteral("60")));
    const QStringList written = outputLines(out.text);
    ASSERT_EQ(written.size(), lines.size());
    EXPECT_EQ(written[mass], QStringLiteral("      Mass ( 60t )  Comment( \"metric tons = 120,000 pounds\" )"));
    EXPECT_TRUE(out.messages.isEmpty());
}

// The Name statement is replaced from its keyword to the ")" of its own "(": what
// stands after it on its line (a Comment, the block's own ")") stays.
TEST(UnitParameterLinePass, ReplacesTheNameStatementAlone)
{
    struct Case {
        QString line;
        QString written; // empty: the line stays, and the change is said to be skipped
    };
    const QList<Case> cases = {
        {"\tName ( \"Old\" )\tComment ( \"keep\" )", "\tName ( \"New\" )\tComment ( \"keep\" )"},
        {"\tName ( \"Old\" ) )", "\tName ( \"New\" ) )"},
        {"\tName ( \"a ) b\" ) Comment ( \"c\" )", "\tName ( \"New\" ) Comment ( \"c\" )"},
        {"\tName ( \"12\\\" gun car\" ) )", "\tName ( \"New\" ) )"},
        {"  Name\t(\t\"Old\"\t)  ", "  Name ( \"New\" )  "},
        {"\tName(Old) )", "\tName ( \"New\" ) )"},
        {"\tName ( \"Old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QStringList in = {H, "Wagon ( x", "\tType ( Freight )", c.line, ")"};
        const UnitTextRewrite out = rewriteUnitText(in, UnitKind::Wagon, edits());
        const QStringList lines = outputLines(out.text);
        ASSERT_EQ(lines.size(), in.size());
        EXPECT_EQ(lines[3], c.written.isEmpty() ? c.line : c.written);
        if (c.written.isEmpty()) {
            EXPECT_EQ(out.messages, QStringList{nameNotChangedText()});
            EXPECT_FALSE(out.displayName);
        } else {
            EXPECT_TRUE(out.messages.isEmpty());
            EXPECT_EQ(out.displayName, QStringLiteral("New"));
            EXPECT_EQ(bracketsAndQuote(out.text), bracketsAndQuote(in.join("\r\n")));
        }
    }

    // Without a Name statement, the block's ")" after another statement on its line
    // moves to a line of its own after the new Name line; nothing else changes.
    const UnitTextRewrite added =
        rewriteUnitText({H, "Wagon ( x", "\tType ( Freight ) ) # end"}, UnitKind::Wagon, edits());
    EXPECT_EQ(added.text, H + QStringLiteral("\r\nWagon ( x\r\n\tType ( Freight ) \r\n\tName ( \"New\" )\r\n) # end\r\n"));
}

// The Name statement is found as MSTS reads the file's statements, wherever it stands
// and however it is spread over lines, and replaced from its keyword to its own ")";
// the name it gives is what its quotes hold as the file writes it. A Name inside a
// Comment or a quoted text is none. A statement whose ")" is not where its name ends
// (a quoted value running over lines) stays, and the change is said to be skipped.
TEST(UnitParameterLinePass, TheNameStatementIsFoundAsMstsReadsItsStatements)
{
    const QString escaped = QStringLiteral(R"("Big \"Boy\" C:\\x")");
    const QString held = QStringLiteral(R"(Big \"Boy\" C:\\x)");
    const QString added = QStringLiteral("\r\n\tName ( \"New\" )");
    struct Case {
        const char* what;
        QString body;    // between the header line and the block's ")"
        QString written; // the body afterwards
        QString name;    // what unitNameStatement gives; null: none it can replace
    };
    const QList<Case> cases = {
        {"on a line of its own", "\tName ( " + escaped + " )", "\tName ( \"New\" )", held},
        {"keyword in capitals, no blanks", "\tNAME(" + escaped + ")", "\tName ( \"New\" )", held},
        {"keyword in small letters", "name ( " + escaped + " )", "Name ( \"New\" )", held},
        {"the value on the next line", "\tName (\r\n\t\t" + escaped + "\r\n\t)", "\tName ( \"New\" )", held},
        {"the ( on the next line", "\tName\r\n\t( " + escaped + " )", "\tName ( \"New\" )", held},
        {"the ) on the next line", "\tName ( " + escaped + "\n)", "\tName ( \"New\" )", held},
        {"after another statement on its line", "\tType ( Freight ) Name ( " + escaped + " ) Comment ( c )",
         "\tType ( Freight ) Name ( \"New\" ) Comment ( c )", held},
        {"on its block's opening line", "Name ( " + escaped + " )", "Name ( \"New\" )", held},
        {"two strings joined", "\tName ( \"Big \" + \"Boy\" )", "\tName ( \"New\" )", "Big Boy"},
        {"bare words", "\tName ( Big Boy )", "\tName ( \"New\" )", "Big Boy"},
        {"empty", "\tName ( )", "\tName ( \"New\" )", ""},
        {"before Name(, the first standing apart", "\tName(\"A\")\r\n\tName ( \"B\" )",
         "\tName(\"A\")\r\n\tName ( \"New\" )", "B"},
        {"every one written the same way", "\tName ( \"A\" )\r\n\tComment ( x )\r\n\tName ( \"A\" )",
         "\tName ( \"New\" )\r\n\tComment ( x )\r\n\tName ( \"New\" )", "A"},
        {"inside a Comment: none", "\tComment (\r\n\t\tName ( \"Old\" )\r\n\t)",
         "\tComment (\r\n\t\tName ( \"Old\" )\r\n\t)" + added, {}},
        {"its quote runs over lines", "\tName ( \"C:\\Trains\\\" )\r\n\tComment ( \"x\" )", {}, {}},
        {"a statement inside it", "\tName ( \"A\" Comment ( x ) )", {}, {}},
        // A double quote left open before it pairs every later quote differently: its line
        // still names it, as it did before, whether the reading then ends inside a quote
        // or not.
        {"a quote left open before it", "\tSound ( \"\"a\\b.sms\" )\r\n\tName ( \"Old\" )",
         "\tSound ( \"\"a\\b.sms\" )\r\n\tName ( \"New\" )", "Old"},
        {"a quote left open before it, quotes paired again after", "\tSound ( \"\"a\\b.sms\" )\r\n\tName ( " +
         escaped + " )", "\tSound ( \"\"a\\b.sms\" )\r\n\tName ( \"New\" )", held},
        {"a quote left open in it", "\tName ( \"Old\r\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool opening = QString::fromLatin1(c.what).contains(QStringLiteral("opening"));
        const QString head = H + (opening ? QStringLiteral("\r\nWagon ( x ") : QStringLiteral("\r\nWagon ( x\r\n"));
        const QString in = head + c.body + QStringLiteral("\r\n)\r\n");
        const UnitNameStatement statement = unitNameStatement(in);
        EXPECT_EQ(statement.replaceable, !c.name.isNull());
        if (!c.name.isNull())
            EXPECT_EQ(statement.name, c.name);
        const UnitTextRewrite out = rewriteUnitText(unitTextLines(in).value(), UnitKind::Wagon, edits());
        if (c.written.isNull()) {
            EXPECT_EQ(out.text, in);
            EXPECT_EQ(out.messages, QStringList{nameNotChangedText()});
            EXPECT_EQ(out.skipped, QList<ChangePoint>{ChangePoint::Name});
        } else {
            EXPECT_EQ(out.text, head + c.written + QStringLiteral("\r\n)\r\n"));
            EXPECT_TRUE(out.messages.isEmpty());
            EXPECT_TRUE(out.made.contains(ChangePoint::Name));
        }
    }
}

// A Name, MaxPower, Mass, Coupling or Type statement that another statement holds, on
// one line or over lines, one or two deep, is that statement's: the unit's own is shown
// and changed, the other stays byte for byte, whether the file reads whole or a stray
// or missing ")" after them leaves it unbalanced.
TEST(UnitParameterLinePass, AStatementAnotherStatementHoldsIsNeverTheUnits)
{
    struct Shape {
        const char* what;
        QString open;  // before the held statement; "|" a line break into the block
        QString close; // after it; "|" a line break out of it
    };
    const QList<Shape> shapes = {
        {"on one line", "Extra ( ", " )"},
        {"over lines", "Extra (|", "|)"},
        {"two deep", "Extra ( Inner (|", "|) )"},
        {"in an Engine block another statement holds", "Extra ( Engine (|", "|) )"},
    };
    struct Fault {
        const char* what;
        QString lastLine; // the Engine block's last statement
        QString end;      // after the Engine block
    };
    const QList<Fault> faults = {
        {"brackets whole", "\tComment ( x )", ""},
        {"a stray ) in the last block", "\tComment ( x ) )", ""},
        {"a stray ) at the end", "\tComment ( x )", ")\r\n"},
        {"a ) missing in the last block", "\tComment ( x", ""},
    };
    for (const UnitKind kind : {UnitKind::Engine, UnitKind::Wagon}) {
        const bool engine = kind == UnitKind::Engine;
        for (const Shape& shape : shapes) {
            for (const Fault& fault : faults) {
                SCOPED_TRACE(std::string(engine ? "engine, " : "wagon, ") + shape.what + ", " + fault.what);
                // The held statement on a line of its own is indented one tab deeper.
                auto held = [&shape](const QString& statement, const QString& indent = QStringLiteral("\t")) {
                    QString open = shape.open;
                    QString close = shape.close;
                    open.replace(u'|', "\r\n" + indent + "\t");
                    close.replace(u'|', "\r\n" + indent);
                    return indent + open + statement + close + "\r\n";
                };
                // own: the unit's own statements as the file has them, or as the edit writes them.
                auto text = [&](const QString& power, const QString& mass, const QString& rear, const QString& front,
                                const QString& name) {
                    return H + "\r\nWagon ( x\r\n" + held("Mass ( 9t )") + "\tMass ( " + mass + " )\r\n" +
                           held("Coupling ( Type ( Decoy ) )") + "\tCoupling (\r\n" + held("Type ( Decoy )", "\t\t") +
                           "\t\tType ( " + rear + " )\r\n\t)\r\n" + "\tCoupling (\r\n\t\tType ( " + front +
                           " )\r\n\t)\r\n" + (engine ? ")\r\nEngine ( x\r\n" : "") + held("MaxPower ( 9kW )") +
                           "\tMaxPower ( " + power + " )\r\n" + held("Name ( \"Decoy\" )") + "\tName ( \"" + name +
                           "\" )\r\n" + fault.lastLine + "\r\n)\r\n" + fault.end;
                };
                const QString in = text("1kW", "1t", "Automatic", "Automatic", "Own");
                EXPECT_EQ(unitNameStatement(in).name, QStringLiteral("Own"));
                const UnitEdits typed = edits(engine ? QStringLiteral("1500") : QStringLiteral("92,5"));
                const UnitTextRewrite out = rewriteUnitText(unitTextLines(in).value(), kind, typed);
                EXPECT_EQ(out.text.toStdString(),
                          text(engine ? "1500kW" : "1kW", engine ? "1t" : "92.5t", "Chain", "Bar", "New").toStdString());
                EXPECT_TRUE(out.messages.isEmpty()) << qPrintable(out.messages.join(u'|'));
                // In the order the file holds them: a wagon's Mass stands before its couplers.
                const QList<ChangePoint> made = engine
                    ? QList<ChangePoint>{ChangePoint::FirstCoupling, ChangePoint::SecondCoupling, ChangePoint::Value,
                                         ChangePoint::Name}
                    : QList<ChangePoint>{ChangePoint::Value, ChangePoint::FirstCoupling, ChangePoint::SecondCoupling,
                                         ChangePoint::Name};
                EXPECT_EQ(out.made, made);
            }
        }
    }

    // Written the same way as the unit's own, it still stays.
    const QString twins = H + QStringLiteral("\r\nWagon ( x\r\n\tExtra ( Name ( \"Own\" ) )\r\n\tName ( \"Own\" )\r\n)\r\n");
    QString renamed = twins;
    renamed.replace(QStringLiteral("\tName ( \"Own\" )"), QStringLiteral("\tName ( \"New\" )"));
    EXPECT_EQ(rewriteUnitText(unitTextLines(twins).value(), UnitKind::Wagon, edits()).text, renamed);

    // The only Name statement another statement holds: the unit has none to show, and
    // none is changed or added beside it.
    const QString decoyOnly = H + QStringLiteral("\r\nWagon ( x\r\n\tExtra (\r\n\t\tName ( \"Decoy\" )\r\n\t)\r\n)\r\n");
    EXPECT_EQ(unitNameStatement(decoyOnly).begin, -1);
    const UnitTextRewrite out = rewriteUnitText(unitTextLines(decoyOnly).value(), UnitKind::Wagon, edits());
    EXPECT_EQ(out.text, decoyOnly);
    EXPECT_EQ(out.skipped, QList<ChangePoint>{ChangePoint::Name});
    EXPECT_EQ(out.messages, QStringList{nameNotChangedText()});
}

// Every name the box may hold, typed alone or beside what the file held: it is refused,
// or the file reads back with it as its name and its statements whole.
TEST(UnitParameterLinePass, EveryNameIsRefusedOrReadsBackAsItself)
{
    const QStringList pieces = {"", "a", " ", "\t", "(", ")", "\"", "\\", "\\\\", "\\\"", "\u00e4\u0141", "\r", "\n", "#"};
    const QString held = QStringLiteral(R"(Big \"Boy\" C:\\x)");
    const QString in = H + QStringLiteral("\r\nWagon ( x\r\n\tName ( \"") + held + QStringLiteral("\" )\r\n)\r\n");
    int written = 0;
    int refused = 0;
    for (const QString& first : pieces) {
        for (const QString& second : pieces) {
            const QString typed = first + second;
            // Typed alone, before, inside and after the file's name.
            for (const QString& name : {typed, typed + held, held.left(5) + typed + held.mid(5), held + typed}) {
                SCOPED_TRACE(name.toStdString());
                UnitEdits e = edits();
                e.name = name;
                e.nameFromFile = originAfterEdit(held, QList<bool>(held.size(), true), name);
                if (editsRefusal(UnitKind::Wagon, e)) {
                    ++refused;
                    continue;
                }
                ++written;
                const UnitTextRewrite out = rewriteUnitText(unitTextLines(in).value(), UnitKind::Wagon, e);
                const UnitNameStatement back = unitNameStatement(out.text);
                ASSERT_TRUE(back.replaceable);
                EXPECT_EQ(back.name, name);
                EXPECT_TRUE(MstsStatements::read(out.text).isWhole());
            }
        }
    }
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
}

// No text typed or pasted into a box may open a quote or a bracket in the file: such
// boxes are refused, and the file stays byte for byte.
TEST(UnitParameterLinePass, TextsThatWouldOpenAQuoteOrABracketAreRefused)
{
    struct Case {
        UnitKind kind;
        UnitEdits edits;
        std::optional<QString> refusal;
    };
    const UnitEdits fine = edits();
    auto with = [&fine](auto change) {
        UnitEdits e = fine;
        change(e);
        return e;
    };
    const QList<Case> cases = {
        {UnitKind::Engine, fine, std::nullopt},
        {UnitKind::Engine, with([](UnitEdits& e) { e.name = QStringLiteral("12 in gun car (K\u00e4se)"); }), std::nullopt},
        {UnitKind::Engine, with([](UnitEdits& e) { e.value = QStringLiteral("1/2"); }), std::nullopt},
        {UnitKind::Wagon, with([](UnitEdits& e) { e.value = QStringLiteral("1000) \""); }), std::nullopt},
        {UnitKind::Engine, with([](UnitEdits& e) { e.name = QStringLiteral("12\" gun car"); }), typedRefused("double quote", 3)},
        {UnitKind::Wagon, with([](UnitEdits& e) { e.name = QStringLiteral("ends in \\"); }), typedRefused("backslash", 9)},
        {UnitKind::Wagon, with([](UnitEdits& e) { e.name = QStringLiteral("two\nlines"); }), typedRefused("line break", 4)},
        {UnitKind::Engine, with([](UnitEdits& e) { e.value = QStringLiteral("1000)"); }), powerRefusedText()},
        {UnitKind::Engine, with([](UnitEdits& e) { e.value = QStringLiteral("(1"); }), powerRefusedText()},
        {UnitKind::Engine, with([](UnitEdits& e) { e.value = QStringLiteral("1\""); }), powerRefusedText()},
        {UnitKind::Engine, with([](UnitEdits& e) { e.frontBox = QStringLiteral("Bar)"); }), couplingRefusedText()},
        {UnitKind::Wagon, with([](UnitEdits& e) { e.rearBox = QStringLiteral("\"Chain"); }), couplingRefusedText()},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.eng"));
    const QByteArray original = encodeMstsUnicode(
        H + QStringLiteral("\r\nWagon ( x\r\n\tCoupling (\r\n\t\tType ( Bar )\r\n\t)\r\n\tMass ( 1t )\r\n)\r\n"
                           "Engine ( x\r\n\tMaxPower ( 1kW )\r\n\tName ( \"Old\" )\r\n)\r\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits.name.toStdString() + " | " + c.edits.value.toStdString() + " | " +
                     c.edits.frontBox.toStdString() + " | " + c.edits.rearBox.toStdString());
        EXPECT_EQ(editsRefusal(c.kind, c.edits), c.refusal);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        const UnitFileRewrite result = rewriteUnitFile(path, c.kind, c.edits);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        if (c.refusal) {
            EXPECT_FALSE(result.written);
            EXPECT_EQ(result.error, *c.refusal);
            EXPECT_EQ(after, original);
        } else {
            EXPECT_TRUE(result.written);
            const QString text = decodeMstsText(after).value().text;
            EXPECT_EQ(bracketsAndQuote(text), std::make_pair(0, false));
        }
    }
}

TEST(UnitParameterLinePass, InsertsANameLineWhenTheFileHasNone)
{
    // "renamed" in a description is no Name statement: the line is added instead.
    const QStringList in = {H, "Wagon ( x", "\tType ( Freight )", "\tDescription ( \"renamed\" )", ")"};
    const UnitTextRewrite out = rewriteUnitText(in, UnitKind::Wagon, edits());
    EXPECT_EQ(out.text, H + QStringLiteral("\r\nWagon ( x\r\n\tType ( Freight )\r\n\tDescription ( \"renamed\" )"
                                           "\r\n\tName ( \"New\" )\r\n)\r\n"));
    EXPECT_FALSE(out.displayName) << "the window has set it already";
    EXPECT_TRUE(out.messages.isEmpty());

    // With fewer than two closing parentheses there is no block to put it in.
    const UnitTextRewrite bare = rewriteUnitText({H, "Wagon ( x )"}, UnitKind::Wagon, edits());
    EXPECT_EQ(bare.text, H + QStringLiteral("\r\nWagon ( x )\r\n"));
    EXPECT_EQ(bare.messages, QStringList{"The name could not be changed!"});
}

TEST(UnitParameterLinePass, APendingFailureSkipsTheNameToo)
{
    const QStringList in = {H, "\tCoupling (", "\t\tType ( Automatic", "\t)", "\tName ( \"Old\" )", ")"};
    const UnitTextRewrite out = rewriteUnitText(in, UnitKind::Wagon, edits());
    EXPECT_EQ(outputLines(out.text), in);
    EXPECT_EQ(out.messages, QStringList{"The name could not be changed!"});
    EXPECT_EQ(out.skipped, QList<ChangePoint>{ChangePoint::Name});
    EXPECT_FALSE(out.displayName);
    EXPECT_EQ(out.rearCoupler, QStringLiteral("C"));
}

TEST(UnitParameterLinePass, ReadsLinesAsTheFileHoldsThem)
{
    // UTF-16 with its mark: the mark leaves the first line, CR LF, a lone LF and a lone
    // CR each end a line as MSTS reads them, characters beyond Latin-1 come back whole.
    const QString text = H + QStringLiteral("\r\nA\nB\rC\r\n\tName ( \"\u0141\u00f3d\u017a\" )\r\nlast");
    const QStringList lines = unitFileLines(encodeMstsUnicode(text)).value();
    EXPECT_EQ(lines, (QStringList{H, "A", "B", "C", QStringLiteral("\tName ( \"\u0141\u00f3d\u017a\" )"), "last"}));
    QList<UnitTextLine> ended = unitTextLines(text).value();
    const UnitTextRewrite out =
        rewriteUnitText(ended, UnitKind::Wagon, {QStringLiteral("\u0141\u00f3d\u017a 2"), "", "", "", ""});
    EXPECT_EQ(out.text, H + QStringLiteral("\r\nA\nB\rC\r\n\tName ( \"\u0141\u00f3d\u017a 2\" )\r\nlast"))
        << "every line end stays as it was";

    // 8-bit text keeps its whole first line: there is no mark to take off.
    EXPECT_EQ(unitFileLines(QByteArray("SIMISA\r\nx\r\n")), (QStringList{"SIMISA", "x"}));
    // Zero bytes without a mark are no 8-bit text: such a file is not read as lines.
    EXPECT_FALSE(unitFileLines(QByteArray("SIMISA\r\n\0\0", 10)));

    // A line too long to be read whole: nothing to rewrite, rather than a file cut short.
    QByteArray longLine = QByteArray(kMstsHeader) + "\r\n";
    longLine += QByteArray(MstsLineReader::kMaxLineLength + 1, 'x');
    EXPECT_FALSE(unitFileLines(longLine));
}

class UnitParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("unit"));
        ASSERT_TRUE(QDir().mkpath(folder));
        path = folder + QStringLiteral("/a.wag");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    QByteArray bytesOf(const QString& p) const
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
    const QByteArray original =
        encodeMstsUnicode(H + QStringLiteral("\r\nWagon ( a\r\n\tMass ( 1t )\r\n\tName ( \"Old\" )\r\n)\r\n"));
    ScopedScriptedQuestions questions;
};

TEST_F(UnitParameterFileTest, WritesTheNewTextAsMstsUnicode)
{
    const UnitFileRewrite result = writeToUnitFile(path, UnitKind::Wagon, edits(QStringLiteral("2")));
    EXPECT_TRUE(result.written) << result.error.toStdString();
    EXPECT_EQ(bytesOf(path), encodeMstsUnicode(H + QStringLiteral("\r\nWagon ( a\r\n\tMass ( 2t )\r\n"
                                                                  "\tName ( \"New\" )\r\n)\r\n")));
    EXPECT_TRUE(questions.script.asked.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"a.wag"}) << "no scratch or backup left beside it";
}

TEST_F(UnitParameterFileTest, AFailedWriteLeavesTheFileAndSaysSo)
{
    struct FailCase {
        const char* what;
        QString target;
    };
    const QString longLine = folder + QStringLiteral("/long.wag");
    {
        QFile f(longLine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(kMstsHeader) + "\r\n" + QByteArray(MstsLineReader::kMaxLineLength + 10, 'x') + "\r\n");
    }
    const QByteArray longBytes = bytesOf(longLine);
    const QList<FailCase> cases = {
        {"missing file", folder + QStringLiteral("/gone.wag")},
        {"a folder in the file's place", folder},
        {"a line too long to take whole", longLine},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        questions.script.asked.clear();
        const UnitFileRewrite result = writeToUnitFile(c.target, UnitKind::Wagon, edits());
        EXPECT_FALSE(result.written);
        ASSERT_EQ(questions.script.asked.size(), 1);
        EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Critical);
        EXPECT_TRUE(questions.script.asked[0].text.startsWith(QStringLiteral("The file:\n") +
                                                              QDir::toNativeSeparators(c.target) + '\n'));
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/gone.wag")));
    EXPECT_EQ(bytesOf(longLine), longBytes);

    VANTOREL_READ_ONLY_FOLDER(readOnly, folder);
    questions.script.asked.clear();
    const UnitFileRewrite result = writeToUnitFile(path, UnitKind::Wagon, edits());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(bytesOf(path), original);
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Critical);
}
