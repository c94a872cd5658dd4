#pragma once

#include <QStringList>
#include <QVector>

class UnitTable;

// The table index behind each line of a filtered unit list. The filter hands its
// lines over in table order, so each line is matched with the next table entry that
// gives the same line; -1 where that fails.
QVector<int> tableIndicesOfLines(const UnitTable& table, const QStringList& lines, bool engines);
