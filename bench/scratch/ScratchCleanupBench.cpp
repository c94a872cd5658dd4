// The start-up clean-up after a run killed in the middle of a batch: its note names
// 20,000 temporaries beside the unit files of one folder of 20,000 files, and 100 of
// them are still there. Each noted name costs one look-up; no folder is listed.
#include "common/ScratchFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

// The number of temporaries named in the note, and also the number of unit files made. Temporary i
// sits beside UNIT<i>.wag.
constexpr int kNoted = 20000;
// Only temporaries 0 to 99 are made, so the clean-up finds 100 of its 20,000 noted names.
constexpr int kLeft = 100;

QString benchDir()
{
    const QString base = qEnvironmentVariableIsSet("VANTOREL_BENCH_DIR") ? qEnvironmentVariable("VANTOREL_BENCH_DIR")
                                                                          : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("vantorel-scratch-cleanup-bench"));
}

// Writes a single byte. It is false if the open or the write fails.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1;
}

QString unitPath(const QString& folder, int i)
{
    return folder + QStringLiteral("/UNIT%1.wag").arg(i);
}

QString temporaryPath(const QString& folder, int i)
{
    // For example, i = 7 gives "/.UNIT7.wag.000000000007.vtmp", with the index zero-padded to 12
    // digits.
    return folder + QStringLiteral("/.UNIT%1.wag.%2.vtmp").arg(i).arg(i, 12, 10, QLatin1Char('0'));
}

// A run that noted a temporary beside every unit file, left the first ones and died.
bool leaveAKilledRun(const QString& base, const QString& units)
{
    // The note is built before the fork, with one "temporary <path>" line per noted name.
    QByteArray note;
    for (int i = 0; i < kNoted; ++i)
        note += "temporary " + QFile::encodeName(temporaryPath(units, i)) + '\n';
    fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // The child exits with _exit, so no destructor runs, and run's folder and note stay behind as
    // after a kill.
    if (child == 0) {
        ScratchFolder run(base);
        QFile journal(run.path() + QStringLiteral("/.temporaries"));
        bool ok = journal.open(QIODevice::WriteOnly) && journal.write(note) == note.size();
        journal.close();
        for (int i = 0; i < kLeft && ok; ++i)
            ok = touch(temporaryPath(units, i));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Counts as a success only if the child ended normally with status 0.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_RemoveLeftovers_NoteOf20000Files(benchmark::State& state)
{
    const QString dir = benchDir();
    // Clears whatever an earlier run left in the bench folder.
    QDir(dir).removeRecursively();
    const QString base = dir + QStringLiteral("/base");
    const QString units = dir + QStringLiteral("/MSTS/TRAINS/TRAINSET/Many");
    QDir().mkpath(base);
    QDir().mkpath(units);
    ::chmod(QFile::encodeName(base).constData(), 0700);
    qputenv("VANTOREL_HOME", QFile::encodeName(dir + QStringLiteral("/program")));
    for (int i = 0; i < kNoted; ++i) {
        if (!touch(unitPath(units, i))) {
            state.SkipWithError("the unit files could not be made");
            return;
        }
    }
    int removed = 0;
    for (auto _ : state) {
        // Each iteration makes its own killed run, outside the timed part.
        state.PauseTiming();
        if (!leaveAKilledRun(base, units)) {
            state.SkipWithError("the killed run could not be made");
            break;
        }
        // The cut-off is taken while timing is paused, two seconds after the killed run was made.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(2);
        state.ResumeTiming();
        // Only the last iteration's count is kept, and it becomes the "removed" counter.
        removed = ScratchFolder::removeLeftovers(base, later);
    }
    state.counters["removed"] = removed;
    QDir(dir).removeRecursively();
}
BENCHMARK(BM_RemoveLeftovers_NoteOf20000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
