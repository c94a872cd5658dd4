#pragma once

#include "common/MstsText.h"

#include <QString>

#include <string_view>

// Position arithmetic of the line checks. Positions count from 1 and 0 means "not
// there", so the checks read like the rules they follow; every cut is bounded, so a
// position pair that gives no piece of the line yields an empty text instead of a fault.
namespace LineText {

// Index of what in text at or after from (0 <= from), -1 when absent: a plain search
// that beats the general one on the short lines and keywords the checks look for.
inline qsizetype find(QStringView text, QStringView what, qsizetype from = 0)
{
    if (what.isEmpty())
        return text.indexOf(what, from);
    const std::u16string_view hay(text.utf16(), size_t(text.size()));
    const size_t i = hay.find(std::u16string_view(what.utf16(), size_t(what.size())), size_t(from));
    return i == std::u16string_view::npos ? -1 : qsizetype(i);
}

// First position of what in text at or after start, 0 when absent.
inline qsizetype instr(const QString& text, QStringView what, qsizetype start = 1)
{
    if (start < 1)
        start = 1;
    if (start > text.size() + 1)
        return 0;
    const qsizetype i = find(text, what, start - 1);
    return i < 0 ? 0 : i + 1;
}
inline qsizetype instr(const QString& text, QChar what, qsizetype start = 1)
{
    return instr(text, QStringView(&what, 1), start);
}

// Last position of what in text, 0 when absent.
inline qsizetype instrRev(const QString& text, QStringView what)
{
    const qsizetype i = text.lastIndexOf(what);
    return i < 0 ? 0 : i + 1;
}
inline qsizetype instrRev(const QString& text, QChar what)
{
    return instrRev(text, QStringView(&what, 1));
}

// length characters from position start; the rest of the text when length < 0 is not
// given. A start before 1 counts as 1; a negative length gives "".
inline QString mid(const QString& text, qsizetype start, qsizetype length)
{
    if (length <= 0)
        return {};
    if (start < 1)
        start = 1;
    if (start > text.size())
        return {};
    return text.mid(start - 1, length);
}
inline QString midToEnd(const QString& text, qsizetype start)
{
    if (start < 1)
        start = 1;
    if (start > text.size())
        return {};
    return text.mid(start - 1);
}
inline QString left(const QString& text, qsizetype count)
{
    return count <= 0 ? QString() : text.left(count);
}

// Blanks (only U+0020) off both ends; tabs stay.
using ::trimBlanks;

// Upper case one character at a time, so positions found in the result hold in the
// original line (no character turns into two).
inline QString upper(const QString& text)
{
    return upperSameLength(text);
}

// instr and instrRev on upper(text), without making that copy: what is an upper-case
// keyword, and every line is searched for several.
inline qsizetype instrUpper(const QString& text, QStringView what, qsizetype start = 1)
{
    if (start < 1)
        start = 1;
    if (start > text.size() + 1)
        return 0;
    const qsizetype i = indexOfUpper(text, what, start - 1);
    return i < 0 ? 0 : i + 1;
}
inline qsizetype instrRevUpper(const QString& text, QStringView what)
{
    const qsizetype i = lastIndexOfUpper(text, what);
    return i < 0 ? 0 : i + 1;
}
using ::containsUpper;

// The letters A to Z a text holds in any letter case (dotless i and long s count as
// I and S, as in the searches above). Every line is searched for many keywords and
// holds few of them; a keyword with a letter the line lacks needs no search. Cutting
// or blanking the line afterwards only takes letters away, so the set stays a fair
// test for the rest of the line's checks.
class LetterSet {
public:
    explicit LetterSet(QStringView text) : m_bits(of(text)) {}
    bool mayHold(QStringView upperKeyword) const { return (of(upperKeyword) & ~m_bits) == 0; }

private:
    static quint32 of(QStringView text)
    {
        quint32 bits = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c < 128) {
                const char16_t u = c & ~char16_t(0x20);
                if (u >= u'A' && u <= u'Z')
                    bits |= 1u << (u - u'A');
            } else if (c == 0x131) {
                bits |= 1u << (u'I' - u'A');
            } else if (c == 0x17F) {
                bits |= 1u << (u'S' - u'A');
            }
        }
        return bits;
    }
    quint32 m_bits;
};

inline bool contains(const QString& text, QStringView what)
{
    return find(text, what) >= 0;
}

// How much of a file a finding shows. A hostile file may hold a line of a megabyte
// with thousands of faults on it, and a finding for each that quoted the whole line
// would write gigabytes: no text of a finding is longer than kFindingTextLength, and a
// finding that knows where on a long line its fault stands shows kQuotedAroundLength
// characters around it. No line MSTS or its tools write comes near either.
inline constexpr qsizetype kFindingTextLength = 1000;
inline constexpr qsizetype kQuotedAroundLength = 200;
// Shown where a quoted text was cut.
inline constexpr QStringView kCutMark = u"...";

// length characters of text from start on, with kCutMark where text goes on beyond them.
inline QString quotedStretch(QStringView text, qsizetype start, qsizetype length)
{
    start = qBound<qsizetype>(0, start, text.size());
    length = qMin(length, text.size() - start);
    QString part;
    if (start > 0)
        part += kCutMark;
    part += text.sliced(start, length);
    if (start + length < text.size())
        part += kCutMark;
    return part;
}

// A text of a finding as the finding shows it: whole up to kFindingTextLength
// characters, its beginning beyond.
inline QString boundedFindingText(const QString& text)
{
    if (text.size() <= kFindingTextLength)
        return text;
    return quotedStretch(text, 0, kFindingTextLength - kCutMark.size());
}

// The part of line a finding quotes for a fault at position at (from 0): the whole line
// when it is short, else kQuotedAroundLength characters beginning a little before it.
inline QString quotedAround(QStringView line, qsizetype at)
{
    if (line.size() <= kQuotedAroundLength)
        return line.toString();
    const qsizetype before = kQuotedAroundLength / 4;
    const qsizetype start = qBound<qsizetype>(0, at - before, line.size() - kQuotedAroundLength);
    return quotedStretch(line, start, kQuotedAroundLength);
}

} // namespace LineText
