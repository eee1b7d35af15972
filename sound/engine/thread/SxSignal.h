#pragma once
// The wake-up flags of the engine's own threads (audio, bank and IO). A group of signals has a
// lock and a condition of its own, so a Set wakes only the threads waiting in that group. The
// process's events share one condition: every set anywhere (the game's worker pool sets some 300
// a second in flight) woke the bank and IO threads, which wait for nothing else, and the audio
// thread between its frames.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace SX {

// What the signals a thread waits on together share.
struct SxSignalGroup {
    std::mutex mutex;
    std::condition_variable condition;
};

class SxSignal {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    // A manual-reset signal stays set until Reset; another is cleared by the wait it ends. Without
    // a group the signal has one of its own, from the heap: a signal in a group is three words.
    SxSignal(bool manualReset, bool initiallySet, SxSignalGroup* group = nullptr);
    SxSignal(const SxSignal&) = delete;
    SxSignal& operator=(const SxSignal&) = delete;

    void Set();
    void Reset();
    // True when the signal was set within the time (milliseconds, or kInfinite).
    bool Wait(uint32_t timeoutMs = kInfinite);
    // The index of the first of the signals that is set, or -1 when the time ran out. The
    // signals are of one group.
    static int WaitAny(SxSignal* const* signals, int count, uint32_t timeoutMs = kInfinite);

private:
    std::unique_ptr<SxSignalGroup> m_own;  // without a group given
    SxSignalGroup& m_group;
    const bool m_manualReset;
    bool m_set;
};

}  // namespace SX
