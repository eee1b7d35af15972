// A sound on a position path is heard where the path has taken it: played through the engine to
// the captured device, its balance between left and right follows the path across the listener,
// wherever its game object stands.
#include "SxVoiceFixture.h"

#include "sound/engine/hierarchy/CSxParameterNodeBase.h"

using namespace sxtest;

namespace {

class PathHeard : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        // Two seconds of tone, longer than the path's one-second crossing.
        g_mediaByID[kMedia] =
            QV::media::Build(QV::media::Sine(440.0, 0.5, 96000, 48000, 0x4), QV::media::Encoding::Pcm16);
        // From 10 to the left of the default listener to 10 to its right, a unit in front of it.
        bw::NodeBase node;
        node.positioning.overrideParent = true;
        node.positioning.is3D = true;
        node.positioning.type = SxPositioning_Path;
        node.positioning.vertices = {{-10, 0, 1, 1000}, {10, 0, 1, 0}};
        node.positioning.items = {{0, 2}};
        LoadSoundNode(node, 1);
    }
};

TEST_F(PathHeard, ItsBalanceFollowsThePathWhereverItsGameObjectStands) {
    for (const float objectX : {-10.0f, 0.0f, 10.0f}) {
        SCOPED_TRACE(objectX);
        SxSoundPosition at;
        at.position = {objectX, 0, 1};
        at.orientation = {0, 0, -1};
        ASSERT_EQ(SoundEngine::SetPosition(kGameObject, at), SX_Success);
        control::StartCapture();
        SoundEngine::PostEvent(kEvent, kGameObject);
        for (int frame = 0; frame < 60; ++frame) Frame();
        SoundEngine::StopAll();
        for (int frame = 0; frame < 4; ++frame) Frame();
        const std::vector<std::vector<float>> heard = TakeChannels();
        ASSERT_EQ(heard.size(), 2u);
        const std::vector<double> balance = Balance(heard[0], heard[1]);
        ASSERT_GE(balance.size(), 55u);
        // The first frames at the far left, the middle of the crossing centred, the path's end
        // (after 47 frames) at the far right.
        EXPECT_LT(balance[1], -0.6);
        EXPECT_NEAR(balance[24], 0.0, 0.2);
        EXPECT_GT(balance[50], 0.6);
        for (size_t w = 2; w < 47; ++w) EXPECT_GE(balance[w], balance[w - 1] - 0.02) << "window " << w;
    }
}

}  // namespace
