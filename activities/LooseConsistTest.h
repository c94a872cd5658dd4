#pragma once

#include "common/AtomicFile.h"

#include <QString>
#include <QStringList>
#include <functional>

// The test of the unit references inside activity files (the loose consists): every
// line naming a WagonData or EngineData must carry its parentheses and name a unit
// file below TRAINSET that is there and not empty. Each problem becomes one report
// entry of section "act": type 1 (ActMissing.txt) or 2 (ActSyntax.txt).
namespace LooseConsistTest {

struct Reference {
    QString name;   // the unit's file name without extension
    QString folder; // its folder below TRAINSET
    bool nameQuoted = false;
    bool folderQuoted = false;
};

// Splits the text between a reference line's parentheses (trimmed) into name and
// folder, each bare or in double quotes. Quoting that is never closed still gives a
// name and a folder (then reported missing) rather than nothing.
Reference splitReference(const QString& text);

// The four entries, exactly as the reports hold them (without the writer's line end
// and line of hyphens). trainsetText: the TRAINSET folder as the reports quote it
// (native, as stored); the folder line is it, "/", then the folder as the reference
// writes it.
QString syntaxEntry(const QString& activityFile, bool engine);
QString missingEntry(const QString& activityFile, bool engine, const QString& name, const QString& folder,
                     const QString& trainsetText);

// Writes one entry: msg and its type (1 missing file, 2 syntax).
using Writer = std::function<WriteResult(const QString& msg, int listType)>;

struct Run {
    QString activitiesFolder; // native ACTIVITIES folder of the route
    QString trainsetPath;     // native TRAINSET folder
    QString mstsPath;         // the installation: no unit reference leads outside it
    bool allActivities = false; // the all-activities test (engine folders upper-cased)
};

struct Result {
    bool foundProblem = false;  // an entry was due (also when writing it failed)
    bool activityUnreadable = false; // the run ended at an activity that could not be read
    QString unreadableFile;          // that activity's file name
};

// Tests the activity files in order. Stops at the first file that cannot be read.
Result testActivities(const QStringList& activityFiles, const Run& run, const Writer& write);

// The reports a run deletes at its start (in the reports folder), in order.
QStringList reportsDeletedAtStart();

} // namespace LooseConsistTest
