#pragma once

#include <QString>
#include <QStringList>

// How people's editors leave the indentation of an MSTS text that was indented with
// tabs, one level a tab: each edit maps a line's number of leading tabs to what stands
// there instead. MSTS reads every one of them as the tabbed text.
struct IndentEdit {
    const char* what;
    QString (*indent)(int tabs);
    bool unitLinesOnly = false; // only the lines of three tabs (a unit block's statements)
};

inline constexpr IndentEdit kIndentEdits[] = {
    {"every tab four blanks", [](int tabs) { return QString(4 * tabs, u' '); }},
    {"every tab one blank", [](int tabs) { return QString(tabs, u' '); }},
    {"every tab eight blanks", [](int tabs) { return QString(8 * tabs, u' '); }},
    {"tab, blank, tab", [](int tabs) { return tabs < 2 ? QString(tabs, u' ') : "\t \t" + QString(tabs - 3 > 0 ? tabs - 3 : 0, u'\t'); }},
    {"blanks before the tabs", [](int tabs) { return tabs == 0 ? QString() : "  " + QString(tabs, u'\t'); }},
    {"no indentation", [](int) { return QString(); }},
    {"unit lines a blank a tab", [](int tabs) { return QString(tabs, u' '); }, true},
    {"unit lines blank and tabs", [](int tabs) { return " " + QString(tabs, u'\t'); }, true},
};

// text with every line's leading tabs replaced as edit says; line ends stay as they are.
inline QString reindented(const QString& text, const IndentEdit& edit)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        if (edit.unitLinesOnly && tabs != 3)
            continue;
        line = edit.indent(tabs) + line.mid(tabs);
    }
    return lines.join(u'\n');
}
