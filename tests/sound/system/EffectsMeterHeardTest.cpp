// The effects of the sample banks of Assets/Sound, as the game loads them, heard at the output
// device beside an ambience (the water): they pass through the peak limiter and the meter of the
// bus they mix into, and the level the meter writes ("Effects_Level") turns the ambience down
// while they are loud. In a sound zone their reverb mixes there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/Random.h"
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
constexpr SX::SxUniqueID kFlightSpeed = 0x26341EDE;
constexpr float kCruisingSpeed = 30.0f;

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

class EffectsMeter : public ManagerFrames {
protected:
    // What one play gave: the left channel, and the meter's level after each frame.
    struct Played {
        std::vector<float> left;
        std::vector<float> level;
    };
    // What is played on the global object besides the effect.
    struct Around {
        bool water = false;   // the water, from the first frame
        bool flight = false;  // the flight's wind and engine at cruising speed, from the first frame
        bool inZone = false;  // the object in a sound zone, sending to its reverb as the game does
        int frames = kFrames;
    };
    // The effect posted on the global object before frame kEffectAt (unless none), beside what
    // `around` adds.
    Played Play(bool water, const char* effect) { return Play(effect, Around{water}); }
    Played Play(const char* effect, const Around& around) {
        SD::Manager manager(
            SD::Manager::Settings{qvtest::SourceDir() + "/Assets/Sound/", "Effects.bnk Game.bnk", "Streamed.sxpk"});
        manager.Init();
        EXPECT_TRUE(manager.Started());
        EXPECT_EQ(manager.Failures(), std::vector<std::string>{});
        SX::SxEngine().AudioMgr().StopThread();
        // The flight's synthesised noise drawn alike in every play: frames run on this thread.
        platform::crt_srand(1);
        control::StartCapture();
        if (around.inZone) {
            const SX::SxEnvironmentValue send{SX::SoundEngine::GetIDFromString("Zone_Reverb"), 1.0f};
            SX::SoundEngine::SetGameObjectEnvironmentsValues(SD::kDefaultSoundObject, &send, 1);
        }
        if (around.water) {
            EXPECT_NE(manager.PostEvent("Play_Water", 0), 0u);
        }
        if (around.flight) {
            SX::SoundEngine::SetRTPCValue(kFlightSpeed, kCruisingSpeed);
            EXPECT_NE(manager.PostEvent("Play_Player_Wind", 0), 0u);
            EXPECT_NE(manager.PostEvent("Play_Vehicle_Engine", 0), 0u);
        }
        Played played;
        const SX::SxUniqueID meter = SX::SoundEngine::GetIDFromString("Effects_Level");
        for (int frame = 0; frame < around.frames; ++frame) {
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

// The meter's level from which the ambience bus turns the ambience down, 6 dB down at -6 dB.
constexpr float kAmbienceMakesRoom = -26.0f;
double AmbienceDb(float level) {
    return std::clamp((double(level) - kAmbienceMakesRoom) * -6.0 / (-6.0 - kAmbienceMakesRoom), -6.0, 0.0);
}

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

// The reverb of a sound zone sits under the dry sound it is fed, and the flight heard in a zone
// leaves the ambience alone. Each played in the open and in the zone, the global object sending
// to the zone's reverb as the game sends it, nothing else differing: the difference of the two is
// the zone's return, sample for sample, against the dry sound played in the open, over the
// stretch measured (frames). The return is heard: with the reverb's wet level as the banks set it,
// it lies 5 to 6 dB under its dry sound, and less than 10 dB under is asked. The meter reads the
// flight's loops in the zone under the level from which the ambience makes room, and the hatch
// (-18 dB in the open) little louder for its return.
TEST_F(EffectsMeter, AZonesReverbSitsUnderItsDrySound) {
    struct Case {
        const char* what;
        const char* effect;
        bool flight;
        int from, to, frames;  // the stretch measured and the frames played
        float meterUnder;      // the meter's highest reading in the zone, dB
    } cases[] = {
        {"the flight's loops at cruising speed", nullptr, true, 60, 160, 160, kAmbienceMakesRoom},
        {"the hatch, its first second", "Play_Hatch", false, kEffectAt, kEffectAt + 47, kFrames, -16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played open = Play(c.effect, Around{false, c.flight, false, c.frames});
        const Played zone = Play(c.effect, Around{false, c.flight, true, c.frames});
        ASSERT_EQ(zone.left.size(), open.left.size());
        const size_t from = c.from * kFrame, to = c.to * kFrame;
        std::vector<float> reverb(zone.left.size());
        for (size_t i = 0; i < reverb.size(); ++i) reverb[i] = zone.left[i] - open.left[i];
        const double dry = Rms(open.left, from, to);
        ASSERT_GT(dry, 1e-4) << "the dry sound is heard";
        const double returned = Db(Rms(reverb, from, to) / dry);
        const double zoneOverOpen = Db(Rms(zone.left, from, to) / dry);
        EXPECT_LT(returned, 0.0) << "the return under its dry sound";
        EXPECT_GT(returned, -10.0) << "the return heard in the zone";
        EXPECT_LE(zoneOverOpen, 3.0) << "the zone's output over the open's";
        const float loudest = *std::max_element(zone.level.begin(), zone.level.end());
        EXPECT_LT(loudest, c.meterUnder);
        RecordProperty(std::string(c.what) + ": return_db", ::testing::PrintToString(returned));
        RecordProperty(std::string(c.what) + ": zone_over_open_db", ::testing::PrintToString(zoneOverOpen));
        RecordProperty(std::string(c.what) + ": meter_db", ::testing::PrintToString(loudest));
        RecordProperty(std::string(c.what) + ": open_meter_db",
                       ::testing::PrintToString(*std::max_element(open.level.begin(), open.level.end())));
    }
}

}  // namespace
