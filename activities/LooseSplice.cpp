#include "activities/LooseSplice.h"

#include "activities/LooseText.h"
#include "common/AnsiText.h"
#include "common/MstsText.h"

#include <QHash>

#include <algorithm>

namespace {

// A value that cannot change the shape of the activity: no quote, no line break and
// no bracket, so the references and loose consists read back are the ones written.
bool writable(const QString& value)
{
    return !value.isEmpty() && !value.contains(u'"') && !value.contains(u'\r') && !value.contains(u'\n') &&
           !value.contains(u'(') && !value.contains(u')');
}

QString referenceText(const QString& name, const QString& folder)
{
    return QLatin1Char(' ') + unitLineValue(name) + QLatin1Char(' ') + unitLineValue(folder) + QLatin1Char(' ');
}

} // namespace

QByteArray looseBlockFileBytes(QStringView blockText)
{
    return toAnsi(blockText) + QByteArrayLiteral("\r\n");
}

QString unitLineValue(const QString& value)
{
    if (value.contains(u' ') || value.contains(u'\t'))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString rewrittenUnitLine(QStringView line, bool engine, const QString& name, const QString& folder)
{
    const std::optional<LooseText::ReferenceSpan> span = LooseText::referenceSpan(line, engine);
    if (!span)
        return {};
    return line.left(span->from).toString() + referenceText(name, folder) + line.mid(span->to).toString();
}

LooseSpliceResult spliceLooseUnit(const QByteArray& activityBytes, const LooseUnitChange& change)
{
    return spliceLooseUnits(activityBytes, {change});
}

LooseSpliceResult spliceLooseUnits(const QByteArray& activityBytes, const QVector<LooseUnitChange>& changes)
{
    LooseSpliceResult result;
    auto refused = [&result](const QString& why) {
        result.error = why;
        return result;
    };
    for (const LooseUnitChange& change : changes) {
        if (!writable(change.newName) || !writable(change.newFolder))
            return refused(QStringLiteral("The new unit's name or folder cannot be written into an activity."));
    }
    const QString text = decodeUtf16Le(activityBytes);
    const QVector<LooseText::Block> blocks = LooseText::cutLooseConsists(text);
    // Each loose consist's references are read once, however many of its units change.
    QHash<int, QVector<LooseText::Reference>> referencesOf;
    QHash<qsizetype, int> taken; // edit start -> index in result.edits
    for (const LooseUnitChange& change : changes) {
        if (change.looseConsist < 1 || change.looseConsist > blocks.size() ||
            !blocks[change.looseConsist - 1].complete)
            return refused(QStringLiteral("The activity no longer holds this loose consist."));
        const LooseText::Block& block = blocks[change.looseConsist - 1];
        auto found = referencesOf.find(change.looseConsist);
        if (found == referencesOf.end())
            found = referencesOf.insert(change.looseConsist,
                                        LooseText::unitReferencesIn(QStringView(text).mid(block.start, block.length())));
        const QVector<LooseText::Reference>& references = *found;
        if (change.position < 1 || change.position > references.size())
            return refused(QStringLiteral("The loose consist has no unit at position %1.").arg(change.position));
        const LooseText::Reference& reference = references[change.position - 1];
        if (reference.engine != change.engine)
            return refused(QStringLiteral("The unit at position %1 is not %2.")
                               .arg(change.position)
                               .arg(change.engine ? QStringLiteral("an engine") : QStringLiteral("a wagon")));
        const qsizetype lineStart = block.start + reference.lineStart;
        const QStringView line = QStringView(text).mid(lineStart, reference.lineEnd - reference.lineStart);
        const QStringView keyword = change.engine ? QStringView(u"EngineData (") : QStringView(u"WagonData (");
        if (line.indexOf(keyword, line.indexOf(keyword) + 1) >= 0)
            return refused(QStringLiteral("The line of the unit at position %1 names more than one unit.")
                               .arg(change.position));
        const std::optional<LooseText::ReferenceSpan> span = LooseText::referenceSpan(line, change.engine);
        if (!span)
            return refused(QStringLiteral("The reference of the unit at position %1 is not closed on its line, so it "
                                          "cannot be changed safely.")
                               .arg(change.position));
        LooseReferenceEdit edit{lineStart + span->from, lineStart + span->to,
                                referenceText(change.newName, change.newFolder)};
        if (result.edits.isEmpty())
            result.newLine = line.left(span->from).toString() + edit.text + line.mid(span->to).toString();
        if (const auto same = taken.find(edit.from); same != taken.end()) {
            result.edits[*same] = edit; // the same unit asked twice: the last word counts
            continue;
        }
        taken.insert(edit.from, int(result.edits.size()));
        result.edits.append(edit);
    }
    std::sort(result.edits.begin(), result.edits.end(),
              [](const LooseReferenceEdit& a, const LooseReferenceEdit& b) { return a.from < b.from; });

    // The byte-order mark is the text's first character, so character i is bytes 2i, 2i+1.
    qsizetype grown = 0;
    for (const LooseReferenceEdit& edit : result.edits)
        grown += 2 * (edit.text.size() - (edit.to - edit.from));
    result.activityBytes.reserve(activityBytes.size() + qMax<qsizetype>(0, grown));
    qsizetype at = 0;
    for (const LooseReferenceEdit& edit : result.edits) {
        result.activityBytes.append(activityBytes.constData() + 2 * at, 2 * (edit.from - at));
        result.activityBytes.append(makeUnicode(edit.text));
        at = edit.to;
    }
    result.activityBytes.append(activityBytes.constData() + 2 * at, activityBytes.size() - 2 * at);
    result.ok = true;
    return result;
}

bool onlyReferencesChanged(const QByteArray& before, const QByteArray& after, const QVector<LooseReferenceEdit>& edits)
{
    // Bytes [at, at + size) of `after` equal `expected`.
    auto holds = [&after](qsizetype at, QByteArrayView expected) {
        return at + expected.size() <= after.size() &&
               QByteArrayView(after.constData() + at, expected.size()) == expected;
    };
    qsizetype inBefore = 0; // bytes
    qsizetype inAfter = 0;
    for (const LooseReferenceEdit& edit : edits) {
        const qsizetype from = 2 * edit.from;
        if (from < inBefore || 2 * edit.to > before.size())
            return false;
        if (!holds(inAfter, QByteArrayView(before.constData() + inBefore, from - inBefore)))
            return false;
        inAfter += from - inBefore;
        const QByteArray written = makeUnicode(edit.text);
        if (!holds(inAfter, written))
            return false;
        inAfter += written.size();
        inBefore = 2 * edit.to;
    }
    const qsizetype rest = before.size() - inBefore;
    return after.size() - inAfter == rest && holds(inAfter, QByteArrayView(before.constData() + inBefore, rest));
}
