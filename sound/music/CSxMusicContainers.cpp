/*
 * Builds the two music containers from their binary bodies and adds each new node to the object
 * index. The switch container reads its group, default switch and switch-to-node pairs, and picks
 * a node for a switch, falling back to the default switch's node. With game-sync preparation it
 * loads media per value through its preparation-aware base. The random/sequence container reads
 * its playlist. Each container limits which node categories it takes as children.
 */
#include "sound/music/CSxMusicContainers.h"

#include "core/Logger.h"
#include "sound/engine/base/SxInitSettings.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

CSxMusicSwitchCntr* CSxMusicSwitchCntr::Create(SxUniqueID id) {
    auto* node = SxNew<CSxMusicSwitchCntr>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

SXRESULT CSxMusicSwitchCntr::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    SXRESULT result = SetMusicNodeParams(cursor);
    if (result == SX_Success) result = SetTransitionRules(cursor);
    if (result != SX_Success) return result;
    uint8_t continuePlayback;
    uint32_t count;
    // HasRoomFor(count, 8) checks that every 8-byte pair fits before the resize, so the unchecked
    // reads in the loop below stay inside the body and an oversized count fails here.
    if (!cursor.U32(groupType_) || !cursor.U32(groupID_) || !cursor.U32(defaultSwitch_) ||
        !cursor.U8(continuePlayback) || !cursor.U32(count) || !cursor.HasRoomFor(count, 8)) {
        SD_WARNING(Debug::kLogSevere, "music switch container %u: switch list cut short", ID());
        return SX_InvalidFile;
    }
    continuePlayback_ = continuePlayback != 0;
    pairs_.resize(count);
    for (Pair& pair : pairs_) {
        cursor.U32(pair.switchID);
        cursor.U32(pair.nodeID);
    }
    return SX_Success;
}

// Example: pairs {5→10, 7→20} with default 7. Switch 5 gives 10 and switch 9 gives 20. Without a
// pair for the default, switch 9 gives 0.
uint32_t CSxMusicSwitchCntr::NodeForSwitch(uint32_t switchID) const {
    for (const Pair& pair : pairs_)
        if (pair.switchID == switchID) return pair.nodeID;
    for (const Pair& pair : pairs_)
        if (pair.switchID == defaultSwitch_) return pair.nodeID;
    return 0;
}

SXRESULT CSxMusicSwitchCntr::PrepareData() {
    if (!g_bGameSyncPreparation) return CSxMusicTransAware::PrepareData();
    // A later preparation only counts.
    if (PreparationCount() > 0) return PrepareByValue();
    // Only the first preparation prepares the musical dependencies. If preparing by value then
    // fails, they are undone so nothing stays half prepared.
    SXRESULT result = PrepareMusicalDependencies();
    if (result != SX_Success) return result;
    result = PrepareByValue();
    if (result != SX_Success) UnPrepareMusicalDependencies();
    return result;
}

void CSxMusicSwitchCntr::UnPrepareData() {
    if (!g_bGameSyncPreparation) {
        CSxMusicTransAware::UnPrepareData();
        return;
    }
    // Read before UnPrepareByValue, so the dependencies are undone only with the last preparation,
    // as PrepareData set them up with the first.
    const bool last = PreparationCount() == 1;
    UnPrepareByValue();
    if (last) UnPrepareMusicalDependencies();
}

std::vector<uint32_t> CSxMusicSwitchCntr::PreparationValues() const {
    std::vector<uint32_t> values;
    for (const Pair& pair : pairs_) values.push_back(pair.switchID);
    return values;
}

// Repeated switch IDs can yield several nodes. Node 0 stands for silence and is left out.
std::vector<SxUniqueID> CSxMusicSwitchCntr::PreparationNodes(uint32_t value) const {
    std::vector<SxUniqueID> nodes;
    for (const Pair& pair : pairs_)
        if (pair.switchID == value && pair.nodeID != 0) nodes.push_back(pair.nodeID);
    return nodes;
}

SXRESULT CSxMusicSwitchCntr::CanAddChild(CSxParameterNodeBase* child) {
    return CanAddMusicChild(child,
                            {SxNodeCategory_MusicSegment, SxNodeCategory_MusicRanSeq, SxNodeCategory_MusicSwitch});
}

CSxMusicRanSeqCntr* CSxMusicRanSeqCntr::Create(SxUniqueID id) {
    auto* node = SxNew<CSxMusicRanSeqCntr>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

SXRESULT CSxMusicRanSeqCntr::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    SXRESULT result = SetMusicNodeParams(cursor);
    if (result == SX_Success) result = SetTransitionRules(cursor);
    if (result == SX_Success) result = SxReadPlaylist(cursor, playlist_);
    return result;
}

SXRESULT CSxMusicRanSeqCntr::CanAddChild(CSxParameterNodeBase* child) {
    return CanAddMusicChild(child, {SxNodeCategory_MusicSegment});
}

}  // namespace SX
