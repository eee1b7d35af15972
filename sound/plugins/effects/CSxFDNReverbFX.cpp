/*
 * Implements a feedback delay network reverb of 4, 8, 12 or 16 delay lines, stored in groups of
 * four with the samples of a group interleaved in one buffer. The parameter object sets its
 * changed flag when a value needs new buffers, and Execute then calls SetUp, which builds the sign
 * matrix, pre-delay and line buffers from the current channel mask. Changes to reverb time or HF
 * ratio only trigger ComputeCoefficients, which derives each line's damping filter and an input
 * tone filter. Process<N> runs per frame: it reads and damps the lines, taps them into the
 * outputs, and mixes the input down through a DC blocker, pre-delay and tone filter. It then feeds
 * the mix back through an energy-keeping matrix.
 */
#include "sound/plugins/effects/CSxFDNReverbFX.h"

#include <algorithm>
#include <cmath>

#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

// Default line lengths in milliseconds, copied into the parameters by SetUp when delayMode is 0.
const float g_FDNDefaultDelayTimes[SxFDNMaxLines] = {13.62f, 15.66f, 17.52f, 19.02f, 20.83f, 22.60f, 24.05f, 24.78f,
                                                     25.60f, 26.09f, 26.55f, 26.91f, 28.04f, 29.09f, 29.90f, 30.86f};

namespace {

// The network only works in whole groups of four lines.
bool ValidCount(uint32_t count) { return count == 4 || count == 8 || count == 12 || count == 16; }
float ReverbTime(float s) { return SxSanitizeParam(s, 0.01f, 100.0f, 4.0f); }
float HfRatio(float r) { return SxSanitizeParam(r, 0.1f, 10.0f, 2.0f); }
float PreDelay(float s) { return SxSanitizeParam(s, 0.0f, 2.0f, 0.0f); }
float DelayTime(float ms) { return SxSanitizeParam(ms, 0.1f, 1000.0f, 20.0f); }

// The sign rows, four signs per group of four lines.
using Row = const char*;
// Each row gives one output channel's sign for each of the sixteen lines; SetUp turns '+' into 1
// and anything else into -1.
constexpr Row kFL = "+-+-+-+-+-+-+-+-";
constexpr Row kFR = "++--++--++--++--";
constexpr Row kC = "-++--++--++--++-";
constexpr Row kLFE = "++----++++----++";
constexpr Row kBL = "---+++-+--++++--";
constexpr Row kBR = "+---+++-+--+-+-+";
constexpr Row kGeneric6 = "+---++-++--+-+-+";

}  // namespace

// Returns a sample length near the given time that has no odd divisor below a bound taken from the
// first length. The count is truncated, made odd, then raised by 2 until no odd d from 3 divides
// it. Example: 8 becomes 9, the bound is 4, and 3 divides 9, so the length becomes 11, which
// passes. Odd lengths up to 7 return at once.
uint32_t SxFDNPrimeLength(float milliseconds, uint32_t sampleRate) {
    uint32_t length = static_cast<uint32_t>(milliseconds * 0.001f * static_cast<float>(sampleRate));
    if ((length & 1) == 0) ++length;
    const uint32_t bound = static_cast<uint32_t>(std::sqrt(static_cast<double>(length))) + 1;
    if (bound <= 3) return length;
    for (uint32_t d = 3; d < bound;) {
        if (length % d == 0) {
            length += 2;
            d = 3;
        } else {
            d += 2;
        }
    }
    return length;
}

SXRESULT CSxFDNReverbFXParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    float f = 0.0f;
    uint32_t u = 0;
    uint8_t b = 0;
    switch (paramID) {
        case FDNReverb_DelayCount:
        case FDNReverb_DelayMode:
            // The first switch only reads the value with the type the ID needs. Negative IDs, IDs
            // past the last delay time and sizes that don't fit are refused here with nothing
            // changed.
            if (!SxFxReadValue(value, size, u)) return SX_InvalidParameter;
            break;
        case FDNReverb_ProcessLFE:
            if (!SxFxReadValue(value, size, b)) return SX_InvalidParameter;
            break;
        default:
            if (paramID < 0 || paramID >= FDNReverb_DelayTime0 + int(SxFDNMaxLines) || !SxFxReadValue(value, size, f))
                return SX_InvalidParameter;
            break;
    }
    switch (paramID) {
        // Reverb time, HF ratio and the two levels return without setting changed. Execute picks
        // up the first two through its cached copies and ramps the levels, so no rebuild is
        // needed.
        case FDNReverb_ReverbTime:
            reverbTime = ReverbTime(f);
            return SX_Success;
        case FDNReverb_HfRatio:
            hfRatio = HfRatio(f);
            return SX_Success;
        case FDNReverb_DelayCount:
            // A count other than 4, 8, 12 or 16 is refused and the old count is kept.
            if (!ValidCount(u)) return SX_InvalidParameter;
            delayCount = u;
            break;
        case FDNReverb_DryLevel:
            dryLevel = SxParamDbToLinear(f);
            return SX_Success;
        case FDNReverb_WetLevel:
            wetLevel = SxParamDbToLinear(f);
            return SX_Success;
        case FDNReverb_PreDelay:
            preDelay = PreDelay(f);
            break;
        case FDNReverb_ProcessLFE:
            processLFE = b != 0;
            break;
        case FDNReverb_DelayMode:
            delayMode = u;
            break;
        default:
            // The remaining IDs are the per-line delay times, indexed from FDNReverb_DelayTime0.
            delayTimes[paramID - FDNReverb_DelayTime0] = DelayTime(f);
            break;
    }
    // Everything else alters buffer sizes, signs or line lengths, so the next Execute rebuilds
    // through SetUp.
    changed = 1;
    return SX_Success;
}

ISxPluginParam* CSxFDNReverbFXParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxFDNReverbFXParams* copy = SxFxNew<CSxFDNReverbFXParams>(allocator);
    // Only the SxFDNReverbFXParams fields are copied; a null from allocation is returned as is.
    if (copy) static_cast<SxFDNReverbFXParams&>(*copy) = *this;
    return copy;
}

SXRESULT CSxFDNReverbFXParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    if (size != 0) return SetParamsBlock(block, size);
    static_cast<SxFDNReverbFXParams&>(*this) = SxFDNReverbFXParams();
    changed = 1;
    return SX_Success;
}

SXRESULT CSxFDNReverbFXParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFDNReverbFXParams::SetParamsBlock(const void* block, uint32_t size) {
    // Defaults are loaded and changed is set before any check, so a refused block leaves the
    // defaults in place and they still get applied.
    static_cast<SxFDNReverbFXParams&>(*this) = SxFDNReverbFXParams();
    changed = 1;
    if (!block || size < SxFDNReverbFXParamsHeaderSize) return SX_InvalidParameter;
    uint32_t count, mode;
    // Count and mode are read at their byte offsets before the reader runs, because the expected
    // size depends on them. Delay times, 4 bytes per line, follow the header only when mode is 1;
    // for example, mode 1 with 8 lines expects 32 bytes past the header.
    std::memcpy(&count, static_cast<const uint8_t*>(block) + 8, 4);
    std::memcpy(&mode, static_cast<const uint8_t*>(block) + 25, 4);
    if (!ValidCount(count)) return SX_InvalidParameter;
    const uint32_t expected = SxFDNReverbFXParamsHeaderSize + (mode == 1 ? 4 * count : 0);
    SxParamsBlockReader reader(block, size, expected);
    if (!reader.IsValid()) return reader.Result();
    reverbTime = ReverbTime(reader.ReadF32());
    hfRatio = HfRatio(reader.ReadF32());
    // This equals the count already validated above.
    delayCount = reader.ReadU32();
    dryLevel = SxParamDbToLinear(reader.ReadF32());
    wetLevel = SxParamDbToLinear(reader.ReadF32());
    preDelay = PreDelay(reader.ReadF32());
    processLFE = reader.ReadU8() != 0;
    delayMode = reader.ReadU32();
    if (mode == 1)
        for (uint32_t i = 0; i < count; ++i) delayTimes[i] = DelayTime(reader.ReadF32());
    return SX_Success;
}

// Setting lines_ to 0 keeps Execute from processing until SetUp completes.
void CSxFDNReverbFX::FreeBuffers() {
    for (Group& group : groups_) {
        SxFxFreeArray(allocator_, group.buffer);
        group.frames = group.write = 0;
    }
    SxFxFreeArray(allocator_, preDelay_);
    preDelayLength_ = 0;
    lines_ = 0;
}

SXRESULT CSxFDNReverbFX::SetUp(uint32_t channelMask) {
    // Every early return below leaves lines_ at 0 and params.changed set, so Execute skips
    // processing and tries SetUp again on the next block.
    FreeBuffers();
    CSxFDNReverbFXParams& params = *params_;
    const uint32_t count = params.delayCount;
    // In mode 0, the default times overwrite the parameter object's own delayTimes.
    if (params.delayMode == 0)
        for (uint32_t i = 0; i < count && i < SxFDNMaxLines; ++i) params.delayTimes[i] = g_FDNDefaultDelayTimes[i];
    uint32_t mask = channelMask & 0x3FFFF;
    // When the LFE is not processed its bit is dropped, so it counts toward neither channels_ nor
    // the sign rows.
    if (!params.processLFE) mask &= ~SxChannelBitLFE;
    const uint32_t channels = SxChannelCount(mask);
    // Only these counts have a network, and the sign rows serve six channels.
    if (!ValidCount(count) || channels > SxFDNMaxChannels) return SX_InvalidParameter;

    // A fixed row order serves most masks; a few specific masks pick their own order.
    Row rows[SxFDNMaxChannels] = {kFL, kFR, kC, kLFE, kBL, kGeneric6};
    if (mask == 0x4) {
        rows[0] = kFL;
    } else if (mask == 0x3) {
        rows[0] = kFL;
        rows[1] = kFR;
    } else if (mask == 0x37 || mask == 0x3F) {
        const Row dedicated[] = {kFL, kFR, kC, kBL, kBR, kLFE};
        std::copy(dedicated, dedicated + 6, rows);
    }
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t k = 0; k < SxFDNMaxLines; ++k) signs_[c][k] = rows[c][k] == '+' ? 1.0f : -1.0f;
    // Processed channels are the first planar channels (the LFE, last, only when processed).
    channels_ = channels;

    // Pre-delay in samples, truncated: 0.05 s at 48000 Hz gives 2400. A length of zero leaves no
    // buffer, and Process then passes the signal straight on.
    preDelayLength_ = static_cast<uint32_t>(static_cast<float>(sampleRate_) * params.preDelay);
    if (preDelayLength_ != 0) {
        preDelay_ = SxFxAllocArray<float>(allocator_, preDelayLength_);
        if (!preDelay_) return SX_InsufficientMemory;
    }
    preDelayPos_ = 0;

    for (uint32_t i = 0; i < count; ++i) lengths_[i] = SxFDNPrimeLength(params.delayTimes[i], sampleRate_);
    // Sorted ascending, so the last line of each group of four is its longest and sets the frame
    // count of the group buffer.
    std::sort(lengths_, lengths_ + count);
    for (uint32_t g = 0; g < count / 4; ++g) {
        Group& group = groups_[g];
        group.frames = lengths_[4 * g + 3];
        group.buffer = SxFxAllocArray<float>(allocator_, size_t(group.frames) * 4);
        if (!group.buffer) return SX_InsufficientMemory;
        group.write = 0;
        // Each read index starts at frames - length while the write index starts at 0, so a sample
        // is read exactly length frames after it is written. With frames 1201 and length 653, the
        // read starts at 548 and reaches 0 after 653 steps.
        for (uint32_t k = 0; k < 4; ++k) read_[4 * g + k] = group.frames - lengths_[4 * g + k];
    }
    lines_ = count;
    cachedTime_ = cachedRatio_ = 0.0f;  // the coefficients belong to the new lengths
    // Reset clears the new buffers and all filter state.
    Reset();
    params.changed = 0;
    return SX_Success;
}

void CSxFDNReverbFX::ComputeCoefficients() {
    const double rate = sampleRate_;
    const double time = params_->reverbTime, ratio = params_->hfRatio;
    const double ln10Over4 = std::log(10.0) / 4.0;
    double c = 1.0 - ratio * ratio;
    // Each line's gain g = 0.001^(length / rate / time) gives a 60 dB decay over the reverb time.
    // Example: 653 samples at 48000 Hz and 4 s gives about 0.9768.
    const double gMax = std::pow(0.001, lengths_[lines_ - 1] / rate / time);
    const double lMax = ln10Over4 * std::log10(gMax);
    // With an HF ratio well above 1, c is capped so the longest line's pole stays at or below 1;
    // shorter lines have smaller poles, so theirs do too.
    if (c * lMax > 1.0) c = 1.0 / lMax;
    for (uint32_t i = 0; i < lines_; ++i) {
        const double g = std::pow(0.001, lengths_[i] * (1.0 / rate) * (1.0 / time));
        // One-pole damping per line, f = b0*d + a1*f, where b0 = g*(1 - a1) keeps the gain at zero
        // frequency equal to g. At ratio 2, c = -3 and the 653-sample line gets an a1 of about
        // 0.0176.
        double a1 = ln10Over4 * std::log10(g) * c;
        // An HF ratio below 1 lifts the highs; past this bound a line would gain at half the
        // rate and the network would grow without end.
        const double lowest = 0.999 * (g - 1.0) / (g + 1.0);
        if (a1 < lowest) a1 = lowest;
        a1_[i] = static_cast<float>(a1);
        b0_[i] = static_cast<float>(g * (1.0 - a1));
    }
    const double a = 1.0 / ratio;
    const double beta = (1.0 - a) / (1.0 + a);
    // Input tone filter with unity gain at zero frequency and a gain of hfRatio at half the sample
    // rate. Ratio 2 gives beta 1/3, b0 1.5 and b1 -0.5, so an alternating input gains 1.5 + 0.5 =
    // 2.
    toneB0_ = static_cast<float>(1.0 / (1.0 - beta));
    toneB1_ = static_cast<float>(-beta / (1.0 - beta));
    cachedTime_ = params_->reverbTime;
    cachedRatio_ = params_->hfRatio;
    // The tail length is the reverb time in samples.
    tailLength_ = static_cast<uint32_t>(static_cast<float>(sampleRate_) * params_->reverbTime);
}

SXRESULT CSxFDNReverbFX::Init(ISxPluginMemAlloc* allocator, ISxEffectPluginContext* context, ISxPluginParam* params,
                              SxAudioFormat& format) {
    sampleRate_ = format.sampleRate;
    // Without a context, the effect runs as an insert.
    sendMode_ = context && context->IsSendModeEffect();
    allocator_ = allocator;
    params_ = static_cast<CSxFDNReverbFXParams*>(params);
    prevDry_ = params_->dryLevel;
    prevWet_ = params_->wetLevel;
    // DC blocker pole derived from the sample rate, about 0.99869 at 48000 Hz. When the rate is 0,
    // 48000 is used, which avoids a division by zero.
    dcR_ = 1.0f - 62.831856f / static_cast<float>(sampleRate_ ? sampleRate_ : 48000);
    tailLength_ = static_cast<uint32_t>(static_cast<float>(sampleRate_) * params_->reverbTime);
    // SetUp runs here too, so buffers exist before the first Execute, and its result becomes
    // Init's.
    return SetUp(format.channelMask);
}

SXRESULT CSxFDNReverbFX::Term(ISxPluginMemAlloc* allocator) {
    FreeBuffers();
    return SxFxDelete(this, allocator);
}

// Clears every line buffer, the pre-delay and all filter state, leaving sizes and coefficients as
// they are.
SXRESULT CSxFDNReverbFX::Reset() {
    if (preDelay_) std::memset(preDelay_, 0, preDelayLength_ * sizeof(float));
    toneX1_ = 0.0f;
    for (float& s : state_) s = 0.0f;
    for (Group& group : groups_)
        if (group.buffer) std::memset(group.buffer, 0, size_t(group.frames) * 4 * sizeof(float));
    dcX1_ = dcY1_ = 0.0f;
    return SX_Success;
}

SXRESULT CSxFDNReverbFX::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Effect;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

template <uint32_t N>
void CSxFDNReverbFX::Process(SxAudioBuffer& buffer) {
    const uint32_t n = buffer.validFrames;
    // The ramp steps are sized by maxFrames and taken once per frame.
    const float invMax = 1.0f / static_cast<float>(buffer.maxFrames);
    const float dryStep = (params_->dryLevel - prevDry_) * invMax;
    const float wetStep = (params_->wetLevel - prevWet_) * invMax;
    float dry = prevDry_, wet = prevWet_;
    float* channels[SxFDNMaxChannels];
    for (uint32_t c = 0; c < channels_; ++c) channels[c] = buffer.Channel(c);
    float f[N], d[N];
    for (uint32_t k = 0; k < N; ++k) f[k] = state_[k];
    constexpr float reflect = 2.0f / static_cast<float>(N);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t k = 0; k < N; ++k) {
            const Group& group = groups_[k / 4];
            // Line k lives in lane k & 3 of the buffer of group k / 4, and each read index wraps
            // at its group's frame count.
            d[k] = group.buffer[read_[k] * 4 + (k & 3)];
            if (++read_[k] == group.frames) read_[k] = 0;
            f[k] = b0_[k] * d[k] + a1_[k] * f[k];
        }
        dry += dryStep;
        wet += wetStep;
        float u = 0.0f;
        for (uint32_t c = 0; c < channels_; ++c) {
            const float x = channels[c][i];
            // The input mix-down sums the dry samples of the processed channels, read before they
            // are overwritten.
            u += x;
            float tap = 0.0f;
            for (uint32_t k = 0; k < N; ++k) tap += signs_[c][k] * f[k];
            channels[c][i] = x * dry + wet * tap;
        }
        // DC blocker: v = R*v1 + u - u1.
        const float v = dcR_ * dcY1_ + u - dcX1_;
        dcX1_ = u;
        dcY1_ = v;
        float p = v;
        if (preDelay_) {
            // Reading before writing makes the pre-delay equal to preDelayLength_ frames.
            p = preDelay_[preDelayPos_];
            preDelay_[preDelayPos_] = v;
            if (++preDelayPos_ == preDelayLength_) preDelayPos_ = 0;
        }
        const float t = toneB0_ * p + toneB1_ * toneX1_;
        toneX1_ = p;
        float s = 0.0f;
        for (uint32_t k = 0; k < N; ++k) s += f[k];
        for (uint32_t g = 0; g < N / 4; ++g) {
            Group& group = groups_[g];
            float* frame = group.buffer + size_t(group.write) * 4;
            for (uint32_t lane = 0; lane < 4; ++lane) {
                const uint32_t next = (4 * g + lane + 1) % N;
                frame[lane] = t + f[next] - reflect * s;
            }
            if (++group.write == group.frames) group.write = 0;
        }
    }
    // Non-finite line state is zeroed, and a non-finite DC or tone state resets everything.
    for (uint32_t k = 0; k < N; ++k) state_[k] = std::isfinite(f[k]) ? f[k] : 0.0f;
    if (!std::isfinite(dcY1_) || !std::isfinite(toneX1_)) Reset();
}

void CSxFDNReverbFX::Execute(SxAudioBuffer* buffer) {
    if (params_->changed) {
        // If the rebuild fails, the buffer passes untouched; changed stays set, so the next block
        // tries again.
        if (SetUp(buffer->channelMask) != SX_Success) return;
    }
    const bool lfeApart = (buffer->channelMask & SxChannelBitLFE) && !params_->processLFE;
    // In send mode, an unprocessed LFE (the last channel) is silenced, because the network never
    // writes to it.
    if (sendMode_ && lfeApart)
        std::memset(buffer->Channel(buffer->Channels() - 1), 0, buffer->validFrames * sizeof(float));
    if (channels_ == 0 || lines_ == 0) return;
    // A buffer of another layout than the network was set up for passes untouched.
    if (buffer->Channels() - (lfeApart ? 1 : 0) != channels_) return;
    // Comparing against the cached copies catches both parameter changes and the zeroed cache left
    // by SetUp.
    if (params_->reverbTime != cachedTime_ || params_->hfRatio != cachedRatio_) ComputeCoefficients();
    // A send effect is fully wet, so dry is forced to 0 in both the parameters and the ramp start.
    if (sendMode_) prevDry_ = params_->dryLevel = 0.0f;
    tail_.HandleTail(*buffer, tailLength_);
    // The frame count is checked only after HandleTail has seen the buffer.
    if (buffer->validFrames == 0) return;
    // lines_ can only hold a count that ValidCount accepts, so the default case handles 16.
    switch (lines_) {
        case 4:
            Process<4>(*buffer);
            break;
        case 8:
            Process<8>(*buffer);
            break;
        case 12:
            Process<12>(*buffer);
            break;
        default:
            Process<16>(*buffer);
            break;
    }
    // The levels just reached become the next block's ramp start.
    prevDry_ = params_->dryLevel;
    prevWet_ = params_->wetLevel;
}

// The factories allocate through the given allocator, which Term later hands to SxFxDelete.
ISxPlugin* CreateFDNReverbFX(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxFDNReverbFX>(allocator); }
ISxPluginParam* CreateFDNReverbFXParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxFDNReverbFXParams>(allocator);
}

}  // namespace SX
