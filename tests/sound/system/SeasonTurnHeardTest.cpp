// A season's turn ("Play_Season_Turn") from the sample banks of Assets/Sound, as the game loads
// them, heard at the output device: the swell's rumble on the low-frequency channel of a 5.1
// output raised 6 dB as it starts and back from 1 s on, and left out of a stereo output; a turn
// posted while the swell of the turn before still sounds stops that swell, so that the new one is
// heard alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sound/engine/CSxEngine.h"
#include "support/TempTree.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/system/SignalLevels.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace control = platform::audio::control;

namespace {

constexpr size_t kSecond = 48000;
constexpr size_t kFrame = 1024;  // the output's frames, each rendered whole

// The capture's channels, each one float per frame.
std::vector<std::vector<float>> Channels() {
    const std::vector<uint8_t> bytes = control::Captured();
    const uint32_t channels = std::max<uint32_t>(1, control::CapturedFormat().channels);
    const size_t frames = bytes.size() / 2 / channels;
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            int16_t s;
            std::memcpy(&s, &bytes[(i * channels + c) * 2], 2);
            out[c][i] = s / 32768.0f;
        }
    return out;
}

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

size_t CapturedFrames() {
    return control::CapturedBytes() / 2 / std::max<uint32_t>(1, control::CapturedFormat().channels);
}

class SeasonTurn : public ManagerFrames {
protected:
    SD::Manager::Settings SampleSettings() {
        return SD::Manager::Settings{qvtest::SourceDir() + "/Assets/Sound/", "Effects.bnk Game.bnk", "Streamed.sxpk"};
    }
    // Starts the sound system on an output of that layout with the turn posted on the global
    // object at once, and once more `againAfter` seconds on (never when 0); `seconds` of frames.
    // Where each turn's swell starts in the capture.
    std::vector<size_t> Turn(uint32_t layout, double againAfter, double seconds) {
        control::SetSpeakerConfig(layout);
        SD::Manager manager(SampleSettings());
        manager.Init();
        EXPECT_TRUE(manager.Started());
        EXPECT_EQ(manager.Failures(), std::vector<std::string>{});
        SX::SxEngine().AudioMgr().StopThread();
        control::StartCapture();
        RunFrames(manager, 5);
        std::vector<size_t> posted = {CapturedFrames()};
        EXPECT_NE(manager.PostEvent("Play_Season_Turn", 0), 0u);
        const int frames = static_cast<int>(seconds / 0.0214);
        for (int i = 0; i < frames; ++i) {
            RunFrames(manager, 1);
            if (againAfter > 0.0 && posted.size() == 1 && CapturedFrames() >= posted[0] + againAfter * kSecond) {
                posted.push_back(CapturedFrames());
                EXPECT_NE(manager.PostEvent("Play_Season_Turn", 0), 0u);
            }
        }
        captured = Channels();
        control::StopCapture();
        // What still plays, and the turn's actions still waiting, let the banks go only as the
        // frames run on: stopped here, where the frames run.
        SX::SoundEngine::StopAll();
        RunFrames(manager, 10);
        RestartAudioThread();
        manager.Term();
        // The swell starts the same number of frames after each post, at a frame's start: found
        // for the first, where nothing sounded before (its first samples round to 0).
        size_t start = posted[0];
        while (start < captured[0].size() && captured[0][start] == 0.0f) ++start;
        start -= start % kFrame;
        for (size_t& at : posted) at += start - posted[0];
        return posted;
    }
    std::vector<std::vector<float>> captured;
};

// The rumble's level on the low-frequency channel against the swell's in front (the two swell
// alike over the swell, so their ratio shows the action's change alone): 6 dB higher from the
// start than once the reset has faded it back, 1.3 s on. A stereo output has no such channel and
// the rumble is not folded into its front: the front's level follows the swell alone.
TEST_F(SeasonTurn, TheSwellsRumbleIsRaisedOnTheLowFrequencyChannelAndLeftOutOfStereo) {
    const auto window = [](const std::vector<float>& x, size_t at, double from, double to) {
        return Rms(x, at + static_cast<size_t>(from * kSecond), at + static_cast<size_t>(to * kSecond));
    };
    const size_t at = Turn(platform::audio::kSpeaker5Point1, 0.0, 2.5)[0];
    ASSERT_EQ(captured.size(), 6u);
    const std::vector<float>&left = captured[0], &lfe = captured[3];
    const double raised = window(lfe, at, 0.2, 0.9) / window(left, at, 0.2, 0.9);
    const double back = window(lfe, at, 1.4, 1.9) / window(left, at, 1.4, 1.9);
    EXPECT_GT(window(lfe, at, 0.2, 0.9), 0.01) << "the rumble is heard";
    EXPECT_NEAR(Db(raised / back), 6.0, 1.0) << raised << " raised, " << back << " back";
    RecordProperty("lfe_raised_db", ::testing::PrintToString(Db(raised / back)));
    const double fivePointOneFront = window(left, at, 0.2, 0.9);

    const size_t stereoAt = Turn(platform::audio::kSpeakerStereo, 0.0, 2.5)[0];
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_NEAR(Db(window(captured[0], stereoAt, 0.2, 0.9) / fivePointOneFront), 0.0, 0.5)
        << "the stereo front is the 5.1 front: the rumble is left out";
}

// Posted again 1 s on, the turn stops the swell still sounding over 300 ms: from then the front
// is the new swell alone, sample for sample what the first swell was at the same point of its
// course; the two swells together would differ from it by nearly the swell's own level.
TEST_F(SeasonTurn, ATurnStopsTheSwellOfTheTurnBefore) {
    const std::vector<size_t> at = Turn(platform::audio::kSpeakerStereo, 1.0, 2.5);
    ASSERT_EQ(at.size(), 2u);
    const std::vector<float>& left = captured[0];
    const size_t from = static_cast<size_t>(0.4 * kSecond), to = static_cast<size_t>(0.9 * kSecond);
    ASSERT_LE(at[1] + to, left.size());
    double difference = 0.0;
    for (size_t i = from; i < to; ++i) difference += std::pow(double(left[at[1] + i]) - left[at[0] + i], 2.0);
    difference = std::sqrt(difference / double(to - from));
    const double swell = Rms(left, at[0] + from, at[0] + to);
    EXPECT_GT(swell, 0.01) << "the swell is heard";
    EXPECT_LT(Db(difference / swell), -30.0) << "the first swell still sounds beside the second";
    RecordProperty("second_swell_difference_db", ::testing::PrintToString(Db(difference / swell)));
}

}  // namespace
