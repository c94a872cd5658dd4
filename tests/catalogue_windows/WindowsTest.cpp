/*
 * Drives the catalogue's description, statistics and big-ones windows from a shared fixture: one
 * process-wide QApplication, a scratch home holding a TRAINSET folder, an AppState pointing at it,
 * and a bare QWidget at (100, 50, 400 by 300) serving as the main window. Each test fills the
 * engine or wagon tables with unit records and writes unit files and pictures into the trainset.
 * It then calls the window's methods and checks titles, texts, picture state and stored settings.
 * frmDesc is reached through open, current and closeCurrent, and open returns the same window
 * while one is open, so TearDown closes it before dropping the main window. Questions are
 * scripted, and tests check that none was asked unless one is queued.
 */
#include "catalogue/frmBigOnes.h"
#include "catalogue/frmDesc.h"
#include "catalogue/frmStats.h"

#include "CatalogueTestFiles.h"
#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/WindowPlacement.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

using namespace cattest;

namespace {

// Builds the QApplication on the first call and never deletes it, so every test in the process
// shares one; argc and argv are static because QApplication keeps referring to them for as long as
// it lives.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "catalogue_windows_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Writes an 8 by 6 solid red picture in the given format, making its folder first. The ASSERT_TRUE
// only returns from this helper, so a failed save is reported but the calling test goes on.
void writeImage(const QString& path, const char* format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before SetUp makes the first widget.
        app();
        trainset = home.path("TRAINSET");
        // The state's trainset path points into the scoped home, so the units and pictures written
        // there are what the windows look up.
        state.paths.trainsetPath = trainset;
        mainWindowOwner = std::make_unique<QWidget>();
        // The desc window places itself against this frame when no place is stored.
        mainWindowOwner->setGeometry(100, 50, 400, 300);
    }
    void TearDown() override
    {
        // The desc window is closed and its deferred deletion delivered before the main window
        // goes, so no frmDesc from one test is still current in the next or outlives the widget it
        // was opened on.
        frmDesc::closeCurrent();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mainWindowOwner.reset();
    }

    ScopedHome home;
    QString trainset;
    AppState state;
    std::unique_ptr<QWidget> mainWindowOwner;
    QWidget& mainWindow() { return *mainWindowOwner; }
};

// A unit file with CRLF line ends, holding a Wagon block with Type and Mass lines and an Engine
// block whose Description is "Road switcher.\n"; the desc tests expect the description and the
// lines "Type : Engine" and "Mass : 112t" from it.
const QString kEngineFile = QStringLiteral(
    "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nWagon ( gp38\r\n\tType ( Engine )\r\n\tMass ( 112t )\r\n)\r\n"
    "Engine ( gp38\r\n\tDescription (\r\n\t\t\"Road switcher.\\n\"\r\n\t)\r\n"
    "\tEngineOperatingProcedures (\r\n\t)\r\n)\r\n");

// A selected list line as the main window hands it over.
UnitListSelection selectionOf(const UnitRecord& u, int tableIndex)
{
    // The table index is the unit's row in its table; the kind is Engine whichever table the
    // record was added to.
    return {listLine(u), UnitRef{UnitKind::Engine, tableIndex, u.fileName}};
}

} // namespace

TEST_F(WindowsTest, DescShowsPictureDescriptionAndDataOfTheLinesOwnUnit)
{
    // Two units whose file names differ only in case, each in its own folder with pictures named
    // in mixed case. For the first, which has both a bmp and a JPG, the JPG is expected. For the
    // second, whose jpg is empty, the placeholder is expected rather than its valid bmp, so the
    // jpg is preferred over the bmp.
    const UnitRecord first = unit(trainset + "/A", "gp38.eng", "EMD GP38-2");
    const UnitRecord second = unit(trainset + "/B", "GP38.eng", "GP38 Blue");
    writeUnitFile(first.folderPath + "/gp38.eng", kEngineFile);
    writeUnitFile(second.folderPath + "/GP38.eng", kEngineFile);
    writeImage(first.folderPath + "/gp38.bmp", "BMP");
    writeImage(first.folderPath + "/GP38.JPG", "JPG");
    writeImage(second.folderPath + "/Gp38.Bmp", "BMP");
    writeBytes(second.folderPath + "/gp38.jpg", QByteArray()); // empty after a bmp
    state.engineTable.add(first);
    state.engineTable.add(second);
    // Cleared after the files are written, so the window's path lookups are not answered from a
    // cache filled before those files existed.
    MstsPath::clearCache();

    // Questions the window asks are recorded in q.script.asked; none is queued, and the test
    // checks at the end that none was asked.
    ScopedScriptedQuestions q;
    frmDesc* desc = frmDesc::open(state, &mainWindow());
    // A second open while the window is open hands back the same window.
    EXPECT_EQ(frmDesc::open(state, &mainWindow()), desc);
    // showPic returns the table index of the unit it shows, and found stays -1.
    EXPECT_EQ(desc->showPic("locList", selectionOf(first, 0)), 0);
    EXPECT_EQ(desc->windowTitle(), QStringLiteral("EMD GP38-2"));
    EXPECT_EQ(desc->found, -1);
    // The description, a blank line, a row of 33 asterisks, then one "key : value" line per data
    // field.
    EXPECT_EQ(desc->descriptionText(),
              QStringLiteral("Road switcher.\n\n") + QString(33, u'*')
                  + QStringLiteral("\nType : Engine\nMass : 112t\n"));
    EXPECT_FALSE(desc->placeholderShown());
    EXPECT_EQ(QFileInfo(desc->shownPicture()).fileName(), QStringLiteral("GP38.JPG"));

    // The second unit's own title and picture replace the first's.
    EXPECT_EQ(desc->showPic("locList", selectionOf(second, 1)), 1);
    EXPECT_EQ(desc->windowTitle(), QStringLiteral("GP38 Blue"));
    EXPECT_TRUE(desc->placeholderShown());

    // An undecodable picture shows the placeholder too, never the last unit's picture.
    EXPECT_EQ(desc->showPic("locList", selectionOf(first, 0)), 0);
    // The JPG is made undecodable after it was shown, and showPicOnScreen reads the picture again
    // for the same unit.
    writeBytes(first.folderPath + "/GP38.JPG", "not a picture");
    desc->showPicOnScreen(first);
    EXPECT_TRUE(desc->placeholderShown());
    EXPECT_TRUE(q.script.asked.isEmpty());

    // Nothing selected, or another list name: nothing shown.
    EXPECT_EQ(desc->showPic("locList", {}), -1);
    // An empty selection, or a list name other than locList, returns -1 and clears the
    // description.
    EXPECT_EQ(desc->showPic("frmMain", selectionOf(first, 0)), -1);
    EXPECT_TRUE(desc->descriptionText().isEmpty());
}

TEST_F(WindowsTest, DescShowsOnlyDataLinesForWagons)
{
    // The fourth argument gives the wagon a type; the unit file reused is the engine one.
    UnitRecord wagon = unit(trainset + "/COACH", "coach.wag", "Coach", "Carriage");
    writeUnitFile(wagon.folderPath + "/coach.wag", kEngineFile);
    state.wagonTable.add(wagon);
    ScopedScriptedQuestions q;
    frmDesc* desc = frmDesc::open(state, &mainWindow());
    EXPECT_EQ(desc->showPic("wagList", selectionOf(wagon, 0)), 0);
    // A wagon's title is its file name, not its display name, and its description holds the data
    // lines only, with neither the Description block nor the asterisk row.
    EXPECT_EQ(desc->windowTitle(), QStringLiteral("coach.wag"));
    EXPECT_EQ(desc->descriptionText(), QStringLiteral("Type : Engine\nMass : 112t\n"));
    EXPECT_TRUE(desc->placeholderShown());
    // The placeholder is marked by its tooltip on the Image2 label.
    EXPECT_EQ(desc->findChild<QLabel*>("Image2")->toolTip(), frmDesc::placeholderToolTip());

    // A captured picture replaces the placeholder.
    writeImage(wagon.folderPath + "/coach.jpg", "JPG");
    // setUnitPicture takes a file path and shows it at once, with no new selection.
    desc->setUnitPicture(wagon.folderPath + "/coach.jpg");
    EXPECT_FALSE(desc->placeholderShown());
}

TEST_F(WindowsTest, DescPlaceAndPictureSizeAreKeptInTheSettings)
{
    {
        // With no stored place the window opens beside the main window, one pixel right of its
        // frame and level with the 50 given to setGeometry.
        frmDesc* desc = frmDesc::open(state, &mainWindow());
        // No stored place: beside the main window, level with its top.
        EXPECT_EQ(desc->pos(), QPoint(mainWindow().frameGeometry().right() + 1, 50));
        // These are the default picture height and width in the sliders' units, and the text shown
        // before any unit is chosen.
        EXPECT_EQ(desc->findChild<QSlider*>("sliderV")->value(), 2463);
        EXPECT_EQ(desc->findChild<QSlider*>("SliderH")->value(), 3840);
        EXPECT_EQ(desc->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
                  QStringLiteral("No description available for this unit!\n"));
        // The place and sizes set now are what the close below must store.
        desc->move(300, 200);
        desc->findChild<QSlider*>("sliderV")->setValue(1000);
        desc->findChild<QSlider*>("SliderH")->setValue(2000);
        const QRect picture = desc->findChild<QLabel*>("Image1")->geometry();
        // The slider values are in twips, and the label is sized from them and centred on a fixed
        // point. Its top is int(7305 / 4.712 - 500) = int(1550.30 - 500) = 1050 twips, half of the
        // 1000 height below that point. Its left is int(4110 / 2.05 - 1000) = int(2004.88 - 1000)
        // = 1004 twips, half of the 2000 width.
        EXPECT_EQ(picture.height(), twipsToPixels(1000));
        EXPECT_EQ(picture.width(), twipsToPixels(2000));
        EXPECT_EQ(picture.top(), twipsToPixels(int(7305 / 4.712 - 500)));
        EXPECT_EQ(picture.left(), twipsToPixels(int(4110 / 2.05 - 1000)));
        // Closing stores the place and sizes, and delivering the deferred deletion leaves
        // current() null.
        frmDesc::closeCurrent();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmDesc::current(), nullptr);
    }
    SettingsRecord stored;
    ASSERT_TRUE(readSettings(stored));
    // The place is stored in twips, and the picture sizes as the slider values themselves.
    EXPECT_EQ(stored.integer(Setting::descFormLeft), pixelsToTwips(300));
    EXPECT_EQ(stored.integer(Setting::descFormTop), pixelsToTwips(200));
    EXPECT_EQ(stored.integer(Setting::descPictureHeight), 1000);
    EXPECT_EQ(stored.integer(Setting::descPictureWidth), 2000);

    // Emptying the in-memory settings makes the reopened window take its place and sizes from what
    // was stored.
    state.settings = SettingsRecord();
    frmDesc* again = frmDesc::open(state, &mainWindow());
    EXPECT_EQ(again->pos(), QPoint(300, 200));
    EXPECT_EQ(again->findChild<QSlider*>("sliderV")->value(), 1000);
    EXPECT_EQ(again->findChild<QSlider*>("SliderH")->value(), 2000);
}

TEST_F(WindowsTest, DescPreviousAndNextAskTheMainWindowToMoveTheList)
{
    // The buttons emit stepRequested with the list being followed, state.descShowType, and -1 for
    // previous or 1 for next; the main window is what moves that list.
    frmDesc* desc = frmDesc::open(state, &mainWindow());
    QList<QPair<QString, int>> spy;
    QObject::connect(desc, &frmDesc::stepRequested,
                     [&](const QString& list, int step) { spy.append({list, step}); });
    auto* previous = desc->findChild<QPushButton*>("Command1_0");
    auto* next = desc->findChild<QPushButton*>("Command1_1");
    previous->click(); // no list followed yet
    EXPECT_EQ(spy.count(), 0);
    // Once a list name is set, each click emits exactly one request.
    state.descShowType = "wagList";
    previous->click();
    next->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0].first, QStringLiteral("wagList"));
    EXPECT_EQ(spy[0].second, -1);
    EXPECT_EQ(spy[1].second, 1);
}

TEST_F(WindowsTest, StatsShowsFiguresAndExportsOnChoosingAnOption)
{
    // The unit file has exactly 1,024,000,000 bytes, which shows as 1,000.00 in the megabyte text,
    // so a megabyte here is 1,024,000 bytes (1024 x 1000).
    writeSized(trainset + "/ENG/a.eng", 1'024'000'000);
    state.paths.consistsPath = home.path("CONSISTS");
    UnitRecord e = unit(trainset + "/ENG", "a.eng", "A");
    state.engineTable.add(e);
    MstsPath::clearCache();

    frmStats stats(state, &mainWindow());
    EXPECT_EQ(stats.windowTitle(), QStringLiteral("Allocated space"));
    // Figures carry thousands separators and a trailing space. Figure 9's text is only the space,
    // while its megabyte text reads 0.00.
    EXPECT_EQ(stats.figureText(1), QStringLiteral("1 "));
    EXPECT_EQ(stats.figureText(2), QStringLiteral("1,024,000,000 "));
    EXPECT_EQ(stats.megabyteFigureText(2), QStringLiteral("1,000.00 "));
    EXPECT_EQ(stats.figureText(5), QStringLiteral("1,024,000,000 "));
    EXPECT_EQ(stats.figureText(8), QStringLiteral("0 "));
    EXPECT_EQ(stats.figureText(9), QStringLiteral(" "));
    EXPECT_EQ(stats.megabyteFigureText(9), QStringLiteral("0.00 "));

    ScopedScriptedQuestions q;
    // Choosing Option2 writes the engine and wagon lists at once, one file name per CRLF line. The
    // wagon file exists even when empty, and no question is asked.
    stats.findChild<QRadioButton*>("Option2")->click();
    EXPECT_EQ(readBytes(reportsFolder() + "/Engs1.txt"), QByteArray("a.eng\r\n"));
    EXPECT_EQ(readBytes(reportsFolder() + "/Wags1.txt"), QByteArray());
    EXPECT_TRUE(QFileInfo::exists(reportsFolder() + "/Wags1.txt"));
    EXPECT_TRUE(q.script.asked.isEmpty());
    // Normal asks one question before writing its list.
    stats.findChild<QRadioButton*>("Normal")->click();
    EXPECT_EQ(q.script.asked.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(reportsFolder() + "/Engines list.txt"));

    auto* exit = stats.findChild<QPushButton*>("cmdExit");
    // Exit is the default button, so Enter closes the window.
    EXPECT_TRUE(exit->isDefault());
    EXPECT_EQ(exit->text(), QStringLiteral("&Exit"));
}

TEST_F(WindowsTest, BigOnesFillsItsFiveRows)
{
    UnitRecord a = unit(trainset + "/A", "a.eng", "Alpha");
    a.maxPower = "1500kW";
    a.length = 22.5f;
    a.mass = 80.45f;
    UnitRecord b = unit(trainset + "/B", "b.eng", "Bravo");
    b.maxPower = "2000hp";
    b.length = 22.5f;
    b.mass = 90;
    state.engineTable.add(a);
    state.engineTable.add(b);
    UnitRecord w = unit(trainset + "/W", "w.wag", "Whisky", "Freight");
    w.length = 12.3f;
    w.mass = 0;
    state.wagonTable.add(w);

    frmBigOnes big(state, &mainWindow());
    EXPECT_EQ(big.windowTitle(), QStringLiteral("The big ones"));
    // Alpha and Bravo tie at 22.5 m, and Alpha, added first, is the one named. Whisky, the only
    // wagon, fills both wagon rows even with a mass of 0. Lengths and masses get m and t appended,
    // and power is shown as stored.
    const QStringList names{"Bravo", "Alpha", "Bravo", "Whisky", "Whisky"};
    const QStringList values{"2000hp", "22.5m", "90t", "12.3m", "0t"};
    // Rows are numbered 1 to 5, hence names[row - 1].
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(big.nameText(row), names[row - 1]) << row;
        EXPECT_EQ(big.valueText(row), values[row - 1]) << row;
    }
}

TEST_F(WindowsTest, GesturesCloseAndReopenThePictureWindowAroundADel)
{
    const UnitRecord u = unit(trainset + "/GP38", "gp38.eng", "GP38");
    writeUnitFile(u.folderPath + "/gp38.eng", kEngineFile);
    state.engineTable.add(u);
    // The desc window fills the hooks, so the gestures can close and reopen it around a delete.
    UnitListGestures::Hooks hooks;
    frmDesc::fillGestureHooks(hooks, state, &mainWindow());
    int refreshed = 0;
    // The list refresh hook is replaced with one that counts calls and empties the engine table,
    // so the test sees the delete refresh the list once.
    hooks.refreshList = [&](UnitKind) {
        ++refreshed;
        state.engineTable.clear();
        return true;
    };
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;

    // Right click: the window opens showing the unit.
    gestures.mouseDown(UnitKind::Engine, selectionOf(u, 0), Qt::RightButton, Qt::NoModifier);
    // A QPointer turns null when its window is deleted, which shows whether the delete closed the
    // first window.
    QPointer<frmDesc> before = frmDesc::current();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->isVisible());
    EXPECT_EQ(before->windowTitle(), QStringLiteral("GP38"));

    // Yes answers the delete's confirmation question.
    q.script.queue(Answer::Yes);
    gestures.keyDown(UnitKind::Engine, selectionOf(u, 0), Qt::Key_Delete, Qt::NoModifier);
    // Delivers the deferred deletion of the window closed during the gesture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(before); // closed (and unloaded) during the gesture
    // A window is open again afterwards, a new one since the first is gone.
    ASSERT_TRUE(frmDesc::current());
    EXPECT_TRUE(frmDesc::current()->isVisible());
    // The unit's folder is moved into the home's trash, with its file inside.
    EXPECT_FALSE(QFileInfo::exists(u.folderPath));
    EXPECT_TRUE(QFileInfo::exists(home.trashFiles() + "/GP38/gp38.eng"));
}
