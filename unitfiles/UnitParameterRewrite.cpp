#include "unitfiles/UnitParameterRewrite.h"

#include "common/AnsiText.h"
#include "common/MstsLineReader.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"

#include <QDir>
#include <QHash>

#include <algorithm>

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

// The change of bracket depth over a piece of text, by MSTS's own token rule (a bracket
// inside a quoted text does not count).
int depthChange(QStringView s)
{
    const MstsStatements read = MstsStatements::read(s);
    int depth = 0;
    for (const MstsToken& token : read.tokens()) {
        if (token.kind == MstsToken::Kind::Open)
            ++depth;
        else if (token.kind == MstsToken::Kind::Close)
            --depth;
    }
    return depth;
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

// Where the statement that opens the line at start ends: one past its own ")" on the
// same line; -1 when the line ends first. The line must open with a statement there
// (opensWith).
qsizetype statementEnd(const QString& line, qsizetype start)
{
    const MstsStatements read = MstsStatements::read(QStringView(line).mid(start));
    if (read.topLevel().isEmpty())
        return -1;
    const int statement = read.topLevel().first();
    if (read.statements()[statement].close < 0)
        return -1;
    return start + read.end(statement);
}

// The Name statement whose keyword stands at `at`, read from there to its own ")".
UnitNameStatement nameStatementAt(QStringView text, qsizetype at)
{
    UnitNameStatement found;
    found.begin = at;
    const MstsStatements read = MstsStatements::read(text.sliced(at));
    if (read.topLevel().isEmpty())
        return found;
    const MstsStatements::Statement& statement = read.statements()[read.topLevel().first()];
    if (statement.close < 0)
        return found;
    found.end = at + read.tokens()[statement.close].end;
    // A name holds no statement: one inside it is as a rule a ")" the file left out.
    if (!statement.children.isEmpty())
        return found;
    QString name;
    bool joined = true; // the first value starts the name; "+" joins the next one on, as MSTS joins them
    for (qsizetype v = 0; v < statement.values.size(); ++v) {
        const qsizetype token = statement.values[v];
        const QStringView value = read.tokenText(token);
        if (read.tokens()[token].kind == MstsToken::Kind::Quoted) {
            // A quoted value over lines is as a rule a double quote the file left open,
            // or closed by one a backslash took (an old writer's "C:\"): the statement
            // then runs on over what its author meant to be other statements.
            if (value.contains(u'\r') || value.contains(u'\n'))
                return found;
        } else if (value == u"+" && v > 0 && v + 1 < statement.values.size()) {
            joined = true;
            continue;
        }
        if (!joined)
            name += u' ';
        name += value;
        joined = false;
    }
    found.name = name;
    found.replaceable = true;
    return found;
}

// Which statements of a unit file are the unit's own, as MSTS reads the file. A
// statement directly inside another statement than a Wagon or Engine block (an author's
// "Extra ( Name ( ... ) )", over lines or on one) belongs to that statement, never to
// the unit. In a file read whole whose Wagon or Engine block stands at the top, the
// unit's own are the direct statements of such a block (or of one such a block holds)
// and those inside no statement.
// Where the brackets are not whole (or no such block stands at the top), a ")" left out
// makes one statement take in those after it, so the reading alone is not trusted: a
// statement belongs to the one the reading puts it in only where the file lays it out
// so too, after something else on its line or on a line indented deeper.
class UnitStatements {
public:
    // Reads text, which must outlive this object.
    explicit UnitStatements(QStringView text) : m_read(MstsStatements::read(text))
    {
        if (m_read.isWhole()) {
            for (const int top : m_read.topLevel())
                m_blocksTrusted = m_blocksTrusted || isUnitBlock(top);
        }
    }

    const MstsStatements& read() const { return m_read; }

    // The statement whose keyword stands at `at`; -1 when the reading has none there (a
    // line a double quote left open earlier hides, or one past the reading's bounds).
    int statementAt(qsizetype at) const
    {
        // Statements stand in the order of their keywords.
        qsizetype low = 0;
        qsizetype high = m_read.statements().size();
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (m_read.begin(int(middle)) < at)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < m_read.statements().size() && m_read.begin(int(low)) == at &&
            m_read.statements()[low].keyword >= 0)
            return int(low);
        return -1;
    }

    // Whether the statement belongs to another statement than the unit's own block. A
    // Wagon or Engine block that another statement holds is that statement's too; where
    // the reading is not trusted, a statement the file lays out beside the one the
    // reading puts it in is taken where the file has it.
    bool heldElsewhere(int statement) const
    {
        const QVector<MstsStatements::Statement>& all = m_read.statements();
        int inner = statement; // the statement, or the unit block that holds it
        for (int outer = all[statement].parent; outer >= 0; outer = all[outer].parent) {
            if (isUnitBlock(outer))
                inner = outer;
            else if (m_blocksTrusted || laidOutInside(inner, outer))
                return true;
        }
        return false;
    }

    // The same for the statement whose keyword stands at `at`; a line the reading does
    // not have as a statement is taken as the line it is.
    bool heldElsewhereAt(qsizetype at) const
    {
        const int statement = statementAt(at);
        return statement >= 0 && heldElsewhere(statement);
    }

    // Whether the statement whose keyword stands at `at` (a Type) is one of the
    // statement's at blockAt (its Coupling block) rather than of another inside it
    // (read as heldElsewhere reads it).
    bool ownStatementOfAt(qsizetype at, qsizetype blockAt) const
    {
        const int statement = statementAt(at);
        const int block = statementAt(blockAt);
        if (statement < 0 || block < 0)
            return true;
        const QVector<MstsStatements::Statement>& all = m_read.statements();
        for (int outer = all[statement].parent; outer >= 0 && outer != block; outer = all[outer].parent) {
            if (m_blocksTrusted || laidOutInside(statement, outer))
                return false;
        }
        return true;
    }

private:
    bool isUnitBlock(int statement) const
    {
        return m_read.is(statement, u"WAGON") || m_read.is(statement, u"ENGINE");
    }

    // Whether the file lays the statement out inside parent: after something else on its
    // line, or on a line of its own indented deeper than the line parent opens on.
    bool laidOutInside(int statement, int parent) const
    {
        const QStringView text = m_read.text();
        const qsizetype at = m_read.begin(statement);
        qsizetype start = at;
        while (start > 0 && isBlankOrTab(text[start - 1]))
            --start;
        if (start > 0 && text[start - 1] != u'\r' && text[start - 1] != u'\n')
            return true;
        const QStringView indent = text.sliced(start, at - start);
        const QStringView parentIndent = lineIndent(m_read.begin(parent));
        return indent.size() > parentIndent.size() && indent.startsWith(parentIndent);
    }

    // The blanks and tabs that open the line a position stands on. Each line is looked
    // at once however many statements ask, so a long line costs its length once.
    QStringView lineIndent(qsizetype at) const
    {
        const QStringView text = m_read.text();
        if (m_lineStarts.isEmpty()) {
            m_lineStarts.append(0);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const bool pair = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
                if (text[i] == u'\n' || (text[i] == u'\r' && !pair))
                    m_lineStarts.append(i + 1);
            }
        }
        const qsizetype line = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), at) - m_lineStarts.cbegin() - 1;
        const qsizetype start = m_lineStarts[line];
        auto known = m_indentEnds.constFind(line);
        if (known == m_indentEnds.cend()) {
            qsizetype end = start;
            while (end < text.size() && isBlankOrTab(text[end]))
                ++end;
            known = m_indentEnds.insert(line, end);
        }
        return text.sliced(start, *known - start);
    }

    MstsStatements m_read;
    bool m_blocksTrusted = false; // read whole, with a Wagon or Engine block at the top
    mutable QList<qsizetype> m_lineStarts;           // filled at the first lineIndent
    mutable QHash<qsizetype, qsizetype> m_indentEnds; // per line: where its indentation ends
};

// Whether the Name keyword at `at` stands apart from its "(" ("Name (" rather than "Name(").
bool keywordStandsApart(QStringView text, qsizetype at)
{
    const qsizetype after = at + QStringView(u"NAME").size();
    return after < text.size() && text[after] != u'(';
}

// The keywords of a text's Name statements, in text order: every statement named Name
// as MSTS reads the text, none that a Comment or Skip holds; and, as before, every line
// whose own first word is Name followed by its "(". A double quote an author left open,
// or one an old writer closed with a backslash before it, pairs every later quote
// differently, and the statement reading then takes a Name line as part of a quoted
// text; its line still names it. A Name statement that another statement holds
// (UnitStatements::heldElsewhere) names that statement, not the unit: it is none of them.
struct NameKeywords {
    QList<qsizetype> keywords;
    bool heldElsewhere = false; // a Name statement was left out for that
};
NameKeywords nameKeywords(QStringView text)
{
    NameKeywords found;
    QList<qsizetype>& keywords = found.keywords;
    QList<qsizetype> notTheUnits; // in a Comment or Skip, or held elsewhere
    const UnitStatements statements(text);
    const MstsStatements& read = statements.read();
    for (int s = 0; s < read.statements().size(); ++s) {
        if (!read.is(s, u"NAME"))
            continue;
        if (read.within(s, {u"COMMENT", u"SKIP"})) {
            notTheUnits.append(read.begin(s));
        } else if (statements.heldElsewhere(s)) {
            notTheUnits.append(read.begin(s));
            found.heldElsewhere = true;
        } else {
            keywords.append(read.begin(s));
        }
    }
    const qsizetype fromStatements = keywords.size();
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != u'\r' && text[lineEnd] != u'\n')
            ++lineEnd;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        qsizetype word = 0;
        while (word < line.size() && isBlankOrTab(line[word]))
            ++word;
        const QStringView rest = line.sliced(word);
        const qsizetype at = lineStart + word;
        if (lineStart > 0 &&
            (indexOfKeywordUpper(rest, u"NAME (") == 0 || indexOfKeywordUpper(rest, u"NAME(") == 0) &&
            !std::binary_search(keywords.cbegin(), keywords.cbegin() + fromStatements, at) &&
            !std::binary_search(notTheUnits.cbegin(), notTheUnits.cend(), at))
            keywords.append(at);
        lineStart = lineEnd + 1;
    }
    std::inplace_merge(keywords.begin(), keywords.begin() + fromStatements, keywords.end());
    return found;
}

// The one of the keywords that names the unit: the first whose keyword stands apart
// from its "(", else the first; -1 when there is none.
qsizetype namingKeyword(QStringView text, const QList<qsizetype>& keywords)
{
    for (const qsizetype at : keywords) {
        if (keywordStandsApart(text, at))
            return at;
    }
    return keywords.isEmpty() ? -1 : keywords.first();
}

// True when the text holds one of the characters.
bool holdsAny(const QString& text, QStringView characters)
{
    return std::any_of(text.begin(), text.end(), [characters](QChar c) { return characters.contains(c); });
}

class LinePass {
public:
    LinePass(QList<UnitTextLine> lines, UnitKind kind, const UnitEdits& edits)
        : m_lines(std::move(lines)), m_kind(kind), m_edits(edits), m_original(joinedLines()),
          m_statements(m_original)
    {
        m_out.valueBox = edits.value;
        qsizetype at = 0;
        for (const UnitTextLine& line : std::as_const(m_lines)) {
            m_lineStarts.append(at);
            at += line.text.size() + line.end.size();
        }
    }

    UnitTextRewrite run()
    {
        qsizetype i = 1; // the header line takes no change
        while (i < m_lines.size()) {
            const qsizetype current = i++;
            QString& line = m_lines[current].text;
            if (line.contains(QLatin1StringView("BRAKEEQUIPMENTTYPE"), Qt::CaseInsensitive))
                m_brakeSeen = true;

            qsizetype typeLine = -1;
            if (!m_brakeSeen && !m_secondDone && opensWith(line, QLatin1StringView("COUPLING (")) &&
                !m_statements.heldElsewhereAt(keywordAt(current))) {
                const ChangePoint point = m_firstDone ? ChangePoint::SecondCoupling : ChangePoint::FirstCoupling;
                if (!couplingBlock(current, i, point, typeLine))
                    break; // the file ended while looking for the Type line
            }
            valueLine(typeLine < 0 ? current : typeLine);
        }
        m_out.text = joinedLines();
        if (m_edits.nameAsked)
            nameChange();
        return m_out;
    }

private:
    bool skipIfPending(ChangePoint point, const QString& message, bool keepPending = false)
    {
        if (!m_pending)
            return false;
        skip(point, message);
        m_pending = keepPending;
        return true;
    }

    void skip(ChangePoint point, const QString& message)
    {
        m_out.messages.append(message);
        m_out.skipped.append(point);
    }

    void made(ChangePoint point)
    {
        if (!m_out.made.contains(point))
            m_out.made.append(point);
    }

    // Where the first word of a line stands in the text as it was read.
    qsizetype keywordAt(qsizetype line) const
    {
        return m_lineStarts[line] + firstWordStart(m_lines[line].text);
    }

    // The Coupling line at `at`: the lines of its block up to the block's Type line stay
    // as they are; the Type line takes the box's word and its index goes to typeLine,
    // and i moves past it. typeLine stays -1 when the block ended without a Type line.
    // False when the file ended first.
    bool couplingBlock(qsizetype at, qsizetype& i, ChangePoint point, qsizetype& typeLine)
    {
        const QString& coupling = m_lines[at].text;
        int depth = depthChange(QStringView(coupling).mid(firstWordStart(coupling)));
        for (;;) {
            if (i >= m_lines.size())
                return false;
            const qsizetype next = i++;
            const QString& line = m_lines[next].text;
            // A Type that another statement of the block holds is not the block's own.
            if (opensWith(line, QLatin1StringView("TYPE (")) &&
                m_statements.ownStatementOfAt(keywordAt(next), keywordAt(at))) {
                typeLine = next;
                break;
            }
            depth += depthChange(line);
            // Past the block's end: a Type line further on belongs to something else,
            // such as the Engine section's own Type line.
            if (depth <= 0)
                return true;
        }
        QString& line = m_lines[typeLine].text;
        const bool first = point == ChangePoint::FirstCoupling;
        const QString& box = first ? m_edits.rearBox : m_edits.frontBox;
        const bool asked = first ? m_edits.rearAsked : m_edits.frontAsked;
        if (asked && !skipIfPending(point, couplingNotChangedText())) {
            const qsizetype open = line.indexOf(u'(');
            const qsizetype close = line.lastIndexOf(u')');
            bool written = false;
            if (close > open) {
                const QString value = trimBlanks(line.mid(open + 1, close - open - 1));
                // An empty Type holds no word to replace: the line stays, and the block
                // does not count as taking the box's word.
                if (!value.isEmpty()) {
                    line.replace(value, box, Qt::CaseSensitive);
                    written = true;
                }
            } else {
                // No value to replace: the next change point of this rewrite is skipped.
                m_pending = true;
            }
            if (const auto code = couplerCode(box))
                (first ? m_out.rearCoupler : m_out.frontCoupler) = *code;
            if (written)
                made(point);
        }
        (first ? m_firstDone : m_secondDone) = true;
        if (!first)
            m_out.secondCouplingMet = true;
        return true;
    }

    void valueLine(qsizetype index)
    {
        QString& line = m_lines[index].text;
        const bool engine = m_kind == UnitKind::Engine;
        const QLatin1StringView keyword = engine ? QLatin1StringView("MAXPOWER (") : QLatin1StringView("MASS (");
        if (!m_edits.valueAsked || !opensWith(line, keyword))
            return;
        // One that another statement holds is that statement's value, not the unit's.
        if (m_statements.heldElsewhereAt(keywordAt(index)))
            return;
        if (skipIfPending(ChangePoint::Value, valueNotChangedText(m_kind)))
            return;
        // The statement runs from its keyword to the ")" that closes its own "(":
        // whatever stands around it on the line (the indentation, an author's Comment
        // after it) stays, and blanks or tabs inside it do not matter.
        const qsizetype start = firstWordStart(line);
        const qsizetype end = statementEnd(line, start);
        if (end < 0) {
            // The value goes on past the line: rewriting the line alone would unbalance
            // the file's brackets, so the line stays and the user is told.
            skip(ChangePoint::Value, valueNotChangedText(m_kind));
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
        line.replace(start, end - start, newStatement);
        made(ChangePoint::Value);
    }

    QString joinedLines() const
    {
        QString text;
        for (const UnitTextLine& line : m_lines) {
            text += line.text;
            text += line.end;
        }
        return text;
    }

    // The Name statement that names the unit (unitNameStatement) takes the new one, from
    // its keyword to its own ")", and so does every other Name statement written the same
    // way. Without one, a Name line is added as the last statement of the last block.
    void nameChange()
    {
        if (skipIfPending(ChangePoint::Name, nameNotChangedText(), true))
            return;
        const QString newName = QStringLiteral("Name ( \"") + m_edits.name + QStringLiteral("\" )");
        QString& text = m_out.text;
        const NameKeywords found = nameKeywords(text);
        const QList<qsizetype>& keywords = found.keywords;
        const qsizetype naming = namingKeyword(text, keywords);
        if (naming < 0 && found.heldElsewhere) {
            // Every Name statement of the file belongs to another statement: none is the
            // unit's to change, and one added beside them is not what the lists showed.
            skip(ChangePoint::Name, nameNotChangedText());
            return;
        }
        if (naming < 0) {
            insertName(newName);
            text = joinedLines();
            return;
        }
        const UnitNameStatement statement = nameStatementAt(text, naming);
        if (!statement.replaceable) {
            // Its ")" is not where the name ends: the statement stays as the file has it.
            skip(ChangePoint::Name, nameNotChangedText());
            return;
        }
        const QString old = text.mid(statement.begin, statement.end - statement.begin);
        QString out;
        qsizetype copied = 0;
        for (const qsizetype at : keywords) {
            if (at < copied || !QStringView(text).sliced(at).startsWith(old))
                continue;
            out += QStringView(text).sliced(copied, at - copied);
            out += newName;
            copied = at + old.size();
        }
        out += QStringView(text).sliced(copied);
        text = out;
        m_out.displayName = m_edits.name;
        made(ChangePoint::Name);
    }

    // The Name line goes before the file's last ")", on a line of its own; every
    // character of the file stays. With fewer than two ")" there is no block to put
    // it in.
    void insertName(const QString& newName)
    {
        qsizetype lastLine = -1;
        qsizetype last = -1;
        int closers = 0;
        for (qsizetype i = m_lines.size() - 1; i >= 1 && closers < 2; --i) {
            const QString& line = m_lines[i].text;
            for (qsizetype at = line.lastIndexOf(u')'); at >= 0 && closers < 2;
                 at = at > 0 ? line.lastIndexOf(u')', at - 1) : -1) {
                if (closers++ == 0) {
                    lastLine = i;
                    last = at;
                }
            }
        }
        if (closers < 2) {
            skip(ChangePoint::Name, nameNotChangedText());
            return;
        }
        // The file's own line end, as its header line has it.
        const QString end = m_lines.first().end.isEmpty() ? QStringLiteral("\r\n") : m_lines.first().end;
        UnitTextLine& line = m_lines[lastLine];
        if (firstWordStart(line.text) == last) {
            m_lines.insert(lastLine, {QStringLiteral("\t") + newName, end});
        } else {
            // The block closes after another statement on its line: the ")" moves to a
            // line of its own after the Name line.
            UnitTextLine rest{line.text.mid(last), line.end};
            line.text.truncate(last);
            line.end = end;
            m_lines.insert(lastLine + 1, {QStringLiteral("\t") + newName, end});
            m_lines.insert(lastLine + 2, rest);
        }
        made(ChangePoint::Name);
    }

    QList<UnitTextLine> m_lines;
    UnitKind m_kind;
    const UnitEdits& m_edits;
    // The text as it was read, its statements, and where each of its lines starts.
    const QString m_original;
    const UnitStatements m_statements;
    QList<qsizetype> m_lineStarts;
    UnitTextRewrite m_out;
    bool m_firstDone = false;
    bool m_secondDone = false;
    bool m_brakeSeen = false;
    bool m_pending = false;
};

} // namespace

UnitNameStatement unitNameStatement(QStringView text)
{
    const qsizetype naming = namingKeyword(text, nameKeywords(text).keywords);
    return naming < 0 ? UnitNameStatement() : nameStatementAt(text, naming);
}

std::optional<QString> heldUnitName(const QString& path)
{
    const UserFileRead file = readUserFile(path, kMstsFileCap);
    if (!file.ok())
        return std::nullopt;
    const std::optional<MstsFormText> decoded = decodeMstsText(file.bytes);
    if (!decoded)
        return std::nullopt;
    const UnitNameStatement statement = unitNameStatement(decoded->text);
    if (!statement.replaceable)
        return std::nullopt;
    return statement.name;
}

std::optional<QList<UnitTextLine>> unitTextLines(QStringView text)
{
    QList<UnitTextLine> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (end - at > MstsLineReader::kMaxLineLength)
            return std::nullopt;
        qsizetype next = end;
        if (next < text.size())
            next += text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n' ? 2 : 1;
        lines.append({text.sliced(at, end - at).toString(), text.sliced(end, next - end).toString()});
        at = next;
    }
    return lines;
}

std::optional<QStringList> unitFileLines(QByteArrayView bytes)
{
    const std::optional<MstsFormText> decoded = decodeMstsText(bytes);
    if (!decoded)
        return std::nullopt;
    const std::optional<QList<UnitTextLine>> lines = unitTextLines(decoded->text);
    if (!lines)
        return std::nullopt;
    QStringList texts;
    for (const UnitTextLine& line : *lines)
        texts.append(line.text);
    return texts;
}

UnitTextRewrite rewriteUnitText(QList<UnitTextLine> lines, UnitKind kind, const UnitEdits& edits)
{
    return LinePass(std::move(lines), kind, edits).run();
}

UnitTextRewrite rewriteUnitText(const QStringList& lines, UnitKind kind, const UnitEdits& edits)
{
    QList<UnitTextLine> ended;
    for (const QString& line : lines)
        ended.append({line, QStringLiteral("\r\n")});
    return rewriteUnitText(std::move(ended), kind, edits);
}

std::optional<QString> editsRefusal(UnitKind kind, const UnitEdits& edits)
{
    // The name goes between double quotes; a bare value ends at a bracket. A line break
    // would leave the statement's ")" on another line.
    // A box left as it was opened is not written, so it is never refused; what the file
    // held of a changed name is not refused either.
    if (edits.nameAsked) {
        if (const std::optional<QuotedTextFault> fault = quotedTextFault(edits.name, edits.nameFromFile)) {
            // A typed character is named with its place; otherwise what was left of the
            // file's own escapes no longer reads back (a backslash taken away before a
            // double quote, or one left at the end).
            const bool typed = fault->kind == QuotedTextFault::TypedQuote
                || fault->kind == QuotedTextFault::TypedBackslash || fault->kind == QuotedTextFault::TypedLineBreak;
            return typed ? nameRefusedText(*fault) : nameEscapesRefusedText();
        }
    }
    const QStringView bare = u"()\"\r\n";
    if (kind == UnitKind::Engine && edits.valueAsked && holdsAny(edits.value + edits.powerUnit, bare))
        return powerRefusedText();
    // Without a digit the statement would hold no number at all ("MaxPower ( kW )").
    if (edits.valueAsked && !holdsAny(edits.value, u"0123456789"))
        return valueMissingText(kind);
    if ((edits.frontAsked && holdsAny(edits.frontBox, bare)) || (edits.rearAsked && holdsAny(edits.rearBox, bare)))
        return couplingRefusedText();
    return std::nullopt;
}

QByteArray unitFileBytes(const QString& text)
{
    return encodeMstsUnicode(text);
}

UnitFileRewrite rewriteUnitFile(const QString& path, UnitKind kind, const UnitEdits& edits)
{
    UnitFileRewrite result;
    if (const std::optional<QString> refusal = editsRefusal(kind, edits)) {
        result.error = *refusal;
        return result;
    }
    const FileSnapshot snapshot = snapshotUserFile(path, kMstsFileCap);
    if (!snapshot.ok) {
        result.error = snapshot.error;
        return result;
    }
    const std::optional<MstsFormText> decoded = decodeMstsText(snapshot.bytes);
    if (!decoded) {
        result.error = unreadableFormText();
        return result;
    }
    std::optional<QList<UnitTextLine>> lines = unitTextLines(decoded->text);
    if (!lines) {
        result.error = lineTooLongText();
        return result;
    }
    result.pass = rewriteUnitText(std::move(*lines), kind, edits);
    // 8-bit text that cannot hold a typed character becomes MSTS's own form, whole.
    std::optional<QByteArray> bytes = encodeMstsText(result.pass.text, decoded->form);
    if (!bytes)
        bytes = unitFileBytes(result.pass.text);
    const RewriteResult written = rewriteUserFile(snapshot, *bytes);
    result.written = written.outcome != RewriteOutcome::Failed;
    result.error = written.error;
    if (result.written)
        result.bytes = *bytes;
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

QString nameRefusedText(const QuotedTextFault& fault)
{
    const QString character = fault.kind == QuotedTextFault::TypedQuote ? QStringLiteral("double quote")
        : fault.kind == QuotedTextFault::TypedBackslash                 ? QStringLiteral("backslash")
                                                                        : QStringLiteral("line break");
    // The box shows the file's own escapes beside what was typed: the place tells which.
    return QStringLiteral("The name cannot contain the %1 typed at character %2: a double quote, a backslash or a "
                          "line break cannot be typed into it.")
        .arg(character)
        .arg(fault.at + 1);
}

QString nameEscapesRefusedText()
{
    return QStringLiteral(
        "The name must keep the backslash the file holds before each of its double quotes, and cannot end in a backslash.");
}

QString powerRefusedText()
{
    return QStringLiteral("The power cannot contain a bracket, a double quote or a line break.");
}

QString valueMissingText(UnitKind kind)
{
    return kind == UnitKind::Engine ? QStringLiteral("The power must contain a number.")
                                    : QStringLiteral("The weight must contain a number.");
}

QString couplingRefusedText()
{
    return QStringLiteral("The coupling cannot contain a bracket, a double quote or a line break.");
}

QString lineTooLongText()
{
    return QStringLiteral("A line of the file is too long to be read whole.");
}

QString unreadableFormText()
{
    return QStringLiteral("Its text is in no form that could be written back unchanged, so it was left as it was.");
}

QString notMstsUnicodeText(UnitKind kind, const QString& nativePath)
{
    const QString units = kind == UnitKind::Engine ? QStringLiteral("engines") : QStringLiteral("wagons");
    return QStringLiteral("The file:\n") + nativePath +
           QStringLiteral("\nis not MSTS Unicode text (16-bit text with a byte-order mark and CR LF line ends), "
                          "so it will be left out the next time the ") +
           units + QStringLiteral(" are loaded. Tests - Check for non-Unicode files lists it for conversion.");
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
