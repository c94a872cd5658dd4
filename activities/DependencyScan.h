#pragma once

#include "activities/RouteTables.h"

#include <QString>
#include <optional>

// The dependency tree of one route: the route, one node per loose consist found in
// its activity files and one per service's consist, each with the engines and wagons
// it names, missing files marked. The scan only reads; a sink builds the tree.
namespace DependencyScan {

// Icons by their index in the window's picture list.
enum Icon { NoIcon = 0, RouteIcon = 1, ServiceConsistIcon = 2, LooseConsistIcon = 3, MissingUnitIcon = 4,
            PresentUnitIcon = 5, MissingConsistIcon = 6 };

class Sink {
public:
    virtual ~Sink() = default;
    // Adds a node under parentKey (none for the root). An empty key adds a node without
    // one. A key already in the tree is refused: false, nothing added.
    virtual bool addNode(const QString& parentKey, const QString& key, const QString& text, Icon icon) = 0;
    // Scrolls the node added last into view, opening its branch.
    virtual void scrollLastIntoView() {}
    virtual void showRouteName(const QString& name) { Q_UNUSED(name); }
    // Called before every line read; the window repaints and takes clicks here. false:
    // the window is going away and the scan must end at once.
    virtual bool yieldBeforeLine() { return true; }
    // The window's stop flag, tested before each activity and service file.
    virtual bool stopRequested() { return false; }
};

struct UnitReference {
    QString name;     // file name without extension
    QString folder;   // TRAINSET folder
    QString fileName; // name + ".eng" / ".wag"
};

// The reference on a line (EngineData, WagonData); nullopt when it cannot be read.
std::optional<UnitReference> readUnitReference(const QString& line, const QString& extension);
// Its name part alone, as a service's Train_Config line is read; nullopt when it
// cannot be read.
std::optional<QString> readReferenceName(const QString& line);

struct Input {
    QString mstsPath;
    QString consistsPath;
    QString routeName; // the route chosen in the combo box
    const RouteTable* routes = nullptr;
};

enum class Outcome { Complete, NoMstsPath, NoRoutesFolder, Stopped, Abandoned };

// scanOne: adds the whole tree for the route named in input.
Outcome scanOne(const Input& input, Sink& sink);

} // namespace DependencyScan
