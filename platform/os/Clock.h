#pragma once
// Monotonic clock: the performance counter, the millisecond tick count and sleep.
// Tests install a ManualClock so that time only moves when they say so.
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t Counter() = 0;    // performance counter, in counts
    virtual int64_t Frequency() = 0;  // counts per second
    virtual void Sleep(uint32_t ms) = 0;
};

// The clock in force (the real one unless a test installed another).
Clock& CurrentClock();
// A seam (docs/seams.md) that only tests and benchmarks install: the first clock installed
// stays until it removes itself; another, or null, is refused (false, and a line on standard
// error). The caller keeps ownership. Removing a clock that is not installed changes nothing.
bool SetClock(Clock* clock);
void RemoveClock(Clock* clock);

int64_t QueryCounter();
int64_t CounterFrequency();
// Milliseconds since the clock's start, a 32-bit count that wraps at 2^32.
uint32_t TickCount();
void Sleep(uint32_t ms);

// A clock that advances only when told to: by Advance, by Sleep (which also records the
// request), and by a fixed step on every counter reading so that busy waits end; reads and
// sleeps of every thread, or of one thread alone.
class ManualClock : public Clock {
public:
    static constexpr int64_t kFrequency = 1'000'000'000;  // nanosecond counts
    int64_t Counter() override;
    int64_t Frequency() override { return kFrequency; }
    void Sleep(uint32_t ms) override;

    void Advance(double seconds);
    void SetStepPerRead(double seconds);
    // From now on only that thread's reads step the clock and its Sleep moves it; other threads
    // read it as it stands and sleep for real. Time then follows one thread's work (the game's
    // frames) whatever other threads (audio, streams, banks) read meanwhile.
    void StepOnlyOn(std::thread::id thread);
    // Every thread's reads and sleeps move it again (the default).
    void StepOnEveryThread();
    std::vector<uint32_t> Sleeps() const;
    double Now() const;

private:
    mutable std::mutex mutex_;
    int64_t now_ = 0;
    int64_t stepPerRead_ = 0;
    // Whether the calling thread moves the clock; called with the mutex held.
    bool StepsHere() const;

    std::thread::id stepThread_;  // the one thread that moves the clock; none: every thread
    std::vector<uint32_t> sleeps_;
};

// Installs a clock for the life of a scope. A clock refused because another is in force
// throws: the code in the scope would otherwise run on a clock it does not hold.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : clock_(clock) {
        if (!SetClock(&clock_)) throw std::logic_error("another clock is installed");
    }
    ~ScopedClock() { RemoveClock(&clock_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock& clock_;
};

}  // namespace platform
