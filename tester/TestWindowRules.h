#pragma once

#include "common/UnitRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct AppState;

// The parts of the "Test units" window that need no widget: what its list holds, how
// an item finds its unit, and the housekeeping of reports and consists.
namespace TestWindowRules {

enum Section { Engines = 0, Wagons = 1, Consists = 2 };

// One item of the engine or wagon list: the display name, 40 blanks, "^", the file name.
QString testListLine(const UnitRecord& unit);

// The two halves of an item: the file part after the last "^" and the name part before
// it without blanks at either end. An item without "^" is all name part.
struct ItemParts {
    QString namePart;
    QString filePart;
    bool hasCaret = false;
};
ItemParts splitItem(const QString& item);

// The items the engine or wagon button lists under the filter. For engines under the
// filter "AI", disablesCabViews tells that a non-driveable engine was listed.
struct SectionItems {
    QStringList items;
    bool disablesCabViews = false;
};
SectionItems engineItems(const UnitTable& engineTable, const QString& engineFilter);
QStringList wagonItems(const UnitTable& wagonTable, const QString& wagonFilter);

// "Found <n> engines" (" wagons", " consists").
QString countCaption(int count, Section section);

// The unit a checked item of the test run names: the first entry, before the first
// empty file name, whose file name and display name equal the item's parts without
// regard to letter case; -1 when none.
int unitIndexForItem(const UnitTable& table, const QString& item);

// The same look-up for a whole run: the table is indexed once, so a run over thousands
// of checked items costs one pass over the table instead of one pass per item.
class UnitItemIndex {
public:
    explicit UnitItemIndex(const UnitTable& table);
    int find(const QString& item) const;

private:
    QHash<QString, int> m_first;
};

// Ctrl+click in the list: the first engine, else the first wagon, whose display name
// equals the item's name part without regard to letter case. Returns the unit file's
// native path, empty when no unit has that name.
QString unitFileForEditor(const AppState& state, const QString& item);

// True when a report of the section ("Eng*.txt", "Wag*.txt", "Con*.txt") lies in the
// Reports folder.
bool sectionReportExists(Section section);

// Deletes the named reports of the Reports folder outright; returns the names of those
// that are there and could not be deleted (a missing one is no failure).
QStringList deleteReports(const QStringList& names);

// Starts the text editor on a file (one argument, no shell), without waiting.
enum class EditorStart { Started, ProgramNotFound, Failed };
EditorStart startEditor(const QString& editorPath, const QString& filePath);

// Sends the named consists of the consists folder to the trash after one question.
// Only a plain file name of a file lying directly in the folder is taken; every name
// that was not recycled is told to the user with the reason. Returns the names that
// were recycled. When the user says no, nothing is touched and answeredNo is set.
struct RecycleOutcome {
    QStringList recycled;
    QStringList notRecycled; // "name (reason)"
    bool answeredNo = false;
};
RecycleOutcome recycleConsists(const QString& consistsPath, const QStringList& names);

// True when name is one plain file name: no folder part, not "." or "..", no NUL.
bool isPlainFileName(const QString& name);

} // namespace TestWindowRules
