/*
 * Defines the effect-context base, which holds media per data index and releases it on
 * destruction, and the insert, bus and source contexts built on it. Each context returns 0 or -1
 * when it has no instance or effect to ask.
 */
#include "sound/engine/plugin/CSxPluginContexts.h"

#include "sound/engine/mixbus/SxEffectLookup.h"
#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/voice/SxInsertFx.h"

namespace SX {

// Media records grow three at a time in the lower engine's pool.
CSxEffectContextBase::CSxEffectContextBase(uint32_t slot) : m_slot(slot), m_media(3, g_LEngineDefaultPoolId) {}

CSxEffectContextBase::~CSxEffectContextBase() {
    for (const Media& media : m_media) SxMediaProvider().ReleaseMedia(media.mediaID, media.held);
}

void CSxEffectContextBase::GetPluginMedia(uint32_t dataIndex, const uint8_t*& data, uint32_t& size) {
    data = nullptr;
    size = 0;
    // A repeated data index reuses the held record, so the provider is asked only once.
    for (const Media& media : m_media)
        if (media.dataIndex == dataIndex) {
            data = media.held.data;
            size = media.held.size;
            return;
        }
    const int32_t mediaID = MediaID(dataIndex);
    if (mediaID == -1) return;
    Media media{dataIndex, static_cast<uint32_t>(mediaID), {}};
    if (!SxMediaProvider().GetMedia(media.mediaID, media.held)) return;
    // If the record cannot be stored, the media is given back at once, and the outputs stay null
    // and 0.
    if (!m_media.AddLast(media)) {
        // Without a record the media could never be released later.
        SxMediaProvider().ReleaseMedia(media.mediaID, media.held);
        return;
    }
    data = media.held.data;
    size = media.held.size;
    OnMediaHeld(media.held);
}

bool CSxEffectContextBase::HoldsMediaOf(const void* holder) const {
    for (const Media& media : m_media)
        if (media.held.holder == holder) return true;
    return false;
}

bool CSxEffectContextBase::UsesMediaData(const uint8_t* data) const {
    for (const Media& media : m_media)
        if (media.held.data == data) return true;
    return false;
}

void CSxInsertFXContext::SetInstance(CSxPBI* instance) {
    m_instance = instance;
    // Each media already held is reported to the new instance, as if just taken. A null instance
    // gets nothing.
    if (m_instance) ForEachHeld([this](const SxHeldMedia& held) { OnMediaHeld(held); });
}

void CSxInsertFXContext::OnMediaHeld(const SxHeldMedia& media) {
    // Media taken while there is no instance is not reported here; SetInstance reports it later.
    if (m_instance) m_instance->NoteHeldMedia(media.holder, media.data, true);
}

SxPlayingID CSxInsertFXContext::GetPlayingID() const { return m_instance ? m_instance->PlayingID() : 0; }

int32_t CSxInsertFXContext::MediaID(uint32_t dataIndex) const {
    // With no instance there is nothing to look up, so this means no media.
    return m_instance ? SxGetInsertFxMediaID(*m_instance, Slot(), dataIndex) : -1;
}

int32_t CSxBusFXContext::MediaID(uint32_t dataIndex) const {
    SxFxSlotInfo fx;
    // A nonzero environment ID reads the environment's effect in this slot; otherwise the bus's
    // own slot is used.
    if (m_environmentID != 0)
        fx = SxEnvironmentFx(m_environmentID, Slot());
    else
        fx = m_bus.GetFx(Slot());
    // An empty slot yields -1, so GetPluginMedia returns nothing.
    return fx.effect ? fx.effect->MediaID(dataIndex) : -1;
}

// Without an instance this returns 0.
uint16_t CSxSourceFXContext::GetNumLoops() const { return m_instance ? m_instance->LoopCount() : 0; }

SxPlayingID CSxSourceFXContext::GetPlayingID() const { return m_instance ? m_instance->PlayingID() : 0; }

}  // namespace SX
