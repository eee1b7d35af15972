// The game time the whole-game scripts hold keys by: on the tests' manual clock, whose every
// counter reading moves it on a step so that busy waits end, a wait for game time ends when the
// clock has gone on that long, however often the script asks it meanwhile.
#include <gtest/gtest.h>

#include "platform/os/Clock.h"
#include "tests/app/GameScript.h"

namespace {

TEST(GameTime, AWaitForGameTimeEndsWithTheClockNotWithBeingAsked) {
    platform::ManualClock clock;
    clock.SetStepPerRead(0.0005);
    platform::ScopedClock scoped(clock);
    const auto wait = qvtest::GameScript::WaitGameSeconds(1.0);
    // Asked as often as a second of counter readings would make up.
    for (int asked = 0; asked < 4000; ++asked) ASSERT_FALSE(wait()) << "asked " << asked << " times";
    EXPECT_EQ(qvtest::GameSeconds(), 0.0);
    clock.Advance(0.999);
    EXPECT_FALSE(wait());
    clock.Advance(0.001);
    EXPECT_TRUE(wait());
}

}  // namespace
