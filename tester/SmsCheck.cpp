/*
 * Checks a unit's sound definition file and the wav files it names. testSms opens the definition
 * from the unit's SOUND folder or, when that file or folder is absent, from the main sound folder.
 * It then reads each "FILE (" entry, takes the first quoted name and possibly a second one after
 * it, and passes each to lookUpSoundFile. lookUpSoundFile tries the unit's SOUND folder, or an
 * alias folder derived from b2, then the main sound folder by bare name, and finally, for first
 * names only, b2's own folder under SOUND. Missing quotes and missing files become Sounds
 * findings, and each entry with quotes is logged and counted.
 */
#include "tester/FileTester.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TestObserver.h"
#include "tester/TesterFiles.h"
#include "common/MstsLineReader.h"
#include <QDir>

using namespace LineText;

namespace {

// The beginning of a name up to and including its last "\" or "/"; "" when it has none.
QString folderPart(const QString& name)
{
    // The scan runs backwards, so the last separator of either kind wins; for example,
    // "..\x\a.sms" gives "..\x\".
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name.at(i) == u'\\' || name.at(i) == u'/')
            return name.left(i + 1);
    }
    return {};
}

// For example, "sub/a.wav" gives "a.wav", and "a.wav" has no folder part and stays whole.
QString afterLastSeparator(const QString& name)
{
    return name.mid(folderPart(name).size());
}

} // namespace

bool FileTester::lookUpSoundFile(const FolderPair& unit, const QString& b2, const QString& name, bool firstName)
{
    const QString own = QStringLiteral("SOUND\\");
    // An aliased sound set climbs out of the unit's folder; its doubled backslashes
    // stand for one separator.
    if (b2.contains(QStringLiteral("../")) || b2.contains(QStringLiteral("..\\"))) {
        // For example, a b2 of `..\\Other\\set.sms` gives the folder part `..\\Other\\`, which
        // becomes `../Other/`, so the name is looked for under "SOUND\../Other/".
        QString aliasFolder = folderPart(b2);
        aliasFolder.replace(QStringLiteral("\\\\"), QStringLiteral("/"));
        if (TesterFiles::fileFound(unit.native, own + aliasFolder + name))
            return true;
    } else if (TesterFiles::fileFound(unit.native, own + name)) {
        return true;
    }
    // The main sound folder is searched by bare file name, except when the name itself climbs with
    // "..".
    if (!name.contains(QStringLiteral("..")) && TesterFiles::fileFound(m_state.paths.soundPath, afterLastSeparator(name)))
        return true;
    // A last try, for first names only: b2's folder part under the unit's SOUND folder.
    if (firstName && TesterFiles::fileFound(unit.native, own + folderPart(b2) + name))
        return true;
    return false;
}

void FileTester::testSms(const QString& b1, const QString& b2, const QString& b3)
{
    const FolderPair unit = folderFor(b1);
    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    bool opened = false;
    // b2 may carry folders of its own; it is resolved under the unit's SOUND folder first.
    const MstsPath::Resolved own = TesterFiles::resolve(unit.native, QStringLiteral("SOUND\\") + b2);
    if (own.found()) {
        opened = reader.open(own.path);
    } else if (own.status == MstsPath::Lookup::FileMissing || own.status == MstsPath::Lookup::FolderMissing) {
        // Only a file or folder that is not there sends the look-up to the main sound
        // folder; a name that cannot be a file name is not retried.
        const MstsPath::Resolved main = TesterFiles::resolve(m_state.paths.soundPath, b2);
        // The main folder's copy counts only if it both resolves and opens.
        opened = main.found() && reader.open(main.path);
    }
    // A definition that cannot be opened anywhere is critical, and the check returns before any
    // wav name is logged or counted.
    if (!opened) {
        reportFinding(QStringLiteral("[MISSING SOUND DEFINITION FILE]"), ListType::Sounds, FindingLevel::Critical, nullptr,
                      [&] {
                          return QStringList{QStringLiteral("The sound definition file ") + b2
                                                 + QStringLiteral(" from the unit ") + b3,
                                             QStringLiteral("does not exist in the folder "),
                                             shownFolder(b1, QStringLiteral("SOUND")),
                                             QStringLiteral("or in the main SOUND folder (")
                                                 + QDir::toNativeSeparators(MstsPath::onDisk(m_state.paths.soundPath)) + u')'};
                      });
        return;
    }

    const QString folderOfB2 = folderPart(b2);
    QString line; // one buffer for every line
    while (!reader.atEnd()) {
        reader.next(line);
        yield();
        // A line with SKIP in its first ten characters is passed over whole, even if it also holds
        // a FILE entry.
        if (containsUpper(QStringView(line).left(10), u"SKIP"))
            continue;
        const qsizetype file = indexOfKeywordUpper(line, u"FILE (") + 1; // from 1, 0 when absent
        if (file == 0)
            continue;
        // When the keyword sits at position 1 or 2 the whole line is kept; otherwise tail starts
        // just before the keyword, so all quote positions below are relative to tail.
        const QString tail = file <= 2 ? line : midToEnd(line, file - 2);

        const qsizetype q1 = instr(tail, u'"');
        // The second quote is searched only after the first; both positions count from 1, and 0
        // means not found.
        const qsizetype q2 = q1 > 0 ? instr(tail, u'"', q1 + 1) : 0;
        // A missing quote reports a syntax error and skips the entry, so nothing from that line is
        // logged or counted.
        if (q1 == 0 || q2 == 0) {
            reportFinding(QStringLiteral("[SYNTAX ERROR]"), ListType::Sounds, FindingLevel::Serious, &line, [&] {
                return QStringList{QStringLiteral("The sound file ") + b2 + QStringLiteral(" belonging to the file ") + b3
                                       + QStringLiteral(" is missing the quotes enclosing a wav file in one of the lines."),
                                   QStringLiteral("The error was found on this line: ") + line};
            });
            continue;
        }
        // For example, for a tail of `File ( "horn.wav" -1 )`, q1 is 8 and q2 is 17, so mid(tail,
        // 9, 8) gives "horn.wav".
        const QString firstName = mid(tail, q1 + 1, q2 - q1 - 1);

        // The rest begins at the next entry: past the closing quote, the blank, the
        // two-digit number, the blank, the ")" and the blank after it.
        QString secondName;
        bool hasSecond = false;
        // When the line ends before that point, rest is empty and there is no second name.
        const QString rest = midToEnd(tail, q2 + 7);
        if (!rest.isEmpty()) {
            const qsizetype r1 = instr(rest, u'"');
            const qsizetype r2 = r1 > 0 ? instr(rest, u'"', r1 + 1) : 0;
            // A second name needs both of its quotes; an unmatched quote in rest is ignored
            // without a finding.
            if (r1 > 0 && r2 > 0) {
                secondName = mid(rest, r1 + 1, r2 - r1 - 1);
                hasSecond = true;
            }
        }

        auto missing = [&](const QString& name, bool first) {
            // The alias wording uses b2's folder when it has one; otherwise first and second names
            // get different texts.
            const QString aliasText = !folderOfB2.isEmpty() ? folderOfB2
                                      : first             ? QStringLiteral(" the aliased sound folder ")
                                                          : QStringLiteral(" (not specified)");
            reportFinding(QStringLiteral("[SOUND FILE MISSING]"), ListType::Sounds, FindingLevel::Serious, &line, [&] {
                return QStringList{QStringLiteral("The sound file ") + name + QStringLiteral(" specified by the file ") + b2
                                       + QStringLiteral(" does not exist in the folder "),
                                   shownFolder(b1, QStringLiteral("SOUND")),
                                   QStringLiteral("If this file is aliased it should exist in ") + aliasText
                                       + QStringLiteral(" ."),
                                   QStringLiteral("The error was found on this line: "),
                                   line};
            });
        };
        if (!lookUpSoundFile(unit, b2, firstName, true))
            missing(firstName, true);
        if (hasSecond && !lookUpSoundFile(unit, b2, secondName, false))
            missing(secondName, false);

        // Names are logged even when they were reported missing, and the entry is counted once,
        // not once per name.
        logSound(firstName);
        if (hasSecond)
            logSound(secondName);
        countTestedFile();
    }
    reader.close();
}
