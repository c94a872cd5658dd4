#include "shell/MainLists.h"

#include "catalogue/UnitLists.h"
#include "common/UnitRecord.h"

QVector<int> tableIndicesOfLines(const UnitTable& table, const QStringList& lines, bool engines)
{
    QVector<int> indices(lines.size(), -1);
    qsizetype next = 0;
    for (int i = 0; i < table.count() && next < lines.size(); ++i) {
        if (unitListLine(table.at(i), engines) == lines[next])
            indices[next++] = i;
    }
    // A line the walk cannot place, and every line after it, keeps -1; whoever uses
    // the index then goes by the line's file name.
    return indices;
}
