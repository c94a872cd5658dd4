#include "tester/UnitTestAhead.h"

#include "common/AppState.h"
#include "tester/FileTester.h"

#include <algorithm>
#include <chrono>

bool UnitTestAhead::Settings::sameChecks(const Settings& other) const
{
    return engines == other.engines && testSection == other.testSection && testCabViews == other.testCabViews
           && testSoundFiles == other.testSoundFiles && paths.mstsPath == other.paths.mstsPath
           && paths.soundPath == other.paths.soundPath && paths.engineFilter == other.paths.engineFilter;
}

UnitTestAhead::UnitTestAhead(Settings settings, QVector<UnitRecord> units, int threads)
    : m_settings(std::move(settings)),
      m_units(std::move(units)),
      // Enough for every worker to go on while the window plays back a unit with many
      // findings, few enough that the waiting records stay small.
      m_window(32 * std::max(threads, 1)),
      m_records(size_t(m_units.size())),
      m_ready(size_t(m_units.size()), 0)
{
    const int workers = std::min(std::max(threads, 1), int(m_units.size()));
    m_threads.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(); });
}

UnitTestAhead::~UnitTestAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workWanted.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

namespace {

// A copy that shares no data with the original: strings every worker reads would
// otherwise have their shared count changed from every thread at once.
QString ownCopy(const QString& s)
{
    return QString(s.constData(), s.size());
}

} // namespace

void UnitTestAhead::work()
{
    AppState state;
    const PathVariables& paths = m_settings.paths;
    state.paths.mstsPath = ownCopy(paths.mstsPath);
    state.paths.consistsPath = ownCopy(paths.consistsPath);
    state.paths.trainsetPath = ownCopy(paths.trainsetPath);
    state.paths.soundPath = ownCopy(paths.soundPath);
    state.paths.engineFilter = ownCopy(paths.engineFilter);
    state.paths.wagonFilter = ownCopy(paths.wagonFilter);
    FileTester tester(state);
    tester.testSection = ownCopy(m_settings.testSection);
    tester.testCabViews = m_settings.testCabViews;
    tester.testSoundFiles = m_settings.testSoundFiles;
    for (;;) {
        int job = 0;
        {
            std::unique_lock lock(m_mutex);
            m_workWanted.wait(lock, [this] { return m_stop || m_next >= count() || m_next < m_taken + m_window; });
            if (m_stop || m_next >= count())
                return;
            job = m_next++;
        }
        RecordedUnit record = tester.record(m_units.at(job), m_settings.engines);
        bool awaited;
        {
            // Stored even when the run has passed it by: the run may be waiting for it.
            std::lock_guard lock(m_mutex);
            m_records[size_t(job)] = std::move(record);
            m_ready[size_t(job)] = 1;
            awaited = job == m_awaited;
        }
        // Only the unit the run waits for wakes it.
        if (awaited)
            m_workDone.notify_one();
    }
}

RecordedUnit UnitTestAhead::take(int job, const std::function<void()>& idle)
{
    std::unique_lock lock(m_mutex);
    if (job < m_taken || job >= count())
        return {};
    for (int dropped = m_taken; dropped < job; ++dropped)
        m_records[size_t(dropped)] = {};
    m_taken = job + 1;
    m_workWanted.notify_all();
    using Clock = std::chrono::steady_clock;
    constexpr auto kIdleEvery = std::chrono::milliseconds(10);
    auto lastIdle = Clock::now();
    m_awaited = job;
    while (!m_ready[size_t(job)]) {
        m_workDone.wait_for(lock, kIdleEvery);
        if (!m_ready[size_t(job)] && idle && Clock::now() - lastIdle >= kIdleEvery) {
            lock.unlock();
            idle();
            lock.lock();
            lastIdle = Clock::now();
        }
    }
    m_awaited = -1;
    return std::move(m_records[size_t(job)]);
}
