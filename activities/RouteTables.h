#pragma once

#include <QString>
#include <vector>

// The routes found under ROUTES and the activities of the chosen route. One pair of
// tables lives for the whole run and is shared by the activity browser, the dependency
// window and the loose-consist editor; only the main window empties them.

struct RouteRecord {
    QString routePath; // native path of the route's folder
    QString trkFile;   // the route file's name, upper case, no folder
    QString routeName; // as read from the route file
};

struct ActivityRecord {
    QString actFile;      // the .act file's name as listed, no folder
    QString activityName; // as read from the file
};

// A fixed table whose every index, 0 to kLast, always exists; a scan writes entries
// by index and never empties the table first.
template <typename Record, int kLastIndex>
class FixedTable {
public:
    static constexpr int kLast = kLastIndex;
    static constexpr int kSize = kLastIndex + 1;

    FixedTable() : m_entries(kSize) {}
    static bool inRange(int index) { return index >= 0 && index <= kLast; }
    const Record& at(int index) const { return m_entries.at(index); }
    Record& operator[](int index) { return m_entries.at(index); }
    const Record& operator[](int index) const { return m_entries.at(index); }
    // Writes one entry; an index outside the table is passed over (false).
    bool set(int index, const Record& record)
    {
        if (!inRange(index))
            return false;
        m_entries[index] = record;
        return true;
    }
    void clear() { m_entries.assign(kSize, Record{}); }

private:
    std::vector<Record> m_entries;
};

using RouteTable = FixedTable<RouteRecord, 2000>;
using ActivityTable = FixedTable<ActivityRecord, 1000>;

// The program-wide tables.
RouteTable& routeTable();
ActivityTable& activityTable();
// What the main window does when the MSTS folder changes and on exit.
void releaseRouteAndActivityTables();
