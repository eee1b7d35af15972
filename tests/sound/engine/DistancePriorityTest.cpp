// A sound whose node applies the distance offset loses priority with its game object's distance
// to the nearest listener: the whole offset at the attenuation's maximum distance and beyond.
// Seen from outside through an instance limit of one that refuses a newcomer of equal
// priority: a second play evicts the first only when it is the nearer of the two.
#include <gtest/gtest.h>

#include <set>

#include "SxHierarchyFixture.h"
#include "SxStopOnlyVoices.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/hierarchy/SxPropBundle.h"
#include "sound/engine/upper/CSxLEngineCmds.h"
#include "sound/engine/upper/CSxURenderer.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

constexpr SxUniqueID kAttenuation = 300;

class DistancePriority : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        HierarchyEngine::SetUp();
        CSxLEngineCmds::SetVoiceLayer(&voices);
        for (SxGameObjectID object : {5u, 6u}) SoundEngine::RegisterGameObj(object);
    }
    void TearDown() override {
        CSxLEngineCmds::SetVoiceLayer(nullptr);
        HierarchyEngine::TearDown();
    }
    // Sound 1 at its game object, priority 50 and offset -40, under a mixer (10) that lets one
    // instance play and refuses a newcomer of equal priority; event 101 plays it.
    void LoadTree(bool applyOffset, float maxDistance) {
        bw::NodeBase sound;
        sound.overridePriority = true;
        sound.distanceOffset = applyOffset;
        sound.props = {bw::PropF(SxProp_Priority, 50.0f), bw::PropF(SxProp_PriorityDistanceOffset, -40.0f)};
        sound.positioning.overrideParent = true;
        sound.positioning.is3D = true;
        sound.positioning.type = SxPositioning_GameObject;
        sound.positioning.attenuationID = maxDistance > 0.0f ? kAttenuation : 0;
        bw::NodeBase mixer;
        mixer.advanced.maxInstances = 1;
        mixer.advanced.killNewest = true;
        bw::Attenuation attenuation;
        attenuation.curveUse[0] = 0;
        attenuation.curves = {{0, {{0, 0, 4}, {maxDistance, -30, 4}}}};
        ASSERT_EQ(Load({bw::Record(SxHirc_Attenuation, bw::AttenuationBody(kAttenuation, attenuation)),
                        bw::Record(SxHirc_Sound, bw::SoundBody(1, bw::Source(), sound)),
                        bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(10, mixer, {1})),
                        bw::Record(SxHirc_Action, bw::ActionBody(201, 0x0403, 1, {}, {}, bw::PlayParams(4, 0))),
                        bw::Record(SxHirc_Event, bw::EventBody(101, {201}))}),
                  SX_Success);
    }
    // The object straight in front of the default listener at a distance.
    static void Place(SxGameObjectID object, float distance) {
        SxSoundPosition at;
        at.position = {0, 0, distance};
        at.orientation = {0, 0, -1};
        ASSERT_EQ(SoundEngine::SetPosition(object, at), SX_Success);
    }
    SxPlayingID Play(SxGameObjectID object) {
        const SxPlayingID id = SoundEngine::PostEvent(101, object);
        RunFrame();
        return id;
    }
    std::set<SxPlayingID> Playing() {
        std::set<SxPlayingID> ids;
        for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i)) ids.insert(i->PlayingID());
        return ids;
    }
    sxtest::HeldVoices voices;
};

TEST_F(DistancePriority, TheNearerOfTwoPlaysUnderALimitOfOneWhenTheOffsetApplies) {
    struct Case {
        const char* what;
        bool applyOffset;
        float maxDistance;  // 0: no attenuation
        float firstDistance, secondDistance;
        bool secondEvictsFirst;
    } cases[] = {
        {"far first (priority 10), near second (50)", true, 100, 250, 0, true},
        {"beyond the maximum counts as at it", true, 100, 100, 99, true},
        {"halfway (30) then a quarter of the way (40)", true, 100, 50, 25, true},
        {"near first, far second: refused", true, 100, 0, 250, false},
        {"equally far: refused", true, 100, 60, 60, false},
        {"offset not applied: equal priorities", false, 100, 250, 0, false},
        {"no attenuation, no maximum distance: equal", true, 0, 250, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTree(c.applyOffset, c.maxDistance);
        Place(5, c.firstDistance);
        Place(6, c.secondDistance);
        const SxPlayingID first = Play(5);
        ASSERT_EQ(Playing(), std::set<SxPlayingID>{first});
        const SxPlayingID second = Play(6);
        EXPECT_EQ(Playing(), std::set<SxPlayingID>{c.secondEvictsFirst ? second : first});
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

}  // namespace
