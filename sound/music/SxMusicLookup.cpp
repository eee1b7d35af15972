/*
 * Lookups shared by the music code: a music node by ID, a switch container's current value (a
 * state, or a game-object switch), and milliseconds as samples at the engine rate.
 */
#include "sound/music/SxMusicLookup.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/music/CSxMusicContainers.h"

namespace SX {

CSxMusicNode* SxFindMusicNode(uint32_t id) {
    if (id == 0) return nullptr;
    CSxIndexable* object = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id);
    auto* node = dynamic_cast<CSxMusicNode*>(object);
    // The lookup took a reference, so an object of another kind gives it back; a music node keeps
    // it for the caller.
    if (object && !node) object->Release();
    return node;
}

uint32_t SxCurrentSwitchValue(const CSxMusicSwitchCntr& node, CSxRegisteredObj* gameObj) {
    if (node.GroupType() == SxGroupType_State) return SxStateMgr().GetState(node.GroupID());
    return SxRTPCMgr().GetSwitchValue(node.GroupID(), gameObj);
}

int32_t SxMusicMsToSamples(uint32_t ms) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t(SxTimingSettings::sampleRate) * ms / 1000, INT32_MAX));
}

}  // namespace SX
