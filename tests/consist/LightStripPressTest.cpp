/*
 * Tests LightStripPress::press, which applies one mouse press to a six-unit page of a consist
 * strip. It updates the pressed unit's image key, flipped value and delete mark, the shared
 * StripSelection buffer and the changed flag. Strip holds two pages over one array and routes each
 * slot to its page and index. One parameterised table checks each start key under the four
 * gestures, and the single tests follow multi-step sequences across pages, buffer copies, twin
 * units and unhandled button and modifier states.
 */
#include "consist/LightStripPress.h"

#include <QString>
#include <array>
#include <gtest/gtest.h>
#include <ostream>

namespace {

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using LightStripPress::Ctrl;
using LightStripPress::Left;
using LightStripPress::None;
using LightStripPress::Right;
using LightStripPress::Shift;

enum class Gesture { PlainLeft, RightPress, ShiftLeft, CtrlLeft };

// Two pages of six units, the buffer and the flags of the strip.
struct Strip {
    std::array<UnitRecord, 12> units;
    StripSelection selection;
    bool changed = false;

    // A fixed-size view of units 6p to 6p + 5, the page that press works on; p is 0 or 1.
    std::span<UnitRecord, 6> page(int p) { return std::span<UnitRecord, 6>(units.data() + 6 * p, 6); }
    void press(int slot, int button, int modifiers)
    {
        // Slot 8 maps to page 1, index 2. Both pages share the same selection and changed flag.
        LightStripPress::press(page(slot / 6), slot % 6, button, modifiers, selection, changed);
    }
    void gesture(int slot, Gesture g)
    {
        switch (g) {
        case Gesture::PlainLeft: press(slot, Left, None); break;
        case Gesture::RightPress: press(slot, Right, None); break;
        case Gesture::ShiftLeft: press(slot, Left, Shift); break;
        case Gesture::CtrlLeft: press(slot, Left, Ctrl); break;
        }
    }
    void put(int slot, const QString& name, const QString& key, qint16 flipped = 0)
    {
        UnitRecord& unit = units[slot];
        unit.displayName = name;
        // Empty keys, keys that begin with EMP and NOTFOUND get no file name. Other keys get a
        // Steam unit with a .eng name, DEL gets delete mark -1, and uid is slot + 1, so units
        // differ unless a test makes them alike.
        unit.fileName = key.isEmpty() || key.startsWith("EMP") || key == "NOTFOUND" ? QString() : name + ".eng";
        unit.unitType = "Steam";
        unit.imageKey = key;
        unit.flipped = flipped;
        unit.deleteMark = key == "DEL" ? -1 : 0;
        unit.uid = float(slot + 1);
    }
    QStringList bufferNames() const
    {
        QStringList names;
        for (const UnitRecord& entry : selection.selectedUnits())
            names << entry.displayName;
        return names; // ends with the end entry's empty name
    }
};

struct Case {
    const char* start;  // the key the press acts on
    Gesture gesture;
    const char* key;    // the key afterwards
    // The flipped value and delete mark expected on the unit after the gesture.
    qint16 flipped;
    qint16 deleteMark;
    int bufferCount;    // entries in the buffer afterwards
};

// Selected start keys are reached the way a user reaches them: XSEL and XINVSEL by a
// Ctrl+left press (buffer holds the unit, selection active), "EMPSEL" by a plain left one.
void setUp(Strip& strip, const QString& start)
{
    // Starts whose key contains INV get flipped -1 to match their key.
    const bool flippedStart = start.contains("INV");
    if (start == "ENGSEL" || start == "ENGINVSEL") {
        strip.put(0, "a", flippedStart ? "ENGINV" : "ENG", flippedStart ? -1 : 0);
        strip.gesture(0, Gesture::CtrlLeft);
    } else if (start == "EMPSEL") {
        strip.put(0, "", "EMP");
        strip.gesture(0, Gesture::PlainLeft);
    } else {
        strip.put(0, "a", start, flippedStart ? -1 : 0);
    }
    ASSERT_EQ(strip.units[0].imageKey, start);
    // changed is reset so that only the gesture's own effect on it is checked.
    strip.changed = false;
}

class StateTable : public ::testing::TestWithParam<Case> {};

TEST_P(StateTable, KeyBufferAndFlags)
{
    const Case c = GetParam();
    Strip strip;
    setUp(strip, c.start);
    // The state before the gesture: a Shift press must leave selectionActive as it found it, and a
    // plain press must leave the count as it was.
    const bool activeBefore = strip.selection.selectionActive();
    const int countBefore = strip.selection.count();
    strip.gesture(0, c.gesture);

    const UnitRecord& unit = strip.units[0];
    EXPECT_EQ(unit.imageKey, QString(c.key));
    EXPECT_EQ(unit.flipped, c.flipped);
    EXPECT_EQ(unit.deleteMark, c.deleteMark);
    EXPECT_EQ(strip.selection.count(), c.bufferCount);
    // The end entry, the one with an empty file name, must remain last in the buffer whatever the
    // gesture did.
    EXPECT_TRUE(strip.selection.selectedUnits().last().fileName.isEmpty()) << "end entry stays last";
    switch (c.gesture) {
    case Gesture::PlainLeft:
        EXPECT_FALSE(strip.selection.selectionActive());
        EXPECT_FALSE(strip.changed);
        EXPECT_EQ(strip.selection.count(), countBefore) << "a plain press leaves the buffer";
        break;
    case Gesture::RightPress:
        EXPECT_FALSE(strip.selection.selectionActive());
        EXPECT_TRUE(strip.changed);
        break;
    case Gesture::ShiftLeft:
        EXPECT_EQ(strip.selection.selectionActive(), activeBefore);
        EXPECT_FALSE(strip.changed);
        break;
    case Gesture::CtrlLeft:
        EXPECT_TRUE(strip.selection.selectionActive());
        EXPECT_FALSE(strip.changed);
        break;
    }
    // Each gesture records its button: right for RightPress and left for the other three.
    EXPECT_EQ(strip.selection.stripButton(), c.gesture == Gesture::RightPress ? Right : Left);
}

using G = Gesture;
// Rows give start key, gesture, key afterwards, flipped, delete mark and buffer count. ENG, ENGINV
// and their selected forms change under every gesture. EMP selects only with a plain press,
// NOTFOUND can only be marked, and DEL and the empty key ignore all four. For example, ENGSEL
// under a right press becomes ENGINV with flipped -1, while its buffer entry stays at count 1.
INSTANTIATE_TEST_SUITE_P(
    LightStrip, StateTable,
    ::testing::Values(
        Case{"ENG", G::PlainLeft, "ENGSEL", 0, 0, 0}, Case{"ENG", G::RightPress, "ENGINV", -1, 0, 0},
        Case{"ENG", G::ShiftLeft, "DEL", 0, -1, 0}, Case{"ENG", G::CtrlLeft, "ENGSEL", 0, 0, 1},
        Case{"ENGSEL", G::PlainLeft, "ENGSEL", 0, 0, 1}, Case{"ENGSEL", G::RightPress, "ENGINV", -1, 0, 1},
        Case{"ENGSEL", G::ShiftLeft, "DEL", 0, -1, 1}, Case{"ENGSEL", G::CtrlLeft, "ENG", 0, 0, 0},
        Case{"ENGINV", G::PlainLeft, "ENGINVSEL", -1, 0, 0}, Case{"ENGINV", G::RightPress, "ENG", 0, 0, 0},
        Case{"ENGINV", G::ShiftLeft, "DEL", -1, -1, 0}, Case{"ENGINV", G::CtrlLeft, "ENGINVSEL", -1, 0, 1},
        Case{"ENGINVSEL", G::PlainLeft, "ENGINVSEL", -1, 0, 1},
        Case{"ENGINVSEL", G::RightPress, "ENG", 0, 0, 1},
        Case{"ENGINVSEL", G::ShiftLeft, "DEL", -1, -1, 1},
        Case{"ENGINVSEL", G::CtrlLeft, "ENGINV", -1, 0, 0},
        Case{"EMP", G::PlainLeft, "EMPSEL", 0, 0, 0}, Case{"EMP", G::RightPress, "EMP", 0, 0, 0},
        Case{"EMP", G::ShiftLeft, "EMP", 0, 0, 0}, Case{"EMP", G::CtrlLeft, "EMP", 0, 0, 0},
        Case{"EMPSEL", G::PlainLeft, "EMPSEL", 0, 0, 0}, Case{"EMPSEL", G::RightPress, "EMPSEL", 0, 0, 0},
        Case{"EMPSEL", G::ShiftLeft, "EMPSEL", 0, 0, 0},
        // A new selection clears the page's selected looks before the press acts.
        Case{"EMPSEL", G::CtrlLeft, "EMP", 0, 0, 0},
        Case{"NOTFOUND", G::PlainLeft, "NOTFOUND", 0, 0, 0}, Case{"NOTFOUND", G::RightPress, "NOTFOUND", 0, 0, 0},
        Case{"NOTFOUND", G::ShiftLeft, "DEL", 0, -1, 0}, Case{"NOTFOUND", G::CtrlLeft, "NOTFOUND", 0, 0, 0},
        Case{"DEL", G::PlainLeft, "DEL", 0, -1, 0}, Case{"DEL", G::RightPress, "DEL", 0, -1, 0},
        Case{"DEL", G::ShiftLeft, "DEL", 0, -1, 0}, Case{"DEL", G::CtrlLeft, "DEL", 0, -1, 0},
        Case{"", G::PlainLeft, "", 0, 0, 0}, Case{"", G::RightPress, "", 0, 0, 0},
        Case{"", G::ShiftLeft, "", 0, 0, 0}, Case{"", G::CtrlLeft, "", 0, 0, 0}));

TEST(LightStripPress, CtrlOnThreeUnitsThenTheMiddleOneAgainKeepsTheOtherTwoInOrder)
{
    Strip strip;
    strip.put(1, "A", "ENG");
    strip.put(4, "B", "WAG");
    strip.put(8, "C", "CARINV", -1); // on the second page
    // Ctrl on 1, 4 and 8 collects A, B and C across both pages. Ctrl on 4 again removes B and
    // restores WAG, and the buffer keeps A before C.
    for (int slot : {1, 4, 8, 4})
        strip.gesture(slot, Gesture::CtrlLeft);
    EXPECT_EQ(strip.bufferNames(), QStringList({"A", "C", ""}));
    EXPECT_EQ(strip.units[4].imageKey, "WAG");
    EXPECT_EQ(strip.units[1].imageKey, "ENGSEL");
    EXPECT_EQ(strip.units[8].imageKey, "CARINVSEL");
    EXPECT_EQ(strip.selection.selectedUnits()[1].imageKey, "CARINVSEL") << "copied after the key change";
    EXPECT_EQ(strip.selection.selectedUnits()[1].flipped, -1);
}

TEST(LightStripPress, PlainPressChangesOnlyThePageLooksAndLeavesTheBuffer)
{
    Strip strip;
    strip.put(0, "A", "ENG");
    strip.put(2, "B", "WAG");
    strip.put(7, "C", "CAR");
    strip.gesture(0, Gesture::CtrlLeft);
    strip.gesture(7, Gesture::CtrlLeft);
    // The plain press on slot 2 clears page 0's selected looks, so A falls back to ENG while C on
    // page 1 keeps CARSEL.
    strip.gesture(2, Gesture::PlainLeft);
    EXPECT_EQ(strip.units[0].imageKey, "ENG") << "the page's selected looks are cleared";
    EXPECT_EQ(strip.units[2].imageKey, "WAGSEL");
    EXPECT_EQ(strip.units[7].imageKey, "CARSEL") << "another page keeps its look";
    EXPECT_EQ(strip.bufferNames(), QStringList({"A", "C", ""}));

    // The next Ctrl press starts anew: the page is cleared, the buffer holds only it,
    // and the unit selected on the other page keeps its look though it left the buffer.
    strip.gesture(2, Gesture::CtrlLeft);
    EXPECT_EQ(strip.units[2].imageKey, "WAGSEL");
    EXPECT_EQ(strip.bufferNames(), QStringList({"B", ""}));
    EXPECT_EQ(strip.units[7].imageKey, "CARSEL");
}

TEST(LightStripPress, RightPressFlipsASelectedUnitWhileItsCopyKeepsTheOldState)
{
    Strip strip;
    strip.put(3, "A", "ENG");
    // A right press after Ctrl flips the unit and ends the selection. The buffer copy, taken at
    // the Ctrl press, keeps ENGSEL and flipped 0.
    strip.gesture(3, Gesture::CtrlLeft);
    strip.gesture(3, Gesture::RightPress);
    EXPECT_EQ(strip.units[3].imageKey, "ENGINV");
    EXPECT_EQ(strip.units[3].flipped, -1);
    ASSERT_EQ(strip.selection.count(), 1);
    EXPECT_EQ(strip.selection.selectedUnits()[0].imageKey, "ENGSEL");
    EXPECT_EQ(strip.selection.selectedUnits()[0].flipped, 0);
    EXPECT_TRUE(strip.changed);

    // Shift+left marks a selected unit; its copy stays in the buffer.
    strip.put(4, "B", "WAG");
    // The right press left the selection inactive. Turning it back on makes the next Ctrl append B
    // after A instead of starting a new buffer.
    strip.selection.setSelectionActive(true);
    strip.gesture(4, Gesture::CtrlLeft);
    strip.gesture(4, Gesture::ShiftLeft);
    EXPECT_EQ(strip.units[4].imageKey, "DEL");
    EXPECT_EQ(strip.bufferNames(), QStringList({"A", "B", ""}));
}

TEST(LightStripPress, EntryFindsItsUnitAfterTheUnitMovedAndNotItsTwin)
{
    Strip strip;
    strip.put(0, "A", "WAG");
    strip.put(1, "A", "WAG");
    // With equal uids and names, the twins differ only in the selectionId each Ctrl press gives
    // them.
    strip.units[1].uid = strip.units[0].uid; // two copies alike in every member
    strip.gesture(0, Gesture::CtrlLeft);
    strip.gesture(1, Gesture::CtrlLeft);
    const quint32 firstId = strip.units[0].selectionId;
    ASSERT_NE(firstId, 0u);
    ASSERT_NE(strip.units[1].selectionId, firstId);

    // An insertion in front moves both on by one slot, keys and all.
    for (int s = 2; s > 0; --s)
        strip.units[s] = strip.units[s - 1];
    // The copy loop runs from the back, so each unit is read before it is overwritten, and the
    // twins move to slots 1 and 2 with their ids. Ctrl on slot 2 then removes the second twin's
    // entry by its id, which leaves firstId.
    strip.put(0, "new", "EMP");
    strip.gesture(2, Gesture::CtrlLeft); // the second twin, now in slot 2
    EXPECT_EQ(strip.units[2].imageKey, "WAG");
    ASSERT_EQ(strip.selection.count(), 1);
    EXPECT_EQ(strip.selection.selectedUnits()[0].selectionId, firstId);
}

TEST(LightStripPress, OtherButtonsAndModifierStatesOnlyRecordTheButton)
{
    struct Press { int button; int modifiers; };
    // Shift and Ctrl together, modifiers 4 and 8, right with a modifier, and buttons 4 and 8 fall
    // outside the four gestures. Each must only store the button, leaving the key, flip,
    // selection, changed flag and empty buffer as they were.
    for (const Press p : {Press{Left, Shift | Ctrl}, Press{Left, 4}, Press{Left, 8}, Press{Right, Shift},
                          Press{Right, Ctrl}, Press{4, None}, Press{8, None}}) {
        Strip strip;
        strip.put(0, "A", "ENGSEL");
        strip.selection.setSelectionActive(true);
        strip.press(0, p.button, p.modifiers);
        EXPECT_EQ(strip.selection.stripButton(), p.button);
        EXPECT_EQ(strip.units[0].imageKey, "ENGSEL") << p.button << "/" << p.modifiers;
        EXPECT_EQ(strip.units[0].flipped, 0);
        EXPECT_TRUE(strip.selection.selectionActive());
        EXPECT_FALSE(strip.changed);
        EXPECT_EQ(strip.selection.count(), 0);
    }
}

TEST(LightStripPress, CtrlAfterPlainPressOnTheSameSlotLeavesItSelectedAndAlone)
{
    Strip strip;
    strip.put(0, "A", "ENG");
    strip.put(1, "B", "ENG");
    // Ctrl on B, then a plain press on A, clears B's look and selects A outside the buffer. Ctrl
    // on A then starts a new selection holding only A, instead of toggling A off.
    strip.gesture(1, Gesture::CtrlLeft);
    strip.gesture(0, Gesture::PlainLeft);
    strip.gesture(0, Gesture::CtrlLeft);
    EXPECT_EQ(strip.units[0].imageKey, "ENGSEL");
    EXPECT_EQ(strip.units[1].imageKey, "ENG");
    EXPECT_EQ(strip.bufferNames(), QStringList({"A", ""}));
}

} // namespace
