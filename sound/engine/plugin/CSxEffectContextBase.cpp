/*
 * Keeps one record per data index for media the effect took from the provider. GetPluginMedia
 * serves a repeat request from that record, asking the derived MediaID and then the provider only
 * the first time. The destructor gives back every record's media.
 */
#include "sound/engine/plugin/CSxEffectContextBase.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

// Media records grow three at a time in the lower engine's pool.
CSxEffectContextBase::CSxEffectContextBase(uint32_t slot) : m_slot(slot), m_media(3, g_LEngineDefaultPoolId) {}

CSxEffectContextBase::~CSxEffectContextBase() {
    for (const Media& media : m_media) SxMediaProvider().ReleaseMedia(media.mediaID, media.held);
}

void CSxEffectContextBase::GetPluginMedia(uint32_t dataIndex, const uint8_t*& data, uint32_t& size) {
    data = nullptr;
    size = 0;
    // Each data index is taken from the provider at most once; later requests reuse the record.
    for (const Media& media : m_media)
        if (media.dataIndex == dataIndex) {
            data = media.held.data;
            size = media.held.size;
            return;
        }
    const int32_t mediaID = MediaID(dataIndex);
    // With no media ID, the outputs stay null and 0.
    if (mediaID == -1) return;
    Media media{dataIndex, static_cast<uint32_t>(mediaID), {}};
    if (!SxMediaProvider().GetMedia(media.mediaID, media.held)) return;
    if (!m_media.AddLast(media)) {
        // Without a record the media could never be released later.
        SxMediaProvider().ReleaseMedia(media.mediaID, media.held);
        return;
    }
    data = media.held.data;
    size = media.held.size;
    // OnMediaHeld runs only for newly taken media, after it is recorded.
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

}  // namespace SX
