// A playing sound at its game object takes its priority from the object's distance to the
// listener whenever its positions are read: on every frame while it follows the object, and
// only in its first frame otherwise. Played through the engine's voices while the object walks
// away from the listener.
#include "SxPositionedSound.h"
#include "SxVoiceFixture.h"
#include "sound/engine/hierarchy/SxPropBundle.h"
#include "sound/engine/upper/CSxURenderer.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kAttenuation = 300;

class DistancePriorityHeard : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        LoadTone(96000);
    }
    // Priority 50 and offset -40 over an attenuation that ends at 100.
    void Load(bool follow) {
        bw::Attenuation attenuation;
        attenuation.curveUse[0] = 0;
        attenuation.curves = {{0, {{0, 0, 4}, {100, -30, 4}}}};
        LoadRecords({bw::Record(SxHirc_Attenuation, bw::AttenuationBody(kAttenuation, attenuation))});
        bw::NodeBase node = Positioned3D(SxPositioning_GameObject);
        node.overridePriority = true;
        node.distanceOffset = true;
        node.props = {bw::PropF(SxProp_Priority, 50.0f), bw::PropF(SxProp_PriorityDistanceOffset, -40.0f)};
        node.positioning.attenuationID = kAttenuation;
        node.positioning.follow = follow;
        LoadSoundNode(node, 1);
    }
    // The object straight in front of the listener at a distance.
    static void Place(float distance) { PlaceInFront(kGameObject, 0, distance); }
};

TEST_F(DistancePriorityHeard, ItsPriorityFollowsTheObjectOnlyWhileItFollowsIt) {
    struct Case {
        const char* what;
        bool follow;
        float start;
        float atHalfway, atEnd;  // the object 50, then 200 away
    } cases[] = {
        {"following, from the listener", true, 0, 30, 10},
        {"following, from beyond the maximum", true, 300, 30, 10},
        {"not following: where it started", false, 0, 50, 50},
        {"not following, started far: where it started", false, 300, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Load(c.follow);
        Place(c.start);
        SoundEngine::PostEvent(kEvent, kGameObject);
        for (int frame = 0; frame < 3; ++frame) Frame();
        Place(50);
        for (int frame = 0; frame < 3; ++frame) Frame();
        CSxPBI* instance = CSxURenderer::FirstActive();
        ASSERT_NE(instance, nullptr);
        EXPECT_NEAR(instance->Priority(), c.atHalfway, 1e-3);
        Place(200);
        for (int frame = 0; frame < 3; ++frame) Frame();
        EXPECT_NEAR(instance->Priority(), c.atEnd, 1e-3);
        SoundEngine::StopAll();
        for (int frame = 0; frame < 4; ++frame) Frame();
    }
}

}  // namespace
