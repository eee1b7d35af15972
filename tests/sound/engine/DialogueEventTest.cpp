/*
 * Builds dialogue event records from hand-packed decision trees and checks how
 * `ResolveDialogueEvent` walks them: exact keys, fallback to the "any" key 0, weighted choice
 * among every match, and the event's and node's probabilities. `Node` and `Tree` lay a tree out as
 * flat 12-byte records, and `Children` packs a child range into a node's second field. The fixture
 * seeds the C runtime's random generator so weighted and probabilistic draws repeat run to run.
 * Events are also resolved by name, in narrow and wide form, and truncated or inconsistent records
 * and trees must be refused or resolve to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "SxHierarchyFixture.h"
#include "platform/os/Random.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/dialogue/CSxDialogueEvent.h"
#include "tests/sound/engine/SxBankTestWriting.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

// One tree node. Its position in the vector passed to `Tree` is the index that `Children` ranges
// refer to.
struct Node {
    uint32_t key, second;  // second: audio node at the deepest level, else first child | count << 16
    uint16_t weight, probability;
};

// Writes each node as key, second, weight and probability, each little-endian, with no header
// between nodes.
bw::Bytes Tree(const std::vector<Node>& nodes) {
    bw::Bytes bytes;
    for (const Node& n : nodes) {
        for (uint32_t v : {n.key, n.second})
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
        for (uint16_t v : {n.weight, n.probability})
            for (int b = 0; b < 2; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    return bytes;
}

// The first child index goes in the low 16 bits and the count in the high 16, e.g. `Children(3,
// 1)` is 0x10003.
uint32_t Children(uint16_t first, uint16_t count) { return first | uint32_t(count) << 16; }

// Two arguments. Under any first value (key 0): 20 gives 500. Under 10: any gives 600, 30 gives
// 700.
std::vector<Node> TwoLevels(uint16_t weight600 = 0, uint16_t weight700 = 0, uint16_t probability = 100) {
    // Node 0 is the root over nodes 1 (key 0, "any") and 2 (key 10). Node 1 leads to node 3 (20
    // gives 500), and node 2 leads to nodes 4 (any gives 600) and 5 (30 gives 700).
    return {{0, Children(1, 2), 0, 100}, {0, Children(3, 1), 0, 100},      {10, Children(4, 2), 0, 100},
            {20, 500, 0, probability},   {0, 600, weight600, probability}, {30, 700, weight700, probability}};
}

class DialogueEvents : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        HierarchyEngine::SetUp();
        // Weighted and probability draws then follow the same sequence in every run, so the
        // 60-per-1000 tolerances hold reproducibly.
        platform::crt_srand(99);
    }
    // Loads event 80 with the two arguments 0x100 and 0x200, the given mode and packed tree, and
    // an event probability of 100 by default.
    void LoadEvent(uint8_t mode, const std::vector<Node>& tree, uint8_t probability = 100) {
        ASSERT_EQ(
            Load({bw::Record(SxHirc_Dialogue, bw::DialogueBody(80, {0x100, 0x200}, probability, mode, Tree(tree)))}),
            SX_Success);
    }
    static SxUniqueID Resolve(std::vector<uint32_t> values) {
        return SoundEngine::DynamicDialogue::ResolveDialogueEvent(80, values.data(),
                                                                  static_cast<uint32_t>(values.size()));
    }
    // Tallies `count` resolutions of the same values by result, 0 included.
    static std::map<SxUniqueID, int> Draws(std::vector<uint32_t> values, int count) {
        std::map<SxUniqueID, int> seen;
        for (int i = 0; i < count; ++i) ++seen[Resolve(values)];
        return seen;
    }
};

// {99, 20} finds no key 99 at the first level and so takes node 1's "any" path to 500. {10, 20}
// matches 10 exactly, lacks 20 beneath it, and takes that node's "any" child, 600.
TEST_F(DialogueEvents, BestMatchFallsBackToAnyValue) {
    LoadEvent(CSxDialogueEvent::Mode_BestMatch, TwoLevels());
    struct Case {
        std::vector<uint32_t> values;
        SxUniqueID expected;
    } cases[] = {
        {{10, 30}, 700}, {{10, 99}, 600}, {{99, 20}, 500},
        {{10, 20}, 600}, {{99, 31}, 0},  // the fallback's children hold no 31 and no "any"
        {{10}, 0},                       // one value for two arguments
        {{0, 31}, 0},                    // a value of 0 takes no fallback: key 0 matches it exactly, and holds no 31
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.values), c.expected) << c.values[0];
    EXPECT_EQ(SoundEngine::DynamicDialogue::ResolveDialogueEvent(81, nullptr, 0), 0u) << "an unknown event";
}

TEST_F(DialogueEvents, WeightsChooseAmongEveryMatch) {
    struct Case {
        uint16_t weight600, weight700;
        int expected600;  // per 1000
    } cases[] = {{0, 0, 500}, {0, 100, 0}, {10, 30, 250}, {100, 100, 500}};
    for (const Case& c : cases) {
        LoadEvent(CSxDialogueEvent::Mode_Weighted, TwoLevels(c.weight600, c.weight700));
        const std::map<SxUniqueID, int> seen = Draws({10, 30}, 1000);
        const int got600 = seen.count(600) ? seen.at(600) : 0;
        const int got700 = seen.count(700) ? seen.at(700) : 0;
        // Every draw is one of the two matches; none resolves to 0.
        EXPECT_EQ(got600 + got700, 1000);
        EXPECT_NEAR(got600, c.expected600, 60) << c.weight600 << "/" << c.weight700;
        // Removes event 80 before the next case loads it again with other weights.
        Unload();
    }
}

TEST_F(DialogueEvents, ProbabilitiesDecideWhetherTheNodeIsGiven) {
    struct Case {
        uint8_t eventProbability;
        uint16_t nodeProbability;
        int expectedGiven;  // per 1000
    } cases[] = {{100, 100, 1000}, {0, 100, 0}, {100, 0, 0}, {50, 100, 500}};
    for (const Case& c : cases) {
        LoadEvent(CSxDialogueEvent::Mode_BestMatch, TwoLevels(0, 0, c.nodeProbability), c.eventProbability);
        const std::map<SxUniqueID, int> seen = Draws({10, 30}, 1000);
        // 700 is the best match for {10, 30}, so its count is how often the node was given.
        EXPECT_NEAR(seen.count(700) ? seen.at(700) : 0, c.expectedGiven, 60) << int(c.eventProbability);
        Unload();
    }
}

// By name, the event and each state are hashed as the engine hashes names (case folded, wide
// names narrowed); an empty or missing name, or a count that is not the event's, gives 0.
TEST_F(DialogueEvents, ByNameHashesTheEventAndEachArgument) {
    auto id = [](const char* name) { return SoundEngine::GetIDFromString(name); };
    // Under "Dusk": any gives 600, "Rain" gives 700; under any: "Fog" gives 500.
    const std::vector<Node> tree = {{0, Children(1, 2), 0, 100},
                                    {0, Children(3, 1), 0, 100},
                                    {id("Dusk"), Children(4, 2), 0, 100},
                                    {id("Fog"), 500, 0, 100},
                                    {0, 600, 0, 100},
                                    {id("Rain"), 700, 0, 100}};
    // The event, its two arguments and the tree keys are all built from the same hash, so names
    // passed at resolve time must hash to exactly these IDs.
    ASSERT_EQ(Load({bw::Record(SxHirc_Dialogue, bw::DialogueBody(id("Weather_Line"), {id("Time"), id("Sky")}, 100,
                                                                 CSxDialogueEvent::Mode_BestMatch, Tree(tree)))}),
              SX_Success);
    namespace dialogue = SoundEngine::DynamicDialogue;
    struct Case {
        const char* label;
        const char* event;
        std::vector<const char*> arguments;
        SxUniqueID expected;
    } cases[] = {
        {"both named", "Weather_Line", {"Dusk", "Rain"}, 700},
        {"names fold case", "WEATHER_line", {"dusk", "RAIN"}, 700},
        {"a state the tree lacks falls back to any", "Weather_Line", {"Dawn", "Fog"}, 500},
        {"the first state's any", "Weather_Line", {"Dusk", "Snow"}, 600},
        {"an unknown event", "Weather", {"Dusk", "Rain"}, 0},
        {"an empty event name", "", {"Dusk", "Rain"}, 0},
        {"a null event name", nullptr, {"Dusk", "Rain"}, 0},
        {"an empty argument", "Weather_Line", {"Dusk", ""}, 0},
        {"a null argument", "Weather_Line", {nullptr, "Fog"}, 0},
        {"one name for two arguments", "Weather_Line", {"Dusk"}, 0},
        {"three names for two arguments", "Weather_Line", {"Dusk", "Rain", "Fog"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto count = static_cast<uint32_t>(c.arguments.size());
        EXPECT_EQ(dialogue::ResolveDialogueEvent(c.event, c.arguments.data(), count), c.expected);
        // The wide form, with the same names widened.
        std::vector<std::wstring> wide;
        // Widens by copying each char's code, which keeps these ASCII names unchanged. A null name
        // gets an empty placeholder here, and its pointer is set back to null below.
        for (const char* a : c.arguments) wide.push_back(a ? std::wstring(a, a + std::strlen(a)) : L"");
        std::vector<const wchar_t*> wideArguments;
        for (size_t i = 0; i < wide.size(); ++i) wideArguments.push_back(c.arguments[i] ? wide[i].c_str() : nullptr);
        // A null event name is passed as a null wide pointer, not as the empty wide string.
        const std::wstring wideEvent = c.event ? std::wstring(c.event, c.event + std::strlen(c.event)) : L"";
        EXPECT_EQ(dialogue::ResolveDialogueEvent(c.event ? wideEvent.c_str() : nullptr, wideArguments.data(), count),
                  c.expected);
    }
    // A count other than the event's reads no name: a count past the array is not walked.
    EXPECT_EQ(dialogue::ResolveDialogueEvent("Weather_Line", static_cast<const char* const*>(nullptr), 2), 0u);
    const char* one[] = {"Dusk"};
    // The array holds one name but the count says a million; resolving must still give 0.
    EXPECT_EQ(dialogue::ResolveDialogueEvent("Weather_Line", one, 1000000), 0u);
}

TEST_F(DialogueEvents, MalformedRecordsAndTreesAreRefusedOrCutShort) {
    const bw::Bytes body = bw::DialogueBody(80, {0x100, 0x200}, 100, 0, Tree(TwoLevels()));
    // Every strict prefix of a valid body must fail to read and leave the output object null.
    for (size_t length = 0; length < body.size(); ++length) {
        CSxIndexable* object = nullptr;
        const bw::Bytes cut = bw::Cut(body, length);
        EXPECT_NE(SxReadHircObject(SxHirc_Dialogue, cut.data(), static_cast<uint32_t>(cut.size()), &object), SX_Success)
            << "cut at " << length;
        EXPECT_EQ(object, nullptr);
    }
    bw::Bytes ragged = bw::DialogueBody(80, {0x100}, 100, 0, Tree(TwoLevels()));
    ragged.pop_back();
    ragged[12] = static_cast<uint8_t>(ragged[12] - 1);  // a tree size that is no whole number of nodes
    // These two are rejected with exactly `SX_Fail`, not just any error code.
    const bw::Bytes bad[] = {bw::WithU32At(body, 4, 0x40000000), ragged};
    for (const bw::Bytes& b : bad) {
        CSxIndexable* object = nullptr;
        EXPECT_EQ(SxReadHircObject(SxHirc_Dialogue, b.data(), static_cast<uint32_t>(b.size()), &object), SX_Fail);
        EXPECT_EQ(object, nullptr);
    }
    // None of the refused records reached the dialogue event index.
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_DialogueEvent).Count(), 0u);
    // Children past the tree's end, and 40 levels of a node that is its own "any" child: the
    // walk stays inside the tree and stops.
    std::vector<uint32_t> arguments(40, 0x100);
    ASSERT_EQ(Load({bw::Record(SxHirc_Dialogue, bw::DialogueBody(82, {1, 2}, 100, 1,
                                                                 Tree({{0, Children(1, 9), 0, 100}, {5, 1, 0, 100}}))),
                    bw::Record(SxHirc_Dialogue,
                               bw::DialogueBody(83, arguments, 100, 1, Tree({{0, Children(0, 1), 100, 100}})))}),
              SX_Success);
    // Only the first two values are passed. Tree 82's root claims nine children although the tree
    // holds two nodes.
    const uint32_t values[40] = {5, 5, 5};
    EXPECT_EQ(SoundEngine::DynamicDialogue::ResolveDialogueEvent(82, values, 2), 0u);
    // Tree 83 is a single root whose one child is itself, so 40 values of 7 take the "any"
    // fallback into the same node at every level.
    std::vector<uint32_t> many(40, 7);
    EXPECT_EQ(SoundEngine::DynamicDialogue::ResolveDialogueEvent(83, many.data(), 40), 0u);
}

}  // namespace
