#pragma once

#include "catalogue/UnitKind.h"
#include "catalogue/UnitLists.h"

#include <QString>
#include <Qt>

#include <functional>
#include <optional>

struct AppState;
class UnitTable;
struct UnitRecord;

// The selected line of a unit list as the main window hands it over: the line's text
// (empty when nothing is selected) and the unit its item carries. Two units may share
// a file name, so the table index in it is what tells them apart.
struct UnitListSelection {
    QString line;
    std::optional<UnitRef> unit;
    bool selected() const { return !line.isEmpty(); }
};

// The unit the consists-using-a-unit window is to look for. After a Del the unit has
// left the table, so its names travel with it (tableIndex is then -1).
struct DependencyTarget {
    UnitKind kind = UnitKind::Engine;
    int tableIndex = -1;
    QString fileName;
    QString folderName;
};

// Del, right click, Ctrl+click and the consists-using-a-unit search on the engine
// list (locList) and the wagon list (wagList). The window parts are reached through
// hooks, so the rules run without any window.
class UnitListGestures {
public:
    struct Hooks {
        std::function<void()> closeDescription;   // close frmDesc
        std::function<void()> openDescription;    // show frmDesc, not modal
        // Whether frmDesc is open (shown, minimised too); without it, it counts as closed.
        std::function<bool()> descriptionOpen;
        // Fill frmDesc from the selection (showPic) and show it.
        std::function<void(UnitKind, const UnitListSelection&)> showDescription;
        // Press the list's refresh button (Command1 / Command2) and wait for it; false
        // when the list was not refreshed (a consist the user wanted saved was not).
        std::function<bool(UnitKind)> refreshList;
        // Take the lines of the units of a folder just sent to the trash off the list,
        // for when the list could not be refreshed.
        std::function<void(UnitKind, const QString& folderName)> dropUnitLines;
        // Open the consists-using-a-unit window modal. Without it the dependency
        // questions are not asked.
        std::function<void(const DependencyTarget&)> openDependencies;
    };

    UnitListGestures(AppState& state, Hooks hooks);

    // Key-down of a list; true when the key was the Del gesture.
    bool keyDown(UnitKind kind, const UnitListSelection& selection, int key,
                 Qt::KeyboardModifiers modifiers);
    // Mouse-down of a list; true when it was the right click or the Ctrl+click gesture.
    bool mouseDown(UnitKind kind, const UnitListSelection& selection, Qt::MouseButton button,
                   Qt::KeyboardModifiers modifiers);

    // The gestures themselves.
    void deleteUnit(UnitKind kind, const UnitListSelection& selection);
    void showUnit(UnitKind kind, const UnitListSelection& selection);
    void openUnitFile(UnitKind kind, const UnitListSelection& selection);
    // focusedList: the list that has the focus, or nullopt for any other control, whose
    // text is then passed as focused.line.
    void searchForDependencies(std::optional<UnitKind> focusedList,
                               const UnitListSelection& focused);

    // The name part of a list line: the text before its last "[", blanks trimmed.
    static QString namePartOf(const QString& line);
    // The unit a line stands for (see tableIndexOfUnit); -1 when there is none.
    static int unitIndexFor(const UnitTable& table, const UnitListSelection& selection,
                            Qt::CaseSensitivity cs);
    // True for a folder name that names exactly one folder directly below TRAINSET.
    static bool isOwnUnitFolder(const QString& folderName);
    // Previous / next line of a list of count lines (current -1: none selected):
    // the row to select, or -1 when the selection stays as it is.
    static int steppedRow(int current, int count, int step);

    static QString tableNameOf(UnitKind kind); // "locList" / "wagList"

private:
    const UnitTable& tableOf(UnitKind kind) const;

    AppState& m_state;
    Hooks m_hooks;
};
