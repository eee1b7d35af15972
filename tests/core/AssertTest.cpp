/*
 * Checks that QV_ASSERT lets a holding condition through and, outside release builds, ends the
 * process with a message giving the file and line, the reason and the condition text.
 */
#include "core/Assert.h"

#include <gtest/gtest.h>

namespace {

int Halve(int even) {
    QV_ASSERT(even % 2 == 0, "Halve is only called with even numbers");
    return even / 2;
}

TEST(AssertDeathTest, AHoldingConditionGoesOnAndABrokenOneStopsNamingItsPlaceAndWhy) {
    EXPECT_EQ(Halve(8), 4);
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled out of release builds";
#else
    // The parentheses are escaped because the expected message is a regular expression.
    EXPECT_DEATH(Halve(3),
                 "AssertTest.cpp:[0-9]+: programming fault: Halve is only called with even numbers "
                 "\\(even % 2 == 0 does not hold\\)");
#endif
}

}  // namespace
