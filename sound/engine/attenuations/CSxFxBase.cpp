/*
 * Holds an effect's plugin settings from its bank record: the raw parameter block, the sorted
 * media table, the game-parameter list and a plugin parameter object built from the block.
 * SetInitialValues replaces all of these, and afterwards asks the lower engine to reset any mix
 * busses using the effect. The destructor stops those mix busses before the parameter object is
 * freed. Share sets and custom effects add only their creation and, for share sets, the speaker
 * volumes.
 */
#include "sound/engine/attenuations/CSxFxBase.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

CSxFxBase::~CSxFxBase() {
    // No mix node may run, or later compare against, an effect made from this one.
    CSxLEngine::StopMixBussesUsingFx(this);
    // The mix nodes are stopped before the parameters are freed, because a running node could
    // still be reading them.
    TermParams();
}

void CSxFxBase::TermParams() {
    if (m_params) m_params->Term(&g_LEngineFxAllocator);
    // The pointer is cleared, so a second call does nothing.
    m_params = nullptr;
}

SXRESULT CSxFxBase::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id, pluginID, blockSize;
    if (!cursor.U32(id) || !cursor.U32(pluginID) || !cursor.U32(blockSize) || !cursor.HasRoomFor(blockSize, 1))
        return SX_Fail;
    // This pointer aims into the caller's body, which is only valid for this call, so the block is
    // copied into m_block below.
    const uint8_t* block = cursor.Data();
    cursor.Skip(blockSize);
    uint8_t mediaCount;
    // Each media entry is a one-byte index and a four-byte ID, which gives five bytes per entry.
    if (!cursor.U8(mediaCount) || !cursor.HasRoomFor(mediaCount, 5)) return SX_Fail;
    std::vector<std::pair<uint8_t, uint32_t>> media(mediaCount);
    for (auto& entry : media) {
        cursor.U8(entry.first);
        cursor.U32(entry.second);
    }
    // Pairs sort by index, then by media ID, so for a repeated index MediaID finds the smallest
    // ID.
    std::sort(media.begin(), media.end());
    bool read;
    if (SxReadRTPCList(cursor, m_rtpcs, read) != SX_Success) return SX_Fail;
    // Members are replaced only once every read has succeeded. A malformed record leaves the old
    // settings in place.
    m_media = std::move(media);
    m_block.assign(block, block + blockSize);
    m_pluginID = pluginID;
    // The old parameter object is freed before a new one is built. A failed build leaves m_params
    // null even though the block and media have already changed.
    TermParams();
    if (pluginID != kNoPlugin) {
        ISxPluginParam* params = nullptr;
        if (SxPluginTable::CreateParam(pluginID, &g_LEngineFxAllocator, params) != SX_Success) return SX_Fail;
        // An empty block is passed as null with size 0.
        const SXRESULT result = params->Init(&g_LEngineFxAllocator, blockSize ? block : nullptr, blockSize);
        if (result != SX_Success) {
            params->Term(&g_LEngineFxAllocator);
            return result;
        }
        m_params = params;
    }
    // Mix nodes that run the effect, or whose bus names it (its bank loaded again while they
    // play), take these settings now.
    CSxLEngine::ResetMixBussesUsingFx(this);
    return SX_Success;
}

const void* CSxFxBase::ParamsBlock(uint32_t& size) const {
    size = static_cast<uint32_t>(m_block.size());
    // An empty block reports size 0 and a null pointer.
    return m_block.empty() ? nullptr : m_block.data();
}

int32_t CSxFxBase::MediaID(uint32_t dataIndex) const {
    for (const auto& [index, media] : m_media)
        if (index == dataIndex) return static_cast<int32_t>(media);
    // -1 means no media for that index.
    return -1;
}

void CSxFxBase::SubscribeRTPC(ISxPluginParam* params, CSxRegisteredObj* gameObject) {
    if (!params) return;
    for (const SxRTPCEntry& entry : m_rtpcs)
        if (!entry.points.empty())
            SxRTPCMgr().SubscribeRTPC(params, entry.propertyID, gameObject, SxRTPCSubscriber_PluginParam,
                                      entry.gameParameter, entry.points.data(),
                                      static_cast<uint32_t>(entry.points.size()), entry.scaling);
}

CSxFxShareSet* CSxFxShareSet::Create(SxUniqueID id) {
    auto* effect = SxNew<CSxFxShareSet>(g_DefaultPoolId, id);
    if (effect) SxObjectIndex().AddToIndex(effect);
    return effect;
}

void CSxFxShareSet::SetVolumes(const float volumes[kSpeakers]) { std::copy(volumes, volumes + kSpeakers, m_volumes); }

CSxFxCustom* CSxFxCustom::Create(SxUniqueID id) {
    auto* effect = SxNew<CSxFxCustom>(g_DefaultPoolId, id);
    if (effect) SxObjectIndex().AddToIndex(effect);
    return effect;
}

}  // namespace SX
