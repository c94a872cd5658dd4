#include "activities/LooseText.h"

#include "common/AnsiText.h"
#include "common/Numbers.h"

#include <QLocale>

#include <algorithm>

namespace LooseText {

namespace {

// MSTS files trim blanks only; tabs are part of the value.
QStringView trimBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.mid(from, to - from);
}

const QStringView kTrainConfig = u"Train_Config (";
const QStringView kDirection = u"Direction (";

} // namespace

QString looseConsistLabel(int n)
{
    return QString::fromUtf16(kLabelPrefix) + QString::number(n);
}

bool holdsLooseConsist(QStringView activityText)
{
    return activityText.contains(u"LOOSE CONSIST", Qt::CaseInsensitive);
}

QString activityName(QStringView activityText)
{
    const qsizetype s = activityText.indexOf(u"Name (");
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

QVector<Block> cutLooseConsists(QStringView text)
{
    QVector<Block> blocks;
    qsizetype p = text.indexOf(kTrainConfig);
    // The next "Direction (" is sought again only once the search has passed it, so
    // the text is read once even when no loose consist has one.
    qsizetype d = -2;
    while (p >= 0) {
        Block block;
        block.number = int(blocks.size()) + 1;
        block.start = lineStartBefore(text, p);
        const qsizetype next = text.indexOf(kTrainConfig, p + 10);
        if (d != -1 && d < p)
            d = text.indexOf(kDirection, p);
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

// The Part of a unit line's name rule that follows its "(" at position a.
QString referenceNameAfter(QStringView line, qsizetype a)
{
    // The name ends at the first blank after its first character; a line without one
    // gives the rest of the line.
    const qsizetype e = line.indexOf(u' ', a + 2);
    QStringView name = trimBlanks(e < 0 ? line.mid(a + 1) : line.mid(a + 1, e - a));
    if (name.startsWith(u'"')) {
        const qsizetype q = line.indexOf(u'"', a + 3);
        name = trimBlanks(q < 0 ? line.mid(a + 1) : line.mid(a + 1, q - a));
        if (name.size() < 2)
            return {};
        name = name.mid(1, name.size() - 2);
    }
    return name.toString();
}

QStringView keywordOf(bool engine)
{
    return engine ? QStringView(u"EngineData (") : QStringView(u"WagonData (");
}

} // namespace

QString unitReferenceName(QStringView line)
{
    const qsizetype a = line.indexOf(u'(');
    if (a < 0)
        return {};
    return referenceNameAfter(line, a);
}

QString unitReferenceName(QStringView line, bool engine)
{
    const QStringView keyword = keywordOf(engine);
    const qsizetype k = line.indexOf(keyword);
    if (k < 0)
        return unitReferenceName(line);
    return referenceNameAfter(line, k + keyword.size() - 1);
}

std::optional<ReferenceSpan> referenceSpan(QStringView line, bool engine)
{
    const QStringView keyword = keywordOf(engine);
    const qsizetype k = line.indexOf(keyword);
    if (k < 0 || line.indexOf(keyword, k + 1) >= 0)
        return std::nullopt;
    const qsizetype open = k + keyword.size() - 1;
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

// The references one line gives, engine first, appended with their line's place.
void appendReferences(QVector<Reference>& references, QStringView line, int lineIndex, qsizetype lineStart,
                      bool throughCodePage)
{
    for (const bool engine : {true, false}) {
        if (!line.contains(keywordOf(engine)))
            continue;
        Reference reference;
        reference.engine = engine;
        reference.name = unitReferenceName(line, engine);
        if (throughCodePage && !std::all_of(reference.name.cbegin(), reference.name.cend(),
                                            [](QChar c) { return c.unicode() < 0x80; }))
            reference.name = fromAnsi(toAnsi(reference.name));
        reference.fileName = reference.name + (engine ? QStringLiteral(".eng") : QStringLiteral(".wag"));
        reference.position = int(references.size()) + 1;
        reference.line = lineIndex;
        reference.lineStart = lineStart;
        reference.lineEnd = lineStart + line.size();
        references.append(reference);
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

QVector<Reference> unitReferencesIn(QStringView blockText)
{
    QVector<Reference> references;
    int lineIndex = 0;
    qsizetype start = 0;
    const qsizetype size = blockText.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && blockText[end] != u'\r' && blockText[end] != u'\n')
            ++end;
        const QStringView line = blockText.mid(start, end - start);
        // Most lines hold neither keyword: one look for the "Data (" both end with.
        if (line.contains(u"Data ("))
            appendReferences(references, line, lineIndex, start, true);
        ++lineIndex;
        if (end < size && blockText[end] == u'\r' && end + 1 < size && blockText[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return references;
}

QString looseConsistKey(int n)
{
    return QStringLiteral("A") + QString::number(n);
}

QString unitNodeKey(bool engine, int n, int k)
{
    return (engine ? QStringLiteral("E") : QStringLiteral("C")) + QString::number(n) + QLatin1Char('_') +
           QString::number(k);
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
