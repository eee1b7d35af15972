#pragma once
// The hierarchy engine over the test's voices (a layer of SxStopOnlyVoices.h), installed before
// the engine starts, with game objects 5 and 6 registered: a play either stays among the active
// instances or was refused, and a test reads which by their playing IDs.
#include <set>

#include "SxHierarchyFixture.h"
#include "SxStopOnlyVoices.h"
#include "sound/engine/upper/CSxLEngineCmds.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace sxtest {

// The playing IDs of the instances the renderer holds active.
inline std::set<SX::SxPlayingID> ActivePlayingIDs() {
    std::set<SX::SxPlayingID> ids;
    for (SX::CSxPBI* i = SX::CSxURenderer::FirstActive(); i; i = SX::CSxURenderer::NextActive(i))
        ids.insert(i->PlayingID());
    return ids;
}

template <typename Voices>
class StopOnlyEngine : public HierarchyEngine {
protected:
    void SetUp() override {
        // Installed before the engine starts, the test's voices keep the engine's own out.
        EXPECT_TRUE(SX::CSxLEngineCmds::SetVoiceLayer(&voices));
        HierarchyEngine::SetUp();
        for (SX::SxGameObjectID object : {5u, 6u}) SX::SoundEngine::RegisterGameObj(object);
    }
    // What still plays stops before the banks are unloaded.
    void TearDown() override {
        SX::SoundEngine::StopAll();
        RunFrame();
        SX::CSxLEngineCmds::RemoveVoiceLayer(&voices);
        HierarchyEngine::TearDown();
    }
    // Posts and runs one frame: the instance plays, or the play was refused.
    SX::SxPlayingID Play(SX::SxUniqueID event, SX::SxGameObjectID object) {
        const SX::SxPlayingID id = SX::SoundEngine::PostEvent(event, object);
        RunFrame();
        return id;
    }
    Voices voices;
};

}  // namespace sxtest
