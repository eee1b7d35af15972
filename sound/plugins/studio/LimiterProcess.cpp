/*
 * Runs a linked-channel look-ahead limiter. Each frame's input is scaled down and pushed into
 * per-channel delay lines of L = N + M frames, and its peak across channels drives a held, ramped
 * and smoothed envelope. That envelope's M-frame average picks a gain from a 600-entry curve,
 * which is applied to the sample leaving the lines. LimiterProcess creates the one implementation
 * matching a channel mask, with the object and an arena for its lines taken from the plug-in
 * allocator. ClearHistory and ReadMeters reset state and keep the coefficients.
 */
#include "sound/plugins/studio/LimiterProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace SX {

namespace {

constexpr float kInputScale = 0.25118864f;  // -12 dB, undone by the gain curve's ceiling
// The reciprocal of kInputScale, so the input meter reads the delayed samples back at the level
// they entered with.
constexpr float kMeterInputScale = 3.9810717f;

// Release character: {A rise, C fall base, B release-after-hold limit} in milliseconds.
struct ReleaseTimes {
    double rise, fallBase, holdRelease;
};
// Indexed by the release mode after ApplyParameters clamps it to 0..5; higher modes give faster
// rise and fall.
constexpr ReleaseTimes kReleaseModes[6] = {
    {50, 800, 3}, {40, 600, 4}, {30, 400, 5}, {20, 200, 6}, {10, 100, 10}, {5, 50, 15},
};

}  // namespace

// At 44100 Hz, 44100 x 0.00085 = 37.485 truncates to 37 frames; the floor of one keeps a low rate
// from giving an empty line.
uint32_t LimiterLookAheadFrames(uint32_t sampleRate) { return std::max<uint32_t>(1, uint32_t(sampleRate * 0.00085)); }

// At 44100 Hz this is 14 frames, so the delay lines there hold L = 37 + 14 = 51.
uint32_t LimiterAverageFrames(uint32_t sampleRate) { return std::max<uint32_t>(1, uint32_t(sampleRate * 0.000325)); }

// Entry i is the gain for level u = 1 - (1 - i/599)^(1/4), the inverse of the index mapping in
// Process; every entry lies in [1, high], high being the gain quiet signals get.
void LimiterGainTable(double thresholdDb, double kneePercent, float* table) {
    // Knee 100 % gives k = 2, making the second branch u^-0.5 (well below 1/u), while knee 0 %
    // gives k = 10002, close to 1/u.
    const double k = (1.0 - std::pow(kneePercent * 0.01, 0.0005)) * 10000.0 + 2.0;
    const double high = std::pow(10.0, -thresholdDb * 0.05);
    const double low = std::pow(10.0, thresholdDb * 0.025);
    // Silence gets the full ceiling directly, since u = 0 would make the powers infinite.
    table[0] = float(high);
    for (uint32_t i = 1; i < kLimiterTableSize; ++i) {
        const double u = 1.0 - std::pow(1.0 - i / 599.0, 0.25);
        double entry = std::min(std::pow(u, -0.9999), std::pow(u, 1.0 / k - 1.0) + low);
        // At i = 599, u = 1, so both branches are at least 1 and the entry clamps to exactly 1.
        entry = std::min(std::max(entry, 1.0), high);
        table[i] = float(entry);
    }
}

template <uint32_t Channels>
uint32_t LimiterProcessImpl<Channels>::StateSize(uint32_t sampleRate) {
    const uint32_t line = LimiterLookAheadFrames(sampleRate) + LimiterAverageFrames(sampleRate);
    // Stereo at 44100 Hz: 4 x (2 x 51 + 14 + 51) + 4 x 51 = 872 bytes, the exact sum of the four
    // carves in Init.
    return uint32_t(sizeof(float)) * (Channels * line + LimiterAverageFrames(sampleRate) + line) +
           uint32_t(sizeof(uint32_t)) * line;
}

template <uint32_t Channels>
void LimiterProcessImpl<Channels>::Init(DSPMemoryArena& state, uint32_t sampleRate) {
    lookAhead_ = LimiterLookAheadFrames(sampleRate);
    average_ = LimiterAverageFrames(sampleRate);
    lineLength_ = lookAhead_ + average_;
    lines_ = static_cast<float*>(state.Carve(sizeof(float) * Channels * lineLength_));
    averageLine_ = static_cast<float*>(state.Carve(sizeof(float) * average_));
    windowValues_ = static_cast<float*>(state.Carve(sizeof(float) * lineLength_));
    windowStamps_ = static_cast<uint32_t*>(state.Carve(sizeof(uint32_t) * lineLength_));
    ClearHistory();
}

template <uint32_t Channels>
void LimiterProcessImpl<Channels>::ClearHistory() {
    std::memset(lines_, 0, sizeof(float) * Channels * lineLength_);
    std::memset(averageLine_, 0, sizeof(float) * average_);
    window_.Init(windowValues_, windowStamps_, lineLength_);
    linePosition_ = averagePosition_ = 0;
    holdCounter_ = 0;
    heldPeak_ = slope_ = envelope_ = smoothedPeak_ = 0.0f;
    meterGain_ = 0.0f;
    std::fill(meterInput_, meterInput_ + Channels, 0.0f);
    std::fill(meterOutput_, meterOutput_ + Channels, 0.0f);
}

template <uint32_t Channels>
void LimiterProcessImpl<Channels>::ApplyParameters(const LimiterSettings& settings, const StudioTimeContext& time) {
    // Lowered by the 12 dB of input scaling and floored at -36. Threshold 0 dB gives T = -12,
    // whose ceiling 10^(12/20) ≈ 3.98 undoes kInputScale. Threshold -6 dB gives T = -18 and a
    // ceiling of about 7.94, a net 6 dB lift.
    const double threshold = std::max(settings.thresholdDb - 12.0, -36.0);
    outputGain_ = float(std::pow(10.0, (settings.ceilingDb - 0.01) * 0.05));
    LimiterGainTable(threshold, settings.kneePercent, table_);
    ramp_ = std::min(1.0f, 1.0f / float(lookAhead_));
    const ReleaseTimes& mode = kReleaseModes[std::min(std::max(settings.releaseMode, 0), 5)];
    // Mode 0 with releaseMs 10 at 44100 Hz: releaseAfterHold comes from 3 ms (factor about
    // 1/132.3), and fall from 10 - 3 + 800 = 807 ms.
    releaseAfterHold_ = float(TimeToCoefficient(time, std::min(settings.releaseMs, mode.holdRelease)));
    rise_ = float(TimeToCoefficient(time, mode.rise));
    fall_ = float(TimeToCoefficient(time, std::max(settings.releaseMs - mode.holdRelease, 0.0) + mode.fallBase));
    // The hold then lasts until the frame at which the peak's sample leaves the line, where the
    // peakDelayed floor still covers it.
    holdLength_ = int32_t(lineLength_ + 1);
    averageWeight_ = 1.0f / float(average_);
}

template <uint32_t Channels>
void LimiterProcessImpl<Channels>::Process(SxAudioBuffer& buffer) {
    float* channel[Channels];
    for (uint32_t c = 0; c < Channels; ++c) channel[c] = buffer.Channel(c);
    const uint32_t frames = buffer.validFrames;
    for (uint32_t n = 0; n < frames; ++n) {
        // The delayed samples leave the look-ahead lines as the new ones enter.
        float delayed[Channels];
        float peakIn = 0.0f, peakDelayed = 0.0f;
        for (uint32_t c = 0; c < Channels; ++c) {
            // The clamp comes before the NaN check because comparisons with NaN are false and let
            // it pass the clamp unchanged.
            float x = channel[c][n] * kInputScale;
            x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
            if (x != x) x = 0.0f;  // not a number: nothing enters the line
            // The slot still holds the sample written L frames ago, so reading before writing
            // delays each channel by exactly L frames.
            float& slot = lines_[c * lineLength_ + linePosition_];
            delayed[c] = slot;
            slot = x;
            // One peak across all channels links them: every channel gets the same gain.
            peakIn = std::max(peakIn, std::fabs(x));
            peakDelayed = std::max(peakDelayed, std::fabs(delayed[c]));
        }
        linePosition_ = linePosition_ + 1 == lineLength_ ? 0 : linePosition_ + 1;
        // The largest input peak of the last L frames, which covers every sample still in the
        // lines.
        const float windowPeak = window_.Push(peakIn);

        if (peakIn > heldPeak_) {
            heldPeak_ = peakIn;
            holdCounter_ = holdLength_;
        }
        const float toPeak = heldPeak_ - envelope_;
        // While holding, the slope only grows in magnitude, so the ramp toward a rising peak never
        // slows; it is cleared once the hold ends.
        if (std::fabs(toPeak) > std::fabs(slope_)) slope_ = toPeak;
        if (holdCounter_ > 0) --holdCounter_;
        if (holdCounter_ >= 1) {
            envelope_ += slope_ * ramp_;
        } else {
            envelope_ += (windowPeak - envelope_) * releaseAfterHold_;
            slope_ = 0.0f;
        }
        // The envelope never goes above the held peak, nor below the sample now leaving the lines.
        envelope_ = std::max(std::min(envelope_, heldPeak_), peakDelayed);

        // Follows the window peak with the mode's rise or slower fall, and floors the envelope.
        smoothedPeak_ += (windowPeak - smoothedPeak_) * (windowPeak > smoothedPeak_ ? rise_ : fall_);
        envelope_ = std::max(envelope_, smoothedPeak_);
        // Once the hold has run out, the held peak follows the envelope down, so a later, smaller
        // peak can start a new hold.
        if (holdCounter_ == 0) heldPeak_ = envelope_;

        averageLine_[averagePosition_] = envelope_;
        averagePosition_ = averagePosition_ + 1 == average_ ? 0 : averagePosition_ + 1;
        float sum = 0.0f;
        // The whole M-frame line is summed each frame rather than kept as a running sum.
        for (uint32_t i = 0; i < average_; ++i) sum += averageLine_[i];
        const float v = std::min(sum * averageWeight_, 1.0f);

        // Together these give position = 599 x (1 - (1 - v)^4), inverting the table's u mapping.
        // For example, v = 0.5 gives 561.56: index 561, fraction 0.56.
        const float w = 2.0f * v - v * v;
        const float position = 599.0f * (2.0f * w - w * w);
        // Capped at 598 so index + 1 stays within the 600 entries when v = 1.
        const uint32_t index = std::min(uint32_t(position), kLimiterTableSize - 2);
        const float fraction = std::min(position - float(index), 1.0f);
        const float gain = table_[index] + fraction * (table_[index + 1] - table_[index]);

        meterGain_ = std::max(meterGain_, gain);
        for (uint32_t c = 0; c < Channels; ++c) {
            const float out = delayed[c] * gain * outputGain_;
            channel[c][n] = out;
            meterInput_[c] = std::max(meterInput_[c], std::fabs(delayed[c]));
            meterOutput_[c] = std::max(meterOutput_[c], std::fabs(out));
        }
    }
}

template <uint32_t Channels>
void LimiterProcessImpl<Channels>::ReadMeters(LimiterMeters& meters) {
    // Copies the meters and then zeroes them, so each read covers the frames since the previous
    // one.
    meters.channels = Channels;
    meters.gain = meterGain_;
    for (uint32_t c = 0; c < Channels; ++c) {
        meters.input[c] = meterInput_[c] * kMeterInputScale;
        meters.output[c] = meterOutput_[c];
        meterInput_[c] = meterOutput_[c] = 0.0f;
    }
    meterGain_ = 0.0f;
}

// The member definitions live in this file, so only these three channel counts can be
// instantiated.
template class LimiterProcessImpl<1>;
template class LimiterProcessImpl<2>;
template class LimiterProcessImpl<6>;

template <class Impl>
SXRESULT LimiterProcess::CreateImpl(ISxPluginMemAlloc* allocator, Impl*& impl) {
    void* memory = allocator->Malloc(sizeof(Impl));
    if (!memory) return SX_InsufficientMemory;
    impl = new (memory) Impl();
    // The arena is sized by StateSize, and Init then carves the lines from it.
    if (impl->arena.Allocate(allocator, Impl::StateSize(sampleRate)) != SX_Success) return SX_InsufficientMemory;
    impl->Init(impl->arena, sampleRate);
    return SX_Success;
}

template <class Impl>
void LimiterProcess::DestroyImpl(ISxPluginMemAlloc* allocator, Impl*& impl) {
    // The pointer is nulled after freeing, so Destroy may run again. The arena goes before the
    // object that holds it.
    if (!impl) return;
    impl->arena.Free(allocator);
    impl->~Impl();
    allocator->Free(impl);
    impl = nullptr;
}

SXRESULT LimiterProcess::Create(ISxPluginMemAlloc* allocator, uint32_t channelMask) {
    SXRESULT result = SX_UnsupportedChannelConfig;
    // At most one mask matches, so one implementation is created; any other mask keeps the
    // unsupported result.
    if (channelMask == kLimiterMaskMono) result = CreateImpl(allocator, mono_);
    if (channelMask == kLimiterMaskStereo) result = CreateImpl(allocator, stereo_);
    if (channelMask == kLimiterMask51) result = CreateImpl(allocator, surround_);
    // Init leaves the coefficients and table at their defaults; this fills them from the current
    // settings.
    if (result == SX_Success) ApplyParameters();
    return result;
}

void LimiterProcess::Destroy(ISxPluginMemAlloc* allocator) {
    DestroyImpl(allocator, mono_);
    DestroyImpl(allocator, stereo_);
    DestroyImpl(allocator, surround_);
}

uint32_t LimiterProcess::MeterRecordSize() const {
    // Bytes of LimiterMeters cut to the channel count: 8 + 8 x 6 = 56, 8 + 8 x 2 = 24, 8 + 8 x 1 =
    // 16. With no implementation, the mono size is returned.
    if (surround_) return 56;
    if (stereo_) return 24;
    return 16;
}

void LimiterProcess::ReadMeters(LimiterMeters& meters) {
    if (mono_) mono_->ReadMeters(meters);
    if (stereo_) stereo_->ReadMeters(meters);
    if (surround_) surround_->ReadMeters(meters);
}

void LimiterProcess::ClearHistory() {
    if (mono_) mono_->ClearHistory();
    if (stereo_) stereo_->ClearHistory();
    if (surround_) surround_->ClearHistory();
}

}  // namespace SX
