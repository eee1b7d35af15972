/*
 * Implements the shared arena and the conversions from milliseconds to per-sample factors and
 * sample counts at a context's rate.
 */
#include "sound/plugins/studio/StudioDsp.h"

#include <cmath>
#include <cstring>

namespace SX {

SXRESULT DSPMemoryArena::Allocate(ISxPluginMemAlloc* allocator, uint32_t size) {
    base_ = cursor_ = static_cast<uint8_t*>(allocator->Malloc(size));
    if (!base_) return SX_InsufficientMemory;
    std::memset(base_, 0, size);
    size_ = size;
    end_ = base_ + size;
    return SX_Success;
}

void DSPMemoryArena::Free(ISxPluginMemAlloc* allocator) {
    if (!base_) return;
    allocator->Free(base_);
    size_ = 0;
    base_ = cursor_ = end_ = nullptr;
}

void* DSPMemoryArena::GetBase(uint32_t* size) const {
    if (size) *size = size_;
    return base_;
}

void* DSPMemoryArena::Carve(uint32_t n) {
    uint8_t* carved = cursor_;
    // Without a block the cursor stays null, so every carve returns null, which
    // DSPStageHeader::Init reports as SX_InsufficientMemory.
    if (cursor_) cursor_ += n;
    return carved;
}

double ClampedReciprocal(double n) {
    // Also a negative or not-a-number count: a factor outside (0, 1] would make the
    // smoothing diverge instead of settle.
    if (!(n > 1.0)) return 1.0;
    return 1.0 / n;
}

double TimeToCoefficient(const StudioTimeContext& context, double ms) {
    // At 44100 Hz, 10 ms is 441 samples and gives 1/441, while 0.01 ms is 0.441 samples and gives
    // 1.0.
    return ClampedReciprocal(context.sampleRate * ms * 0.001);
}

int32_t TimeToSamples(const StudioTimeContext& context, double ms) {
    const double samples = context.sampleRate * ms * 0.001;
    if (!(samples > 0.0)) return 0;
    // Saturates rather than overflowing the int32_t conversion.
    if (samples >= 2147483647.0) return 2147483647;
    return int32_t(samples);
}

}  // namespace SX
