// Feeds arbitrary bytes to the Studio effects as parameter blocks and as single parameter
// changes, then runs each effect on a buffer: nothing may crash or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/engine/dsp/SxAudioFormat.h"
#include "sound/plugins/studio/CStudioDeviceSimFX.h"
#include "sound/plugins/studio/CStudioLimiterFX.h"

namespace {

using namespace SX;

// Malloc turns a zero-size request into a one-byte request, so the effect always gets a real block
// to pass back to Free, whereas std::malloc(0) may return null.
class HeapAllocator final : public ISxPluginMemAlloc {
public:
    void* Malloc(size_t size) override { return std::malloc(size ? size : 1); }
    void Free(void* pointer) override { std::free(pointer); }
};

// Takes ownership of both fx and params: both are terminated at the end whether or not Init
// succeeds. An odd first byte picks 96 kHz, any other byte or empty input 48 kHz.
void RunEffect(ISxInPlaceEffectPlugin* fx, ISxPluginParam* params, uint32_t mask, const uint8_t* data, size_t size,
               HeapAllocator& allocator) {
    SxAudioFormat format = SxFloatFormat(size > 0 && (data[0] & 1) ? 96000 : 48000, mask);
    if (fx->Init(&allocator, nullptr, params, format) == SX_Success) {
        const uint32_t channels = SxChannelCount(mask);
        std::vector<float> samples(channels * 256);
        // Samples cycle through the input bytes, centred on 128: byte 192 gives 1.0, byte 0 gives
        // -2.0, and empty input gives silence.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = size ? (data[i % size] - 128) / 64.0f : 0.0f;
        SxAudioBuffer buffer;
        buffer.data = samples.data();
        buffer.channelMask = mask;
        buffer.maxFrames = 256;
        // Only 200 of the 256 frames are marked valid, and the count is set again before each
        // later Execute so every run sees the same length.
        buffer.validFrames = 200;
        buffer.state = SX_DataReady;
        fx->Execute(&buffer);
        // Then every parameter change the input spells out, with a buffer after each.
        for (size_t at = 0; at + 6 <= size; at += 6) {
            int16_t id;
            std::memcpy(&id, data + at, 2);
            // Each record is 6 bytes, a 2-byte ID and a 4-byte value. The % keeps the sign of the
            // ID, so IDs range from -127 to 127.
            params->SetParam(int16_t(id % 128), data + at + 2, 4);
            buffer.validFrames = 200;
            fx->Execute(&buffer);
        }
    }
    fx->Term(&allocator);
    params->Term(&allocator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeapAllocator allocator;
    ISxPluginParam* deviceSimParams = CreateStudioDeviceSimFXParams(&allocator);
    // Inputs shorter than a full block give a truncated block, and empty input gives a block of
    // size 0.
    const uint32_t deviceSimBlock = size >= kStudioDeviceSimBlockSize ? kStudioDeviceSimBlockSize : uint32_t(size);
    deviceSimParams->Init(&allocator, data, deviceSimBlock);
    RunEffect(static_cast<ISxInPlaceEffectPlugin*>(CreateStudioDeviceSimFX(&allocator)), deviceSimParams,
              SxChannelMaskStereo, data, size, allocator);

    ISxPluginParam* limiterParams = CreateStudioLimiterFXParams(&allocator);
    const uint32_t limiterBlock = size >= kStudioLimiterBlockSize ? kStudioLimiterBlockSize : uint32_t(size);
    limiterParams->Init(&allocator, data, limiterBlock);
    // 5.1 is chosen only when there is a second byte and its low bit is set.
    RunEffect(static_cast<ISxInPlaceEffectPlugin*>(CreateStudioLimiterFX(&allocator)), limiterParams,
              size > 1 && (data[1] & 1) ? SxChannelMask51 : SxChannelMaskStereo, data, size, allocator);
    return 0;
}
