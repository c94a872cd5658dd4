#pragma once

#include "activities/RouteTables.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The consists an activity uses: the player's and every traffic service's consist,
// found through the route's service files in the consists folder.
namespace ActivityConsists {

// One line of listCon, with the consist it was made from kept beside it, so that no
// handler has to take the name back out of the display text (a name read from a
// service file may hold "[" or "]").
struct ConsistLine {
    QString text;        // "[PLAYER]  N  [C.con]" and the other three forms
    QString consistFile; // C & ".con" as the service names it
    QString path;        // native path of the consist file found for it
};

struct Listing {
    QVector<ConsistLine> consists; // listCon
    QStringList missing;           // listMiss: C & ".con" of every consist not installed
    int looseCount = 0;            // lines holding "WAGONSLIST" (Label9)
    bool complete = false;         // the listing ran to its end: lblConsists is set
};

inline const QString kPlayerPrefix = QStringLiteral("[PLAYER]  ");
inline const QString kTrafficPrefix = QStringLiteral("[TRAFFIC] ");

// The service name on a Player_Service_Definition / Service_Definition line.
QString playerServiceName(const QString& line);
QString trafficServiceName(const QString& line);

// The consist file name (without extension) on a service's Train_Config line;
// nullopt when the line lacks "(" or ")".
std::optional<QString> playerConsistName(const QString& trainConfigLine);
std::optional<QString> trafficConsistName(const QString& trainConfigLine);

// A listCon line: prefix, the display name and two spaces when there is one, then
// "[" C ".con]".
QString consistLineText(const QString& prefix, const QString& displayName, const QString& consistName);

// The consist listing for the activity line activityName of listAct. Only entries
// 0..lastEntry of table are looked at: those the route's own listing wrote.
// consistsFolder: native consists folder (consistsPath).
Listing listConsists(const QString& activityName, const ActivityTable& table, int lastEntry,
                     const QString& routePath, const QString& consistsFolder);

// The file a Delete on a listCon line may send to the trash: the line's own consist,
// only when it is a regular file (no folder) directly inside consistsFolder whose name
// ends in ".con". Empty when the line's file is anything else.
QString deletableConsistPath(const ConsistLine& line, const QString& consistsFolder);

// The listMiss rule: a line without its last four characters (".con").
QString missingConsistName(const QString& missLine);

} // namespace ActivityConsists
