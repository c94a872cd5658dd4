#include "activities/LooseText.h"

#include "common/AnsiText.h"
#include "common/MstsText.h"
#include "common/Numbers.h"

#include <QLocale>

#include <algorithm>

namespace LooseText {

namespace {

// MSTS takes tabs as blanks: the blank of each keyword stands for any run of both,
// as indexOfKeyword reads it.
const QStringView kTrainConfig = u"Train_Config (";
const QStringView kDirection = u"Direction (";

} // namespace

namespace {

// Writes number's digits backwards ending just before `end`; returns where they begin.
char16_t* digitsBefore(char16_t* end, int number)
{
    unsigned value = number < 0 ? 0u - unsigned(number) : unsigned(number);
    do {
        *--end = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    if (number < 0)
        *--end = u'-';
    return end;
}

// prefix + n in one allocation of the exact size: an activity may hold 100,000 loose
// consists.
QString withNumber(QStringView prefix, int n)
{
    char16_t digits[12];
    char16_t* const end = digits + 12;
    const char16_t* const first = digitsBefore(end, n);
    QString text(prefix.size() + (end - first), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    out = std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), out);
    std::copy(first, static_cast<const char16_t*>(end), out);
    return text;
}

} // namespace

QString looseConsistLabel(int n)
{
    return withNumber(kLabelPrefix, n);
}

QString activityName(QStringView activityText)
{
    const qsizetype s = indexOfKeyword(activityText, u"Name (");
    if (s < 0)
        return {};
    const qsizetype a = activityText.indexOf(u'(', s);
    const qsizetype b = activityText.indexOf(u')', a);
    if (b < 0)
        return {};
    return trimBlanks(activityText.mid(a + 1, b - a - 1)).toString();
}

QString activityListLine(const QString& fileName, const QString& name)
{
    return fileName + QStringLiteral(" --> ") + name;
}

qsizetype lineStartBefore(QStringView text, qsizetype p)
{
    for (qsizetype i = qMin(p, text.size()) - 1; i >= 0; --i) {
        if (text[i] == u'\n' || text[i] == u'\r')
            return i + 1;
    }
    return 0;
}

namespace {

qsizetype findTrainConfig(QStringView text, qsizetype from)
{
    return indexOfKeyword(text, kTrainConfig, from);
}

qsizetype findDirection(QStringView text, qsizetype from)
{
    return indexOfKeyword(text, kDirection, from);
}

} // namespace

bool holdsLooseConsist(QStringView activityText)
{
    return findTrainConfig(activityText, 0) >= 0;
}

QVector<Block> cutLooseConsists(QStringView text)
{
    QVector<Block> blocks;
    qsizetype p = findTrainConfig(text, 0);
    // The next "Direction (" is sought again only once the search has passed it, so
    // the text is read once even when no loose consist has one.
    qsizetype d = -2;
    while (p >= 0) {
        Block block;
        block.number = int(blocks.size()) + 1;
        block.start = lineStartBefore(text, p);
        const qsizetype next = findTrainConfig(text, p + 10);
        if (d != -1 && d < p)
            d = findDirection(text, p);
        // A loose consist without a "Direction (" of its own has no text: taking the
        // next one's would hand it another loose consist's units.
        block.complete = d >= 0 && (next < 0 || d < next);
        block.end = block.complete ? d : block.start;
        blocks.append(block);
        p = next;
    }
    return blocks;
}

namespace {

// The name a unit line gives after its "(" at position a, as it stands in the line;
// nullopt when a quoted name is not closed.
std::optional<QStringView> referenceNameViewAfter(QStringView line, qsizetype a)
{
    // The name starts after the blanks and tabs that follow the "(", however many, and
    // ends at the first blank or tab after its first character; a line without one
    // gives the rest of the line.
    qsizetype first = a + 1;
    while (first < line.size() && isBlankOrTab(line[first]))
        ++first;
    const qsizetype e = indexOfBlankOrTab(line, qMax(a + 2, first + 1));
    QStringView name = trimBlanksAndTabs(e < 0 ? line.mid(a + 1) : line.mid(a + 1, e - a));
    if (name.startsWith(u'"')) {
        const qsizetype q = line.indexOf(u'"', qMax(a + 3, first + 1));
        name = trimBlanksAndTabs(q < 0 ? line.mid(a + 1) : line.mid(a + 1, q - a));
        if (name.size() < 2)
            return std::nullopt;
        name = name.mid(1, name.size() - 2);
    }
    return name;
}

QString referenceNameAfter(QStringView line, qsizetype a)
{
    const std::optional<QStringView> name = referenceNameViewAfter(line, a);
    return name ? name->toString() : QString();
}

QStringView keywordOf(bool engine)
{
    return engine ? QStringView(u"EngineData (") : QStringView(u"WagonData (");
}

// The "(" of the unit keyword that starts at `at`: blanks and tabs may stand before it.
qsizetype bracketOf(QStringView line, qsizetype at, bool engine)
{
    qsizetype open = at + keywordOf(engine).size() - 2;
    while (open < line.size() && isBlankOrTab(line[open]))
        ++open;
    return open;
}

} // namespace

bool isKeywordSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

qsizetype keywordBracket(QStringView text, qsizetype wordEnd)
{
    qsizetype open = wordEnd;
    while (open < text.size() && isKeywordSpace(text[open].unicode()))
        ++open;
    return open < text.size() && text[open] == u'(' ? open : -1;
}

QString unitReferenceName(QStringView line)
{
    const qsizetype a = line.indexOf(u'(');
    if (a < 0)
        return {};
    return referenceNameAfter(line, a);
}

QString unitReferenceName(QStringView line, bool engine)
{
    const qsizetype k = indexOfKeyword(line, keywordOf(engine));
    if (k < 0)
        return unitReferenceName(line);
    return referenceNameAfter(line, bracketOf(line, k, engine));
}

std::optional<ReferenceSpan> referenceSpan(QStringView line, bool engine)
{
    const QStringView keyword = keywordOf(engine);
    const qsizetype k = indexOfKeyword(line, keyword);
    if (k < 0 || indexOfKeyword(line, keyword, k + 1) >= 0)
        return std::nullopt;
    const qsizetype open = bracketOf(line, k, engine);
    bool quoted = false;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u')' && !quoted)
            return ReferenceSpan{open + 1, i};
    }
    return std::nullopt;
}

namespace {

// The first "Data (" at or after `from`, blanks and tabs alike before the "(".
qsizetype findData(QStringView text, qsizetype from)
{
    return indexOfKeyword(text, u"Data (", from);
}

// Where each keyword first stands on a line, -1 when it does not: "EngineData (" and
// "WagonData (" both end in "Data (".
// `firstData`, when known, is where the line's first "Data (" stands.
void findKeywords(QStringView line, qsizetype& engineAt, qsizetype& wagonAt, qsizetype firstData = -1)
{
    engineAt = -1;
    wagonAt = -1;
    for (qsizetype q = firstData >= 0 ? firstData : findData(line, 0); q >= 0; q = findData(line, q + 1)) {
        if (engineAt < 0 && q >= 6 && line.mid(q - 6, 6) == QStringView(u"Engine"))
            engineAt = q - 6;
        if (wagonAt < 0 && q >= 5 && line.mid(q - 5, 5) == QStringView(u"Wagon"))
            wagonAt = q - 5;
    }
}

QString withExtension(const QString& name, bool engine)
{
    // One allocation: the name and its extension.
    QString fileName;
    fileName.reserve(name.size() + 4);
    fileName += name;
    fileName += engine ? QLatin1String(".eng") : QLatin1String(".wag");
    return fileName;
}

// The references one line gives, engine first, appended with their line's place.
void appendReferences(QVector<Reference>& references, QStringView line, int lineIndex, qsizetype lineStart,
                      bool throughCodePage)
{
    qsizetype engineAt = -1;
    qsizetype wagonAt = -1;
    findKeywords(line, engineAt, wagonAt);
    for (const bool engine : {true, false}) {
        const qsizetype at = engine ? engineAt : wagonAt;
        if (at < 0)
            continue;
        Reference reference;
        reference.engine = engine;
        reference.name = referenceNameAfter(line, bracketOf(line, at, engine));
        if (throughCodePage && !std::all_of(reference.name.cbegin(), reference.name.cend(),
                                            [](QChar c) { return c.unicode() < 0x80; }))
            reference.name = fromAnsi(toAnsi(reference.name));
        reference.fileName = withExtension(reference.name, engine);
        reference.position = int(references.size()) + 1;
        reference.line = lineIndex;
        reference.lineStart = lineStart;
        reference.lineEnd = lineStart + line.size();
        references.append(std::move(reference));
    }
}

} // namespace

QVector<Reference> unitReferences(const QStringList& blockLines)
{
    QVector<Reference> references;
    for (int i = 0; i < blockLines.size(); ++i)
        appendReferences(references, blockLines[i], i, 0, false);
    return references;
}

namespace {

// Hands each line of a loose consist's text that may hold a reference to `line`, with
// where it starts and where its first "Data (" stands in it; `countLines` also counts
// the lines before it (CR LF as one line end, LF and CR alone as one each), else its
// index stays 0.
template <typename Line>
void forEachDataLine(QStringView blockText, bool countLines, Line&& line)
{
    // Both keywords end in "Data (": one search through the text finds the lines that
    // may hold one, however many lines hold neither.
    const qsizetype size = blockText.size();
    qsizetype from = 0;
    int lineIndex = 0;
    qsizetype counted = 0; // line ends counted up to here
    for (qsizetype hit = findData(blockText, 0); hit >= 0; hit = findData(blockText, from)) {
        const qsizetype start = lineStartBefore(blockText.left(hit), hit);
        qsizetype end = hit;
        while (end < size && blockText[end] != u'\r' && blockText[end] != u'\n')
            ++end;
        if (countLines) {
            for (qsizetype i = counted; i < start; ++i) {
                if (blockText[i] == u'\n' || (blockText[i] == u'\r' && (i + 1 >= size || blockText[i + 1] != u'\n')))
                    ++lineIndex;
            }
            counted = start;
        }
        line(blockText.mid(start, end - start), lineIndex, start, hit - start);
        from = end;
        if (from >= size)
            break;
    }
}

} // namespace

QVector<Reference> unitReferencesIn(QStringView blockText)
{
    QVector<Reference> references;
    references.reserve(8);
    forEachDataLine(blockText, true, [&references](QStringView line, int lineIndex, qsizetype start, qsizetype) {
        appendReferences(references, line, lineIndex, start, true);
    });
    return references;
}

void unitNamesIn(QStringView blockText, QVector<NameInText>& names)
{
    names.clear();
    forEachDataLine(blockText, false, [&names](QStringView line, int, qsizetype, qsizetype firstData) {
        qsizetype engineAt = -1;
        qsizetype wagonAt = -1;
        findKeywords(line, engineAt, wagonAt, firstData);
        for (const bool engine : {true, false}) {
            const qsizetype at = engine ? engineAt : wagonAt;
            if (at < 0)
                continue;
            const qsizetype open = bracketOf(line, at, engine);
            const std::optional<QStringView> name = referenceNameViewAfter(line, open);
            names.append({engine, name.value_or(QStringView()), int(names.size()) + 1,
                          unitReferenceValues(line, open).folder});
        }
    });
}

namespace {

// What a value becomes on its way through the 8-bit scratch text of a loose consist.
QString throughCodePage(QStringView value)
{
    QString text = value.toString();
    if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        text = fromAnsi(toAnsi(text));
    return text;
}

} // namespace

QString unitFileName(QStringView nameInText, bool engine)
{
    return withExtension(throughCodePage(nameInText), engine);
}

QString unitFolderName(QStringView folderInText)
{
    return throughCodePage(folderInText);
}

QString looseConsistKey(int n)
{
    return withNumber(u"A", n);
}

QString unitNodeKey(bool engine, int n, int k)
{
    // One allocation of the exact size: an activity may hold hundreds of thousands of units.
    char16_t buffer[32];
    char16_t* const end = buffer + 32;
    char16_t* p = digitsBefore(end, k);
    *--p = u'_';
    p = digitsBefore(p, n);
    *--p = engine ? u'E' : u'C';
    return QString::fromUtf16(p, end - p);
}

std::optional<UnitKey> parseUnitNodeKey(QStringView key)
{
    if (key.size() < 4 || (key[0] != u'E' && key[0] != u'C'))
        return std::nullopt;
    const qsizetype bar = key.indexOf(u'_');
    if (bar < 2)
        return std::nullopt;
    bool okN = false;
    bool okK = false;
    UnitKey parsed;
    parsed.engine = key[0] == u'E';
    parsed.looseConsist = key.mid(1, bar - 1).toInt(&okN);
    parsed.position = key.mid(bar + 1).toInt(&okK);
    if (!okN || !okK || parsed.looseConsist < 1 || parsed.position < 1)
        return std::nullopt;
    return parsed;
}

std::optional<int> tabOfPosition(int k)
{
    if (k <= 0)
        return 0;
    if (k > 60)
        return std::nullopt;
    return (k - 1) / 6;
}

std::optional<int> tabOpenedBy(int position)
{
    if (position >= 7 && position <= 55 && (position - 1) % 6 == 0)
        return (position - 1) / 6;
    return std::nullopt;
}

QString metresText(float metres)
{
    return numberText(metres);
}

float metresToFeet(float metres)
{
    return round2(float(double(metres) / 0.3048));
}

QString feetText(float metres)
{
    return numberText(metresToFeet(metres), QLocale::c());
}

int wholeMetres(float length)
{
    return int(roundHalfEven(length));
}

} // namespace LooseText
