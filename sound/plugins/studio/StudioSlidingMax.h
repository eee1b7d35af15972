#pragma once
// The largest value of the last `window` values pushed, kept as a descending run of
// candidates so that each push costs amortised constant time instead of a scan of the window.
#include <cstdint>

namespace SX {

class StudioSlidingMax {
public:
    // values and stamps: window entries each, owned by the caller.
    void Init(float* values, uint32_t* stamps, uint32_t window) {
        values_ = values;
        stamps_ = stamps;
        window_ = window;
        head_ = 0;
        count_ = 0;
        clock_ = 0;
    }
    // Pushes v and returns the largest of the last `window` values pushed.
    float Push(float v) {
        // The oldest candidate leaves first, so that the new one always has a free slot.
        while (count_ > 0 && clock_ - stamps_[head_] >= window_) {
            head_ = head_ + 1 == window_ ? 0 : head_ + 1;
            --count_;
        }
        while (count_ > 0 && values_[Slot(count_ - 1)] <= v) --count_;
        values_[Slot(count_)] = v;
        stamps_[Slot(count_)] = clock_;
        ++count_;
        ++clock_;
        return values_[head_];
    }

private:
    uint32_t Slot(uint32_t i) const {
        const uint32_t s = head_ + i;
        return s >= window_ ? s - window_ : s;
    }

    float* values_ = nullptr;
    uint32_t* stamps_ = nullptr;
    uint32_t window_ = 1;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
    uint32_t clock_ = 0;
};

}  // namespace SX
