/*
 * Runs a source plug-in as a voice's source node. StartSource creates the plug-in and its
 * parameters, taken from a custom effect when one is loaded. It initialises the plug-in with a
 * float format at the engine's rate or the motion rate, checks the layout the plug-in agreed,
 * resets it and sizes two buffers. GetBuffer renders into the plug-in's buffer, then turns planar
 * floats, interleaved floats or signed integers into interleaved floats for the pitch node. Skips,
 * seeks, stop-looping and restarts go to the plug-in.
 */
#include "sound/engine/voice/CSxSrcPhysModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSource.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/mixbus/ISxBusObject.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/plugin/SxPluginTeardown.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/voice/CSxVPLPitchNode.h"
#include "sound/engine/voice/CSxVoiceFxContexts.h"

namespace SX {

namespace {

constexpr uint32_t kPluginTypeMotion = SxPluginType_MotionSource;

// A signed integer sample of 1, 2 or 4 bytes as a float of full scale 1.
float IntegerSample(const uint8_t* at, uint32_t bytes) {
    // -128 maps to -1.0 and 127 to about 0.992; 16- and 32-bit samples scale the same way by their
    // own full scale.
    if (bytes == 1) return static_cast<float>(static_cast<int8_t>(*at)) * (1.0f / 128.0f);
    if (bytes == 2) {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        return static_cast<float>(v) * (1.0f / 32768.0f);
    }
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
}

// The custom effect of that ID, held until released.
ISxEffectObject* FindEffect(SxUniqueID id, CSxIndexable*& held) {
    // The lookup adds a reference; an object that is not an effect is released at once, so held is
    // left set only with an effect.
    held = SxObjectIndex().GetPtrAndAddRef(SxIndex_FxCustom, id);
    ISxEffectObject* effect = held ? dynamic_cast<ISxEffectObject*>(held) : nullptr;
    if (held && !effect) {
        held->Release();
        held = nullptr;
    }
    return effect;
}

}  // namespace

SXRESULT CSxSrcPhysModel::CreatePlugin() {
    const CSxSource* source = m_instance ? m_instance->Source() : nullptr;
    if (!source) return SX_Fail;
    // The source names a custom effect, which holds the plug-in and its parameters; a sound
    // whose effect is not loaded plays the plug-in its ID names with its record's own block.
    CSxIndexable* held = nullptr;
    ISxEffectObject* effect = FindEffect(source->MediaID(), held);
    m_key = effect ? effect->FxID() : source->MediaID();
    // The low four bits of the key give the plug-in type, and only source and motion plug-ins are
    // accepted.
    const uint32_t type = m_key & 15;
    SXRESULT result = type == SxPluginType_Source || type == kPluginTypeMotion ? SX_Success : SX_Fail;
    if (result == SX_Success) result = SxPluginTable::CreateParam(m_key, &g_LEngineFxAllocator, m_params);
    if (result == SX_Success) {
        uint32_t size = source->PluginParamsSize();
        const void* block = source->PluginParams();
        // A loaded effect's parameter block replaces the source's own.
        if (effect) block = effect->ParamsBlock(size);
        result = m_params->Init(&g_LEngineFxAllocator, block, block ? size : 0);
        if (result == SX_Success && effect) effect->SubscribeRTPC(m_params, m_instance->GameObj());
    }
    // The effect's reference is dropped once the parameters are made and subscribed, and on
    // failure too.
    if (held) held->Release();
    ISxPlugin* plugin = nullptr;
    if (result == SX_Success) result = SxPluginTable::CreatePlugin(m_key, &g_LEngineFxAllocator, plugin);
    if (result != SX_Success) return SX_Fail;
    m_plugin = dynamic_cast<ISxSourcePlugin*>(plugin);
    if (!m_plugin) {
        // An object that is not a source plug-in is terminated here, since m_plugin does not hold
        // it.
        plugin->Term(&g_LEngineFxAllocator);
        return SX_Fail;
    }
    m_context = SxNew<CSxSourceFXContext>(g_LEngineDefaultPoolId, m_instance);
    return m_context ? SX_Success : SX_Fail;
}

SXRESULT CSxSrcPhysModel::StartSource() {
    if (m_started) return SX_Success;
    SXRESULT result = CreatePlugin();
    SxAudioFormat format;
    if (result == SX_Success) {
        // Motion plug-ins run at kMotionRate; all others run at the engine's sample rate.
        const uint32_t rate = (m_key & 15) == kPluginTypeMotion ? kMotionRate : SxTimingSettings::sampleRate;
        format = SxFloatFormat(rate, 0x4);
        SxPluginInfo info;
        m_plugin->GetPluginInfo(info);
        // Init may change the format, and the checks below read what it left.
        result = m_plugin->Init(&g_LEngineFxAllocator, m_context, m_params, format);
    }
    if (result == SX_Success &&
        (!SxIsPlayableChannelMask(format.channelMask) || format.sampleRate == 0 || !TakeLayout(format)))
        result = SX_Fail;
    if (result == SX_Success) result = m_plugin->Reset();
    // StopSource tears down the plug-in, context and parameters made so far.
    if (result != SX_Success) {
        StopSource();
        return SX_Fail;
    }
    m_format = SxFloatFormat(format.sampleRate, format.channelMask);
    m_channels = SxChannelCount(format.channelMask);
    uint32_t c = 0;
    // Walks the mask's bits in order, giving each interleaved channel its planar index.
    for (uint32_t bit = 0; bit < 18; ++bit)
        if (format.channelMask & (1u << bit))
            m_planarOf[c++] = static_cast<uint8_t>(SxPlanarIndex(format.channelMask, bit));
    // Room for a request of planar floats, or of interleaved frames of up to 4 bytes a sample.
    m_planar.assign(size_t(m_channels) * CSxVPLPitchNode::kSourceRequest, 0.0f);
    m_interleaved.assign(m_planar.size(), 0.0f);
    m_started = true;
    return SX_Success;
}

bool CSxSrcPhysModel::TakeLayout(const SxAudioFormat& format) {
    // The layout flag is set for planar buffers: the lower engine's own, offered first.
    m_planarFloats = format.sampleType == 1 && format.interleaved;
    m_integers = format.sampleType == 0;
    if (format.sampleType > 1) return false;
    if (m_planarFloats) {
        m_sampleBytes = 4;
        return true;
    }
    const uint32_t channels = SxChannelCount(format.channelMask);
    // blockAlign is bytes per frame: 4 with 2 channels gives 2-byte samples, played only as
    // integers; 12 with 3 channels gives 4-byte floats or integers.
    if (channels == 0 || format.blockAlign % channels != 0) return false;
    m_sampleBytes = format.blockAlign / channels;
    return m_sampleBytes == 4 || (m_integers && (m_sampleBytes == 1 || m_sampleBytes == 2));
}

void CSxSrcPhysModel::StopSource() {
    SxTermPluginInstance(m_plugin, m_context, m_params);
    m_started = false;
}

uint32_t CSxSrcPhysModel::Render(uint32_t& frames) {
    SxAudioBuffer planar;
    planar.data = m_planar.data();
    planar.channelMask = m_format.channelMask;
    // The request is capped at the kSourceRequest frames per channel the buffers were sized for.
    planar.maxFrames = static_cast<uint16_t>(std::min<uint32_t>(frames, CSxVPLPitchNode::kSourceRequest));
    planar.validFrames = 0;
    planar.state = SX_DataNeeded;
    m_plugin->Execute(&planar);
    // A count above the request is cut to it.
    frames = std::min<uint32_t>(planar.validFrames, planar.maxFrames);
    return planar.state;
}

void CSxSrcPhysModel::GetBuffer(SxNodeBuffer& buffer) {
    buffer.markers.clear();
    buffer.validFrames = 0;
    buffer.frames = nullptr;
    if (!m_plugin) {
        buffer.state = SX_Fail;
        return;
    }
    // A request for no frames ends the source.
    if (buffer.maxFrames == 0) {
        buffer.state = SX_NoMoreData;
        return;
    }
    uint32_t frames = buffer.maxFrames;
    const uint32_t state = Render(frames);
    // The pitch node reads interleaved float frames.
    if (m_planarFloats) {
        // Planar channels of the request's length.
        const uint32_t stride = std::min<uint32_t>(buffer.maxFrames, CSxVPLPitchNode::kSourceRequest);
        for (uint32_t c = 0; c < m_channels; ++c) {
            // Each channel is read from its planar channel, stride floats apart: with a stride of
            // 256, planar channel 1 starts at float 256.
            const float* from = m_planar.data() + size_t(m_planarOf[c]) * stride;
            for (uint32_t i = 0; i < frames; ++i) m_interleaved[size_t(i) * m_channels + c] = from[i];
        }
    } else {
        const auto* from = reinterpret_cast<const uint8_t*>(m_planar.data());
        const size_t samples = size_t(frames) * m_channels;
        // Interleaved frames are either converted sample by sample or copied as floats.
        if (m_integers)
            for (size_t i = 0; i < samples; ++i)
                m_interleaved[i] = IntegerSample(from + i * m_sampleBytes, m_sampleBytes);
        else
            std::memcpy(m_interleaved.data(), from, samples * sizeof(float));
    }
    buffer.frames = m_interleaved.data();
    buffer.validFrames = static_cast<uint16_t>(frames);
    buffer.channelMask = m_format.channelMask;
    buffer.playPosition = -1;
    buffer.sourceLength = -1;
    buffer.sourceRate = m_format.sampleRate;
    // Any other state, such as a plug-in still asking for data, becomes SX_Fail.
    buffer.state = state == SX_DataReady || state == SX_NoMoreData ? state : uint32_t(SX_Fail);
}

SXRESULT CSxSrcPhysModel::TimeSkip(uint32_t& frames) {
    if (!m_plugin) return SX_Fail;
    uint32_t asked = frames;
    // A nonzero answer is the plug-in's own skip, and its count stands; 0 hands the skip to
    // rendering.
    const SXRESULT result = m_plugin->TimeSkip(asked);
    if (result != 0) {
        frames = asked;
        return result;
    }
    uint32_t skipped = 0;
    uint32_t state = SX_DataReady;
    while (skipped < frames && state == SX_DataReady) {
        uint32_t made = frames - skipped;
        state = Render(made);
        skipped += made;
        // Ends the loop when a plug-in reports ready but makes no frames.
        if (made == 0 && state == SX_DataReady) break;
    }
    frames = skipped;
    // frames holds how many were made; any state but the end counts as ready.
    return state == SX_NoMoreData ? SX_NoMoreData : SX_DataReady;
}

uint32_t CSxSrcPhysModel::GetDurationMs() const {
    // A negative duration reads as 0 ms.
    return m_plugin ? static_cast<uint32_t>(std::max(0.0f, m_plugin->GetDuration())) : 0;
}

SXRESULT CSxSrcPhysModel::StopLooping() { return m_plugin ? m_plugin->StopLooping() : SX_Fail; }

SXRESULT CSxSrcPhysModel::Seek(uint32_t frame) { return m_plugin ? m_plugin->Seek(frame) : SX_Fail; }

uint32_t CSxSrcPhysModel::FrameAtFraction(float fraction) const {
    if (!m_plugin || std::isnan(fraction)) return 0;
    const double durationMs = std::max(0.0f, m_plugin->GetDuration());
    const double frames =
        std::clamp(static_cast<double>(fraction), 0.0, 1.0) * durationMs * m_format.sampleRate * 0.001;
    return static_cast<uint32_t>(std::min<double>(frames, std::numeric_limits<uint32_t>::max()));
}

SXRESULT CSxSrcPhysModel::Restart() { return m_plugin ? m_plugin->Reset() : SX_Fail; }

}  // namespace SX
