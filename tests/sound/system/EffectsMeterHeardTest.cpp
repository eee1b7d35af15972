// The effects of the sample banks of Assets/Sound, as the game loads them, heard at the output
// device beside an ambience (the water): they pass through the peak limiter and the meter of the
// bus they mix into, and the level the meter writes ("Effects_Level") turns the ambience down
// while they are loud.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/base/SxIDFromString.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "support/TempTree.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/system/SignalLevels.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace control = platform::audio::control;

namespace {

constexpr size_t kFrame = 1024;  // the output's frames, each rendered whole
constexpr int kEffectAt = 20;    // the frame the effect is posted before
constexpr int kFrames = 80;

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

class EffectsMeter : public ManagerFrames {
protected:
    // What one play gave: the left channel, and the meter's level after each frame.
    struct Played {
        std::vector<float> left;
        std::vector<float> level;
    };
    // The water on the global object from the first frame (unless left out) and the effect
    // posted there before frame kEffectAt (unless none), over kFrames frames.
    Played Play(bool water, const char* effect) {
        SD::Manager manager(
            SD::Manager::Settings{qvtest::SourceDir() + "/Assets/Sound/", "Effects.bnk Game.bnk", "Streamed.sxpk"});
        manager.Init();
        EXPECT_TRUE(manager.Started());
        EXPECT_EQ(manager.Failures(), std::vector<std::string>{});
        SX::SxEngine().AudioMgr().StopThread();
        control::StartCapture();
        if (water) {
            EXPECT_NE(manager.PostEvent("Play_Water", 0), 0u);
        }
        Played played;
        const SX::SxUniqueID meter = SX::SoundEngine::GetIDFromString("Effects_Level");
        for (int frame = 0; frame < kFrames; ++frame) {
            if (frame == kEffectAt && effect) {
                EXPECT_NE(manager.PostEvent(effect, 0), 0u);
            }
            RunFrames(manager, 1);
            played.level.push_back(SX::SxEngine().RTPCMgr().GetRTPCValue(meter, nullptr));
        }
        played.left = TakeCapture().left;
        control::StopCapture();
        SX::SoundEngine::StopAll();
        RunFrames(manager, 10);
        RestartAudioThread();
        manager.Term();
        return played;
    }
};

// The ambience bus's volume on the meter's level: 0 dB up to -30 dB, 6 dB down at -6 dB.
double AmbienceDb(float level) { return std::clamp((double(level) + 30.0) * -0.25, -6.0, 0.0); }

// Each effect, played with the water and alone: the difference of the two is the water as heard
// beside the effect, sample for sample (nothing else differs between them), against the water
// played alone. While the effect sounds the meter reads its level, and in the frame after the
// loudest reading the water is down by what the ambience bus's curve gives over that frame (its
// volume ramps from one reading to the next).
TEST_F(EffectsMeter, TheEffectsLevelTurnsTheAmbienceDownWhileTheyAreLoud) {
    struct Case {
        const char* effect;
        float loudest;  // the meter's highest reading, dB
    } cases[] = {
        {"Play_Ice_Melt", -24.3f},
        {"Play_Chime", -20.2f},
        {"Play_Hatch", -18.0f},
    };
    const Played waterAlone = Play(true, nullptr);
    EXPECT_EQ(*std::max_element(waterAlone.level.begin(), waterAlone.level.end()), -48.0f)
        << "the meter rests at its floor while no effect sounds";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const Played both = Play(true, c.effect);
        const Played alone = Play(false, c.effect);
        ASSERT_EQ(both.left.size(), waterAlone.left.size());
        ASSERT_EQ(alone.left.size(), waterAlone.left.size());
        const auto loudest = std::max_element(both.level.begin(), both.level.end() - 1);
        EXPECT_NEAR(*loudest, c.loudest, 1.5f);
        const size_t next = static_cast<size_t>(loudest - both.level.begin()) + 1;
        std::vector<float> water(both.left.size());
        for (size_t i = 0; i < water.size(); ++i) water[i] = both.left[i] - alone.left[i];
        const size_t from = next * kFrame, to = from + kFrame;
        const double down = Db(Rms(water, from, to) / Rms(waterAlone.left, from, to));
        EXPECT_NEAR(down, (AmbienceDb(*loudest) + AmbienceDb(both.level[next])) / 2.0, 0.2);
        RecordProperty(std::string(c.effect) + "_ambience_db", ::testing::PrintToString(down));
    }
}

}  // namespace
