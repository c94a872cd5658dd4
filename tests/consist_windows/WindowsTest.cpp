/*
 * Drives the consist program's dialogs through Qt with synthetic key and mouse events: the consist
 * chooser, the picture preview, the random-consist window, the max-velocity calculator and the
 * quantity prompt. Every test shares the fixture's state, model, settings file and scripted
 * message answers. A modal dialog blocks inside its open call, so `whenShown` queues the test's
 * actions on a zero-delay timer before the call. The preview and random windows are single
 * instances that outlive a test. `TearDown` closes them and flushes deferred deletes so each test
 * starts with neither open.
 */
#include "WindowsTestSupport.h"

#include "common/MstsPath.h"
#include "common/Numbers.h"
#include "common/OutsideProgram.h"
#include "common/Settings.h"
#include "common/WindowPlacement.h"
#include "consist/ConsistChooser.h"
#include "consist/RandomConsist.h"
#include "consist/frmLoadCon.h"
#include "consist/frmMaxVelocity.h"
#include "consist/frmPreview.h"
#include "consist/frmQtd.h"
#include "consist/frmRand.h"
#include "tests/support/ListLineUnits.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

using namespace conwin;

namespace {

// Creates the one `QApplication` on first use and keeps it for the whole run. `argc` and `argv`
// are static because Qt requires them to stay valid for the application's lifetime.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "consist_windows_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

void writeImage(const QString& path, const char* format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The `ASSERT` only ends this helper, so callers continue after a failed save with the picture
    // missing.
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// A 1 x 1 GIF (Qt reads GIFs but does not write them).
void writeGif(const QString& path)
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0, 0x2c,
        0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
    writeBytes(path, QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// Sends only a key press with key code 0 and the character as text, so widgets that filter on the
// typed text see each character. No release events are sent.
void typeInto(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

// Runs action on the modal window once it is shown.
template <typename Window>
void whenShown(std::function<void(Window*)> action)
{
    // The zero-delay timer fires once the event loop runs, which is inside the modal open call
    // that follows. Calling this after the open would be too late.
    QTimer::singleShot(0, [action] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        // A failed `ASSERT` here returns from the lambda only, so the dialog stays open.
        ASSERT_NE(window, nullptr);
        action(window);
    });
}

class WindowsTest : public WindowsFixture {
protected:
    void SetUp() override { app(); }
    void TearDown() override
    {
        // Closing the single-instance windows and flushing `DeferredDelete` actually destroys
        // them, so `current()` is null for the next test.
        frmPreview::closeCurrent();
        frmRand::closeCurrent();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int rowOf(QListWidget* list, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == text)
                return i;
        }
        // Returns -1 when no line has exactly that text.
        return -1;
    }
    void storeLastConsist(const QString& line)
    {
        // Stores the line the chooser compares with its own list lines when it preselects.
        SettingsRecord record;
        record.setText(Setting::lastConsist, line);
        ASSERT_TRUE(writeSettings(record));
    }
};

// --- consist chooser -------------------------------------------------------------------

TEST_F(WindowsTest, ChooserListsFilesWithWagonCountsAndPreselectsTheLastChoice)
{
    addWagon(makeWagon(trainset, "w")); // the wagons a load counts are those installed
    // Consist loading counts only installed wagons, so one wagon "w" is added first.
    writeBytes(consistPath("Ten.con"), mstsFile(consistLines("Ten wagons", QStringList(10, "w"))));
    writeBytes(consistPath("nine.con"), mstsFile(consistLines("Nine", QStringList(9, "w"))));
    writeBytes(consistPath("empty.con"), mstsFile(consistLines("", {})));
    storeLastConsist(ConsistChooser::consistListLine("nine.con", 9));

    frmLoadCon chooser(state, *model, nullptr);
    EXPECT_EQ(chooser.windowTitle(), "Load consist");
    ASSERT_EQ(chooser.conList->count(), 3);
    // Each line is the file name padded to 50 characters, then the count right-aligned in two
    // characters with "wagons", or "No wagons" for zero. Files sort regardless of letter case,
    // which puts Ten.con last.
    EXPECT_EQ(chooser.conList->item(0)->text(), "empty.con" + QString(41, ' ') + "No wagons");
    EXPECT_EQ(chooser.conList->item(1)->text(), "nine.con" + QString(42, ' ') + " 9 wagons");
    EXPECT_EQ(chooser.conList->item(2)->text(), "Ten.con" + QString(43, ' ') + "10 wagons");
    EXPECT_EQ(chooser.Label2->text(), "3");

    // `activate` preselects the stored line. It also shows that file's Name and sets the model's
    // consist path.
    chooser.activate();
    EXPECT_EQ(chooser.conList->currentRow(), 1);
    EXPECT_EQ(chooser.Label1->text(), "Nine");
    EXPECT_EQ(model->consistFilePath(), consistPath("nine.con"));

    chooser.conList->setCurrentRow(0);
    EXPECT_EQ(chooser.Label1->text(), "empty.con"); // no Name line: the file name
}

TEST_F(WindowsTest, ChooserDoesNotPreselectAChangedLine)
{
    addWagon(makeWagon(trainset, "w"));
    writeBytes(consistPath("nine.con"), mstsFile(consistLines("Nine", QStringList(9, "w"))));
    // The stored line says 8 wagons but the file now has 9. The lines differ, so nothing is
    // preselected.
    storeLastConsist(ConsistChooser::consistListLine("nine.con", 8));
    frmLoadCon chooser(state, *model, nullptr);
    chooser.activate();
    EXPECT_TRUE(chooser.conList->selectedItems().isEmpty());
}

TEST_F(WindowsTest, ChooserOkStoresTheChoiceAsksToSaveAndLoads)
{
    addWagon(makeWagon(trainset, "w1"));
    writeBytes(consistPath("next.con"), mstsFile(consistLines("Next one", {"w1", "w1", "w1"})));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    // The model holds an unsaved wagon, so OK asks to save. This No lets the load proceed.
    answers.script.queue(Answer::No);

    whenShown<frmLoadCon>([](frmLoadCon* chooser) {
        chooser->conList->setCurrentRow(0);
        chooser->OKButton_Click();
    });
    frmLoadCon::open(state, *model, nullptr);

    EXPECT_EQ(messages(), QStringList{"Save changes to the consist?"});
    // The file-name box drops the ".con" extension. The freshly loaded consist is unchanged, and
    // the chosen line is stored with its current count.
    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "next");
    EXPECT_EQ(model->wagonCount(), 3);
    EXPECT_FALSE(model->consistChanged());
    EXPECT_EQ(storedSettings().trimmed(Setting::lastConsist),
              ConsistChooser::consistListLine("next.con", 3));
}

// Two folders hold hopper.wag; the consist names the second in its own letter case.
// Enter on the chooser's line loads that folder's wagon: its totals, and its picture
// in the open preview.
TEST_F(WindowsTest, ChooserLoadsTheUnitOfTheFolderTheConsistNames)
{
    UnitRecord grain = makeWagon(trainset, "hopper", "Freight", "A", 19, 30);
    grain.folderName = "Grain Set";
    grain.folderPath = trainset + "/Grain Set";
    UnitRecord bay = makeWagon(trainset, "hopper", "Freight", "A", 17.5f, 25);
    bay.folderName = "Bay Hoppers";
    bay.folderPath = trainset + "/Bay Hoppers";
    addWagon(grain);
    addWagon(bay);
    writeImage(grain.folderPath + "/hopper.jpg", "JPG");
    writeImage(bay.folderPath + "/hopper.jpg", "JPG");
    // The unit files are there, as the catalogue found them.
    writeBytes(grain.folderPath + "/hopper.wag", "wagon");
    writeBytes(bay.folderPath + "/hopper.wag", "wagon");
    // The consist names the folder as "bay hoppers", in different letter case from "Bay Hoppers".
    writeBytes(consistPath("bay.con"), mstsFile(consistLines("Bay", {"hopper", "hopper"}, "\"bay hoppers\"")));

    // Opens the preview before loading, to show that an open preview follows the load.
    frmPreview::Command3_Click(state, *model, nullptr);
    ASSERT_NE(frmPreview::current(), nullptr);
    whenShown<frmLoadCon>([](frmLoadCon* chooser) {
        chooser->conList->setCurrentRow(0);
        pressKey(chooser->conList, Qt::Key_Return);
    });
    frmLoadCon::open(state, *model, nullptr);

    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "bay");
    EXPECT_EQ(model->slot(0).folderPath, bay.folderPath);
    // Two hoppers at 17.5 and 25 give 35 and 50. The Grain Set hopper would give 38 and 60, so
    // these totals prove which folder was used.
    EXPECT_EQ(model->totalLength(), 35.0f);
    EXPECT_EQ(model->totalMass(), 50.0f);
    EXPECT_EQ(frmPreview::current()->shownPicture(0), bay.folderPath + "/hopper.jpg");
    EXPECT_EQ(frmPreview::current()->shownPicture(1), bay.folderPath + "/hopper.jpg");
}

TEST_F(WindowsTest, ChooserCancelForgetsThePathAndLoadsNothing)
{
    addWagon(makeWagon(trainset, "w1"));
    writeBytes(consistPath("next.con"), mstsFile(consistLines("Next one", {"w1"})));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));

    whenShown<frmLoadCon>([](frmLoadCon* chooser) {
        chooser->conList->setCurrentRow(0);
        pressKey(chooser->conList, Qt::Key_Escape);
    });
    frmLoadCon::open(state, *model, nullptr);

    // Escape closes the chooser without loading. It also clears the consist path that selecting a
    // line had set, without a save question or a settings write.
    EXPECT_EQ(model->consistFilePath(), "");
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(model->slot(0).fileName, "w1.wag");
    EXPECT_TRUE(isNotSet(storedSettings().trimmed(Setting::lastConsist))); // not written
}

TEST_F(WindowsTest, ChooserDelAsksThenReadsTheFolderAgain)
{
    writeBytes(consistPath("a.con"), mstsFile(consistLines("A", {})));
    writeBytes(consistPath("b.con"), mstsFile(consistLines("B", {})));
    frmLoadCon chooser(state, *model, nullptr);
    chooser.conList->setCurrentRow(0);

    answers.script.queue(Answer::No);
    pressKey(chooser.conList, Qt::Key_Delete);
    // No keeps the file but still rereads the list, which clears the selection.
    EXPECT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(fileExists(consistPath("a.con")));
    EXPECT_EQ(chooser.conList->count(), 2);
    EXPECT_TRUE(chooser.conList->selectedItems().isEmpty());

    // The list is read again from the folder: a file put there meanwhile shows up.
    writeBytes(consistPath("c.con"), mstsFile(consistLines("C", {})));
    chooser.conList->setCurrentRow(0);
    answers.script.queue(Answer::Yes);
    pressKey(chooser.conList, Qt::Key_Delete);
    // Yes moves the file into a trash folder below the test directory, searched recursively below.
    // The list is then read again, so c.con appears beside b.con.
    EXPECT_FALSE(fileExists(consistPath("a.con")));
    ASSERT_EQ(chooser.conList->count(), 2);
    EXPECT_EQ(chooser.conList->item(0)->text().left(5), "b.con");
    EXPECT_EQ(chooser.conList->item(1)->text().left(5), "c.con");
    EXPECT_TRUE(chooser.conList->selectedItems().isEmpty());
    EXPECT_EQ(chooser.Label2->text(), "2");
    // The model's path still names the deleted file, because it was set when the line was
    // selected.
    EXPECT_EQ(model->consistFilePath(), consistPath("a.con"));
    bool inTrash = false;
    for (QDirIterator it(dir.path() + "/trash", QDirIterator::Subdirectories); it.hasNext();) {
        if (it.next().endsWith("/a.con"))
            inTrash = true;
    }
    EXPECT_TRUE(inTrash);

    // Nothing selected: Del does nothing.
    const qsizetype asked = answers.script.asked.size();
    pressKey(chooser.conList, Qt::Key_Delete);
    EXPECT_EQ(answers.script.asked.size(), asked);
}

TEST_F(WindowsTest, ChooserFirstLetterAndCtrlClickEditor)
{
    writeBytes(consistPath("alpha.con"), mstsFile(consistLines("A", {})));
    writeBytes(consistPath("Bravo.con"), mstsFile(consistLines("B", {})));
    frmLoadCon chooser(state, *model, nullptr);
    chooser.resize(chooser.size());
    chooser.show();

    // Typing a letter moves to the first line starting with it, regardless of letter case. A
    // letter with no match leaves the current line as it is.
    pressKey(chooser.conList, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(chooser.conList->currentRow(), 1);
    pressKey(chooser.conList, Qt::Key_Z, Qt::NoModifier, "z");
    EXPECT_EQ(chooser.conList->currentRow(), 1);

    RecordingLauncher launcher;
    setLauncher(&launcher);
    const QPoint onFirst = chooser.conList->visualItemRect(chooser.conList->item(0)).center();
    auto ctrlClick = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, onFirst,
                          chooser.conList->viewport()->mapToGlobal(onFirst), Qt::LeftButton,
                          Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(chooser.conList->viewport(), &press);
    };
    // Without an editor the message comes first, also where no line is hit.
    const QPoint below(5, chooser.conList->viewport()->height() - 3);
    QMouseEvent pressBelow(QEvent::MouseButtonPress, below, chooser.conList->viewport()->mapToGlobal(below),
                           Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    chooser.conList->clearSelection();
    // A Ctrl-click below the last line still shows the editor message, as long as no editor is
    // set.
    QApplication::sendEvent(chooser.conList->viewport(), &pressBelow);
    ctrlClick();
    const QString noEditor =
        "Please select \"Options\" from the menu and choose a text editor program.";
    EXPECT_EQ(messages(), QStringList({noEditor, noEditor}));
    EXPECT_TRUE(launcher.calls.isEmpty());

    state.paths.editorPath = "/usr/bin/editor";
    ctrlClick();
    // The launcher is a local, so it is detached before the `ASSERT` that could return early.
    setLauncher(nullptr);
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].program, "/usr/bin/editor");
    EXPECT_EQ(launcher.calls[0].arguments, QStringList{consistPath("alpha.con")});
    // The Ctrl-click also selects the line it hit.
    EXPECT_EQ(chooser.conList->currentRow(), 0);
    chooser.hide();
}

// --- preview --------------------------------------------------------------------------

TEST_F(WindowsTest, PreviewPicksThePictureBesideEachUnit)
{
    const QString stock = trainset + "/Stock/";
    // Each name sets up one case of picture lookup: jpg beside bmp, bmp only in capitals, an empty
    // jpg with a gif, an unreadable jpg with a bmp, and no picture at all.
    const char* names[] = {"jpgbmp", "onlybmp", "emptyjpg", "brokenjpg", "nopicture"};
    for (const char* name : names)
        addWagon(makeWagon(trainset, name));
    writeImage(stock + "jpgbmp.jpg", "JPG");
    writeImage(stock + "jpgbmp.bmp", "BMP");
    writeImage(stock + "ONLYBMP.BMP", "BMP");
    writeBytes(stock + "emptyjpg.jpg", QByteArray());
    writeGif(stock + "emptyjpg.gif");
    writeBytes(stock + "brokenjpg.jpg", "not a picture");
    writeImage(stock + "brokenjpg.bmp", "BMP");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(i))));

    frmPreview::Command3_Click(state, *model, nullptr);
    frmPreview* preview = frmPreview::current();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Preview");
    // The jpg wins over the bmp, and a capitalised "ONLYBMP.BMP" still matches. An empty or
    // unreadable jpg falls through to the gif or bmp. A wagon without a picture, or an empty slot,
    // shows nothing.
    EXPECT_EQ(preview->shownPicture(0), stock + "jpgbmp.jpg");
    EXPECT_EQ(preview->shownPicture(1), stock + "ONLYBMP.BMP");
    EXPECT_EQ(preview->shownPicture(2), stock + "emptyjpg.gif");
    EXPECT_EQ(preview->shownPicture(3), stock + "brokenjpg.bmp");
    EXPECT_EQ(preview->shownPicture(4), "");
    EXPECT_EQ(preview->shownPicture(5), ""); // empty slot
    EXPECT_FALSE(preview->Picture1[0]->pixmap().isNull());
    EXPECT_TRUE(preview->Picture1[4]->pixmap().isNull());

    // Another page: the paging button refreshes it.
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(4))));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    // A page holds six slots. The seventh wagon, in slot 6, moves the model to page 1.
    ASSERT_EQ(model->currentPage(), 1); // the add moved on from the full page
    model->cmdHome();
    EXPECT_EQ(preview->shownPicture(1), stock + "ONLYBMP.BMP");
    model->cmdMove(1);
    EXPECT_EQ(preview->shownPicture(0), stock + "jpgbmp.jpg");
    // Page 1 shows slot 6 (jpgbmp) in its first box. Slot 7 is empty.
    EXPECT_EQ(preview->shownPicture(1), "");

    // Emptying the consist empties the pictures.
    model->setConsistChanged(false);
    model->clearAll();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(preview->shownPicture(k), "") << k;

    // The button again closes it.
    frmPreview::Command3_Click(state, *model, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmPreview::current(), nullptr);
}

TEST_F(WindowsTest, PreviewKeepsItsPlace)
{
    SettingsRecord record;
    record.setInteger(Setting::previewFormLeft, 1500);
    record.setInteger(Setting::previewFormTop, 3000);
    ASSERT_TRUE(writeSettings(record));

    frmPreview* preview = frmPreview::open(state, *model, nullptr);
    preview->show();
    preview->activate();
    // Stored placements are in twips and are converted to pixels when the window opens.
    EXPECT_EQ(preview->pos(), QPoint(twipsToPixels(1500), twipsToPixels(3000)));

    preview->move(twipsToPixels(2400), twipsToPixels(720));
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing writes the moved position back in twips.
    EXPECT_EQ(storedSettings().integer(Setting::previewFormLeft), 2400);
    EXPECT_EQ(storedSettings().integer(Setting::previewFormTop), 720);
}

// --- random consist ---------------------------------------------------------------------

class RandomWindowTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        addWagon(makeWagon(trainset, "box1"));
        addWagon(makeWagon(trainset, "box2"));
        addWagon(makeWagon(trainset, "box3"));
        // Only the three box wagons match the default Freight type with coupler "A". BOXCAPS
        // differs in case, the coach in type and the chain in coupler.
        addWagon(makeWagon(trainset, "BOXCAPS", "FREIGHT"));
        addWagon(makeWagon(trainset, "coach", "Carriage"));
        addWagon(makeWagon(trainset, "chain", "Freight", "C"));
    }
    frmRand* openWindow()
    {
        frmRand* window = frmRand::open(state, *model, nullptr);
        // Swaps in the fixture's seeded source so the draws can be repeated.
        window->setRandomSource(&source);
        return window;
    }
    void checkAll(frmRand* window)
    {
        for (int i = 0; i < window->wagList->count(); ++i)
            window->wagList->item(i)->setCheckState(Qt::Checked);
    }
    QStringList consistFiles()
    {
        QStringList files;
        // Collects file names up to the first slot without a display name, stopping at 300 slots.
        for (int s = 0; s < 300 && !model->slot(s).displayName.isEmpty(); ++s)
            files << model->slot(s).fileName;
        return files;
    }
    RandomSource source{2024};
};

TEST_F(RandomWindowTest, OpensOnAutomaticFreightAndFilters)
{
    frmRand* window = openWindow();
    EXPECT_EQ(window->windowTitle(), "Random consist");
    EXPECT_TRUE(window->Option1[0]->isChecked());
    EXPECT_TRUE(window->Option2[0]->isChecked());
    EXPECT_EQ(window->Text1->text(), "0");
    // The window opens on the first option of each group, a count of "0" and the three matching
    // wagons, none of them checked.
    EXPECT_EQ(window->wagList->count(), 3);
    EXPECT_EQ(window->lblWag->text(), "3");
    EXPECT_EQ(window->Label3->text(), "wagons");
    EXPECT_EQ(window->wagList->item(0)->checkState(), Qt::Unchecked);

    window->Option2[1]->click();
    EXPECT_EQ(window->typeFilter(), "Carriage");
    EXPECT_EQ(window->lblWag->text(), "1");
    // One matching carriage gives the singular label.
    EXPECT_EQ(window->Label3->text(), "wagon");
    window->Option2[0]->click();
    window->Option1[1]->click();
    EXPECT_EQ(window->couplerFilter(), "C");
    EXPECT_EQ(window->wagList->count(), 1);

    // A second press only brings the open window forward.
    EXPECT_EQ(frmRand::open(state, *model, nullptr), window);
}

TEST_F(RandomWindowTest, CheckAllAndThePictureOfAClickedLine)
{
    // Only box2 has a picture, so box3 in row 2 shows nothing.
    writeImage(trainset + "/Stock/box2.jpg", "JPG");
    frmRand* window = openWindow();
    window->cmdCheckAll_Click();
    for (int i = 0; i < window->wagList->count(); ++i)
        EXPECT_EQ(window->wagList->item(i)->checkState(), Qt::Checked);
    window->cmdUncheckAll_Click();
    EXPECT_EQ(window->wagList->item(2)->checkState(), Qt::Unchecked);

    // Check all ends on the first line, as a Home key would: its picture shows.
    writeGif(trainset + "/Stock/box1.gif");
    // The GIF is written after the window has already looked up pictures. The path cache is
    // cleared so that the lookup finds the new file.
    MstsPath::clearCache();
    window->wagList->setCurrentRow(2);
    window->cmdCheckAll_Click();
    EXPECT_EQ(window->wagList->currentRow(), 0);
    EXPECT_EQ(window->shownPicture(), trainset + "/Stock/box1.gif");
    // And a move by key shows the line it lands on.
    window->wagList->setCurrentRow(1);
    EXPECT_EQ(window->shownPicture(), trainset + "/Stock/box2.jpg");

    window->wagList->setCurrentRow(1);
    window->wagList_Click();
    EXPECT_EQ(window->shownPicture(), trainset + "/Stock/box2.jpg");
    window->wagList->setCurrentRow(2);
    window->wagList_Click();
    EXPECT_EQ(window->shownPicture(), "");
}

TEST_F(RandomWindowTest, CountsOfZeroOrLessChangeNothing)
{
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    model->setConsistChanged(false);
    frmRand* window = openWindow();
    checkAll(window);
    // Each of these counts is refused with no message. The consist, its changed flag and the open
    // window all stay as they were.
    for (const QString& count : {QString("0"), QString(""), QString("abc"), QString("-3")}) {
        window->Text1->setText(count);
        window->Command1_Click();
        EXPECT_EQ(consistFiles(), QStringList{"box1.wag"}) << count.toStdString();
        EXPECT_FALSE(model->consistChanged()) << count.toStdString();
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

TEST_F(RandomWindowTest, MoreThan150IsRefused)
{
    frmRand* window = openWindow();
    checkAll(window);
    window->Text1->setText("151");
    window->Command1_Click();
    // A count of 151 is refused with an exclamation message, adds nothing and keeps the window
    // open.
    EXPECT_EQ(messages(), QStringList{"The maximum number of wagons you can add is 150!"});
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(consistFiles().isEmpty());
    EXPECT_TRUE(window->isVisible());

    window->Text1->setText("150");
    window->Command1_Click();
    EXPECT_EQ(consistFiles().size(), 150);
    EXPECT_EQ(model->wagonCount(), 150);
    // A valid count fills the consist and closes the window.
    EXPECT_EQ(frmRand::current(), nullptr);
}

TEST_F(RandomWindowTest, ReplacingAChangedConsistAsksToSave)
{
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(4))));
    frmRand* window = openWindow();
    // Only box2 is checked, so both drawn wagons are box2.
    window->wagList->item(1)->setCheckState(Qt::Checked);
    window->Text1->setText("2");
    answers.script.queue(Answer::No);
    window->Command1_Click();
    EXPECT_EQ(messages(), QStringList{"Save changes to the consist?"});
    EXPECT_EQ(consistFiles(), (QStringList{"box2.wag", "box2.wag"}));
    EXPECT_TRUE(model->consistChanged());
}

TEST_F(RandomWindowTest, FixedSeedGivesTheSameConsistAndThePlaceIsKept)
{
    SettingsRecord record;
    record.setInteger(Setting::randomFormLeft, 1440);
    record.setInteger(Setting::randomFormTop, 2880);
    ASSERT_TRUE(writeSettings(record));

    QStringList drawn[2];
    for (QStringList& consist : drawn) {
        // Reseeding before each opening makes the two runs draw the same eight wagons.
        source.seed(99);
        frmRand* window = openWindow();
        EXPECT_EQ(window->pos(), QPoint(twipsToPixels(1440), twipsToPixels(2880)));
        checkAll(window);
        window->Text1->setText("8");
        model->setConsistChanged(false);
        window->Command1_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        consist = consistFiles();
    }
    EXPECT_EQ(drawn[0].size(), 8);
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_EQ(QSet<QString>(drawn[0].begin(), drawn[0].begin() + 3),
              (QSet<QString>{"box1.wag", "box2.wag", "box3.wag"}));
    // The window was never moved, so closing it writes back the same placement.
    EXPECT_EQ(storedSettings().integer(Setting::randomFormLeft), 1440);
    EXPECT_EQ(storedSettings().integer(Setting::randomFormTop), 2880);
}

TEST_F(RandomWindowTest, SmallWindowsOpenOnTheScreenAndOffTheMainMenuAndToolbar)
{
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.addToolBar(QStringLiteral("Toolbar1"))->addAction(QStringLiteral("New"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(screen.left(), screen.top(), 500, 300);
    main.show();
    QApplication::processEvents();
    const QToolBar* bar = main.findChild<QToolBar*>();
    // The global y of the toolbar's bottom edge is the highest a small window may open.
    const int barBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();

    const struct {
        const char* name;
        int left, top; // twips
    } stored[] = {
        {"nothing stored", 0, 0},
        {"above the screen", 300, -540},
        {"far right", 30000, 1500},
    };
    for (const auto& c : stored) {
        SCOPED_TRACE(c.name);
        SettingsRecord record;
        record.setInteger(Setting::previewFormLeft, c.left);
        record.setInteger(Setting::previewFormTop, c.top);
        record.setInteger(Setting::randomFormLeft, c.left);
        record.setInteger(Setting::randomFormTop, c.top);
        ASSERT_TRUE(writeSettings(record));

        frmPreview* preview = frmPreview::open(state, *model, &main);
        preview->show();
        preview->activate();
        frmRand* random = frmRand::open(state, *model, &main);
        for (QWidget* window : {static_cast<QWidget*>(preview), static_cast<QWidget*>(random)}) {
            const QRect where(window->pos(), window->frameGeometry().size());
            // Whatever was stored, each window must open below the main window's toolbar and
            // within the screen horizontally.
            EXPECT_GE(where.top(), barBottom) << window->objectName().toStdString();
            EXPECT_GE(where.left(), 0) << window->objectName().toStdString();
            EXPECT_LE(where.right(), screen.right()) << window->objectName().toStdString();
        }
        preview->close();
        random->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- maximum-velocity calculator ------------------------------------------------------------

TEST_F(WindowsTest, CalculatorFiltersKeysAndHandsItsValuesToTheConsist)
{
    // The header's two numbers fill Text6 and Text7. Text3 starts at 75.
    model->setHeaderText(ConsistModel::MaxVelocityBox, "40.00000 1.00000");
    frmMaxVelocity calculator(*model, nullptr);
    EXPECT_EQ(calculator.windowTitle(), "Maxvelocity calculator");
    EXPECT_EQ(calculator.Text[MaxVelocity::Text3]->text(), "75");
    EXPECT_EQ(calculator.Text[MaxVelocity::Text6]->text(), "40.00000");
    EXPECT_EQ(calculator.Text[MaxVelocity::Text7]->text(), "1.00000");

    // Letters, '-' and spaces are dropped, so only the digits "160" remain.
    typeInto(calculator.Text[MaxVelocity::Text2], "1a6-0 ");
    EXPECT_EQ(calculator.Text[MaxVelocity::Text2]->text(), "160");
    typeInto(calculator.Text[MaxVelocity::Text5], "40");
    calculator.Command1_Click();
    EXPECT_EQ(calculator.Text[MaxVelocity::Text1]->text(), "99.4193");
    EXPECT_EQ(calculator.Text[MaxVelocity::Text6]->text(), "59.2592");
    EXPECT_EQ(calculator.Text[MaxVelocity::Text7]->text(), "0.25");

    // Accepting hands Text6 and Text7, joined by a space, to the model as its result, leaving the
    // header box itself unchanged.
    calculator.Command4_Click();
    EXPECT_EQ(calculator.result(), QDialog::Accepted);
    EXPECT_EQ(model->maxVelocityResult(), "59.2592 0.25");
    EXPECT_EQ(model->headerText(ConsistModel::MaxVelocityBox), "40.00000 1.00000");
}

TEST_F(WindowsTest, CalculatorRefusesAZeroEfficiencyAndEmptyResults)
{
    frmMaxVelocity calculator(*model, nullptr);
    calculator.Text[MaxVelocity::Text3]->clear();
    typeInto(calculator.Text[MaxVelocity::Text3], "0");
    calculator.Command1_Click();
    // An efficiency of 0 is refused with a critical message before any calculation.
    EXPECT_EQ(messages(), QStringList{"The efficiency factor must be greater than 0"});
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);

    calculator.Command4_Click(); // both result boxes empty
    // Accepting with both result boxes empty shows a second message, stores no result and does not
    // accept.
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(model->maxVelocityResult(), "");
    EXPECT_NE(calculator.result(), QDialog::Accepted);

    // Cancel leaves the result empty.
    calculator.Command3_Click();
    EXPECT_EQ(model->maxVelocityResult(), "");
}

TEST_F(WindowsTest, CalculatorWarningBlinks)
{
    frmMaxVelocity calculator(*model, nullptr);
    EXPECT_TRUE(calculator.warningIsBlue());
    EXPECT_EQ(calculator.Timer1->interval(), 500);
    EXPECT_TRUE(calculator.Timer1->isActive());
    // Each 500 ms tick switches the warning label between blue and red.
    calculator.Timer1_Timer();
    EXPECT_FALSE(calculator.warningIsBlue());
    EXPECT_EQ(calculator.Label12->palette().color(QPalette::WindowText), QColor(Qt::red));
    calculator.Timer1_Timer();
    EXPECT_TRUE(calculator.warningIsBlue());
}

// --- quantity prompt -------------------------------------------------------------------------

TEST_F(WindowsTest, QuantityPromptFiltersKeysAndCounts)
{
    frmQtd prompt;
    EXPECT_EQ(prompt.windowTitle(), "");
    EXPECT_EQ(prompt.Label2->text(), "Select the number of wagons to insert:");
    typeInto(prompt.Text1, "1a -/2");
    // Letters, spaces and '-' are dropped, but '/' is kept with the digits.
    EXPECT_EQ(prompt.Text1->text(), "1/2");
    typeInto(prompt.Text1, "9");
    EXPECT_EQ(prompt.Text1->text(), "1/2"); // three characters at most
    pressKey(prompt.Text1, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(prompt.Text1->text(), "1/");
    // OK on "1/" reads the leading number, so the count is 1.
    prompt.OKButton_Click();
    EXPECT_EQ(frmQtd::multipleCount, 1);

    frmQtd cancelled;
    typeInto(cancelled.Text1, "12");
    // Cancel sets the count to 0 whatever was typed.
    cancelled.CancelButton_Click();
    EXPECT_EQ(frmQtd::multipleCount, 0);

    frmQtd closed;
    // The count is set to 12 first, so the test can see that the close box resets it.
    frmQtd::multipleCount = 12;
    closed.show();
    closed.close(); // the close box counts as Cancel
    EXPECT_EQ(frmQtd::multipleCount, 0);
}

TEST_F(WindowsTest, AddSeveralAsksThePromptWithTheWagonsName)
{
    addWagon(makeWagon(trainset, "box"));
    QString shownName;
    whenShown<frmQtd>([&shownName](frmQtd* prompt) {
        shownName = prompt->Label1->text();
        typeInto(prompt->Text1, "3");
        pressKey(prompt->Text1, Qt::Key_Return, Qt::NoModifier, "\r");
    });
    // The prompt names the wagon of the given line. Entering 3 inserts three copies with uids 0 to
    // 2.
    frmQtd::insMultiple(*model, listLineOf(state.wagonTable.at(0)), 0, nullptr);
    EXPECT_EQ(shownName, "box display");
    EXPECT_EQ(model->wagonCount(), 3);
    EXPECT_EQ(model->slot(2).uid, 2.0f);

    whenShown<frmQtd>([](frmQtd* prompt) {
        typeInto(prompt->Text1, "100");
        pressKey(prompt->Text1, Qt::Key_Return, Qt::NoModifier, "\r");
    });
    frmQtd::insMultiple(*model, listLineOf(state.wagonTable.at(0)), 0, nullptr);
    EXPECT_EQ(model->wagonCount(), 3);
    // With 100 entered, one message is shown and nothing is inserted, so the count stays 3.
    EXPECT_EQ(messages().size(), 1);
}

} // namespace
