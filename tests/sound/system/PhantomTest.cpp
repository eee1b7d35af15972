// A Phantom on a game object plays its event through the engine's sound system: the tone is
// measured on the output device, and destroying the phantom stops it.
#include <gtest/gtest.h>

#include "core/Logger.h"
#include "engine/GameObject.h"
#include "sound/engine/CSxEngine.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/Phantom.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/system/SoundSystemFixture.h"

using namespace soundtest;
namespace control = platform::audio::control;

namespace {

// Fixture: starts the ghost engine on a temporary tree holding the Init and Game banks, stops the
// audio thread so each test renders audio by hand through RunFrames, and captures device output
// from setup on.
class PhantomRun : public ::testing::Test {
protected:
    void SetUp() override {
        control::Reset();
        tree.Write("Audio/Init.bnk", InitBank());
        tree.Write("Audio/Game.bnk", GameBank());
        // The settings give the banks' folder, the bank to load at start ("Game.bnk"), and an
        // empty third field.
        ghost.SetSettings(SD::Manager::Settings{tree.Path("Audio/"), "Game.bnk", ""});
        ghost.Initialize();
        ASSERT_TRUE(ghost.GetManager()->Started());
        // With the thread stopped, audio is produced only when RunFrames calls Perform, so the
        // capture follows game frames one for one.
        SX::SxEngine().AudioMgr().StopThread();
        control::StartCapture();
    }
    void TearDown() override {
        control::StopCapture();
        // The audio thread is started again before Shutdown, and the teardown fails if it cannot
        // start.
        ASSERT_EQ(SX::SxEngine().AudioMgr().Start(SX::SxThreadProperties()), SX::SX_Success);
        ghost.Shutdown();
        control::Reset();
    }
    // Each frame updates the game and the manual clock by the same 0.0214 s, then renders one
    // audio pass.
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            ghost.Update(0.0214f);
            clock.Advance(0.0214);
            SX::SxEngine().AudioMgr().Perform();
        }
    }
    qvtest::TempTree tree;
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    SD::GhostEngine_ ghost;
    SD::GameObject object;
};

TEST_F(PhantomRun, BeginPlayingPostsTheEventOnItsObjectAndTheToneIsHeard) {
    auto* phantom = new SD::Phantom();
    phantom->SetOwner(&object);
    phantom->SetEventName("Play_Tone");
    phantom->SetBegin(true);
    phantom->VInitialize(false);
    phantom->VRegister();
    EXPECT_EQ(ghost.PhantomCount(), 1u);
    EXPECT_EQ(ghost.Emitters().size(), 1u);
    // SetBegin(true) posts the event during VInitialize, yet the playing flag is expected to stay
    // false, unlike after Play().
    EXPECT_FALSE(phantom->IsPlaying()) << "posting at initialisation leaves the playing flag";
    EXPECT_NE(phantom->SoundID(), SD::kDefaultSoundObject);
    RunFrames(40);
    const Heard heard = Listen(TakeCapture().left);
    EXPECT_NEAR(heard.frequency, kToneHz, 10.0);
    // The expected peak is the tone's amplitude scaled by sqrt(0.5), about 0.707 of it.
    EXPECT_NEAR(heard.peak, kToneAmplitude * std::sqrt(0.5), 0.02);
    EXPECT_EQ(ghost.Summary(), "sounds played 1");
    phantom->VUnregister();
    delete phantom;
    EXPECT_EQ(ghost.PhantomCount(), 0u);
    EXPECT_EQ(ghost.Emitters().size(), 0u);
}

TEST_F(PhantomRun, DestroyingAPhantomStopsItsSound) {
    auto* phantom = new SD::Phantom();
    phantom->SetOwner(&object);
    phantom->SetEventName("Play_Tone");
    phantom->VInitialize(false);
    phantom->Play();
    EXPECT_TRUE(phantom->IsPlaying());
    RunFrames(3);
    // The bytes captured before the delete mark where the sound must stop.
    const size_t heardBefore = control::CapturedBytes();
    delete phantom;
    RunFrames(20);
    const std::vector<float> left = TakeCapture().left;
    const size_t channels = control::CapturedFormat().channels;
    // Past a frame for the stop to reach the audio thread, nothing more sounds.
    const size_t quietFrom = heardBefore / 2 / channels + 2 * 1024;
    // Without frames past that point, the silence check below would prove nothing.
    ASSERT_LT(quietFrom, left.size());
    float loudest = 0.0f;
    for (size_t i = quietFrom; i < left.size(); ++i) loudest = std::max(loudest, std::fabs(left[i]));
    EXPECT_EQ(loudest, 0.0f);
    // Listen spans the whole capture, so this peak comes from before the delete.
    EXPECT_GT(Listen(left).peak, 0.3) << "it did play before";
}

TEST_F(PhantomRun, DestroyingAPhantomLeavesAnotherObjectOfTheSameNameSounding) {
    SD::GameObject other;
    // Both default objects share a name, so deleting one phantom must stop only its own object's
    // sound.
    ASSERT_EQ(other.GetName(), object.GetName());
    auto* first = new SD::Phantom();
    first->SetOwner(&object);
    first->SetEventName("Play_Tone");
    first->VInitialize(false);
    // The second phantom is on the stack and keeps playing until the test ends.
    SD::Phantom second;
    second.SetOwner(&other);
    second.SetEventName("Play_Tone");
    second.SetBegin(true);
    second.VInitialize(false);
    RunFrames(3);
    const size_t before = control::CapturedBytes() / 2 / control::CapturedFormat().channels;
    delete first;
    RunFrames(10);
    std::vector<float> left = TakeCapture().left;
    // The samples up to the delete plus 2 * 1024 frames are dropped, so only sound after the stop
    // is measured.
    left.erase(left.begin(), left.begin() + long(before + 2 * 1024));
    EXPECT_NEAR(Listen(left).peak, kToneAmplitude * std::sqrt(0.5), 0.02);
    RunFrames(20);  // to the tone's end: the banks unload at shutdown once no voice plays from them
}

// An event no loaded bank holds plays nothing, told once for its name with the field and name.
TEST_F(PhantomRun, AnEventNoBankHoldsIsToldOnce) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    SD::Phantom first, second;
    // Both phantoms post the same unknown event, and the log check below expects a single message
    // for that name.
    for (SD::Phantom* phantom : {&first, &second}) {
        phantom->SetOwner(&object);
        phantom->SetEventName("Play_Nothing");
        phantom->SetBegin(true);
        phantom->VInitialize(false);
    }
    const std::string log = err.Text();
    EXPECT_EQ(qvtest::Occurrences(log,
                                  "Phantom of an object: \"Event Name\" Play_Nothing is in no loaded bank; "
                                  "nothing is played"),
              1u)
        << log;
    EXPECT_EQ(ghost.GetManager()->SoundsPlayed(), 0u);
}

TEST_F(PhantomRun, AnEmptyEventNamePostsNothing) {
    SD::Phantom phantom;
    phantom.SetOwner(&object);
    phantom.SetBegin(true);
    phantom.VInitialize(false);
    phantom.Play();
    // Play sets the playing flag even with no event name, while the manager still counts no sound
    // played.
    EXPECT_TRUE(phantom.IsPlaying());
    EXPECT_EQ(ghost.GetManager()->SoundsPlayed(), 0u);
}

}  // namespace
