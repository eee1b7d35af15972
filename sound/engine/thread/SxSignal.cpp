#include "sound/engine/thread/SxSignal.h"

#include <chrono>

namespace SX {

SxSignal::SxSignal(bool manualReset, bool initiallySet, SxSignalGroup* group)
    : m_own(group ? nullptr : std::make_unique<SxSignalGroup>()),
      m_group(group ? *group : *m_own),
      m_manualReset(manualReset),
      m_set(initiallySet) {}

// The waiters are woken under the lock: one that sees the signal set may return and destroy it
// (a caller waiting on a signal of its own stack) only once the set is done with it.
void SxSignal::Set() {
    std::lock_guard<std::mutex> lock(m_group.mutex);
    m_set = true;
    m_group.condition.notify_all();
}

void SxSignal::Reset() {
    std::lock_guard<std::mutex> lock(m_group.mutex);
    m_set = false;
}

bool SxSignal::Wait(uint32_t timeoutMs) {
    SxSignal* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

int SxSignal::WaitAny(SxSignal* const* signals, int count, uint32_t timeoutMs) {
    if (count <= 0) return -1;
    SxSignalGroup& group = signals[0]->m_group;
    std::unique_lock<std::mutex> lock(group.mutex);
    int index = -1;
    // The first signal found set ends the wait; an automatic one is cleared as it does.
    const auto taken = [&] {
        for (int i = 0; i < count; ++i) {
            SxSignal& signal = *signals[i];
            if (!signal.m_set) continue;
            signal.m_set = signal.m_manualReset;
            index = i;
            return true;
        }
        return false;
    };
    if (timeoutMs == kInfinite)
        group.condition.wait(lock, taken);
    else
        group.condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), taken);
    return index;
}

}  // namespace SX
