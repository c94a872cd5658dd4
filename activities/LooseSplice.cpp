#include "activities/LooseSplice.h"

#include "activities/LooseText.h"
#include "common/AnsiText.h"
#include "common/MstsText.h"

#include <QVector>

namespace {

struct LineSpan {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive, before the CR
};

// The lines of a block as the 8-bit line reader cuts its scratch file: each ends at a
// CR, zero characters and one LF after the CR belong to the line end.
QVector<LineSpan> lineSpans(QStringView text)
{
    QVector<LineSpan> spans;
    qsizetype start = 0;
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r') {
            spans.append({start, i});
            qsizetype j = i + 1;
            while (j < text.size() && text[j].unicode() == 0)
                ++j;
            if (j < text.size() && text[j] == u'\n')
                i = j;
            start = i + 1;
            pending = false;
            continue;
        }
        if (c != 0)
            pending = true;
    }
    if (pending)
        spans.append({start, text.size()});
    return spans;
}

bool writable(const QString& value)
{
    return !value.isEmpty() && !value.contains(u'"') && !value.contains(u'\r') && !value.contains(u'\n');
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

QString rewrittenUnitLine(QStringView line, const QString& name, const QString& folder)
{
    const qsizetype open = line.indexOf(u'(');
    return line.left(open + 1).toString() + QLatin1Char(' ') + unitLineValue(name) + QLatin1Char(' ') +
           unitLineValue(folder) + QStringLiteral(" )");
}

LooseSpliceResult spliceLooseUnit(const QByteArray& activityBytes, const LooseUnitChange& change)
{
    LooseSpliceResult result;
    if (!writable(change.newName) || !writable(change.newFolder)) {
        result.error = QStringLiteral("The new unit's name or folder cannot be written into an activity.");
        return result;
    }
    const QString text = decodeUtf16Le(activityBytes);
    const QVector<LooseText::Block> blocks = LooseText::cutLooseConsists(text);
    if (change.looseConsist < 1 || change.looseConsist > blocks.size() ||
        !blocks[change.looseConsist - 1].complete) {
        result.error = QStringLiteral("The activity no longer holds this loose consist.");
        return result;
    }
    const LooseText::Block& block = blocks[change.looseConsist - 1];
    const QStringView blockText = QStringView(text).mid(block.start, block.length());
    // The scratch file says what the loose consist held when it was read; anything else
    // in its place means the activity is not the one the editor shows.
    if (looseBlockFileBytes(blockText) != change.oldBlockFile) {
        result.error = QStringLiteral("The loose consist in the activity is not the one read when it was opened "
                                      "(the activity has been changed since).");
        return result;
    }

    const QStringList lines = splitTextLines(change.oldBlockFile);
    const QVector<LineSpan> spans = lineSpans(blockText);
    const QVector<LooseText::Reference> references = LooseText::unitReferences(lines);
    if (spans.size() < lines.size() || change.position < 1 || change.position > references.size()) {
        result.error = QStringLiteral("The loose consist has no unit at position %1.").arg(change.position);
        return result;
    }
    const LooseText::Reference& reference = references[change.position - 1];
    if (reference.engine != change.engine) {
        result.error = QStringLiteral("The unit at position %1 is not %2.")
                           .arg(change.position)
                           .arg(change.engine ? QStringLiteral("an engine") : QStringLiteral("a wagon"));
        return result;
    }
    const QString& line = lines[reference.line];
    if (line.contains(u"EngineData (") && line.contains(u"WagonData (")) {
        result.error = QStringLiteral("The line of the unit at position %1 names more than one unit.")
                           .arg(change.position);
        return result;
    }

    const LineSpan span = spans[reference.line];
    const QStringView oldLine = blockText.mid(span.start, span.end - span.start);
    result.newLine = rewrittenUnitLine(oldLine, change.newName, change.newFolder);

    const qsizetype from = block.start + span.start; // characters of the activity text
    const qsizetype to = block.start + span.end;
    // The byte-order mark is the text's first character, so character i is bytes 2i, 2i+1.
    result.activityBytes = activityBytes.left(2 * from) + makeUnicode(result.newLine) + activityBytes.mid(2 * to);
    const QString newBlock = blockText.left(span.start).toString() + result.newLine + blockText.mid(span.end).toString();
    result.newBlockFile = looseBlockFileBytes(newBlock);
    result.ok = true;
    return result;
}
