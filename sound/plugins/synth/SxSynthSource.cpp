/*
 * Implements the timing and panning shared by the synth sources. StartSource runs first and keeps
 * the shape that DrawCycleDuration and AdvanceTime read. For each buffer, ClearBuffer silences it,
 * the synth adds its frames, and FinishBuffer moves time on, ending play or starting the next
 * cycle through NextCycle.
 */
#include "sound/plugins/synth/SxSynthSource.h"

#include <cmath>
#include <cstring>

#include "sound/engine/plugin/SxPluginDsp.h"

namespace SX {

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

SXRESULT CSxSynthSource::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Source;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

SXRESULT CSxSynthSource::StartSource(ISxPluginMemAlloc* allocator, ISxSourcePluginContext* context,
                                     const SxSynthShape* shape, SxAudioFormat& format) {
    allocator_ = allocator;
    shape_ = shape;
    // A loop count of 0 never ends play, because AdvanceTime stops only when loops_ is nonzero.
    loops_ = context ? context->GetNumLoops() : 1;
    rate_ = format.sampleRate;
    if (rate_ == 0) return SX_InvalidParameter;
    format.channelMask = SxSynthChannelMask(shape->channelMask);
    channels_ = SxChannelCount(format.channelMask);
    return SX_Success;
}

void CSxSynthSource::DrawCycleDuration(SxSynthRandom& random) {
    // Duration 10, range 2 and a draw of -0.5 give 9 s; fmax also turns a NaN into 0.1.
    cycleDuration_ = std::fmax(shape_->duration + shape_->durationRange * random.Draw(), 0.1f);
    if (!(cycleDuration_ <= 1e6f)) cycleDuration_ = 1e6f;  // not a number or beyond reason
}

SXRESULT CSxSynthSource::AdvanceTime(uint32_t frames) {
    time_ += float(frames) / float(rate_) * shape_->timeScale;
    if (!(time_ >= 0.0f)) time_ = 0.0f;
    if (time_ < cycleDuration_) return SX_DataReady;
    // fmod carries the overshoot into the new cycle, and each call counts at most one cycle. With
    // 3 loops, the first two ends call NextCycle and the third returns SX_NoMoreData.
    time_ = std::fmod(time_, cycleDuration_);
    ++cycles_;
    if (loops_ != 0 && cycles_ >= loops_) return SX_NoMoreData;
    return NextCycle();
}

void CSxSynthSource::ClearBuffer(SxAudioBuffer* buffer) {
    buffer->state = SX_DataReady;
    buffer->validFrames = buffer->maxFrames;
    for (uint32_t c = 0; c < buffer->Channels(); ++c)
        std::memset(buffer->Channel(c), 0, buffer->maxFrames * sizeof(float));
}

void CSxSynthSource::FinishBuffer(SxAudioBuffer* buffer) {
    const SXRESULT time = AdvanceTime(buffer->maxFrames);
    if (time != SX_DataReady) buffer->state = time == SX_NoMoreData ? SX_NoMoreData : SX_Fail;
}

void SxPlanePan(float distance, float angle, uint32_t channels, float pan[4]) {
    const float dn = std::pow(distance, 1.0f / 6.0f);
    // At the listener dn is 0, so a is pi/4 and both stereo gains are 0.707; the squares of the
    // gains always sum to 1.
    const float a = (dn * std::cos(angle) + 1.0f) * (kPi / 4.0f);
    pan[0] = std::cos(a);
    pan[1] = std::sin(a);
    if (channels != 4) return;
    const float b = (dn * std::sin(angle) + 1.0f) * (kPi / 4.0f);
    pan[0] = std::sin(b) * std::cos(a);
    pan[1] = std::sin(b) * std::sin(a);
    pan[2] = std::cos(b) * std::cos(a);
    pan[3] = std::cos(b) * std::sin(a);
}

SxDeflectorDraw SxDrawDeflector(const SxSynthValue& pitch, const SxSynthValue& q, const SxSynthValue& gain,
                                SxSynthRandom& random) {
    SxDeflectorDraw draw;
    draw.pitch = pitch.range * random.Draw();
    draw.q = q.range * random.Draw();
    // 10^(x * 0.05) reads the range as decibels: 6 dB with a draw of 1 gives about 2.0.
    draw.gain = std::pow(10.0f, gain.range * random.Draw() * 0.05f);
    return draw;
}

}  // namespace SX
