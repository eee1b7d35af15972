#include "sound/plugins/motion/RumbleMixBus.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "core/Logger.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
constexpr uint16_t kRingMask = RumbleMixBus::kRingFloats - 1;
}

SXRESULT RumbleMixBus::Init(ISxPluginMemAlloc* allocator, const SxPlatformInitSettings*, int32_t player,
                            void* deviceData) {
    player_ = player;
    lastLeft_ = lastRight_ = 0.0f;
    if (controller_) {
        controller_->Term(allocator);
        controller_ = nullptr;
    }
    if (deviceData) {
        SD_WARNING(Debug::kLogError, "Unable to initialise rumble on a direct input device.");
        return SX_Success;
    }
    void* memory = allocator ? allocator->Malloc(sizeof(SxRumbleControllerPad)) : nullptr;
    if (memory) controller_ = new (memory) SxRumbleControllerPad(static_cast<uint8_t>(player));
    return SX_Success;
}

SXRESULT RumbleMixBus::Term(ISxPluginMemAlloc* allocator) {
    if (controller_) {
        controller_->Term(allocator);
        controller_ = nullptr;
    }
    return SxFxDelete(this, allocator);
}

// Audio drives both motors alike with the highest sample (not magnitude) of each half frame.
SXRESULT RumbleMixBus::MixAudio(SxAudioBuffer* buffer) {
    const uint32_t channels = SxChannelCount(buffer->channelMask & ~SxChannelBitLFE);
    const uint32_t half = buffer->validFrames >> 1;
    for (uint32_t h = 0; h < 2; ++h) {
        float peak = 0.0f;
        for (uint32_t c = 0; c < channels; ++c) {
            const float* samples = buffer->Channel(c) + h * half;
            for (uint32_t i = 0; i < half; ++i) peak = std::max(peak, samples[i]);
        }
        ring_[(write_ + 2 * h) & kRingMask] += peak * volume_;
        ring_[(write_ + 2 * h + 1) & kRingMask] += peak * volume_;
    }
    dataThisFrame_ = true;
    return SX_Success;
}

// Motion drives each motor with its channel, sampled at the start and the middle of the frame.
SXRESULT RumbleMixBus::MixMotion(SxAudioBuffer* buffer) {
    if (buffer->validFrames == 0) return SX_Success;
    const uint32_t channels = std::min<uint32_t>(2, buffer->Channels());
    for (uint32_t c = 0; c < channels; ++c) {
        const float* samples = buffer->Channel(c);
        ring_[(write_ + c) & kRingMask] += volume_ * samples[0];
        ring_[(write_ + 2 + c) & kRingMask] += volume_ * samples[buffer->maxFrames >> 1];
    }
    dataThisFrame_ = true;
    return SX_Success;
}

SXRESULT RumbleMixBus::EndFrame() {
    auto clearFrame = [this] {
        for (uint16_t k = 0; k < 4; ++k) ring_[(write_ + k) & kRingMask] = 0.0f;
    };
    if (dataThisFrame_) {
        for (uint16_t k = 0; k < 4; ++k) peak_ = std::max(peak_, ring_[(write_ + k) & kRingMask]);
    } else if (silent_) {
        return SX_Success;  // the motors are at rest already
    } else {
        clearFrame();  // two zero pairs bring the motors to rest
    }
    write_ = (write_ + 4) & kRingMask;
    clearFrame();
    dataThisFrame_ = false;
    // Past eight queued pairs the oldest go, so the motors lag at most about eight frames;
    // the count stays that of the pairs between the read and the write index.
    queued_ += 2;
    while (queued_ > kMaxQueuedPairs) {
        read_ = (read_ + 2) & kRingMask;
        --queued_;
    }
    return SX_Success;
}

SXRESULT RumbleMixBus::SendNextPair() {
    if (read_ == write_) {
        queued_ = 0;
        return static_cast<SXRESULT>(0);
    }
    const float left = ring_[read_];
    const float right = ring_[(read_ + 1) & kRingMask];
    if (queued_ > 0) --queued_;
    read_ = (read_ + 2) & kRingMask;
    return Send(left, right);
}

SXRESULT RumbleMixBus::Send(float left, float right) {
    silent_ = left + right == 0.0f;
    left = std::min(left, 1.0f);
    right = std::min(right, 1.0f);
    if (!controller_) return SX_Success;
    // A pad that went away is asked again, so that it gets the levels once it is back.
    if (left == lastLeft_ && right == lastRight_ && controller_->IsConnected()) return SX_Success;
    const SXRESULT result = controller_->SetMotors(left, right);
    if (result != SX_Success) {
        // Nothing is remembered as sent: the next pair goes out whatever it holds, and a frame
        // without data queues the zeros again.
        silent_ = false;
        lastLeft_ = lastRight_ = std::numeric_limits<float>::quiet_NaN();
        return result;
    }
    lastLeft_ = left;
    lastRight_ = right;
    return result;
}

float RumbleMixBus::TakePeak() {
    const float peak = peak_;
    peak_ = 0.0f;
    return peak;
}

ISxPlugin* CreateRumbleMixBus(ISxPluginMemAlloc* allocator) { return SxFxNew<RumbleMixBus>(allocator); }

}  // namespace SX
