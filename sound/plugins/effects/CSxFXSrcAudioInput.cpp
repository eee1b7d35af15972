/*
 * Passes audio that the game supplies through a source plug-in and applies a smoothed gain.
 * SetAudioInputCallbacks stores the game's execute, format and optional gain callbacks. Init asks
 * the format callback to fill in the voice's format. Each Execute has the execute callback fill
 * the buffer, then scales it by a gain that moves linearly toward VoiceGain, which is the
 * designer's dB gain times the game's per-voice gain. Planar float buffers are scaled channel by
 * channel; any other format is treated as interleaved integers whose width is blockAlign divided
 * by the channel count.
 */
#include "sound/plugins/effects/CSxFXSrcAudioInput.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/Seam.h"
#include "sound/engine/plugin/SxParamsBlockReader.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/plugins/effects/SxFxObject.h"

namespace SX {

namespace {
// The game's three callbacks are installed as one seam keyed by the execute callback; the
// other two are stored only when it is accepted. Installed on the game's thread, read on the
// audio thread.
platform::Seam<std::remove_pointer_t<SxAudioInputExecuteCallback>> g_executeCallback{"SX::SetAudioInputCallbacks"};
std::atomic<SxAudioInputFormatCallback> g_formatCallback{nullptr};
std::atomic<SxAudioInputGainCallback> g_gainCallback{nullptr};

// Holds the designer's gain to -200..96 dB, with 0 dB as the fallback passed to SxSanitizeParam.
float GainDb(float db) { return SxSanitizeParam(db, -200.0f, 96.0f, 0.0f); }

// An integer sample times a gain, truncated back to its type; held at its range.
template <typename T>
void ScaleSample(uint8_t* sample, float gain) {
    T v;
    std::memcpy(&v, sample, sizeof v);
    // Computed in double so the clamp below sees the true product; e.g. an int16 sample of 20000
    // times 2.0 gives 40000, which is held at 32767 instead of wrapping.
    const double scaled = static_cast<double>(v) * gain;
    const double low = static_cast<double>(std::numeric_limits<T>::min());
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    v = static_cast<T>(scaled < low ? low : (scaled > high ? high : scaled));
    std::memcpy(sample, &v, sizeof v);
}
}  // namespace

void SetAudioInputCallbacks(SxAudioInputExecuteCallback execute, SxAudioInputFormatCallback format,
                            SxAudioInputGainCallback gain) {
    // The format and gain callbacks are stored only after the seam accepts execute, so a refused
    // call leaves the installed game's other two callbacks in place.
    if (!execute || !format || !g_executeCallback.Install(execute)) return;
    g_formatCallback = format;
    g_gainCallback = gain;
}

void RemoveAudioInputCallbacks(SxAudioInputExecuteCallback execute) {
    // A caller whose execute is not the installed one changes nothing; the format and gain
    // callbacks are cleared before the seam is released.
    if (g_executeCallback.Installed() != execute) return;
    g_formatCallback = nullptr;
    g_gainCallback = nullptr;
    g_executeCallback.Remove(execute);
}

SXRESULT CSxFxSrcAudioInputParams::SetParam(int16_t paramID, const void* value, uint32_t size) {
    float f;
    if (paramID != AudioInput_Gain || !SxFxReadValue(value, size, f)) return SX_InvalidParameter;
    gain = GainDb(f);
    return SX_Success;
}

ISxPluginParam* CSxFxSrcAudioInputParams::Clone(ISxPluginMemAlloc* allocator) {
    CSxFxSrcAudioInputParams* copy = SxFxNew<CSxFxSrcAudioInputParams>(allocator);
    if (copy) copy->gain = gain;
    return copy;
}

SXRESULT CSxFxSrcAudioInputParams::Init(ISxPluginMemAlloc*, const void* block, uint32_t size) {
    // A zero-size block means no stored data, and the gain returns to 0 dB, which is unity.
    if (size != 0) return SetParamsBlock(block, size);
    gain = 0.0f;
    return SX_Success;
}

SXRESULT CSxFxSrcAudioInputParams::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFxSrcAudioInputParams::SetParamsBlock(const void* block, uint32_t size) {
    SxParamsBlockReader reader(block, size, SxAudioInputFXParamsBlockSize);
    // On a refused block the reader's 0 is read, so the gain stays at 0 dB, and the reader's
    // result reports the refusal.
    gain = GainDb(reader.ReadF32(0.0f));
    return reader.Result();
}

uint32_t CSxFXSrcAudioInput::VoiceID() const { return context_ ? context_->GetPlayingID() : 0; }

float CSxFXSrcAudioInput::VoiceGain() const {
    // Converts dB to linear as 10^(dB/20), so 0 dB gives 1 and -6 dB gives about 0.501.
    float g = static_cast<float>(std::pow(10.0, double(params_->gain) * 0.05));
    if (SxAudioInputGainCallback gain = g_gainCallback.load()) {
        // A game gain that is not a number silences the voice; huge ones are held.
        g *= SxSanitizeParam(gain(VoiceID()), 0.0f, 1000.0f, 0.0f);
    }
    return g;
}

SXRESULT CSxFXSrcAudioInput::Init(ISxPluginMemAlloc*, ISxSourcePluginContext* context, ISxPluginParam* params,
                                  SxAudioFormat& format) {
    params_ = static_cast<CSxFxSrcAudioInputParams*>(params);
    context_ = context;
    // The game may rewrite the format before it is read, so the sample rate and sample type come
    // from its answer; a rate of 0 falls back to 48000.
    if (SxAudioInputFormatCallback formatOf = g_formatCallback.load()) formatOf(VoiceID(), format);
    sampleRate_ = format.sampleRate ? format.sampleRate : 48000;
    format_ = format;
    // A full unit of linear gain takes 0.1 s to cross, so at 48000 Hz the step is 1/4800 per
    // frame.
    step_ = 1.0f / (static_cast<float>(sampleRate_) * 0.1f);
    // There is no ramp at start: the first buffer begins at the voice's gain.
    current_ = target_ = VoiceGain();
    ramped_ = rampLength_ = 0;
    return SX_Success;
}

SXRESULT CSxFXSrcAudioInput::Term(ISxPluginMemAlloc* allocator) { return SxFxDelete(this, allocator); }

SXRESULT CSxFXSrcAudioInput::GetPluginInfo(SxPluginInfo& info) {
    info.type = SxPluginType_Source;
    info.inPlace = 1;
    info.reserved = 0;
    return SX_Success;
}

float CSxFXSrcAudioInput::NextGain() {
    // Steps until the ramp's frame count is spent, then sits exactly on the target so that
    // rounding in the steps does not linger.
    if (ramped_ < rampLength_) {
        current_ += signedStep_;
        ++ramped_;
    } else {
        current_ = target_;
    }
    return current_;
}

void CSxFXSrcAudioInput::Execute(SxAudioBuffer* buffer) {
    SxAudioInputExecuteCallback execute = g_executeCallback.Installed();
    // Without a game callback the buffer is reported as failed and empty.
    if (!execute) {
        buffer->state = SX_Fail;
        buffer->validFrames = 0;
        return;
    }
    target_ = VoiceGain();
    // The ramp restarts each buffer from wherever the last one left current_. E.g. at 48000 Hz,
    // going from 1.0 to 0.5 takes lround(0.5 * 4800) = 2400 frames, which spans several buffers,
    // each recomputing what remains.
    rampLength_ = static_cast<uint32_t>(std::lround(std::fabs(target_ - current_) / step_));
    signedStep_ = target_ > current_ ? step_ : -step_;
    ramped_ = 0;
    execute(VoiceID(), buffer);
    // Never scales past maxFrames, even if the callback reports more valid frames.
    const uint32_t frames = buffer->validFrames < buffer->maxFrames ? buffer->validFrames : buffer->maxFrames;
    const uint32_t channels = SxChannelCount(buffer->channelMask);
    if (!buffer->data || channels == 0 || frames == 0) return;

    // Saved so that each planar channel can replay the same ramp from the same point.
    const float start = current_;
    const uint32_t startRamped = ramped_;
    if (format_.sampleType == 1) {
        // Planar floats: every channel runs the same ramp from the same start.
        for (uint32_t c = 0; c < channels; ++c) {
            current_ = start;
            ramped_ = startRamped;
            float* x = buffer->Channel(c);
            for (uint32_t k = 0; k < frames; ++k) x[k] *= NextGain();
        }
        return;
    }
    // Interleaved integers get one gain per frame, shared by all of that frame's channels.
    const uint32_t bytes = format_.blockAlign / channels;
    uint8_t* data = reinterpret_cast<uint8_t*>(buffer->data);
    for (uint32_t k = 0; k < frames; ++k) {
        const float g = NextGain();
        for (uint32_t c = 0; c < channels; ++c) {
            uint8_t* sample = data + (size_t(k) * channels + c) * bytes;
            if (bytes == 1)
                ScaleSample<int8_t>(sample, g);
            else if (bytes == 2)
                ScaleSample<int16_t>(sample, g);
            else if (bytes == 4)
                ScaleSample<int32_t>(sample, g);
        }
    }
}

ISxPlugin* CreateAudioInputSource(ISxPluginMemAlloc* allocator) { return SxFxNew<CSxFXSrcAudioInput>(allocator); }
ISxPluginParam* CreateAudioInputSourceParams(ISxPluginMemAlloc* allocator) {
    return SxFxNew<CSxFxSrcAudioInputParams>(allocator);
}

}  // namespace SX
