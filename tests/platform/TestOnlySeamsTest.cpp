// The two seams only tests install, the clock and the sensor runtime, keep the rule of every
// seam: the first installed stays until it removes itself, a second or null is refused with one
// line naming the seam, and removing one that is not installed leaves the one in force.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/Clock.h"
#include "platform/sensor/ScriptedSensor.h"
#include "support/TempTree.h"

namespace {

enum Step { kInstall, kRemove };
enum Who { kNone, kFirst, kSecond };  // kNone: null to install or remove; in force: the default

struct Row {
    Step step;
    Who who;
    bool accepted;
    Who inForceAfter;
};

const Row kRule[] = {
    {kInstall, kNone, false, kNone},     // null installs nothing, even in an empty seam
    {kInstall, kFirst, true, kFirst},    // an empty seam takes the first
    {kInstall, kSecond, false, kFirst},  // a second is refused, the first stays
    {kInstall, kFirst, true, kFirst},    // the installed one again changes nothing
    {kInstall, kNone, false, kFirst},    // null does not empty what another installed
    {kRemove, kSecond, true, kFirst},    // one that is not installed removes nothing
    {kRemove, kNone, true, kFirst},      // nor does null
    {kRemove, kFirst, true, kNone},      // the owner leaving brings the default back
    {kInstall, kSecond, true, kSecond},  // now another may come
    {kRemove, kSecond, true, kNone},
};

// Walks the rule over one seam; `current` names the implementation in force.
template <class Interface>
void WalkTheRule(const std::string& name, bool (*install)(Interface*), void (*remove)(Interface*),
                 Interface& (*current)(), Interface& first, Interface& second) {
    Interface* const fallback = &current();
    ASSERT_NE(fallback, &first);
    ASSERT_NE(fallback, &second);
    Interface* const who[] = {nullptr, &first, &second};
    Interface* const inForce[] = {fallback, &first, &second};
    int at = 0;
    for (const Row& row : kRule) {
        SCOPED_TRACE("step " + std::to_string(at++));
        if (row.step == kInstall) {
            qvtest::StderrCapture err;
            EXPECT_EQ(install(who[row.who]), row.accepted);
            const std::string said = err.Text();
            if (row.accepted)
                EXPECT_EQ(said, "");
            else
                EXPECT_EQ(said.rfind("seam \"" + name + "\": " + (row.who == kNone ? "null" : "a second"), 0), 0u)
                    << said;
        } else {
            remove(who[row.who]);
        }
        EXPECT_EQ(&current(), inForce[row.inForceAfter]);
    }
}

TEST(TestOnlySeams, TheClockKeepsTheFirstInstalledUntilItLeaves) {
    platform::ManualClock first, second;
    WalkTheRule<platform::Clock>("platform::Clock", &platform::SetClock, &platform::RemoveClock,
                                 &platform::CurrentClock, first, second);
}

TEST(TestOnlySeams, TheSensorKeepsTheFirstAttachedUntilItDetaches) {
    platform::sensor::ScriptedSensor first, second;
    WalkTheRule<platform::sensor::Runtime>("platform::sensor::Runtime", &platform::sensor::AttachRuntime,
                                           &platform::sensor::DetachRuntime, &platform::sensor::CurrentRuntime, first,
                                           second);
}

// A clock scoped inside another's scope is refused and says so: code in it would otherwise read
// the outer clock while the test moves the inner one. The outer stays in force, and its end
// brings back the real clock.
TEST(TestOnlySeams, AScopedClockInsideAnotherIsRefusedAndTheOuterStays) {
    platform::Clock* const real = &platform::CurrentClock();
    platform::ManualClock outer, inner;
    {
        platform::ScopedClock scoped(outer);
        qvtest::StderrCapture err;
        EXPECT_THROW(platform::ScopedClock nested(inner), std::logic_error);
        EXPECT_NE(err.Text().find("seam \"platform::Clock\": a second implementation refused"), std::string::npos);
        EXPECT_EQ(&platform::CurrentClock(), &outer);
        outer.Advance(2.0);
        EXPECT_EQ(platform::TickCount(), 2000u);
    }
    EXPECT_EQ(&platform::CurrentClock(), real);
}

}  // namespace
