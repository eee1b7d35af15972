// The game's sound logic: the music's callback, arriving on another thread, only marks the beat
// and the sync entry; the next update on the main thread plays the phantoms waiting for them,
// once per queueing, and a phantom destroyed while waiting is not played. Every frame the
// player's height, speed and distance become game parameters, without dividing by a zero speed.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "AudioLogicProbe.h"
#include "GameSoundLogicProbe.h"
#include "HeldSoundSystem.h"
#include "PlayTestSupport.h"
#include "QuorvPhantomProbe.h"
#include "game/systems/GameSoundLogic.h"
#include "game/world/AudioLogic.h"
#include "support/TempTree.h"
#include "tests/sound/system/SoundSystemProbes.h"

namespace {

using namespace playtest;

class GameSoundLogicTest : public PlayFixture {
protected:
    GameSoundLogicTest() {
        Flight still;
        still.forwardSpeed = 0;
        Blueprints(VehicleBlueprint("Vehicle") + VehicleBlueprint("Stalled", still) +
                   PhantomBlueprint("OnBeat", "Play_Chime", false, true) +
                   PhantomBlueprint("OnSync", "Play_Theme", true, false));
        sound.Name({"Play_Player_Wind", "Play_Surface", "Play_Epic_Strings", "Play_Flock", "Play_Chime", "Play_Theme"});
    }
    ~GameSoundLogicTest() override {
        logic.Term();
        factory.Shutdown();
    }
    // The callback as the sound engine's thread delivers it.
    void Deliver(uint32_t type) {
        SX::SxCallbackInfo info{};
        info.pCookie = &logic;
        std::thread music([&] { QV::GameSoundLogic::OnMusicCallback(static_cast<SX::SxCallbackType>(type), &info); });
        music.join();
    }
    static QV::QuorvPhantom* PhantomOf(SD::GameObject* object) {
        return Get<QV::QuorvPhantom>(object, SD::CID_QuorvPhantom);
    }

    // The sounds the world posted; the music's own event on its object is left out.
    std::vector<std::string> Posts() {
        if (SD::GameObject* music = qvtest::GameSoundLogicProbe::MusicObject(logic)) sound.Ignore(music);
        return sound.Posts();
    }

    gametest::HeldSoundSystem sound;
    QV::GameSoundLogic logic{recorder};
};

TEST_F(GameSoundLogicTest, StartingTheMusicPostsTheBedsAndSetsTheStartStates) {
    logic.Init();
    ASSERT_NE(qvtest::GameSoundLogicProbe::MusicObject(logic), nullptr);
    EXPECT_EQ(qvtest::GameSoundLogicProbe::MusicObject(logic)->GetName(), "Interactive Music");
    EXPECT_EQ(Posts(), (std::vector<std::string>{"Play_Player_Wind on global", "Play_Surface on global",
                                                 "Play_Epic_Strings on global", "Play_Flock on global"}));
    EXPECT_EQ(recorder.states, (std::vector<std::string>{"A1F25A7F 4CE3F731", "A284B748 BABF0E02"}));
}

// The master volume is the one the HUD's slider shows, kept within 0..1. The sound is handed it
// as the master bus's parameter when it starts and then, with or without a player, on the frame
// it changes only: a send would stop a fade of that parameter. The emitters' distance parameter
// is installed with the start.
TEST_F(GameSoundLogicTest, TheMasterVolumeIsHandedToTheSoundAsItStartsAndWhenItChanges) {
    QV::AudioLogic_& audio = QV::AudioLogic_::GetInstance();
    SD::GhostEngine_& ghost = SD::GhostEngine_::GetInstance();
    ghost.SetDistanceParameter(0);
    audio.SetGlobalVolume(0.6f);
    logic.Init();
    EXPECT_EQ(recorder.parameters, (std::map<uint32_t, float>{{QV::GameSoundLogic::kVolumeParameter, 0.6f}}));
    EXPECT_EQ(qvtest::GhostProbe::DistanceParameter(ghost), QV::GameSoundLogic::kEngineDistanceParameter);
    const struct {
        float set, held;
        bool sent;
    } cases[] = {{0.6f, 0.6f, false}, {1.5f, 1.0f, true}, {1.0f, 1.0f, false}, {-2.0f, 0.0f, true}, {0.3f, 0.3f, true}};
    for (const auto& c : cases) {
        audio.SetGlobalVolume(c.set);
        EXPECT_EQ(audio.GetGlobalVolume(), c.held) << c.set;
        for (int frame = 0; frame < 2; ++frame) {
            recorder.parameters.clear();
            logic.Update(0.1f);
            std::map<uint32_t, float> sent;
            if (c.sent && frame == 0) sent[QV::GameSoundLogic::kVolumeParameter] = c.held;
            EXPECT_EQ(recorder.parameters, sent)
                << "no player: the volume alone, when it changed; " << c.set << ", frame " << frame;
        }
    }
}

TEST_F(GameSoundLogicTest, BeatsAndSyncEntriesFromTheMusicThreadPlayOnTheMainThread) {
    SD::GameObject* bell = Spawn("OnBeat", "Bell");
    auto* beat = PhantomOf(bell);
    auto* sync = PhantomOf(Spawn("OnSync", "Theme"));
    sound.Name(bell);
    beat->PlaySound();
    sync->PlaySound();
    QV::AudioLogic_::GetInstance().QueueForSyncEntry(sync);  // queued twice: plays twice
    Deliver(QV::GameSoundLogic::kBeat);
    Deliver(QV::GameSoundLogic::kSyncEntry);
    Deliver(0x0200);  // a bar changes nothing
    // Nothing is played on the music's thread.
    EXPECT_TRUE(qvtest::GameSoundLogicProbe::BeatPending(logic));
    EXPECT_TRUE(qvtest::GameSoundLogicProbe::SyncEntryPending(logic));
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(qvtest::AudioLogicProbe::SyncQueueSize(QV::AudioLogic_::GetInstance()), 2u);

    logic.Update(0.1f);
    EXPECT_FALSE(qvtest::GameSoundLogicProbe::BeatPending(logic));
    EXPECT_EQ(Posts(), std::vector<std::string>{"Play_Chime on Bell"});
    EXPECT_EQ(SD::GhostEngine_::GetInstance().FindSoundObject(qvtest::QuorvPhantomProbe::BeatObject(*beat))->name, "");
    EXPECT_EQ(qvtest::AudioLogicProbe::SyncQueueSize(QV::AudioLogic_::GetInstance()), 0u);
    EXPECT_TRUE(sync->IsPlaying());
    // The next beat finds nothing waiting.
    Deliver(QV::GameSoundLogic::kBeat);
    logic.Update(0.1f);
    EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(GameSoundLogicTest, APhantomDestroyedWhileWaitingLeavesTheQueues) {
    SD::GameObject* bell = Spawn("OnBeat", "Bell");
    SD::GameObject* theme = Spawn("OnSync", "Theme");
    PhantomOf(bell)->PlaySound();
    PhantomOf(theme)->PlaySound();
    factory.DestroyGameObject(bell);
    factory.DestroyGameObject(theme);
    factory.Update(0);
    EXPECT_EQ(qvtest::AudioLogicProbe::SyncQueueSize(QV::AudioLogic_::GetInstance()), 0u);
    EXPECT_EQ(qvtest::AudioLogicProbe::BeatQueueSize(QV::AudioLogic_::GetInstance()), 0u);
    Deliver(QV::GameSoundLogic::kBeat);
    Deliver(QV::GameSoundLogic::kSyncEntry);
    logic.Update(0.1f);
    EXPECT_TRUE(Posts().empty());
}

TEST_F(GameSoundLogicTest, ThePlayersHeightSpeedAndDistanceBecomeGameParameters) {
    logic.Update(0.1f);
    EXPECT_EQ(recorder.parameters.count(QV::GameSoundLogic::kRainParameter), 0u);  // no player yet
    EXPECT_EQ(recorder.parameters.size(), 1u) << "the master volume alone";
    SD::GameObject* player = Spawn("Vehicle", "Player");
    Play(1, 0.1f);
    BodyOf(player)->SetVelocity({0, 0, 250});
    QV::AudioLogic_::GetInstance().SetRainTarget(1.0f);
    logic.Update(0.1f);
    EXPECT_FLOAT_EQ(recorder.parameters[QV::GameSoundLogic::kHeightParameterA], 2.5f);
    EXPECT_FLOAT_EQ(recorder.parameters[QV::GameSoundLogic::kHeightFadeParameter], 0.5f);
    EXPECT_FLOAT_EQ(recorder.parameters[QV::GameSoundLogic::kSpeedParameter], 250.0f / 500.0f * 150.0f);
    EXPECT_FLOAT_EQ(recorder.parameters[QV::GameSoundLogic::kRainParameter], 0.05f);
    EXPECT_NEAR(recorder.parameters[QV::GameSoundLogic::kDistanceParameter], SD::Vec3(-63, 1000, 8846.74f).Length(),
                0.01f);

    // A vehicle with no forward speed reports no speed.
    factory.DestroyGameObject(player);
    factory.Update(0);
    Spawn("Stalled", "Player");
    logic.Update(0.1f);
    EXPECT_EQ(recorder.parameters[QV::GameSoundLogic::kSpeedParameter], 0.0f);
}

}  // namespace
