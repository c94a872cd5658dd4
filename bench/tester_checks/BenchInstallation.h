/*
 * Builds one test installation per process, the first time installation() is called, and hands the
 * same object to every later caller. The build points VANTOREL_HOME at a temporary home owned by
 * the Installation and makes the reports folder. It then either reads the unit tables of the
 * folder named by VANTOREL_BENCH_MSTS, or generates an installation and fills the tables from the
 * generator's own list of units. Callers must check ok, and read error when it is false, before
 * using state. The temporary folders live as long as the static object, and are removed with it.
 */
#pragma once

// The installation the tester benchmarks test: generated once per process (6,000
// engines and 8,000 wagons by default, see TesterChecksBench.cpp for the variables), or
// an existing one named by VANTOREL_BENCH_MSTS, whose units the catalogue scan finds.

#include "catalogue/UnitScan.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Falls back when the variable is unset, not a number, zero or negative: "0" or "abc" gives
// fallback, while "500" gives 500.
int envCount(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// ok stays false until one of the two branches finishes. outDir is only set when the generated
// installation goes to a temporary folder.
struct Installation {
    std::unique_ptr<QTemporaryDir> outDir;
    std::unique_ptr<QTemporaryDir> homeDir;
    QString mstsPath;
    AppState state;
    GeneratorResult result;
    bool ok = false;
    QString error;
};

// Skips units the generator did not mark as catalogued. It stops at the first entry the table
// refuses, so every unit after that one is left out.
void fillTable(UnitTable& table, const QVector<GeneratedUnit>& units)
{
    for (const GeneratedUnit& u : units) {
        if (!u.catalogued)
            continue;
        if (!table.add(u.tableEntry()))
            break;
    }
}

Installation& installation()
{
    // A function-local static is built exactly once, even with several threads calling. Each
    // return inside the lambda ends the build, with ok and error as they stand at that point.
    static Installation inst = [] {
        Installation i;
        i.homeDir = std::make_unique<QTemporaryDir>();
        // Set before anything else runs, so the reports folder and any other program files go
        // under the temporary home.
        qputenv("VANTOREL_HOME", i.homeDir->path().toUtf8());
        ensureReportsFolder();

        const QString existing = qEnvironmentVariable("VANTOREL_BENCH_MSTS");
        if (!existing.isEmpty()) {
            // An existing installation with no TRAINS\TRAINSET gives an error, and ok stays false.
            const MstsPath::Resolved trainset = MstsPath::resolve(existing, QStringLiteral("TRAINS\\TRAINSET"));
            if (!trainset.found()) {
                i.error = QStringLiteral("no TRAINS\\TRAINSET in ") + existing;
                return i;
            }
            i.state.paths.mstsPath = existing;
            i.state.paths.trainsetPath = trainset.path;
            i.state.paths.consistsPath = MstsPath::resolve(existing, QStringLiteral("TRAINS\\CONSISTS")).path;
            i.state.paths.soundPath = MstsPath::resolve(existing, QStringLiteral("SOUND")).path;
            ScopedScriptedQuestions answers;
            readEngineFiles(i.state.paths.trainsetPath, i.state.engineTable);
            readWagonFiles(i.state.paths.trainsetPath, i.state.wagonTable);
            // In this branch result stays empty; the tables come from the catalogue scan, as at
            // start-up.
            i.ok = true;
            return i;
        }

        // A folder given in TESTER_BENCH_DIR is kept afterwards. Only the temporary folder is
        // owned by outDir and removed with it.
        QString out = qEnvironmentVariable("TESTER_BENCH_DIR");
        if (out.isEmpty()) {
            i.outDir = std::make_unique<QTemporaryDir>();
            out = i.outDir->path();
        }
        QDir().mkpath(out);
        GeneratorOptions options;
        options.outDir = out;
        options.engines = envCount("TESTER_BENCH_ENGINES", 6000);
        options.wagons = envCount("TESTER_BENCH_WAGONS", 8000);
        options.consists = 20;
        options.routes = 1;
        options.activitiesPerRoute = 1;
        options.realisticSize = true;
        options.seed = 11;
        // A few planted faults, so findings and report writing are part of the run.
        options.missingReferencedFiles = true;
        options.mixedCase = true;
        options.faultsPerKind = 20;
        std::fprintf(stderr, "Generating %d engines and %d wagons in %s ...\n", options.engines,
                     options.wagons, qPrintable(out));
        i.result = MstsGenerator().generate(options);
        // If generation fails, its error is passed on and both tables stay empty.
        i.ok = i.result.ok;
        i.error = i.result.error;
        if (!i.ok)
            return i;
        std::fprintf(stderr, "Generated %lld bytes.\n", static_cast<long long>(i.result.bytesWritten));
        i.state.paths.trainsetPath = i.result.trainsetPath;
        i.state.paths.consistsPath = i.result.consistsPath;
        i.state.paths.soundPath = i.result.soundPath;
        // The tables are filled from the generator's list rather than by a scan of the generated
        // folders.
        fillTable(i.state.engineTable, i.result.engines);
        fillTable(i.state.wagonTable, i.result.wagons);
        return i;
    }();
    return inst;
}

} // namespace
