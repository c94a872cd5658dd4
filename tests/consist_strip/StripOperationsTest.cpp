/*
 * Tests the strip's editing operations: opening a slot, pasting the selection, deleting marked
 * units, renumbering and inserting several copies. Each test builds a consist through the
 * fixture's add helpers, or writes the slots directly with fillSlots. It then calls a StripWidget
 * operation and checks slot names, positions, numbers, the totals labels and the questions asked.
 * The refusal cases fill the strip up to slot 299 and check that nothing is pushed off the end.
 */
#include "StripFixture.h"

#include "consist/StripOperations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using StripInsert = StripFixture;
using StripPaste = StripFixture;
using StripDelete = StripFixture;
using StripRenumber = StripFixture;
using StripInsMultiple = StripFixture;

// The same refusal text is expected from insertUnit and from insMultiple.
const QString kNoRoom =
    QStringLiteral("There is no free slot left behind this place!\nThe unit cannot be inserted.");

// Fills slots 0..n-1 directly, as a loaded consist would stand (quicker than 300 adds).
void fillSlots(ConsistModel& model, int n)
{
    // The slots are written through slotRef, so nothing passes through the model's own add logic.
    for (int s = 0; s < n; ++s) {
        UnitRecord& unit = model.slotRef(s);
        unit.fileName = QStringLiteral("f%1.wag").arg(s);
        unit.displayName = QStringLiteral("Unit %1").arg(s);
        unit.unitType = QStringLiteral("Freight");
        unit.imageKey = QStringLiteral("WAG");
        // Numbers and positions both start at 1, so slot 0 holds number 1 and position 1.
        unit.uid = float(s + 1);
        unit.position = qint16(s + 1);
        unit.length = 10;
        unit.mass = 20;
    }
    // The totals must be set by hand, because direct slot writes do not update them. For n = 300
    // this gives 3000 m, 6000 t and 300 units.
    model.setTotals(10.0f * n, 20.0f * n, n);
    // Without this the pictures would still show the keys from before the write.
    model.refreshPics();
}

TEST_F(StripInsert, OpensASlotWithoutRenumbering)
{
    addWagons(10);
    // Picture 0 on page 0 is slot 0; w0..w9 move on to slots 1..10.
    EXPECT_TRUE(strip->insertUnit(0));
    EXPECT_TRUE(model->slot(0).displayName.isEmpty());
    EXPECT_EQ(model->slot(0).imageKey, QStringLiteral("EMP"));
    EXPECT_EQ(model->slot(0).position, 0);
    for (int s = 1; s <= 10; ++s) {
        EXPECT_EQ(model->slot(s).displayName, QStringLiteral("Wagon w%1").arg(s - 1));
        EXPECT_EQ(model->slot(s).position, s); // old positions kept
    }
    // The label under picture 1 already shows the moved unit, so the page was redrawn.
    EXPECT_EQ(strip->Label1[1]->text(), QStringLiteral("Wagon w0"));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(StripInsert, RefusesWhenNoFreeSlotIsLeftBehindThePlace)
{
    fillSlots(*model, 300);
    // Clearing the flag first lets the test show that a refused insert leaves it false.
    model->setConsistChanged(false);
    EXPECT_FALSE(strip->insertUnit(0));
    EXPECT_EQ(messages(), QStringList{kNoRoom});
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Exclamation);
    EXPECT_EQ(model->slot(0).displayName, QStringLiteral("Unit 0"));
    EXPECT_EQ(model->slot(299).displayName, QStringLiteral("Unit 299")); // nothing pushed off
    EXPECT_FALSE(model->consistChanged());

    // A gap before the place does not help: the units behind it would still be pushed off.
    model->slotRef(2) = UnitRecord();
    model->refreshPics();
    // On the last page, picture 3 is slot 297 (49 × 6 + 3), well behind the gap at slot 2.
    strip->cmdEnd->click();
    EXPECT_FALSE(strip->insertUnit(3));
    EXPECT_EQ(model->slot(299).displayName, QStringLiteral("Unit 299"));
}

TEST_F(StripInsert, PlaceBeyondTheStripMovesNothingSilently)
{
    fillSlots(*model, 300);
    strip->cmdEnd->click();
    // 300 slots at six per page make page 49 the last one, holding slots 294..299.
    ASSERT_EQ(model->currentPage(), 49);
    // Index 6 is one past the page's six pictures, slot 49 × 6 + 6 = 300. It lies beyond the
    // strip, so the call succeeds without a question or a move.
    EXPECT_TRUE(strip->insertUnit(6));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(model->slot(299).displayName, QStringLiteral("Unit 299"));
}

TEST_F(StripPaste, CopiesSelectionToTheEnd)
{
    for (int i = 0; i < 5; ++i)
        addWagon(wagon(QStringLiteral("w%1").arg(i), QStringLiteral("Freight"), 10, 20));
    click(0, Qt::LeftButton, Qt::ControlModifier);
    click(1, Qt::LeftButton, Qt::ControlModifier);
    // Cleared so that only the paste can set it again.
    model->setConsistChanged(false);
    strip->pasteUnits();
    EXPECT_TRUE(model->consistChanged());
    EXPECT_FALSE(model->selectionActive());
    // The copies go to the first free slots after the consist (5 and 6). Their positions continue
    // at 6 and 7, they keep the source's number and they show the selected look.
    EXPECT_EQ(model->slot(5).fileName, QStringLiteral("w0.wag"));
    EXPECT_EQ(model->slot(6).fileName, QStringLiteral("w1.wag"));
    EXPECT_EQ(model->slot(5).position, 6);
    EXPECT_EQ(model->slot(6).position, 7);
    EXPECT_FLOAT_EQ(model->slot(5).uid, model->slot(0).uid);
    EXPECT_EQ(model->slot(5).imageKey, QStringLiteral("WAGSEL"));
    // Seven wagons of 10 m each give a length of 70.
    EXPECT_EQ(totals->lblLenght->text(), QStringLiteral("70"));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("7"));
    EXPECT_EQ(model->currentPage(), 0);
    EXPECT_EQ(strip->Picture1[5]->shownKey(), QStringLiteral("WAGSEL"));

    strip->pasteUnits(); // the selection closed with the first paste
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "First select a unit in the editor by clicking on it\n"
                              "or use Ctrl-Click to select more than one unit at a time.")});
    EXPECT_TRUE(model->slot(7).fileName.isEmpty());
}

TEST_F(StripPaste, WritesOnlyIntoFreeSlotsNeverOverAUnitAfterAGap)
{
    addWagons(5);
    // Removing w2 by double click empties slot 2 and leaves w3 and w4 where they are.
    doubleClick(2); // a gap at slot 2; units stay in 3 and 4
    click(0);
    click(1, Qt::LeftButton, Qt::ControlModifier);
    click(4, Qt::LeftButton, Qt::ControlModifier);
    // The selection is w0, w1 and w4. w0 fills the gap at slot 2, and w1 and w4 take slots 5 and
    // 6, so slots 3 and 4 are never overwritten.
    strip->pasteUnits();
    EXPECT_EQ(names(0, 6), (QStringList{"Wagon w0", "Wagon w1", "Wagon w0", "Wagon w3", "Wagon w4",
                                        "Wagon w1", "Wagon w4"}));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("7"));
}

TEST_F(StripPaste, StopsAtTheEndOfTheStrip)
{
    // Slots 0..298 are filled, so only slot 299 is free.
    fillSlots(*model, 299);
    strip->cmdHome->click();
    click(0, Qt::LeftButton, Qt::ControlModifier);
    click(1, Qt::LeftButton, Qt::ControlModifier);
    // Only the first selected unit finds room: Unit 0 lands in slot 299 and Unit 1 is dropped.
    strip->pasteUnits();
    EXPECT_EQ(model->slot(299).displayName, QStringLiteral("Unit 0"));
    EXPECT_EQ(model->slot(298).displayName, QStringLiteral("Unit 298"));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("300"));
}

// Runs once with the answer Yes and once with No to the gap question.
class StripDeleteAnswers : public StripFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(StripDeleteAnswers, RemovesMarkedUnitsAndOffersToCloseGaps)
{
    const bool closeGaps = GetParam();
    addWagons(10);
    // Shift-clicks mark w3 and w4 for deletion.
    click(3, Qt::LeftButton, Qt::ShiftModifier);
    click(4, Qt::LeftButton, Qt::ShiftModifier);
    answers.script.queue(closeGaps ? Answer::Yes : Answer::No);
    strip->deleteUnits();
    ASSERT_EQ(messages(), QStringList{QStringLiteral("Do you wish to shift and clear the gaps?")});
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Question);
    // Two marked units removed from ten leave 8, whichever answer is given. Afterwards the
    // selection buffer holds a single entry.
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("8"));
    EXPECT_EQ(model->selectedUnits().size(), 1);
    if (closeGaps) {
        // With Yes, w5..w9 move down into slots 3..7, slot 8 empties and positions are recounted
        // 1..8.
        EXPECT_EQ(names(0, 8), (QStringList{"Wagon w0", "Wagon w1", "Wagon w2", "Wagon w5", "Wagon w6",
                                            "Wagon w7", "Wagon w8", "Wagon w9", ""}));
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(model->slot(s).position, s + 1);
    } else {
        EXPECT_TRUE(model->slot(3).displayName.isEmpty());
        EXPECT_TRUE(model->slot(4).displayName.isEmpty());
        // With No the gaps stay, but positions are still recounted past them: w5 in slot 5 becomes
        // 4 and w9 in slot 9 becomes 8.
        EXPECT_EQ(model->slot(5).position, 4);
        EXPECT_EQ(model->slot(9).position, 8);
        EXPECT_EQ(strip->Picture1[3]->shownKey(), QStringLiteral("EMP"));
    }
}

// Bool() yields false and true, one run each.
INSTANTIATE_TEST_SUITE_P(YesAndNo, StripDeleteAnswers, ::testing::Bool());

TEST_F(StripDelete, NeedsAStripClickFirstAndAsksEvenWithNothingMarked)
{
    addWagons(3);
    // Without a prior click on the strip the operation only asks for a Shift-click.
    strip->deleteUnits();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("First select a unit in the editor with Shift + Click!")});
    // A plain click is enough to pass that check; the gap question then follows with no unit
    // marked, and No leaves all three units.
    click(1);
    answers.script.queue(Answer::No);
    strip->deleteUnits();
    EXPECT_EQ(messages().last(), QStringLiteral("Do you wish to shift and clear the gaps?"));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("3"));
}

TEST_F(StripRenumber, NumbersUnitsInSlotOrderUpToTheLimit)
{
    addWagons(6);
    // Removes w2, w3 and w4, leaving units only in slots 0, 1 and 5.
    doubleClick(2);
    doubleClick(3);
    doubleClick(4);
    model->setConsistChanged(false);
    // Renumbering counts from 0 in slot order and skips gaps, so slots 0, 1 and 5 get 0, 1 and 2.
    strip->reorderUnits();
    EXPECT_TRUE(model->consistChanged());
    EXPECT_FLOAT_EQ(model->slot(0).uid, 0);
    EXPECT_FLOAT_EQ(model->slot(1).uid, 1);
    EXPECT_FLOAT_EQ(model->slot(5).uid, 2);
    EXPECT_EQ(strip->Text1[5]->text(), QStringLiteral("2"));

    // The first number box takes 9999700 at most; a larger first number refuses.
    strip->Text1[0]->clear();
    strip->Text1[0]->setFocus();
    // The digits are typed into the first number box, and the box's number becomes slot 0's
    // number.
    QTest::keyClicks(strip->Text1[0], QStringLiteral("9999700"));
    EXPECT_FLOAT_EQ(model->slot(0).uid, 9999700);
    // Even after 9999700 was taken, renumbering starts slot 0 again from 0.
    strip->reorderUnits();
    EXPECT_FLOAT_EQ(model->slot(0).uid, 0);
    // Set directly, bypassing the box.
    model->slotRef(0).uid = 9999701;
    // With 9999701 in slot 0 the renumber is refused, and slot 1 keeps its number 1.
    strip->reorderUnits();
    EXPECT_EQ(messages().last(), QStringLiteral("Number too big! You must choose a smaller one."));
    EXPECT_FLOAT_EQ(model->slot(1).uid, 1);
}

TEST_F(StripInsMultiple, CopiesStandTogetherInFrontOfTheSelectedUnit)
{
    addWagons(6);
    const UnitRecord extra = wagon(QStringLiteral("extra"));
    state.wagonTable.add(extra);
    QString askedName;
    // The prompt records which unit it was asked about and answers 2 copies.
    strip->setQuantityPrompt([&](const QString& name) {
        askedName = name;
        return 2;
    });
    // A plain click selects w2; the copies go in front of it.
    click(2);
    // The index is the last row of the table, where extra was just added.
    strip->insMultiple(listLine(extra), state.wagonTable.count() - 1);
    EXPECT_EQ(askedName, QStringLiteral("Wagon extra"));
    EXPECT_EQ(names(0, 8), (QStringList{"Wagon w0", "Wagon w1", "Wagon extra", "Wagon extra", "Wagon w2",
                                        "Wagon w3", "Wagon w4", "Wagon w5", ""}));
    // Every slot is renumbered from 0 in slot order after the insert.
    for (int s = 0; s < 8; ++s)
        EXPECT_FLOAT_EQ(model->slot(s).uid, float(s));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("8"));
}

TEST_F(StripInsMultiple, CountsAndRefusals)
{
    addWagons(2);
    const UnitRecord extra = wagon(QStringLiteral("extra"));
    state.wagonTable.add(extra);
    int count = 0;
    // The prompt returns whatever count holds at the moment, so each step below sets its own
    // answer.
    strip->setQuantityPrompt([&](const QString&) { return count; });

    // An empty list line with index -1 stands for no list choice.
    strip->insMultiple(QString(), -1);
    EXPECT_EQ(messages().last(), QStringLiteral("You must select a wagon from the list"));

    // Both 100 and 999 are refused with a critical icon, so at most 99 copies can be inserted this
    // way.
    for (int refused : {100, 999}) {
        count = refused;
        strip->insMultiple(listLine(extra), state.wagonTable.count() - 1);
        EXPECT_EQ(messages().last(), QStringLiteral("That number is too big! The maximum you can\n"
                                                    "add this way must be less than 100."));
        EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Critical);
    }
    // An answer of 0 cancels the insert: nothing is added and no renumbering happens.
    count = 0;
    model->slotRef(0).uid = 40;
    strip->insMultiple(listLine(extra), state.wagonTable.count() - 1);
    EXPECT_FLOAT_EQ(model->slot(0).uid, 40); // cancelled: not even renumbered
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("2"));

    count = 3; // nothing selected, consist ends on the page: appended
    strip->insMultiple(listLine(extra), state.wagonTable.count() - 1);
    EXPECT_EQ(names(0, 5), (QStringList{"Wagon w0", "Wagon w1", "Wagon extra", "Wagon extra",
                                        "Wagon extra", ""}));
    // The appended copies trigger renumbering, so slot 0's number 40 goes back to 0.
    EXPECT_FLOAT_EQ(model->slot(0).uid, 0);
}

TEST_F(StripInsMultiple, FullStripRefusesOnceAndLosesNothing)
{
    fillSlots(*model, 300);
    const UnitRecord extra = wagon(QStringLiteral("extra"));
    state.wagonTable.add(extra);
    // Five copies are asked for on a strip that has no free slot at all.
    strip->setQuantityPrompt([](const QString&) { return 5; });
    strip->cmdHome->click();
    click(1);
    strip->insMultiple(listLine(extra), state.wagonTable.count() - 1);
    // A single refusal message, not one per copy.
    EXPECT_EQ(messages(), QStringList{kNoRoom});
    EXPECT_EQ(model->slot(299).displayName, QStringLiteral("Unit 299"));
    EXPECT_EQ(model->slot(1).displayName, QStringLiteral("Unit 1"));
    EXPECT_EQ(totals->lblWagons->text(), QStringLiteral("300"));
}

} // namespace
