#include "tester/FileTester.h"

#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TestObserver.h"
#include "tester/TesterFiles.h"
#include "common/MstsLineReader.h"
#include "tester/UnitLineRules.h"

using namespace LineText;

void FileTester::testCab(const QString& b1, const QString& b2)
{
    const FolderPair unit = folderFor(b1);
    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    const MstsPath::Resolved cab = TesterFiles::resolve(unit.native, QStringLiteral("CABVIEW\\") + b2);
    if (!cab.found()) {
        reportFinding(QStringLiteral("[CAB DEFINITION FILE]"), ListType::CabViews, FindingLevel::Critical, nullptr, [&] {
            return QStringList{QStringLiteral("The cab definition file ") + b2 + QStringLiteral(" does not exist in the folder"),
                               shownFolder(b1, QStringLiteral("CABVIEW"))};
        });
        return;
    }
    // Found but not readable (no access, a folder of that name): nothing to test.
    if (!reader.open(cab.path))
        return;

    // The folder of the cab-view file, relative to CABVIEW, for textures kept beside a
    // cab-view file that lives in a sub-folder.
    const qsizetype lastSeparator = std::max(b2.lastIndexOf(u'\\'), b2.lastIndexOf(u'/'));
    const QString cabFolder = lastSeparator >= 0 ? b2.left(lastSeparator + 1) : QString();

    QString line; // one buffer for every line
    while (!reader.atEnd()) {
        reader.next(line);
        yield();
        if (!containsUpper(line, u"\tCABVIEWFILE") && !containsUpper(line, u"\t\t\tGRAPHIC"))
            continue;
        const qsizetype comment = instrUpper(line, u"COMMENT");
        // "Comment" within the first 9 characters skips the line.
        if (comment > 0 && comment + 6 <= 9)
            continue;
        if (comment > 0)
            line = left(line, comment - 2);

        qsizetype opening = instr(line, u'(');
        qsizetype closing = instrRev(line, u')');
        if (opening == 0 || closing == 0) {
            reportFinding(QStringLiteral("[SYNTAX ERROR]"), ListType::CabViews, FindingLevel::Serious, &line, [&] {
                return QStringList{
                    QStringLiteral("The cab definition file ") + b2 + QStringLiteral(" has missing parenthesis in the line "),
                    QStringLiteral("\"CabViewWindowFile\" or \"Graphic\"."),
                    QStringLiteral("The error was found on this line: ") + line,
                    QStringLiteral("HINT: Edit this file and search for a line like: Graphic ( youracefile.ace"),
                    QStringLiteral("and add the missing parenthesis so it will be like: Graphic ( youracefile.ace )"),
                    QStringLiteral("An incorrect ENTER character can also cause this error, in this case you"),
                    QStringLiteral("won't be able to really see it.")};
            });
            // Take what the cleaned line most likely names and test it as well.
            if (closing == 0) {
                opening = 11;
                closing = line.size();
            }
        }
        QString name = trimBlanks(UnitLineRules::between(line, opening, closing));
        name.replace(u'"', u' ');
        name = trimBlanks(name);
        if (name.isEmpty())
            continue;
        // The window textures come with MSTS itself.
        if (containsUpper(name, u"ACWNDLFT.ACE") || containsUpper(name, u"ACWNDFRN.ACE")
            || containsUpper(name, u"ACWNDRGT.ACE"))
            continue;
        bool found = TesterFiles::fileFound(unit.native, QStringLiteral("CABVIEW\\") + name);
        if (!found && !cabFolder.isEmpty())
            found = TesterFiles::fileFound(unit.native, QStringLiteral("CABVIEW\\") + cabFolder + name);
        if (!found) {
            reportFinding(QStringLiteral("[TEXTURE FILE MISSING] "), ListType::CabViews, FindingLevel::Minor, &line, [&] {
                return QStringList{QStringLiteral("The texture file ") + name,
                                   QStringLiteral(" specified by the file ") + b2 + QStringLiteral(" does not exist in the folder "),
                                   // A name that climbs out of CABVIEW is missing where it leads.
                                   name.contains(QStringLiteral(".."))
                                       ? folderReferenceLeadsTo(b1, QStringLiteral("CABVIEW\\") + name)
                                       : shownFolder(b1, QStringLiteral("CABVIEW")),
                                   QStringLiteral("The error was found on this line: ") + line};
            });
        }
        logShape(name);
        countTestedFile();
    }
    reader.close();
}
