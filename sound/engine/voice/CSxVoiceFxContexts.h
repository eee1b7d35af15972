#pragma once
// The contexts of a voice's plug-ins: an effect inserted on the voice and the voice's source
// plug-in. Both answer for the playback instance the voice plays.
#include <cstdint>

#include "sound/engine/plugin/CSxEffectContextBase.h"

namespace SX {

class CSxPBI;

class CSxInsertFXContext final : public CSxEffectContextBase {
public:
    CSxInsertFXContext(CSxPBI* instance, uint32_t slot) : CSxEffectContextBase(slot), m_instance(instance) {}
    bool IsSendModeEffect() const override { return false; }
    SxPlayingID GetPlayingID() const override;
    // The voice goes on with another instance: the media the effect holds is now that one's.
    void SetInstance(CSxPBI* instance);

private:
    int32_t MediaID(uint32_t dataIndex) const override;
    void OnMediaHeld(const SxHeldMedia& media) override;
    CSxPBI* m_instance;
};

class CSxSourceFXContext final : public ISxSourcePluginContext {
public:
    explicit CSxSourceFXContext(CSxPBI* instance) : m_instance(instance) {}
    uint16_t GetNumLoops() const override;
    ISxStreamMgr* GetStreamMgr() const override { return ISxStreamMgr::m_pStreamMgr; }
    SxPlayingID GetPlayingID() const override;
    uint16_t GetMaxBufferLength() const override { return CSxEffectContextBase::kMaxBufferLength; }

private:
    CSxPBI* m_instance;
};

}  // namespace SX
