#pragma once

#include "common/UnitRecord.h"
#include "consist/ConsistFile.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The consists of the consists folder that use one engine or wagon: what the
// consists-using-a-unit window (frmDep) lists, checks and deletes. A consist uses the
// unit when one of its unit lines loads that unit, as the consist loader takes the line:
// a mention anywhere else, or a line that loads another unit of that file name, is no use.
// Every block is looked at: one the loader stops on hides none of those after it.
namespace ConsistsUsingUnit {

// How many entries a consist gets. The full program lists it once for each spelling of
// the reference (name and folder, each quoted or bare) among its lines that name the
// unit's folder; the light program lists each consist once.
enum class Edition { Full, Light };

// The unit looked for, and the installation its consists are loaded against.
struct UnitToFind {
    bool engine = true;
    QString fileName;   // with its four-character extension
    QString folderName; // the unit's folder below TRAINSET, as it is spelled on disk
    // The catalogue table of the unit's kind as it stands now; nothing is found without it.
    const UnitTable* catalogue = nullptr;
    QString trainsetPath; // where the folders the lines name are looked for
    // The unit's folder has just gone to the trash: a line uses the unit when it loaded it
    // before, and a line that reached it through its file name alone only when no unit of
    // that name is left to load in its place.
    bool deleted = false;
};

// How a unit line reaches the unit: through the folder it names (such consists are
// checked) or through its file name alone, its folder holding no such file (not checked).
enum class Use { None, NamedFolder, FileName };
Use useOf(const ConsistFile::UnitLine& line, const UnitToFind& unit);

struct Entry {
    QString name;        // the consist file's name as the folder lists it
    bool checked = true; // Delete takes it unless the user unchecks it
    bool operator==(const Entry&) const = default;
};

// The entries one consist's unit lines give.
QVector<Entry> entriesFor(const QString& consistName, const QVector<ConsistFile::UnitLine>& lines,
                          const UnitToFind& unit, Edition edition);

// The consists folder's "*.con" files that use the unit, sorted by name without regard
// to case. Files that cannot be read, that are no UTF-16 text, or that are links leading
// out of the folder are passed over; so is every file when the unit has no file name,
// folder or catalogue.
QVector<Entry> findConsists(const QString& consistsPath, const UnitToFind& unit, Edition edition);

// The file an entry stands for, directly in the consists folder; empty unless the
// entry is a plain file name.
QString consistPathOf(const QString& consistsPath, const QString& entry);

// The names to ask about: each checked entry once, in list order.
QStringList distinctEntries(const QStringList& checkedEntries);

// The question asked before anything goes to the trash: questionText, then the
// consists one per line (a long list ends with how many more there are).
QString deleteQuestion(const QString& questionText, const QStringList& names);

// What Delete does with the checked entries: nothing to delete does nothing; otherwise
// asks deleteQuestion (Yes / No) and, on Yes, sends each consist to the trash. false
// when the user said No (nothing was touched).
bool deleteConsists(const QString& consistsPath, const QStringList& checkedEntries,
                    const QString& questionText);

} // namespace ConsistsUsingUnit
