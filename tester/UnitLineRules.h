#pragma once

#include "tester/LineText.h"

#include <QString>

// Rules the engine and wagon checks share.
namespace UnitLineRules {

// A line feed without a carriage return does not end a line, so a closing parenthesis
// after one belongs to what the file meant as a later line: the closing position falls
// back to the last ")" before the last such line feed, or 0.
inline qsizetype lineFeedRule(const QString& line, qsizetype closing)
{
    if (closing == 0)
        return 0;
    const qsizetype lf = LineText::instrRev(LineText::left(line, closing - 1), u'\n');
    if (lf == 0)
        return closing;
    return LineText::instrRev(LineText::left(line, lf - 1), u')');
}

// The text strictly between two positions.
inline QString between(const QString& line, qsizetype opening, qsizetype closing)
{
    return LineText::mid(line, opening + 1, closing - opening - 1);
}

// A value that begins with a double quote loses its first and last characters; a
// value that is one double quote becomes empty.
inline QString unquoteBothEnds(const QString& value)
{
    if (!value.startsWith(u'"'))
        return value;
    return LineText::mid(value, 2, value.size() - 2);
}

// Exactly one end of the value is a double quote; one double quote alone is balanced.
inline bool quoteAtOneEndOnly(const QString& value)
{
    if (value.isEmpty())
        return false;
    const bool starts = value.startsWith(u'"');
    const bool ends = value.endsWith(u'"');
    return starts != ends;
}

enum class CommentResult { Keep, Skip };

// The comment rules of the unit files: "Comment" near the start skips the line, later
// it cuts the line before it; "#_" likewise, taking the character before it along.
// letters: those of the line, when known, so a line without them is not searched.
inline CommentResult applyCommentRules(QString& line, const LineText::LetterSet* letters = nullptr)
{
    using namespace LineText;
    // One search each: the first place tells both whether the word lies within the
    // first 9 characters and where to cut.
    const qsizetype q = letters && !letters->mayHold(u"COMMENT") ? 0 : instrUpper(line, u"COMMENT");
    if (q > 0 && q + 6 <= 9)
        return CommentResult::Skip;
    if (q > 0)
        line = left(line, q - 1);
    const qsizetype h = instr(line, u"#_");
    if (h > 0 && h + 1 <= 9)
        return CommentResult::Skip;
    if (h > 0)
        line = left(line, h - 2);
    return CommentResult::Keep;
}
inline CommentResult applyCommentRules(QString& line, const LineText::LetterSet& letters)
{
    return applyCommentRules(line, &letters);
}

} // namespace UnitLineRules
