// The game's audio logic sets the sound engine's state of the season the season system holds; the
// music-aware phantom plays on the beat through a sound object, waits for the music through a
// sync request, or marks an empty sound as played.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "AudioLogicProbe.h"
#include "QuorvPhantomProbe.h"
#include "SowlarSystemProbe.h"
#include "WorldLogicTestSupport.h"

namespace {

using namespace worldtest;

// Each season the season system holds sets its state once, however many frames it lasts; the
// steps of the story end at the spring of the new year.
TEST(AudioLogic, TheSoundSetsTheStateOfEachSeasonTheSeasonSystemHoldsOnce) {
    qvtest::SowlarSystemProbe::Reset();
    qvtest::AudioLogicProbe::Reset();
    SoundRecorder recorder;
    QV::AudioLogic_& audio = QV::AudioLogic_::GetInstance();
    SD::WorldSeason& world = SD::WorldSeason::Get();
    const struct {
        std::function<void()> change;
        const char* state;  // the state set, or null for none
    } frames[] = {
        {[] {}, "A1F25A7F 4CE3F731"},  // spring, before any story
        {[] {}, nullptr},
        {[&] { world.SetSoundSeason(SD::SoundSeason::kSummer); }, "A1F25A7F 4CE3F732"},
        {[&] { world.SetSoundSeason(SD::SoundSeason::kSummer); }, nullptr},
        {[&] { world.StepSoundSeason(); }, "A1F25A7F 4CE3F733"},
        {[&] { world.StepSoundSeason(); }, "A1F25A7F 4CE3F734"},
        {[&] { world.StepSoundSeason(); }, "A1F25A7F 4CE3F735"},
        {[&] { world.StepSoundSeason(); }, nullptr},
        {[&] { world.SetSoundSeason(SD::SoundSeason::kFall); }, "A1F25A7F 4CE3F733"},
    };
    for (size_t frame = 0; frame < std::size(frames); ++frame) {
        recorder.states.clear();
        frames[frame].change();
        audio.FollowSeason(recorder);
        EXPECT_EQ(recorder.states,
                  frames[frame].state ? std::vector<std::string>{frames[frame].state} : std::vector<std::string>{})
            << "frame " << frame;
    }
    EXPECT_EQ(world.GetSoundSeason(), SD::SoundSeason::kFall);
    qvtest::AudioLogicProbe::Reset();
    qvtest::SowlarSystemProbe::Reset();
}

class QuorvPhantomTest : public WorldLogicFixture {
protected:
    QuorvPhantomTest() {
        Blueprints(PhantomBlueprint("OnBeat", "Play_Chime", false, true) +
                   PhantomBlueprint("OnSync", "Play_Theme", true, false) + PhantomBlueprint("Silent", "", true, true) +
                   PhantomBlueprint("Plain", "Play_Plain", false, false));
    }
    static QV::QuorvPhantom* PhantomOf(SD::GameObject* object) {
        return Get<QV::QuorvPhantom>(object, SD::CID_QuorvPhantom);
    }
};

TEST_F(QuorvPhantomTest, ThePhantomPlaysOnTheBeatWaitsForTheMusicOrPlaysAtOnce) {
    auto* beat = PhantomOf(Spawn("OnBeat", "Bell", {1, 2, 3}));
    ASSERT_NE(beat, nullptr);
    const SD::SoundObject* object =
        SD::GhostEngine_::GetInstance().FindSoundObject(qvtest::QuorvPhantomProbe::BeatObject(*beat));
    ASSERT_NE(object, nullptr);
    beat->PlaySound();
    EXPECT_TRUE(beat->SoundPlayed());
    EXPECT_EQ(object->name, "Play_Chime");
    EXPECT_EQ(object->position[2], 3.0f);

    auto* sync = PhantomOf(Spawn("OnSync", "Theme", {}));
    sync->PlaySound();
    EXPECT_EQ(qvtest::AudioLogicProbe::SyncQueueSize(QV::AudioLogic_::GetInstance()), 1u);
    EXPECT_TRUE(sync->SoundPlayed());
    EXPECT_FALSE(qvtest::QuorvPhantomProbe::PlaysOnSyncEntry(*sync));
    EXPECT_FALSE(sync->IsPlaying());

    auto* silent = PhantomOf(Spawn("Silent", "Silent", {}));
    silent->PlaySound();
    EXPECT_TRUE(silent->SoundPlayed());
    EXPECT_EQ(qvtest::AudioLogicProbe::SyncQueueSize(QV::AudioLogic_::GetInstance()), 1u);

    auto* plain = PhantomOf(Spawn("Plain", "Plain", {}));
    plain->PlaySound();
    EXPECT_TRUE(plain->SoundPlayed());
    EXPECT_TRUE(plain->IsPlaying());
}

// The vehicle's notes wait for the beat on its object: one of a name per object however often
// it is asked for, gone on the beat, and gone with an object that goes away first.
TEST_F(QuorvPhantomTest, EventsWaitForTheBeatOncePerObjectAndLeaveWithTheirObject) {
    QV::AudioLogic_& audio = QV::AudioLogic_::GetInstance();
    SD::GameObject* vehicle = Spawn("Plain", "Vehicle", {});
    SD::GameObject* other = Spawn("Plain", "Other", {});
    ASSERT_TRUE(vehicle && other);
    for (int i = 0; i < 3; ++i) audio.QueueEventForBeat("Play_Piano", vehicle);
    audio.QueueEventForBeat("Play_Chime", vehicle);
    audio.QueueEventForBeat("Play_Piano", other);
    EXPECT_EQ(qvtest::AudioLogicProbe::BeatEventCount(audio), 3u);
    audio.UnqueueEvents(other);
    EXPECT_EQ(qvtest::AudioLogicProbe::BeatEventCount(audio), 2u);
    audio.PlayBeat();
    EXPECT_EQ(qvtest::AudioLogicProbe::BeatEventCount(audio), 0u);
    audio.QueueEventForBeat("Play_Piano", vehicle);
    EXPECT_EQ(qvtest::AudioLogicProbe::BeatEventCount(audio), 1u) << "asked for again after the beat";
    audio.UnqueueEvents(vehicle);
}

TEST_F(QuorvPhantomTest, ItsDataAddsTheMusicFlagsAfterThePhantomsOwn) {
    auto* beat = PhantomOf(Spawn("OnBeat", "Bell", {}));
    EXPECT_EQ(beat->VGetID(), SD::CID_QuorvPhantom);
    EXPECT_EQ(Written(*beat, 2),
              (std::vector<std::string>{"Event Name=Play_Chime", "Is 3D?=false", "Begin Playing?=false",
                                        "Play On Music Sync Entry?=false", "Play On Beat?=true"}));
}

}  // namespace
