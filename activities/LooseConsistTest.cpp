#include "activities/LooseConsistTest.h"

#include "activities/LooseText.h"
#include "activities/RouteText.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"


namespace LooseConsistTest {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Whether a line is a unit line of one kind: it holds that kind's keyword, in any letter
// case, as MSTS reads one (a "(" after it, blanks, tabs or nothing between), or its word
// outside every unit's reference, which is reported as a broken line. Inside the
// brackets of a reference, from its keyword's "(" to the ")" that closes it outside
// double quotes, the word is part of a name or a folder ("EngineData Pack",
// ENGINEDATA_PACK). One pass over the line, however many words it holds.
bool isUnitLine(QStringView line, bool engine)
{
    const QStringView words[2] = {u"WAGONDATA", u"ENGINEDATA"};
    const int own = engine ? 1 : 0;
    qsizetype next[2] = {indexOfUpper(line, words[0]), indexOfUpper(line, words[1])};
    bool inReference = false;
    bool quoted = false;
    qsizetype at = 0; // the reference's state holds up to here
    for (;;) {
        const int kind = next[0] < 0 ? 1 : next[1] < 0 ? 0 : next[0] < next[1] ? 0 : 1;
        const qsizetype word = next[kind];
        if (word < 0)
            return false;
        for (; at < word && inReference; ++at) {
            if (line[at] == u'"')
                quoted = !quoted;
            else if (line[at] == u')' && !quoted)
                inReference = false;
        }
        const qsizetype wordEnd = word + words[kind].size();
        const qsizetype open = LooseText::keywordBracket(line, wordEnd);
        if (kind == own && (open >= 0 || !inReference))
            return true;
        if (open >= 0 && !inReference) {
            inReference = true;
            quoted = false;
        }
        at = open >= 0 ? open + 1 : wordEnd;
        next[kind] = indexOfUpper(line, words[kind], wordEnd);
    }
}

qint64 unitFileLength(RouteText::InstalledFiles& installed, const Reference& ref, const QString& extension)
{
    return installed.length(ref.folder + u'\\' + ref.name + extension);
}

} // namespace

Reference splitReference(const QString& text)
{
    // A tab parts and ends the values as a blank does; inside quotes it is the value's own.
    const QString s = trimBlanksAndTabs(text);
    Reference ref;
    if (s.startsWith(u'"')) {
        ref.nameQuoted = true;
        const qsizetype close = s.indexOf(u'"', 1);
        if (close < 0) {
            ref.name = s.mid(1);
            ref.folder = s;
            return ref;
        }
        ref.name = s.mid(1, close - 1);
        const qsizetype further = s.indexOf(u'"', close + 2);
        if (further >= 0) {
            ref.folderQuoted = true;
            ref.folder = RouteText::trimSpaces(s.mid(further + 1, qMax<qsizetype>(0, s.size() - 1 - (further + 1))));
        } else {
            qsizetype pair = s.indexOf(u'"');
            while (pair >= 0 && !(pair + 1 < s.size() && isBlankOrTab(s[pair + 1])))
                pair = s.indexOf(u'"', pair + 1);
            ref.folder = pair < 0 ? s : trimBlanksAndTabs(s.mid(pair + 1));
        }
        return ref;
    }
    const qsizetype blank = indexOfBlankOrTab(s);
    if (blank < 0) {
        ref.folder = s;
        return ref;
    }
    ref.name = s.left(blank);
    ref.folder = trimBlanksAndTabs(s.mid(blank + 1));
    if (ref.folder.startsWith(u'"')) {
        ref.folderQuoted = true;
        ref.folder = ref.folder.mid(1, qMax<qsizetype>(0, ref.folder.size() - 2));
    }
    return ref;
}

QString syntaxEntry(const QString& activityFile, bool engine)
{
    return QStringLiteral("[SYNTAX ERROR]") + kCrLf + QStringLiteral("The activity file ") + activityFile + kCrLf
           + (engine ? QStringLiteral(" has missing parenthesis in the line \"EngineData\".")
                     : QStringLiteral(" has missing parenthesis in the line \"WagonData\"."))
           + kCrLf;
}

QString missingEntry(const QString& activityFile, bool engine, const QString& name, const QString& folder,
                     const QString& trainsetText)
{
    return (engine ? QStringLiteral("[ENGINE FILE MISSING]") : QStringLiteral("[WAGON FILE MISSING]")) + kCrLf
           + (engine ? QStringLiteral("The engine file ") : QStringLiteral("The wagon file ")) + name
           + (engine ? QStringLiteral(".ENG") : QStringLiteral(".WAG")) + QStringLiteral(" does not exist in the folder")
           + kCrLf + trainsetText + u'/' + folder + kCrLf + QStringLiteral("(ACTIVITY ") + activityFile + u')';
}

QStringList reportsDeletedAtStart()
{
    return {QStringLiteral("ActMissing.txt"), QStringLiteral("ActSyntax.txt"), QStringLiteral("ActErrList.txt")};
}

Result testActivities(const QStringList& activityFiles, const Run& run, const Writer& write)
{
    Result result;
    // A path the user reads: native, as stored.
    const QString trainsetText = run.trainsetPath;
    auto entry = [&](const QString& msg, int type) {
        result.foundProblem = true;
        if (write)
            write(msg, type);
    };
    RouteText::InstalledFiles installed(run.mstsPath, run.trainsetPath);
    const QString wagExtension = QStringLiteral(".WAG");
    const QString engExtension = QStringLiteral(".ENG");
    for (const QString& file : activityFiles) {
        const bool read = RouteText::forEachLine(RouteText::findFile(run.activitiesFolder, file), [&](const QString& line) {
            // The keywords in any letter case, as on the upper-cased line; both end in
            // "DATA", which most lines lack. The quick search finds everything the full
            // one would (and a little more), so it only spares the full one.
            if (!containsUpper(line, u"DATA") || !line.contains(QLatin1String("DATA"), Qt::CaseInsensitive))
                return true;
            if (isUnitLine(line, false)) {
                const qsizetype open = line.indexOf(u'(');
                const qsizetype close = open < 0 ? -1 : line.indexOf(u')', open);
                if (close < 0) {
                    entry(syntaxEntry(file, false), 2);
                    return true; // no engine check on this line
                }
                const Reference ref = splitReference(line.mid(open + 1, close - open - 1));
                if (unitFileLength(installed, ref, wagExtension) <= 0)
                    entry(missingEntry(file, false, ref.name, ref.folder, trainsetText), 1);
            }
            if (isUnitLine(line, true)) {
                const qsizetype open = line.indexOf(u'(');
                const qsizetype close = line.lastIndexOf(u')');
                // A last ")" before the first "(" is as good as none.
                if (open < 0 || close < open) {
                    entry(syntaxEntry(file, true), 2);
                    return true;
                }
                Reference ref = splitReference(line.mid(open + 1, close - open - 1));
                if (run.allActivities && !(ref.nameQuoted && !ref.folderQuoted))
                    ref.folder = ref.folder.toUpper();
                if (unitFileLength(installed, ref, engExtension) <= 0)
                    entry(missingEntry(file, true, ref.name, ref.folder, trainsetText), 1);
            }
            return true;
        });
        if (!read) {
            result.activityUnreadable = true;
            result.unreadableFile = file;
            return result;
        }
    }
    return result;
}

} // namespace LooseConsistTest
