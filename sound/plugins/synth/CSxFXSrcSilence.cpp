/*
 * Implements a source of zeroed buffers lasting a duration plus a random offset, repeated for the
 * context's loop count, together with the parameter object holding the duration and the offset's
 * range. Init fixes the rate, sample size, loop count and offset. TimeSkip counts bytes produced
 * against the total and reports when they run out, and Execute calls it and zeroes the frames it
 * grants.
 */
#include "sound/plugins/synth/CSxFXSrcSilence.h"

#include <algorithm>
#include <cstring>

#include "platform/os/Random.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {

// The shortest pass: a duration plus offset at or below zero still takes a millisecond.
float PassSeconds(float duration, float offset) { return std::max(0.001f, duration + offset); }

}  // namespace

SXRESULT CSxFxSrcSilenceParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    float* fields[] = {&values.duration, &values.randomMinimum, &values.randomMaximum};
    // The ID indexes the three fields in order, duration first.
    if (paramID < Silence_Duration || paramID > Silence_RandomMaximum) return SX_InvalidParameter;
    return SxFxReadValue(value, size, *fields[paramID]) ? SX_Success : SX_InvalidParameter;
}

SXRESULT CSxFxSrcSilenceParams::SetParamsBlock(const void* block, uint32_t size) {
    // The reader checks the block against the expected size before the three floats are read in
    // field order.
    SxParamsBlockReader r(block, size, kSilenceParamsSize);
    if (!r.IsValid()) return r.Result();
    values.duration = r.ReadF32();
    values.randomMinimum = r.ReadF32();
    values.randomMaximum = r.ReadF32();
    return SX_Success;
}

SXRESULT CSxFxSrcSilenceParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    // An empty block restores the defaults instead.
    if (size != 0) return SetParamsBlock(block, size);
    values = SxSilenceFXParams();
    return SX_Success;
}

ISxPluginParam* CSxFxSrcSilenceParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxFxSrcSilenceParams* copy = SxFxNew<CSxFxSrcSilenceParams>(allocator);
    if (copy) copy->values = values;
    return copy;
}

SXRESULT CSxFxSrcSilenceParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFXSrcSilence::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFXSrcSilence::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Source;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

SXRESULT CSxFXSrcSilence::Init(ISxPluginMemAlloc*, ISxSourcePluginContext* context, ISxPluginParam* params,
                               SxAudioFormat& format) {
    params_ = static_cast<CSxFxSrcSilenceParams*>(params);
    if (!params_) return SX_InvalidParameter;
    rate_ = format.sampleRate;
    // At least one byte, so the byte counts in TimeSkip never divide by zero.
    bytesPerSample_ = std::max<uint32_t>(1, format.bitsPerSample / 8);
    loops_ = context ? context->GetNumLoops() : 1;
    const SxSilenceFXParams& v = params_->values;
    // Drawn once here and kept for every pass, also after Reset.
    offset_ = float(platform::crt_rand()) * 3.051851e-5f * (v.randomMaximum - v.randomMinimum) + v.randomMinimum;
    duration_ = PassSeconds(v.duration, offset_);
    produced_ = 0;
    return SX_Success;
}

SXRESULT CSxFXSrcSilence::Reset() {
    produced_ = 0;
    return SX_Success;
}

float CSxFXSrcSilence::GetDuration() const { return duration_ * 1000.0f * float(loops_); }

SXRESULT CSxFXSrcSilence::StopLooping() {
    // If more than one pass has already been produced, the next TimeSkip ends at once with no
    // frames.
    loops_ = 1;
    return SX_Success;
}

SXRESULT CSxFXSrcSilence::TimeSkip(uint32_t& frames) {
    // A loop count of zero grants every requested frame, so the silence never ends.
    if (loops_ == 0) return SX_DataReady;
    // The duration is read again, so that a game-parameter change applies while it plays.
    const float pass = float(rate_) * PassSeconds(params_->values.duration, offset_);
    // Saturates at 0xFFFFFFFF frames rather than overflowing the conversion.
    const uint64_t passFrames = pass < 4294967040.0f ? uint64_t(pass) : 0xFFFFFFFFull;
    const uint64_t total = passFrames * loops_ * bytesPerSample_;
    if (produced_ >= total) {
        frames = 0;
        return SX_NoMoreData;
    }
    const uint64_t asked = uint64_t(frames) * bytesPerSample_;
    // At 48000 Hz, 1 s, no offset, two loops and 4-byte samples, the total is 384000 bytes. A
    // request of 1024 frames with 2000 bytes left grants 500 frames and returns SX_NoMoreData.
    const uint64_t take = std::min(asked, total - produced_);
    produced_ += take;
    frames = uint32_t(take / bytesPerSample_);
    return take == asked ? SX_DataReady : SX_NoMoreData;
}

void CSxFXSrcSilence::Execute(SxAudioBuffer* buffer) {
    uint32_t count = buffer->maxFrames;
    // On the last buffer the granted count can fall below maxFrames, and only those frames are
    // zeroed.
    buffer->state = TimeSkip(count);
    buffer->validFrames = uint16_t(count);
    for (uint32_t c = 0; c < buffer->Channels(); ++c) std::memset(buffer->Channel(c), 0, count * sizeof(float));
}

ISxPlugin* CreateSilenceSource(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxFXSrcSilence>(allocator); }
ISxPluginParam* CreateSilenceSourceParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxFxSrcSilenceParams>(allocator);
}

}  // namespace SX
