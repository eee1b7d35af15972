// The effects block of a node record read into the node's effect slots: a block without effects
// is two bytes and keeps the bypass bits; a partial read (a music track taking its record again)
// keeps the effects and the bypass bits but takes the rendered flags; a bad slot or a short block
// refuses, the bad slot after applying the bypass bits.
#include <gtest/gtest.h>

#include <vector>

#include "sound/engine/hierarchy/CSxNodeEffects.h"

namespace {

using namespace SX;

struct Slot {
    uint8_t slot;
    uint32_t id;
    uint8_t shareSet, rendered;
};

std::vector<uint8_t> Block(uint8_t overrides, uint8_t bypass, const std::vector<Slot>& slots) {
    std::vector<uint8_t> b{overrides, static_cast<uint8_t>(slots.size())};
    if (slots.empty()) return b;
    b.push_back(bypass);
    for (const Slot& s : slots) {
        b.push_back(s.slot);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s.id >> (8 * i)));
        b.push_back(s.shareSet);
        b.push_back(s.rendered);
    }
    return b;
}

TEST(NodeEffectsBlock, ASecondReadKeepsOrReplacesWhatTheBlockSays) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        bool partial;
        SXRESULT result;
        uint32_t bytesRead;
        bool overrides;
        SxUniqueID slot0, slot1;
        bool slot0ShareSet;
        uint8_t bypass;
    } cases[] = {
        {"no effects: two bytes, the bypass bits stay", Block(1, 0, {}), false, SX_Success, 2, true, 500, 0, true,
         0x03},
        {"partial: effects and bypass bits stay", Block(0, 0x10, {{1, 700, 0, 0}}), true, SX_Success, 10, false, 500, 0,
         true, 0x03},
        {"partial: a rendered slot loses its effect", Block(0, 0x10, {{0, 700, 0, 1}}), true, SX_Success, 10, false, 0,
         0, true, 0x03},
        {"full: slots named are replaced, the others stay", Block(0, 0x3F, {{1, 700, 0, 0}}), false, SX_Success, 10,
         false, 500, 700, true, 0x1F},
        {"a slot beyond the four refuses after the bypass bits", Block(1, 0x04, {{4, 700, 0, 0}}), true,
         SX_InvalidParameter, 10, true, 500, 0, true, 0x04},
        {"a block shorter than its count refuses", std::vector<uint8_t>{1, 2, 0x04, 1, 0, 0, 0, 0, 0, 0}, false,
         SX_Fail, 3, true, 500, 0, true, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSxNodeEffects effects;
        const std::vector<uint8_t> first = Block(1, 0x03, {{0, 500, 1, 0}});
        SxReadCursor firstCursor(first.data(), static_cast<uint32_t>(first.size()));
        bool overrides = false;
        ASSERT_EQ(effects.Read(firstCursor, false, overrides), SX_Success);
        ASSERT_TRUE(overrides);

        std::vector<uint8_t> bytes = c.block;
        bytes.push_back(0xEE);  // what follows the block in the record
        SxReadCursor cursor(bytes.data(), static_cast<uint32_t>(bytes.size()));
        bool secondOverrides = !c.overrides;
        EXPECT_EQ(effects.Read(cursor, c.partial, secondOverrides), c.result);
        EXPECT_EQ(cursor.Left(), bytes.size() - c.bytesRead);
        EXPECT_EQ(secondOverrides, c.overrides);
        EXPECT_EQ(effects.ID(0), c.slot0);
        EXPECT_EQ(effects.ID(1), c.slot1);
        EXPECT_EQ(effects.IsShareSet(0), c.slot0ShareSet);
        EXPECT_EQ(effects.BankBypassBits(), c.bypass);
        EXPECT_EQ(effects.Any(), c.slot0 != 0 || c.slot1 != 0);
    }
}

}  // namespace
