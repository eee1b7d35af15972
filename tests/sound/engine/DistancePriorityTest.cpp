// A sound whose node applies the distance offset loses priority with its game object's distance
// to the nearest listener: the whole offset at the attenuation's maximum distance and beyond.
// Seen from outside through an instance limit of one that refuses a newcomer of equal
// priority: a second play evicts the first only when it is the nearer of the two.
#include <gtest/gtest.h>

#include <set>

#include "SxStopOnlyEngine.h"
#include "SxPositionedSound.h"
#include "sound/engine/hierarchy/SxPropBundle.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

constexpr SxUniqueID kAttenuation = 300;

class DistancePriority : public sxtest::StopOnlyEngine<sxtest::HeldVoices> {
protected:
    // Sound 1 at its game object, priority 50 and offset -40, under a mixer (10) that lets one
    // instance play and refuses a newcomer of equal priority; event 101 plays it.
    void LoadTree(bool applyOffset, float maxDistance) {
        bw::NodeBase sound = sxtest::Positioned3D(SxPositioning_GameObject);
        sound.overridePriority = true;
        sound.distanceOffset = applyOffset;
        sound.props = {bw::PropF(SxProp_Priority, 50.0f), bw::PropF(SxProp_PriorityDistanceOffset, -40.0f)};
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
        sxtest::PlaceInFront(5, 0, c.firstDistance);
        sxtest::PlaceInFront(6, 0, c.secondDistance);
        const SxPlayingID first = Play(101, 5);
        ASSERT_EQ(sxtest::ActivePlayingIDs(), std::set<SxPlayingID>{first});
        const SxPlayingID second = Play(101, 6);
        EXPECT_EQ(sxtest::ActivePlayingIDs(), std::set<SxPlayingID>{c.secondEvictsFirst ? second : first});
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

}  // namespace
