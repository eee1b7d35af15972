#pragma once
// The two music containers: the switch container picks its child by a state or switch, the
// random/sequence container plays its children by a playlist.
#include <cstdint>
#include <vector>

#include "sound/engine/containers/CSxPreparationAware.h"
#include "sound/music/CSxMusicTransAware.h"
#include "sound/music/CSxPlaylist.h"

namespace SX {

// With game-sync preparation its media load per value: those of the nodes of the values
// prepared in the state manager.
class CSxMusicSwitchCntr : public CSxMusicTransAware, public CSxPreparationAware {
public:
    static CSxMusicSwitchCntr* Create(SxUniqueID id);
    using CSxMusicTransAware::CSxMusicTransAware;

    // Music node block, rules, u32 group type, u32 group ID, u32 default switch, u8 continue
    // playback, u32 pair count, pairs {u32 switch ID, u32 node ID}.
    SXRESULT SetInitialValues(const uint8_t* body, uint32_t size);
    SxNodeCategory NodeCategory() const override { return SxNodeCategory_MusicSwitch; }

    // The node of the switch, else of the default switch; 0 for none (silence).
    uint32_t NodeForSwitch(uint32_t switchID) const;
    uint32_t GroupType() const { return groupType_; }
    uint32_t GroupID() const { return groupID_; }
    bool ContinuePlayback() const { return continuePlayback_; }
    // Without game-sync preparation every child; with it, the nodes of the group's prepared
    // values, following the values prepared and unprepared until the last UnPrepareData.
    SXRESULT PrepareData() override;
    void UnPrepareData() override;

protected:
    SXRESULT CanAddChild(CSxParameterNodeBase* child) override;
    // CSxPreparationAware
    std::vector<uint32_t> PreparationValues() const override;
    std::vector<SxUniqueID> PreparationNodes(uint32_t value) const override;
    uint32_t PreparationGroup() const override { return groupID_; }
    SxGroupType PreparationGroupType() const override {
        return groupType_ == SxGroupType_State ? SxGroupType_State : SxGroupType_Switch;
    }

private:
    struct Pair {
        uint32_t switchID;
        uint32_t nodeID;
    };
    uint32_t groupType_ = 0;
    uint32_t groupID_ = 0;
    uint32_t defaultSwitch_ = 0;
    bool continuePlayback_ = false;
    std::vector<Pair> pairs_;
};

class CSxMusicRanSeqCntr : public CSxMusicTransAware {
public:
    static CSxMusicRanSeqCntr* Create(SxUniqueID id);
    using CSxMusicTransAware::CSxMusicTransAware;

    // Music node block, rules, the playlist.
    SXRESULT SetInitialValues(const uint8_t* body, uint32_t size);
    SxNodeCategory NodeCategory() const override { return SxNodeCategory_MusicRanSeq; }

    CSxRSSub& Playlist() { return playlist_; }

protected:
    SXRESULT CanAddChild(CSxParameterNodeBase* child) override;

private:
    CSxRSSub playlist_;
};

}  // namespace SX
