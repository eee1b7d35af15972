/*
 * Every time query and sleep goes to one Clock: the one installed in the seam if there is one,
 * otherwise a process-wide steady clock that counts nanoseconds from its first use. The free
 * functions look the clock up again on each call. ManualClock keeps its time, step and sleep
 * record under one mutex, and only the thread that StepsHere allows moves it.
 */
#include "platform/os/Clock.h"

#include <chrono>
#include <thread>

#include "platform/Seam.h"

namespace platform {
namespace {

class SteadyClock : public Clock {
public:
    int64_t Counter() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    int64_t Frequency() override { return 1'000'000'000; }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

SteadyClock& RealClock() {
    static SteadyClock clock;
    return clock;
}

platform::Seam<Clock> g_clock{"platform::Clock"};

}  // namespace

Clock& CurrentClock() {
    Clock* c = g_clock.Installed();
    return c ? *c : RealClock();
}

bool SetClock(Clock* clock) { return g_clock.Install(clock); }
void RemoveClock(Clock* clock) { g_clock.Remove(clock); }

int64_t QueryCounter() { return CurrentClock().Counter(); }
int64_t CounterFrequency() { return CurrentClock().Frequency(); }

uint32_t TickCount() {
    Clock& c = CurrentClock();
    return static_cast<uint32_t>(static_cast<uint64_t>(c.Counter() / (c.Frequency() / 1000)));
}

void Sleep(uint32_t ms) { CurrentClock().Sleep(ms); }

int64_t ManualClock::Counter() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The step is added before the value is returned. With a 1 ms step, two reads in a row differ
    // by 1'000'000 counts, so a loop waiting on the counter ends.
    if (StepsHere()) now_ += stepPerRead_;
    return now_;
}

void ManualClock::Sleep(uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sleeps_.push_back(ms);
        if (StepsHere()) {
            // One millisecond is kFrequency / 1000 = 1'000'000 counts. ms is widened to int64_t
            // before the multiply, so large requests cannot overflow 32 bits.
            now_ += static_cast<int64_t>(ms) * (kFrequency / 1000);
            return;
        }
    }
    // Only a thread that does not step the clock reaches this line. Its sleep is still recorded,
    // and the lock is released first so other threads can read the clock meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ManualClock::StepsHere() const {
    return stepThread_ == std::thread::id() || stepThread_ == std::this_thread::get_id();
}

void ManualClock::StepOnlyOn(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    stepThread_ = thread;
}

void ManualClock::StepOnEveryThread() { StepOnlyOn(std::thread::id()); }

void ManualClock::Advance(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Rounds half away from zero: 1.5 counts becomes 2, and -1.5 counts becomes -2.
    now_ += static_cast<int64_t>(seconds * kFrequency + (seconds >= 0 ? 0.5 : -0.5));
}

void ManualClock::SetStepPerRead(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    stepPerRead_ = static_cast<int64_t>(seconds * kFrequency + 0.5);
}

std::vector<uint32_t> ManualClock::Sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

double ManualClock::Now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<double>(now_) / kFrequency;
}

}  // namespace platform
