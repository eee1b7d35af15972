// The game's sound heard from outside: the whole game runs headless in this process, driven
// through the menu into the world as a player would, while the output device captures what the
// sound engine mixes. Time is the test's: the frame limiter holds each frame to two buffers of
// the output device on a clock that moves only when the game's thread reads it, and the end of
// each frame plays and renders what the frame's time gives, the audio thread held still
// meanwhile, so the capture keeps step with the game's frames whatever other threads do.
// The capture is then measured as a listener would hear it: the music's notes moving in the menu
// and in flight with its band reaching 10 kHz, each season's music in a key of its own, the
// narration ducking the music, each season's calls now and then from near and far, no
// steady tone outside the music, the flight wind and whoosh rising with speed and the wind
// rising as the season turns, a positioned sound louder near and on its side, the music turning
// with the season, the thunder rumbling the pad,
// a story step's stinger on the music's beat, the reverb of a zone, the wind chimes of a gust
// ringing one after the other into the season's own, and nothing clipped; and the flight's mix:
// not mono, the limiter on its peaks only, the music over the wind, its loudness and true peak,
// a gathering heard on its side of the view; and what the content takes from the engine: the
// flock moving along its path, the vehicle's engine, a season's turn ducking the ambience and
// the loop of what the vehicle flies over changing with the ground, snow in winter; and what the
// game asks beyond its plays: the main menu's small speaker bypassed in the world, a line the
// pause cut into spoken again, the ending's strings leaving the seasons' levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/GameStartup.h"
#include "core/Season.h"
#include "engine/ComponentID.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Level.h"
#include "engine/PlayState.h"
#include "engine/Transform.h"
#include "game/GameRegistration.h"
#include "game/cameras/WorldCameras.h"
#include "game/components/IslandLogic.h"
#include "game/components/SimpleTombstoneLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/player/PlayerLogic.h"
#include "game/world/AudioLogic.h"
#include "game/world/StoryStage.h"
#include "physics/Body.h"
#include "physics/PhysicsSystem.h"
#include "platform/os/Clock.h"
#include "platform/os/Random.h"
#include "platform/pad/Pad.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "runtime/Registration.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/hierarchy/CSxSound.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/plugins/motion/SxRumbleController.h"
#include "sound/stream/SxStreamMgr.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/Phantom.h"
#include "sound/system/SoundSystemRegistration.h"
#include "support/TempTree.h"
#include "tests/app/CapturedSound.h"
#include "tests/app/GameDriving.h"
#include "tests/app/GameScript.h"
#include "tests/app/ListeningMeasures.h"
#include "tests/app/MixMeasures.h"
#include "tests/app/SoundFramesOnTheGameThread.h"
#include "tests/game/AudioLogicProbe.h"
#include "tests/game/PlayerLogicProbe.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxBankProbe.h"

namespace {

using qvtest::SetConfig;

namespace control = platform::audio::control;
using qvtest::CapturedSound;
using qvtest::Db;

// The music's notes lie from C3 to F6 (MIDI 48 to 89); the birds' calls are all above them.
constexpr int kLowestNote = 48, kHighestNote = 89;
// Its tunes lie above the narration's voice and its harmonics (F#5 to F6), its harmony below
// (G2 to B4).
constexpr double kTuneBand[] = {740.0, 1400.0};
constexpr double kHarmonyBand[] = {90.0, 500.0};
// The wind synth rings at 700 Hz at the vehicle's cruising speed (flight speed 30, a wind of
// 48 m/s) and its pitch goes with the wind's speed, which is 4 m/s at rest, between them
// evenly in cents.
double FlightWindHz(double flightSpeed) {
    return 700.0 * std::exp2((std::min(flightSpeed, 30.0) / 30.0 - 1.0) * std::log2(48.0 / 4.0));
}
constexpr double kWaterHz = 2500.0;
// The whoosh rings at 2 kHz at cruising speed (flight speed 30, 16 m/s); its pitch goes with its
// speed, which is 4 m/s at rest, between them evenly in cents.
double FlightWhooshHz(double flightSpeed) {
    return 2000.0 * std::exp2((std::min(flightSpeed, 30.0) / 30.0 - 1.0) * std::log2(16.0 / 4.0));
}
// Two of the thunder's modes (its lowest, at 41.2 Hz, is rung too weakly to stand out).
constexpr double kThunderModesHz[] = {55.0, 73.4};
constexpr double kFirstLineHz = 180.0;
// Two seasons' music is told apart by the balance of its pitch classes: no pair is this alike.
constexpr double kUnlikeSeasons = 0.85;
// In every ten seconds of music its notes change at least this often (looked at four times a
// second): a tune moving over its harmony, not a held chord.
constexpr int kNoteChangesIn10s = 12;
// The music's band reaches this high: every third-octave band up to it within this range of
// the strongest.
constexpr double kMusicBandReachHz = 10000.0;
constexpr double kMusicBandRangeDb = 40.0;
// The narration bus ducks the music by 12 dB.
constexpr double kNarrationDuckDb = -12.0;
constexpr double kBufferSeconds = qvtest::kSoundBufferSeconds;
// A call is heard over a floor this far under the loudest call (30 dB).
constexpr double kCallFloor = 31.6;
// The story step's stinger (C#6 and G#6) and the music's beat at 120 beats a minute.
constexpr double kStingerHz[] = {1108.73, 1661.22};
constexpr double kBeatSeconds = 0.5;
constexpr double kBarSeconds = 4 * kBeatSeconds;
// The lily pad's note (0.5 s), whose ring the zone's reverb carries on.
constexpr double kLilyPadHz = 698.46;
constexpr double kLilyPadSeconds = 0.5;

// Steps run one after the other at the end of frames; a step answers true when it is done. The
// captured length at the end of a step is kept under the step's name.
struct Script : qvtest::GameScript {
    Script() { limit = 2000; }
    std::map<std::string, size_t> at;                   // step name: the captured frame count when it was done
                                                        // ("<name>, key down": when it first put a
                                                        // key down)
    std::vector<std::pair<size_t, float>> flightSpeed;  // captured frame count, the game's flight speed

    // The flight speed the game sends its sound, as it computes it from the vehicle.
    static float FlightSpeed() {
        SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
        auto* logic = player ? static_cast<QV::PlayerLogic*>(player->GetComponent(SD::CID_Player)) : nullptr;
        auto* body = player ? static_cast<Gedankenexperiment::Body*>(player->GetComponent(SD::CID_Body)) : nullptr;
        if (!logic || !body || logic->GetForwardSpeed() == 0.0f) return 0.0f;
        return body->GetVelocity().Length() / logic->GetForwardSpeed() * 150.0f;
    }
    // Its mean over captured frames [from, to).
    double MeanFlightSpeed(size_t from, size_t to) const {
        double sum = 0.0;
        int count = 0;
        for (const auto& [frame, speed] : flightSpeed)
            if (frame >= from && frame < to) sum += speed, ++count;
        return count ? sum / count : -1.0;
    }

    // The frames' sound, rendered here once the sound system runs.
    qvtest::SoundFramesOnTheGameThread sound;

    void Frame() {
        // The audio thread started with the sound system; from then on the frames render here.
        if (!Finished() && stuck.empty()) sound.Hold();
        if (sound.Held()) sound.RenderTheFrame();
        held.Reach();
        if (Finished() || !stuck.empty()) return;
        flightSpeed.emplace_back(CapturedSound::FrameAt(control::CapturedBytes()), FlightSpeed());
        const size_t before = next;
        const std::set<uint32_t> down = keys;
        Advance();
        const size_t captured = CapturedSound::FrameAt(control::CapturedBytes());
        if (!std::includes(down.begin(), down.end(), keys.begin(), keys.end()))
            at.emplace(steps[before].what + ", key down", captured);
        if (next != before) at[steps[before].what] = captured;
        if (!stuck.empty()) {
            SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
            stuck += " (phase " + std::to_string(states->GetPhase()) + " of " +
                     (states->GetCurrentLevel() ? states->GetCurrentLevel()->GetName() : "none") + ")";
        }
        if (Finished() || !stuck.empty()) {
            // The banks unload through the audio thread as the game ends.
            sound.Release();
            SD::GameStateManager_::GetInstance()->Quit();
        }
    }
};

// A looping positioned sound on an object of its own, set beside the vehicle.
struct Emitter {
    SD::GameObject* object = nullptr;

    // Plays the event from where the object is put first (the origin by default).
    bool Start(const char* event = "Play_Water", const SD::Vec3& at = SD::Vec3()) {
        object = SD::Factory_::GetInstance()->CreateObject("World/Chime", nullptr);
        auto* phantom = object ? static_cast<SD::Phantom*>(object->GetComponent(SD::CID_Phantom)) : nullptr;
        if (!phantom) return false;
        object->GetTransform().SetPos(at);
        phantom->SetEventName(event);
        phantom->SetBegin(true);
        object->Initialize(false);
        return true;
    }
    // Places it at a distance along the vehicle's right (negative: its left).
    bool PlaceRight(float distance) {
        SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
        if (!player || !object) return false;
        SD::Transform& at = player->GetTransform();
        object->GetTransform().SetPos(at.GetPos() + at.GetRight() * distance);
        return true;
    }
};

// Steps the scripts share beside those of every player's script.
std::function<bool()> Hold(Script& script, std::set<uint32_t> down) {
    return [&script, down] {
        script.keys = down;
        return true;
    };
}
// The pad's right trigger (0 to 255), the analog throttle.
std::function<bool()> PadThrottle(uint8_t trigger) {
    return [trigger] {
        platform::PadInput input;
        input.rightTrigger = trigger;
        platform::SetPadInput(0, input);
        return true;
    };
}

// Runs the whole game on a copy of the sample data, from the menu on, through the script's
// steps, with a pad connected; the capture of all it played.
CapturedSound RunWholeGame(Script& script, SD::RunSummary& summary) {
    qvtest::ListeningGame game;
    SetConfig(game.tree, "Dev", "DevKeys", "true");
    QV::SupplyWholeGame(SD::StartupRegistrations());

    SD::RunOptions options;
    options.maxFrames = 3000;
    options.afterFrame = [&script](unsigned long) { script.Frame(); };
    summary = SD::RunProgram(options);
    CapturedSound sound = CapturedSound::Take();
    control::Reset();
    return sound;
}

// The script went through to its end and the run ended cleanly.
::testing::AssertionResult RanCleanly(const Script& script, const SD::RunSummary& summary) {
    if (!script.stuck.empty()) return ::testing::AssertionFailure() << "stuck at " << script.stuck;
    if (!summary.clean) return ::testing::AssertionFailure() << summary.error;
    return ::testing::AssertionSuccess();
}

// Stops sounds that would cover what is listened for from outside, through the sound engine.
bool Stop(std::initializer_list<const char*> events) {
    for (const char* event : events)
        SX::SoundEngine::ExecuteActionOnEvent(SX::SoundEngine::GetIDFromString(event), SX::SxActionOnEvent_Stop);
    return true;
}
// The music's tunes: the seasons' music and the strings beside it.
bool StopTheMusic() { return Stop({"Play_Spring", "Play_Epic_Strings"}); }
// The music, the menu's birds and the gatherings' glints, whose notes come at random times across
// the whoosh's and the water's band.
bool StopTheMusicAndTheBirds() {
    return StopTheMusic() && Stop({"Play_Spring_Ambient", "Play_Gathering", "Play_Flock"});
}
// The vehicle's engine and the loop of the ground under it, whose noise lies across the wind's,
// the whoosh's and the bells' bands.
bool StopTheVehicle() { return Stop({"Play_Vehicle_Engine", "Play_Surface"}); }

// One flight with the sound captured: the vehicle at rest, at half throttle on the pad, at full
// throttle on the keys and slowing down; a looping water sound beside it on the right, on the
// left and far away; then a clap of thunder.
struct Flight {
    Script script;
    SD::RunSummary summary;
    CapturedSound sound;
    size_t padBefore = 0;  // the pad's motor changes before the thunder
    std::vector<platform::PadVibration> pad;
};

void FlyAndListen(Flight& flight) {
    Script& script = flight.script;
    Emitter emitter;
    platform::ResetPads();
    platform::ConnectPad(0);
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"music stopped", [] { return StopTheMusicAndTheBirds() && StopTheVehicle(); }},
        {"vehicle still", Script::Wait(60)},
        // The first gathering lies straight ahead of the start: the nose turned aside first, so
        // that the flight passes no gathering and the season turns only where the script turns it.
        {"turning aside", Hold(script, {SD::key_D})},
        {"turned aside", Script::WaitGameSeconds(2.0)},
        {"turn let go", Hold(script, {})},
        // Each throttle is held for less than the 5 s after which the vehicle's speed ramps up
        // (its forward speed growing from 60 to over 1000), let go for a frame between: the
        // flight speed it sends the sound stays steady where it is listened to.
        {"half throttle", PadThrottle(128)},
        {"flying slower", Script::WaitGameSeconds(4.0)},
        {"throttle let go", PadThrottle(0)},
        {"throttle held", Hold(script, {SD::key_SPACE})},
        {"flying", Script::WaitGameSeconds(4.0)},
        {"throttle released", Hold(script, {})},
        {"slowed down", Script::WaitGameSeconds(5.0)},
        // Full throttle again, the season turning on the way.
        {"throttle held again", Hold(script, {SD::key_SPACE})},
        {"cruising", Script::WaitGameSeconds(2.5)},
        {"season turned",
         [] {
             SD::WorldSeason::Get().StepSoundSeason();
             return true;
         }},
        {"turn heard", Script::WaitGameSeconds(1.5)},
        {"throttle released again", Hold(script, {})},
        {"slowed down again", Script::WaitGameSeconds(5.0)},
        {"emitter started", [&emitter] { return emitter.Start() && emitter.PlaceRight(30.0f); }},
        {"emitter on the right", [&emitter] { return emitter.PlaceRight(30.0f); }},
        {"heard on the right", Script::Wait(40)},
        {"emitter on the left", [&emitter] { return emitter.PlaceRight(-30.0f); }},
        {"heard on the left", Script::Wait(40)},
        {"emitter far away", [&emitter] { return emitter.PlaceRight(2000.0f); }},
        {"heard far away", Script::Wait(40)},
        {"thunder",
         [&flight] {
             flight.padBefore = platform::RecordedVibrations(0).size();
             QV::AudioLogic_::PostEvent("Play_Thunder", nullptr);
             return true;
         }},
        {"thunder over", Script::Wait(60)},
    };
    flight.sound = RunWholeGame(script, flight.summary);
    flight.pad = platform::RecordedVibrations(0);
    platform::ResetPads();
}

// The flight is flown once for the suite (CTest runs it in one process); each check listens to
// its capture.
class GameSoundInFlight : public qvtest::OnePlaySuite<Flight, FlyAndListen> {
protected:
    void SetUp() override { ASSERT_TRUE(RanCleanly(Played().script, Played().summary)); }

    const Flight& flight = Played();
    const CapturedSound& sound = flight.sound;
    const size_t second = sound.rate;

    // The captured frame count when the step was done.
    size_t From(const char* step) const { return flight.script.at.at(step); }
    // The level at a pitch over captured frames [begin, end) above its level with the vehicle
    // standing in the world.
    double AboveStill(double hz, size_t begin, size_t end) const {
        return sound.Level(hz, begin, end) - sound.Level(hz, From("world") + second, From("vehicle still"));
    }
    // Full throttle held, its first second left out while the vehicle speeds up.
    size_t FlightBegin() const { return From("throttle held") + second; }
    size_t FlightEnd() const { return From("flying"); }
    double FlightSpeed() const { return flight.script.MeanFlightSpeed(FlightBegin(), FlightEnd()); }
};

// The wind synth follows the vehicle's speed: silent while it stands; in flight loudest at the
// pitch of the flight speed the game computes (the flowers' chimes above 1 kHz left out); quiet
// again once the vehicle has stopped.
TEST_F(GameSoundInFlight, TheWindIsQuietAtRestAndLoudestAtTheFlightSpeedsPitchInFlight) {
    std::pair<double, double> loudest{0.0, 0.0};  // Hz, level
    for (double hz = 100.0; hz <= 1000.0; hz *= 1.01)
        if (const double level = AboveStill(hz, FlightBegin(), FlightEnd()); level > loudest.second)
            loudest = {hz, level};
    const double speed = FlightSpeed();
    EXPECT_GT(speed, 10.0) << "the vehicle flies";
    EXPECT_NEAR(12.0 * std::log2(loudest.first / FlightWindHz(speed)), 0.0, 3.0)
        << "flight speed " << speed << ": the wind loudest at " << loudest.first << " Hz";
    const double still = sound.Level(loudest.first, From("world") + second, From("vehicle still"));
    const double stopped = sound.Level(loudest.first, From("slowed down") - second, From("slowed down"));
    EXPECT_GT(Db(loudest.second / still), 20.0) << "still " << still << ", in flight " << loudest.second;
    EXPECT_GT(Db(loudest.second / stopped), 20.0) << "stopped " << stopped << ", in flight " << loudest.second;
}

// The whoosh follows the speed as well: loudest above the wind at the pitch of the flight speed,
// at half throttle and at full; brighter and louder the faster the vehicle flies, and next to
// silent at rest. Its ring is a broad band, so the spectrum is averaged over a third of an
// octave, where the single lines of a chime met in flight count little; it is looked for from
// 800 Hz, and more than an octave above the wind, up to 4 kHz.
TEST_F(GameSoundInFlight, TheWhooshRisesInPitchAndLoudnessWithTheFlightSpeed) {
    const auto whoosh = [&](size_t begin, size_t end, double flightSpeed) {
        const double lowest = std::max(800.0, 2.0 * FlightWindHz(flightSpeed));
        // Levels a 48th of an octave apart, a sixth of an octave beyond each end.
        constexpr int kSide = 8;
        const auto hz = [lowest](int i) { return lowest * std::exp2((i - kSide) / 48.0); };
        const int points = static_cast<int>(48.0 * std::log2(4000.0 / lowest)) + 2 * kSide + 1;
        std::vector<double> levels;
        for (int i = 0; i < points; ++i) levels.push_back(AboveStill(hz(i), begin, end));
        std::pair<double, double> peak{0.0, 0.0};  // Hz, level
        for (int i = kSide; i + kSide < points; ++i) {
            double band = 0.0;
            for (int k = i - kSide; k <= i + kSide; ++k) band += levels[k] / (2 * kSide + 1);
            if (band > peak.second) peak = {hz(i), band};
        }
        return peak;
    };
    const double speed = FlightSpeed();
    const size_t slowBegin = From("half throttle") + second, slowEnd = From("flying slower");
    const double slowSpeed = flight.script.MeanFlightSpeed(slowBegin, slowEnd);
    const auto slowWhoosh = whoosh(slowBegin, slowEnd, slowSpeed),
               fastWhoosh = whoosh(FlightBegin(), FlightEnd(), speed);
    EXPECT_GT(slowSpeed, 5.0) << "half throttle flies";
    EXPECT_LT(slowSpeed, speed * 0.75) << "and slower";
    EXPECT_NEAR(12.0 * std::log2(slowWhoosh.first / FlightWhooshHz(slowSpeed)), 0.0, 3.0)
        << "flight speed " << slowSpeed << ": the whoosh loudest at " << slowWhoosh.first << " Hz";
    EXPECT_NEAR(12.0 * std::log2(fastWhoosh.first / FlightWhooshHz(speed)), 0.0, 3.0)
        << "flight speed " << speed << ": the whoosh loudest at " << fastWhoosh.first << " Hz";
    EXPECT_GT(Db(fastWhoosh.second / slowWhoosh.second), 6.0)
        << "half throttle " << slowWhoosh.second << ", full " << fastWhoosh.second;
    EXPECT_GT(Db(fastWhoosh.second / sound.Level(fastWhoosh.first, From("world") + second, From("vehicle still"))),
              20.0);
}

TEST_F(GameSoundInFlight, APositionedSoundIsHeardOnItsSideOfTheVehicleAndLouderNearThanFar) {
    const auto water = [&](const std::vector<float>& channel, const char* placed, const char* heard) {
        return sound.Level(channel, kWaterHz, From(placed) + second / 2, From(heard));
    };
    const double rightL = water(sound.left, "emitter on the right", "heard on the right");
    const double rightR = water(sound.right, "emitter on the right", "heard on the right");
    const double leftL = water(sound.left, "emitter on the left", "heard on the left");
    const double leftR = water(sound.right, "emitter on the left", "heard on the left");
    EXPECT_GT(Db(rightR / rightL), 3.0) << "on the right: left " << rightL << ", right " << rightR;
    EXPECT_GT(Db(leftL / leftR), 3.0) << "on the left: left " << leftL << ", right " << leftR;
    const double near = rightL + rightR;
    const double far = water(sound.left, "emitter far away", "heard far away") +
                       water(sound.right, "emitter far away", "heard far away");
    EXPECT_GT(Db(near / far), 12.0) << "near " << near << ", far " << far;
}

// The thunder is its noise ringing the modal synth's modes: loud at each mode and markedly
// quieter between and around them, where plain noise would be as loud.
TEST_F(GameSoundInFlight, TheThunderRingsItsModesAboveTheNoiseAroundThem) {
    const auto thunder = [&](double hz) { return sound.Level(hz, From("thunder"), From("thunder") + second * 3 / 2); };
    EXPECT_GT(
        Db(thunder(kThunderModesHz[0]) / sound.Level(kThunderModesHz[0], From("thunder") - second, From("thunder"))),
        30.0)
        << "the thunder is heard";
    for (const double around : {48.0, 64.0, 80.0})
        for (const double mode : kThunderModesHz)
            EXPECT_GT(Db(thunder(mode) / thunder(around)), 6.0) << mode << " Hz against " << around << " Hz";
}

// The thunder rumbles the pad through the motion bus: both motors at its levels, the coarse one
// harder, and at rest again after; nothing moved them before.
TEST_F(GameSoundInFlight, TheThunderRumblesThePadThroughTheMotionBusAndLeavesItAtRest) {
    const std::vector<platform::PadVibration>& pad = flight.pad;
    const auto moving = [](const platform::PadVibration& v) { return !(v == platform::PadVibration{}); };
    ASSERT_LE(flight.padBefore, pad.size());
    EXPECT_EQ(std::count_if(pad.begin(), pad.begin() + flight.padBefore, moving), 0);
    const auto rumble = std::find_if(pad.begin() + flight.padBefore, pad.end(), moving);
    ASSERT_NE(rumble, pad.end()) << "the thunder moves the pad";
    EXPECT_NEAR(rumble->leftMotor, SX::SxRumbleControllerPad::LeftSpeed(0.9f), 40);
    EXPECT_NEAR(rumble->rightMotor, SX::SxRumbleControllerPad::RightSpeed(0.5f), 40);
    EXPECT_FALSE(moving(pad.back())) << "at rest after the thunder";
}

// A season's turn lifts the flight's wind (the game parameter Season_Turn brings it 6 dB up over
// 300 ms and lets it down from 1.5 s on): round its pitch it is louder in the second after the
// turn than in the second before. The wind is filtered noise: one frequency's level over a second
// swings by half either way from block to block, so the level is taken across the sixth of an
// octave round the pitch, at some thirty frequencies a block's bin apart.
TEST_F(GameSoundInFlight, TheWindRisesAsTheSeasonTurns) {
    const size_t turn = From("season turned");
    const double hz = FlightWindHz(flight.script.MeanFlightSpeed(From("cruising") - second, turn));
    const auto aroundThePitch = [&](size_t from, size_t to) {
        double sum = 0.0;
        int count = 0;
        for (double f = hz * std::exp2(-1.0 / 12.0); f <= hz * std::exp2(1.0 / 12.0); f += 3.0, ++count)
            sum += sound.Level(f, from, to);
        return sum / count;
    };
    const double before = aroundThePitch(turn - second * 11 / 10, turn);
    const double turning = aroundThePitch(turn + second * 4 / 10, turn + second * 15 / 10);
    RecordProperty("wind_rise_db", ::testing::PrintToString(Db(turning / before)));
    EXPECT_GT(before, 1e-3) << "the wind is heard at " << hz << " Hz";
    EXPECT_GT(Db(turning / before), 3.0) << "before " << before << ", turning " << turning;
}

TEST_F(GameSoundInFlight, NothingInTheFlightReachesFullScale) { EXPECT_LT(sound.Peak(), 0.99f); }

// Where the world's sound zone (the summer glade) is, its box's centre; and the vehicle held
// there or anywhere else, at rest.
SD::Vec3 ZoneCentre() {
    SD::GameObject* glade = SD::Factory_::GetGameObjectByName("SummerGlade");
    if (!glade) return SD::Vec3(0.0f, -1.0e6f, 0.0f);
    const SD::Transform& box = glade->GetTransform();
    return box.GetLocalPos() + SD::Vec3(0.0f, box.GetScale().y * 0.5f, 0.0f);
}
bool PlacePlayer(const SD::Vec3& at) {
    SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
    auto* body = player ? static_cast<Gedankenexperiment::Body*>(player->GetComponent(SD::CID_Body)) : nullptr;
    if (!body) return false;
    body->SetPosition(at);
    body->SetVelocity(SD::Vec3());
    player->GetTransform().SetPos(at);
    return true;
}
// Holds the vehicle at a place for a number of frames.
std::function<bool()> HoldPlayerAt(std::function<SD::Vec3()> at, int frames) {
    auto left = std::make_shared<int>(frames);
    return [at, left] { return PlacePlayer(at()) && --*left <= 0; };
}
// Away from the zone, where the vehicle waits at rest.
SD::Vec3 OutsideTheZone() { return ZoneCentre() + SD::Vec3(-400.0f, 0.0f, 0.0f); }
std::function<bool()> StoryStep(int counter) {
    return [counter] {
        qvtest::SowlarSystemProbe::SetStoryCounter(QV::SowlarSystem_::GetInstance(), counter);
        return true;
    };
}
// From the menu into the world, the vehicle settled at rest outside the zone.
std::vector<qvtest::StepScript::Step> IntoTheWorld(Script& script) {
    return {
        {"menu", Script::In("MainMenu")},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"vehicle's sounds stopped", StopTheVehicle},
        {"settled", HoldPlayerAt(OutsideTheZone, 60)},
    };
}
// Asks the game's narration for the line of each stage in one frame, as the story does; done
// once every line is queued.
std::function<bool()> Narrate(std::initializer_list<int> stages) {
    const std::vector<int> asked(stages);
    return [asked] {
        bool queued = true;
        for (const int stage : asked) queued = QV::AudioLogic_::GetInstance().Narrate(stage) && queued;
        return queued;
    };
}

// The master bus's limiter holds the output at this ceiling.
constexpr double kCeilingDb = -1.5;
// The glints of a gathering of fireflies lie between these (four notes two octaves up from G6,
// each drawn within a semitone and a half, and their octaves).
constexpr double kGlintBand[] = {1400.0, 5200.0};

// The vehicle placed 60 units short of a gathering, `across` units to the side of it (its right
// is positive): at -120 the gathering is to its right.
bool PlaceBeside(const char* gathering, float across) {
    SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
    SD::GameObject* target = SD::Factory_::GetGameObjectByName(gathering);
    if (!player || !target) return false;
    const SD::Transform& at = player->GetTransform();
    return PlacePlayer(target->GetTransform().GetPos() - at.GetDir() * 60.0f + at.GetRight() * across);
}
// Held where the slide past the gathering starts for a number of frames: the view, which the
// sound is heard from, follows the vehicle there from where it waited, and a glint heard on the
// way comes from anywhere.
std::function<bool()> HoldBeside(const char* gathering, int frames) {
    auto left = std::make_shared<int>(frames);
    return [gathering, left] { return PlaceBeside(gathering, -120.0f) && --*left <= 0; };
}
// The vehicle slid sideways past a gathering over a number of frames at rest: the gathering 120
// units to its right first, then ahead, then 120 units to its left (the gathering's swarm spans
// some tens of units: from nearer, its glints come from all around).
std::function<bool()> SlidePast(const char* gathering, int frames) {
    auto frame = std::make_shared<int>(0);
    return [gathering, frames, frame] {
        const float across = -120.0f + 240.0f * static_cast<float>(*frame) / static_cast<float>(frames);
        return PlaceBeside(gathering, across) && ++*frame >= frames;
    };
}

// Waits for a glint to rise: the glints' band in the last two buffers captured well above it in
// the two before them.
std::function<bool()> GlintRising() {
    return [] {
        constexpr size_t kTwoBuffers = 2048;
        const CapturedSound recent = CapturedSound::Recent(2 * kTwoBuffers);
        if (recent.left.size() < 2 * kTwoBuffers) return false;
        const auto band = [&recent](size_t from) {
            const std::vector<double> level =
                qvtest::BandEnvelope(recent, from, from + kTwoBuffers, kTwoBuffers, kGlintBand[0], kGlintBand[1]);
            return level.empty() ? 0.0 : level[0];
        };
        return band(kTwoBuffers) > 1e-3 && band(kTwoBuffers) > 4.0 * band(0);
    };
}
// A step that keeps every gathering but one silent while it runs: collecting a gathering brings
// in the next group's, whose glints would sound among the first one's.
std::function<bool()> OnlyGatheringHeard(const std::string& kept, std::function<bool()> step) {
    return [kept, step] {
        for (int stage = 0; stage <= QV::StageNumber(QV::kFinalStoryStage); ++stage) {
            const std::string name = "Gathering_" + std::to_string(stage);
            SD::GameObject* other = name == kept ? nullptr : SD::Factory_::GetGameObjectByName(name.c_str());
            if (auto* phantom = other ? static_cast<SD::Phantom*>(other->GetComponent(SD::CID_Phantom)) : nullptr)
                phantom->Stop();
        }
        return step();
    };
}
// The vehicle set down in a gathering, which collects it in the frame after: done once the
// gathering's sound has been told to finish.
std::function<bool()> Collect(const char* gathering) {
    return [gathering] {
        SD::GameObject* target = SD::Factory_::GetGameObjectByName(gathering);
        auto* phantom = target ? static_cast<SD::Phantom*>(target->GetComponent(SD::CID_Phantom)) : nullptr;
        if (!phantom || !phantom->IsPlaying()) return phantom != nullptr;
        PlacePlayer(target->GetTransform().GetPos());
        return false;
    };
}

// The mix as a player hears it: level flight at the vehicle's normal speed with everything the
// game plays, then the same flight with the music stopped (what the music is heard over), then
// the vehicle slid past the first gathering, the rest stopped so that its glints stand alone,
// and the gathering collected as a glint rises, the other gatherings kept silent.
struct MixFlight {
    Script script;
    SD::RunSummary summary;
    CapturedSound sound;
};

void FlyTheMix(MixFlight& flight) {
    Script& script = flight.script;
    platform::ResetPads();
    platform::ConnectPad(0);
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"settled", Script::Wait(30)},
        // The first gathering lies straight ahead of the start: the nose turned aside first, so
        // that the flight passes no gathering, which is listened to on its own afterwards.
        {"turning aside", Hold(script, {SD::key_D})},
        {"turned aside", Script::WaitGameSeconds(2.0)},
        {"turn let go", Hold(script, {})},
    };
    // Each throttle is held for less than the 5 s after which the vehicle speeds up, let go for a
    // frame between: it flies at its normal speed.
    const auto fly = [&script](const std::string& name, int stretches) {
        for (int i = 0; i < stretches; ++i) {
            const std::string n = std::to_string(i);
            script.steps.push_back({name + " throttle " + n, Hold(script, {SD::key_SPACE})});
            script.steps.push_back({name + " " + n, Script::WaitGameSeconds(4.0)});
            script.steps.push_back({name + " let go " + n, Hold(script, {})});
        }
    };
    fly("flight", 5);
    script.steps.push_back({"music stopped", StopTheMusic});
    fly("flight without music", 2);
    script.steps.push_back(
        {"ambience stopped", [] {
             return Stop({"Play_Spring_Ambient", "Play_Summer_Ambient", "Play_Fall_Ambient", "Play_Winter_Ambient"});
         }});
    script.steps.push_back({"vehicle at rest", HoldPlayerAt(OutsideTheZone, 40)});
    script.steps.push_back({"beside the gathering", HoldBeside("Gathering_0", 40)});
    script.steps.push_back({"slid past the gathering", SlidePast("Gathering_0", 120)});
    script.steps.push_back({"glint rising", OnlyGatheringHeard("Gathering_0", GlintRising())});
    script.steps.push_back({"gathering collected", OnlyGatheringHeard("Gathering_0", Collect("Gathering_0"))});
    script.steps.push_back({"glints over", OnlyGatheringHeard("Gathering_0", Script::Wait(60))});
    flight.sound = RunWholeGame(script, flight.summary);
    platform::ResetPads();
}

class GameSoundMix : public qvtest::OnePlaySuite<MixFlight, FlyTheMix> {
protected:
    void SetUp() override { ASSERT_TRUE(RanCleanly(Played().script, Played().summary)); }

    const CapturedSound& sound = Played().sound;
    size_t From(const std::string& step) const { return Played().script.at.at(step); }
    // The flight with the music, its first second left out while the vehicle speeds up.
    size_t FlightBegin() const { return From("flight throttle 0") + sound.rate; }
    size_t FlightEnd() const { return From("music stopped"); }
};

// Music, strings and the sounds of the world are placed between the speakers: the flight is
// not mono.
TEST_F(GameSoundMix, TheFlightIsNotMono) {
    const double sideToMid = qvtest::SideToMidDb(sound, FlightBegin(), FlightEnd());
    RecordProperty("side_to_mid_db", ::testing::PrintToString(sideToMid));
    EXPECT_GT(sideToMid, -30.0);
}

// The master limiter catches the peaks and leaves the rest: under 5 % of the 50 ms blocks of
// the flight reach its ceiling.
TEST_F(GameSoundMix, TheLimiterWorksOnThePeaksOnly) {
    const double share = qvtest::ShareOfBlocksAtTheCeiling(sound, FlightBegin(), FlightEnd(), kCeilingDb);
    RecordProperty("limiter_share", ::testing::PrintToString(share));
    EXPECT_LT(share, 0.05);
}

// The music is heard over the flight's wind and whoosh and the rest of the world: what the flight
// plays without the music is at least 6 dB under the music (both as loud as a listener weighs
// them, the music's share being what stopping it took away).
TEST_F(GameSoundMix, TheMusicIsHeardOverTheWind) {
    const double all = qvtest::MeanWeightedPower(sound, FlightBegin(), FlightEnd());
    const size_t without = From("flight without music throttle 0") + sound.rate;
    const double rest = qvtest::MeanWeightedPower(sound, without, From("ambience stopped"));
    ASSERT_GT(all, rest) << "the music adds to the flight";
    RecordProperty("music_over_the_rest_db", ::testing::PrintToString(10.0 * std::log10((all - rest) / rest)));
    EXPECT_GE(10.0 * std::log10((all - rest) / rest), 6.0)
        << "the flight " << qvtest::Lufs(all) << " LUFS, without the music " << qvtest::Lufs(rest) << " LUFS";
}

// The flight sits at a steady loudness, as a mastered game does, with room under full scale.
TEST_F(GameSoundMix, TheFlightIsAsLoudAsAMasteredGameWithRoomUnderFullScale) {
    const double lufs = qvtest::IntegratedLoudness(sound, FlightBegin(), FlightEnd());
    const double truePeak = qvtest::TruePeakDb(sound, FlightBegin(), FlightEnd());
    RecordProperty("integrated_lufs", ::testing::PrintToString(lufs));
    RecordProperty("true_peak_db", ::testing::PrintToString(truePeak));
    EXPECT_NEAR(lufs, -16.0, 3.0);
    EXPECT_LE(truePeak, -1.0);
}

// A gathering is heard where it is seen: the view slid past it, its glints go from the right to
// the left.
TEST_F(GameSoundMix, AGatheringsGlintsPassFromOneSideToTheOther) {
    const size_t begin = From("beside the gathering"), end = From("slid past the gathering"), third = (end - begin) / 3;
    const auto side = [&](const std::vector<float>& channel, size_t from) {
        CapturedSound one;
        one.rate = sound.rate;
        one.left.assign(channel.begin() + from, channel.begin() + from + third);
        one.right = one.left;
        return qvtest::BandLevel(one, 0, third, kGlintBand[0], kGlintBand[1]);
    };
    const double rightFirst = side(sound.right, begin), leftFirst = side(sound.left, begin);
    const double rightLast = side(sound.right, end - third), leftLast = side(sound.left, end - third);
    RecordProperty("glints_first_third_right_over_left_db", ::testing::PrintToString(Db(rightFirst / leftFirst)));
    RecordProperty("glints_last_third_left_over_right_db", ::testing::PrintToString(Db(leftLast / rightLast)));
    EXPECT_GT(leftFirst + rightFirst, 1e-3) << "the gathering glints";
    EXPECT_GT(Db(rightFirst / leftFirst), 3.0) << "on the right: left " << leftFirst << ", right " << rightFirst;
    EXPECT_GT(Db(leftLast / rightLast), 3.0) << "on the left: left " << leftLast << ", right " << rightLast;
}

// A gathering collected while a glint rings: the glint rings on to the end of its note (0.3 s,
// within a semitone and a half) rather than stop, and no other follows: a glint that followed
// would come within some 6 dB of the note (every glint is as loud, its pitch within a semitone
// and a half), while what else the band holds half a second on lies some 19 dB or more under
// it. The collection reaches the sound in the two buffers before the step is done.
TEST_F(GameSoundMix, ACollectedGatheringsGlintsRingOutAndEnd) {
    constexpr size_t kWindow = 1024, kHop = kWindow / 4;
    const size_t broken = From("gathering collected") - 2 * kWindow;
    const size_t from = broken - sound.rate / 2, to = broken + 3 * sound.rate / 2;
    const std::vector<double> glints = qvtest::BandEnvelope(sound, from, to, kWindow, kGlintBand[0], kGlintBand[1]);
    // The window that ends where the collection came, and the glint's level there.
    const size_t at = (broken - from - kWindow) / kHop;
    ASSERT_LT(at, glints.size());
    const double ringing = glints[at];
    EXPECT_GT(ringing, 1e-3) << "a glint rings as the gathering is collected";
    // The glint's note: from the window where it rose to the one where it had fallen.
    const auto quiet = [ringing](double v) { return v < ringing / 4; };
    const size_t rose = glints.rend() - std::find_if(glints.rend() - at - 1, glints.rend(), quiet);
    const size_t fell = std::find_if(glints.begin() + at, glints.end(), quiet) - glints.begin();
    const auto seconds = [&](size_t windows) { return double(windows * kHop) / sound.rate; };
    EXPECT_GT(seconds(fell) + double(kWindow) / sound.rate - double(broken - from) / sound.rate, 0.05)
        << "the glint rings on after the collection";
    EXPECT_NEAR(seconds(fell - rose), 0.3, 0.06) << "for the whole of its note";
    const size_t half = (sound.rate / 2) / kHop;
    ASSERT_LT(at + half, glints.size());
    // Against the note at its loudest: the collection may come early in its rise.
    const double note = *std::max_element(glints.begin() + rose, glints.begin() + fell);
    const double after = *std::max_element(glints.begin() + at + half, glints.end());
    RecordProperty("after_the_note_db", ::testing::PrintToString(Db(after / note)));
    EXPECT_LT(Db(after / note), -12.0) << "no glint follows";
}

TEST(GameSound, AStoryStepRingsItsStingerOnTheBeatAndAZoneRingsInItsReverb) {
    Script script;
    Emitter emitter;
    platform::ResetPads();
    platform::ConnectPad(0);
    const auto outside = OutsideTheZone;
    const auto step = StoryStep;
    // Two story steps 1.3 s apart, so that they fall at different places in the beat.
    script.steps = IntoTheWorld(script);
    script.steps.insert(script.steps.end(), {
                                                {"first story step", step(1)},
                                                {"first stinger heard", HoldPlayerAt(outside, 30)},
                                                {"second story step", step(2)},
                                                {"second stinger heard", HoldPlayerAt(outside, 60)},
                                                {"out in the open", HoldPlayerAt(outside, 10)},
                                                {"note in the open", Script::Post("Play_Lily_Pad")},
                                                {"open note over", HoldPlayerAt(outside, 50)},
                                                {"in the zone", HoldPlayerAt(ZoneCentre, 10)},
                                                {"note in the zone", Script::Post("Play_Lily_Pad")},
                                                {"zone note over", HoldPlayerAt(ZoneCentre, 50)},
                                                {"back outside", HoldPlayerAt(outside, 10)},
                                                {"emitter in the zone",
                                                 [&emitter] { return emitter.Start("Play_Lily_Pad", ZoneCentre()); }},
                                                {"emitter's ring heard", HoldPlayerAt(outside, 50)},
                                            });
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));
    const auto from = [&](const char* what) { return script.at.at(what); };
    const size_t second = sound.rate;

    // Each story step rings the stinger, C#6 and G#6, on one of the next beats of the music:
    // its rise lies a whole number of beats after a bar line of the music, found where the
    // harmony of the season's music dips as one chord gives way to the next.
    constexpr size_t kWindow = 512, kHop = kWindow / 4;
    // The bell is where both its notes sound (the music's tune may hold one of them on its own).
    const auto rise = [&](const char* stepped) {
        std::vector<double> bell = sound.Envelope(kStingerHz[0], from(stepped), from(stepped) + 2 * second, kWindow);
        const std::vector<double> fifth =
            sound.Envelope(kStingerHz[1], from(stepped), from(stepped) + 2 * second, kWindow);
        for (size_t i = 0; i < bell.size(); ++i) bell[i] = std::min(bell[i], fifth[i]);
        const double top = bell.empty() ? 0.0 : *std::max_element(bell.begin(), bell.end());
        const size_t at =
            std::find_if(bell.begin(), bell.end(), [top](double v) { return v > top / 2; }) - bell.begin();
        return std::make_pair(from(stepped) + at * kHop + kWindow / 2, top);
    };
    // The dip is looked for over a whole segment (two bars), so that the deepest, where one
    // segment's harmony ends and the next one's begins, falls inside wherever the music stands
    // when the vehicle has settled.
    const size_t segment = static_cast<size_t>(2 * kBarSeconds * sound.rate);
    const std::vector<double> chord = qvtest::BandEnvelope(sound, from("settled") - segment, from("settled"), kWindow,
                                                           kHarmonyBand[0], kHarmonyBand[1]);
    ASSERT_FALSE(chord.empty());
    const size_t barLine =
        from("settled") - segment + (std::min_element(chord.begin(), chord.end()) - chord.begin()) * kHop + kWindow / 2;
    // The music may hold the bell's notes too, but far softer.
    const double before =
        std::min(sound.Level(kStingerHz[0], from("first story step") - second, from("first story step")),
                 sound.Level(kStingerHz[1], from("first story step") - second, from("first story step")));
    for (const char* stepped : {"first story step", "second story step"}) {
        const auto [onset, level] = rise(stepped);
        EXPECT_GT(level, 0.005) << stepped << ": the stinger is heard";
        EXPECT_GT(Db(level / before), 12.0) << stepped << ": above the music before the story moved";
        EXPECT_GT(sound.Level(kStingerHz[1], onset, onset + second / 2), 0.005) << stepped;
        const double seconds = double(onset - from(stepped)) / sound.rate;
        EXPECT_GT(seconds, 0.0) << stepped;
        EXPECT_LT(seconds, 1.0) << stepped << ": on one of the next beats";
        // The bell fades in over 20 ms: its half-way point is some 10 ms in.
        const double beats = (double(onset) - double(barLine)) / sound.rate / kBeatSeconds;
        EXPECT_NEAR((beats - std::round(beats)) * kBeatSeconds, 0.01, 0.03)
            << stepped << ": " << beats << " beats after a bar line";
    }

    // The note played in the zone rings on in its reverb after it ends; in the open it stops.
    const auto ring = [&](const char* played) {
        const size_t end = from(played) + static_cast<size_t>(kLilyPadSeconds * sound.rate);
        return sound.Level(kLilyPadHz, end + second / 10, end + second);
    };
    const double open = ring("note in the open"), zone = ring("note in the zone");
    EXPECT_GT(sound.Level(kLilyPadHz, from("note in the open"), from("note in the open") + second / 2), 0.01);
    EXPECT_GT(Db(zone / open), 12.0) << "in the zone " << zone << ", in the open " << open;
    // So does an emitter's note in the zone when the player is away from it.
    EXPECT_GT(Db(ring("emitter in the zone") / open), 12.0) << "the emitter's ring " << ring("emitter in the zone");
}

// The gust's wind chimes: F6, F7, then the note of the audio season (spring, summer, fall,
// winter), a quarter of a second apart; their media are those of the chords of those names.
constexpr double kChimeHz[] = {1396.91, 2793.83};
constexpr double kSeasonChimeHz[] = {5274.04, 5919.91, 6644.88, 7458.62};
constexpr const char* kSeasonChime[] = {"Spring_Chime", "Summer_Chime", "Fall_Chime", "Winter_Chime"};
constexpr double kChimeRateSeconds = 0.25;

// The audio season the sound engine holds (0 spring to 4 spring again).
int SeasonState() {
    return static_cast<int>(SX::SxEngine().StateMgr().GetState(QV::AudioLogic_::kSeasonGroup) -
                            QV::AudioLogic_::kFirstSeasonState);
}
// Which seasons' chimes have their media loaded.
std::vector<bool> SeasonChimesLoaded() {
    std::vector<bool> loaded;
    for (const char* chime : kSeasonChime)
        loaded.push_back(
            qvtest::BankProbe::HasMedia(SX::SxEngine().BankMgr(), SX::SoundEngine::GetIDFromString(chime)));
    return loaded;
}
// The vehicle out past the world's edge, where the game turns it back and posts its gust.
std::function<bool()> LeaveTheWorld() {
    return [] { return PlacePlayer(SD::Vec3(63.0f + 17000.0f, 500.0f, -8846.74f)); };
}
std::function<bool()> TurnedBack() {
    return [] {
        SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
        auto* logic = player ? static_cast<QV::PlayerLogic*>(player->GetComponent(SD::CID_Player)) : nullptr;
        return logic && qvtest::PlayerLogicProbe::IsReturning(*logic);
    };
}

TEST(GameSound, AGustRingsItsChimesInTurnIntoTheSeasonsAndOnlyTheSeasonsAheadAreLoaded) {
    Script script;
    int stateBefore = -1, stateAfter = -1;
    std::vector<bool> loadedBefore, loadedAfter;
    platform::ResetPads();
    platform::ConnectPad(0);
    const auto home = OutsideTheZone;
    const auto snapshot = [](int& state, std::vector<bool>& loaded) {
        return [&state, &loaded] {
            state = SeasonState();
            loaded = SeasonChimesLoaded();
            return true;
        };
    };
    script.steps = IntoTheWorld(script);
    script.steps.insert(script.steps.end(),
                        {
                            {"first season", snapshot(stateBefore, loadedBefore)},
                            {"first gust", LeaveTheWorld()},
                            {"first turn", TurnedBack()},
                            {"first chimes", HoldPlayerAt(home, 90)},
                            {"story moved on", StoryStep(3)},
                            {"season changed", [&stateBefore] { return SeasonState() != stateBefore; }},
                            {"music turned", HoldPlayerAt(home, 150)},
                            {"next season", snapshot(stateAfter, loadedAfter)},
                            {"second gust", LeaveTheWorld()},
                            {"second turn", TurnedBack()},
                            {"second chimes", HoldPlayerAt(home, 90)},
                        });
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));
    const auto from = [&](const char* what) { return script.at.at(what); };
    const size_t second = sound.rate;

    // The season set and the one after it have their chimes loaded, the others not; a change
    // loads the new pair and lets the rest go.
    ASSERT_GE(stateBefore, 0);
    ASSERT_GT(stateAfter, stateBefore);
    ASSERT_LT(stateAfter, 4);
    for (int season = 0; season < 4; ++season) {
        EXPECT_EQ(loadedBefore.at(season), season == stateBefore || season == stateBefore + 1) << season;
        EXPECT_EQ(loadedAfter.at(season), season == stateAfter || season == stateAfter + 1) << season;
    }

    // Each gust rings F6, F7 and the season's note one after the other at the chain's rate; no
    // other season's note is heard.
    constexpr size_t kWindow = 2048, kHop = kWindow / 4;
    const auto onset = [&](double hz, size_t begin) {
        const std::vector<double> level = sound.Envelope(hz, begin, begin + 2 * second, kWindow);
        const double top = level.empty() ? 0.0 : *std::max_element(level.begin(), level.end());
        const size_t at =
            std::find_if(level.begin(), level.end(), [top](double v) { return v > top / 2; }) - level.begin();
        return std::make_pair(double(at * kHop + kWindow / 2) / sound.rate, top);
    };
    for (const auto& [posted, state] : {std::pair{"first gust", stateBefore}, std::pair{"second gust", stateAfter}}) {
        const size_t begin = from(posted);
        const auto [first, firstTop] = onset(kChimeHz[0], begin);
        const auto [next, nextTop] = onset(kChimeHz[1], begin);
        const auto [last, lastTop] = onset(kSeasonChimeHz[state], begin);
        for (const double top : {firstTop, nextTop, lastTop}) EXPECT_GT(top, 0.01) << posted;
        EXPECT_LT(first, 0.3) << posted << ": the chimes start with the gust";
        EXPECT_NEAR(next - first, kChimeRateSeconds, 0.03) << posted;
        EXPECT_NEAR(last - next, kChimeRateSeconds, 0.03) << posted;
        for (int other = 0; other < 4; ++other) {
            if (other != state) {
                EXPECT_LT(sound.Level(kSeasonChimeHz[other], begin, begin + 2 * second), lastTop / 10)
                    << posted << ": season " << other;
            }
        }
    }
    EXPECT_LT(sound.Peak(), 0.99f);
}

// Frames of the game (two buffers of the output device each) in a number of seconds.
int Frames(double seconds) { return static_cast<int>(seconds / (2 * kBufferSeconds)); }
// The season a season volume hands the season system: the music plays it at the story's start,
// which holds the world's look.
std::function<bool()> SetSeason(int season) {
    return [season] {
        QV::SowlarSystem_::GetInstance().SetVolumeSeason(static_cast<SD::Season>(season), 0.0f);
        return true;
    };
}
int SoundSeason() { return static_cast<int>(SD::WorldSeason::Get().GetSoundSeason()); }
// The music changes its notes again and again in every ten seconds of [from, to).
void ExpectMovingMusic(const CapturedSound& sound, size_t from, size_t to, const char* where) {
    const size_t tenSeconds = 10 * sound.rate;
    ASSERT_GE(to - from, tenSeconds) << where;
    for (size_t start = from; start + tenSeconds <= to; start += tenSeconds)
        EXPECT_GE(qvtest::NoteChanges(sound, start, start + tenSeconds, kLowestNote, kHighestNote), kNoteChangesIn10s)
            << where << ", from " << double(start - from) / sound.rate << " s";
}

TEST(GameSound, TheMusicMovesInTheMenuAndInFlightEachSeasonInItsOwnKeyAndTheNarrationDucksIt) {
    Script script;
    platform::ResetPads();
    platform::ConnectPad(0);
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"birds stopped", [] { return Stop({"Play_Spring_Ambient"}); }},
        {"menu music", Script::Wait(Frames(21))},
        {"narration", Narrate({1})},
        {"narration spoken", Script::Wait(Frames(2.25))},
        {"narration over", Script::Wait(Frames(3.5))},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"throttle held", [&script] { return PadThrottle(0)() && Hold(script, {SD::key_SPACE})(); }},
        {"flying", Script::Wait(Frames(10.5))},
        {"throttle released", Hold(script, {})},
    };
    // Each season in turn: the change waits for a bar and a one-beat turn, then its music plays.
    const char* const seasons[] = {"spring", "summer", "fall", "winter"};
    for (int season = 0; season < 4; ++season) {
        script.steps.push_back({std::string(seasons[season]) + " set", SetSeason(season)});
        script.steps.push_back({std::string(seasons[season]) + " heard", Script::Wait(Frames(9))});
    }
    // Back to the state the world starts in; then the story moves the music on a season.
    int seasonBefore = -1;
    script.steps.insert(script.steps.end(),
                        {
                            {"first state again", SetSeason(1)},
                            {"first state heard", Script::Wait(Frames(5))},
                            {"story moved on",
                             [&seasonBefore] {
                                 seasonBefore = SoundSeason();
                                 return StoryStep(3)();
                             }},
                            {"season changed", [&seasonBefore] { return SeasonState() != seasonBefore; }},
                            {"story's season heard", Script::Wait(Frames(9))},
                        });
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));
    const auto from = [&](const std::string& step) { return script.at.at(step); };
    const size_t second = sound.rate;

    ExpectMovingMusic(sound, from("menu") + second, from("menu music"), "the menu");
    ExpectMovingMusic(sound, from("throttle held"), from("flying"), "flight");

    // The music keeps its highs: in the menu every third-octave band from its strongest up to
    // 10 kHz lies within 40 dB of it.
    const std::vector<qvtest::Band> bands = qvtest::ThirdOctaves(sound, from("menu") + second, from("menu music"));
    RecordProperty("menu_music_band_reach_hz",
                   ::testing::PrintToString(qvtest::HighestBandWithin(bands, kMusicBandRangeDb)));
    EXPECT_GE(qvtest::HighestBandWithin(bands, kMusicBandRangeDb), kMusicBandReachHz * 0.99)
        << ::testing::PrintToString(bands);

    // Each season's music in its own key: every two seasons' balances of pitch classes differ.
    std::vector<std::vector<double>> keys;
    for (const char* season : seasons)
        keys.push_back(qvtest::PitchClasses(sound, from(std::string(season) + " set") + 3 * second,
                                            from(std::string(season) + " heard"), kLowestNote, kHighestNote));
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_LT(qvtest::Likeness(keys[a], keys[b]), kUnlikeSeasons) << seasons[a] << " and " << seasons[b];
    // The menu plays the music of the first state of the game (summer's), as the world does.
    const std::vector<double> menu =
        qvtest::PitchClasses(sound, from("menu") + second, from("menu music"), kLowestNote, kHighestNote);
    EXPECT_GT(qvtest::Likeness(menu, keys[1]), kUnlikeSeasons) << "the menu's music is summer's";
    for (int other : {0, 2, 3}) EXPECT_LT(qvtest::Likeness(menu, keys[other]), kUnlikeSeasons) << seasons[other];

    // The story step moves the music to the next season's.
    const int story = SoundSeason();
    ASSERT_EQ(story, seasonBefore + 1);
    const std::vector<double> moved = qvtest::PitchClasses(sound, from("season changed") + 3 * second,
                                                           from("story's season heard"), kLowestNote, kHighestNote);
    for (int season = 0; season < 4; ++season) {
        if (season == story)
            EXPECT_GT(qvtest::Likeness(moved, keys[season]), kUnlikeSeasons) << "the story's " << seasons[season];
        else
            EXPECT_LT(qvtest::Likeness(moved, keys[season]), kUnlikeSeasons) << "the story's, not " << seasons[season];
    }

    // The narration is heard and ducks the music's tune while it speaks (by its bus's 12 dB, as
    // near as the tune, which moves meanwhile, lets it be read), and lets it go after.
    EXPECT_GT(sound.Level(kFirstLineHz, from("narration") + second / 4, from("narration spoken")), 0.005);
    const auto tune = [&](size_t begin, size_t end) {
        return qvtest::BandLevel(sound, begin, end, kTuneBand[0], kTuneBand[1]);
    };
    const double before = tune(from("narration") - 3 * second, from("narration"));
    const double under = tune(from("narration") + second / 2, from("narration spoken"));
    const double after = tune(from("narration spoken") + second, from("narration over"));
    EXPECT_NEAR(Db(under / before), kNarrationDuckDb, 2.0) << "the music under the narration";
    EXPECT_NEAR(Db(after / before), 0.0, 4.0) << "the music after it";
    EXPECT_LT(sound.Peak(), 0.99f);
}

TEST(GameSound, OutsideTheMusicNoToneHoldsSteady) {
    Script script;
    platform::ResetPads();
    platform::ConnectPad(0);
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"music stopped", StopTheMusic},
        // Posted again every frame, as the game does inside a season volume: the one chain of
        // calls goes on.
        {"menu ambience",
         [left = Frames(16)]() mutable { return Script::Post("Play_Spring_Ambient")() && --left <= 0; }},
        {"narration", Narrate({1})},
        {"narration over", Script::Wait(Frames(3))},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"throttle held", [&script] { return PadThrottle(0)() && Hold(script, {SD::key_SPACE})(); }},
        {"flying", Script::Wait(Frames(5))},
        {"throttle released", Hold(script, {})},
    };
    // The seasons' ambiences, then every sound of the game's events one after the other.
    for (const char* event : {"Play_Summer_Ambient", "Play_Fall_Ambient", "Play_Winter_Ambient"}) {
        script.steps.push_back({event, Script::Post(event)});
        script.steps.push_back({std::string(event) + " heard", Script::Wait(Frames(4))});
    }
    for (const char* event : {"Play_Chime", "Play_FireflyMainMenu", "Play_Flower", "Play_Ice_Melt",
                              "Play_Grass_Growing", "Play_Reed", "Play_Old_Crystals", "Play_Lily_Pad", "Play_Pitcher",
                              "Play_Hatch", "Play_Piano", "Play_Thunder", "Play_Water"}) {
        script.steps.push_back({event, Script::Post(event)});
        script.steps.push_back({std::string(event) + " heard", Script::Wait(Frames(1.5))});
    }
    for (const uint32_t event : {QV::SimpleTombstoneLogic::kDefaultSound, QV::CrystalLogic::kChime}) {
        script.steps.push_back({std::to_string(event), [event] {
                                    QV::AudioLogic_::PostEventID(event, nullptr);
                                    return true;
                                }});
        script.steps.push_back({std::to_string(event) + " heard", Script::Wait(Frames(2.5))});
    }
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));
    const size_t begin = script.at.at("music stopped") + sound.rate / 2;

    for (const qvtest::SteadyTone& tone : qvtest::SteadyTones(sound, begin, sound.left.size(), -40.0, 1.0))
        ADD_FAILURE() << "a steady tone at " << tone.hz << " Hz, " << tone.db << " dBFS, for " << tone.seconds
                      << " s from " << double(tone.from - begin) / sound.rate << " s";
}

// Each season's calls (spring's birds, summer's crickets) come now and then, however often
// their ambience is posted: apart from each other, at most one a second on average with rests of
// seconds, at gaps of differing length, at pitches of their own and from near and far (levels
// apart), with quiet between.
TEST(GameSound, EachSeasonsCallsComeNowAndThenFromNearAndFar) {
    struct Season {
        const char* event;
        double lowHz, highHz;  // the band of its calls
    };
    const Season seasons[] = {{"Play_Spring_Ambient", 2000.0, 6000.0}, {"Play_Summer_Ambient", 3500.0, 5500.0}};
    constexpr double kListenSeconds = 40.0;
    Script script;
    platform::ResetPads();
    platform::ConnectPad(0);
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"music stopped", StopTheMusicAndTheBirds},
    };
    for (const Season& season : seasons) {
        // Posted again every frame, as the game does inside a season volume: the one chain of
        // calls goes on.
        script.steps.push_back({season.event, [event = season.event, left = Frames(kListenSeconds)]() mutable {
                                    return Script::Post(event)() && --left <= 0;
                                }});
        script.steps.push_back(
            {std::string(season.event) + " stopped", [event = season.event] { return Stop({event}); }});
    }
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));

    const char* before = "music stopped";
    for (const Season& season : seasons) {
        SCOPED_TRACE(season.event);
        const size_t from = script.at.at(before) + sound.rate / 2, to = script.at.at(season.event);
        before = season.event;
        constexpr size_t kCallWindow = 2048;
        const std::vector<double> band =
            qvtest::BandEnvelope(sound, from, to, kCallWindow, season.lowHz, season.highHz);
        ASSERT_FALSE(band.empty());
        const double loudest = *std::max_element(band.begin(), band.end());
        const double floor = loudest / kCallFloor;
        const std::vector<qvtest::Call> calls = qvtest::Calls(sound, from, to, season.lowHz, season.highHz, floor);
        const double seconds = double(to - from) / sound.rate;
        // A call and a rest take 2.1 s on average, some 19 in 40 s: at least 11 are heard.
        ASSERT_GE(calls.size(), 11u) << "it calls";
        EXPECT_LE(calls.size() / seconds, 1.0) << calls.size() << " calls in " << seconds << " s";
        std::vector<double> gaps;
        std::set<int> pitches;  // each call's loudest pitch, in semitones
        double quietest = loudest, loudestCall = 0.0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (i > 0) gaps.push_back(double(calls[i].at - calls[i - 1].at) / sound.rate);
            quietest = std::min(quietest, calls[i].peak);
            loudestCall = std::max(loudestCall, calls[i].peak);
            const std::vector<double> spectrum = qvtest::Spectrum(sound, calls[i].at, kCallWindow);
            const size_t low = size_t(season.lowHz * kCallWindow / sound.rate),
                         high = size_t(season.highHz * kCallWindow / sound.rate);
            const size_t peak = std::max_element(spectrum.begin() + low, spectrum.begin() + high) - spectrum.begin();
            pitches.insert(
                static_cast<int>(std::lround(12.0 * std::log2(double(peak) * sound.rate / kCallWindow / 440.0))));
        }
        const std::string name = std::string(season.event).substr(5);  // "Spring_Ambient"
        RecordProperty(name + "_calls", ::testing::PrintToString(calls.size()));
        RecordProperty(name + "_calls_per_second", ::testing::PrintToString(calls.size() / seconds));
        RecordProperty(name + "_longest_gap_s", ::testing::PrintToString(*std::max_element(gaps.begin(), gaps.end())));
        RecordProperty(name + "_near_over_far_db", ::testing::PrintToString(Db(loudestCall / quietest)));
        EXPECT_GE(*std::max_element(gaps.begin(), gaps.end()), 3.0)
            << "rests of seconds: " << ::testing::PrintToString(gaps);
        EXPECT_GT(*std::max_element(gaps.begin(), gaps.end()) - *std::min_element(gaps.begin(), gaps.end()), 1.0)
            << "the calls come at irregular times: " << ::testing::PrintToString(gaps);
        EXPECT_GE(pitches.size(), 2u) << "the calls at pitches of their own";
        EXPECT_GT(Db(loudestCall / quietest), 6.0) << "calls near and far";
        const auto quiet = std::count_if(band.begin(), band.end(), [floor](double v) { return v < floor; });
        EXPECT_GT(double(quiet) / band.size(), 0.5) << "quiet between the calls";
    }
    EXPECT_LT(sound.Peak(), 0.99f);
}

// The narration's lines start from the heads of their files that the Game bank holds: each
// line's sound is loaded as prefetched, its head held as media of the bank, and a line asked for
// is heard from the frame after.
TEST(GameSound, NarrationLinesStartFromTheHeadsTheirBankHolds) {
    Script script;
    platform::ResetPads();
    platform::ConnectPad(0);
    std::vector<std::string> notPrefetched;
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"music stopped", StopTheMusicAndTheBirds},
        {"heads held",
         [&notPrefetched] {
             for (int line = 1; line <= 9; ++line) {
                 const std::string name = "Narration_" + std::to_string(line);
                 auto* sound = static_cast<SX::CSxSound*>(SX::SxEngine().ObjectIndex().GetPtrAndAddRef(
                     SX::SxIndex_Node, SX::SoundEngine::GetIDFromString((name + "_Sound").c_str())));
                 if (!sound || !(sound->Source().Flags() & SX::CSxSource::kPrefetch) ||
                     !qvtest::BankProbe::HasMedia(SX::SxEngine().BankMgr(),
                                                  SX::SoundEngine::GetIDFromString(name.c_str())))
                     notPrefetched.push_back(name);
                 if (sound) sound->Release();
             }
             return true;
         }},
        {"narration", Narrate({1})},
        {"first words", Script::Wait(Frames(1))},
    };
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));
    EXPECT_TRUE(notPrefetched.empty()) << ::testing::PrintToString(notPrefetched);
    constexpr size_t kWindow = 512, kHop = kWindow / 4;
    const size_t posted = script.at.at("narration");
    const std::vector<double> voice = sound.Envelope(kFirstLineHz, posted, posted + sound.rate / 2, kWindow);
    ASSERT_FALSE(voice.empty());
    const double top = *std::max_element(voice.begin(), voice.end());
    EXPECT_GT(top, 0.005) << "the line is heard";
    const size_t rise =
        std::find_if(voice.begin(), voice.end(), [top](double v) { return v > top / 4; }) - voice.begin();
    EXPECT_LT(double(rise * kHop + kWindow / 2) / sound.rate, 4 * kBufferSeconds) << "its first syllable at once";
}

// Lines asked for together speak one after the other, each the line of its stage: the first
// stage's (its voice at 180 Hz) at once, the ninth's (at 340 Hz) as the first ends, 2.25 s on,
// and not while the first speaks.
TEST(GameSound, LinesAskedForTogetherSpeakInTurnEachTheLineOfItsStage) {
    Script script;
    platform::ResetPads();
    platform::ConnectPad(0);
    script.steps = {
        {"menu", Script::In("MainMenu")},          {"music stopped", StopTheMusicAndTheBirds},
        {"quiet", Script::Wait(Frames(1))},        {"lines asked for", Narrate({1, 9})},
        {"lines spoken", Script::Wait(Frames(6))},
    };
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    ASSERT_TRUE(RanCleanly(script, summary));
    constexpr double kNinthLineHz = 340.0, kFirstLineSeconds = 9 * 0.25;
    // Windows long enough that the first line's second harmonic (360 Hz) stays out of the
    // ninth's pitch.
    constexpr size_t kWindow = 4096, kHop = kWindow / 4;
    const size_t asked = script.at.at("lines asked for"), end = script.at.at("lines spoken");
    // Where a voice first reaches half its height, in seconds from the lines asked for.
    const auto onset = [&](double hz) {
        const std::vector<double> voice = sound.Envelope(hz, asked, end, kWindow);
        const double top = voice.empty() ? 0.0 : *std::max_element(voice.begin(), voice.end());
        const size_t at =
            std::find_if(voice.begin(), voice.end(), [top](double v) { return v > top / 2; }) - voice.begin();
        return std::make_pair(double(at * kHop + kWindow / 2) / sound.rate, top);
    };
    const auto [first, firstTop] = onset(kFirstLineHz);
    const auto [ninth, ninthTop] = onset(kNinthLineHz);
    EXPECT_GT(firstTop, 0.005) << "the first stage's line is heard";
    EXPECT_GT(ninthTop, 0.005) << "the ninth stage's line is heard";
    EXPECT_LT(first, 0.2) << "the first line at once";
    EXPECT_GE(ninth - first, kFirstLineSeconds - 0.05) << "the ninth line after the first";
    EXPECT_LT(ninth - first, kFirstLineSeconds + 0.15) << "as soon as the first has ended";
    const auto at = [&](double seconds) { return asked + static_cast<size_t>(seconds * sound.rate); };
    const double ninthUnderFirst = sound.Level(kNinthLineHz, at(first + 0.25), at(first + 2.0));
    const double ninthAlone = sound.Level(kNinthLineHz, at(ninth + 0.25), at(ninth + 2.5));
    EXPECT_LT(Db(ninthUnderFirst / ninthAlone), -20.0) << "the ninth line waits while the first speaks";
    EXPECT_LT(sound.Peak(), 0.99f);
}

// What the content of the game's sound plays from the engine's means, heard in one play: the
// flock of birds on its path over the meadow, the vehicle's engine, a season's turn ducking the
// ambience, and the loop of what the vehicle flies over (a switch the game sets) changing as it
// crosses from the sea onto an island and as the island turns to winter.
constexpr double kFlockBand[] = {7000.0, 9500.0};
constexpr double kEngineHz = 110.0;  // the engine's throb at rest
constexpr double kSeaHz = 420.0, kGrassHz = 1300.0, kSnowHz = 5200.0;
// The bands of the sea's wash and the grass's rustle.
constexpr double kSeaBand[] = {350.0, 500.0}, kGrassBand[] = {1100.0, 1500.0};
constexpr double kFlockPathSeconds = 24.0;  // there and back across the meadow
// Off the grass island's eastern shore over the water, and over the island's middle, high
// enough to clear it.
const SD::Vec3 kOffTheShore(-480.0f, 120.0f, 200.0f), kOverTheIsland(-950.0f, 120.0f, 200.0f);
// 500 units on along the way from the start, where the engine would be out of hearing had it
// stayed behind.
const SD::Vec3 kMovedOn(0.0f, 3.0f, 490.0f);

// The vehicle slid at its height from one place to another over a number of frames.
std::function<bool()> SlideFromTo(const SD::Vec3& from, const SD::Vec3& to, int frames) {
    auto frame = std::make_shared<int>(0);
    return [from, to, frames, frame] {
        const float t = static_cast<float>(*frame) / static_cast<float>(frames);
        return PlacePlayer(from + (to - from) * t) && ++*frame >= frames;
    };
}

// The view and the vehicle kept as they stand, their logic still (the view's following, the
// vehicle's flight, which would turn it back the way it flew), or let go on again.
bool KeepTheViewAndTheVehicle(bool still) {
    SD::GameObject* camera = QV::cameras::ActiveCameraObject();
    SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
    SD::Component* follow = camera ? camera->GetComponent(SD::CID_VernholmCameraLogic) : nullptr;
    SD::Component* flight = player ? player->GetComponent(SD::CID_Player) : nullptr;
    if (!follow || !flight) return false;
    for (SD::Component* logic : {follow, flight}) {
        for (uint32_t state : {SD::kPlayStatePlay, SD::kPlayStatePause, SD::kPlayStateDevPause})
            logic->SetActiveIn(state, !still);
        logic->ApplyPlayState(logic->GetPlayState());
    }
    return true;
}

// The vehicle held at a place for a number of frames, level, its nose turned to the view or
// away from it.
std::function<bool()> HoldFacingTheView(const SD::Vec3& at, bool noseToTheView, int frames) {
    auto left = std::make_shared<int>(frames);
    return [at, noseToTheView, left] {
        SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
        SD::GameObject* view = QV::cameras::ActiveCameraObject();
        if (!player || !view || !PlacePlayer(at)) return false;
        SD::Vec3 toTheView = view->GetTransform().GetPos() - at;
        toTheView.y = 0.0f;
        player->GetTransform().SetOrient(
            SD::Mtx33::LookAt(noseToTheView ? toTheView : -toTheView, SD::Vec3(0.0f, 1.0f, 0.0f)));
        return --*left <= 0;
    };
}

struct ContentFlight {
    Script script;
    SD::RunSummary summary;
    CapturedSound sound;
};

void HearTheContent(ContentFlight& flight) {
    Script& script = flight.script;
    Emitter water;
    platform::ResetPads();
    platform::ConnectPad(0);
    const auto hold = [](const SD::Vec3& at, double seconds) {
        return HoldPlayerAt([at] { return at; }, Frames(seconds));
    };
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"music stopped",
         [] {
             return StopTheMusic() && Stop({"Play_Spring_Ambient", "Play_Gathering"});
         }},
        {"flock passing", Script::Wait(Frames(kFlockPathSeconds))},
        {"vehicle moved on", hold(kMovedOn, 4.0)},
        // The engine's throb is noise about its pitch, as the wind's and the ground's loops are
        // noise across it: those two rest while the engine is heard turned, alone and stopped.
        {"wind and ground rest",
         [] {
             return Stop({"Play_Player_Wind", "Play_Surface"});
         }},
        // The view stays behind the vehicle while it turns its nose to the view and back.
        {"view kept", [] { return KeepTheViewAndTheVehicle(true); }},
        {"nose to the view", HoldFacingTheView(kMovedOn, true, Frames(3.0))},
        {"tail to the view", HoldFacingTheView(kMovedOn, false, Frames(3.0))},
        {"view follows", [] { return KeepTheViewAndTheVehicle(false); }},
        {"engine alone", Script::Wait(Frames(3))},
        {"vehicle's engine stopped", [] { return Stop({"Play_Vehicle_Engine"}); }},
        {"engine gone", Script::Wait(Frames(2))},
        {"wind and ground back",
         [] {
             QV::AudioLogic_::PostEvent("Play_Player_Wind", nullptr);
             QV::AudioLogic_::PostEvent("Play_Surface", nullptr);
             return true;
         }},
        {"water beside", [&water] { return water.Start() && water.PlaceRight(30.0f); }},
        {"water heard", Script::Wait(Frames(3))},
        {"season turned",
         [] {
             SD::WorldSeason::Get().StepSoundSeason();
             return true;
         }},
        {"turn heard", Script::Wait(Frames(10))},
        {"water stopped", [] { return Stop({"Play_Water"}); }},
        {"over the sea", hold(kOffTheShore, 3.0)},
        {"across the shore", SlideFromTo(kOffTheShore, kOverTheIsland, Frames(4.0))},
        {"over the island", hold(kOverTheIsland, 3.0)},
        // The world turns to winter as the game turns it, through the season system: a season
        // volume's winter, taken once the story has left its opening, which holds the spring. The
        // season's turn hushes the ground's loop for some 4 s.
        {"story moved on", StoryStep(QV::StageNumber(QV::StoryStage::kFirstGroup))},
        {"winter",
         [] {
             QV::SowlarSystem_::GetInstance().SetVolumeSeason(SD::Season::kWinter, 1.0f);
             return SD::WorldSeason::Get().GetSeason() == SD::Season::kWinter;
         }},
        {"turn passed", hold(kOverTheIsland, 5.0)},
        {"over the island in winter", hold(kOverTheIsland, 3.0)},
    };
    flight.sound = RunWholeGame(script, flight.summary);
    platform::ResetPads();
}

class GameSoundFeatures : public qvtest::OnePlaySuite<ContentFlight, HearTheContent> {
protected:
    void SetUp() override { ASSERT_TRUE(RanCleanly(Played().script, Played().summary)); }

    const CapturedSound& sound = Played().sound;
    const size_t second = sound.rate;
    size_t From(const std::string& step) const { return Played().script.at.at(step); }
    // One channel's level of a band over [begin, end).
    double Side(const std::vector<float>& channel, size_t begin, size_t end, const double (&band)[2]) const {
        CapturedSound one;
        one.rate = sound.rate;
        one.left.assign(channel.begin() + begin, channel.begin() + end);
        one.right = one.left;
        return qvtest::BandLevel(one, 0, end - begin, band[0], band[1]);
    }
};

// The flock twitters as it wheels over the meadow along its path, from one side of the view to
// the other and back: in some stretches it is heard on the left, in others on the right.
TEST_F(GameSoundFeatures, TheFlockMovesFromOneSideToTheOtherAlongItsPath) {
    const size_t begin = From("music stopped") + second, end = From("flock passing");
    std::vector<double> balance;  // right over left, in dB, every 3 s
    double heard = 0.0;
    for (size_t at = begin; at + 3 * second <= end; at += 3 * second) {
        const double left = Side(sound.left, at, at + 3 * second, kFlockBand),
                     right = Side(sound.right, at, at + 3 * second, kFlockBand);
        heard = std::max(heard, left + right);
        balance.push_back(Db(right / std::max(left, 1e-9)));
    }
    ASSERT_FALSE(balance.empty());
    EXPECT_GT(heard, 1e-3) << "the flock is heard";
    EXPECT_GT(*std::max_element(balance.begin(), balance.end()), 3.0) << ::testing::PrintToString(balance);
    EXPECT_LT(*std::min_element(balance.begin(), balance.end()), -3.0) << ::testing::PrintToString(balance);
}

// The vehicle's engine is heard as it waits and goes with it when it moves on; and it is its
// engine: stopping its event takes the throb away.
TEST_F(GameSoundFeatures, TheVehiclesEngineIsHeardAsItWaitsAndGoesWithIt) {
    const double running = sound.Level(kEngineHz, From("music stopped") + second, From("flock passing"));
    const double movedOn = sound.Level(kEngineHz, From("flock passing") + 2 * second, From("vehicle moved on"));
    EXPECT_NEAR(Db(movedOn / running), 0.0, 4.0) << "waiting " << running << ", moved on " << movedOn;
    EXPECT_GT(running, 1e-3) << "the vehicle's engine";
    const double alone = sound.Level(kEngineHz, From("view follows") + second / 2, From("engine alone"));
    const double stopped = sound.Level(kEngineHz, From("vehicle's engine stopped") + second / 2, From("engine gone"));
    EXPECT_GT(Db(alone / stopped), 6.0) << "running " << alone << ", stopped " << stopped;
}

// The engine is loudest ahead of the vehicle: with the view kept still behind it, the throb is
// louder while the vehicle turns its nose to the view than while it shows its tail.
TEST_F(GameSoundFeatures, TheVehiclesEngineIsLouderAheadOfItThanBehind) {
    // Over the last whole turn (2 s) of the throb's loop in each.
    const double ahead = sound.Level(kEngineHz, From("nose to the view") - 2 * second, From("nose to the view"));
    const double behind = sound.Level(kEngineHz, From("tail to the view") - 2 * second, From("tail to the view"));
    EXPECT_GT(ahead, 1e-3) << "the vehicle's engine";
    EXPECT_GT(Db(ahead / behind), 4.0) << "ahead " << ahead << ", behind " << behind;
}

// A season's turn ducks the ambience (the water beside the vehicle plays on its bus): held down
// under the turn's swell and the turning state, still lower while the season settles, back as
// it was after.
TEST_F(GameSoundFeatures, ASeasonsTurnDucksTheAmbience) {
    const size_t turn = From("season turned");
    const auto water = [&](double from, double to) {
        return sound.Level(kWaterHz, turn + size_t(from * second), turn + size_t(to * second));
    };
    const double before = sound.Level(kWaterHz, From("water beside") + second, turn);
    EXPECT_GT(before, 1e-3) << "the water is heard";
    EXPECT_LT(Db(water(0.8, 1.9) / before), -8.0) << "under the swell";
    EXPECT_NEAR(Db(water(4.5, 5.8) / before), -6.0, 3.0) << "while the season settles";
    EXPECT_NEAR(Db(water(8.0, 9.8) / before), 0.0, 3.0) << "settled";
}

// A season's turn hushes the loop of the ground under the vehicle (a mute of the loop, which the
// turn lifts from 3 s on): still once the swell has passed, and back as it was after the turn.
TEST_F(GameSoundFeatures, ASeasonsTurnMutesTheGroundUnderTheVehicleForAWhile) {
    const size_t turn = From("season turned");
    // Seconds from the turn, before it when below 0.
    const auto at = [&](double seconds) { return static_cast<size_t>(double(turn) + seconds * double(second)); };
    const auto level = [&](const double(&band)[2], double from, double to) {
        return qvtest::BandLevel(sound, at(from), at(to), band[0], band[1]);
    };
    // The loop of the ground the vehicle waits over: the sea's or the grass's, whichever sounds.
    const double waited = double(turn - From("water beside") - second) / second;
    const double(&band)[2] = level(kSeaBand, -waited, 0.0) > level(kGrassBand, -waited, 0.0) ? kSeaBand : kGrassBand;
    const double before = level(band, -waited, 0.0);
    EXPECT_GT(before, 1e-3) << "the ground's loop is heard from " << band[0] << " Hz";
    EXPECT_LT(Db(level(band, 2.1, 2.9) / before), -20.0) << "still after the swell";
    EXPECT_NEAR(Db(level(band, 8.0, 9.8) / before), 0.0, 2.0) << "back after the turn";
}

// The loop of what the vehicle flies over follows the ground: the sea's wash over the sea, the
// rustle of grass over the island, the hiss of snow over the island in winter; each is heard
// where its ground is and not over the ground it gives way to.
TEST_F(GameSoundFeatures, TheSurfaceLoopIsTheGroundsUnderTheVehicle) {
    // A stretch from a second after one step to the end of the next.
    struct Stretch {
        const char* placed;
        const char* held;
    };
    const Stretch overTheSea{"water stopped", "over the sea"}, overTheIsland{"across the shore", "over the island"},
        inWinter{"turn passed", "over the island in winter"};
    // The snow's hiss, highest and softest, spreads its noise widest: less of it falls at its
    // pitch.
    const struct {
        const char* loop;
        const char* figure;  // its rise in dB in the test's report
        double hz;
        Stretch heard, gone;
        double heardAbove;
    } kGrounds[] = {
        {"the sea's wash", "sea_over_the_island_db", kSeaHz, overTheSea, overTheIsland, 1e-3},
        {"the rustle of grass", "grass_over_the_sea_db", kGrassHz, overTheIsland, overTheSea, 1e-3},
        {"the hiss of snow", "snow_over_the_spring_island_db", kSnowHz, inWinter, overTheIsland, 3e-4},
    };
    const auto level = [&](double hz, const Stretch& stretch) {
        return sound.Level(hz, From(stretch.placed) + second, From(stretch.held));
    };
    for (const auto& ground : kGrounds) {
        const double heard = level(ground.hz, ground.heard), gone = level(ground.hz, ground.gone);
        EXPECT_GT(heard, ground.heardAbove) << ground.loop << " is heard";
        EXPECT_GT(Db(heard / gone), 10.0) << ground.loop << ": " << heard << " on its ground, " << gone << " off it";
        RecordProperty(ground.figure, ::testing::PrintToString(Db(heard / gone)));
    }
}

TEST_F(GameSoundFeatures, NothingReachesFullScale) { EXPECT_LT(sound.Peak(), 0.99f); }

// What the game asks of the content beyond its plays, heard: the main menu's blip comes out of a
// small speaker, which the world bypasses, so the pause menu's blip has the top the speaker cuts;
// a line the pause cut into is spoken again from its beginning once the game resumes (a seek);
// at the story's ending the strings no longer follow the seasons' levels (a node's states left
// out), so that as the year turns to spring they are heard full, not at spring's 12 dB down;
// a new world brings them back to the seasons; a fade of the master volume runs its course.
// The blip's overtones over 10 kHz, which the small speaker cuts.
constexpr double kBlipTopBand[] = {10000.0, 16000.0};
// The first line's syllables, at its pitch and a step up.
constexpr double kFirstLineSyllablesHz[] = {180.0, 202.5};
// The strings' partials: the first four of the root and fifth in winter (Eb2, Bb2) and in spring
// (C3, G3). Each note is two voices a few cents apart, which beat slowly; the partials beat at
// rates of their own, so their sum holds steady over a second.
const std::vector<double> kStringsHz = [] {
    std::vector<double> hz;
    for (const double note : {77.78, 116.54, 130.81, 196.0})
        for (int partial = 1; partial <= 4; ++partial) hz.push_back(note * partial);
    return hz;
}();

// The events the game's sound starts with that would cover what is listened for: all but the
// strings.
bool Hush() {
    return Stop({"Play_Spring", "Play_Spring_Ambient", "Play_Gathering", "Play_Flock", "Play_Chime",
                 "Play_Player_Wind"}) &&
           StopTheVehicle();
}

TEST(GameSound,
     TheSmallSpeakerIsBypassedInTheWorldAPausedLineStartsAgainTheEndingsStringsLeaveTheSeasonsAndAMasterFadeRuns) {
    Script script;
    platform::ResetPads();
    platform::ConnectPad(0);
    const auto outside = OutsideTheZone;
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"menu hushed", [] { return Hush() && Stop({"Play_Epic_Strings"}); }},
        {"menu quiet", Script::Wait(Frames(1.0))},
        {"blip in the menu", Script::Post("Play_FireflyMainMenu")},
        {"menu blip heard", Script::Wait(Frames(1.0))},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"world hushed", [] { return Hush() && Stop({"Play_Epic_Strings"}); }},
        {"settled", HoldPlayerAt(outside, Frames(1.0))},
        // The first line is cut into at its seventh syllable, 1.5 s in: the pause key goes down a
        // person's reaction after the line has been heard for a while.
        {"line asked for", Narrate({1})},
        {"line speaking", HoldPlayerAt(outside, Frames(1.45 - qvtest::kPersonsReactionSeconds))},
        {"pause pressed", script.Tap(SD::key_ESCAPE)},
        {"paused", [] { return qvtest::PlayState() == SD::GameStateManager_::kPause; }},
        {"pause held", Script::Wait(Frames(0.5))},
        {"blip in the pause", Script::Post("Play_FireflyMainMenu")},
        {"pause blip heard", Script::Wait(Frames(1.0))},
        {"resume chosen", script.Tap(SD::key_RETURN)},
        {"resumed", [] { return qvtest::PlayState() == SD::GameStateManager_::kPlay; }},
        {"line over", HoldPlayerAt(outside, Frames(5.0))},
        // The story up to its fall: the sound in winter, the gatherings' and the seasons' sounds
        // the stages bring in let go, and the strings started again as the game's sound starts
        // them, in winter.
        {"fall", StoryStep(QV::StageNumber(QV::StoryStage::kFall))},
        {"turns passed", HoldPlayerAt(outside, Frames(3.0))},
        {"winter strings",
         [] {
             QV::AudioLogic_::PostEvent("Play_Epic_Strings", nullptr);
             return Stop({"Play_Gathering", "Play_Water", "Play_Summer_Ambient", "Play_Fall_Ambient"});
         }},
        {"winter strings heard", HoldPlayerAt(outside, Frames(1.0))},
        // The ending; 3 s on the year turns to spring, whose strings fade in over a second as
        // winter's fade out.
        {"ending", StoryStep(QV::StageNumber(QV::StoryStage::kWinter))},
        {"ending entered", HoldPlayerAt(outside, Frames(0.3))},
        {"howl let go", [] { return Stop({"Play_Winter_Ambient"}); }},
        {"year turned", HoldPlayerAt(outside, Frames(3.7))},
        {"strings full in spring", HoldPlayerAt(outside, Frames(1.1))},
        {"strings follow the seasons", Script::Post("Strings_Follow_Seasons")},
        {"strings at spring's level", HoldPlayerAt(outside, Frames(1.5))},
        // The master volume faded out over 3 s, as a menu's fade would: the master bus follows
        // it down its curve, -12 dB halfway, silent at the end.
        {"master fading",
         [] {
             return SX::SoundEngine::SetRTPCValue("GlobalVolume", 0.0f, SX::SxAllGameObjects, 3000) == SX::SX_Success;
         }},
        {"master faded", HoldPlayerAt(outside, Frames(4.0))},
    };
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    platform::ResetPads();
    ASSERT_TRUE(RanCleanly(script, summary));
    const size_t second = sound.rate;
    // A stretch of seconds from the end of a step.
    struct Stretch {
        const char* after;
        double from, to;
    };
    const auto frames = [&](const Stretch& s) {
        const size_t at = script.at.at(s.after);
        return std::make_pair(at + static_cast<size_t>(s.from * second), at + static_cast<size_t>(s.to * second));
    };
    const auto blipTop = [&](size_t from, size_t to) {
        return qvtest::BandLevel(sound, from, to, kBlipTopBand[0], kBlipTopBand[1]);
    };
    // The summed levels of the pitches.
    const auto pitches = [&sound](const auto& hz) {
        return [&sound, hz](size_t from, size_t to) {
            double sum = 0.0;
            for (const double f : hz) sum += sound.Level(f, from, to);
            return sum;
        };
    };
    const auto line = pitches(kFirstLineSyllablesHz);
    const auto strings = pitches(kStringsHz);
    // Each is heard in the one stretch against the other within so many dB, its figure the
    // difference in dB in the test's report.
    const struct {
        const char* figure;
        std::function<double(size_t, size_t)> level;
        Stretch heard, against;
        double lowDb, highDb;
    } kCases[] = {
        // The pause menu's blip keeps the top that the main menu's small speaker cuts.
        {"blip_top_bypassed_db", blipTop, {"blip in the pause", 0.0, 0.5}, {"blip in the menu", 0.0, 0.5}, 15, 100},
        // The line speaks again from its beginning after the pause, as loud as it was at first;
        // spoken on from where it was cut, it would be over 0.75 s after the pause. The game
        // resumes in the frame after the one that put the key down.
        {"line_after_the_pause_db", line, {"resume chosen, key down", 1.33, 2.23}, {"line asked for", 0.2, 1.1}, -4, 4},
        // The ending's strings are heard full as the year turns; following the seasons, they
        // would be at spring's level all along.
        {"ending_strings_db", strings, {"year turned", 0.0, 1.0}, {"strings follow the seasons", 0.2, 1.4}, 6, 100},
        // The master volume on its way down, 0.7 to 0.53 of the way (-7 to -11 dB on the master
        // bus's curve), against the strings just before; a send of the volume each frame would
        // have ended the fade at its start.
        {"master_fade_midway_db",
         strings,
         {"master fading", 0.9, 1.4},
         {"strings follow the seasons", 0.9, 1.5},
         -15,
         -3},
    };
    for (const auto& c : kCases) {
        const auto [heardFrom, heardTo] = frames(c.heard);
        const auto [againstFrom, againstTo] = frames(c.against);
        const double heard = c.level(heardFrom, heardTo), against = c.level(againstFrom, againstTo);
        const double db = Db(heard / std::max(against, 1e-9));
        EXPECT_GT(heard, 1e-4) << c.figure << ": heard";
        EXPECT_GT(db, c.lowDb) << c.figure << ": " << heard << " against " << against;
        EXPECT_LT(db, c.highDb) << c.figure << ": " << heard << " against " << against;
        RecordProperty(c.figure, ::testing::PrintToString(db));
    }
    // At the fade's end the master bus is silent.
    const auto [before, beforeTo] = frames({"strings follow the seasons", 0.9, 1.5});
    const auto [after, afterTo] = frames({"master fading", 3.3, 4.0});
    EXPECT_LT(Db(std::max(strings(after, afterTo), 1e-12) / strings(before, beforeTo)), -40.0) << "faded out";
    EXPECT_LT(sound.Peak(), 0.99f);
}

// What the engine's further kinds of content do in the game, heard and looked at through the real
// program: the vehicle's engine is a layer container whose whine is blended in by the flight
// speed, in the gear a switch mapped from that speed gives (idle at rest, cruising in flight); a
// season's turn bends the whine down, quieter and duller, by set-property actions, and resets it;
// an emitter inside an island, seen from over the sea, is obstructed and occluded, and out in the
// open air it is not; the pause holds all but its own sounds (the flock still under it) while
// its radio pips up (a sine source through the device
// simulator, its pip chosen by a set-switch action) as the game pauses and down as it goes on;
// the thunder pauses the flock's twitter and resumes it.
// The whine's bands in each gear: noise about 2.9 and 4.2 kHz.
constexpr double kWhineIdleBand[] = {2600.0, 3200.0}, kWhineCruiseBand[] = {3900.0, 4500.0};
constexpr double kPipUpHz = 1200.0, kPipDownHz = 800.0;
constexpr double kFlockTwitterBand[] = {7000.0, 9500.0};

// The height of the ground under a place, found from far above; the place's own height if none.
float GroundUnder(const SD::Vec3& at) {
    Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek();
    const SD::Vec3 top(at.x, 2000.0f, at.z), bottom(at.x, -500.0f, at.z);
    const float part = physics ? physics->ClearWay(top, bottom, 0.0f) : 1.0f;
    return part < 1.0f ? top.y + (bottom.y - top.y) * part : at.y;
}

// How the emitter's object is hidden from the listener, as the sound engine holds it (0 to 255).
std::pair<int, int> HiddenAs(const Emitter& emitter) {
    SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
    SX::CSxRegisteredObj* object =
        ghost && emitter.object ? SX::SxEngine().RegistryMgr().GetObjAndAddref(ghost->SoundObjectID(emitter.object))
                                : nullptr;
    if (!object) return {-1, -1};
    const std::pair<int, int> hidden(object->Obstruction(0), object->Occlusion(0));
    object->Release();
    return hidden;
}

TEST(GameSound, TheEnginesLayersTheTurnsActionsTheGroundBetweenAndThePauseMenusRadioAreHeard) {
    Script script;
    Emitter water;
    std::pair<int, int> inside{-1, -1}, inTheOpen{-1, -1};
    platform::ResetPads();
    platform::ConnectPad(0);
    const SD::Vec3 islandMiddle(-950.0f, 0.0f, 200.0f);
    script.steps = {
        {"menu", Script::In("MainMenu")},
        {"play pressed", script.Tap(SD::key_RETURN)},
        {"world", Script::In("World")},
        {"hushed",
         [] {
             return StopTheMusicAndTheBirds() && Stop({"Play_Player_Wind", "Play_Surface", "Play_Gathering"});
         }},
        {"at rest", HoldPlayerAt(OutsideTheZone, Frames(3.0))},
        {"season turned",
         [] {
             SD::WorldSeason::Get().StepSoundSeason();
             return true;
         }},
        {"turn heard", HoldPlayerAt(OutsideTheZone, Frames(6.0))},
        {"throttle held", Hold(script, {SD::key_SPACE})},
        {"flying", Script::WaitGameSeconds(4.0)},
        {"throttle released", Hold(script, {})},
        // The vehicle slows down to rest by itself, its gear back to idle on the way.
        {"glided to rest", Script::WaitGameSeconds(7.0)},
        {"off the shore", HoldPlayerAt([] { return kOffTheShore; }, Frames(0.5))},
        {"inside the island",
         [&water, islandMiddle] {
             return water.Start("Play_Water", islandMiddle + SD::Vec3(0.0f, GroundUnder(islandMiddle) - 30.0f, 0.0f));
         }},
        {"hidden", HoldPlayerAt([] { return kOffTheShore; }, Frames(0.5))},
        {"looked at inside",
         [&water, &inside] {
             inside = HiddenAs(water);
             return true;
         }},
        {"in the open",
         [&water, islandMiddle] {
             water.object->GetTransform().SetPos(islandMiddle +
                                                 SD::Vec3(0.0f, GroundUnder(islandMiddle) + 600.0f, 0.0f));
             return true;
         }},
        {"seen", HoldPlayerAt([] { return kOffTheShore; }, Frames(0.5))},
        {"looked at in the open",
         [&water, &inTheOpen] {
             inTheOpen = HiddenAs(water);
             return Stop({"Play_Water", "Play_Vehicle_Engine"});
         }},
        {"quiet", HoldPlayerAt([] { return kOffTheShore; }, Frames(1.0))},
        {"flock back", Script::Post("Play_Flock")},
        {"flock heard", HoldPlayerAt([] { return kOffTheShore; }, Frames(3.0))},
        {"pause pressed", script.Tap(SD::key_ESCAPE)},
        {"paused", [] { return qvtest::PlayState() == SD::GameStateManager_::kPause; }},
        {"pause held", Script::Wait(Frames(1.0))},
        {"resume chosen", script.Tap(SD::key_RETURN)},
        {"resumed", [] { return qvtest::PlayState() == SD::GameStateManager_::kPlay; }},
        {"after the pause", HoldPlayerAt([] { return kOffTheShore; }, Frames(1.0))},
        {"thunder", Script::Post("Play_Thunder")},
        {"thunder passing", HoldPlayerAt([] { return kOffTheShore; }, Frames(7.0))},
    };
    SD::RunSummary summary;
    const CapturedSound sound = RunWholeGame(script, summary);
    platform::ResetPads();
    ASSERT_TRUE(RanCleanly(script, summary));
    const size_t second = sound.rate;
    const auto from = [&](const char* step, double seconds) {
        return static_cast<size_t>(double(script.at.at(step)) + seconds * double(second));
    };
    const auto level = [&](double hz, size_t begin, size_t end) { return sound.Level(hz, begin, end); };

    // At rest the idle whine sounds, faded down; in flight the cruising whine, at full.
    const auto band = [&](const double(&hz)[2], size_t begin, size_t end) {
        return qvtest::BandLevel(sound, begin, end, hz[0], hz[1]);
    };
    const size_t restFrom = from("hushed", 1.0), restTo = from("at rest", 0.0);
    const size_t flightFrom = from("flying", -2.5), flightTo = from("flying", 0.0);
    const double idleAtRest = band(kWhineIdleBand, restFrom, restTo),
                 cruiseAtRest = band(kWhineCruiseBand, restFrom, restTo);
    const double idleInFlight = band(kWhineIdleBand, flightFrom, flightTo),
                 cruiseInFlight = band(kWhineCruiseBand, flightFrom, flightTo);
    EXPECT_GT(idleAtRest, 1e-5) << "the idle whine";
    EXPECT_GT(Db(idleAtRest / cruiseAtRest), 6.0) << "idle at rest: " << idleAtRest << " against " << cruiseAtRest;
    // The blend by speed gives some 6 dB here (5.9 with the wings beating on the game's clock,
    // just over 6 when they beat on the machine's, as the vehicle's flight changes with them).
    EXPECT_GT(Db(cruiseInFlight / idleInFlight), 4.5)
        << "cruising in flight: " << cruiseInFlight << " against " << idleInFlight;
    // 12 dB up by the layer's curve, which the whine follows as the speed rises; the cone's
    // low-pass behind the vehicle takes more of the higher gear's band (measured 11.4 dB; 5.9
    // when the cruising whine kept the level it started at, halfway to cruising speed). The
    // vehicle cruises at the flight speed the content's curves take for cruising, 30.
    EXPECT_GT(Db(cruiseInFlight / idleAtRest), 9.0)
        << "blended in by the speed: " << cruiseInFlight << " in flight, " << idleAtRest << " at rest";
    EXPECT_NEAR(script.MeanFlightSpeed(flightFrom, flightTo), 30.0, 10.0) << "cruising";
    RecordProperty("whine_flight_over_rest_db", ::testing::PrintToString(Db(cruiseInFlight / idleAtRest)));
    // Back at rest after the flight the idle whine is as far down as before it, though its gear
    // came back halfway down to rest, where the curve had it 6 dB higher.
    const size_t glidedFrom = from("glided to rest", -1.5), glidedTo = from("glided to rest", 0.0);
    const double idleAfterFlight = band(kWhineIdleBand, glidedFrom, glidedTo);
    EXPECT_LT(script.MeanFlightSpeed(glidedFrom, glidedTo), 3.0) << "at rest again";
    EXPECT_NEAR(Db(idleAfterFlight / idleAtRest), 0.0, 2.0)
        << "after the flight " << idleAfterFlight << ", before " << idleAtRest;
    RecordProperty("whine_after_flight_db", ::testing::PrintToString(Db(idleAfterFlight / idleAtRest)));

    // The turn bends the idle whine down, quieter and duller (looked at once the swell is over),
    // and gives it back after.
    const double duringTurn = band(kWhineIdleBand, from("season turned", 2.1), from("season turned", 2.9));
    const double afterTurn = band(kWhineIdleBand, from("season turned", 5.0), from("turn heard", 0.0));
    EXPECT_LT(Db(duringTurn / idleAtRest), -6.0) << "during the turn " << duringTurn << ", before " << idleAtRest;
    EXPECT_NEAR(Db(afterTurn / idleAtRest), 0.0, 3.0) << "after the turn " << afterTurn << ", before " << idleAtRest;
    RecordProperty("whine_in_the_turn_db", ::testing::PrintToString(Db(duringTurn / idleAtRest)));

    // The ground between: obstructed and occluded inside the island, clear in the open.
    EXPECT_EQ(inside.first, 255) << "obstruction inside the island";
    EXPECT_GT(inside.second, 0) << "occlusion inside the island";
    EXPECT_EQ(inTheOpen, std::make_pair(0, 0)) << "in the open";

    // The radio pips up as the game pauses and down as it goes on.
    const size_t pauseAt = from("pause pressed, key down", 0.0), resumeAt = from("resume chosen, key down", 0.0);
    const double upInPause = level(kPipUpHz, pauseAt, pauseAt + second / 2),
                 downInPause = level(kPipDownHz, pauseAt, pauseAt + second / 2);
    const double upAfter = level(kPipUpHz, resumeAt, resumeAt + second / 2),
                 downAfter = level(kPipDownHz, resumeAt, resumeAt + second / 2);
    const double quiet = level(kPipUpHz, from("looked at in the open", 0.2), from("quiet", 0.0));
    // The pause holds everything but its own sounds: the flock is still while the menu is up.
    const double flockBefore = band(kFlockTwitterBand, from("flock back", 1.0), from("flock heard", 0.0));
    const double flockInThePause = band(kFlockTwitterBand, from("paused", 0.1), from("pause held", 0.0));
    EXPECT_GT(flockBefore, 1e-4) << "the flock";
    EXPECT_LT(Db(flockInThePause / flockBefore), -10.0) << flockInThePause << " against " << flockBefore;
    EXPECT_GT(upInPause, 1e-4) << "the pip up";
    EXPECT_GT(Db(upInPause / std::max(quiet, 1e-9)), 10.0) << "the pip up over the quiet before";
    EXPECT_GT(Db(upInPause / downInPause), 6.0) << "up as the game pauses";
    EXPECT_GT(Db(downAfter / upAfter), 6.0) << "down as it goes on";

    // The flock falls silent as the thunder claps (a pause of its sound) and twitters again after
    // (its resume).
    const double flockInTheThunder = band(kFlockTwitterBand, from("thunder", 0.6), from("thunder", 3.6));
    const double flockAfter = band(kFlockTwitterBand, from("thunder", 5.5), from("thunder passing", 0.0));
    EXPECT_LT(Db(flockInTheThunder / flockBefore), -10.0) << flockInTheThunder << " against " << flockBefore;
    EXPECT_GT(Db(flockAfter / flockInTheThunder), 10.0) << flockAfter << " against " << flockInTheThunder;
    EXPECT_LT(sound.Peak(), 0.99f);
}

}  // namespace
