/*
 * Tests how the strip shows a consist and reacts to the user: what a page shows, the arrows and
 * paging buttons with their preview hooks, and the mouse actions on pictures. It also covers the
 * number boxes, name labels, shift buttons, totals labels, the coupling and driveable warnings,
 * and a saved screenshot. Each test builds its consist through the fixture, works the widgets with
 * QTest events or direct button clicks, and reads back model slots, shown keys, label texts and
 * timers.
 */
#include "tests/support/ArtefactFolder.h"
#include "StripFixture.h"

#include "common/Numbers.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using StripDisplay = StripFixture;
using StripMouse = StripFixture;
using StripControls = StripFixture;
using StripWarning = StripFixture;

TEST_F(StripDisplay, PageShowsKeysToolTipsNumbersNamesAndArrows)
{
    // 21.5 m and 120.25 t reappear in the first picture's tool tip below.
    addEngine(engine(QStringLiteral("steam1"), QStringLiteral("Steam"), 21.5f, 120.25f));
    addWagon(wagon(QStringLiteral("tender1"), QStringLiteral("Tender")));
    addWagon(wagon(QStringLiteral("coach"), QStringLiteral("Carriage")));
    addEngine(engine(QStringLiteral("odd"), QStringLiteral("????????")));
    // A unit of a loaded consist that is not installed: a name, a number, no file.
    UnitRecord& missing = model->slotRef(4);
    missing.displayName = QStringLiteral("GhostWagon");
    missing.imageKey = QStringLiteral("NOTFOUND");
    missing.uid = 77;
    missing.position = 5;
    // The slot was written directly, so the pictures must be refreshed by hand.
    model->refreshPics();

    EXPECT_EQ(keysOfPage(), (QStringList{"ENG", "TEN", "CAR", "EMP", "NOTFOUND", "EMP"}));
    EXPECT_EQ(strip->Picture1[0]->toolTip(),
              QStringLiteral(" steam1.eng   Length: 21.5m   Weight:120.25t  "));
    // A unit that is not installed gets no tool tip, though its number and name are shown.
    EXPECT_EQ(strip->Picture1[4]->toolTip(), QString());
    EXPECT_EQ(strip->Text1[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(strip->Text1[3]->text(), QStringLiteral("4")); // unknown type: number and name shown
    EXPECT_EQ(strip->Label1[3]->text(), QStringLiteral("Engine odd"));
    EXPECT_EQ(strip->Text1[4]->text(), QStringLiteral("77"));
    EXPECT_EQ(strip->Label1[4]->text(), QStringLiteral("GhostWagon"));
    EXPECT_EQ(strip->Text1[5]->text(), QString());
    EXPECT_EQ(strip->Label1[5]->text(), QString());
    // Four units and one ghost fit on one page, so neither arrow is shown.
    EXPECT_TRUE(strip->imgLeft->isHidden());
    EXPECT_TRUE(strip->imgRight->isHidden());
}

TEST_F(StripDisplay, ArrowsTellOfUnitsBeyondThePage)
{
    addWagons(6);
    EXPECT_TRUE(strip->imgLeft->isHidden());
    EXPECT_TRUE(strip->imgRight->isHidden()); // exactly six units: no arrow

    // The seventh unit lands in slot 6, the first slot of page 1.
    addWagon(wagon(QStringLiteral("seventh")));
    // Back to page 0 before checking the arrows.
    strip->cmdHome->click();
    EXPECT_TRUE(strip->imgLeft->isHidden());
    EXPECT_FALSE(strip->imgRight->isHidden());
    // cmdMove[1] steps one page forward. On page 1 only the left arrow shows, and picture 0 is
    // slot 6.
    strip->cmdMove[1]->click();
    EXPECT_EQ(model->currentPage(), 1);
    EXPECT_FALSE(strip->imgLeft->isHidden());
    EXPECT_TRUE(strip->imgRight->isHidden());
    EXPECT_EQ(strip->Label1[0]->text(), QStringLiteral("Wagon seventh"));
}

TEST_F(StripDisplay, NotInstalledNeighbourLightsNoArrow)
{
    addWagons(6);
    // Slot 6 holds only a not-installed ghost, and the right arrow stays off for it.
    UnitRecord& missing = model->slotRef(6);
    missing.displayName = QStringLiteral("Ghost");
    missing.imageKey = QStringLiteral("NOTFOUND");
    missing.position = 7;
    model->refreshPics();
    EXPECT_TRUE(strip->imgRight->isHidden());
}

TEST_F(StripDisplay, PagingButtonsAndPreviewRefresh)
{
    // Thirteen wagons fill pages 0 and 1 and put one wagon on page 2.
    addWagons(13);
    int refreshes = 0;
    bool visible = true;
    bool minimised = false;
    int cleared = 0;
    // The hooks are, in order: is the preview visible, is it minimised, refresh it, and clear it.
    // The counters record the last two.
    strip->setPreviewHooks({[&] { return visible; }, [&] { return minimised; }, [&] { ++refreshes; },
                            [&] { ++cleared; }});

    strip->cmdHome->click();
    EXPECT_EQ(model->currentPage(), 0);
    EXPECT_EQ(refreshes, 2); // the repaint of a visible preview, then the button's own press

    refreshes = 0;
    visible = false;
    strip->cmdEnd->click();
    EXPECT_EQ(model->currentPage(), 2);
    EXPECT_EQ(refreshes, 1); // a hidden preview is still refreshed by the paging buttons

    refreshes = 0;
    // A minimised preview is not refreshed at all.
    minimised = true;
    strip->cmdMove[0]->click();
    EXPECT_EQ(model->currentPage(), 1);
    EXPECT_EQ(refreshes, 0);

    strip->cmdMove[0]->click();
    strip->cmdMove[0]->click(); // page 0 already: nothing more
    EXPECT_EQ(model->currentPage(), 0);

    // clearAll asks a question; with the queued No it still empties the strip, calls the clear
    // hook once and zeroes the wagon count.
    answers.script.queue(Answer::No);
    model->clearAll();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(keysOfPage(), QStringList(6, QStringLiteral("EMP")));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("0"));
}

TEST_F(StripMouse, ClickSelectsOneUnitAndEmptySlotShowsHeldLook)
{
    addWagons(3);
    // A plain click puts a copy of w1 into the selection buffer, followed by one empty entry.
    click(1);
    EXPECT_EQ(keysOfPage(), (QStringList{"WAG", "WAGSEL", "WAG", "EMP", "EMP", "EMP"}));
    ASSERT_EQ(model->selectedUnits().size(), 2);
    EXPECT_EQ(model->selectedUnits()[0].fileName, QStringLiteral("w1.wag"));
    EXPECT_EQ(model->selectedUnits()[0].position, 4); // 1 + the largest position (3)
    EXPECT_TRUE(model->selectedUnits()[1].fileName.isEmpty());
    EXPECT_TRUE(model->selectionActive());

    click(2); // a new plain click starts a new selection
    EXPECT_EQ(keysOfPage(), (QStringList{"WAG", "WAG", "WAGSEL", "EMP", "EMP", "EMP"}));
    EXPECT_EQ(model->selectedUnits().size(), 2);

    model->slotRef(4).imageKey = QStringLiteral("EMP"); // a slot that once held a unit
    // Slot 4 once held a unit, so holding the button on it shows EMPSEL.
    press(4, Qt::LeftButton);
    EXPECT_EQ(strip->Picture1[4]->shownKey(), QStringLiteral("EMPSEL")); // while held
    release(4, Qt::LeftButton);
    EXPECT_EQ(strip->Picture1[4]->shownKey(), QStringLiteral("EMP"));
    EXPECT_EQ(strip->Picture1[2]->shownKey(), QStringLiteral("WAG"));
    // The click on the empty slot also drops the earlier selection: picture 2 is plain again and
    // the buffer shrinks to one entry.
    EXPECT_EQ(model->selectedUnits().size(), 1);
}

TEST_F(StripMouse, CtrlClicksCollectUnitsAcrossPages)
{
    addWagons(20);
    strip->cmdHome->click();
    // Cleared so that the last check can show selecting sets nothing.
    model->setConsistChanged(false);
    click(0, Qt::LeftButton, Qt::ControlModifier); // page 0, slot 0
    strip->cmdMove[1]->click();
    strip->cmdMove[1]->click();
    // Picture 3 on page 2 is slot 2 × 6 + 3 = 15; picture 1 on page 3 is slot 19.
    click(3, Qt::LeftButton, Qt::ControlModifier); // page 2, slot 15
    strip->cmdMove[1]->click();
    click(1, Qt::LeftButton, Qt::ControlModifier); // page 3, slot 19
    ASSERT_EQ(model->selectedUnits().size(), 4);
    EXPECT_EQ(model->selectedUnits()[0].fileName, QStringLiteral("w0.wag"));
    EXPECT_EQ(model->selectedUnits()[1].fileName, QStringLiteral("w15.wag"));
    EXPECT_EQ(model->selectedUnits()[2].fileName, QStringLiteral("w19.wag"));
    // Twenty wagons hold positions 1..20, so the copies are numbered 21, 22 and 23 in click order.
    EXPECT_EQ(model->selectedUnits()[0].position, 21);
    EXPECT_EQ(model->selectedUnits()[1].position, 22);
    EXPECT_EQ(model->selectedUnits()[2].position, 23);
    EXPECT_TRUE(model->selectedUnits()[3].fileName.isEmpty());
    // Leaving a page by its buttons takes the selected look off that page.
    EXPECT_EQ(model->slot(15).imageKey, QStringLiteral("WAG"));

    click(1, Qt::LeftButton, Qt::ControlModifier); // slot 19 again: deselected
    EXPECT_EQ(strip->Picture1[1]->shownKey(), QStringLiteral("WAG"));
    ASSERT_EQ(model->selectedUnits().size(), 4);
    // Deselecting blanks that entry in place: the buffer keeps four entries, and the others keep
    // their positions.
    EXPECT_TRUE(model->selectedUnits()[2].fileName.isEmpty());
    EXPECT_EQ(model->selectedUnits()[1].position, 22);
    EXPECT_FALSE(model->consistChanged()); // selecting is no change
}

TEST_F(StripMouse, RightClickFlipsAndShiftClickMarks)
{
    addWagons(2);
    addEngine(engine(QStringLiteral("e1"), QStringLiteral("Electric")));
    model->setConsistChanged(false);

    // A right click turns the wagon round (flipped -1) and also selects it, as the buffer size of
    // two shows.
    click(0, Qt::RightButton);
    EXPECT_EQ(strip->Picture1[0]->shownKey(), QStringLiteral("WAGINVSEL"));
    EXPECT_EQ(model->slot(0).flipped, -1);
    EXPECT_TRUE(model->consistChanged());
    EXPECT_EQ(model->selectedUnits().size(), 2);
    click(0, Qt::RightButton);
    EXPECT_EQ(strip->Picture1[0]->shownKey(), QStringLiteral("WAGSEL"));
    EXPECT_EQ(model->slot(0).flipped, 0);

    // Slot 2 holds the Electric engine added after the two wagons.
    click(2, Qt::RightButton);
    EXPECT_EQ(strip->Picture1[2]->shownKey(), QStringLiteral("ELEINVSEL"));

    model->setConsistChanged(false);
    click(4, Qt::RightButton); // an empty slot: nothing to flip, yet counted as a change
    EXPECT_TRUE(model->consistChanged());
    EXPECT_EQ(strip->Picture1[4]->shownKey(), QStringLiteral("EMP"));

    // A Shift-click sets deleteMark to -1 and shows the DEL picture; on the empty slot 5 it marks
    // nothing.
    click(1, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(strip->Picture1[1]->shownKey(), QStringLiteral("DEL"));
    EXPECT_EQ(model->slot(1).deleteMark, -1);
    click(5, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(strip->Picture1[5]->shownKey(), QStringLiteral("EMP"));
    EXPECT_EQ(model->slot(5).deleteMark, 0);

    const QStringList before = keysOfPage();
    // A middle click and an Alt-click must leave picture 1's key unchanged.
    click(0, Qt::MiddleButton);
    click(0, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(keysOfPage().at(1), before.at(1));
}

TEST_F(StripMouse, DoubleClickRemovesUnitAndKeepsGap)
{
    // Five wagons of 10.25 m plus an 8 m tender make 59.25 m in all.
    for (int i = 0; i < 5; ++i)
        addWagon(wagon(QStringLiteral("w%1").arg(i), QStringLiteral("Freight"), 10.25f, 30));
    addWagon(wagon(QStringLiteral("t"), QStringLiteral("tender"), 8, 50)); // lower case type
    model->setConsistChanged(false);
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("6"));

    // Removing w2 leaves a gap at position 0, and w3 and w4 keep positions 3 and 4: unlike delete,
    // no recount. The length drops by 10.25 to 49.
    doubleClick(2);
    EXPECT_TRUE(model->consistChanged());
    EXPECT_TRUE(model->slot(2).displayName.isEmpty());
    EXPECT_EQ(model->slot(2).position, 0);
    EXPECT_EQ(strip->Picture1[2]->shownKey(), QStringLiteral("EMP"));
    EXPECT_EQ(model->slot(3).position, 3);
    EXPECT_EQ(model->slot(4).position, 4);
    EXPECT_EQ(strip->Label1[3]->text(), QStringLiteral("Wagon w3"));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("5"));
    EXPECT_EQ(totals->lblLenght->text(), QStringLiteral("49"));
    // The first click's copy stays in the buffer, ready to be pasted again.
    EXPECT_EQ(model->selectedUnits()[0].fileName, QStringLiteral("w2.wag"));

    doubleClick(5); // the tender counts as a wagon whatever its letter case
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("4"));

    doubleClick(0, Qt::RightButton); // flips once, removes nothing
    EXPECT_EQ(model->slot(0).displayName, QStringLiteral("Wagon w0"));
    EXPECT_EQ(model->slot(0).flipped, -1);
}

TEST_F(StripControls, NumberBoxesEditUnitNumbers)
{
    // Two wagons, with the changed flag cleared before typing.
    addWagons(2);
    model->setConsistChanged(false);
    QLineEdit* box = strip->Text1[0];
    box->setFocus();
    box->selectAll();
    // The letters after the digits leave the number at 12.
    QTest::keyClicks(box, QStringLiteral("12abc"));
    EXPECT_TRUE(model->consistChanged());
    EXPECT_FLOAT_EQ(model->slot(0).uid, 12);

    box->clear();
    // Each keystroke is applied in turn. 999970 is still taken, and the seventh digit makes
    // 9999701, which is refused with a critical message.
    QTest::keyClicks(box, QStringLiteral("9999701"));
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last(), QStringLiteral("Number too big! You must choose a smaller one."));
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Critical);
    EXPECT_FLOAT_EQ(model->slot(0).uid, 999970); // the last number that was taken
    EXPECT_EQ(box->text(), QStringLiteral("9999701")); // the box keeps what was typed

    box->clear();
    QTest::keyClicks(box, QStringLiteral("-5"));
    // Negative numbers are accepted.
    EXPECT_FLOAT_EQ(model->slot(0).uid, -5);
    EXPECT_EQ(box->maxLength(), 11);
}

TEST_F(StripControls, NameLabelAsksForTheUnitsPicture)
{
    addEngine(engine(QStringLiteral("loco")));
    addWagon(wagon(QStringLiteral("box")));
    UnitRecord& missing = model->slotRef(2);
    missing.displayName = QStringLiteral("Ghost");
    missing.imageKey = QStringLiteral("NOTFOUND");
    missing.position = 3;
    model->refreshPics();

    // A name label click emits the list the unit belongs to ("locList" or "wagList") and its file
    // name.
    QSignalSpy spy(strip, &StripWidget::unitPictureRequested);
    QTest::mouseClick(strip->Label1[0], Qt::LeftButton);
    QTest::mouseClick(strip->Label1[1], Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("locList"));
    EXPECT_EQ(spy[0][1].toString(), QStringLiteral("loco.eng"));
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("wagList"));
    EXPECT_EQ(spy[1][1].toString(), QStringLiteral("box.wag"));

    // A not-installed unit's label answers with a message and no signal; an empty label does
    // nothing.
    QTest::mouseClick(strip->Label1[2], Qt::LeftButton);
    QTest::mouseClick(strip->Label1[4], Qt::LeftButton); // empty label: nothing
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("This unit does not exist!")});
}

TEST_F(StripControls, ShiftButtonsMoveUnitsAcrossTheFirstGap)
{
    addWagons(10);
    // Removing w3 and w4 leaves gaps at slots 3 and 4.
    doubleClick(3);
    doubleClick(4);
    // cmdShift[0] moves w5 one slot forward into the gap at 4; cmdShift[1] moves it back to 5,
    // leaving 4 empty.
    strip->cmdShift[0]->click();
    EXPECT_EQ(model->slot(4).displayName, QStringLiteral("Wagon w5"));
    strip->cmdShift[1]->click();
    EXPECT_EQ(model->slot(5).displayName, QStringLiteral("Wagon w5"));
    EXPECT_TRUE(model->slot(4).displayName.isEmpty());
}

TEST_F(StripControls, TotalsFollowTheModel)
{
    addWagon(wagon(QStringLiteral("long"), QStringLiteral("Freight"), 100, 100));
    // 100 m is 328.08 feet, and 100 t is 98.42 long tons.
    EXPECT_EQ(totals->lblLenght->text(), QStringLiteral("100"));
    EXPECT_EQ(totals->lblFeet->text(), QStringLiteral("328.08"));
    EXPECT_EQ(totals->lblWeight->text(), QStringLiteral("100"));
    EXPECT_EQ(totals->lblImpTon->text(), QStringLiteral("98.42"));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("1"));
    EXPECT_EQ(totals->Label9->text(), QStringLiteral("feet"));

    // The heavy wagon makes the weight text at least eight characters long, and its font shrinks
    // to 8 points or less.
    addWagon(wagon(QStringLiteral("heavy"), QStringLiteral("Freight"), 1, 123456.5f));
    EXPECT_EQ(totals->lblWeight->text().size() >= 8, true);
    EXPECT_LE(totals->lblWeight->font().pointSizeF(), 8.0);

    // A long train: every total is shown whole, none cut at the left, whatever the font.
    addWagon(wagon(QStringLiteral("longer"), QStringLiteral("Freight"), 3000, 10));
    for (QLabel* label : {totals->lblWeight, totals->lblImpTon, totals->lblLenght, totals->lblFeet,
                          totals->lblWagons}) {
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString() << " " << label->text().toStdString();
    }
}

TEST_F(StripWarning, CouplingWarningBlinksForTwoSeconds)
{
    // Couplers C after A differ, which raises the warning; one wagon alone raises none.
    addWagon(wagon(QStringLiteral("c"), QStringLiteral("Freight"), 10, 10, QStringLiteral("C"),
                   QStringLiteral("C")));
    EXPECT_TRUE(strip->Label2->isHidden());
    addWagon(wagon(QStringLiteral("a"), QStringLiteral("Freight"), 10, 10, QStringLiteral("A"),
                   QStringLiteral("A")));
    EXPECT_FALSE(strip->Label2->isHidden());
    EXPECT_EQ(strip->Label2->text(), QStringLiteral("WARNING: Different coupling type !"));
    EXPECT_TRUE(strip->Timer1->isActive());
    EXPECT_TRUE(strip->Timer2->isActive());
    // Timer1 ends the warning after 2000 ms; Timer2 toggles the label every 250 ms.
    EXPECT_EQ(strip->Timer1->interval(), 2000);
    EXPECT_EQ(strip->Timer2->interval(), 250);

    // Recorded at each blink tick rather than sampled at a moment: the blink timer is
    // due long before the stop timer, so the order holds however loaded the machine is.
    QList<bool> hiddenAfterTick;
    QObject::connect(strip->Timer2, &QTimer::timeout, strip,
                     [&] { hiddenAfterTick.append(strip->Label2->isHidden()); });
    // Waits up to 10 s for the stop timer. By then the first tick has hidden the label and the
    // second has shown it again, and the label ends hidden with the blink timer stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!strip->Timer1->isActive(), 10000);
    ASSERT_GE(hiddenAfterTick.size(), 2);
    EXPECT_TRUE(hiddenAfterTick[0]);
    EXPECT_FALSE(hiddenAfterTick[1]);
    EXPECT_TRUE(strip->Label2->isHidden());
    EXPECT_FALSE(strip->Timer2->isActive());
}

TEST_F(StripWarning, ShiftingAWagonToTheFrontWarnsNonDriveable)
{
    addWagons(2);
    // Removing slot 0 and shifting forward puts a wagon at the front of the consist.
    doubleClick(0);
    strip->cmdShift[0]->click();
    EXPECT_FALSE(strip->Label2->isHidden());
    EXPECT_EQ(strip->Label2->text(), QStringLiteral("WARNING: Non-driveable engine!"));
}

// A picture of a mixed consist for a person to look at; kept beside the test run
// (VANTOREL_ARTEFACT_DIR, else the working folder, else a folder of the run's own in
// the temporary folder), never in the repository.
TEST_F(StripDisplay, ScreenshotOfAMixedConsist)
{
    // A mixed consist with seven units, so both arrows have a reason to show.
    addEngine(engine(QStringLiteral("steam"), QStringLiteral("Steam"), 22, 130));
    addWagon(wagon(QStringLiteral("tender"), QStringLiteral("Tender"), 9, 60));
    addEngine(engine(QStringLiteral("diesel"), QStringLiteral("Diesel")));
    addEngine(engine(QStringLiteral("electric"), QStringLiteral("Electric")));
    addWagon(wagon(QStringLiteral("coach"), QStringLiteral("Carriage"), 24, 45));
    addWagon(wagon(QStringLiteral("box"), QStringLiteral("Freight")));
    addWagon(wagon(QStringLiteral("more")));
    strip->cmdHome->click();
    click(2, Qt::RightButton);          // a turned diesel, selected
    click(4, Qt::RightButton);          // a turned carriage
    click(1, Qt::LeftButton, Qt::ControlModifier);
    click(5, Qt::LeftButton, Qt::ShiftModifier);

    QWidget* canvas = window.get();
    // Places the totals box from twip offsets (1440 to an inch) converted at the strip's vertical
    // DPI, then sizes the window to end just below it.
    totals->move(twipsToPixels(8475, strip->logicalDpiY()), twipsToPixels(1545, strip->logicalDpiY()));
    canvas->resize(strip->width(), totals->y() + totals->height() + 4);
    QPalette palette = canvas->palette();
    // A fixed grey background, so the grab does not depend on the platform style.
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    canvas->setPalette(palette);
    canvas->setAutoFillBackground(true);
    strip->imgLeft->show(); // both arrows, to see them drawn
    const QImage image = canvas->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The folder comes from artefactFolder, starting from the working folder; an empty result
    // fails the test before saving.
    const QString folder = artefactFolder(QDir::currentPath());
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("consist-strip.png"))));
}

} // namespace
