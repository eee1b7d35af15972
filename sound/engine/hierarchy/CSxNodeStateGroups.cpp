/*
 * Keeps, for each state group a node follows, a chunk registered with the state manager and the
 * state objects that hold the node's values per state. Read builds the groups from a node record:
 * Add registers each new group's chunk, and each state read refreshes the chunk's four values from
 * the group's current state. AddSums feeds those chunk values into a playback instance's sums. The
 * transition calls act on the transitions stored in the chunks, and the destructor undoes both
 * registrations.
 */
#include "sound/engine/hierarchy/CSxNodeStateGroups.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/hierarchy/CSxState.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"

namespace SX {

CSxNodeStateGroups::~CSxNodeStateGroups() {
    for (StateGroup& group : m_groups) {
        // The chunk leaves the state manager before it is deleted, so the manager no longer holds
        // it once it is freed.
        SxStateMgr().RemoveStateGroupChunk(group.chunk->groupID, group.chunk);
        SxDelete(g_DefaultPoolId, group.chunk);
        // Each entry holds the one reference that GetPtrAndAddRef took in Read.
        for (StateEntry& entry : group.states) entry.state->Release();
    }
}

const CSxNodeStateGroups::StateGroup* CSxNodeStateGroups::Find(uint32_t groupID) const {
    for (const StateGroup& group : m_groups)
        if (group.chunk->groupID == groupID) return &group;
    return nullptr;
}

// A group already followed keeps its chunk and states and takes only the new sync type. out points
// into m_groups, so it holds only until the next insert.
SXRESULT CSxNodeStateGroups::Add(ISxStateNode* node, uint32_t groupID, uint8_t syncType, StateGroup*& out) {
    out = const_cast<StateGroup*>(Find(groupID));
    if (out) {
        out->syncType = syncType;
        return SX_Success;
    }
    auto* chunk = SxNew<SxStateGroupChunk>(g_DefaultPoolId, node, groupID);
    if (!chunk) return SX_Fail;
    // A group the state manager has not seen is registered first, so that the chunk has a group to
    // join.
    if (!SxStateMgr().IsStateGroupRegistered(groupID)) SxStateMgr().AddStateGroup(groupID);
    if (SxStateMgr().AddStateGroupChunk(groupID, chunk) != SX_Success) {
        // The chunk was never added, so it is freed here and nothing points to it.
        SxDelete(g_DefaultPoolId, chunk);
        return SX_Fail;
    }
    // The chunk starts at the state the group is in now.
    chunk->stateID = SxStateMgr().GetState(groupID);
    m_groups.insert(m_groups.begin(), StateGroup{chunk, syncType, {}});
    out = &m_groups.front();
    return SX_Success;
}

SXRESULT CSxNodeStateGroups::Read(SxReadCursor& cursor, ISxStateNode* node, uint32_t& groupCount) {
    // The room checks use 7 bytes per group header (4+1+2) and 8 per state entry (4+4), matching
    // the reads below.
    if (!cursor.U32(groupCount) || !cursor.HasRoomFor(groupCount, 7)) return SX_Fail;
    for (uint32_t g = 0; g < groupCount; ++g) {
        uint32_t groupID;
        uint8_t syncType;
        uint16_t stateCount;
        if (!cursor.U32(groupID) || !cursor.U8(syncType) || !cursor.U16(stateCount) ||
            !cursor.HasRoomFor(stateCount, 8))
            return SX_Fail;
        StateGroup* group;
        if (Add(node, groupID, syncType, group) != SX_Success) return SX_Fail;
        for (uint16_t s = 0; s < stateCount; ++s) {
            uint32_t stateID = 0, stateObjectID = 0;
            cursor.U32(stateID);
            cursor.U32(stateObjectID);
            if (stateID == 0) return SX_InvalidID;
            // The lookup's reference passes to the entry, or replaces an entry with the same state
            // ID after that entry's reference is released.
            auto* state = static_cast<CSxState*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_State, stateObjectID));
            if (!state) return SX_AssociationNotFound;
            bool replaced = false;
            for (StateEntry& entry : group->states) {
                if (entry.stateID != stateID) continue;
                entry.state->Release();
                entry.state = state;
                replaced = true;
            }
            if (!replaced) group->states.push_back(StateEntry{stateID, state});
            float values[SxStateGroupChunk::kSlots];
            // The values come from the group's current state, not from the state just read. They
            // are taken again after each entry, so a later entry for the current state replaces
            // them.
            if (node->GetStateValues(groupID, group->chunk->stateID, values))
                for (uint32_t slot = 0; slot < SxStateGroupChunk::kSlots; ++slot)
                    group->chunk->values[slot] = values[slot];
        }
    }
    return SX_Success;
}

void CSxNodeStateGroups::FlushTransitions() {
    for (StateGroup& group : m_groups) group.chunk->FlushStateTransitions();
}

void CSxNodeStateGroups::PauseTransitions(bool pause) {
    for (StateGroup& group : m_groups)
        for (CSxTransition* transition : group.chunk->transitions) {
            if (!transition) continue;
            if (pause)
                transition->Pause();
            else
                transition->Resume();
        }
}

bool CSxNodeStateGroups::SyncType(uint32_t groupID, uint32_t& syncType) const {
    const StateGroup* group = Find(groupID);
    if (!group) return false;
    syncType = group->syncType;
    return true;
}

bool CSxNodeStateGroups::StateValues(uint32_t groupID, uint32_t stateID, float values[4]) const {
    const StateGroup* group = Find(groupID);
    if (!group) return false;
    for (const StateEntry& entry : group->states) {
        if (entry.stateID != stateID) continue;
        const SxPropBundle& props = entry.state->Props();
        // A property that the state object does not carry gives 0. The order volume, LFE, pitch,
        // LPF matches the chunk slots that AddSums reads.
        values[0] = props.Find(SxProp_Volume) ? props.GetFloat(SxProp_Volume) : 0.0f;
        values[1] = props.Find(SxProp_LFE) ? props.GetFloat(SxProp_LFE) : 0.0f;
        values[2] = props.Find(SxProp_Pitch) ? props.GetFloat(SxProp_Pitch) : 0.0f;
        values[3] = props.Find(SxProp_LPF) ? props.GetFloat(SxProp_LPF) : 0.0f;
        return true;
    }
    return false;
}

void CSxNodeStateGroups::AddSums(SxAudioSums& sums, uint32_t mask) const {
    for (const StateGroup& group : m_groups) {
        const float* v = group.chunk->values;
        // Slot indexes are fixed by property, while mask bits differ (pitch is 2, LFE is 8).
        if (mask & SxParamMask_Volume) sums.volume += v[0];
        if (mask & SxParamMask_LFE) sums.lfe += v[1];
        if (mask & SxParamMask_Pitch) sums.pitch += v[2];
        if (mask & SxParamMask_LPF) sums.lpf += v[3];
    }
}

}  // namespace SX
