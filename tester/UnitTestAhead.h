#pragma once

#include "common/Settings.h"
#include "common/UnitRecord.h"
#include "tester/RecordedUnit.h"

#include <QVector>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Tests the units of a run on worker threads, ahead of the window's thread, which takes
// each unit's record in the run's order and plays it back (FileTester::replay). The
// workers read only their copies of the units and settings, so the window may change
// the tables and options while they work; the run checks that a record still fits
// before it plays it back. The workers stay a bounded number of units ahead, so the
// records waiting in memory stay few.
class UnitTestAhead {
public:
    // What the checkers read besides the unit itself.
    struct Settings {
        bool engines = true;
        QString testSection;
        bool testCabViews = false;
        bool testSoundFiles = false;
        PathVariables paths;
        bool sameChecks(const Settings& other) const;
    };

    UnitTestAhead(Settings settings, QVector<UnitRecord> units, int threads);
    ~UnitTestAhead();
    UnitTestAhead(const UnitTestAhead&) = delete;
    UnitTestAhead& operator=(const UnitTestAhead&) = delete;

    const Settings& settings() const { return m_settings; }
    int count() const { return int(m_units.size()); }
    const UnitRecord& unit(int job) const { return m_units.at(job); }

    // The record of unit job, waiting for it when a worker is still at it; idle is
    // called about every 10 ms meanwhile, so the window stays alive. Records of earlier
    // units not taken are dropped. Each job is taken at most once, in rising order.
    RecordedUnit take(int job, const std::function<void()>& idle);

private:
    void work();

    const Settings m_settings;
    const QVector<UnitRecord> m_units;
    const int m_window;

    std::mutex m_mutex;
    std::condition_variable m_workWanted;
    std::condition_variable m_workDone;
    std::vector<RecordedUnit> m_records;
    std::vector<char> m_ready;
    int m_next = 0;     // the next job a worker takes up
    int m_taken = 0;    // jobs below this are taken or dropped
    int m_awaited = -1; // the job the run waits for, -1 while it does not wait
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
