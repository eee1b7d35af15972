/*
 * Checks a channel mask against the fixed list of playable layouts, and builds the 32-bit float
 * format that mix nodes are given.
 */
#include "sound/engine/dsp/SxAudioFormat.h"

#include <initializer_list>

#include "sound/engine/dsp/SxAudioBuffer.h"

namespace SX {

bool SxIsPlayableChannelMask(uint32_t mask) {
    for (uint32_t playable : {0x3u, 0x4u, 0x7u, 0x8u, 0xBu, 0xCu, 0xFu, 0x33u, 0x37u, 0x3Bu, 0x3Fu})
        if (mask == playable) return true;
    return false;
}

SxAudioFormat SxFloatFormat(uint32_t sampleRate, uint32_t channelMask) {
    SxAudioFormat format;
    format.sampleRate = sampleRate;
    format.channelMask = channelMask;
    format.bitsPerSample = 32;
    // Four bytes per channel: stereo (mask 0x3) gives 8 and 5.1 (mask 0x3F) gives 24.
    format.blockAlign = SxChannelCount(channelMask) * 4;
    format.sampleType = 1;
    format.interleaved = 1;
    return format;
}

}  // namespace SX
