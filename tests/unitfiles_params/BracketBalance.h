#pragma once

#include <QString>

#include <utility>

// The depth of brackets and whether a quote is open at the end of a text, read the way
// the file's values are: a bracket inside double quotes does not count, a backslash
// there takes the next character as its own.
inline std::pair<int, bool> bracketsAndQuote(const QString& text)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        }
    }
    return {depth, quoted};
}
