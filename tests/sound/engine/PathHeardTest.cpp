// A sound on a position path is heard where the path has taken it: played through the engine to
// the captured device, its balance between left and right follows the path across the listener,
// wherever its game object stands.
#include "SxPositionedSound.h"
#include "SxVoiceFixture.h"

using namespace sxtest;

namespace {

class PathHeard : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        // Two seconds of tone, longer than the path's one-second crossing.
        LoadTone(96000);
        LoadSoundNode(OnPathAcrossListener(), 1);
    }
};

TEST_F(PathHeard, ItsBalanceFollowsThePathWhereverItsGameObjectStands) {
    for (const float objectX : {-10.0f, 0.0f, 10.0f}) {
        SCOPED_TRACE(objectX);
        PlaceInFront(kGameObject, objectX, 1);
        const std::vector<double> balance = PlayBalance(60);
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
