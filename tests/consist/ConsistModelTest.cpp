/*
 * Drives the consist editor model through the calls its view makes (picture presses and clicks,
 * number box edits, paging and shift commands, header edits) and checks the slots, the totals
 * texts and each warning or question raised. Each test starts from ConsistFixture: its model works
 * on the shared state tables that the constructor below fills, and its answers script hands back
 * queued answers and records each message asked. A test therefore queues answers before the call
 * that asks, then compares answers.script.asked or messages(). Saving and loading go through real
 * files in the fixture's consists folder, so many tests write a file, load it, save it and compare
 * bytes. A last test checks the typing limit of a bare ConsistHeader.
 */
#include "ConsistTestSupport.h"

#include "common/MstsText.h"
#include "common/ProgramFolder.h"
#include "consist/ConsistFile.h"
#include "tests/support/ListLineUnits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The exact texts the model passes to warningRaised. The tests compare them verbatim, so rewording
// a warning in the model means changing it here too.
const QString kCoupling = "WARNING: Different coupling type !";
const QString kNonDriveable = "WARNING: Non-driveable engine!";

// Adds two engines and three wagons to the fixture's tables in a fixed order. The accessors below
// rely on these indices, and so do tests that reach for engineTable.at(2) or wagonTable.at(3).
class ConsistModelTest : public ConsistFixture {
protected:
    ConsistModelTest()
    {
        // The arguments after name, folder and type are length, mass, and front and rear coupling.
        // AddingAnEngineFillsTheFirstFreeSlot sums 20 + 15 into "35" and 100 + 40 into "140".
        // CouplingAndNonDriveableWarnings warns where a front C meets a rear A.
        state.engineTable.add(makeEngine("loco", "Loco", "Diesel", 20, 100, "A", "A"));
        // The trailing 0 makes this engine non-driveable, which is what raises kNonDriveable when
        // it is added. Its type is in lower case, and the first test checks that it still gets the
        // "ENG" picture key.
        state.engineTable.add(makeEngine("ai", "Loco", "steam", 20, 100, "A", "A", 0));
        state.wagonTable.add(makeWagon("box", "Box", "Freight", 15, 40, "A", "A"));
        // Like box, but with a C coupling at both ends. Placed next to an A coupling it raises
        // kCoupling; two of them side by side raise nothing.
        state.wagonTable.add(makeWagon("chain", "Box", "Freight", 15, 40, "C", "C"));
        // A third wagon, so that any wagon a test adds later lands at wagonTable index 3.
        state.wagonTable.add(makeWagon("tender", "Box", "tender", 10, 30, "A", "A"));
    }
    // Every warning the model raised, in order.
    QStringList warnings;
    // Call this before the action under test, because warnings raised earlier are not collected.
    // Each warning is appended in the order the model emits it.
    void watchWarnings()
    {
        QObject::connect(model.get(), &ConsistModel::warningRaised,
                         [this](const QString& text) { warnings << text; });
    }
    // These return references into the tables by index, so they stay tied to the order in which
    // the constructor adds units.
    const UnitRecord& loco() { return state.engineTable.at(0); }
    const UnitRecord& ai() { return state.engineTable.at(1); }
    const UnitRecord& box() { return state.wagonTable.at(0); }
    const UnitRecord& chain() { return state.wagonTable.at(1); }

    // Names of slots 0..n-1 ("-" for an empty one).
    QStringList names(int n) const
    {
        // A slot counts as empty here when its displayName is empty, the same test most assertions
        // below use.
        QStringList out;
        for (int i = 0; i < n; ++i) {
            const QString& name = model->slot(i).displayName;
            out << (name.isEmpty() ? QString("-") : name);
        }
        return out;
    }
    // Adds count distinct wagons named w0, w1, …, shown as "w0 display", …. Each goes through
    // addWagonOfLine with its own list line, so it lands in the next free slot. All of them get
    // makeWagon's default length; SelectionNumbersPasteAndDelete shows that length is 15, since
    // five wagons there total "75".
    void addNumbered(int count)
    {
        for (int i = 0; i < count; ++i) {
            UnitRecord wagon = makeWagon(QString("w%1").arg(i), "W");
            state.wagonTable.add(wagon);
            ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(wagon)));
        }
    }
    // Press and click first make the slot the selection, then the left-button double click removes
    // the unit. The picture index equals the slot only while page 0 is shown.
    void removeSlot(int slot) // double click on a unit shown on page 0
    {
        model->picturePressed(slot, ConsistModel::LeftButton, ConsistModel::NoModifier);
        model->pictureClicked(slot);
        model->pictureDoubleClicked(slot);
    }
    // A plain left press and click selects one picture, which then shows a selected key (WAGSEL
    // for a wagon).
    void select(int picture)
    {
        model->picturePressed(picture, ConsistModel::LeftButton, ConsistModel::NoModifier);
        model->pictureClicked(picture);
    }
};

} // namespace

TEST_F(ConsistModelTest, AddingAnEngineFillsTheFirstFreeSlot)
{
    // In an empty strip the first unit goes to slot 0 with position 1 and uid 1.
    addEngines(1, ai()); // type "steam" in lower case
    const UnitRecord& s = model->slot(0);
    EXPECT_EQ(s.imageKey, "ENG");
    EXPECT_EQ(s.position, 1);
    EXPECT_EQ(s.uid, 1);
    EXPECT_TRUE(model->consistChanged());
    addWagons(1, box());
    // The next unit takes the next free slot and uid 2.
    EXPECT_EQ(model->slot(1).uid, 2);
    EXPECT_EQ(model->slot(1).imageKey, "WAG");
    EXPECT_EQ(model->wagonCount(), 1);
    // Totals add both units: length 20 + 15 = 35, mass 100 + 40 = 140.
    EXPECT_EQ(model->lengthText(), "35");
    EXPECT_EQ(model->weightText(), "140");
    // A list line naming a file in neither table places nothing and returns false.
    EXPECT_FALSE(addWagonOfLine(*model, state, "nothing here ^unknown.wag"));
}

TEST_F(ConsistModelTest, UnknownTypeKeepsTheFreeSlotsKeyButCounts)
{
    // A type the model does not recognise leaves imageKey empty, so pictureKey falls back to the
    // free slot's "EMP". The unit still keeps its name, its number and makeEngine's default length
    // of 20 in the totals.
    state.engineTable.add(makeEngine("odd", "Odd", "????????"));
    addEngines(1, state.engineTable.at(2));
    EXPECT_TRUE(model->slot(0).imageKey.isEmpty());
    EXPECT_EQ(model->pictureKey(0), "EMP");
    EXPECT_EQ(model->nameLabelText(0), "odd display");
    EXPECT_EQ(model->numberBoxText(0), "1");
    EXPECT_EQ(model->lengthText(), "20");
}

TEST_F(ConsistModelTest, AddingInFrontOfASelectionAndIntoAGap)
{
    addNumbered(5);
    // The slots hold w0 to w4. Selecting slot 2 makes the new box go in front of it, and w2 to w4
    // shift one slot right.
    select(2);
    addWagons(1, box());
    EXPECT_EQ(names(7), (QStringList{"w0 display", "w1 display", "box display", "w2 display",
                                     "w3 display", "w4 display", "-"}));
    EXPECT_EQ(model->slot(3).position, 3); // moved units keep their positions

    // A gap before the selected unit: the new unit fills the gap, the opened slot stays empty.
    removeSlot(0);
    // After removeSlot(0), slot 0 is a gap and slot 4 holds w3. The add fills slot 0 and pushes w3
    // and w4 on by one slot, leaving slot 4 empty (EMP) while w1, box and w2 stay put.
    select(4);
    addWagons(1, chain());
    EXPECT_EQ(names(8), (QStringList{"chain display", "w1 display", "box display", "w2 display",
                                     "-", "w3 display", "w4 display", "-"}));
    // The unit placed into the gap at slot 0 takes position 1.
    EXPECT_EQ(model->slot(0).position, 1);
    EXPECT_EQ(model->slot(4).imageKey, "EMP");
}

TEST_F(ConsistModelTest, PageAdvancesWhenTheShownPageWasFullAndStaysOnPage49)
{
    // Six slots make a page: six units keep the view on page 0, the seventh moves it to page 1,
    // and the thirteenth to page 2.
    addNumbered(6);
    EXPECT_EQ(model->currentPage(), 0);
    addWagons(1, box());
    EXPECT_EQ(model->currentPage(), 1);
    addWagons(5, box()); // page 1 full now
    addWagons(1, box());
    EXPECT_EQ(model->currentPage(), 2);
    // 300 - 13 = 287 more units bring the strip to 300. At six per page that is 50 pages, so the
    // last is page 49 and slot 299 is the last slot.
    addWagons(300 - 13, box());
    EXPECT_EQ(model->currentPage(), 49);
    EXPECT_FALSE(model->slot(299).displayName.isEmpty());
    const QString length = model->lengthText();
    addWagons(1, box()); // strip full: nothing placed
    // The refused add leaves the length text, the wagon count and the page as they were.
    EXPECT_EQ(model->lengthText(), length);
    EXPECT_EQ(model->wagonCount(), 300);
    EXPECT_EQ(model->currentPage(), 49);
}

TEST_F(ConsistModelTest, CouplingAndNonDriveableWarnings)
{
    watchWarnings();
    // The first unit has nothing in front of it, so no coupling is compared.
    addWagons(1, box());
    EXPECT_EQ(warnings.count(), 0);
    addWagons(1, chain()); // front C behind rear A
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.takeFirst(), kCoupling);
    addWagons(1, chain()); // C behind C
    EXPECT_EQ(warnings.count(), 0);
    addEngines(1, ai()); // non-driveable, and front A behind rear C: coupling shown last
    ASSERT_EQ(warnings.count(), 2);
    // The order is fixed: the non-driveable warning comes before the coupling one.
    EXPECT_EQ(warnings.at(0), kNonDriveable);
    EXPECT_EQ(warnings.at(1), kCoupling);
    warnings.clear();

    // In front of slot 0 only the next unit is checked.
    model->cmdHome();
    select(0);
    addWagons(1, chain()); // rear C in front of box (front A)
    // The add put chain into slot 0, in front of the selected box rather than behind it.
    EXPECT_EQ(model->slot(0).fileName, "chain.wag");
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0), kCoupling);
}

TEST_F(ConsistModelTest, ShiftLeftAndRightMoveTheFirstGap)
{
    addNumbered(10);
    model->cmdHome();
    // Removing slots 3 and 4 leaves w0 to w2, two gaps, then w5 to w9 in slots 5 to 9. The strip
    // ends with a free slot 10.
    removeSlot(3);
    removeSlot(4);
    EXPECT_EQ(names(11).join(","), "w0 display,w1 display,w2 display,-,-,w5 display,w6 display,"
                                   "w7 display,w8 display,w9 display,-");
    // Shift right (1) widens the first gap: each unit behind it moves one slot right, so w5 goes
    // from slot 5 to slot 6 and the gap becomes three slots.
    model->cmdShift(1);
    EXPECT_EQ(names(7).join(","), "w0 display,w1 display,w2 display,-,-,-,w5 display");
    // Each shift left (0) closes one slot of the first gap, so three calls are needed for the
    // three empty slots.
    model->cmdShift(0);
    model->cmdShift(0);
    model->cmdShift(0);
    EXPECT_EQ(names(8).join(","),
              "w0 display,w1 display,w2 display,w5 display,w6 display,w7 display,w8 display,w9 display");
    // With no gap left, neither direction moves anything; the whole slot list is compared to prove
    // it.
    const auto before = model->consistSlots();
    model->cmdShift(0); // no gap left
    model->cmdShift(1);
    EXPECT_EQ(model->consistSlots(), before);
}

TEST_F(ConsistModelTest, ShiftLeftIntoSlotZeroWarnsUnlessADriveableEngineArrives)
{
    watchWarnings();
    // Boxes go into slots 0 and 1, then slot 0 is emptied. Shifting left brings a wagon to the
    // front, which raises the non-driveable warning.
    addWagons(2, box());
    removeSlot(0);
    warnings.clear();
    model->cmdShift(0);
    EXPECT_EQ(model->slot(0).fileName, "box.wag");
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0), kNonDriveable);

    // clearAll asks to save the changed consist first, and No discards it.
    answers.script.queue(Answer::No);
    model->clearAll();
    addEngines(2, loco());
    removeSlot(0);
    warnings.clear();
    // With a driveable loco arriving in slot 0, the same shift raises nothing.
    model->cmdShift(0);
    EXPECT_EQ(warnings.count(), 0);
}

TEST_F(ConsistModelTest, NumberBoxLimits)
{
    addWagons(1, box());
    // uid is compared as a float. "2.5" keeps its fraction and " 12abc" gives 12, so a leading
    // number is read and the rest ignored. Text with no leading number gives 0.
    struct Case {
        const char* text;
        bool taken;
        float uid;
    } cases[] = {{"9999700", true, 9999700}, {"9999701", false, 9999700}, {"-5", true, -5},
                 {" 12abc", true, 12},       {"letters", true, 0},         {"2.5", true, 2.5f}};
    // 9999700 is the largest number taken. 9999701 is refused with one message, and the slot keeps
    // the previous uid, 9999700.
    for (const Case& c : cases) {
        // Cleared for each case, so the count of asked messages belongs to that case alone.
        answers.script.asked.clear();
        EXPECT_EQ(model->numberBoxChanged(0, c.text), c.taken) << c.text;
        EXPECT_EQ(model->slot(0).uid, c.uid) << c.text;
        EXPECT_EQ(answers.script.asked.size(), c.taken ? 0 : 1) << c.text;
    }
    EXPECT_EQ(answers.script.asked.isEmpty(), true);
    model->setConsistChanged(false);
    // A key press in the number box marks the consist changed, even though no value was taken.
    model->numberBoxKeyPressed();
    EXPECT_TRUE(model->consistChanged());
}

TEST_F(ConsistModelTest, TotalsInFeetAndImperialTonsInTwoLocales)
{
    // setTotals takes length and mass first. The feet text is 100 / 0.3048 = 328.08 and the
    // imperial tons 100 / 1.016 = 98.42, each written with the locale's decimal separator.
    struct Case {
        QLocale locale;
        const char* length;
        const char* feet;
        const char* mass;
        const char* impTon;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "100", "328.08", "100", "98.42"},
        {QLocale(QLocale::German, QLocale::Germany), "100", "328,08", "100", "98,42"},
    };
    for (const Case& c : cases) {
        model->setLocale(c.locale);
        model->setTotals(100, 100, 0);
        EXPECT_EQ(model->lengthText(), c.length);
        EXPECT_EQ(model->feetText(), c.feet);
        EXPECT_EQ(model->weightText(), c.mass);
        EXPECT_EQ(model->impTonText(), c.impTon);
        // Whole values show no decimals, while 12.5 and 1234.25 keep their one and two decimals.
        model->setTotals(12.5f, 1234.25f, 0);
        EXPECT_EQ(model->lengthText(), c.locale.language() == QLocale::German ? "12,5" : "12.5");
        EXPECT_EQ(model->weightText(), c.locale.language() == QLocale::German ? "1234,25" : "1234.25");
        // The weight text's font shrinks from 10 to 8 points once the value grows from 1234.25 to
        // 12345.25.
        EXPECT_EQ(model->weightFontPoints(), 10);
        model->setTotals(12.5f, 12345.25f, 0);
        EXPECT_EQ(model->weightFontPoints(), 8);
    }
    // Negative totals are shown as 0, in the length text and in feet.
    model->setTotals(-3, -1, 0);
    EXPECT_EQ(model->lengthText(), "0");
    EXPECT_EQ(model->feetText(), "0");
}

TEST_F(ConsistModelTest, AddingSumsLengthsInTheUsersFormat)
{
    model->setLocale(QLocale(QLocale::German, QLocale::Germany));
    // The add sums onto the total already shown: 12.5 + 20.25 = 32.75, written with the German
    // comma.
    model->setTotals(12.5f, 0, 0);
    state.wagonTable.add(makeWagon("long", "L", "Freight", 20.25f, 1));
    addWagons(1, state.wagonTable.at(3));
    EXPECT_EQ(model->lengthText(), "32,75");
}

TEST_F(ConsistModelTest, PagingButtons)
{
    // Seven units use pages 0 and 1.
    addNumbered(7);
    model->cmdHome();
    EXPECT_EQ(model->currentPage(), 0);
    EXPECT_TRUE(model->rightArrowVisible());
    EXPECT_FALSE(model->leftArrowVisible());
    // Moving left from page 0 stays on page 0.
    model->cmdMove(0);
    EXPECT_EQ(model->currentPage(), 0);
    model->cmdMove(1);
    EXPECT_EQ(model->currentPage(), 1);
    EXPECT_TRUE(model->leftArrowVisible());
    EXPECT_FALSE(model->rightArrowVisible());
    model->cmdHome();
    // cmdEnd goes to the last page holding a unit, page 1 here, not to the end of the strip.
    model->cmdEnd();
    EXPECT_EQ(model->currentPage(), 1);
    // 49 moves right from page 1 would reach page 50, but the page stops at 49, the last of the
    // strip. It gets there even though the right arrow was hidden.
    for (int i = 0; i < 49; ++i)
        model->cmdMove(1);
    EXPECT_EQ(model->currentPage(), 49);
}

TEST_F(ConsistModelTest, ResetSelectionLeavesOneEmptyEntryAndNothingToPaste)
{
    addNumbered(3);
    model->cmdHome();
    // A Ctrl press and click opens a selection for pasting.
    model->picturePressed(0, ConsistModel::LeftButton, ConsistModel::CtrlModifier);
    model->pictureClicked(0);
    ASSERT_TRUE(model->selectionActive());
    model->resetSelection();
    EXPECT_FALSE(model->selectionActive());
    // After the reset, the selected units list holds one entry with an empty fileName. That is the
    // same empty last entry a two-unit selection ends with.
    ASSERT_EQ(model->selectedUnits().size(), 1);
    EXPECT_TRUE(model->selectedUnits()[0].fileName.isEmpty());
}

TEST_F(ConsistModelTest, SelectionNumbersPasteAndDelete)
{
    addNumbered(5);
    model->cmdHome();
    // Ctrl-clicks with no open selection: a new selection starts.
    model->picturePressed(0, ConsistModel::LeftButton, ConsistModel::CtrlModifier);
    model->pictureClicked(0);
    model->picturePressed(1, ConsistModel::LeftButton, ConsistModel::CtrlModifier);
    model->pictureClicked(1);
    // Two Ctrl-clicked units give three entries: the two units and an empty last one.
    ASSERT_EQ(model->selectedUnits().size(), 3);
    // The selected copies are numbered for where a paste puts them, after the five units:
    // positions 6 and 7.
    EXPECT_EQ(model->selectedUnits()[0].position, 6);
    EXPECT_EQ(model->selectedUnits()[1].position, 7);
    EXPECT_TRUE(model->selectedUnits()[2].fileName.isEmpty());
    EXPECT_EQ(model->slot(1).imageKey, "WAGSEL");

    // The paste appends at slots 5 and 6, the first free ones, with the copies' positions and
    // uids. The view stays on page 0 although slot 6 is on page 1.
    model->pasteUnits();
    EXPECT_EQ(model->slot(5).displayName, "w0 display");
    EXPECT_EQ(model->slot(6).displayName, "w1 display");
    EXPECT_EQ(model->slot(5).position, 6);
    EXPECT_EQ(model->slot(6).uid, model->slot(1).uid);
    EXPECT_EQ(model->wagonCount(), 7);
    EXPECT_EQ(model->currentPage(), 0);
    model->pasteUnits(); // selection closed by the paste
    EXPECT_TRUE(messages().last().startsWith("First select a unit in the editor by clicking on it\n"));

    // Shift-click marks slots 2 and 3, delete, close the gaps.
    model->picturePressed(2, ConsistModel::LeftButton, ConsistModel::ShiftModifier);
    model->pictureClicked(2);
    model->picturePressed(3, ConsistModel::LeftButton, ConsistModel::ShiftModifier);
    model->pictureClicked(3);
    // Shift-clicked units show "DEL", which marks them for deleteUnits.
    EXPECT_EQ(model->slot(3).imageKey, "DEL");
    // Yes to closing the gaps: w2 and w3 are removed and the units behind them move up. Positions
    // are renumbered, so slot 4 now has 5.
    answers.script.queue(Answer::Yes);
    model->deleteUnits();
    EXPECT_EQ(messages().last(), "Do you wish to shift and clear the gaps?");
    EXPECT_EQ(names(6).join(","), "w0 display,w1 display,w4 display,w0 display,w1 display,-");
    EXPECT_EQ(model->slot(4).position, 5);
    // Five wagons of 15 each give 75.
    EXPECT_EQ(model->wagonCount(), 5);
    EXPECT_EQ(model->lengthText(), "75");
}

TEST_F(ConsistModelTest, PasteNeverOverwritesUnitsBehindAGap)
{
    addNumbered(4);
    // The strip holds w0, a gap, w2 and w3. Pasting the selected w0 fills the gap at slot 1
    // instead of writing over w2, and adds one unit: 3 + 1 = 4.
    removeSlot(1);
    select(0);
    model->pasteUnits();
    EXPECT_EQ(names(5).join(","), "w0 display,w0 display,w2 display,w3 display,-");
    EXPECT_EQ(model->wagonCount(), 4);
}

TEST_F(ConsistModelTest, InsertIntoAFullStripIsRefused)
{
    // 300 units fill each slot of the strip.
    addWagons(300, box());
    model->cmdHome();
    const auto before = model->consistSlots();
    // insertUnit returns false and leaves each slot as it was.
    EXPECT_FALSE(model->insertUnit(0));
    EXPECT_EQ(model->consistSlots(), before);
}

TEST_F(ConsistModelTest, ListDoubleClickWithNoRoomBehindTheSelectionIsRefusedAloud)
{
    addWagons(300, box());
    model->cmdHome();
    removeSlot(0); // a gap before the selection must not take the unit instead
    select(2);
    model->setConsistChanged(false);
    // Slots, length text and change mark are kept so the checks below can show that the refused
    // add touched none of them.
    const auto before = model->consistSlots();
    const QString length = model->lengthText();

    // Every slot from the selection to the end is full, so there is nowhere to push the selected
    // unit. The gap at slot 0 is not used instead.
    EXPECT_FALSE(addWagonOfLine(*model, state, listLineOf(chain())));
    EXPECT_EQ(messages(), QStringList{"There is no free slot left behind this place!\n"
                                      "The unit cannot be inserted."});
    // The refusal carries the exclamation icon.
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Exclamation);
    EXPECT_EQ(model->consistSlots(), before);
    EXPECT_EQ(model->pictureKey(2), "WAGSEL"); // still selected: the user can pick another place
    EXPECT_EQ(model->lengthText(), length);
    EXPECT_FALSE(model->consistChanged());

    // A gap behind the selected unit makes room: the insert goes ahead without a word
    removeSlot(4);
    select(2);
    EXPECT_TRUE(addEngineOfLine(*model, state, listLineOf(loco())));
    // Still only the earlier refusal, so this add raised no message. The loco fills slot 0, and
    // the boxes from slots 2 and 3 move into 3 and 4, leaving slot 2 empty.
    EXPECT_EQ(messages().size(), 1);
    // (the unit itself fills the earlier gap, as any add does)
    EXPECT_EQ(names(6), (QStringList{"loco display", "box display", "-", "box display", "box display",
                                     "box display"}));
}

TEST_F(ConsistModelTest, RightClickFlipsAndDoubleClickRemoves)
{
    addWagons(3, box());
    model->setConsistChanged(false);
    // A right press and click flips the unit: flipped becomes -1, the key gains INV, and the
    // consist counts as changed.
    model->picturePressed(1, ConsistModel::RightButton, ConsistModel::NoModifier);
    model->pictureClicked(1);
    EXPECT_EQ(model->slot(1).imageKey, "WAGINVSEL");
    EXPECT_EQ(model->slot(1).flipped, -1);
    EXPECT_TRUE(model->consistChanged());
    model->pictureDoubleClicked(1); // right-button double click does nothing
    EXPECT_FALSE(model->slot(1).displayName.isEmpty());
    // A second right click flips it back to 0 and the key returns to WAGSEL.
    model->picturePressed(1, ConsistModel::RightButton, ConsistModel::NoModifier);
    model->pictureClicked(1);
    EXPECT_EQ(model->slot(1).imageKey, "WAGSEL");
    EXPECT_EQ(model->slot(1).flipped, 0);
    removeSlot(1);
    // After removal the emptied slot has position 0, and the unit behind it drops from position 3
    // to 2.
    EXPECT_EQ(model->slot(1).imageKey, "EMP");
    EXPECT_EQ(model->slot(1).position, 0);
    EXPECT_EQ(model->slot(2).position, 2);
    EXPECT_EQ(model->wagonCount(), 2);
}

TEST_F(ConsistModelTest, ReorderNumbersFromZero)
{
    addNumbered(6);
    removeSlot(2);
    // Renumbers uids from 0 in slot order, skipping empty slots: slot 3 gets 2 because slot 2 was
    // removed.
    model->reorderUnits();
    EXPECT_EQ(model->slot(0).uid, 0);
    EXPECT_EQ(model->slot(1).uid, 1);
    EXPECT_EQ(model->slot(3).uid, 2);
    // slotRef gives write access to a slot. 9999701 is one above the largest uid the number box
    // takes, and reorderUnits raises the same refusal for it.
    model->slotRef(0).uid = 9999701;
    model->reorderUnits();
    EXPECT_EQ(messages().last(), "Number too big! You must choose a smaller one.");
}

// --- clearing and saving ---------------------------------------------------------------

TEST_F(ConsistModelTest, ClearAllWithoutChangesAsksNothing)
{
    addWagons(2, box());
    // The description and the selection flag are set only to see what clearAll does: header and
    // totals are cleared, but the selection flag is left as it was.
    model->setHeaderText(ConsistModel::DescriptionBox, "d");
    model->setConsistChanged(false);
    model->setSelectionActive(true);
    // With no unsaved change, clearAll asks nothing and returns true.
    EXPECT_TRUE(model->clearAll());
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_TRUE(model->slot(0).displayName.isEmpty());
    EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), "");
    EXPECT_EQ(model->lengthText(), "0");
    EXPECT_EQ(model->wagonsText(), "0");
    EXPECT_EQ(model->selectedUnits().size(), 1);
    EXPECT_TRUE(model->selectionActive()); // clearAll leaves it
}

TEST_F(ConsistModelTest, SaveChangesYesWithoutASaveKeepsTheConsist)
{
    addWagons(2, box());
    answers.script.queue(Answer::Yes); // save changes? -> no file name
    // clearAll returns false when the consist is kept: the save chosen here failed because there
    // is no file name.
    EXPECT_FALSE(model->clearAll());
    EXPECT_EQ(messages(), (QStringList{"Save changes to the consist?",
                                      "You must provide a file name for this consist!"}));
    EXPECT_FALSE(model->slot(0).displayName.isEmpty());
    EXPECT_TRUE(model->consistChanged());

    // Yes, then No to overwriting: still kept.
    writeBytes(consistPath("old.con"), "x");
    model->setHeaderText(ConsistModel::FileNameBox, "old");
    answers.script.queue(Answer::Yes);
    answers.script.queue(Answer::No);
    EXPECT_FALSE(model->clearAll());
    EXPECT_EQ(readBytes(consistPath("old.con")), "x");
    EXPECT_FALSE(model->slot(0).displayName.isEmpty());

    // No throws it away.
    answers.script.queue(Answer::No);
    // No to saving discards the units, and clearAll returns true with the change mark off.
    EXPECT_TRUE(model->clearAll());
    EXPECT_TRUE(model->slot(0).displayName.isEmpty());
    EXPECT_FALSE(model->consistChanged());
}

TEST_F(ConsistModelTest, FailedWriteIsReportedAndKeepsTheOldFileAndTheChangeMark)
{
    addWagons(1, box());
    model->setHeaderText(ConsistModel::FileNameBox, "old");
    writeBytes(consistPath("old.con"), "old content");
    // An injected writer stands in for the file write. It reports failure with a reason, which the
    // message appends after a line break.
    model->setFileWriter([](const QString&, QStringView) { return WriteResult{false, "disk full"}; });
    answers.script.queue(Answer::Yes); // overwrite
    // The save returns false and the change mark stays set; the old file keeps its bytes.
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_TRUE(model->consistChanged());
    EXPECT_EQ(readBytes(consistPath("old.con")), "old content");
    const Message& last = answers.script.asked.last();
    EXPECT_EQ(last.icon, MessageIcon::Critical);
    EXPECT_EQ(last.text, "The consist could not be saved!\ndisk full");

    // The real writer failing: a folder stands where the file would go.
    model->setFileWriter({});
    // A directory named blocked.con stands where the file would be written, so the model's own
    // writer, brought back by the empty writer above, fails too.
    QDir(state.paths.consistsPath).mkdir("blocked.con");
    model->setHeaderText(ConsistModel::FileNameBox, "blocked");
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_TRUE(model->consistChanged());
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Critical);
}

TEST_F(ConsistModelTest, AConsistThatIsALinkIsReplacedNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("outside.con");
    writeBytes(outside, "not ours");
    // consists/linked.con is a symbolic link to a file outside the consists folder.
    ASSERT_TRUE(QFile::link(outside, consistPath("linked.con")));
    addWagons(1, box());
    model->setHeaderText(ConsistModel::FileNameBox, "linked");
    answers.script.queue(Answer::Yes); // overwrite
    // Saving replaces the link with a regular file, and the link's target keeps its bytes.
    ASSERT_TRUE(model->saveConsistFile());
    EXPECT_EQ(readBytes(outside), "not ours");
    const QFileInfo saved(consistPath("linked.con"));
    EXPECT_FALSE(saved.isSymLink());
    EXPECT_TRUE(saved.isFile());
    // The saved file starts with FF FE, the UTF-16 little-endian byte order mark.
    EXPECT_TRUE(readBytes(consistPath("linked.con")).startsWith("\xFF\xFE"));
    // QDir::Hidden also lists dot-files, so a hidden temporary file would show up in this list
    // too.
    EXPECT_EQ(QDir(state.paths.consistsPath).entryList(QDir::Files | QDir::Hidden),
              QStringList{"linked.con"}) << "no temporary file left beside it";
}

TEST_F(ConsistModelTest, FileNameMustBeAPlainName)
{
    addWagons(1, box());
    // Each name holds a path separator, a parent reference, a control character or a drive colon.
    // Each is refused with a critical message and the same text.
    for (const char* name : {"../escape", "a/b", "sub\\name", "..", "x\ty", "..\\up", "\\lead",
                             "trail\\", "c:x"}) {
        model->setHeaderText(ConsistModel::FileNameBox, name);
        EXPECT_FALSE(model->saveConsistFile()) << name;
        EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Critical) << name;
        // The refusal names whatever made it refuse, so the user knows what to change.
        EXPECT_EQ(answers.script.asked.last().text,
                  "The file name must be a plain name: no \"\\\", no \"/\", no \":\", no \"..\" and "
                  "no control characters!")
            << name;
    }
    // Nothing was written where "../escape" would point, and nothing inside the consists folder
    // either.
    EXPECT_FALSE(QFile::exists(dir.path() + "/TRAINS/escape.con"));
    EXPECT_EQ(QDir(state.paths.consistsPath).entryList(QDir::Files).size(), 0);
    // Blanks and a single dot are allowed in a plain name.
    model->setHeaderText(ConsistModel::FileNameBox, "with blank . dot");
    EXPECT_TRUE(model->saveConsistFile());
}

TEST_F(ConsistModelTest, SaveRefusalsInOrder)
{
    answers.script.asked.clear();
    // With no unit at all, the first refusal is the empty consist.
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_EQ(messages().last(), "The consist is empty!");

    addWagons(3, box());
    removeSlot(1);
    model->setHeaderText(ConsistModel::FileNameBox, "gaps");
    // Gaps are closed before writing, with a notice. gaps.con did not exist yet, so no overwrite
    // question follows.
    EXPECT_TRUE(model->saveConsistFile());
    EXPECT_EQ(messages().last(),
              "This consist contained gaps and one or more units had to be shifted!");
    EXPECT_EQ(names(3).join(","), "box display,box display,-");
    answers.script.asked.clear();
    answers.script.queue(Answer::Yes);
    EXPECT_TRUE(model->saveConsistFile()); // no gaps: only the overwrite question
    EXPECT_EQ(messages(), QStringList{"Overwrite this consist?"});
}

// A consist saved under a name with a bracket or a double quote, loaded from a file of
// that name or typed into the box: the TrainCfg line carries it between double quotes
// (the double quote after a backslash), so MSTS still runs every unit, and the file
// loads back whole. The real ATSF 6 C40-8W when the corpus is there, and a small consist.
TEST_F(ConsistModelTest, ASaveUnderANameWithABracketOrAQuoteLeavesMstsEveryUnit)
{
    // Each source is a name and the bytes of a consist file built by mstsFile from the given
    // lines. The tests skip the first two bytes before decoding.
    QList<QPair<QString, QByteArray>> sources{
        {"small", mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( small",
                            "\t\tSerial ( 1 )", "\t\tMaxVelocity ( 40.00000 1.00000 )", "\t\tNextWagonUID ( 3 )",
                            "\t\tDurability ( 1.00000 )", "\t\tEngine (", "\t\t\tUiD ( 1 )",
                            "\t\t\tEngineData ( loco Loco )", "\t\t)", "\t\tWagon (", "\t\t\tWagonData ( box Box )",
                            "\t\t\tUiD ( 2 )", "\t\t)", "\t)", ")"})}};
    const QString real = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/CONSISTS/ATSF 6 C40-8W.con");
    // Only when the corpus file is present: its units are added to the engine table so that each
    // unit it names is found.
    if (QFileInfo(real).isFile()) {
        sources.append({"ATSF 6 C40-8W", readBytes(real)});
        QByteArray bytes = sources.last().second;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Every unit it names installed in the folder it names.
        for (const ConsistFile::UnitLine& unit : ConsistFile::unitLines(buffer, true))
            state.engineTable.add(makeEngine(unit.name, unit.folder, "Diesel"));
    }
    for (const auto& [source, bytes] : sources) {
        // Counts the units in the source's TrainCfg. More than one are required, so that a
        // TrainCfg cut short by the name would show as fewer units.
        const int units = unitsOfTrainCfg(decodeUtf16Le(bytes.sliced(2)));
        ASSERT_GT(units, 1);
        for (const QString& name : {QString("A(B"), QString("A)B"), QString("A\"B")}) {
            // A name with a double quote is no name of a file the program opens: typed only.
            for (const bool typed : {false, true}) {
                // A loaded name comes from a file of that name, so a name with a double quote is
                // tested only as typed.
                if (!typed && name.contains(u'"'))
                    continue;
                SCOPED_TRACE(QString("%1, %2 %3").arg(source, name, typed ? "typed" : "loaded").toStdString());
                // Typed: the file is source.con and the name is typed into the box after the load.
                // Loaded: the file's own name carries it.
                const QString from = typed ? "source" : name;
                // Removed first so that each pass writes the named file anew.
                QFile::remove(consistPath(name + ".con"));
                writeBytes(consistPath(from + ".con"), bytes);
                answers.script.asked.clear();
                model->setConsistChanged(false);
                model->setConsistFilePath(consistPath(from + ".con"));
                model->loadConsistFile();
                ASSERT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
                if (typed)
                    model->headerBoxEdited(ConsistModel::FileNameBox, name);
                ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
                QByteArray written = readBytes(consistPath(name + ".con"));
                const QString saved = decodeUtf16Le(written.sliced(2));
                // Index 3 is the TrainCfg line, after the header line, the blank line and "Train
                // (". The name stands between double quotes with each inner quote after a
                // backslash, so A"B is written as "A\"B".
                EXPECT_EQ(saved.split("\r\n").value(3), "\tTrainCfg ( \"" + QString(name).replace("\"", "\\\"") + "\"");
                EXPECT_EQ(unitsOfTrainCfg(saved), units);

                QBuffer buffer(&written);
                buffer.open(QIODevice::ReadOnly);
                // Read back with the reader itself: status Ok, nothing left unplaced, and as many
                // units as the source.
                const ConsistFile::ReadResult back =
                    ConsistFile::read(buffer, state.engineTable, state.wagonTable, QLocale::c());
                EXPECT_EQ(back.status, ConsistFile::ReadStatus::Ok);
                EXPECT_TRUE(back.notPlaced.isEmpty()) << back.notPlaced.join("|").toStdString();
                EXPECT_EQ(back.units.size(), units);
            }
        }
    }
}

// Whatever description Save accepts, a load gives back (less the blanks at its ends,
// which no reader keeps and which the box then no longer shows); one that could not
// stand between the double quotes of its Name line is refused before anything is asked
// or written. Both editions alike.
// The refusal of a description names the character typed and its place.
QString typedRefused(const char* character, int at)
{
    // Character positions count from 1: in "Path C:\" the backslash is at index 7, so the message
    // says character 8.
    return QString("The description cannot contain the %1 typed at character %2: a double quote, a backslash or a "
                   "line break cannot be typed into it.")
        .arg(character)
        .arg(at);
}

TEST_F(ConsistModelTest, EveryDescriptionSaveAcceptsLoadsBackAsItself)
{
    struct Case {
        QString description;
        bool accepted;
        QString kept; // the box after the save and after the load; the refusal when refused
    };
    // Plain blanks at the ends are dropped, so three blanks save as an empty description. Tabs, a
    // no-break space, NUL, a byte order mark, 0x1A and a lone surrogate stay as typed. The refused
    // cases each hold a double quote, a backslash or a line break.
    const QList<Case> cases = {
        {"Coal train", true, "Coal train"},
        {"  Blanks around  ", true, "Blanks around"},
        {"   ", true, ""},
        {"(brackets) ) and ( alone", true, "(brackets) ) and ( alone"},
        {"Name ( inner ) Durability ( 2 )", true, "Name ( inner ) Durability ( 2 )"},
        {"TrainCfg Serial ( 5 ) Wagon ( WagonData ( box Box ) )", true,
         "TrainCfg Serial ( 5 ) Wagon ( WagonData ( box Box ) )"},
        {"\ttabs\tinside and around\t", true, "\ttabs\tinside and around\t"},
        {"it's 5' // comment # { }", true, "it's 5' // comment # { }"},
        {"Zürich – Łódź € 日本", true, "Zürich – Łódź € 日本"},
        {"Comment ( Skip ( x ) )", true, "Comment ( Skip ( x ) )"},
        {QString("nul") + QChar(0) + "x", true, QString("nul") + QChar(0) + "x"},
        {QString("bom") + QChar(0xFEFF) + "x", true, QString("bom") + QChar(0xFEFF) + "x"},
        {QString("eof") + QChar(0x1A) + "x", true, QString("eof") + QChar(0x1A) + "x"},
        {QString("lone") + QChar(0xD800) + "x", true, QString("lone") + QChar(0xD800) + "x"},
        {QString("nbsp") + QChar(0xA0), true, QString("nbsp") + QChar(0xA0)},
        {"Path C:\\", false, typedRefused("backslash", 8)},
        {"C:\\Trains\\new", false, typedRefused("backslash", 3)},
        {"5\" gauge", false, typedRefused("double quote", 2)},
        {"  \"quoted\"", false, typedRefused("double quote", 3)},
        {"two\nlines", false, typedRefused("line break", 4)},
        {"two\rlines", false, typedRefused("line break", 4)},
    };
    addEngines(1, loco());
    addWagons(2, box());
    // Each case is saved once with the full options and once with the light ones, each to a file
    // of its own (full1, light1, …).
    for (const bool light : {false, true}) {
        model->setOptions(light ? ConsistEditorOptions::light() : ConsistEditorOptions());
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE((light ? "light: " : "full: ") + c.description.toStdString());
            const QString name = QString("%1%2").arg(light ? "light" : "full").arg(++n);
            answers.script.asked.clear();
            model->setHeaderText(ConsistModel::FileNameBox, name);
            model->setHeaderText(ConsistModel::DescriptionBox, c.description);
            model->setConsistChanged(true);
            // A refusal comes with the exclamation icon and writes no file. The change mark and
            // the box text stay as typed.
            if (!c.accepted) {
                EXPECT_FALSE(model->saveConsistFile());
                ASSERT_EQ(messages(), QStringList{c.kept});
                EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Exclamation);
                EXPECT_FALSE(QFile::exists(consistPath(name + ".con")));
                EXPECT_TRUE(model->consistChanged());
                EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), c.description);
                continue;
            }
            ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
            EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
            // When accepted, the box already shows the trimmed text right after the save.
            EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), c.kept);

            // Overwritten first, so the check passes only if the load itself sets the box.
            model->setHeaderText(ConsistModel::DescriptionBox, "left over");
            model->setConsistFilePath(consistPath(name + ".con"));
            model->loadConsistFile();
            // Read whole: nothing the loader calls broken, nothing left out.
            EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
            EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), c.kept);
            // The engine is not counted: one loco and two boxes give "2".
            EXPECT_EQ(model->wagonsText(), "2");
        }
    }
    // A refusal comes before the overwrite question and leaves the old file as it was.
    const QByteArray before = readBytes(consistPath("full1.con"));
    answers.script.asked.clear();
    // An empty options object is the same as ConsistEditorOptions(), the full options used above.
    model->setOptions({});
    model->setHeaderText(ConsistModel::FileNameBox, "full1");
    model->setHeaderText(ConsistModel::DescriptionBox, "Path C:\\");
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_EQ(messages(), QStringList{typedRefused("backslash", 8)});
    EXPECT_EQ(readBytes(consistPath("full1.con")), before);
}

// A description the file writes with escapes, as MSTS files do, goes back as the file
// held it, whatever is typed beside it; typed quotes and backslashes are still refused,
// and so is an edit that leaves a quote the file held without its backslash. Whatever
// a save accepts loads back as itself. Alike for a file read line by line (a ")" too many
// in its unit block), whose save asks first.
TEST_F(ConsistModelTest, ADescriptionTheFileHeldSavesAsItWasWhateverIsTypedBesideIt)
{
    // A raw string, so the text holds the escapes as the file does. It is 25 characters long,
    // which end takes.
    const QString held = R"(Big \"Boy\" C:\\Trains\\x)";
    const int end = int(held.size());
    // Builds a one-engine consist whose Name holds description between double quotes. reference
    // lets a case put a stray ")" after the EngineData line.
    const auto consist = [](const QString& description, const QString& reference = "\t\t\tEngineData ( loco Loco )") {
        return mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( escaped",
                         "\t\tName ( \"" + description + "\" )", "\t\tSerial ( 1 )",
                         "\t\tMaxVelocity ( 32.63392 0.36330 )", "\t\tNextWagonUID ( 2 )", "\t\tDurability ( 1.00000 )",
                         "\t\tEngine (", "\t\t\tUiD ( 1 )", reference, "\t\t)", "\t)", ")"});
    };
    // A ")" too many after the engine reference makes the file read line by line.
    const QString stray = "\t\t\tEngineData ( loco Loco ) )";
    const struct {
        const char* what;
        QStringList edits; // typed one after the other, each an edit of the box
        QString saved;     // empty: refused
        // The exact single message of a refused save. Example: chopped(2) leaves one backslash at
        // index 22 as the last character, which is character 23 = end - 2.
        QString refusal;
    } cases[] = {
        {"as loaded", {}, held},
        {"typed after it", {held + " 2"}, held + " 2"},
        {"typed before it and after it", {"Large" + held.mid(3), "Large" + held.mid(3) + " 2"},
         "Large" + held.mid(3) + " 2"},
        {"one escape deleted", {QString(held).remove(14, 2)}, QString(held).remove(14, 2)},
        {"a backslash typed", {held + " \\"}, {}, typedRefused("backslash", end + 2)},
        // Beside the file's own backslash the typed one is the second of the two.
        {"a backslash typed inside", {QString(held).insert(4, "\\")}, {}, typedRefused("backslash", 6)},
        {"a quote typed", {held + " \"2\""}, {}, typedRefused("double quote", end + 2)},
        // The box still shows the file's escapes: the message says which character is at fault.
        {"the backslash of a quote deleted", {QString(held).remove(4, 1)}, {},
         "The description cannot contain the double quote at character 5 without a backslash before it."},
        {"the last letter and a backslash deleted", {held.chopped(1), held.chopped(2)}, {},
         QString("The description cannot end in the backslash at character %1: it would take the closing double "
                 "quote.")
             .arg(end - 2)},
        {"a line break typed", {held + "\n2"}, {}, typedRefused("line break", end + 1)},
    };
    addEngines(1, loco());
    for (const bool byLines : {false, true}) {
        for (const bool light : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(byLines ? "by lines, " : "") + (light ? "light: " : "full: ") + c.what);
                // byLines picks the file with the stray bracket.
                const QByteArray original = byLines ? consist(held, stray) : consist(held);
                writeBytes(consistPath("escaped.con"), original);
                model->setOptions(light ? ConsistEditorOptions::light() : ConsistEditorOptions());
                model->setConsistChanged(false);
                model->setConsistFilePath(consistPath("escaped.con"));
                model->loadConsistFile();
                // The box shows the Name with the file's escapes intact.
                ASSERT_EQ(model->headerText(ConsistModel::DescriptionBox), held);
                for (const QString& edit : c.edits)
                    model->headerBoxEdited(ConsistModel::DescriptionBox, edit);
                // Unscripted questions are answered Yes.
                answers.script.asked.clear();
                // Refused: only the refusal is shown, and the file keeps its original bytes.
                if (c.saved.isEmpty()) {
                    EXPECT_FALSE(model->saveConsistFile());
                    EXPECT_EQ(messages(), QStringList{c.refusal});
                    EXPECT_EQ(readBytes(consistPath("escaped.con")), original);
                    continue;
                }
                ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
                // An accepted save asks the overwrite question, preceded by the question about
                // what the file holds when the file was read line by line.
                EXPECT_EQ(messages().size(), byLines ? 2 : 1) << messages().join("|").toStdString();
                // What the save writes: the consist as loaded, or as edited after the load.
                if (byLines)
                    EXPECT_EQ(messages().first().section(u'\n', 1, 1),
                              c.edits.isEmpty() ? "Saving writes the consist as it was loaded, not as the file gives it."
                                                : "Saving writes the consist as edited, not as the file gives it.");
                // The stray ")" is gone: the file equals the well-formed consist holding the saved
                // Name.
                EXPECT_EQ(readBytes(consistPath("escaped.con")), consist(c.saved));
                // Saved again after one more typed letter: what the last save wrote is the file's.
                model->headerBoxEdited(ConsistModel::DescriptionBox, c.saved + "!");
                ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
                model->setConsistFilePath(consistPath("escaped.con"));
                model->loadConsistFile();
                EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), c.saved + "!");
            }
        }
    }
}

// Older writers wrote a description as typed, so a Name may end in a backslash right
// before its closing quote, which MSTS takes as escaped. Both editions load such a
// consist (also read line by line for a ")" too many), take the quote as the Name's end
// and name it; a save asks first and writes the Name back as the file held it, and a
// letter typed after the backslash makes it an escape like any other.
TEST_F(ConsistModelTest, ANameEndingInABackslashLoadsItsUnitsAndSavesAsTheFileHeldIt)
{
    const QString held = R"(C:\Trains\)";
    const auto consist = [](const QString& description, const QString& reference = "\t\t\tWagonData ( box Box )") {
        return mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( older",
                         "\t\tName ( \"" + description + "\" )", "\t\tSerial ( 1 )", "\t\tMaxVelocity ( 40.00000 1.00000 )",
                         "\t\tNextWagonUID ( 3 )", "\t\tDurability ( 1.00000 )", "\t\tEngine (", "\t\t\tUiD ( 1 )",
                         "\t\t\tEngineData ( loco Loco )", "\t\t)", "\t\tWagon (", reference, "\t\t\tUiD ( 2 )", "\t\t)",
                         "\t)", ")"});
    };
    const QString quoteNote =
        "- the double quote that ends the text on line 5 follows a backslash, so MSTS reads on past it";
    // %1 takes the notes joined by line breaks, one note for each thing the editor cannot take as
    // it stands.
    const QString hint = "This consist file holds what the editor cannot take as it stands:\n%1\n"
                         "Saving writes the consist as it was loaded, not as the file gives it.";
    addEngines(1, loco());
    for (const bool stray : {false, true}) {
        for (const bool light : {false, true}) {
            SCOPED_TRACE(std::string(stray ? "a \")\" too many, " : "") + (light ? "light" : "full"));
            const QByteArray original = consist(held, stray ? "\t\t\tWagonData ( box Box ) )" : "\t\t\tWagonData ( box Box )");
            writeBytes(consistPath("older.con"), original);
            model->setOptions(light ? ConsistEditorOptions::light() : ConsistEditorOptions());
            model->setConsistChanged(false);
            model->setConsistFilePath(consistPath("older.con"));
            answers.script.asked.clear();
            model->loadConsistFile();
            // The ")" beside the reference leaves the UiD after it standing in TrainCfg.
            const QStringList notes = stray ? QStringList{quoteNote, "- the \")\" on line 15 closes no block",
                                                          "- unit 2, box Box: UiD ( 2 ) loaded, MSTS gives the unit no UiD: the file's "
                                                          "stands after a \")\" that closes its block"}
                                            : QStringList{quoteNote};
            EXPECT_EQ(messages(), QStringList{hint.arg(notes.join(u'\n'))});
            EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), held);
            // Both units load despite the backslash, because the quote is taken as the end of the
            // Name.
            EXPECT_EQ(names(3).join(","), "loco display,box display,-");
            // Only the box counts as a wagon.
            EXPECT_EQ(model->wagonsText(), "1");

            // Unscripted questions are answered Yes.
            answers.script.asked.clear();
            ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
            // Two questions, both answered Yes: the save's question about the file, then the
            // overwrite question.
            EXPECT_EQ(messages().size(), 2) << messages().join("|").toStdString();
            // Written back as the file held it, and without the stray bracket.
            EXPECT_EQ(readBytes(consistPath("older.con")), consist(held));
            model->loadConsistFile();
            EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), held);

            // A letter after the backslash turns it into an escape, so loading the saved file
            // shows no hint.
            model->headerBoxEdited(ConsistModel::DescriptionBox, held + "x");
            answers.script.asked.clear();
            ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
            EXPECT_EQ(readBytes(consistPath("older.con")), consist(held + "x"));
            model->loadConsistFile();
            EXPECT_TRUE(messages().filter("This consist file holds").isEmpty()) << messages().join("|").toStdString();
            EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), held + "x");
        }
    }
}

// What MSTS holds of a header, also where the lines say otherwise: a Name written as
// strings joined by "+" (MSTS joins them) loads and saves joined; the light edition, whose
// save writes the loaded TrainCfg name, writes the one MSTS takes also in a file read
// line by line whose TrainCfg stands past line 10 or below a Comment that mentions
// TrainCfg. A UiD the save cannot write as the file gives it (a float keeps seven digits)
// is named on loading, and the save asks first.
TEST_F(ConsistModelTest, ASaveWritesTheHeaderAndUidsMstsHoldsOrTheLoadNamesThem)
{
    // Builds a consist from the given top lines, a Name line written as given, an engine with the
    // given UiD, and a wagon with an optional stray ")" after its reference.
    const auto consist = [](const QStringList& top, const QString& name, const QString& uid, bool stray) {
        return mstsFile(QStringList{"SIMISA@@@@@@@@@@JINX0D0t______", ""} + top
                        + QStringList{"\t\tName ( " + name + " )", "\t\tSerial ( 1 )", "\t\tMaxVelocity ( 40.00000 1.00000 )",
                                      "\t\tNextWagonUID ( 3 )", "\t\tDurability ( 1.00000 )", "\t\tEngine (",
                                      "\t\t\tUiD ( " + uid + " )", "\t\t\tEngineData ( loco Loco )", "\t\t)",
                                      "\t\tWagon (", stray ? "\t\t\tWagonData ( box Box ) )" : "\t\t\tWagonData ( box Box )",
                                      "\t\t\tUiD ( 2 )", "\t\t)", "\t)", ")"});
    };
    // The TrainCfg name is the quoted "Coal run", which differs from the file's name, header.
    const QStringList plain{"Train (", "\tTrainCfg ( \"Coal run\""};
    // Line 11: the header lines hold no TrainCfg, and the lines read after them take no
    // header value inside its bracket (each not loaded is named).
    const QStringList late = QStringList{"Train ("} + QStringList(7, "\tComment ( \"an older note\" )")
        + QStringList{"\tTrainCfg ( \"Coal run\""};
    const QStringList mentioned{"Train (", "\tTrainCfg ( \"Coal run\"", "\t\tComment ( \"TrainCfg was Coal\" )"};
    // 16777217 is 2^24 + 1, which a float cannot hold, so it loads as 1.677722E+07. 12345678 is
    // shown with seven digits, as 1.234568E+07. Both differ from the file's text, and the load
    // names each one.
    const struct {
        const char* what;
        QByteArray file;
        bool stray; // a ")" too many: read line by line
        // The description the box should show; nullopt leaves it unchecked.
        std::optional<QString> description;
        QString uidNote; // empty: none
    } cases[] = {
        {"joined Name", consist(plain, "\"Big \" + \"Boy\" + \"4014\"", "1", false), false, "Big Boy4014", {}},
        {"joined Name, by lines", consist(plain, "\"Big \" + \"Boy\"", "1", true), true, "Big Boy", {}},
        {"TrainCfg past line 10, by lines", consist(late, "\"x\"", "1", true), true, std::nullopt, {}},
        {"a Comment mentions TrainCfg, by lines", consist(mentioned, "\"x\"", "1", true), true, "x", {}},
        {"a UiD a float cannot hold", consist(plain, "\"x\"", "16777217", false), false, "x",
         "- unit 1, loco Loco: UiD ( 1.677722E+07 ) loaded, the file gives UiD ( 16777217 )"},
        {"a UiD a float cannot hold, by lines", consist(plain, "\"x\"", "12345678", true), true, "x",
         "- unit 1, loco Loco: UiD ( 1.234568E+07 ) loaded, the file gives UiD ( 12345678 )"},
    };
    addEngines(1, loco());
    for (const bool light : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(light ? "light: " : "full: ") + c.what);
            writeBytes(consistPath("header.con"), c.file);
            model->setOptions(light ? ConsistEditorOptions::light() : ConsistEditorOptions());
            model->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
            model->setConsistChanged(false);
            model->setConsistFilePath(consistPath("header.con"));
            answers.script.asked.clear();
            model->loadConsistFile();
            if (c.description)
                EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), *c.description);
            EXPECT_EQ(model->trainCfgName(), "Coal run");
            const QStringList hints = messages().filter("This consist file holds");
            // One hint when the file was read line by line or holds a UiD the model cannot keep as
            // given, none otherwise.
            EXPECT_EQ(hints.size(), c.stray || !c.uidNote.isEmpty() ? 1 : 0) << messages().join("|").toStdString();
            if (!c.uidNote.isEmpty())
                EXPECT_TRUE(hints.value(0).contains(c.uidNote)) << messages().join("|").toStdString();

            // Unscripted questions are answered Yes.
            answers.script.asked.clear();
            ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
            // Each hint from the load brings one "Save anyway?" question on saving.
            EXPECT_EQ(messages().filter("Save anyway?").size(), hints.size());
            const QString saved = decodeUtf16Le(readBytes(consistPath("header.con")).mid(2));
            if (c.description)
                EXPECT_TRUE(saved.contains("\t\tName ( \"" + *c.description + "\" )\r\n"));
            // The light options write the loaded TrainCfg name in quotes; the full ones write the
            // file's name without extension, header.
            EXPECT_TRUE(saved.contains(QString("\tTrainCfg ( ") + (light ? "\"Coal run\"" : "header") + "\r\n"));
        }
    }
}

TEST_F(ConsistModelTest, RoundTripGivesTheSameBytes)
{
    addEngines(1, loco());
    addWagons(2, box());
    state.wagonTable.add(makeWagon("tank car", "My Wagons", "Carriage"));
    addWagons(1, state.wagonTable.at(3));
    // A right click flips the engine in slot 0.
    model->picturePressed(0, ConsistModel::RightButton, ConsistModel::NoModifier);
    model->pictureClicked(0);
    // A fractional uid, 7.5, goes into the file too.
    model->numberBoxChanged(1, "7.5");
    model->setHeaderText(ConsistModel::FileNameBox, "round trip");
    model->setHeaderText(ConsistModel::DescriptionBox, "A (quoted) description");
    ASSERT_TRUE(model->saveConsistFile());
    const QByteArray first = readBytes(consistPath("round trip.con"));

    model->setConsistFilePath(consistPath("round trip.con"));
    model->loadConsistFile();
    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "round trip");
    // The flip came back from the file, as the DSLINV key.
    EXPECT_EQ(model->slot(0).imageKey, "DSLINV");
    EXPECT_EQ(model->wagonsText(), "3");
    answers.script.queue(Answer::Yes);
    ASSERT_TRUE(model->saveConsistFile());
    // Saving the loaded consist over itself gives exactly the bytes of the first save.
    EXPECT_EQ(readBytes(consistPath("round trip.con")), first);
}

TEST_F(ConsistModelTest, MaxVelocityResultBelongsToOneConsist)
{
    addEngines(1, loco());
    // clearAll drops a max velocity result set before it.
    model->setMaxVelocityResult("55.00000 1.00000");
    model->setConsistChanged(false);
    EXPECT_TRUE(model->clearAll());
    EXPECT_TRUE(model->maxVelocityResult().isEmpty());

    model->setMaxVelocityResult("55.00000 1.00000");
    writeBytes(consistPath("other.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( other",
                         "\t\tMaxVelocity ( 20.00000 1.00000 )", "\t\tDurability ( 1.00000 )",
                         "\t\tEngine (", "\t\t\tUiD ( 1 )", "\t\t\tEngineData ( loco Loco )", "\t\t)",
                         "\t)", ")"}));
    model->setConsistFilePath(consistPath("other.con"));
    model->loadConsistFile();
    // Loading drops it as well, so the save writes the file's own MaxVelocity, 20.
    EXPECT_TRUE(model->maxVelocityResult().isEmpty());
    answers.script.queue(Answer::Yes);
    ASSERT_TRUE(model->saveConsistFile());
    EXPECT_TRUE(decodeUtf16Le(readBytes(consistPath("other.con")))
                    .contains("MaxVelocity ( 20.00000 1.00000 )"));
}

TEST_F(ConsistModelTest, LoadStoppedByAFaultLeavesAnEmptyConsistentConsist)
{
    addWagons(2, box());
    // With the change mark off, the load asks nothing about the boxes already in the strip.
    model->setConsistChanged(false); // the wagons count as saved
    // The second Wagon's "UiD (1" has no closing bracket, and that stops the load.
    writeBytes(consistPath("broken.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( broken",
                         "\t\tDurability ( 1.00000 )", "\t\tWagon (", "\t\t\tWagonData ( box Box )",
                         "\t\t\tUiD ( 1 )", "\t\t)", "\t\tWagon (", "\t\t\tUiD (1", "\t\t)", "\t\tWagon (",
                         "\t\t\tWagonData ( box Box )", "\t\t)", "\t)", ")"}));
    model->setConsistFilePath(consistPath("broken.con"));
    model->loadConsistFile();
    const Message& shown = answers.script.asked.last();
    EXPECT_EQ(shown.text, "This consist contains an error.\nPlease test it!");
    EXPECT_EQ(shown.title, "Critical error");
    EXPECT_EQ(shown.icon, MessageIcon::Critical);
    // All 600 slots are checked, twice the 300 a consist fills, so nothing from the earlier boxes
    // or from the file's first wagon is left anywhere.
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(model->slot(i).displayName.isEmpty()) << i;
    EXPECT_EQ(model->wagonsText(), "0");
    EXPECT_EQ(model->lengthText(), "0");
    // The emptied consist cannot be saved.
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_EQ(messages().last(), "The consist is empty!");
}

TEST_F(ConsistModelTest, LoadMessagesForBadFiles)
{
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"utf8.con", "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n", "This consist isn't in Unicode format!"},
        {"name.con", mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( n",
                               "\t\tName ( two words )"}),
         "There is an error in the name of this consist!"},
    };
    // utf8.con starts with its text directly, with no two-byte mark in front, and is refused as
    // not Unicode. In name.con the two words of the Name are not quoted.
    for (const Case& c : cases) {
        writeBytes(consistPath(c.file), c.bytes);
        model->setConsistFilePath(consistPath(c.file));
        model->loadConsistFile();
        EXPECT_EQ(messages().last(), c.message) << c.file;
    }
    // The name error still leaves the words in the description box.
    EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), "two words");
}

TEST_F(ConsistModelTest, MissingFileOffersANewConsist)
{
    addWagons(1, box());
    model->setConsistChanged(false);
    model->setConsistFilePath(consistPath("new one.con"));
    // Ok to creating a new consist: the name box takes the file name without its extension, and
    // the old units go.
    answers.script.queue(Answer::Ok);
    model->loadConsistFile();
    EXPECT_EQ(answers.script.asked.first().text,
              "This consist does not exist! Do you wish to create a new one?");
    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "new one");
    EXPECT_TRUE(model->slot(0).displayName.isEmpty());

    // A changed consist is offered for saving before the file is even looked for.
    addWagons(1, box());
    answers.script.asked.clear();
    // No to saving discards the changed consist. Cancel to creating a new one still leaves the
    // name box empty, the strip cleared and the change mark off.
    answers.script.queue(Answer::No);
    answers.script.queue(Answer::Cancel);
    model->loadConsistFile();
    ASSERT_EQ(answers.script.asked.size(), 2);
    EXPECT_EQ(answers.script.asked[0].text, "Save changes to the consist?");
    EXPECT_FALSE(model->consistChanged());
    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "");
    EXPECT_TRUE(model->slot(0).displayName.isEmpty());
    EXPECT_EQ(model->wagonsText(), "0");
}

TEST_F(ConsistModelTest, MoreThan300UnitsWarnBeforeSaving)
{
    // 301 wagons, one more than the 300 slots of the strip; the load keeps all 301, as wagonsText
    // shows.
    QStringList lines{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( big",
                      "\t\tDurability ( 1.00000 )"};
    for (int i = 0; i < 301; ++i)
        lines << "\t\tWagon (" << "\t\t\tWagonData ( box Box )" << QString("\t\t\tUiD ( %1 )").arg(i)
              << "\t\t)";
    lines << "\t)" << ")";
    writeBytes(consistPath("big.con"), mstsFile(lines));
    model->setConsistFilePath(consistPath("big.con"));
    model->loadConsistFile();
    EXPECT_EQ(model->wagonsText(), "301");
    answers.script.asked.clear();
    answers.script.queue(Answer::No);
    // No to the warning stops the save after that one question.
    EXPECT_FALSE(model->saveConsistFile());
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(messages().first().contains("units after the 300th will not be saved"));

    // Yes to save anyway, then Yes to overwrite: only 300 WagonData entries are written, with
    // NextWagonUID ( 300 ).
    answers.script.queue(Answer::Yes); // save anyway
    answers.script.queue(Answer::Yes); // overwrite
    EXPECT_TRUE(model->saveConsistFile());
    const QString text = decodeUtf16Le(readBytes(consistPath("big.con")));
    EXPECT_EQ(text.count("WagonData"), 300);
    EXPECT_TRUE(text.contains("NextWagonUID ( 300 )"));
}

TEST_F(ConsistModelTest, NotInstalledUnitsAreRefusedAfterTheOverwriteQuestion)
{
    writeBytes(consistPath("nf.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( nf",
                         "\t\tDurability ( 1.00000 )", "\t\tWagon (", "\t\t\tWagonData ( gone Box )",
                         "\t\t\tUiD ( 1 )", "\t\t)", "\t)", ")"}));
    const QByteArray before = readBytes(consistPath("nf.con"));
    model->setConsistFilePath(consistPath("nf.con"));
    model->loadConsistFile();
    // gone.wag is in no table, so the slot shows NOTFOUND and has no tooltip.
    EXPECT_EQ(model->pictureKey(0), "NOTFOUND");
    EXPECT_TRUE(model->pictureToolTip(0).isEmpty());
    // The overwrite question is answered Yes, and only then is the save refused, leaving the file
    // unchanged.
    answers.script.queue(Answer::Yes);
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_EQ(messages().last(), "This consist contains unit(s) not found!\n"
                                 "You must erase it from the consist before saving.");
    EXPECT_EQ(readBytes(consistPath("nf.con")), before);
    // Clicking the name of a not-found unit returns an empty record and says the unit does not
    // exist.
    EXPECT_TRUE(model->nameLabelClicked(0).fileName.isEmpty());
    EXPECT_EQ(messages().last(), "This unit does not exist!");
}

TEST_F(ConsistModelTest, RecentConsistsKeepFourAndCycle)
{
    // Loads of missing files, each cancelled, still enter the recent list.
    for (const char* name : {"a.con", "b.con", "c.con", "d.con", "e.con", "c.con", "f.con"}) {
        answers.script.queue(Answer::Cancel); // the files do not exist
        model->setConsistFilePath(consistPath(name));
        model->loadConsistFile();
    }
    // Four entries, replaced in turn: e takes a's place, c is already listed and changes nothing,
    // and f takes b's place.
    EXPECT_EQ(model->recentConsists(), (QStringList{"e.con", "f.con", "c.con", "d.con"}));
    // recentConsistPath counts from 1, so entry 2 is f.con.
    EXPECT_EQ(model->recentConsistPath(2), consistPath("f.con"));
    // An empty path leaves the list as it was.
    model->setConsistFilePath({});
    model->loadConsistFile();
    EXPECT_EQ(model->recentConsists().size(), 4);
}

TEST_F(ConsistModelTest, FileNameBoxFromTheLoadedPath)
{
    QDir(state.paths.consistsPath).mkdir("sub");
    writeBytes(consistPath("sub/inner.con"), mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "",
                                                       "Train (", "\tTrainCfg ( x",
                                                       "\t\tDurability ( 1 )", "\t)", ")"}));
    model->setConsistFilePath(consistPath("sub/inner.con"));
    model->loadConsistFile();
    // A file in a folder below the consists folder gives a name box with the folder and name
    // joined by a backslash.
    EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "sub\\inner");

    // Not a plain name: refused, and nothing is written anywhere.
    addEngines(1, loco());
    // That name holds a backslash, so the save is refused like any name that is not plain, and no
    // file appears in the consists folder.
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Critical);
    EXPECT_EQ(QDir(state.paths.consistsPath).entryList(QDir::Files).size(), 0);
}

TEST_F(ConsistModelTest, FileNameBoxIsCutAtTheInstallationsOwnConsistsFolder)
{
    // Installations below folders whose names begin with "consists", and a path to the
    // consist spelled in another letter case than the stored folder.
    struct Case {
        const char* below;
        const char* consistsAsLoaded;
    };
    // In each case a folder whose name begins with "consists" (in any case) stands above the
    // installation. In the last case the loaded path also spells TRAINS/CONSISTS in another case.
    const Case cases[] = {{"consists", "TRAINS/CONSISTS"},
                          {"Consists old", "TRAINS/CONSISTS"},
                          {"CONSISTS2019/consists", "trains/Consists"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        const QString msts = dir.path() + "/" + c.below + "/MSTS";
        ASSERT_TRUE(QDir().mkpath(msts + "/TRAINS/CONSISTS"));
        state.paths.consistsPath = msts + "/TRAINS/CONSISTS";
        writeBytes(msts + "/TRAINS/CONSISTS/Mine.con",
                   mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( Mine",
                             "\t\tDurability ( 1.00000 )", "\t\tWagon (", "\t\t\tWagonData ( box Box )",
                             "\t\t\tUiD ( 1 )", "\t\t)", "\t)", ")"}));
        model->setConsistFilePath(msts + "/" + c.consistsAsLoaded + "/Mine.con");
        model->loadConsistFile();
        // The name is cut at the installation's own consists folder, not at the first folder whose
        // name begins with consists.
        EXPECT_EQ(model->headerText(ConsistModel::FileNameBox), "Mine");
        ASSERT_EQ(model->slot(0).fileName, "box.wag");

        // Saved back where it came from, over itself.
        answers.script.queue(Answer::Yes);
        // Saved over the loaded file: the overwrite question comes, and the folder keeps the
        // single file Mine.con.
        EXPECT_TRUE(model->saveConsistFile());
        EXPECT_EQ(answers.script.asked.last().text, "Overwrite this consist?");
        EXPECT_EQ(QDir(state.paths.consistsPath).entryList(QDir::Files), QStringList{"Mine.con"});
    }
}

TEST_F(ConsistModelTest, NumberTooBigIsShownWhenThePageIsPainted)
{
    writeBytes(consistPath("big uid.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( x",
                         "\t\tDurability ( 1.00000 )", "\t\tEngine (", "\t\t\tUiD ( 10000000 )",
                         "\t\t\tEngineData ( loco Loco )", "\t\t)", "\t)", ")"}));
    model->setConsistFilePath(consistPath("big uid.con"));
    model->loadConsistFile();
    // Loading raises the number refusal exactly once, with the critical icon.
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked.last().text, "Number too big! You must choose a smaller one.");
    EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Critical);
    EXPECT_EQ(model->slot(0).uid, 10000000); // the number is not taken, the unit keeps its own
}

TEST_F(ConsistModelTest, NotInstalledUnitMarkedForDeletionIsStillRefused)
{
    writeBytes(consistPath("nfdel.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( nfdel",
                         "\t\tDurability ( 1.00000 )", "\t\tWagon (", "\t\t\tWagonData ( gone Box )",
                         "\t\t\tUiD ( 1 )", "\t\t)", "\t\tWagon (", "\t\t\tWagonData ( box Box )",
                         "\t\t\tUiD ( 2 )", "\t\t)", "\t)", ")"}));
    const QByteArray before = readBytes(consistPath("nfdel.con"));
    model->setConsistFilePath(consistPath("nfdel.con"));
    model->loadConsistFile();
    // A Shift-click marks the not-found unit for deletion, yet the save is still refused and the
    // file keeps its bytes.
    model->picturePressed(0, ConsistModel::LeftButton, ConsistModel::ShiftModifier);
    model->pictureClicked(0);
    ASSERT_EQ(model->slot(0).imageKey, "DEL");
    answers.script.queue(Answer::Yes); // overwrite
    EXPECT_FALSE(model->saveConsistFile());
    EXPECT_EQ(messages().last(), "This consist contains unit(s) not found!\n"
                                 "You must erase it from the consist before saving.");
    EXPECT_EQ(readBytes(consistPath("nfdel.con")), before);
}

// Icon, buttons and title of every message of the editor.
TEST_F(ConsistModelTest, MessagesCarryTheirIconsButtonsAndTitles)
{
    struct Expected {
        const char* text;
        MessageIcon icon;
        MessageButtons buttons;
        const char* title;
    };
    // Checks the last asked message. An empty expected title means the message carries
    // programTitle().
    auto expectLast = [this](const Expected& e) {
        ASSERT_FALSE(answers.script.asked.isEmpty()) << e.text;
        const Message& m = answers.script.asked.last();
        EXPECT_EQ(m.text, QString(e.text));
        EXPECT_EQ(m.icon, e.icon) << e.text;
        EXPECT_EQ(m.buttons, e.buttons) << e.text;
        EXPECT_EQ(m.title, *e.title ? QString(e.title) : programTitle()) << e.text;
    };
    const auto Ok = MessageButtons::Ok;
    const auto YesNo = MessageButtons::YesNo;

    // An empty consist is refused first.
    model->saveConsistFile();
    expectLast({"The consist is empty!", MessageIcon::Exclamation, Ok, ""});
    addWagons(3, box());
    removeSlot(1);
    model->saveConsistFile();
    expectLast({"You must provide a file name for this consist!", MessageIcon::Exclamation, Ok, ""});
    // The gaps notice is the message just before the file-name refusal.
    ASSERT_GE(answers.script.asked.size(), 2);
    const Message& gaps = answers.script.asked.at(answers.script.asked.size() - 2);
    EXPECT_EQ(gaps.text, "This consist contained gaps and one or more units had to be shifted!");
    EXPECT_EQ(gaps.icon, MessageIcon::Exclamation);
    EXPECT_EQ(gaps.buttons, Ok);
    writeBytes(consistPath("m.con"), "x");
    model->setHeaderText(ConsistModel::FileNameBox, "m");
    // m.con exists, so the save asks to overwrite.
    answers.script.queue(Answer::No);
    model->saveConsistFile();
    expectLast({"Overwrite this consist?", MessageIcon::Question, YesNo, ""});

    answers.script.queue(Answer::No);
    model->clearAll();
    expectLast({"Save changes to the consist?", MessageIcon::Question, YesNo, ""});

    // With the selection flag off, both paste and delete refuse.
    model->setSelectionActive(false);
    model->pasteUnits();
    expectLast({"First select a unit in the editor by clicking on it\n"
                "or use Ctrl-Click to select more than one unit at a time.",
                MessageIcon::Exclamation, Ok, ""});
    model->deleteUnits();
    expectLast({"First select a unit in the editor with Shift + Click!", MessageIcon::Exclamation, Ok, ""});
    // With it on, delete asks whether to close the gaps.
    model->setSelectionActive(true);
    answers.script.queue(Answer::No);
    model->deleteUnits();
    expectLast({"Do you wish to shift and clear the gaps?", MessageIcon::Question, YesNo, ""});

    addEngines(1, loco());
    model->numberBoxChanged(0, "9999701");
    expectLast({"Number too big! You must choose a smaller one.", MessageIcon::Critical, Ok, ""});
    // An emptied fileName makes the name label click report a missing unit.
    model->slotRef(0).fileName.clear();
    model->nameLabelClicked(0);
    expectLast({"The unit does not exist!", MessageIcon::Critical, Ok, ""});

    answers.script.queue(Answer::Cancel);
    model->setConsistFilePath(consistPath("none.con"));
    model->loadConsistFile();
    expectLast({"This consist does not exist! Do you wish to create a new one?", MessageIcon::Critical,
                MessageButtons::OkCancel, ""});
    // The common start of the broken files. mid(2) drops the two leading bytes of each appended
    // part, so they do not appear in the middle of a file.
    const QByteArray head = mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( t"});
    const struct {
        const char* file;
        QByteArray bytes;
        Expected expected;
    } loads[] = {
        {"u.con", "SIMISA@@@@@@@@@@JINX0D0t______\r\n",
         {"This consist isn't in Unicode format!", MessageIcon::Critical, Ok, ""}},
        {"n.con", head + mstsFile({"", "\t\tName ( a b )"}).mid(2),
         {"There is an error in the name of this consist!", MessageIcon::Critical, Ok, ""}},
        {"e.con", head + mstsFile({"", "\t\tSerial ( 1"}).mid(2),
         {"This consist contains an error.\nPlease test it!", MessageIcon::Critical, Ok,
          "Critical error"}},
    };
    for (const auto& load : loads) {
        writeBytes(consistPath(load.file), load.bytes);
        model->setConsistFilePath(consistPath(load.file));
        model->loadConsistFile();
        expectLast(load.expected);
    }
}

namespace {

// The typing limit of a header box after a text longer than the limit was put in (as a
// load does) and edited: it stays that text's length while any of its characters are
// left, and is the plain limit once none is.
TEST(ConsistHeaderTest, ALongGivenTextKeepsItsLengthAsLimitWhileAnyOfItIsLeft)
{
    const QString given = QStringLiteral("C-YCMC1 First section York Canyon - McCook"); // 42
    // The plain limit the cases fall back to once none of the given text is left.
    const int limit = ConsistHeader::kTypingLimit;
    struct Case {
        const char* what;
        QStringList edits; // the box's text after each edit, in turn
        int expected;
    };
    const Case cases[] = {
        {"nothing edited", {}, 42},
        {"one letter deleted", {given.chopped(1)}, 42},
        {"the small c of McCook deleted and typed back", {QStringLiteral("C-YCMC1 First section York Canyon - MCook"), given},
         42},
        {"the whole text replaced by one letter", {QStringLiteral("x")}, limit},
        {"emptied, then typed", {QString(), QStringLiteral("new")}, limit},
        {"every given letter deleted one by one from the front after one was typed at the end",
         [&given] {
             // Last letter swapped for x, still 42 characters. Then cuts 1 to 41 drop letters from
             // the front; at cut 41 only "x" is left, none of the given text, so the limit falls
             // back to the plain one.
             QStringList steps{given.chopped(1) + u'x'};
             for (qsizetype cut = 1; cut <= given.size() - 1; ++cut)
                 steps << given.mid(cut).chopped(1) + u'x';
             return steps;
         }(),
         limit},
        {"the first letter replaced", {u'D' + given.mid(1)}, 42},
        {"a doubled letter deleted (the same text either way)", {QStringLiteral("C-YCMC1 First section York Canyon - McCok")}, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsistHeader header;
        header.setText(ConsistHeader::DescriptionBox, given);
        for (const QString& text : c.edits)
            header.edit(ConsistHeader::DescriptionBox, text);
        EXPECT_EQ(header.typingLimit(ConsistHeader::DescriptionBox), c.expected);
        // The box holds the last edit, or the given text when nothing was edited.
        EXPECT_EQ(header.text(ConsistHeader::DescriptionBox), c.edits.isEmpty() ? given : c.edits.last());
    }

    // A short given text, a cleared header and another box: the plain limit.
    ConsistHeader header;
    header.setText(ConsistHeader::FileNameBox, QStringLiteral("short"));
    // A text within the limit gives the plain limit.
    EXPECT_EQ(header.typingLimit(ConsistHeader::FileNameBox), limit);
    header.setText(ConsistHeader::DescriptionBox, given);
    // A long text in the description box leaves the file name box's limit as it was.
    EXPECT_EQ(header.typingLimit(ConsistHeader::FileNameBox), limit);
    header.clear();
    // clear drops the given text, so the description box's limit falls back to the plain one.
    EXPECT_EQ(header.typingLimit(ConsistHeader::DescriptionBox), limit);
}

} // namespace
