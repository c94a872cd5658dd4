/*
 * Builds the lines of the engine and wagon lists from a unit table and picks the lines a type
 * filter shows. tableIndexOfUnit leads a list line's UnitRef back to its table entry.
 */
#include "catalogue/UnitLists.h"

#include "catalogue/UnitFileRules.h"
#include "common/UnitRecord.h"

namespace {

// Names are cut to this width and padded by one more, so the "[" of every line stands at index 31.
constexpr int kNameWidth = 30;

// Walks the table to its first empty entry. The type filters compare without regard
// to case; "AI" and "All" act only when written exactly so, and under them an entry
// without a display name ends the walk.
FilteredList readFilter(const UnitTable& table, const QString& filter, bool engine)
{
    FilteredList list;
    // Filter examples: "steam" matches a unitType of "Steam". "All" lists every entry, but "all"
    // or "ALL" lists nothing, because ALL is kept out of the type compare.
    const QString upperFilter = upperSameLength(filter);
    const bool isAll = filter == u"All";
    const bool isAi = engine && filter == u"AI";
    for (int i = 0; i < table.count(); ++i) {
        const UnitRecord& unit = table.at(i);
        // An empty file name marks the end of the filled part of the table.
        if (unit.fileName.isEmpty())
            break;
        // AI takes engines whose driveable is 0. An engine with driveable set falls through to the
        // type compare, which "AI" meets only for a unitType of "ai" in some case.
        if (isAi && unit.driveable == 0) {
            if (unit.displayName.isEmpty())
                break;
            list.lines.append(unitListLine(unit, engine));
        } else if (upperFilter != u"ALL" && upperFilter == upperSameLength(unit.unitType)) {
            list.lines.append(unitListLine(unit, engine));
        } else if (isAll) {
            if (unit.displayName.isEmpty())
                break;
            list.lines.append(unitListLine(unit, engine));
        }
    }
    return list;
}

} // namespace

QString unitListLine(const UnitRecord& unit, bool engine)
{
    return unit.displayName.left(kNameWidth).leftJustified(kNameWidth + 1, u' ')
        + u'[' + unit.frontCoupler + unit.rearCoupler + QStringLiteral("] ")
        + (engine ? unit.maxPower : unit.unitType) + QString(8, u' ') + u'^' + unit.fileName;
}

int tableIndexOfUnit(const UnitTable& table, const UnitRef& unit, Qt::CaseSensitivity cs)
{
    if (unit.fileName.isEmpty())
        return -1;
    const int own = unit.tableIndex;
    // The stored index wins while its entry still has the same file name. Otherwise the first
    // match in table order is taken, so of two files with the same name the earlier one is chosen.
    if (own >= 0 && own < table.count() && table.at(own).fileName.compare(unit.fileName, cs) == 0)
        return own;
    for (int i = 0; i < table.count(); ++i) {
        const QString& name = table.at(i).fileName;
        if (name.isEmpty())
            break;
        if (name.compare(unit.fileName, cs) == 0)
            return i;
    }
    return -1;
}

FilteredList readEngFilter(const UnitTable& engineTable, const QString& engineFilter)
{
    return readFilter(engineTable, engineFilter, true);
}

FilteredList readWagFilter(const UnitTable& wagonTable, const QString& wagonFilter)
{
    return readFilter(wagonTable, wagonFilter, false);
}
