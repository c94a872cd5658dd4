#pragma once

#include "common/AppState.h"
#include "consist/ConsistModel.h"

#include <QString>

// Tests build list lines the way the lists show them. The program's own list items
// carry their unit; a test that holds only a line finds the unit by its file-name tail.
inline int tableIndexOfLine(const UnitTable& table, const QString& line)
{
    return table.findByFileName(line.mid(line.lastIndexOf(u'^') + 1));
}

inline bool addEngineOfLine(ConsistModel& model, const AppState& state, const QString& line)
{
    return model.addUnitFromList(true, tableIndexOfLine(state.engineTable, line));
}

inline bool addWagonOfLine(ConsistModel& model, const AppState& state, const QString& line)
{
    return model.addUnitFromList(false, tableIndexOfLine(state.wagonTable, line));
}
