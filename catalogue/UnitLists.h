#pragma once

#include <QString>
#include <QStringList>

class UnitTable;
struct UnitRecord;

// One line of the engine or wagon list: the display name cut to 30 characters and
// padded to 31, "[", front and rear coupler, "] ", the engine's power or the wagon's
// type, eight blanks, "^" and the file name.
QString unitListLine(const UnitRecord& unit, bool engine);

// The file name a list line carries: the text after its last "^".
QString listLineFileName(const QString& line);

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
