/*
 * Checks one shape file through its definition file, whose name is the shape name with "d"
 * appended (for example "loco.s" gives "loco.sd"), looked up in the unit's folder. Only the first
 * line that contains SHAPE is examined, and the file it names must exist in that same folder. A
 * definition that cannot be resolved or opened is a critical Shapes finding and ends the check
 * without logging or counting anything. Otherwise the definition is logged and counted whether or
 * not its shape file was found.
 */
#include "tester/FileTester.h"

#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TestObserver.h"
#include "tester/TesterFiles.h"
#include "common/MstsLineReader.h"

using namespace LineText;

void FileTester::testShapeDef(const QString& filePath, const QString& fileName, const QString& b)
{
    const FolderPair unit = folderFor(filePath);
    const QString definitionName = b + u'd';
    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    const MstsPath::Resolved definition = TesterFiles::resolve(unit.native, definitionName);
    // A name that does not resolve and a file that fails to open both lead to the same finding.
    if (!definition.found() || !reader.open(definition.path)) {
        reportFinding(QStringLiteral("[SHAPE DEFINITION FILE MISSING]"), ListType::Shapes, FindingLevel::Critical, nullptr,
                      [&] {
                          return QStringList{QStringLiteral("The shape definition file ") + definitionName
                                                 + QStringLiteral(" belonging to the file ") + fileName,
                                             QStringLiteral("is missing from the folder "),
                                             filePath};
                      });
        return;
    }
    QString line; // one buffer for every line
    while (!reader.atEnd()) {
        reader.next(line);
        if (!containsUpper(line, u"SHAPE"))
            continue;
        // The shape name is everything after the first "(", with blanks trimmed from both ends.
        QString shape = trimBlanks(midToEnd(line, instr(line, u'(') + 1));
        // When the text starts with a quote, one character is dropped from each end; the size
        // check keeps a lone quote from giving a negative length.
        if (shape.startsWith(u'"') && shape.size() > 1)
            shape = shape.mid(1, shape.size() - 2);
        if (!TesterFiles::fileFound(unit.native, shape)) {
            reportFinding(QStringLiteral("[SHAPE FILE MISSING]"), ListType::Shapes, FindingLevel::Critical, &line, [&] {
                return QStringList{QStringLiteral("The shape definition file ") + definitionName
                                       + QStringLiteral(" located in the folder "),
                                   filePath,
                                   QStringLiteral("is pointing to a file named ") + shape
                                       + QStringLiteral(" that doesn't exist in the same folder."),
                                   QStringLiteral("The error was found on this line: ") + line};
            });
        }
        // The loop ends at the first SHAPE line, found or not, so any later SHAPE lines are never
        // checked.
        break;
    }
    logShape(definitionName);
    countTestedFile();
    reader.close();
}
