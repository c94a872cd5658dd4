// libFuzzer target over the tester's line checks: the input is written as a unit,
// consist, cab-view, sound-definition and shape-definition file, and the checker chosen
// by its first byte reads it. Reports are cleared now and then so they stay small.
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "tester/FileTester.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Built once, as the static in LLVMFuzzerTestOneInput, and shared by every input. Because state is
// declared before tester, it is constructed first and exists when tester{state} is built.
struct World {
    QTemporaryDir dir;
    AppState state;
    FileTester tester{state};
    QString unitFolderText;
    // Counts the inputs tested so far, so that every 200th run can delete the reports.
    long runs = 0;

    World()
    {
        // Points VANTOREL_HOME into the temporary folder before ensureReportsFolder is called, so
        // the home folder lies inside a directory that QTemporaryDir removes when World is
        // destroyed.
        qputenv("VANTOREL_HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
        ensureReportsFolder();
        const QString msts = dir.path() + QStringLiteral("/msts");
        state.paths.trainsetPath = msts + QStringLiteral("/TRAINS/TRAINSET");
        state.paths.consistsPath = msts + QStringLiteral("/TRAINS/CONSISTS");
        state.paths.soundPath = msts + QStringLiteral("/SOUND");
        // The trainset folder gets no mkpath of its own, because mkpath on the unit's CABVIEW and
        // SOUND subfolders creates every parent folder too.
        QDir().mkpath(state.paths.consistsPath);
        QDir().mkpath(state.paths.soundPath);
        const QString unit = state.paths.trainsetPath + QStringLiteral("/U");
        QDir().mkpath(unit + QStringLiteral("/CABVIEW"));
        QDir().mkpath(unit + QStringLiteral("/SOUND"));
        // An empty u.s is put on disk so that the shape-definition check at selector 5 has a shape
        // file to refer to.
        QFile(unit + QStringLiteral("/u.s")).open(QIODevice::WriteOnly);
        UnitRecord record;
        record.folderPath = unit;
        record.folderName = QStringLiteral("U");
        record.fileName = QStringLiteral("u.eng");
        record.displayName = QStringLiteral("u");
        // The record goes in as u.eng here and as u.wag below, so index 0 is this unit in both
        // tables, which is the index testThisEngine(0) and testThisWagon(0) use.
        state.engineTable.add(record);
        record.fileName = QStringLiteral("u.wag");
        state.wagonTable.add(record);
        tester.testCabViews = true;
        tester.testSoundFiles = true;
        // The trailing slash is kept because this text is passed as the folder argument to
        // testCab, testSms and testShapeDef.
        unitFolderText = unit + u'/';
    }

    // Writes the input under the unit folder. If the file cannot be opened, nothing is written and
    // the check reads whatever the file held before.
    void put(const QString& relative, const uint8_t* data, size_t size)
    {
        QFile f(state.paths.trainsetPath + QStringLiteral("/U/") + relative);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    // An empty input has no selector byte, so it is skipped.
    if (size < 1)
        return 0;
    // The first byte picks one of six checks and the remaining bytes are the file contents. For
    // example, 0x07 % 6 = 1 selects the wagon check.
    const uint8_t selector = data[0] % 6;
    ++data;
    --size;
    // The same bytes go into every file, so whichever check runs, and any file it follows from the
    // unit file, reads the fuzz input.
    world.put(QStringLiteral("u.eng"), data, size);
    world.put(QStringLiteral("u.wag"), data, size);
    world.put(QStringLiteral("CABVIEW/c.cvf"), data, size);
    world.put(QStringLiteral("SOUND/s.sms"), data, size);
    world.put(QStringLiteral("u.sd"), data, size);
    {
        QFile f(world.state.paths.consistsPath + QStringLiteral("/f.con"));
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    FileTester& t = world.tester;
    t.startRun();
    switch (selector) {
    case 0: t.testSection = QStringLiteral("eng"); t.testThisEngine(0); break;
    case 1: t.testSection = QStringLiteral("wag"); t.testThisWagon(0); break;
    case 2: t.testSection = QStringLiteral("con"); t.testThisConsist(QStringLiteral("f.con")); break;
    case 3: t.testSection = QStringLiteral("eng"); t.testCab(world.unitFolderText, QStringLiteral("c.cvf")); break;
    case 4: t.testSection = QStringLiteral("wag"); t.testSms(world.unitFolderText, QStringLiteral("s.sms"), QStringLiteral("U.WAG")); break;
    // Selector 5 lands here.
    default: t.testSection = QStringLiteral("wag"); t.testShapeDef(world.unitFolderText, QStringLiteral("U.WAG"), QStringLiteral("u.s")); break;
    }
    if (++world.runs % 200 == 0)
        t.deleteAllReports();
    return 0;
}
