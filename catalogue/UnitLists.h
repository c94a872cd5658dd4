#pragma once

#include "catalogue/UnitKind.h"

#include <QString>
#include <QStringList>
#include <Qt>

class UnitTable;
struct UnitRecord;

// One line of the engine or wagon list: the display name cut to 30 characters and
// padded to 31, "[", front and rear coupler, "] ", the engine's power or the wagon's
// type, eight blanks, "^" and the file name.
QString unitListLine(const UnitRecord& unit, bool engine);

// The unit behind a line of the engine or wagon list. The line's item carries it, so
// nobody has to take the line's text apart (a display name may itself hold a "^").
struct UnitRef {
    UnitKind kind = UnitKind::Engine;
    int tableIndex = -1;
    QString fileName; // the entry's file name when the list was filled
};

// The table entry a reference stands for: its own entry while that still carries its
// file name, else (the table was rebuilt since) the first entry with that file name;
// -1 when there is none.
int tableIndexOfUnit(const UnitTable& table, const UnitRef& unit, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The lines a list shows under a filter, in table order (the list box sorts them),
// and the counter beside it (Label3 / Label4): the number of lines.
struct FilteredList {
    QStringList lines;
    int count() const { return int(lines.size()); }
};

// engineFilter: "Steam", "Diesel", "Electric" (any case), "AI" or "All" (exactly so).
FilteredList readEngFilter(const UnitTable& engineTable, const QString& engineFilter);
// wagonFilter: "Freight", "Carriage", "Tender" (any case) or "All" (exactly so).
FilteredList readWagFilter(const UnitTable& wagonTable, const QString& wagonFilter);
