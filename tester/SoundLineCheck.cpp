/*
 * Checks the Sound line of an engine or wagon file. It extracts the quoted sound definition name
 * and looks for it in the unit's SOUND folder, then in the main sound folder. When a non-empty
 * copy is found, it passes the name to testSms for the wav check. Missing quotes are reported,
 * then repaired in the caller's line so the name can still be read between the parentheses. The
 * sound is logged and counted in every case.
 */
#include "tester/FileTester.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TesterFiles.h"
#include "tester/UnitLineRules.h"

#include <QDir>

using namespace LineText;
using namespace UnitLineRules;

namespace {

const QString kFoundOn = QStringLiteral("The error was found on this line: ");

} // namespace

void FileTester::testSoundLine(QString& line, const QString& file, bool engine)
{
    // Positions count from 1, and 0 means absent; the closing quote is searched only after the
    // opening one.
    qsizetype opening = instr(line, u'"');
    qsizetype closing = opening > 0 ? instr(line, u'"', opening + 1) : 0;
    if (opening == 0 || closing == 0) {
        reportFinding(QStringLiteral("[SYNTAX ERROR]"), ListType::Sounds, FindingLevel::Serious, &line, [&] {
            if (engine)
                return QStringList{QStringLiteral("The engine file ") + file + QStringLiteral(" in the folder ") + unitRef,
                                   QStringLiteral("has missing quotes in the line \"Sound\"."), kFoundOn + line};
            return QStringList{QStringLiteral("The wagon file ") + file + QStringLiteral(" located in the folder ") + unitRef,
                               QStringLiteral(" has missing quotes in the line \"Sound\"."), kFoundOn + line};
        });
        // This changes the caller's line: its quotes become blanks, and the bounds fall back to
        // the first "(" and the last ")", so a line like `Sound ( "x.sms )` still yields x.sms.
        line.replace(u'"', u' ');
        opening = instr(line, u'(');
        closing = instrRev(line, u')');
    }
    // The text between the bounds, trimmed and unquoted, is the name used for every lookup, for
    // testSms and for the log.
    const QString value = unquoteBothEnds(trimBlanks(between(line, opening, closing)));

    // The unit's own SOUND folder first; the main sound folder only when that file
    // cannot be read at all (an empty file there hides the main folder's copy).
    bool found = false;
    bool lastFailureWasFolder = false;
    const TesterFiles::Probe own = TesterFiles::probe(m_unitBase, QStringLiteral("SOUND\\") + value);
    // A file found in the unit's folder decides the result even when it is empty: zero length
    // counts as not found, and the main folder is then not tried.
    if (own.status == MstsPath::Lookup::Found) {
        found = own.length > 0;
    } else {
        // When the main lookup fails too, its status replaces the unit folder's, so only the last
        // failure decides whether a folder was missing.
        lastFailureWasFolder = own.status == MstsPath::Lookup::FolderMissing;
        const TesterFiles::Probe main = TesterFiles::probe(m_state.paths.soundPath, value);
        if (main.status == MstsPath::Lookup::Found)
            found = main.length > 0;
        else
            lastFailureWasFolder = main.status == MstsPath::Lookup::FolderMissing;
    }
    // Only engines tell a missing folder apart, and a missing sound is critical for them.
    if (!found && engine && lastFailureWasFolder) {
        // The path shown names where the value leads when the value carries folders of its own,
        // and the unit folder otherwise.
        reportFinding(QStringLiteral("[SOUND DEFINITION FILE]"), ListType::Sounds, FindingLevel::Critical, &line, [&] {
            return QStringList{QStringLiteral("The engine ") + file
                                   + QStringLiteral(" is missing its SOUND folder where the file ") + value,
                               QStringLiteral("should exist. The complete path is the following:"),
                               // A value with folders of its own leads elsewhere: name that place.
                               value.contains(u'\\') || value.contains(u'/')
                                   ? folderReferenceLeadsTo(unitFolder, QStringLiteral("SOUND\\") + value)
                                   : unitFolder,
                               kFoundOn + line};
        });
    } else if (!found) {
        // A missing sound is Critical for engines and Serious for wagons.
        const FindingLevel level = engine ? FindingLevel::Critical : FindingLevel::Serious;
        reportFinding(QStringLiteral("[SOUND DEFINITION FILE]"), ListType::Sounds, level, &line, [&] {
            const QString soundFolderText = QDir::toNativeSeparators(MstsPath::onDisk(m_state.paths.soundPath));
            return QStringList{QStringLiteral("The sound definition file ") + value
                                   + QStringLiteral(" specified by the file ") + file,
                               QStringLiteral(" is missing from the folder ") + shownFolder(unitFolder, QStringLiteral("SOUND")),
                               QStringLiteral("or from the main sound folder (") + soundFolderText + u')',
                               kFoundOn + line};
        });
    } else {
        // The unit folder, the sound name and the unit file take testSms's b1, b2 and b3 places;
        // testSms then reports under the sound name and the file.
        testSms(unitFolder, value, file);
    }
    logSound(value);
    countTestedFile();
}
