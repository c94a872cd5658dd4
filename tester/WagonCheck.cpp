/*
 * Checks one wagon file line by line: the unit's file is read through an MstsLineReader, comment
 * and Name lines are skipped, and the Wagon, WagonShape, FreightAnim, Sound and Mass lines are
 * checked for their syntax and for the files they name. Each problem goes to reportFinding with a
 * list type and a level, and its text comes from a callback. testThisWagon picks an entry of the
 * wagon table, and testWagon works on a copy of it, because the checker yields to the event loop
 * after each line. The checks are not exclusive, so one line may meet several. Shape lines are
 * also logged and counted, and the tested-files caption is shown at the end unless the file is
 * missing.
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

const QString kSyntaxTag = QStringLiteral("[SYNTAX ERROR]");
const QString kEnterHint1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnterHint2 = QStringLiteral("won't be able to really see it.");
const QString kFoundOn = QStringLiteral("The error was found on this line: ");

} // namespace

void FileTester::testThisWagon(int idx)
{
    testWagon(m_state.wagonTable.at(idx));
}

void FileTester::testWagon(const UnitRecord& entry)
{
    // A copy: the table may change while the checker yields.
    const UnitRecord unit = entry;
    const HoldReports hold(*this);
    // The upper-case name is used in every message and in the name comparison of check A.
    const QString file = unit.fileName.toUpper();
    // The unit is begun before its path is shown and its file opened.
    beginUnit(unit.folderPath, unit.folderName, unit.fileName);
    m_observer->showCurrentFile(QDir::toNativeSeparators(unit.folderName + u'/' + file));

    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    // The file is looked up under m_unitBase, which beginUnit has just set up for this unit.
    const MstsPath::Resolved wagonPath = TesterFiles::resolve(m_unitBase, file);
    // A file that cannot be found and one that cannot be opened give the same Critical finding,
    // and the check ends there without updating the tested-files caption.
    if (!wagonPath.found() || !reader.open(wagonPath.path)) {
        reportFinding(QStringLiteral("[WAGON FILE MISSING]"), ListType::Missing, FindingLevel::Critical, nullptr, [&] {
            return QStringList{QStringLiteral("The wagon file with the name ") + file
                                   + QStringLiteral(" is missing from the folder ") + unitRef,
                               QString()};
        });
        return;
    }

    // Holds the current line; its address goes to reportFinding so the finding can refer to it.
    QString line;

    // Rebuilt for each line before holds is used: holds captures letters and line by reference, so
    // it always tests the current line, and mayHold is a quick test that can rule a keyword out
    // before the fuller search.
    LetterSet letters{QStringView()};
    // A blank after a keyword stands for blanks or tabs, as MSTS reads them.
    const auto holds = [&](QStringView keyword) { return letters.mayHold(keyword) && containsKeywordUpper(line, keyword); };
    while (!reader.atEnd()) {
        // The checker yields once after reading a line and once more after all the checks on it.
        reader.next(line);
        yield();
        letters = LetterSet(line);
        // The letter set goes to the comment rules as well, and a line they skip meets no check at
        // all.
        if (applyCommentRules(line, letters) == CommentResult::Skip)
            continue;
        // Name lines are free text; none of the checks below applies to them.
        if (holds(u"NAME "))
            continue;

        // Check A, the Wagon line.
        if (holds(u"WAGON ") && !holds(u"WAGONSHAPE ")) {
            // The value runs from just after the first '(' to the end of the line. Tabs become
            // blanks before trimming, so a tab counts as a space in the test below.
            QString value = midToEnd(line, instr(line, u'(') + 1);
            value.replace(u'\t', u' ');
            value = trimBlanks(value);
            // Only an unquoted value is refused for holding a blank: "My Car" in quotes passes,
            // while My Car without quotes gives a Serious finding.
            if (!value.startsWith(u'"') && value.contains(u' ')) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{QStringLiteral("The wagon file with the name ") + file
                                           + QStringLiteral(" in the folder ") + unitRef,
                                       QStringLiteral("contains a name with a space and no quotes in the line \"Wagon\"."),
                                       kFoundOn + line};
                });
            }
            QString name = value;
            name.replace(u'"', u' ');
            name = trimBlanks(name);
            // Both sides are in upper case, so only the letters count: a file boxcar.wag whose
            // name is BoxCar gives BOXCAR.WAG on both sides and no finding, while a name Box Car
            // gives BOX CAR.WAG and a Minor one.
            if (file != upper(name) + QStringLiteral(".WAG")) {
                reportFinding(QStringLiteral("[NAME ERROR]"), ListType::Others, FindingLevel::Minor, &line, [&] {
                    return QStringList{
                        QStringLiteral("The wagon file ") + file + QStringLiteral(" in the folder ") + unitRef,
                        QStringLiteral("does not match with the name found on the line \"Wagon\"."),
                        QStringLiteral("Edit this file and make this line to be the same as its file name without the .wag extension."),
                        QStringLiteral("A difference in capitalization or a wrong linefeed character can also generate this error."),
                        kFoundOn + line};
                });
            }
        }

        // Check B, the WagonShape line.
        if (holds(u"WAGONSHAPE ")) {
            qsizetype opening = instr(line, u'(');
            qsizetype closing = lineFeedRule(line, instrRev(line, u')'));
            // Zero stands for a parenthesis that was not found, on either side.
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{
                        QStringLiteral("The wagon file with the name ") + file + QStringLiteral(" in the folder ") + unitRef,
                        QStringLiteral(" has missing parenthesis in the line \"WagonShape\"."),
                        kFoundOn + line,
                        QStringLiteral("HINT: Edit this file and search for a line like: WagonShape ( yourwagon.s"),
                        QStringLiteral("and add the missing parenthesis so it will be like: WagonShape ( yourwagon.s )"),
                        kEnterHint1,
                        kEnterHint2};
                });
                // With no closing parenthesis the value is taken from a fixed start to the end of
                // the line; when only the opening one is missing, both positions stay as they are.
                if (closing == 0) {
                    opening = 10;
                    closing = line.size();
                }
            }
            const QString value = unquoteBothEnds(trimBlanks(between(line, opening, closing)));
            const bool found = TesterFiles::fileFound(m_unitBase, value);
            // The shape is logged and counted whether it exists or not, and testShapeDef runs on
            // it even after a missing-file finding.
            logShape(value);
            countTestedFile();
            if (!found) {
                reportFinding(QStringLiteral("[Wagon SHAPE FILE]"), ListType::Shapes, FindingLevel::Critical, &line, [&] {
                    return QStringList{QStringLiteral("The shape file ") + value + QStringLiteral(" specified by the file ") + file,
                                       QStringLiteral("is missing from the folder ") + unitRef,
                                       kFoundOn + line};
                });
            }
            testShapeDef(unitFolder, file, value);
        }

        // Check C, the FreightAnim line.
        if (holds(u"FREIGHTANIM")) {
            qsizetype opening = instr(line, u'(');
            // This value ends at the last ".S" of the line rather than at a closing parenthesis.
            qsizetype closing = instrRevUpper(line, u".S");
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{
                        QStringLiteral("The wagon file with the name ") + file + QStringLiteral(" in the folder ") + unitRef,
                        QStringLiteral("has missing parenthesis in the line \"FreightAnim\"."),
                        kFoundOn + line,
                        QStringLiteral("HINT: Edit this file and search for a line like: FreightAnim ( yourshapefile.s"),
                        QStringLiteral("and add the missing parenthesis so it will be like: FreightAnim ( yourshapefile.s )"),
                        kEnterHint1,
                        kEnterHint2};
                });
                if (closing == 0) {
                    opening = 10;
                    closing = line.size();
                }
            }
            // The positions are passed on, and testFreightAnimShape takes the value out of the
            // line itself.
            testFreightAnimShape(line, opening, closing, file);
        }

        // Check D, the Sound line.
        if (testSoundFiles && holds(u"SOUND "))
            testSoundLine(line, file, false);

        // Check E, the Mass line.
        if (holds(u"MASS")) {
            qsizetype opening = instr(line, u'(');
            qsizetype closing = lineFeedRule(line, instrRev(line, u')'));
            if (opening == 0 || closing == 0) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, &line, [&] {
                    return QStringList{QStringLiteral("The wagon file with the name ") + file,
                                       QStringLiteral(" in the folder "),
                                       unitFolder,
                                       QStringLiteral(" has missing parenthesis in the line \"Mass\"."),
                                       kFoundOn + line,
                                       QStringLiteral("HINT: Edit this file and search for a line like: Mass ( \"75.5t\""),
                                       QStringLiteral("and add the missing parenthesis so it will be like: Mass ( \"75.5t\" )"),
                                       kEnterHint1,
                                       kEnterHint2};
                });
                if (closing == 0) {
                    opening = 10;
                    closing = line.size();
                }
            }
            const QString value = trimBlanks(between(line, opening, closing));
            // A quote at only one end is Critical, while a missing parenthesis on the same line is
            // only Serious.
            if (quoteAtOneEndOnly(value)) {
                reportFinding(kSyntaxTag, ListType::Syntax, FindingLevel::Critical, &line, [&] {
                    return QStringList{QStringLiteral("The \"Mass\" line specified by the file ") + file,
                                       QStringLiteral(" in the folder ") + unitFolder + QStringLiteral(" has the wrong syntax!"),
                                       kFoundOn + line};
                });
            }
        }
        yield();
    }
    reader.close();
    // Shown once the whole file has been read and closed.
    m_observer->showTestedFiles(testedFilesCaption());
}
