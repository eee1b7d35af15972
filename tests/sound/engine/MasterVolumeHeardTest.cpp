// The master volume heard at the device: the game sets one game parameter on all objects and
// the master bus follows it through its curve, whether the bus mixes in a node of its own (it
// has an effect) or hands its level to each sound. A set while a tone plays moves what the
// device hears by the curve's gain; values beyond the curve's ends hold at them, and a master
// node never lifts the mix above unity.
#include <cmath>

#include "SxTestPlugins.h"
#include "SxVoiceFixture.h"
#include "sound/engine/base/SxDecibels.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kMaster = 1, kUnitySet = 600;
constexpr uint32_t kVolumeParameter = 0xF2A68812;
constexpr uint32_t kFrame = 1024;

class MasterVolumeHeard : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        RegisterTestPlugins();
        // A tone of six seconds at half scale: it plays through every case.
        g_media = QV::media::Build(QV::media::Sine(1000.0, 0.5, 48000 * 6, 48000, 0x4), QV::media::Encoding::Pcm16);
    }
    // The master bus with its volume on the game parameter: silent at 0, -12 dB at 0.5, 0 dB at
    // 1 and +6 dB at 2; with a unity effect it mixes in its own node. The sound plays through it.
    void Load(bool masterNode) {
        bw::Bus master;
        master.rtpcs = {{kVolumeParameter, 0, 0, 0, {{0, -96.3f, 4}, {0.5f, -12, 4}, {1, 0, 4}, {2, 6, 4}}}};
        if (masterNode) master.effects = {{0, kUnitySet, 1}};
        bw::NodeBase node;
        node.busID = kMaster;
        bw::Source source;
        source.pluginID = 1 << 16 | 1;
        source.mediaID = kMedia;
        source.size = static_cast<uint32_t>(g_media.size());
        LoadRecords({
            bw::Record(SxHirc_FxShareSet, bw::EffectBody(kUnitySet, {kGainKey, DbBlock(0.0f), {}, {}})),
            bw::Record(SxHirc_Bus, bw::BusBody(kMaster, master)),
            bw::Record(SxHirc_Sound, bw::SoundBody(kSound, source, node)),
            bw::Record(SxHirc_Action, bw::ActionBody(kEvent + 1, 0x0403, kSound, {}, {}, bw::PlayParams(4, 0))),
            bw::Record(SxHirc_Event, bw::EventBody(kEvent, {kEvent + 1})),
        });
        SoundEngine::RegisterGameObj(kGameObject);
    }
    // The peak of the left channel over frames [from, to) of what was captured.
    static double PeakOfFrames(const std::vector<float>& left, size_t from, size_t to) {
        return PeakOf(left, from * kFrame, to * kFrame);
    }
};

TEST_F(MasterVolumeHeard, ASetWhileATonePlaysMovesTheDeviceByTheCurvesGain) {
    struct Case {
        float volume;
        double mixNodeGain, plainGain;  // after / before, master node or plain master bus
    } cases[] = {
        {1.0f, 1.0, 1.0},
        {0.75f, SxMath::DbToLinear(-6.0f), SxMath::DbToLinear(-6.0f)},
        {0.5f, SxMath::DbToLinear(-12.0f), SxMath::DbToLinear(-12.0f)},
        {0.0f, 0.0, 0.0},
        {-0.5f, 0.0, 0.0},                      // below the curve: its first point
        {3.0f, 1.0, SxMath::DbToLinear(6.0f)},  // beyond it: the last, +6 dB
        {2.0f, 1.0, SxMath::DbToLinear(6.0f)},  // which a master node holds at unity
        {1.5f, 1.0, SxMath::DbToLinear(3.0f)},
    };
    for (bool masterNode : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (masterNode ? "master node" : "plain master bus") << ", volume " << c.volume);
            Restart();
            Load(masterNode);
            SoundEngine::SetRTPCValue(kVolumeParameter, 1.0f);
            control::StartCapture();
            ASSERT_NE(SoundEngine::PostEvent(kEvent, kGameObject), 0u);
            for (int frame = 0; frame < 20; ++frame) {
                if (frame == 10) SoundEngine::SetRTPCValue(kVolumeParameter, c.volume);
                Frame();
            }
            const std::vector<float> left = TakeLeft();
            ASSERT_EQ(left.size(), 20u * kFrame);
            const double before = PeakOfFrames(left, 4, 10);
            const double after = PeakOfFrames(left, 13, 20);
            const double expected = masterNode ? c.mixNodeGain : c.plainGain;
            ASSERT_NEAR(before, 0.5 * LeftGain(0.0f), 0.01) << "full volume before the set";
            EXPECT_NEAR(after / before, expected, 0.01 + expected * 0.01);
        }
    }
}

TEST_F(MasterVolumeHeard, AVolumeSetWhileNothingPlaysIsHeardByTheNextSound) {
    for (bool masterNode : {true, false}) {
        SCOPED_TRACE(masterNode ? "master node" : "plain master bus");
        Restart();
        Load(masterNode);
        for (float volume : {0.0f, 0.5f, 1.0f}) {
            SoundEngine::SetRTPCValue(kVolumeParameter, volume);
            control::StartCapture();
            const SxPlayingID id = SoundEngine::PostEvent(kEvent, kGameObject);
            for (int frame = 0; frame < 8; ++frame) Frame();
            SoundEngine::StopPlayingID(id);
            for (int frame = 0; frame < 4; ++frame) Frame();
            const std::vector<float> left = TakeLeft();
            const double expected = volume == 0.0f ? 0.0 : 0.5 * LeftGain(volume == 0.5f ? -12.0f : 0.0f);
            EXPECT_NEAR(PeakOfFrames(left, 3, 8), expected, 0.01) << volume;
        }
    }
}

}  // namespace
