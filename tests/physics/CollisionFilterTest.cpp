// Which category and mask pairs meet: both sides must take the other's category, in either order.
#include <gtest/gtest.h>

#include "physics/CollisionFilter.h"

namespace {

using Gedankenexperiment::CollisionFilter;
using Gedankenexperiment::Meet;

// Each case is checked in both orders, since a pair must meet or not whatever the order. A default
// filter meets any category under a full mask, but category 0 meets nothing.
TEST(CollisionFilter, APairMeetsOnlyWhenEachTakesTheOthersCategory) {
    // In "one of two categories", the second's mask C takes the C bit of the first's A|C, and the
    // first's mask B takes the second's B, so the pair meets.
    constexpr uint32_t kA = 1u << 0, kB = 1u << 1, kC = 1u << 2;
    const struct {
        const char* label;
        CollisionFilter first, second;
        bool meet;
    } cases[] = {
        {"two defaults", {}, {}, true},
        {"a default and another category", {}, {kB, ~0u}, true},
        {"the second refuses the first's category", {kA, ~0u}, {kB, ~kA}, false},
        {"the first refuses the second's category", {kA, ~kB}, {kB, ~0u}, false},
        {"both refuse", {kA, kA}, {kB, kB}, false},
        {"each takes only the other", {kA, kB}, {kB, kA}, true},
        {"one of two categories taken", {kA | kC, kB}, {kB, kC}, true},
        {"no category at all", {0u, ~0u}, {}, false},
        {"a mask of nothing", {kA, 0u}, {}, false},
        {"the same category refused by itself", {kB, ~kB}, {kB, ~kB}, false},
        {"the highest bit", {1u << 31, ~0u}, {kA, 1u << 31}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Meet(c.first, c.second), c.meet) << c.label;
        EXPECT_EQ(Meet(c.second, c.first), c.meet) << c.label << ", the other way round";
    }
}

}  // namespace
