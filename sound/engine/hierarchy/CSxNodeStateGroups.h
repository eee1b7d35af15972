#pragma once
// The state groups a node follows: per group, the node's chunk in the state manager (the state the
// group is in and the four values it gives the node now, moved by transitions) and, per state, the
// state object that holds the node's values for it.
#include <cstdint>
#include <vector>

#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/base/SxTypes.h"
#include "sound/engine/states/SxStateGroupChunk.h"

namespace SX {

class CSxState;
struct SxAudioSums;

class CSxNodeStateGroups {
public:
    CSxNodeStateGroups() = default;
    // Every chunk leaves the state manager; every state object is released.
    ~CSxNodeStateGroups();
    CSxNodeStateGroups(const CSxNodeStateGroups&) = delete;
    CSxNodeStateGroups& operator=(const CSxNodeStateGroups&) = delete;

    // The state-group block of a node record, the chunks made for node; groupCount is the number of
    // groups the block names.
    SXRESULT Read(SxReadCursor& cursor, ISxStateNode* node, uint32_t& groupCount);
    // Every running transition of the chunks ends where it stands.
    void FlushTransitions();
    // Pauses (true) or resumes the running transitions.
    void PauseTransitions(bool pause);
    // The sync type of the use of a group; false when it is not followed.
    bool SyncType(uint32_t groupID, uint32_t& syncType) const;
    // The values of the state object for a state of a group: volume, LFE, pitch, low-pass.
    bool StateValues(uint32_t groupID, uint32_t stateID, float values[4]) const;
    // Adds what every chunk gives now to the sums the mask asks for.
    void AddSums(SxAudioSums& sums, uint32_t mask) const;

private:
    struct StateEntry {
        uint32_t stateID;
        CSxState* state;  // one reference held
    };
    struct StateGroup {
        SxStateGroupChunk* chunk;
        uint8_t syncType;
        std::vector<StateEntry> states;
    };
    const StateGroup* Find(uint32_t groupID) const;
    SXRESULT Add(ISxStateNode* node, uint32_t groupID, uint8_t syncType, StateGroup*& out);

    std::vector<StateGroup> m_groups;
};

}  // namespace SX
