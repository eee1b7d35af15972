#pragma once
// One insert-effect slot of a mix node or of a voice: the parameter object, the in-place effect
// plug-in and its context, made from an effect of the hierarchy through the plug-in table.
#include <cstdint>

#include "sound/engine/mixbus/BusHandle.h"
#include "sound/engine/mixbus/MasterMixNode.h"
#include "sound/engine/plugin/CSxEffectContextBase.h"

namespace SX {

class CSxBusFxSlot final : public ISxMasterEffect {
public:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    CSxBusFxSlot() = default;
    ~CSxBusFxSlot() override { Drop(); }
    CSxBusFxSlot(const CSxBusFxSlot&) = delete;
    CSxBusFxSlot& operator=(const CSxBusFxSlot&) = delete;

    // Drops what the slot holds, then makes the effect described by fx (none: SX_Success with
    // an empty slot). A parameter object that fails its Init, a plug-in that is not an in-place
    // effect, or a failing Init or Reset leaves the slot empty and is returned.
    SXRESULT Create(const SxFxSlotInfo& fx, uint32_t slot, BusHandle bus, SxUniqueID environmentID,
                    const SxAudioFormat& format);
    // The same with the context its owner made (a voice's, voice/CSxVoiceFxContexts.h), which the
    // slot owns from here on, made or not (null: out of memory); the parameters follow the game
    // object's values of the effect's game parameters.
    SXRESULT CreateWithContext(const SxFxSlotInfo& fx, CSxRegisteredObj* gameObject, const SxAudioFormat& format,
                               CSxEffectContextBase* context);
    void Drop();

    // Runs the effect in place. An effect that leaves samples that are not finite numbers has
    // its output silenced and its state reset, so that the fault does not reach the speakers
    // or stay in its history.
    void Execute(SxAudioBuffer& buffer) override;
    void Reset() override;

    bool HasPlugin() const { return m_plugin != nullptr; }
    bool Holds(const ISxEffectObject* effect) const { return m_plugin && m_effect == effect; }
    // Whether the effect plays from media kept by the holder (a loaded bank), or from these bytes.
    bool HoldsMediaOf(const void* holder) const { return m_context && m_context->HoldsMediaOf(holder); }
    bool UsesMediaData(const uint8_t* data) const { return m_context && m_context->UsesMediaData(data); }
    uint32_t FxID() const { return m_fxID; }
    CSxEffectContextBase* Context() const { return m_context; }
    ISxInPlaceEffectPlugin* Plugin() const { return m_plugin; }
    ISxPluginParam* Params() const { return m_params; }
    // Bit 0 bypassed now, bit 1 in the previous frame.
    uint8_t& Flags() { return m_flags; }

private:
    uint32_t m_fxID = kEmpty;
    ISxEffectObject* m_effect = nullptr;
    ISxPluginParam* m_params = nullptr;
    ISxInPlaceEffectPlugin* m_plugin = nullptr;
    CSxEffectContextBase* m_context = nullptr;
    uint8_t m_flags = 0;
};

}  // namespace SX
