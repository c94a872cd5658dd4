#pragma once

#include "activities/LooseUnitTable.h"
#include "common/SafeRewrite.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class ScratchFolder;
class UnitTable;
struct UnitRecord;

// The work of the loose-consist editor without its window: finding the activities of
// a route that hold loose consists, opening one (its loose consists cut into scratch
// files, their units looked up in the catalogue into the loose-unit table and the
// tree), showing one loose consist, choosing a unit from the tree, replacing a unit in
// the activity file and restoring the activity as it was opened.
//
// The activity is only ever rewritten through the safe rewrite, against what was read
// when it was opened (or last written here): a file changed behind the editor's back
// is refused. Scratch files live in the run's private scratch folder only.
class LooseEditor {
public:
    // Tree icons: image numbers of the tree's image list.
    enum Icon { ActivityIcon = 1, LooseConsistIcon, EngineIcon, WagonIcon, EngineMissingIcon, WagonMissingIcon };

    struct Node {
        QString key;
        QString text;
        QString parentKey; // empty for the root
        int icon = 0;
        int index = 0;     // 1-based place in the tree's node collection, in the order added
    };

    struct ActivityLine {
        QString fileName; // as listed, without folder
        QString line;     // file name, " --> ", activity name
    };

    // Called while work goes on (done of total steps); false asks the work to stop.
    using Yield = std::function<bool(qint64 done, qint64 total)>;

    LooseEditor(const UnitTable& engineTable, const UnitTable& wagonTable, LooseUnitTable& looseUnitTable,
                ScratchFolder& scratch);

    // Called before each activity file of a search, and now and then while an activity
    // is opened or changed (the window repaints and may ask to stop).
    void setYield(Yield yield) { m_yield = std::move(yield); }

    // The activities of a route's ACTIVITIES folder (native path) that hold a loose
    // consist, in the folder's name order. Empty, readable or not, files are left out.
    // `stopped` tells whether the search was asked to stop (the list is then partial).
    QVector<ActivityLine> searchActsForLoose(const QString& activitiesFolder, bool* stopped = nullptr) const;

    // ---- Opening an activity ----
    enum class OpenOutcome {
        Opened,
        Missing,       // missing or empty: only the root node, the tree stays hidden
        Unreadable,    // not a regular file, too large, or cannot be read
        ScratchFailed, // its copy could not be made
        Stopped,       // asked to stop: nothing is open
    };
    struct OpenResult {
        OpenOutcome outcome = OpenOutcome::Missing;
        QString error;        // for Unreadable and ScratchFailed, native paths
        QVector<Node> nodes;  // root first, then each loose consist followed by its units
    };
    // Empties the table and the scratch files, then opens activitiesFolder/fileName.
    // listLine is the root node's text.
    OpenResult openActivity(const QString& activitiesFolder, const QString& fileName, const QString& listLine);

    bool isOpen() const { return m_snapshot.ok; }
    QString activityFile() const { return m_activityFile; }
    // Forgets the open activity and removes its scratch files (window unload).
    void unload();

    // ---- Showing a loose consist ----
    struct Picture {
        int position = 0;  // 1 to 60
        QString path;      // the unit's picture; empty: the placeholder
    };
    struct Shown {
        bool found = false;            // a row carries the label
        QVector<Picture> pictures;
        QVector<int> availableTabs;    // tabs 1 to 9 that become available
        std::optional<float> length;   // metres; none when the rows ran past the table
    };
    Shown showLooseConsist(const QString& label) const;

    // ---- A click on a tree node ----
    enum class NodeKind { Root, LooseConsist, Unit };
    struct Click {
        NodeKind kind = NodeKind::Root;
        QString label;    // the loose consist's label (its node's text)
        QString text;     // the clicked node's text
        int k = 0;        // the node's index minus its parent's index
    };
    struct ClickOutcome {
        bool show = false;               // showLooseConsist(label) was asked for
        bool stopped = true;             // ended after showing (no mark, tab or status)
        int markedPosition = 0;          // picture that gets the border
        std::optional<int> tab;          // tab to show
        std::optional<QString> status;   // status bar text
    };
    ClickOutcome treeClicked(const Click& click);
    QString currentUnit() const { return m_currentUnit; }
    QString lastLooseLabel() const { return m_lastLooseLabel; }
    void setCurrentUnit(const QString& fileName) { m_currentUnit = fileName; }

    // ---- Replacing a unit ----
    struct ReplaceRequest {
        QString nodeKey;          // "E"/"C" + n + "_" + k
        QString nodeText;         // the replaced unit's file name as the node shows it
        QString newFileName;      // of the selected list line's unit
        int newTableIndex = -1;   // the list line's catalogue entry, -1 when unknown
        bool newIsEngine = false; // the engine list is the one shown
    };
    struct ReplaceResult {
        enum Outcome { Nothing, Replaced, Failed, Stopped } outcome = Nothing;
        QString error;            // Failed: what went wrong
        bool activityIntact = true; // false only when a failed write could not be undone
        int oldMetres = 0;        // whole metres of the replaced and the new unit
        int newMetres = 0;
        bool lengthExceeded = false;
        int row = -1;             // the loose-unit table row rewritten
        int position = 0;         // k
        QString nodeText;         // the node's new text
        int icon = 0;             // the node's new icon
        QString picturePath;      // the new unit's picture (may not exist)
        bool reopenNeeded = false; // the scratch file could not follow: reopen before the next one
    };
    ReplaceResult replace(const ReplaceRequest& request);
    // Several units as one action: the activity is read, changed and written once, and
    // its backup holds it as it was before them all. All or none are replaced.
    struct ReplaceAllResult {
        ReplaceResult::Outcome outcome = ReplaceResult::Nothing;
        QString error;
        bool activityIntact = true;
        bool reopenNeeded = false;
        QVector<ReplaceResult> units; // Replaced: one per request, in order
    };
    ReplaceAllResult replaceAll(const QVector<ReplaceRequest>& requests);

    // ---- Restoring the activity as it was opened ----
    struct CancelResult {
        enum Outcome { Nothing, Restored, Failed } outcome = Nothing;
        QString error;
    };
    CancelResult cancel();


    // The largest activity file read.
    static constexpr qint64 kActivityFileCap = 64LL * 1024 * 1024;

private:
    QString picturePathOf(const LooseUnitRecord& record) const;
    void removeScratchFiles();
    // The yield, at most every few milliseconds; false when asked to stop.
    bool yieldNow(qint64 done, qint64 total);

    const UnitTable& m_engines;
    const UnitTable& m_wagons;
    LooseUnitTable& m_table;
    ScratchFolder& m_scratch;
    Yield m_yield;

    QString m_activityFile;
    QString m_copyName;          // the scratch copy of the activity as opened
    QByteArray m_openedBytes;    // the activity as opened (shares the read's bytes)
    bool m_copyWritten = false;  // the copy is made before the first change only
    FileSnapshot m_snapshot;     // the activity as last read or written here
    qint64 m_lastYield = 0;      // ms of the steady clock
    QString m_currentUnit;
    QString m_lastLooseLabel;
};
