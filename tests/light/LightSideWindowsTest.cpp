/*
 * Drives the running program's side windows (picture, preview, random draw, consist chooser) and
 * its unit-list gestures through the fixture's main window. The language choice is stored before
 * start-up, so the titles and messages checked come in that language. Window places go through the
 * fixture's registry in twips and are compared in pixels after conversion for the window's own
 * screen. Questions the program asks are answered from a queued script and recorded, so each test
 * checks both what the answers do and the exact texts asked. Side windows are reached through
 * their static current() and closed through closeCurrent(), which TearDown also calls.
 */
#include "TorelinoFixture.h"
#include "ModalCatcher.h"

#include "catalogue/UnitDescription.h"
#include "catalogue/frmDesc.h"
#include "common/OutsideProgram.h"
#include "common/WindowPlacement.h"
#include "consist/frmLoadCon.h"
#include "consist/frmPreview.h"
#include "consist/frmRand.h"
#include "shell/StartUp.h"

#include <QKeyEvent>
#include <QSlider>
#include <QTest>

namespace {

// The side windows and list gestures of the running light program, in German.
class LightSideWindowsTest : public TorelinoTest {
protected:
    // Points the data folder at a fresh temporary folder before start(), so whatever the program
    // writes there during a test goes away with m_trash. The installation and the language are
    // stored first because start() reads them.
    void SetUp() override
    {
        TorelinoTest::SetUp();
        // A failing assertion in SetUp keeps the test body from running, so no test starts with
        // its data going to the real data folder.
        ASSERT_TRUE(m_trash.isValid());
        qputenv("XDG_DATA_HOME", m_trash.path().toUtf8());
        storeInstallation();
        m_registry.setValue(SettingKey::language, QStringLiteral("3000"));
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        // Closes the three side windows through their classes before the base fixture ends the
        // run, then removes the data-folder override SetUp made.
        frmRand::closeCurrent();
        frmPreview::closeCurrent();
        frmDesc::closeCurrent();
        qunsetenv("XDG_DATA_HOME");
        TorelinoTest::TearDown();
    }

    // Stores a window place as two whole twip values. Tests convert them to pixels with
    // twipsToPixels for the window they compare against.
    void storePlace(SettingKey left, SettingKey top, int leftTwips, int topTwips)
    {
        m_registry.setInteger(left, leftTwips);
        m_registry.setInteger(top, topTwips);
    }

    // Where the window opens, first with nothing stored, then with the light edition's
    // defaults stored: the two must agree. Closing stores the place each time.
    template <typename Open, typename Close>
    void expectDefaultPlace(SettingKey left, SettingKey top, int leftTwips, int topTwips, Open open, Close close)
    {
        const QPoint unset = open();
        close();
        // The first close must have stored a left edge, otherwise storing the defaults next would
        // say nothing about what closing writes.
        ASSERT_TRUE(m_registry.integer(left).has_value());
        storePlace(left, top, leftTwips, topTwips);
        // Opening again with the defaults stored must land on the same spot. For the preview, 990
        // and 9600 twips must give the place the window had with nothing stored.
        EXPECT_EQ(open(), unset);
        close();
    }

    // Gives the list the focus and selects its first row, then delivers a Delete key press to it
    // with sendEvent, which returns only after the list has handled the event.
    void pressDelete(QListWidget* list)
    {
        list->setFocus();
        list->setCurrentRow(0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    }

    void writeReport()
    {
        // Makes the report's folder and a non-empty file at startErrorsPath, so the report command
        // has a file to open.
        QDir().mkpath(QFileInfo(startErrorsPath()).absolutePath());
        QFile report(startErrorsPath());
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("report");
    }

    QTemporaryDir m_trash;
};

TEST_F(LightSideWindowsTest, PictureWindowOpensAtItsOwnFirstPlaceNotBesideTheMainWindow)
{
    // Opened directly rather than from a list gesture. The expected place is 2000 by 800 twips,
    // converted for the window's own screen.
    frmDesc* desc = frmDesc::open(m_state, m_window.get());
    desc->show();
    EXPECT_EQ(desc->pos(), QPoint(twipsToPixels(2000, desc), twipsToPixels(800, desc)));

    // Closed while minimised: the sliders are stored, the place is not.
    auto* sliderV = desc->findChild<QSlider*>(QStringLiteral("sliderV"));
    ASSERT_NE(sliderV, nullptr);
    sliderV->setValue(2000);
    desc->showMinimized();
    desc->close();
    EXPECT_EQ(m_registry.integer(SettingKey::descPictureHeight), 2000);
    EXPECT_EQ(m_registry.integer(SettingKey::descFormLeft), std::nullopt);
}

TEST_F(LightSideWindowsTest, PreviewAndRandomWindowsUseTheirLightDefaults)
{
    expectDefaultPlace(
        SettingKey::previewFormLeft, SettingKey::previewFormTop, 990, 9600,
        [this] {
            // Command3 opens the preview. activate() is called because activation is what moves
            // the window to its place, as the next test shows.
            m_window->Command3->click();
            frmPreview* preview = frmPreview::current();
            EXPECT_NE(preview, nullptr);
            preview->activate();
            // Returning an empty point when no window came up lets expectDefaultPlace fail on its
            // own comparison instead of dereferencing null.
            return preview ? preview->pos() : QPoint();
        },
        [] { frmPreview::closeCurrent(); });
    expectDefaultPlace(
        SettingKey::randomFormLeft, SettingKey::randomFormTop, 2000, 800,
        [this] {
            m_window->toolButton(QStringLiteral("random"))->trigger();
            frmRand* random = frmRand::current();
            EXPECT_NE(random, nullptr);
            return random ? random->pos() : QPoint();
        },
        [] { frmRand::closeCurrent(); });
}

TEST_F(LightSideWindowsTest, PreviewJumpsBackToItsStoredPlaceOnEveryActivation)
{
    // 1500 by 4500 twips, converted below with the preview's own screen.
    storePlace(SettingKey::previewFormLeft, SettingKey::previewFormTop, 1500, 4500);
    m_window->Command3->click();
    frmPreview* preview = frmPreview::current();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Vorschau"));
    const QPoint stored(twipsToPixels(1500, preview), twipsToPixels(4500, preview));
    preview->activate();
    EXPECT_EQ(preview->pos(), stored);
    // Moved by 40 by 30 pixels, the window must go back to the stored place at the next
    // activation.
    preview->move(stored + QPoint(40, 30));
    preview->activate();
    EXPECT_EQ(preview->pos(), stored);
    // After this second move the window closes where it was left. The left edge stored is the
    // moved x, turned back into twips with the main window's screen.
    preview->move(stored + QPoint(40, 30));
    preview->close();
    EXPECT_EQ(m_registry.integer(SettingKey::previewFormLeft), pixelsToTwips(stored.x() + 40, m_window.get()));
}

TEST_F(LightSideWindowsTest, RandomWindowStaysOpenForAnotherDraw)
{
    m_window->toolButton(QStringLiteral("random"))->trigger();
    frmRand* random = frmRand::current();
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->windowTitle(), QStringLiteral("Zufälliger Zugverband"));
    ASSERT_GT(random->wagList->count(), 0);
    // Checking every wagon before the draw gives Command1_Click a pool to draw the 3 from.
    random->cmdCheckAll_Click();
    random->Text1->setText(QStringLiteral("3"));
    random->Command1_Click();
    // The draw leaves the same window open and current, and the main window's wagon-count label
    // shows the number drawn.
    EXPECT_EQ(frmRand::current(), random);
    EXPECT_TRUE(random->isVisible());
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("lblWagons"))->text(), QStringLiteral("3"));
    // The drawn consist is a changed one: the next draw offers to save it first.
    m_questions.script.queue(Answer::No);
    random->Text1->setText(QStringLiteral("2"));
    random->Command1_Click();
    // Exactly one question was asked. The queued No lets the draw of 2 go ahead without saving the
    // first draw.
    EXPECT_EQ(m_questions.script.asked.size(), 1);
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("lblWagons"))->text(), QStringLiteral("2"));
    EXPECT_TRUE(random->isVisible());
}

TEST_F(LightSideWindowsTest, ChooserPreselectsTheExactLastLoadedLineAndStoresItAsItIs)
{
    RecordingLauncher launcher;
    setLauncher(&launcher);
    QString line;
    // -2 is a start value the catcher never writes. After each opening it holds -1 for no
    // selection, or else the selected row.
    int selected = -2;
    ModalCatcher catcher;
    auto openChooser = [&](std::function<void(frmLoadCon*)> then) {
        // act is set and the catcher armed before the menu is triggered, so act runs on the
        // chooser once it comes up. then is copied in, so act holds its own copy.
        catcher.act = [&, then](QWidget* modal) {
            auto* chooser = qobject_cast<frmLoadCon*>(modal);
            ASSERT_NE(chooser, nullptr);
            // Lets queued events run before the chooser is activated and its selection is read.
            QApplication::processEvents();
            chooser->activate();
            selected = chooser->conList->selectedItems().isEmpty()
                           ? -1 : chooser->conList->row(chooser->conList->selectedItems().first());
            then(chooser);
        };
        catcher.arm();
        m_window->menuItem(QStringLiteral("mnuLoad"))->trigger();
    };

    openChooser([&](frmLoadCon* chooser) {
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Zugverband laden"));
        ASSERT_GT(chooser->conList->count(), 0);
        // The first line's text is kept so it can be stored as the last consist below.
        line = chooser->conList->item(0)->text();
        chooser->conList->setCurrentRow(0);
        // openInEditor goes through the recording launcher, which must see exactly one call,
        // maximised.
        chooser->openInEditor();
        chooser->Command1_Click();
    });
    // Nothing was stored yet, so nothing was preselected.
    EXPECT_EQ(selected, -1);
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].show, WindowShow::Maximised);
    setLauncher(nullptr);

    // Blanks count: a stored line with one more blank is another line.
    m_registry.setValue(SettingKey::lastConsist, line + u' ');
    openChooser([](frmLoadCon* chooser) { chooser->Command1_Click(); });
    EXPECT_EQ(selected, -1);

    m_registry.setValue(SettingKey::lastConsist, line);
    // With the exact line stored, row 0 is preselected. OK then stores the line unchanged under
    // Last loaded and loads the first generated consist into Text2[0].
    openChooser([](frmLoadCon* chooser) { chooser->OKButton_Click(); });
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("Last loaded")), line);
    EXPECT_EQ(m_window->Text2[0]->text(), m_generated.consists.first().name);
}

TEST_F(LightSideWindowsTest, UnitDeleteQuestionsComeFromTheTextTable)
{
    // Engine: deleted, then the search is declined.
    m_questions.script.queue(Answer::Yes);
    m_questions.script.queue(Answer::No);
    pressDelete(m_window->locList);
    // Wagon: kept, and the search is declined.
    m_questions.script.queue(Answer::No);
    m_questions.script.queue(Answer::No);
    pressDelete(m_window->wagList);

    QStringList texts;
    // Collects the texts in the order they were asked: for the engine, then for the wagon, with
    // the delete question before the search question each time.
    for (const Message& message : std::as_const(m_questions.script.asked))
        texts << message.text;
    // Joins the texts of the given ids with newlines, which is the form each question is expected
    // in. For example, lines({642, 643}) is text(642), a newline, then text(643).
    auto lines = [](std::initializer_list<int> ids) {
        QStringList parts;
        for (int id : ids)
            parts << light::text(id);
        return parts.join(u'\n');
    };
    EXPECT_EQ(texts, (QStringList{lines({642, 643}), lines({644, 645}), lines({648, 643}), lines({650})}));
    // Checks that the table gives real text for the first id, so the comparison above cannot pass
    // on texts that are all empty.
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Möchten Sie diese Lok wirklich löschen?")));
}

} // namespace

namespace {

TEST_F(LightSideWindowsTest, ListsHaveNoCtrlClickAndTheReportOpensMaximised)
{
    RecordingLauncher launcher;
    setLauncher(&launcher);
    QListWidget* list = m_window->locList;
    ASSERT_GT(list->count(), 0);
    const QPoint line = list->visualItemRect(list->item(0)).center();
    // A left click with Ctrl held on the first line must start nothing: no launch and no question.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, line);
    EXPECT_TRUE(launcher.calls.isEmpty());
    EXPECT_TRUE(m_questions.script.asked.isEmpty());
    // A plain right click on the same line opens the picture window.
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, line);
    ASSERT_NE(frmDesc::current(), nullptr);
    EXPECT_TRUE(frmDesc::current()->isVisible());

    writeReport();
    // With the report in place, the command opens it through the launcher, maximised.
    m_window->cmdStartErrors_Click();
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].show, WindowShow::Maximised);
    setLauncher(nullptr);
}

} // namespace

namespace {

TEST_F(LightSideWindowsTest, ViewerMessagesComeFromTheTextTable)
{
    // The first press comes with no viewer path stored and asks the first question, two texts
    // joined by a newline.
    m_window->toolButton(QStringLiteral("3dview"))->trigger();
    m_registry.setValue(SettingKey::viewerPath, QStringLiteral("/opt/viewer/sfv"));
    // The path is set both in the registry and in the running state before the second press.
    m_state.paths.viewerPath = QStringLiteral("/opt/viewer/sfv");
    m_window->Command3->setFocus(); // no unit list has the focus
    m_window->toolButton(QStringLiteral("3dview"))->trigger();
    ASSERT_EQ(m_questions.script.asked.size(), 2);
    EXPECT_EQ(m_questions.script.asked[0].text, light::text(663) + u'\n' + light::text(664));
    EXPECT_EQ(m_questions.script.asked[1].text, light::text(665));
    // The message must differ from the English text, so it came from the table for the stored
    // language.
    EXPECT_NE(light::text(665), QStringLiteral("You must select an engine or a wagon first!"));
}

} // namespace

TEST_F(LightSideWindowsTest, PictureWindowsFileErrorComesFromTheTextTable)
{
    // The language is stored again and the program restarted in it, because the expected message
    // comes from that language's table.
    m_registry.setValue(SettingKey::language, QStringLiteral("3000"));
    startInStoredLanguage();
    // A file that does not exist gives empty info and exactly one message: text 695, then the file
    // name and a newline.
    EXPECT_TRUE(UnitDescription::getInfo(m_home.path(), QStringLiteral("gone.wag")).isEmpty());
    ASSERT_EQ(m_questions.script.asked.size(), 1);
    EXPECT_TRUE(m_questions.script.asked[0].text.startsWith(light::text(695) + QStringLiteral("gone.wag\n")));
}
