/*
 * Tests ShapeViewer, which starts a shape viewer on the selected unit's shape file, watches the
 * screenshot folder, and turns the first fitting new screenshot into the unit's JPEG picture. The
 * fixture builds a small MSTS tree with one engine and a twin of the same file name in another
 * folder, and it points the screenshot path at its own folder. The Linux tests run a real shell
 * script as the viewer and let the viewer's timer drive the capture. RecordedViewerTest installs a
 * RecordingLauncher, so no process starts and each test calls poll() itself, twice per step,
 * because a file is taken only once it has stopped changing.
 */
#include "TestSupport.h"

#include "common/AppState.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"
#include "shell/PictureConvertUi.h"
#include "shell/ShapeViewer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

// Builds a 64x48 picture in memory in the given format. The same bytes serve as valid screenshots
// and as user files that are compared byte for byte later.
QByteArray imageBytes(const char* format, QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray formatOf(const QString& path)
{
    // Reports the format Qt's image reader picks for the file, in lower case, such as "jpeg".
    QImageReader reader(path);
    return reader.format();
}

// State of a process from /proc: 0 when it is gone or a zombie.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself hold ')' or spaces, so the state letter is found
    // after the last ')'. In "1234 (sh) S 1", the ')' is at index 8 and 'S' is at 10.
    const qsizetype close = line.lastIndexOf(')');
    // 'Z' (zombie) and 'X' (dead) count as gone, as does a /proc entry that can no longer be
    // opened.
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Events are processed between checks because the viewer's timer and process signals arrive
// through the event loop. The final check after the deadline still counts a condition met at the
// last moment.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return condition();
}

class ShapeViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        root = home.path();
        msts = root + QStringLiteral("/msts");
        unitFolder = msts + QStringLiteral("/TRAINS/TRAINSET/MyLoco");
        shots = root + QStringLiteral("/shots");
        QDir().mkpath(shots);
        // The shape lies on disk as "MyLoco.s", while the unit record says "myloco.s". The tests
        // expect the on-disk spelling to be passed, so the file is found regardless of case.
        writeFile(unitFolder + QStringLiteral("/myloco.eng"), "engine");
        writeFile(unitFolder + QStringLiteral("/MyLoco.s"), "shape");
        state.paths.mstsPath = msts;
        state.paths.screenshotsPath = shots;

        UnitRecord unit;
        unit.folderPath = unitFolder;
        unit.folderName = QStringLiteral("MyLoco");
        unit.fileName = QStringLiteral("myloco.eng");
        unit.displayName = QStringLiteral("My Loco");
        unit.shapeFile = QStringLiteral("myloco.s");
        state.engineTable.add(unit);
        // Same file name in another folder. The expected capture target is MyLoco's folder, not
        // Twin's.
        UnitRecord twin = unit;
        twin.folderPath = msts + QStringLiteral("/TRAINS/TRAINSET/Twin");
        twin.folderName = QStringLiteral("Twin");
        state.engineTable.add(twin);
    }

    QString picture() const { return unitFolder + QStringLiteral("/myloco.jpg"); }
    // The unit of the selected line, as its list item carries it (no table index: by file name).
    static std::optional<UnitRef> line() { return UnitRef{UnitKind::Engine, -1, QStringLiteral("MYLOCO.ENG")}; }

    // A viewer that records its arguments, drops a screenshot and stays open.
    QString writeViewer(const QString& folder, const QString& drop, bool stayOpen = true)
    {
        const QString source = writeFile(root + QStringLiteral("/source.bmp"), imageBytes("BMP", Qt::red));
        const QString script = folder + QStringLiteral("/viewer");
        // Each argument is written on its own line, so a path with spaces shows up as one line
        // only if it was passed as one argument.
        QString text = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(root + QStringLiteral("/args.txt"));
        if (!drop.isEmpty())
            text += QStringLiteral("sleep 0.3\ncp '%1' '%2.tmp'\nmv '%2.tmp' '%2'\n").arg(source, drop);
        // exec makes the sleep take over the script's own process, so the viewer keeps its pid and
        // the test can see whether that process is ended. Otherwise the viewer quits at once.
        text += stayOpen ? QStringLiteral("exec sleep 30\n") : QStringLiteral("exit 0\n");
        writeFile(script, text.toUtf8());
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }

    ScopedProgramHome home;
    ScopedScriptedQuestions answers;
    AppState state;
    QString root, msts, unitFolder, shots;
};

} // namespace

#if defined(Q_OS_LINUX)
// The timer finds the new bitmap, converts it to the unit's JPEG and deletes it. The user's older
// pictures stay untouched, and only the viewer's process is ended while an unrelated sleep keeps
// running.
TEST_F(ShapeViewerTest, CapturesTheNewScreenshotAndClosesOnlyItsViewer)
{
    QDir().mkpath(root + QStringLiteral("/viewer"));
    state.paths.viewerPath = writeViewer(root + QStringLiteral("/viewer"), shots + QStringLiteral("/shot1.bmp"));
    // The user's own pictures in the folder before the launch.
    const QByteArray oldBmp = imageBytes("BMP", Qt::green);
    const QByteArray oldJpg = imageBytes("JPEG", Qt::blue);
    writeFile(shots + QStringLiteral("/aaa.bmp"), oldBmp);
    writeFile(shots + QStringLiteral("/aaa.jpg"), oldJpg);
    // Another program of the user that must survive.
    QProcess bystander;
    bystander.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(bystander.waitForStarted());

    ShapeViewer viewer(state, convertBmpToJpeg);
    QString capturedUnit, capturedPicture;
    QObject::connect(&viewer, &ShapeViewer::pictureCaptured, [&](const QString& unit, const QString& pic) {
        capturedUnit = unit;
        capturedPicture = pic;
    });
    viewer.TriDviewer(&state.engineTable, line());
    EXPECT_EQ(answers.script.asked.size(), 0);
    EXPECT_EQ(viewer.captureTarget(), unitFolder + QStringLiteral("/myloco"));
    ASSERT_TRUE(viewer.viewerProcess().isKnown());
    const qint64 viewerPid = viewer.viewerProcess().pid();

    // The 500 ms timer drives the capture.
    ASSERT_TRUE(waitFor([&] { return !capturedPicture.isEmpty(); }, 10000));
    EXPECT_EQ(capturedUnit, unitFolder + QStringLiteral("/myloco.eng"));
    EXPECT_EQ(capturedPicture, picture());
    EXPECT_EQ(formatOf(picture()), QByteArray("jpeg"));
    EXPECT_EQ(QImage(picture()).size(), QSize(64, 48));
    EXPECT_FALSE(QFile::exists(shots + QStringLiteral("/shot1.bmp")));
    EXPECT_EQ(readFile(shots + QStringLiteral("/aaa.bmp")), oldBmp);
    EXPECT_EQ(readFile(shots + QStringLiteral("/aaa.jpg")), oldJpg);
    EXPECT_TRUE(viewer.captureTarget().isEmpty());

    // The argument list held the shape file as it lies on disk, as one argument.
    EXPECT_EQ(readFile(root + QStringLiteral("/args.txt")), (unitFolder + QStringLiteral("/MyLoco.s\n")).toUtf8());

    EXPECT_TRUE(waitFor([&] { return !processAlive(viewerPid); }, 5000));
    EXPECT_EQ(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished();
}

// A viewer that exits without a screenshot disarms the capture. A bitmap arriving later is neither
// taken nor deleted.
TEST_F(ShapeViewerTest, StopsWaitingWhenTheViewerEndsWithoutAScreenshot)
{
    QDir().mkpath(root + QStringLiteral("/viewer"));
    state.paths.viewerPath = writeViewer(root + QStringLiteral("/viewer"), QString(), false);
    ShapeViewer viewer(state, convertBmpToJpeg);
    bool captured = false;
    QObject::connect(&viewer, &ShapeViewer::pictureCaptured, [&] { captured = true; });
    viewer.TriDviewer(&state.engineTable, line());
    ASSERT_FALSE(viewer.captureTarget().isEmpty());

    ASSERT_TRUE(waitFor([&] { return viewer.captureTarget().isEmpty(); }, 10000));
    // A picture arriving afterwards is the user's business.
    writeFile(shots + QStringLiteral("/later.bmp"), imageBytes("BMP", Qt::red));
    viewer.poll();
    viewer.poll();
    EXPECT_FALSE(captured);
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/later.bmp")));
    EXPECT_FALSE(QFile::exists(picture()));
}
#endif

// Routes launches to the recorder and uses a viewer path whose folder has a space. TearDown
// removes the recorder so that other tests launch for real.
class RecordedViewerTest : public ShapeViewerTest {
protected:
    void SetUp() override
    {
        ShapeViewerTest::SetUp();
        setLauncher(&launcher);
        state.paths.viewerPath = root + QStringLiteral("/Shape Viewer/sfv");
    }
    void TearDown() override { setLauncher(nullptr); }
    RecordingLauncher launcher;
};

// One launch with the shape path as the only argument, in a normal window. Old SFCAN bitmaps are
// deleted first, and the recorder's process id is not treated as a known viewer.
TEST_F(RecordedViewerTest, StartsTheViewerWithOneArgumentAndNoShell)
{
    writeFile(shots + QStringLiteral("/SFCAN0001.bmp"), "old");
    ShapeViewer viewer(state, convertBmpToJpeg);
    viewer.TriDviewer(&state.engineTable, line());
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].program, state.paths.viewerPath);
    EXPECT_EQ(launcher.calls[0].arguments, QStringList{unitFolder + QStringLiteral("/MyLoco.s")});
    EXPECT_EQ(launcher.calls[0].show, WindowShow::Normal);
    // The viewer's own leftovers go before the launch.
    EXPECT_FALSE(QFile::exists(shots + QStringLiteral("/SFCAN0001.bmp")));
    // A made-up process id is never taken for the viewer.
    EXPECT_FALSE(viewer.viewerProcess().isKnown());
}

// A missing viewer path, or "NO", gives the viewer message. A null table, no line, an unknown file
// name or the wrong table gives the unit message. Each case shows one critical message and nothing
// is launched.
TEST_F(RecordedViewerTest, RefusesWithoutViewerOrUnit)
{
    ShapeViewer viewer(state, convertBmpToJpeg);
    const QString noViewer = QStringLiteral(
        "You must set the path for the program you wish to use as a shape viewer!\n"
        "Under the Menu select Options - Select 3D viewer");
    const QString noUnit = QStringLiteral("You must select an engine or a wagon first!");
    struct Case {
        QString viewerPath;
        const UnitTable* table;
        std::optional<UnitRef> line;
        QString message;
    } cases[] = {
        {QString(), &state.engineTable, line(), noViewer},
        {QStringLiteral("NO"), &state.engineTable, line(), noViewer},
        {QStringLiteral("/x/sfv"), nullptr, line(), noUnit},          // no list has the focus
        {QStringLiteral("/x/sfv"), &state.engineTable, std::nullopt, noUnit},
        {QStringLiteral("/x/sfv"), &state.engineTable, UnitRef{UnitKind::Engine, 0, QStringLiteral("other.eng")}, noUnit},
        {QStringLiteral("/x/sfv"), &state.wagonTable, line(), noUnit},
    };
    for (const Case& c : cases) {
        answers.script.asked.clear();
        state.paths.viewerPath = c.viewerPath;
        viewer.TriDviewer(c.table, c.line);
        ASSERT_EQ(answers.script.asked.size(), 1) << (c.line ? c.line->fileName.toStdString() : "none");
        EXPECT_EQ(answers.script.asked[0].text, c.message);
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    }
    EXPECT_TRUE(launcher.calls.isEmpty());
    EXPECT_TRUE(viewer.captureTarget().isEmpty());
}

// When screenshots go into the viewer's own folder, a foreign bitmap is left alone and the capture
// stays armed until an SFCAN file arrives.
TEST_F(RecordedViewerTest, TakesOnlyTheViewersFilesInItsOwnFolder)
{
    // Screenshots saved where the viewer is installed: only its "SFCAN" files count.
    state.paths.screenshotsPath = root + QStringLiteral("/Shape Viewer");
    const QString folder = state.paths.screenshotsPath;
    QDir().mkpath(folder);
    ShapeViewer viewer(state, convertBmpToJpeg);
    viewer.TriDviewer(&state.engineTable, line());

    writeFile(folder + QStringLiteral("/holiday.bmp"), imageBytes("BMP", Qt::red));
    viewer.poll();
    viewer.poll();
    EXPECT_FALSE(viewer.captureTarget().isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/holiday.bmp")));

    writeFile(folder + QStringLiteral("/SFCAN0002.bmp"), imageBytes("BMP", Qt::red));
    viewer.poll(); // a file is taken once it stopped changing
    viewer.poll();
    EXPECT_TRUE(viewer.captureTarget().isEmpty());
    EXPECT_EQ(formatOf(picture()), QByteArray("jpeg"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/SFCAN0002.bmp")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/holiday.bmp")));
}

// When a bitmap and a JPEG both arrive, the JPEG is moved unchanged over the old picture. The
// bitmap and the unit's .gif are left as they were.
TEST_F(RecordedViewerTest, JpegWinsAndReplacesTheUnitPicture)
{
    writeFile(picture(), "old picture");
    writeFile(unitFolder + QStringLiteral("/myloco.gif"), "gif");
    ShapeViewer viewer(state, convertBmpToJpeg);
    viewer.TriDviewer(&state.engineTable, line());
    const QByteArray jpeg = imageBytes("JPEG", Qt::yellow);
    writeFile(shots + QStringLiteral("/b.bmp"), imageBytes("BMP", Qt::red));
    writeFile(shots + QStringLiteral("/c.jpg"), jpeg);
    viewer.poll();
    viewer.poll();
    EXPECT_TRUE(viewer.captureTarget().isEmpty());
    EXPECT_EQ(readFile(picture()), jpeg); // moved unchanged
    EXPECT_FALSE(QFile::exists(shots + QStringLiteral("/c.jpg")));
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/b.bmp")));
    EXPECT_EQ(readFile(unitFolder + QStringLiteral("/myloco.gif")), QByteArray("gif"));
}

// A bitmap that cannot be read is skipped and left in place, and the capture stays armed for the
// next screenshot.
TEST_F(RecordedViewerTest, ABrokenScreenshotIsSkippedAndTheCaptureStaysArmed)
{
    ShapeViewer viewer(state, convertBmpToJpeg);
    viewer.TriDviewer(&state.engineTable, line());
    writeFile(shots + QStringLiteral("/a.bmp"), "not a picture");
    viewer.poll();
    viewer.poll();
    EXPECT_FALSE(viewer.captureTarget().isEmpty());
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/a.bmp")));
    EXPECT_FALSE(QFile::exists(picture()));

    writeFile(shots + QStringLiteral("/b.bmp"), imageBytes("BMP", Qt::red));
    viewer.poll();
    viewer.poll();
    EXPECT_TRUE(viewer.captureTarget().isEmpty());
    EXPECT_EQ(formatOf(picture()), QByteArray("jpeg"));
}

// The light edition uses its own poll interval and starts the viewer maximised. In any folder it
// takes only SFCAN bitmaps, so other bitmaps and every JPEG are left alone.
TEST_F(RecordedViewerTest, LightEditionTakesOnlyTheViewersBmpScreenshotsWhateverTheFolder)
{
    state.lightEdition = true;
    ShapeViewer viewer(state, convertBmpToJpeg);
    EXPECT_EQ(viewer.pollInterval(), ShapeViewer::kLightPollInterval);
    viewer.TriDviewer(&state.engineTable, line());
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].show, WindowShow::Maximised);

    // The screenshot folder is not the viewer's, yet other pictures and every JPEG,
    // the viewer's own included, are left alone.
    const QByteArray jpeg = imageBytes("JPEG", Qt::yellow);
    writeFile(shots + QStringLiteral("/holiday.bmp"), imageBytes("BMP", Qt::red));
    writeFile(shots + QStringLiteral("/SFCAN0001.jpg"), jpeg);
    viewer.poll();
    viewer.poll();
    EXPECT_FALSE(viewer.captureTarget().isEmpty());
    EXPECT_FALSE(QFile::exists(picture()));

    writeFile(shots + QStringLiteral("/SFCAN0002.bmp"), imageBytes("BMP", Qt::red));
    viewer.poll();
    viewer.poll();
    EXPECT_TRUE(viewer.captureTarget().isEmpty());
    EXPECT_EQ(formatOf(picture()), QByteArray("jpeg"));
    EXPECT_FALSE(QFile::exists(shots + QStringLiteral("/SFCAN0002.bmp")));
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/holiday.bmp")));
    EXPECT_EQ(readFile(shots + QStringLiteral("/SFCAN0001.jpg")), jpeg);
}
