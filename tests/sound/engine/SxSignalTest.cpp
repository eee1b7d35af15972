#include "sound/engine/thread/SxSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using SX::SxSignal;
using SX::SxSignalGroup;
using Clock = std::chrono::steady_clock;

// A signal set before the wait ends it at once; an automatic one is taken by that wait, a
// manual one stays set until reset.
TEST(SxSignal, AnAutomaticSignalIsTakenByItsWaitAManualOneStaysUntilReset) {
    SxSignal automatic(false, false), manual(true, false);
    automatic.Set();
    manual.Set();
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
    SxSignal initiallySet(false, true);
    EXPECT_TRUE(initiallySet.Wait(0));
}

// A wait that nothing ends lasts its time out; one ended by a set from another thread returns
// as soon as it is set, long before its time.
TEST(SxSignal, AWaitLastsItsTimeUnlessAnotherThreadSetsTheSignal) {
    SxSignal signal(false, false);
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(signal.Wait(30));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

    start = Clock::now();
    std::thread setter([&signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signal.Set();
    });
    EXPECT_TRUE(signal.Wait(10000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    setter.join();

    std::thread late([&signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signal.Set();
    });
    EXPECT_TRUE(signal.Wait());  // for ever, ended by the set
    late.join();
}

// Waiting for any of a group's signals gives the first of those set, taking only that one; with
// none set the time runs out. A set of another group's signal does not end the wait.
TEST(SxSignal, WaitAnyGivesTheFirstSetSignalOfItsGroup) {
    SxSignalGroup group;
    SxSignal stop(true, false, &group), work(false, false, &group), more(false, false, &group);
    SxSignal other(false, false);
    SxSignal* signals[] = {&stop, &work, &more};
    other.Set();
    EXPECT_EQ(-1, SxSignal::WaitAny(signals, 3, 10));

    more.Set();
    work.Set();
    EXPECT_EQ(1, SxSignal::WaitAny(signals, 3, 0));
    EXPECT_EQ(2, SxSignal::WaitAny(signals, 3, 0));
    EXPECT_EQ(-1, SxSignal::WaitAny(signals, 3, 0));

    std::thread setter([&more] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        more.Set();
    });
    EXPECT_EQ(2, SxSignal::WaitAny(signals, 3));
    setter.join();

    stop.Set();
    work.Set();
    EXPECT_EQ(0, SxSignal::WaitAny(signals, 3, 0));
    EXPECT_EQ(0, SxSignal::WaitAny(signals, 3, 0));  // manual: still set, still first
    EXPECT_TRUE(other.Wait(0));                      // untouched by the group's waits
}

}  // namespace
