// A sound that is not positioned sits between the speakers where its panner puts it: with the
// panner on, its left-right value (-100 left to 100 right, in the bank or from the game parameter
// driving it) moves it; with the panner off it stays in the middle whatever its values. Played
// through the engine to the captured device, its balance between left and right tells.
#include "SxVoiceFixture.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kPanParameter = 0x52;

class PannedVoice : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        LoadTone(96000);
    }
    // The sound 2D, its panner on or off, its left-right value from the bank or, when driven,
    // twice the game parameter's.
    void Load(bool panner, float leftRight, bool driven) {
        bw::NodeBase node;
        node.positioning.overrideParent = true;
        node.positioning.flag2D = panner;
        node.props = {bw::PropF(SxProp_PositioningValue1, leftRight)};
        if (driven) node.rtpcs = {{kPanParameter, SxRTPC_PositioningValue1, 1, 0, {{-100, -200, 4}, {100, 200, 4}}}};
        LoadSoundNode(node, 1);
    }
    // The mean balance over the frames after the first few, while it plays.
    double MeanBalance(const std::vector<double>& balance) {
        if (balance.size() < 12u) {
            ADD_FAILURE() << "heard for " << balance.size() << " frames";
            return 0.0;
        }
        double sum = 0.0;
        for (size_t i = 4; i < 12; ++i) sum += balance[i];
        return sum / 8.0;
    }
};

TEST_F(PannedVoice, ItsPannerPlacesItBetweenTheSpeakersAndWithoutItItStaysInTheMiddle) {
    // The stereo pan law on the amplitudes: left sqrt(1 - p), right sqrt(p), p = (value + 100) /
    // 200.
    const auto law = [](float value) {
        const double p = (value + 100.0) / 200.0;
        return (std::sqrt(p) - std::sqrt(1.0 - p)) / (std::sqrt(p) + std::sqrt(1.0 - p));
    };
    struct Case {
        const char* what;
        bool panner;
        float value;
        bool driven;
        float parameter;
        double balance;
    } cases[] = {
        {"hard left", true, -100.0f, false, 0.0f, -1.0},
        {"a little right", true, 40.0f, false, 0.0f, law(40.0f)},
        {"hard right", true, 100.0f, false, 0.0f, 1.0},
        {"panner off, the value left", false, -100.0f, false, 0.0f, 0.0},
        {"driven to the left by its game parameter", true, 100.0f, true, -30.0f, law(-60.0f)},
        {"driven beyond the speakers, held at the right", true, 0.0f, true, 100.0f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Load(c.panner, c.value, c.driven);
        if (c.driven) SoundEngine::SetRTPCValue(kPanParameter, c.parameter);
        EXPECT_NEAR(MeanBalance(PlayBalance(20)), c.balance, 0.02);
    }
}

}  // namespace
