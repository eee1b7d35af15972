/*
 * Exercises the game's play states (the world's intro, pause and quit prompt, end credits,
 * narration queue, firefly release, the escort mission and the developer and test levels) through
 * a state-manager fixture on a manual clock. The Play fixture registers component creators and
 * every level, then initializes the states. Each test changes level and waits with SecondsUntilIn
 * until that state runs its own updates, then taps keys, steps frames and reads the results back
 * through probes. Teardown shuts the states down before resetting the season-cycle and sound-logic
 * instances, whose state otherwise carries from one test to the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AudioLogicProbe.h"
#include "PlayerLogicProbe.h"
#include "ProximityTriggersProbe.h"
#include "SowlarSystemProbe.h"
#include "StatesTestSupport.h"
#include "WorldProbe.h"
#include "game/components/ProximityTriggers.h"
#include "game/components/SowlarSystem.h"
#include "game/components/Spawner.h"
#include "game/fireflies/FireflyManager.h"
#include "game/player/PlayerLogic.h"
#include "game/states/EscortMission.h"
#include "game/states/TestStates.h"
#include "game/states/World.h"
#include "game/world/AudioLogic.h"
#include "graphics/components/Geometry.h"
#include "tests/graphics/GraphicsInspector.h"
#include "tests/support/EngineCoreProbe.h"

namespace {

// The play states over the sample blueprints on a manual clock, with the vehicle, the narration
// triggers, the sound logic and the season cycle they drive.
class Play : public hudtest::StatesFixture {
protected:
    // The component creators go in before Start and the levels, so objects the states build from
    // blueprints with these components can be made.
    void SetUp() override {
        factory.RegisterComponentCreator("Spawner", SD::CID_Spawner, new SD::ComponentCreator<QV::Spawner>);
        factory.RegisterComponentCreator("Geometry", SD::CID_Geometry, new SD::ComponentCreator<Aperture::Geometry>);
        factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
        factory.RegisterComponentCreator("HudFadeTrigger", SD::CID_HudFadeTrigger,
                                         new SD::ComponentCreator<QV::HudFadeTrigger>);
        Start();
        states.RegisterLevel(new QV::World(), "World");
        states.RegisterLevel(new hudtest::IdleLevel(), "MainMenu");  // the state the play states go back to
        states.RegisterLevel(new QV::World_EscortMission(), "World_EscortMission");
        states.RegisterLevel(new QV::TestLevel(), "TestLevel");
        states.RegisterLevel(new QV::BuildMode(), "BuildMode");
        states.RegisterLevel(new QV::SowlarTestBed(), "SowlarTestBed");
        states.RegisterLevel(new QV::Graphics_Test(), "Graphics_Test");
        states.RegisterLevel(new QV::Logic_Test(), "Logic_Test");
        // Initialize comes after every level is registered, so it covers all eight of them.
        states.Initialize();
        // These are the names the tests later expect to find among sound.Lines() and
        // sound.Events().
        sound.Name({"Narration_1_Sound", "Narration_3_Sound", "Narration_From_The_Start"});
    }
    // The states shut down first, while the singletons they use are still as the test left them;
    // only then are those singletons reset.
    ~Play() override {
        states.Shutdown();
        qvtest::SowlarSystemProbe::Reset();
        qvtest::AudioLogicProbe::Reset();
    }
    // Frames of `dt` until the state runs its own updates; the seconds that took, or -1.
    float SecondsUntilIn(const std::string& name, float dt = 0.05f) {
        // The loop checks before stepping, so a state that is already running returns 0. At the
        // default 0.05 s a frame, 2000 frames give up after 100 seconds and return -1.
        for (int i = 0; i < 2000; ++i) {
            if (Running(name)) return static_cast<float>(i) * dt;
            StateFrame(dt);
        }
        return -1.0f;
    }
    QV::World& TheWorld() { return static_cast<QV::World&>(*states.FindLevel("World")); }
    bool ControlsEnabled() {
        // Without a Player object, or without a PlayerLogic on it, the controls count as disabled.
        auto* logic = Named("Player") ? Named("Player")->GetComponent(SD::CID_Player) : nullptr;
        return logic && qvtest::PlayerLogicProbe::ControlsEnabled(*static_cast<QV::PlayerLogic*>(logic));
    }
    // The story's lines whose fade has begun, in story order.
    std::vector<std::string> LinesShown() {
        std::vector<std::string> shown;
        // Lines are read as Narr_1 to Narr_kNarrationSteps, which keeps story order; a missing
        // object or one without a HudFade is skipped.
        for (int step = 1; step <= QV::HudFadeTrigger::kNarrationSteps; ++step) {
            const std::string name = "Narr_" + std::to_string(step);
            SD::GameObject* line = Named(name.c_str());
            auto* fade = line ? static_cast<QV::HudFade*>(line->GetComponent(SD::CID_HudFade)) : nullptr;
            if (fade && fade->GetPhase() != QV::HudFade::kWaiting) shown.push_back(name);
        }
        return shown;
    }
};

TEST_F(Play, TheIntroShowsItsSlidesForAboutThirtyOneSecondsThenHandsOverTheVehicle) {
    SD::GameObject* spawner = factory.CreateObject("ObjectTemplates/FireflySpawner", nullptr);
    ASSERT_NE(spawner, nullptr);
    spawner->Initialize(false);
    auto* spawnerLogic = static_cast<QV::Spawner*>(spawner->GetComponent(SD::CID_Spawner));
    // The template's spawner starts switched off; the intro's end is what turns it on.
    ASSERT_FALSE(spawnerLogic->GetSpawn_state());
    // What an earlier run left in the sound logic, the renderer and the season cycle.
    QV::AudioLogic_& audio = QV::AudioLogic_::GetInstance();
    // Each of these is set to the opposite of what the world sets on entry, so the checks below
    // show the world resetting it.
    SD::WorldSeason::Get().SetSoundSeason(SD::SoundSeason::kWinter);
    audio.SetRainTarget(0.7f);
    graphics->SetSkyEnabled(false);
    QV::SowlarSystem_& seasons = QV::SowlarSystem_::GetInstance();
    qvtest::SowlarSystemProbe::SetStoryCounter(seasons, 5);
    seasons.SetEndOfGame(true);

    states.ChangeLevelTo("World");
    // Two frames let the level change go through and the world build its objects, slides included.
    StateFrame();
    StateFrame();
    // This count includes the slides, so the drop checked at the end is exactly the slides going.
    const size_t withSlides = factory.GetPool().GetLiveCount();
    ASSERT_NE(Named("Player"), nullptr);
    EXPECT_NE(Named("WingBackLeft"), nullptr);
    EXPECT_NE(Named("PlayerCam"), nullptr);
    EXPECT_NE(Named("NarrHudFadeTrigger"), nullptr);
    EXPECT_FALSE(ControlsEnabled()) << "no driving during the intro";
    // The world starts with its music's first state, no rain, under its sky, at the start of the
    // story; it makes no firefly manager of its own.
    EXPECT_EQ(SD::WorldSeason::Get().GetSoundSeason(), SD::SoundSeason::kSummer);
    EXPECT_EQ(audio.GetRainTarget(), 0.0f);
    EXPECT_TRUE(Aperture::GraphicsInspector(*graphics).SkyEnabled());
    EXPECT_EQ(seasons.GetStoryCounter(), 0);
    EXPECT_FALSE(seasons.IsEndOfGame());
    EXPECT_EQ(QV::Firefly_Manager::Existing(), nullptr);

    // 0.6 + 7.5 + 0.6 + 7.5 + 7.5 + 7.5 s, each of the twelve waits ending within a frame of 0.05
    // s.
    const float seconds = SecondsUntilIn("World");
    // The waits add up to 31.2 s; the upper bound allows 13 further frames of 0.05 s, so 31.85 s.
    EXPECT_GE(seconds, 31.2f);
    EXPECT_LE(seconds, 31.2f + 13 * 0.05f);
    EXPECT_EQ(qvtest::WorldProbe::SlidePhase(TheWorld()), QV::World::kSlidesDone);
    // A drop of exactly kSlideCount also shows that nothing else was made or destroyed during the
    // intro.
    EXPECT_EQ(factory.GetPool().GetLiveCount(), withSlides - QV::World::kSlideCount) << "every slide is gone";
    EXPECT_TRUE(ControlsEnabled()) << "the vehicle is handed over";
    EXPECT_TRUE(spawnerLogic->GetSpawn_state()) << "the initial group's spawner starts";
}

TEST_F(Play, PauseGreysTheVehicleAndTheQuitPromptClosesFirst) {
    states.ChangeLevelTo("World");
    ASSERT_GE(SecondsUntilIn("World"), 0.0f);
    SD::GameObject* player = Named("Player");
    auto* geometry = static_cast<Aperture::Geometry*>(player->GetComponent(SD::CID_Geometry));
    ASSERT_NE(geometry, nullptr);
    // An unusual colour, so that resuming can be seen to bring back this colour rather than a
    // default one.
    geometry->SetColor(SD::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    // This clears the recorded sound events, so the list checked after resuming holds only the
    // pause and resume ones.
    sound.Forget();

    TapState(SD::xpad1_B);
    EXPECT_EQ(states.GetPlayState(), 0) << "Unpause while running does nothing";
    TapState(SD::key_ESCAPE);
    EXPECT_EQ(states.GetPlayState(), 1);
    // While paused, the vehicle's geometry is drawn in half-transparent grey.
    EXPECT_EQ(geometry->GetColor(), SD::Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    ASSERT_NE(OpenHud("PromptToQuit"), nullptr);
    // The prompt's owner is given a name so that its destruction can be checked through Named.
    hud.FrontCollector()->GetOwner()->NameObject("QuitPrompt");
    // The second Escape closes the prompt first and does not resume.
    TapState(SD::key_ESCAPE);
    EXPECT_EQ(Named("QuitPrompt"), nullptr);
    EXPECT_EQ(states.GetPlayState(), 1) << "closing the prompt leaves the pause as it was";
    TapState(SD::xpad1_B);
    EXPECT_EQ(states.GetPlayState(), 0);
    EXPECT_EQ(geometry->GetColor(), SD::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    // Resumed, the narration's line starts again from its beginning.
    EXPECT_EQ(sound.Events(), (std::vector<std::string>{"Pause_Master_Audio_Bus", "Resume_Master_Audio_Bus",
                                                        "Narration_From_The_Start"}));

    // The backquote leaves for the menu by setting the pending level; the change itself has not
    // yet happened.
    TapState(SD::key_TILDA);
    EXPECT_EQ(states.GetPendingLevel(), states.FindLevel("MainMenu"));
}

TEST_F(Play, AtTheEndOfTheGameTheCreditsRollAndPauseIsOff) {
    states.ChangeLevelTo("World");
    ASSERT_GE(SecondsUntilIn("World"), 0.0f);
    // At the end of the game, Escape no longer pauses; it brings up the credits instead.
    QV::SowlarSystem_::GetInstance().SetEndOfGame(true);
    TapState(SD::key_ESCAPE);
    EXPECT_EQ(states.GetPlayState(), 0);
    SD::GameObject* credits = Named("Credits");
    ASSERT_NE(credits, nullptr);
    // From y 0.5 down to -2.7 at 0.07 a second: about 45.7 s.
    int frames = 0;
    // The loop runs until the world asks for another level, for at most 1000 frames, which is 100
    // s.
    while (states.GetPendingLevel() == states.FindLevel("World") && frames < 1000) {
        StateFrame(0.1f);
        ++frames;
    }
    // The credits travel 0.5 − (−2.7) = 3.2 at 0.07 a second, about 45.71 s; 0.3 s allows three
    // frames either way.
    EXPECT_NEAR(frames * 0.1f, 3.2f / 0.07f, 0.3f);
    EXPECT_EQ(states.GetPendingLevel(), states.FindLevel("MainMenu"));
}

TEST_F(Play, TheNarrationQueueShowsItsFrontAndDropsLinesWhoseObjectIsGone) {
    states.ChangeLevelTo("World");
    ASSERT_GE(SecondsUntilIn("World"), 0.0f);
    QV::World& world = TheWorld();
    QV::SowlarSystem_& story = QV::SowlarSystem_::GetInstance();
    // This second trigger, made from the same blueprint, goes to the front of the queue, ahead of
    // the world's own.
    SD::GameObject* first = factory.CreateObject("World/NarrHudFadeTrigger", nullptr);
    ASSERT_NE(first, nullptr);
    first->Initialize(false);
    SD::GameObject* second = Named("NarrHudFadeTrigger");
    world.PushNarration(first->GetHandle());
    world.PushNarration(second->GetHandle());
    sound.Forget();
    // A line's fade moves on the frame after the one that shows it.
    qvtest::SowlarSystemProbe::SetStoryCounter(story, 1);
    StateFrame();
    StateFrame();
    EXPECT_EQ(LinesShown(), std::vector<std::string>{"Narr_1"});
    EXPECT_EQ(sound.Lines(), std::vector<std::string>{"Narration_1_Sound"}) << "the front trigger alone narrates";
    // factory.Update(0) carries out the destruction, so the front handle no longer resolves.
    factory.DestroyGameObject(first);
    factory.Update(0.0f);
    qvtest::SowlarSystemProbe::SetStoryCounter(story, 2);
    // On this frame the queue drops the dead front entry, and the world's trigger, now at the
    // front, shows Narr_2; the queue is left with that one entry.
    StateFrame();
    StateFrame();
    EXPECT_EQ(LinesShown(), (std::vector<std::string>{"Narr_1", "Narr_2"}));
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), 1u);
    // The second pop acts on an already empty queue and the count stays at 0.
    world.PopNarration();
    world.PopNarration();
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), 0u);
    // Pushing kNarrationCapacity + 3 times stops at capacity; the extra three are not kept.
    for (size_t i = 0; i < QV::World::kNarrationCapacity + 3; ++i) world.PushNarration(second->GetHandle());
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), QV::World::kNarrationCapacity);
}

// A HUD fade trigger the vehicle comes near joins the world's queue of lines behind those
// already there; once its HUD has ended it takes out its own entry alone, wherever it stands
// (here across the end of the ring). One whose HUD is gone before it is reached completes at once
// and takes nothing out.
TEST_F(Play, AHudFadeTriggerQueuesOnTheWorldAndTakesOutOnlyItsOwnLine) {
    states.ChangeLevelTo("World");
    ASSERT_GE(SecondsUntilIn("World"), 0.0f);
    QV::World& world = TheWorld();
    // Pushing and popping capacity − 1 times moves the queue's start, so the three entries pushed
    // below straddle the end of the ring.
    for (size_t i = 0; i + 1 < QV::World::kNarrationCapacity; ++i) {
        world.PushNarration(Named("Player")->GetHandle());
        world.PopNarration();
    }
    const SD::GameObjectHandle before = Named("NarrHudFadeTrigger")->GetHandle();
    const SD::GameObjectHandle after = Named("Player")->GetHandle();
    world.PushNarration(before);
    SD::GameObject* narrator = factory.CreateObject("WorldLogic/Narrator", nullptr);
    ASSERT_NE(narrator, nullptr);
    // The narrator is 500 units away along z, too far to be queued on the next frame.
    narrator->GetTransform().SetPos(Named("Player")->GetTransform().GetPos() + SD::Vec3(0.0f, 0.0f, 500.0f));
    narrator->Initialize(false);
    auto* trigger = static_cast<QV::HudFadeTrigger*>(narrator->GetComponent(SD::CID_HudFadeTrigger));
    StateFrame();
    EXPECT_FALSE(qvtest::HudFadeTriggerProbe::IsQueued(*trigger)) << "far from the vehicle";
    narrator->GetTransform().SetPos(Named("Player")->GetTransform().GetPos());
    StateFrame();
    ASSERT_TRUE(qvtest::HudFadeTriggerProbe::IsQueued(*trigger));
    world.PushNarration(after);
    // The queue now holds before, the narrator's own entry and after, in that order.
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), 3u);
    // Its HUD is the story's first line.
    factory.DestroyGameObject(Named("Narr_1"));
    // Over these frames the trigger finds its HUD ended, completes and removes only its own entry.
    StateFrame();
    StateFrame();
    EXPECT_TRUE(trigger->IsDone());
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), 2u);
    // RemoveNarration returns false here because the trigger has already removed its own entry.
    EXPECT_FALSE(world.RemoveNarration(narrator->GetHandle()));
    EXPECT_TRUE(world.RemoveNarration(after));
    EXPECT_TRUE(world.RemoveNarration(before));
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), 0u);

    world.PushNarration(before);
    // Narr_1 is already destroyed, so this trigger is done on its first frame and leaves the
    // queued entry alone.
    SD::GameObject* late = factory.CreateObject("WorldLogic/Narrator", nullptr);
    ASSERT_NE(late, nullptr);
    late->GetTransform().SetPos(Named("Player")->GetTransform().GetPos());
    late->Initialize(false);
    StateFrame();
    EXPECT_TRUE(static_cast<QV::HudFadeTrigger*>(late->GetComponent(SD::CID_HudFadeTrigger))->IsDone());
    EXPECT_EQ(qvtest::WorldProbe::NarrationCount(world), 1u) << "the line already queued stays";
}

TEST_F(Play, TheFrontTriggerPlaysTheLineOfTheStorysStepOnceAndStartsItsFade) {
    states.ChangeLevelTo("World");
    ASSERT_GE(SecondsUntilIn("World"), 0.0f);
    SD::GameObject* narrator = Named("NarrHudFadeTrigger");
    ASSERT_NE(narrator, nullptr);
    TheWorld().PushNarration(narrator->GetHandle());
    // With the story counter at 3, the front trigger plays Narration_3_Sound once and fades in
    // Narr_3 alone.
    qvtest::SowlarSystemProbe::SetStoryCounter(QV::SowlarSystem_::GetInstance(), 3);
    sound.Forget();
    StateFrame();
    StateFrame();
    EXPECT_EQ(sound.Lines(), std::vector<std::string>{"Narration_3_Sound"});
    EXPECT_EQ(LinesShown(), std::vector<std::string>{"Narr_3"});
}

TEST_F(Play, ReleaseTakesFirefliesOffTheListedSpawnersUntilNoneHoldAny) {
    states.ChangeLevelTo("World");
    ASSERT_GE(SecondsUntilIn("World"), 0.0f);
    SD::GameObject* spawner = factory.CreateObject("ObjectTemplates/FireflySpawner", nullptr);
    spawner->Initialize(false);
    QV::World& world = TheWorld();
    world.AddReleaseSpawner(spawner->GetHandle());
    // Adding the same spawner a second time is ignored, so the list holds one entry.
    world.AddReleaseSpawner(spawner->GetHandle());
    EXPECT_EQ(qvtest::WorldProbe::ReleaseSpawners(world).size(), 1u);
    world.BeginSummerEvent();
    EXPECT_TRUE(qvtest::WorldProbe::IsReleaseActive(world));
    StateFrame(0.25f);  // the empty spawner leaves the list
    EXPECT_EQ(qvtest::WorldProbe::ReleaseSpawners(world).size(), 0u);
    // On the next frame the empty list ends the release.
    StateFrame(0.25f);
    EXPECT_FALSE(qvtest::WorldProbe::IsReleaseActive(world));
}

TEST_F(Play, TheEscortMissionPausesOnEscapeAndBackOnlyResumes) {
    states.ChangeLevelTo("World_EscortMission");
    ASSERT_GE(SecondsUntilIn("World_EscortMission"), 0.0f);
    EXPECT_NE(Named("Player"), nullptr);
    EXPECT_NE(Named("Wbar2"), nullptr);
    // B only resumes, so while running it changes nothing.
    TapState(SD::xpad1_B);
    EXPECT_EQ(states.GetPlayState(), 0);
    TapState(SD::key_ESCAPE);
    EXPECT_EQ(states.GetPlayState(), 1);
    TapState(SD::key_ESCAPE);
    EXPECT_EQ(states.GetPlayState(), 0);
    // Escape pauses and B resumes; neither of them leaves the mission.
    TapState(SD::key_ESCAPE);
    TapState(SD::xpad1_B);
    EXPECT_EQ(states.GetPlayState(), 0);
    EXPECT_EQ(states.GetPendingLevel(), states.FindLevel("World_EscortMission"));
}

// Escape ends none of them (the editor's Escape leaves the editor); ` leads back to the menu.
TEST_F(Play, TheDeveloperStatesLeadBackToTheMenuOnTheBackquoteAndEscapeEndsNone) {
    // Each state goes through the same Escape check and then the backquote check.
    for (const char* name : {"TestLevel", "BuildMode", "SowlarTestBed"}) {
        SCOPED_TRACE(name);
        states.ChangeLevelTo(name);
        ASSERT_GE(SecondsUntilIn(name), 0.0f);
        if (std::string(name) == "TestLevel") {
            EXPECT_NE(QV::TestLevel::First().get(), nullptr);
            EXPECT_NE(QV::TestLevel::Second().get(), nullptr);
        }
        if (std::string(name) == "BuildMode") {
            SD::GameObject* body = Named("QuorvantaBody");
            ASSERT_NE(body, nullptr);
            // The body's five children are checked by count only; the comment names them as four
            // wheels and the turret.
            EXPECT_EQ(Children(body).size(), 5u) << "four wheels and the turret";
            SD::GameObject* gun = Named("QuorvantaGun");
            ASSERT_NE(gun, nullptr);
            EXPECT_EQ(gun->GetParent(), Named("QuorvantaTurret"));
        }
        TapState(SD::key_ESCAPE);
        // Five frames give any quit or level change that Escape might start time to show up.
        for (int i = 0; i < 5; ++i) StateFrame();
        EXPECT_FALSE(qvtest::CoreProbe::IsQuitting(*core));
        EXPECT_EQ(states.GetPendingLevel(), states.FindLevel(name)) << "Escape leaves the state where it is";
        TapState(SD::key_TILDA);
        EXPECT_EQ(states.GetPendingLevel(), states.FindLevel("MainMenu"));
        EXPECT_FALSE(qvtest::CoreProbe::IsQuitting(*core));
    }
}

TEST_F(Play, TheTestLevelsBuildTheirScenes) {
    states.ChangeLevelTo("Logic_Test");
    ASSERT_GE(SecondsUntilIn("Logic_Test"), 0.0f);
    SD::GameObject* player = Named("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Children(player).size(), 4u) << "the four wings";
    EXPECT_NE(Named("PlayerCam"), nullptr);
    states.ChangeLevelTo("Graphics_Test");
    ASSERT_GE(SecondsUntilIn("Graphics_Test"), 0.0f);
    // Changing level destroys the previous level's objects, so the logic test's Player is gone.
    EXPECT_EQ(Named("Player"), nullptr) << "the logic test's objects went with it";
    EXPECT_NE(Named("mannequin"), nullptr);
}

}  // namespace
