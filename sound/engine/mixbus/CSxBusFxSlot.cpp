/*
 * Builds and runs one insert-effect slot. Create makes a bus or environment context.
 * CreateWithContext then drops what the slot held, makes the parameter object and the plug-in
 * through the plug-in table, and initializes both, dropping everything on any failure. Execute
 * runs the plug-in in place and silences and resets it when its output is not finite.
 */
#include "sound/engine/mixbus/CSxBusFxSlot.h"

#include <cstring>

#include "sound/engine/mixbus/CSxBusFXContext.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"
#include "sound/engine/plugin/SxPluginDsp.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/plugin/SxPluginTeardown.h"

namespace SX {

// Hands the plug-in, context and parameters to SxTermPluginInstance, then clears the effect and ID
// so FxID reports kEmpty.
void CSxBusFxSlot::Drop() {
    SxTermPluginInstance(m_plugin, m_context, m_params);
    m_effect = nullptr;
    m_fxID = kEmpty;
}

SXRESULT CSxBusFxSlot::Create(const SxFxSlotInfo& fx, uint32_t slot, BusHandle bus, SxUniqueID environmentID,
                              const SxAudioFormat& format) {
    // A context is made only when there is an effect. A failed SxNew leaves it null, which
    // CreateWithContext reports as SX_InsufficientMemory once the plug-in exists.
    CSxEffectContextBase* context =
        fx.effect ? SxNew<CSxBusFXContext>(g_LEngineDefaultPoolId, slot, bus, environmentID) : nullptr;
    return CreateWithContext(fx, nullptr, format, context);
}

SXRESULT CSxBusFxSlot::CreateWithContext(const SxFxSlotInfo& fx, CSxRegisteredObj* gameObject,
                                         const SxAudioFormat& format, CSxEffectContextBase* context) {
    // Dropping first disposes of the previous context before the new one is adopted.
    Drop();
    m_context = context;
    if (!fx.effect) {
        // With no effect, the context adopted just above goes through Drop too, so the slot ends
        // up empty.
        Drop();
        return SX_Success;
    }
    const uint32_t fxID = fx.effect->FxID();
    if (SxPluginTable::CreateParam(fxID, &g_LEngineFxAllocator, m_params) != SX_Success) return SX_Fail;
    uint32_t blockSize = 0;
    const void* block = fx.effect->ParamsBlock(blockSize);
    // A missing parameter block is initialized with size 0, whatever blockSize holds.
    SXRESULT result = m_params->Init(&g_LEngineFxAllocator, block, block ? blockSize : 0);
    m_fxID = fxID;
    m_effect = fx.effect;
    ISxPlugin* plugin = nullptr;
    if (result == SX_Success) result = SxPluginTable::CreatePlugin(fxID, &g_LEngineFxAllocator, plugin);
    if (result == SX_Success) {
        m_plugin = dynamic_cast<ISxInPlaceEffectPlugin*>(plugin);
        SxPluginInfo info;
        // Only in-place effects run here.
        if (!m_plugin || plugin->GetPluginInfo(info) != SX_Success || info.type != SxPluginType_Effect ||
            !info.inPlace) {
            plugin->Term(&g_LEngineFxAllocator);
            m_plugin = nullptr;
            result = SX_Fail;
        }
    }
    if (result == SX_Success) {
        fx.effect->SubscribeRTPC(m_params, gameObject);
        // A null context is caught here, after the plug-in is made. The final Drop then clears the
        // slot.
        if (!m_context) result = SX_InsufficientMemory;
    }
    // Bypass is taken from fx even on failure. Bit 1 (the previous frame) starts clear.
    m_flags = fx.bypass ? 1 : 0;
    if (result == SX_Success) {
        SxAudioFormat nodeFormat = format;
        result = m_plugin->Init(&g_LEngineFxAllocator, m_context, m_params, nodeFormat);
    }
    if (result == SX_Success) result = m_plugin->Reset();
    if (result != SX_Success) Drop();
    return result;
}

void CSxBusFxSlot::Execute(SxAudioBuffer& buffer) {
    if (!m_plugin) return;
    m_plugin->Execute(&buffer);
    if (SxBufferIsFinite(buffer)) return;
    // Zeroes maxFrames of each channel, so samples past validFrames are cleared as well.
    for (uint32_t c = 0; c < buffer.Channels(); ++c)
        std::memset(buffer.Channel(c), 0, sizeof(float) * buffer.maxFrames);
    m_plugin->Reset();
}

void CSxBusFxSlot::Reset() {
    if (m_plugin) m_plugin->Reset();
}

}  // namespace SX
