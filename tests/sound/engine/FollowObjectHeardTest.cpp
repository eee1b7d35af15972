// A sound placed at its game object follows the object as it moves only when its follow flag
// is set (in the bank, or by the game parameter driving it): otherwise it is heard where the
// object stood when it started. Played through the engine to the captured device while the
// object crosses the listener from left to right, its balance between left and right tells.
#include "SxPositionedSound.h"
#include "SxVoiceFixture.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kFollowParameter = 0x51;
// Drives some other value of the node, at its rest, so that it is heard unchanged.
constexpr SxUniqueID kOtherParameter = 0x52;
constexpr uint32_t kNoOtherCurve = ~0u;

class FollowObjectHeard : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        // Two seconds of tone, longer than the object's crossing.
        LoadTone(96000);
    }
    // The sound at its game object; the game parameter, when it drives the follow flag, sets
    // it for any value but 0. A curve on another of the node's values (its pitch, its volume)
    // leaves the flag as the bank gives it.
    void Load(bool follow, bool parameter, uint32_t other) {
        bw::NodeBase node = Positioned3D(SxPositioning_GameObject);
        node.positioning.follow = follow;
        if (parameter) node.rtpcs = {{kFollowParameter, SxRTPC_FollowObject, 1, 0, {{0, 0, 4}, {1, 1, 4}}}};
        if (other != kNoOtherCurve) node.rtpcs.push_back({kOtherParameter, other, 2, 0, {{0, 0, 4}, {1, 0, 4}}});
        LoadSoundNode(node, 1);
    }
};

TEST_F(FollowObjectHeard, ItIsHeardAtItsMovingObjectOnlyWhileItsFollowFlagIsSet) {
    // The object goes from a unit left of the listener to a unit right of it in 45 frames; the
    // game parameter, when there is one, changes at changeFrame.
    enum class Heard { AtTheStart, AtTheObject, WhereTheFlagCleared };
    struct Case {
        const char* what;
        bool follow;
        bool parameter;
        float before, after;
        int changeFrame;
        Heard heard;
        uint32_t other = kNoOtherCurve;
    } cases[] = {
        {"flag clear", false, false, 0, 0, -1, Heard::AtTheStart},
        {"flag set", true, false, 0, 0, -1, Heard::AtTheObject},
        {"flag clear, set by the game parameter on the way", false, true, 0, 1, 20, Heard::AtTheObject},
        {"flag set, cleared by the game parameter on the way", true, true, 1, 0, 30, Heard::WhereTheFlagCleared},
        {"flag set, its pitch on a game parameter", true, false, 0, 0, -1, Heard::AtTheObject, SxRTPC_Pitch},
        {"flag set, its volume on a game parameter", true, false, 0, 0, -1, Heard::AtTheObject, SxRTPC_Volume},
        {"flag clear, its pitch on a game parameter", false, false, 0, 0, -1, Heard::AtTheStart, SxRTPC_Pitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Load(c.follow, c.parameter, c.other);
        if (c.parameter) SoundEngine::SetRTPCValue(kFollowParameter, c.before);
        // The object a unit in front of the listener, moved across it before each frame.
        PlaceInFront(kGameObject, -1.0f, 1);
        const std::vector<double> balance = PlayBalance(60, [&](int frame) {
            if (frame == c.changeFrame) SoundEngine::SetRTPCValue(kFollowParameter, c.after);
            PlaceInFront(kGameObject, -1.0f + 2.0f * std::min(frame, 45) / 45.0f, 1);
        });
        ASSERT_GE(balance.size(), 55u);
        EXPECT_LT(balance[1], -0.6) << "it starts at the far left";
        switch (c.heard) {
            case Heard::AtTheStart:
                for (size_t w = 2; w < 55; ++w) EXPECT_LT(balance[w], -0.6) << "window " << w;
                break;
            case Heard::AtTheObject:
                EXPECT_GT(balance[50], 0.6);
                for (size_t w = 2; w < 47; ++w) EXPECT_GE(balance[w], balance[w - 1] - 0.02) << "window " << w;
                break;
            case Heard::WhereTheFlagCleared:
                // Right of the listener by then, and kept there while the object goes on.
                EXPECT_GT(balance[c.changeFrame + 3], 0.2);
                for (size_t w = c.changeFrame + 3; w < 55; ++w)
                    EXPECT_NEAR(balance[w], balance[c.changeFrame + 3], 0.02) << "window " << w;
                break;
        }
    }
}

}  // namespace
