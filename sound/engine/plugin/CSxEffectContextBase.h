#pragma once
// The engine's side of an effect plug-in's context, shared by an effect on a voice (insert,
// voice/CSxVoiceFxContexts.h) and one on a mix node (bus, mixbus/CSxBusFXContext.h): it finds
// and holds the plug-in's media through the media provider and releases it when it goes.
#include <cstdint>

#include "sound/engine/base/ISxMediaProvider.h"
#include "sound/engine/memory/SxArray.h"
#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/engine/streamapi/ISxStreams.h"

namespace SX {

class CSxEffectContextBase : public ISxEffectPluginContext {
public:
    static constexpr uint16_t kMaxBufferLength = 1024;

    explicit CSxEffectContextBase(uint32_t slot);
    ~CSxEffectContextBase() override;
    CSxEffectContextBase(const CSxEffectContextBase&) = delete;
    CSxEffectContextBase& operator=(const CSxEffectContextBase&) = delete;

    ISxStreamMgr* GetStreamMgr() const override { return ISxStreamMgr::m_pStreamMgr; }
    uint16_t GetMaxBufferLength() const override { return kMaxBufferLength; }
    SXRESULT PostMonitorData(void*, uint32_t) override { return SX_Fail; }
    bool CanPostMonitorData() override { return false; }
    void GetPluginMedia(uint32_t dataIndex, const uint8_t*& data, uint32_t& size) override;
    uint32_t Slot() const { return m_slot; }
    // Whether the effect holds media kept by the holder (a loaded bank), or these bytes.
    bool HoldsMediaOf(const void* holder) const;
    bool UsesMediaData(const uint8_t* data) const;

protected:
    // The media ID of the slot's effect for a data index, -1 for none.
    virtual int32_t MediaID(uint32_t dataIndex) const = 0;
    // The effect took media from the provider.
    virtual void OnMediaHeld(const SxHeldMedia&) {}
    template <class Fn>
    void ForEachHeld(Fn fn) const {
        for (const Media& media : m_media) fn(media.held);
    }

private:
    struct Media {
        uint32_t dataIndex;
        uint32_t mediaID;
        SxHeldMedia held;
    };
    uint32_t m_slot;
    SxArray<Media> m_media;
};

}  // namespace SX
