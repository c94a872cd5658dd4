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

// The unit keywords' words in the bytes of an activity, lower case, each character
// followed by its zero high byte but the last: found at any byte offset, they are found
// whether the text is read from an even byte or, in a line whose bytes were swapped,
// from an odd one.
const QByteArray& keywordBytes(bool engine)
{
    static const QByteArray engineWord = makeUnicode(u"enginedata").chopped(1);
    static const QByteArray wagonWord = makeUnicode(u"wagondata").chopped(1);
    return engine ? engineWord : wagonWord;
}

// A keyword's word is a keyword only where blanks and a "(" follow it, as a reader of
// the activity takes it; inside a name or a folder ("WagonData Pack", ENGINEDATA_PACK)
// it is part of that name. After the word's last letter each of those characters is
// a zero byte and its own byte. Returns the end of the "(", or -1 when the word ending
// at `wordEnd` is no keyword.
qsizetype keywordEnd(QByteArrayView bytes, qsizetype wordEnd)
{
    qsizetype at = wordEnd;
    while (at + 1 < bytes.size() && bytes[at] == 0 && LooseText::isKeywordSpace(char16_t(uchar(bytes[at + 1]))))
        at += 2;
    if (at + 1 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == '(')
        return at + 2;
    return -1;
}

// Whether a unit keyword, in any letter case and read from either byte, has a byte
// within [from, to) of `bytes`: a reference that holds one would take another unit
// with it when it is rewritten.
bool keywordTouches(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    // A keyword before `from` reaches into it only through blanks or a "(".
    qsizetype back = from;
    while (back > 0 && (bytes[back - 1] == 0 || bytes[back - 1] == '(' ||
                        LooseText::isKeywordSpace(char16_t(uchar(bytes[back - 1])))))
        --back;
    for (const bool engine : {true, false}) {
        const QByteArray& word = keywordBytes(engine);
        const qsizetype start = qMax<qsizetype>(0, back - word.size());
        const qsizetype end = qMin(bytes.size(), to + word.size() - 1);
        if (end - start < word.size())
            continue;
        QByteArray window(bytes.data() + start, end - start);
        for (char& c : window) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        for (qsizetype i = window.indexOf(word); i >= 0; i = window.indexOf(word, i + 1)) {
            const qsizetype wordStart = start + i;
            // From an odd byte the word can only come from swapped or misplaced bytes,
            // never from a name as the activity reads it: there the word alone counts.
            const qsizetype keyword =
                wordStart % 2 ? wordStart + word.size() : keywordEnd(bytes, wordStart + word.size());
            if (keyword > from && wordStart < to)
                return true;
        }
    }
    return false;
}

// A unit an activity names: every "EngineData" or "WagonData", in any letter case,
// with the name after the next "(" on its line. Read as the activity is read, the
// keyword is followed by blanks and that "(", else it is a word of a name; read from
// the second byte, where no name of the activity shows, the word alone counts.
struct NamedUnit {
    bool engine = false;
    int looseConsist = 0; // n, 0 outside every loose consist
    qsizetype keyword = 0; // where its keyword starts
    qsizetype open = -1;   // its keyword's "(", as the activity is read
    QString name;
};

// A name is short: a line is read this far at most, so a text without line ends (the
// other byte reading of an ordinary activity) is not read again for every keyword.
constexpr qsizetype kLongestUnitLine = 4096;

QVector<NamedUnit> namedUnits(QStringView text, bool asTheActivityIsRead)
{
    QVector<NamedUnit> units;
    const QVector<LooseText::Block> blocks =
        asTheActivityIsRead ? LooseText::cutLooseConsists(text) : QVector<LooseText::Block>();
    qsizetype block = 0;
    for (qsizetype d = text.indexOf(u"data", 0, Qt::CaseInsensitive); d >= 0;
         d = text.indexOf(u"data", d + 4, Qt::CaseInsensitive)) {
        qsizetype start = -1;
        bool engine = false;
        if (d >= 6 && text.mid(d - 6, 6).compare(u"engine", Qt::CaseInsensitive) == 0) {
            start = d - 6;
            engine = true;
        } else if (d >= 5 && text.mid(d - 5, 5).compare(u"wagon", Qt::CaseInsensitive) == 0) {
            start = d - 5;
        }
        if (start < 0)
            continue;
        const qsizetype open = asTheActivityIsRead ? LooseText::keywordBracket(text, d + 4) : -1;
        if (asTheActivityIsRead && open < 0)
            continue; // a word of a name, not a keyword
        qsizetype end = d + 4;
        const qsizetype last = qMin(text.size(), start + kLongestUnitLine);
        while (end < last && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        NamedUnit unit;
        unit.engine = engine;
        unit.keyword = start;
        unit.open = open;
        unit.name = LooseText::unitReferenceName(text.mid(start, end - start));
        while (block < blocks.size() && (!blocks[block].complete || blocks[block].end <= start))
            ++block;
        if (block < blocks.size() && blocks[block].start <= start)
            unit.looseConsist = blocks[block].number;
        units.append(std::move(unit));
    }
    return units;
}

// The loose consists as the editor cuts them: how many, and which have a text.
QVector<bool> looseConsistShape(QStringView text)
{
    QVector<bool> shape;
    for (const LooseText::Block& block : LooseText::cutLooseConsists(text))
        shape.append(block.complete);
    return shape;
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
        // As the editor reads the line: blanks and tabs alike before the "(".
        const QStringView keyword = change.engine ? QStringView(u"EngineData (") : QStringView(u"WagonData (");
        if (indexOfKeyword(line, keyword, indexOfKeyword(line, keyword) + 1) >= 0)
            return refused(QStringLiteral("The line of the unit at position %1 names more than one unit.")
                               .arg(change.position));
        const std::optional<LooseText::ReferenceSpan> span = LooseText::referenceSpan(line, change.engine);
        if (!span)
            return refused(QStringLiteral("The reference of the unit at position %1 is not closed on its line, so it "
                                          "cannot be changed safely.")
                               .arg(change.position));
        LooseReferenceEdit edit{lineStart + span->from, lineStart + span->to,
                                referenceText(change.newName, change.newFolder), change.newName};
        if (keywordTouches(activityBytes, 2 * edit.from, 2 * edit.to))
            return refused(QStringLiteral("The reference of the unit at position %1 runs into the reference of another "
                                          "unit, so it cannot be changed safely.")
                               .arg(change.position));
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
    QVector<QPair<qsizetype, qsizetype>> written; // bytes of each new reference
    for (const LooseReferenceEdit& edit : result.edits) {
        result.activityBytes.append(activityBytes.constData() + 2 * at, 2 * (edit.from - at));
        const qsizetype from = result.activityBytes.size();
        result.activityBytes.append(makeUnicode(edit.text));
        written.append({from, result.activityBytes.size()});
        at = edit.to;
    }
    result.activityBytes.append(activityBytes.constData() + 2 * at, activityBytes.size() - 2 * at);
    // The new references must not make a keyword with the bytes around them, and the
    // activity must name every other unit as before.
    const bool keywordMade = std::any_of(written.cbegin(), written.cend(), [&result](const auto& bytes) {
        return keywordTouches(result.activityBytes, bytes.first, bytes.second);
    });
    if (keywordMade || !sameUnitsNamed(activityBytes, result.activityBytes, result.edits)) {
        result.activityBytes.clear();
        result.edits.clear();
        result.newLine.clear();
        return refused(QStringLiteral("The change would also change other units of the activity, so it is not made."));
    }
    result.ok = true;
    return result;
}

bool sameUnitsNamed(const QByteArray& before, const QByteArray& after, const QVector<LooseReferenceEdit>& edits)
{
    for (const bool fromSecondByte : {false, true}) {
        const qsizetype skip = fromSecondByte ? 1 : 0;
        const QString beforeText = decodeUtf16Le(QByteArrayView(before).sliced(qMin(skip, before.size())));
        const QString afterText = decodeUtf16Le(QByteArrayView(after).sliced(qMin(skip, after.size())));
        if (!fromSecondByte && looseConsistShape(beforeText) != looseConsistShape(afterText))
            return false;
        const QVector<NamedUnit> was = namedUnits(beforeText, !fromSecondByte);
        const QVector<NamedUnit> is = namedUnits(afterText, !fromSecondByte);
        if (was.size() != is.size())
            return false;
        auto edit = edits.cbegin(); // edits are in text order, as the units
        for (qsizetype i = 0; i < was.size(); ++i) {
            const QString* expected = &was[i].name;
            if (!fromSecondByte) {
                // A rewritten reference starts just after its keyword's "(", where the
                // editor reads the keyword: in its own case, blanks and tabs before the "(".
                const qsizetype open = was[i].open;
                while (edit != edits.cend() && edit->from - 1 < open)
                    ++edit;
                qsizetype length = 0;
                if (edit != edits.cend() && edit->from - 1 == open &&
                    indexOfKeyword(QStringView(beforeText).mid(was[i].keyword, open + 1 - was[i].keyword),
                                   was[i].engine ? QStringView(u"EngineData (") : QStringView(u"WagonData ("), 0,
                                   &length) == 0 &&
                    length == open + 1 - was[i].keyword)
                    expected = &edit->name;
            }
            if (is[i].engine != was[i].engine || is[i].looseConsist != was[i].looseConsist || is[i].name != *expected)
                return false;
        }
    }
    return true;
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
    return after.size() - inAfter == rest && holds(inAfter, QByteArrayView(before.constData() + inBefore, rest)) &&
           sameUnitsNamed(before, after, edits);
}
