/*
 * Tests for SD::SlotTable<int>. NextFreeSlot searches from the cursor for a slot whose object is
 * null, moves the cursor there, and wraps from the capacity back to slot 1 rather than 0.
 * TestProbe sets the cursor directly so that a search can start mid-table. A full table yields
 * kNoSlot.
 */
#include <gtest/gtest.h>

#include "core/SlotTable.h"
#include "tests/core/CoreProbes.h"

namespace {

using Table = SD::SlotTable<int>;

TEST(SlotTableTest, SearchesGoOnFromTheCursorAndWrapFromTheCapacityToOne) {
    int a = 0, b = 0, c = 0, d = 0;
    Table table(5);
    // Capacity 5 gives six slots, 0 through 5.
    EXPECT_EQ(table.Size(), 6u);
    EXPECT_EQ(table.NextFreeSlot(), 0u) << "a fresh table's cursor stands on slot 0";
    table[0].object = &a;
    table[1].object = &a;
    table[2].object = &b;
    table[4].object = &c;
    // From cursor 1, slots 1 and 2 are taken, so the search stops at 3 and the cursor moves there.
    platform::TestProbe<Table>::SetCursor(table, 1);
    EXPECT_EQ(table.NextFreeSlot(), 3u);
    EXPECT_EQ(table.Cursor(), 3u);
    table[3].object = &d;
    EXPECT_EQ(table.NextFreeSlot(), 5u);
    table[5].object = &d;
    table[2].object = nullptr;
    // Slots 3 to 5 are taken, so the search wraps past the capacity to 1 and finds 2. Slot 0 is
    // still free but is passed over.
    EXPECT_EQ(table.NextFreeSlot(), 2u) << "wraps from 5 to 1, never back to 0";
}

TEST(SlotTableTest, AFullTableYieldsNoSlotAndKeepsItsCursor) {
    int taken = 0;
    struct Case {
        uint32_t capacity;
        uint32_t cursor;
        bool slotZeroTaken;
    };
    for (const Case& c : {Case{5, 3, true}, Case{5, 0, true}, Case{1, 1, true}, Case{500, 250, false}}) {
        // The 7 given at construction is expected back in slot 1's word, so a failed search must
        // leave slot words unchanged.
        Table table(c.capacity, 7);
        for (uint32_t i = 1; i <= c.capacity; ++i) table[i].object = &taken;
        if (c.slotZeroTaken) table[0].object = &taken;
        platform::TestProbe<Table>::SetCursor(table, c.cursor);
        const uint32_t found = table.NextFreeSlot();
        if (c.cursor == 0 && !c.slotZeroTaken) {
            EXPECT_EQ(found, 0u);
            continue;
        }
        EXPECT_EQ(found, Table::kNoSlot) << c.capacity << " " << c.cursor;
        EXPECT_EQ(table.Cursor(), c.cursor);
        EXPECT_EQ(table[1].word, 7u);
    }
    // Capacity 0 still has slot 0. With it taken, the search must end with kNoSlot.
    Table empty(0);
    empty[0].object = &taken;
    EXPECT_EQ(empty.NextFreeSlot(), Table::kNoSlot) << "no capacity: no division by zero, no endless search";
}

}  // namespace
