#include "unitfiles/UnitParameterRewrite.h"

#include "common/AnsiText.h"
#include "common/MstsLineReader.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"

#include <QDir>

namespace {

// Where the line's first word starts (after blanks and tabs).
qsizetype firstWordStart(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return i;
}

// True when the line's first word is the upper-case keyword, followed by " (" as MSTS
// writes it (any letter case; a blank there may also be tabs, as MSTS reads them). A
// keyword without the blank before its parenthesis is not one.
bool opensWith(const QString& line, QLatin1StringView keywordAndParen)
{
    const QString keyword = keywordAndParen;
    return indexOfKeywordUpper(QStringView(line).mid(firstWordStart(line)), keyword) == 0;
}

// Walks `s` from `from`, adding each "(" and ")" outside quoted strings to `depth`.
// With `stopAtClose`, returns where a ")" brings the depth back to zero; else, or when
// the text ends first, -1.
qsizetype walkParentheses(QStringView s, qsizetype from, int& depth, bool stopAtClose)
{
    bool quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0 && stopAtClose) {
            return i;
        }
    }
    return -1;
}

// The change of parenthesis depth over a piece of text.
int depthChange(QStringView s)
{
    int depth = 0;
    walkParentheses(s, 0, depth, false);
    return depth;
}

// The ")" that closes the "(" at open, on the same line; -1 when the line ends first.
qsizetype closingParenthesis(const QString& line, qsizetype open)
{
    int depth = 0;
    return walkParentheses(line, open, depth, true);
}

std::optional<QString> couplerCode(const QString& word)
{
    if (word == u"Automatic")
        return QStringLiteral("A");
    if (word == u"Bar")
        return QStringLiteral("B");
    if (word == u"Chain")
        return QStringLiteral("C");
    return std::nullopt;
}

class LinePass {
public:
    LinePass(const QStringList& lines, UnitKind kind, const UnitEdits& edits)
        : m_lines(lines), m_kind(kind), m_edits(edits)
    {
        m_out.valueBox = edits.value;
    }

    UnitTextRewrite run()
    {
        if (m_lines.isEmpty())
            return m_out;
        put(m_lines.first());
        qsizetype i = 1;
        while (i < m_lines.size()) {
            QString line = m_lines[i++];
            if (line.contains(QLatin1StringView("BRAKEEQUIPMENTTYPE"), Qt::CaseInsensitive))
                m_brakeSeen = true;

            bool nextLine = false;
            if (!m_brakeSeen && !m_firstDone && opensWith(line, QLatin1StringView("COUPLING ("))) {
                if (!couplingBlock(line, i, ChangePoint::FirstCoupling, nextLine))
                    break; // the file ended while looking for the Type line
            } else if (!m_brakeSeen && m_firstDone && !m_secondDone &&
                       opensWith(line, QLatin1StringView("COUPLING ("))) {
                if (!couplingBlock(line, i, ChangePoint::SecondCoupling, nextLine))
                    break;
            }
            if (nextLine)
                continue;
            valueLine(line);
            put(line);
        }
        m_out.text = m_text;
        nameChange();
        return m_out;
    }

private:
    void put(const QString& line)
    {
        m_text += line;
        m_text += QStringLiteral("\r\n");
    }

    bool skipIfPending(ChangePoint point, const QString& message, bool keepPending = false)
    {
        if (!m_pending)
            return false;
        m_out.messages.append(message);
        m_out.skipped.append(point);
        m_pending = keepPending;
        return true;
    }

    // A Coupling line: copy it and the lines of its block up to the block's Type line,
    // which becomes the current line. nextLine: the block ended without a Type line,
    // go on with the next line of the file. False when the file ended first.
    bool couplingBlock(QString& line, qsizetype& i, ChangePoint point, bool& nextLine)
    {
        put(line);
        int depth = depthChange(QStringView(line).mid(firstWordStart(line)));
        for (;;) {
            if (i >= m_lines.size())
                return false;
            line = m_lines[i++];
            if (opensWith(line, QLatin1StringView("TYPE (")))
                break;
            put(line);
            depth += depthChange(line);
            // Past the block's end: a Type line further on belongs to something else,
            // such as the Engine section's own Type line.
            if (depth <= 0) {
                nextLine = true;
                return true;
            }
        }
        const bool first = point == ChangePoint::FirstCoupling;
        const QString& box = first ? m_edits.rearBox : m_edits.frontBox;
        if (!skipIfPending(point, couplingNotChangedText())) {
            const qsizetype open = line.indexOf(u'(');
            const qsizetype close = line.lastIndexOf(u')');
            if (close > open) {
                const QString value = trimBlanks(line.mid(open + 1, close - open - 1));
                if (!value.isEmpty())
                    line.replace(value, box, Qt::CaseSensitive);
            } else {
                // No value to replace: the next change point of this rewrite is skipped.
                m_pending = true;
            }
            if (const auto code = couplerCode(box))
                (first ? m_out.rearCoupler : m_out.frontCoupler) = *code;
        }
        (first ? m_firstDone : m_secondDone) = true;
        return true;
    }

    void valueLine(QString& line)
    {
        const bool engine = m_kind == UnitKind::Engine;
        const QLatin1StringView keyword = engine ? QLatin1StringView("MAXPOWER (") : QLatin1StringView("MASS (");
        if (!opensWith(line, keyword))
            return;
        if (skipIfPending(ChangePoint::Value, valueNotChangedText(m_kind)))
            return;
        // The statement runs from its keyword to the ")" that closes its own "(":
        // whatever stands around it on the line (the indentation, an author's Comment
        // after it) stays, and blanks or tabs inside it do not matter.
        const qsizetype start = firstWordStart(line);
        qsizetype matched = 0;
        indexOfKeywordUpper(QStringView(line).mid(start), QString(keyword), 0, &matched);
        const qsizetype close = closingParenthesis(line, start + matched - 1);
        if (close < 0) {
            // The value goes on past the line: rewriting the line alone would unbalance
            // the file's brackets, so the line stays and the user is told.
            m_out.messages.append(valueNotChangedText(m_kind));
            m_out.skipped.append(ChangePoint::Value);
            return;
        }
        QString newStatement;
        if (engine) {
            newStatement = QStringLiteral("MaxPower ( ") + m_edits.value + m_edits.powerUnit + QStringLiteral(" )");
            m_out.maxPower = m_edits.value + m_edits.powerUnit;
        } else {
            m_out.valueBox = normalisedMassText(m_edits.value);
            newStatement = QStringLiteral("Mass ( ") + m_out.valueBox + QStringLiteral("t )");
            m_out.mass = round2(float(leadingDecimalNumber(m_out.valueBox)));
        }
        line.replace(start, close - start + 1, newStatement);
    }

    // The Name line: the first line whose own first word is Name ("Name (" before
    // "Name("); every occurrence of that statement in the text takes the new name.
    // Without one, a Name line is added as the last statement of the last block.
    void nameChange()
    {
        QString& text = m_out.text;
        const QString newName = QStringLiteral("Name ( \"") + m_edits.name + QStringLiteral("\" )");
        qsizetype at = -1;
        for (const QLatin1StringView keyword : {QLatin1StringView("NAME ("), QLatin1StringView("NAME(")}) {
            qsizetype lineStart = 0;
            while (lineStart < text.size()) {
                qsizetype lineEnd = text.indexOf(u'\n', lineStart);
                if (lineEnd < 0)
                    lineEnd = text.size();
                const QString line = text.mid(lineStart, lineEnd - lineStart);
                if (opensWith(line, keyword)) {
                    at = lineStart + firstWordStart(line);
                    break;
                }
                lineStart = lineEnd + 1;
            }
            if (at >= 0)
                break;
        }
        if (at >= 0) {
            qsizetype end = text.indexOf(u'\n', at);
            if (end < 0)
                end = text.size();
            QString old = text.mid(at, end - at);
            if (old.endsWith(u'\r'))
                old = trimBlanks(old.replace(u'\r', u' '));
            if (skipIfPending(ChangePoint::Name, nameNotChangedText(), true))
                return;
            text.replace(old, newName, Qt::CaseSensitive);
            m_out.displayName = m_edits.name;
            return;
        }
        if (skipIfPending(ChangePoint::Name, nameNotChangedText(), true))
            return;
        const qsizetype last = text.lastIndexOf(u')');
        const qsizetype secondLast = last > 0 ? text.lastIndexOf(u')', last - 1) : -1;
        if (secondLast < 0) {
            // Nowhere to put the Name line: the file stays without one.
            m_out.messages.append(nameNotChangedText());
            m_out.skipped.append(ChangePoint::Name);
            return;
        }
        text.truncate(secondLast + 1);
        text += QStringLiteral("\r\n\t") + newName + QStringLiteral("\r\n)");
    }

    const QStringList& m_lines;
    UnitKind m_kind;
    const UnitEdits& m_edits;
    UnitTextRewrite m_out;
    QString m_text;
    bool m_firstDone = false;
    bool m_secondDone = false;
    bool m_brakeSeen = false;
    bool m_pending = false;
};

} // namespace

std::optional<QStringList> unitFileLines(QByteArrayView bytes)
{
    MstsLineReader reader({MstsLineReader::Characters::Utf16WhenMarked, MstsLineReader::Overlong::Refuse,
                           MstsLineReader::LastLine::NeedsCharacters});
    reader.attachBytes(bytes);
    QStringList lines;
    QString line;
    for (;;) {
        const MstsLineReader::Next next = reader.next(line);
        if (next == MstsLineReader::Next::End)
            break;
        if (next == MstsLineReader::Next::TooLong)
            return std::nullopt;
        lines.append(line);
    }
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    return lines;
}

UnitTextRewrite rewriteUnitText(const QStringList& lines, UnitKind kind, const UnitEdits& edits)
{
    return LinePass(lines, kind, edits).run();
}

QByteArray unitFileBytes(const QString& text)
{
    return encodeMstsUnicode(text);
}

UnitFileRewrite rewriteUnitFile(const QString& path, UnitKind kind, const UnitEdits& edits)
{
    UnitFileRewrite result;
    const FileSnapshot snapshot = snapshotUserFile(path, kMstsFileCap);
    if (!snapshot.ok) {
        result.error = snapshot.error;
        return result;
    }
    const std::optional<QStringList> lines = unitFileLines(snapshot.bytes);
    if (!lines) {
        result.error = QStringLiteral("A line of the file is too long to be read whole.");
        return result;
    }
    result.pass = rewriteUnitText(*lines, kind, edits);
    const RewriteResult written = rewriteUserFile(snapshot, unitFileBytes(result.pass.text));
    result.written = written.outcome != RewriteOutcome::Failed;
    result.error = written.error;
    return result;
}

UnitFileRewrite writeToUnitFile(const QString& path, UnitKind kind, const UnitEdits& edits)
{
    UnitFileRewrite result = rewriteUnitFile(path, kind, edits);
    for (const QString& message : std::as_const(result.pass.messages))
        showMessage(message, MessageIcon::Critical);
    if (!result.written)
        showMessage(unitFileNotWrittenText(QDir::toNativeSeparators(path), result.error), MessageIcon::Critical);
    return result;
}

QString couplingNotChangedText()
{
    return QStringLiteral("The Coupling could not be changed!");
}

QString valueNotChangedText(UnitKind kind)
{
    return kind == UnitKind::Engine ? QStringLiteral("The Power could not be changed!")
                                    : QStringLiteral("The Weight could not be changed!");
}

QString nameNotChangedText()
{
    return QStringLiteral("The name could not be changed!");
}

QString unitFileNotWrittenText(const QString& nativePath, const QString& error)
{
    return QStringLiteral("The file:\n") + nativePath +
           QStringLiteral("\ncould not be changed because of the following error:\n") + error;
}

QString normalisedMassText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 47 || c.unicode() > 57)
            c = u'.';
    return out;
}

double leadingDecimalNumber(QStringView text)
{
    qsizetype i = 0;
    bool point = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'.' && !point)
            point = true;
        else if (!(c >= u'0' && c <= u'9'))
            break;
        ++i;
    }
    bool ok = false;
    const double value = text.left(i).toString().toDouble(&ok);
    return ok ? value : 0.0;
}
