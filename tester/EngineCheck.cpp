/*
 * Checks one engine file line by line up to its Description line, and reports each problem through
 * FileTester::reportFinding. It covers the Wagon and Engine lines, which must carry the file's own
 * name, and the shape, freight-animation, sound and cab view files the file names. It also checks
 * that the Mass and Name lines have balanced parentheses and quotes. beginUnit must run first,
 * because the messages and the file lookups use the unit folder it sets up. Found files are logged
 * and counted, and the reader's pause and the per-line yield give the window its turns during long
 * files.
 */
#include "tester/FileTester.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TestObserver.h"
#include "tester/TesterFiles.h"
#include "common/MstsLineReader.h"
#include "tester/UnitLineRules.h"
#include <QDir>

using namespace LineText;
using namespace UnitLineRules;

namespace {

// These texts are shared by several findings in this file.
const QString kSyntaxTag = QStringLiteral("[SYNTAX ERROR]");
const QString kNameTag = QStringLiteral("[NAME ERROR]");
const QString kEnterHint1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnterHint2 = QStringLiteral("won't be able to really see it.");
const QString kFoundOn = QStringLiteral("The error was found on this line: ");

} // namespace

// idx must be a valid index into the engine table.
void FileTester::testThisEngine(int idx)
{
    testEngine(m_state.engineTable.at(idx));
}

void FileTester::testEngine(const UnitRecord& entry)
{
    // A copy: the table may change while the checker yields.
    const UnitRecord unit = entry;
    // While this hold is alive, findings of this unit can reuse open report files. Each yield
    // still closes them.
    const HoldReports hold(*this);
    // The upper-cased name is used for lookups and messages, while the name check below compares
    // against the name as the catalogue spells it.
    const QString file = unit.fileName.toUpper();
    // beginUnit yields and sets m_unitBase, unitFolder and unitRef, which every lookup and message
    // below relies on.
    beginUnit(unit.folderPath, unit.folderName, unit.fileName);
    m_observer->showCurrentFile(QDir::toNativeSeparators(unit.folderName + u'/' + file));

    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    // A file that cannot be found and a file that cannot be opened both give the same Critical
    // "missing" finding, and no other check runs for the unit.
    const MstsPath::Resolved enginePath = TesterFiles::resolve(m_unitBase, file);
    if (!enginePath.found() || !reader.open(enginePath.path)) {
        // nullptr: the finding quotes no line.
        reportFinding(QStringLiteral("[ENGINE FILE MISSING]"), ListType::Missing, FindingLevel::Critical, nullptr,
                      [&] {
                          return QStringList{QStringLiteral("The engine file with the name ") + file
                                                 + QStringLiteral(" is missing from the folder "),
                                             unitRef};
                      });
        return;
    }

    QString line;

    // Checks A and B: the Wagon and Engine lines must name the file.
    auto checkNameLine = [&](const QString& keyword, int blankFinding, int nameFinding) {
        // A position of 0 means the character was not found. When closing ends up 0 after
        // lineFeedRule, the value runs from just after "(" to the end of the line.
        qsizetype opening = instr(line, u'(');
        qsizetype closing = instr(line, u')');
        closing = lineFeedRule(line, closing);
        QString value;
        if (closing == 0)
            value = midToEnd(line, opening + 1);
        else
            value = trimBlanks(between(line, opening, closing));
        // Tabs become spaces before the blank test, so a tab inside a name counts as a blank.
        value.replace(u'\t', u' ');
        value = trimBlanks(value);
        // Wagon ( GP38 BNSF ) gives the value GP38 BNSF, which has a blank and no leading quote,
        // so a finding is reported. Wagon ( "GP38 BNSF" ) passes.
        if (value.contains(u' ') && !value.startsWith(u'"')) {
            // The value 2 picks the wording for the Wagon line, and any other value picks the
            // wording for the Engine line.
            if (blankFinding == 2) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{
                        QStringLiteral("The engine file with the name ") + file + QStringLiteral(" in the folder "),
                        unitRef,
                        QStringLiteral("contains a name with a space and no quotes in the line \"Wagon\"."),
                        kFoundOn + line,
                        QStringLiteral("HINT: Edit this file and search for a line like: Wagon ( GP38 BNSF ) and change it"),
                        QStringLiteral("to: Wagon ( \"GP38 BNSF\" )")};
                });
            } else {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{
                        QStringLiteral("The engine file with the name ") + file,
                        QStringLiteral(" in the folder ") + unitFolder,
                        QStringLiteral(" contains a name with a space and no quotes in the line \"Engine\"."),
                        kFoundOn + line,
                        QStringLiteral("HINT: Edit this file and search for a line like: Engine ( GP38 BNSF ) and change it"),
                        QStringLiteral("to: Engine ( \"GP38 BNSF\" )")};
                });
            }
        }
        // Quotes become blanks and are trimmed away, so "GP38" compares as GP38. The comparison is
        // exact, letter case included.
        QString name = value;
        name.replace(u'"', u' ');
        name = trimBlanks(name);
        QString baseName = unit.fileName;
        // Only a lower-case ".eng" is removed. For GP38.eng the base name is GP38, so Engine (
        // GP38 ) matches and Engine ( gp38 ) gives a Minor finding in the Others list.
        baseName.replace(QStringLiteral(".eng"), QStringLiteral(" "), Qt::CaseSensitive);
        baseName = trimBlanks(baseName);
        if (name != baseName) {
            Q_UNUSED(nameFinding);
            reportFinding(kNameTag, ListType::Others, FindingLevel::Minor, &line, [&] {
                return QStringList{
                    QStringLiteral("The engine file ") + unit.fileName + QStringLiteral(" in the folder "),
                    unitFolder,
                    QStringLiteral("does not match with the name found on the line \"") + keyword + QStringLiteral("\"."),
                    QStringLiteral("Edit this file and make this line the same as its file name without the .eng extension."),
                    QStringLiteral("A difference in capitalization or a wrong linefeed character can also generate this error."),
                    kFoundOn + line};
            });
        }
    };

    // The positions of checks C, F, G and H: first "(", last ")", line-feed rule.
    auto outerPositions = [&](qsizetype& opening, qsizetype& closing) {
        // This takes the last ")", unlike checkNameLine, which takes the first one.
        opening = instr(line, u'(');
        closing = lineFeedRule(line, instrRev(line, u')'));
    };
    auto parenthesisHint = [&](const QString& keyword, const QString& example) {
        return QStringList{QStringLiteral("The engine file with the name ") + file,
                           QStringLiteral("in the folder "),
                           unitRef,
                           QStringLiteral("has missing parenthesis in the line \"") + keyword + QStringLiteral("\"."),
                           kFoundOn + line,
                           QStringLiteral("HINT: Edit this file and search for a line like: ") + keyword
                               + QStringLiteral(" ( ") + example,
                           QStringLiteral("and add the missing parenthesis so it will be like: ") + keyword
                               + QStringLiteral(" ( ") + example + QStringLiteral(" )"),
                           kEnterHint1,
                           kEnterHint2};
    };

    // For each line, mayHold is asked first, and containsKeywordUpper runs only when it answers
    // true.
    LetterSet letters{QStringView()};
    // A blank after a keyword stands for blanks or tabs, as MSTS reads them.
    const auto holds = [&](QStringView keyword) { return letters.mayHold(keyword) && containsKeywordUpper(line, keyword); };
    while (!reader.atEnd()) {
        reader.next(line);
        // The counted yield hands the window a turn only after enough calls; see
        // FileTester::yield.
        yield();
        // The letter set must be rebuilt from each new line before holds is used.
        letters = LetterSet(line);
        // applyCommentRules may change the line and its letter set, and a skipped line takes part
        // in no check below.
        if (applyCommentRules(line, letters) == CommentResult::Skip)
            continue;

        // Check A, the Wagon line.
        if (holds(u"WAGON") && !holds(u"WAGONSHAPE"))
            checkNameLine(QStringLiteral("Wagon"), 2, 3);
        // Check B, the Engine line.
        if (holds(u"ENGINE (") && !holds(u"BRAKE_ENGINE")
            && !holds(u"MONITORINGDEVICEAPPLIESSHUTSDOWNENGINE"))
            checkNameLine(QStringLiteral("Engine"), 4, 5);

        // Nothing after the Description block is looked at.
        if (holds(u"DESCRIPTION"))
            break;

        // Check C, the WagonShape line.
        if (holds(u"WAGONSHAPE")) {
            qsizetype opening, closing;
            outerPositions(opening, closing);
            // A missing parenthesis is reported. When the closing one is missing, the value is
            // taken from a fixed position to the end of the line.
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line,
                              [&] { return parenthesisHint(QStringLiteral("WagonShape"), QStringLiteral("GP38.s")); });
                if (closing == 0) {
                    opening = 10;
                    closing = line.size();
                }
            }
            // Blanks are trimmed first, then a quote at each end is removed.
            const QString value = unquoteBothEnds(trimBlanks(between(line, opening, closing)));
            // The shape is logged and counted as tested whether it was found or not.
            const bool found = TesterFiles::fileFound(m_unitBase, value);
            logShape(value);
            countTestedFile();
            if (!found) {
                reportFinding(QStringLiteral("[Engine SHAPE FILE]"), ListType::Shapes, FindingLevel::Critical, &line, [&] {
                    return QStringList{QStringLiteral("The shape file ") + value + QStringLiteral(" specified by the file ") + file,
                                       QStringLiteral("is missing from the folder "),
                                       unitFolder,
                                       kFoundOn + line};
                });
            }
            // The shape definition check runs even when the shape file was reported missing.
            testShapeDef(unitFolder, file, value);
        }

        // Check D, the FreightAnim line.
        if (holds(u"FREIGHTANIM")) {
            qsizetype opening = instr(line, u'(');
            // The end of this value is the last ".S" in the line (letter case ignored), not a
            // parenthesis.
            qsizetype closing = instrRevUpper(line, u".S");
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return parenthesisHint(QStringLiteral("FreightAnim"), QStringLiteral("yourshapefile.s"));
                });
                if (closing == 0) {
                    opening = 10;
                    closing = line.size();
                }
            }
            // The line is passed as a reference so that a finding can normalise its blanks before
            // quoting it.
            testFreightAnimShape(line, opening, closing, file);
        }

        // Check E, the Sound line.
        if (testSoundFiles && holds(u"SOUND "))
            testSoundLine(line, file, true);

        // Check F, the CabView line.
        if (m_state.paths.engineFilter != QLatin1String("AI") && testCabViews && holds(u"CABVIEW")) {
            // Reached only when the engine filter is not "AI" and cab views are being tested.
            qsizetype opening, closing;
            outerPositions(opening, closing);
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::CabViews, FindingLevel::Serious, &line, [&] {
                    return QStringList{
                        QStringLiteral("The engine file ") + file + QStringLiteral(" in the folder ") + unitRef,
                        QStringLiteral(" has missing parenthesis in the line \"CabView\"."),
                        kFoundOn + line,
                        QStringLiteral("HINT: Edit this file and search for a line like: CabView ( yourcabview.s"),
                        QStringLiteral("and add the missing parenthesis so it will be like: CabView ( yourcabview.s )"),
                        kEnterHint1,
                        kEnterHint2};
                });
                // Same fallback as for WagonShape, starting from a different fixed position.
                if (closing == 0) {
                    opening = 7;
                    closing = line.size();
                }
            }
            const QString value = unquoteBothEnds(trimBlanks(between(line, opening, closing)));
            // Cab view files are looked for in the CABVIEW subfolder of the unit's folder.
            const bool found = TesterFiles::fileFound(m_unitBase, QStringLiteral("CABVIEW\\") + value);
            logShape(value);
            countTestedFile();
            if (!found) {
                reportFinding(QStringLiteral("[CAB DEFINITION FILE]"), ListType::CabViews, FindingLevel::Critical, &line, [&] {
                    return QStringList{QStringLiteral("The cab definition file ") + value
                                           + QStringLiteral(" specified by the file ") + file,
                                       QStringLiteral(" is missing from the folder ") + shownFolder(unitFolder, QStringLiteral("CABVIEW")),
                                       kFoundOn,
                                       line};
                });
            } else {
                // Unlike the shape check, the cab file is examined only when it exists.
                testCab(unitFolder, value);
            }
        }

        // Checks G and H, the Mass and Name lines: balanced parentheses and quotes.
        auto checkValueLine = [&](const QString& keyword, const QString& example) {
            qsizetype opening, closing;
            outerPositions(opening, closing);
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line,
                              [&] { return parenthesisHint(keyword, example); });
                if (closing == 0) {
                    opening = 10;
                    closing = line.size();
                }
            }
            const QString value = trimBlanks(between(line, opening, closing));
            // A quote at one end only, such as "75.5t, is rated Critical, above the Serious rating
            // of a missing parenthesis.
            if (quoteAtOneEndOnly(value)) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Critical, &line, [&] {
                    return QStringList{QStringLiteral("The \"") + keyword + QStringLiteral("\" line specified by the file ") + file,
                                       QStringLiteral("in the folder ") + unitFolder + QStringLiteral(" has the wrong syntax!"),
                                       kFoundOn + line};
                });
            }
        };
        // The blank in "MASS (" stands for any blanks or tabs, so Mass( with no blank does not
        // match here.
        if (holds(u"MASS ("))
            checkValueLine(QStringLiteral("Mass"), QStringLiteral("\"75.5t\""));
        if (holds(u"NAME")) {
            checkValueLine(QStringLiteral("Name"), QStringLiteral("\"This loco name\""));
            // Name( with no blank gets this extra finding on top of the checks of checkValueLine.
            if (holds(u"NAME(")) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{QStringLiteral("The engine file with the name ") + file,
                                       QStringLiteral("in the folder "),
                                       unitRef,
                                       QStringLiteral("has a missing space in the line \"Name\"."),
                                       kFoundOn + line,
                                       QStringLiteral("HINT: Edit this file and search for a line like: Name( \"This loco name\""),
                                       QStringLiteral("and add the missing parenthesis so it will be like: Name ( \"This loco name\" )")};
                });
            }
        }
        // A line that reaches the end of the loop counts twice toward the yield threshold, while a
        // skipped line counts once.
        yield();
    }
    // The Description break also ends up here, so the reader is closed on both exits of the loop.
    reader.close();
    m_observer->showTestedFiles(testedFilesCaption());
}
