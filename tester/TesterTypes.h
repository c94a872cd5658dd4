#pragma once

#include <QString>
#include <QStringList>

// The error types a finding is filed under; the value picks the report file and the
// category counter.
enum class ListType : qint16 {
    Missing = 1,
    Syntax = 2,
    Shapes = 3,
    CabViews = 4,
    Sounds = 5,
    Others = 6,
    AnimationShapes = 7,
};

// Every finding of the checkers has exactly one level; it only feeds the level counters.
enum class FindingLevel { Critical = 0, Serious = 1, Minor = 2 };

// Index of the category label (Label9) raised by a type: 0 Syntax, 1 Missing,
// 2 Cabview, 3 Sounds, 4 Shapes, 5 Others; -1 for a type outside 1 to 7.
int categoryLabelIndex(int listType);

// Report file name (no folder) for a section ("eng", "wag", "con", "act", compared
// exactly) and a type; empty when that pair writes nothing.
QString reportFileName(const QString& testSection, int listType);

// What one finding came to, as handed to the observer.
struct ReportedFinding {
    QString tag;
    QString body;      // body lines joined by CR LF
    QString message;   // tag, CR LF, body
    ListType listType = ListType::Missing;
    FindingLevel level = FindingLevel::Critical;
    QString reportName; // empty: this section and type write no report
    bool written = false;
};
