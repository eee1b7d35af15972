// Game parameters replace the positioning block's type, path mode, path looping flag and path
// transition time of the sounds they reach (a path loops only in continuous mode). A sound on a
// one-second path from the listener's left to its right, played through the engine to the captured
// device, shows each by its balance: at its game object on the left instead of on the path,
// starting the path again once it ends, or taking the transition time to come back to the path's
// start.
#include <utility>

#include "SxPositionedSound.h"
#include "SxVoiceFixture.h"

using namespace sxtest;

namespace {

class PathParametersHeard : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        // Four seconds of tone, longer than every run below.
        LoadTone(192000);
    }
    // On the path across the listener; game parameter 0x60 + n, from 0 to 1000, drives node
    // parameter n.
    void Load(const std::vector<uint32_t>& driven) {
        bw::NodeBase node = OnPathAcrossListener();
        for (uint32_t parameter : driven)
            node.rtpcs.push_back({0x60 + parameter, parameter, parameter, 0, {{0, 0, 4}, {1000, 1000, 4}}});
        LoadSoundNode(node, 1);
    }
};

TEST_F(PathParametersHeard, GameParametersReplaceTheTypeTheModeTheLoopingAndTheTransitionTime) {
    enum class Heard { AlongThePathOnce, AtTheObject, AlongThePathAgain, AgainFromItsEnd, BackOverTheTransition };
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, float>> values;
        Heard heard;
    } cases[] = {
        {"no parameter: once along the path", {}, Heard::AlongThePathOnce},
        {"positioning type 3: at the object", {{SxRTPC_PositioningType, 3}}, Heard::AtTheObject},
        {"positioning type 2 given again: the path", {{SxRTPC_PositioningType, 2}}, Heard::AlongThePathOnce},
        {"continuous mode without looping: once", {{SxRTPC_PathMode, 2}}, Heard::AlongThePathOnce},
        {"looping in step mode: the sound's one path starts again where it ends",
         {{SxRTPC_PathLooping, 1}},
         Heard::AgainFromItsEnd},
        {"looping in continuous mode: the path starts again",
         {{SxRTPC_PathMode, 2}, {SxRTPC_PathLooping, 1}},
         Heard::AlongThePathAgain},
        {"looping in continuous mode with a second's transition",
         {{SxRTPC_PathMode, 2}, {SxRTPC_PathLooping, 1}, {SxRTPC_PathTransitionTime, 1000}},
         Heard::BackOverTheTransition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        std::vector<uint32_t> driven;
        for (const auto& value : c.values) driven.push_back(value.first);
        Load(driven);
        for (const auto& [parameter, value] : c.values) SoundEngine::SetRTPCValue(0x60 + parameter, value);
        // The object on the listener's left.
        PlaceInFront(kGameObject, -10, 1);
        const std::vector<double> balance = PlayBalance(80);
        ASSERT_GE(balance.size(), 75u);
        // The path crosses the middle at window 24 and reaches the right after 47 windows.
        switch (c.heard) {
            case Heard::AlongThePathOnce:
                EXPECT_NEAR(balance[24], 0.0, 0.2);
                for (size_t w = 50; w < 75; ++w) EXPECT_GT(balance[w], 0.6) << "window " << w;
                break;
            case Heard::AtTheObject:
                for (size_t w = 1; w < 75; ++w) EXPECT_LT(balance[w], -0.6) << "window " << w;
                break;
            case Heard::AlongThePathAgain:
                EXPECT_NEAR(balance[24], 0.0, 0.2);
                EXPECT_LT(balance[52], -0.3) << "back at the start at once";
                EXPECT_NEAR(balance[72], 0.0, 0.2) << "halfway across again";
                break;
            case Heard::AgainFromItsEnd:
                // Started again on the frame it ends, without the frame the way back takes.
                EXPECT_NEAR(balance[24], 0.0, 0.2);
                EXPECT_LT(balance[52], -0.3) << "back at the start at once";
                EXPECT_LT(balance[66], 0.0) << "not yet halfway across again";
                EXPECT_GT(balance[76], 0.0) << "past halfway across again";
                break;
            case Heard::BackOverTheTransition:
                EXPECT_NEAR(balance[24], 0.0, 0.2);
                EXPECT_GT(balance[52], 0.3) << "still near the end";
                EXPECT_NEAR(balance[72], 0.0, 0.2) << "halfway back";
                break;
        }
    }
}

}  // namespace
