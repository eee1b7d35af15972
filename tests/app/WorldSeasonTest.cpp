// The world's one season in the real game: the story, moved on as the gatherings move it, takes
// the world from spring through summer and fall into winter, and on every frame the renderer's
// shader constants carry the world's transitions, the stars of the sky fade as the winter comes
// in and the sound's season state steps along with the story. Back in the menu after the story's
// winter, the world is the spring of a story not yet begun, and stays so whatever moves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldRun.h"
#include "core/Season.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "game/components/SowlarSystem.h"
#include "game/world/AudioLogic.h"
#include "graphics/Graphics.h"
#include "graphics/photon/ParticleSystem.h"
#include "graphics/resources/Effect.h"
#include "platform/gfx/Effect.h"
#include "platform/os/Clock.h"
#include "runtime/GameStateManager.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"
#include "tests/game/SowlarSystemProbe.h"
#include "tests/graphics/GraphicsInspector.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

// Frames between two story steps: long enough for each step's groups to come in.
constexpr int kFramesPerStep = 40;

struct ShaderTransition {
    const char* parameter;
    SD::SeasonTransition transition;
};
constexpr ShaderTransition kShaderTransitions[] = {
    {"spring_to_summer_transition_value", SD::SeasonTransition::kSpringToSummer},
    {"summer_to_fall_transition_value", SD::SeasonTransition::kSummerToFall},
    {"fall_to_winter_transition_value", SD::SeasonTransition::kFallToWinter},
};

// The value the renderer last gave a shader constant; -1 when it has none.
float ShaderValue(const char* parameter) {
    Aperture::Graphics_* renderer = Aperture::Graphics_::Peek();
    Aperture::Resource::Effect* shared = renderer ? Aperture::GraphicsInspector(*renderer).SharedEffect() : nullptr;
    platform::gfx::Effect* effect = shared ? shared->GetEffect() : nullptr;
    const platform::gfx::ParamValue* value = effect ? effect->GetValue(parameter) : nullptr;
    return value && !value->floats.empty() ? value->floats[0] : -1.0f;
}

// The mean brightness of the sky's stars (red, green and blue together); -1 without stars.
float StarBrightness() {
    SD::GameObject* object = SD::Factory_::GetGameObjectByName("TwinklingStars");
    auto* stars =
        object ? static_cast<Aperture::Photon::ParticleSystem*>(object->GetComponent(SD::CID_TwinklingStars)) : nullptr;
    if (!stars || stars->GetParticleCount() == 0) return -1.0f;
    float sum = 0.0f;
    for (uint32_t i = 0; i < stars->GetParticleCount(); ++i) {
        const SD::Vec4& c = gfxtest::ParticleSystemProbe::GetParticle(*stars, i).color;
        sum += c.x + c.y + c.z;
    }
    return sum / static_cast<float>(stars->GetParticleCount());
}

TEST(WorldSeason, TheStoryMovesTheOneSeasonAndTheRendererTheStarsAndTheSoundFollowIt) {
    std::vector<SD::Season> seasons;
    std::vector<int> soundStates;
    int shaderMismatches = 0, firstMismatch = 0, shaderChecks = 0;
    float springStars = -1.0f, winterStars = -1.0f;
    int winterFrames = 0;
    // The world's transitions as the last frame ended: the renderer draws before the season system
    // updates, so it shows the value the frame began with (or, in a frame the season stood
    // still, the one it ends with).
    float lastFrame[SD::kSeasonTransitionCount] = {0.0f, 0.0f, 0.0f};
    const auto everyWorldFrame = [&](int frame) {
        QV::SowlarSystem_& story = QV::SowlarSystem_::GetInstance();
        const SD::WorldSeason& world = SD::WorldSeason::Get();
        if (frame % kFramesPerStep == 0 && qvtest::SowlarSystemProbe::Stage(story) != QV::kFinalStoryStage)
            story.AdvanceStory();

        if (seasons.empty() || seasons.back() != world.GetSeason()) seasons.push_back(world.GetSeason());
        const int sound = static_cast<int>(world.GetSoundSeason());
        if (soundStates.empty() || soundStates.back() != sound) soundStates.push_back(sound);
        // Once the ending's white square covers the screen the scene is not drawn at all.
        const bool drawn = !Aperture::Graphics_::GetInstance()->SpritesHideScene();
        for (const ShaderTransition& shader : kShaderTransitions) {
            const float shown = ShaderValue(shader.parameter);
            float& last = lastFrame[static_cast<int>(shader.transition)];
            if (drawn && shown != last && shown != world.GetTransition(shader.transition) && shaderMismatches++ == 0)
                firstMismatch = frame;
            last = world.GetTransition(shader.transition);
            if (drawn) ++shaderChecks;
        }
        if (frame == 10) springStars = StarBrightness();
        // Once the winter has fully come in, every star has been given a colour since.
        if (world.GetTransition(SD::SeasonTransition::kFallToWinter) >= 1.0f) ++winterFrames;
        if (winterFrames == 200) winterStars = StarBrightness();
        return winterFrames < 200 && frame < 7000;
    };
    const SD::RunSummary summary = qvtest::RunIntoTheWorld(everyWorldFrame);
    EXPECT_TRUE(summary.clean) << summary.error;
    EXPECT_GT(shaderChecks, 3 * 400) << "the scene was drawn through the story";
    EXPECT_EQ(shaderMismatches, 0) << "the renderer's constants left the world's season at frame " << firstMismatch;
    EXPECT_EQ(seasons, (std::vector<SD::Season>{SD::Season::kSpring, SD::Season::kSummer, SD::Season::kFall,
                                                SD::Season::kWinter}))
        << "the world's season goes forward only, through every season";
    // The sound's season state starts at the game's first (summer's music, as the menu plays) and
    // takes the story's three steps to the last.
    EXPECT_EQ(soundStates, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_GT(springStars, 0.0f) << "the spring sky has stars";
    EXPECT_EQ(winterStars, 0.0f) << "the winter sky has none";
}

// What the menu shows of the seasons in one of its frames: wrong when the world's season, any of
// its transitions or the renderer's fog is not spring's at its start.
std::string MenuSeasonFault() {
    const SD::WorldSeason& world = SD::WorldSeason::Get();
    if (world.GetSeason() != SD::Season::kSpring) return "the season is " + std::to_string(int(world.GetSeason()));
    for (const ShaderTransition& shader : kShaderTransitions)
        if (world.GetTransition(shader.transition) != 0.0f) return std::string(shader.parameter) + " is not 0";
    const QV::SeasonSettings& spring = QV::SowlarSystem_::GetInstance().GetSettings(SD::Season::kSpring);
    const Aperture::SeasonLook& look = Aperture::Graphics_::GetInstance()->GetSeasonLook();
    if (gfxtest::SeasonLookProbe::GetFogFar(look) != spring.fogFar ||
        gfxtest::SeasonLookProbe::GetFogColor(look).x != spring.fog.x)
        return "the fog is not spring's";
    return "";
}

TEST(WorldSeason, AfterTheStorysWinterTheMenuHoldsTheWorldInSpringEveryFrame) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    qvtest::WithoutSplashPictures(tree);
    platform::ManualClock clock;
    clock.SetStepPerRead(0.0005);
    platform::ScopedClock scoped(clock);
    QV::SupplyWholeGame(SD::StartupRegistrations());
    int worldFrames = 0, menuFrames = 0, visits = 0;
    bool winterReached = false;
    std::vector<std::string> faults;
    SD::RunOptions options;
    options.maxFrames = 8000;
    options.afterFrame = [&](unsigned long) {
        const std::string running = qvtest::Running();
        QV::SowlarSystem_& story = QV::SowlarSystem_::GetInstance();
        SD::WorldSeason& world = SD::WorldSeason::Get();
        if (running == "MainMenu" && visits++ == 0) SD::GameStateManager_::ChangeLevel("World");
        if (running == "World" && ++worldFrames % kFramesPerStep == 0) {
            if (qvtest::SowlarSystemProbe::Stage(story) != QV::kFinalStoryStage) story.AdvanceStory();
            // The story's winter in full: back to the menu, as the end of the credits goes.
            winterReached = world.GetTransition(SD::SeasonTransition::kFallToWinter) >= 1.0f;
            if (winterReached) SD::GameStateManager_::ChangeLevel("MainMenu");
        }
        if (running != "MainMenu" || visits < 2) return;
        ++menuFrames;
        const std::string fault = MenuSeasonFault();
        if (!fault.empty()) faults.push_back("menu frame " + std::to_string(menuFrames) + ": " + fault);
        // Whatever moves the season after a frame (a season volume, a script), the next is spring.
        if (menuFrames % 20 == 10) world.Set(SD::Season::kWinter, 1.0f);
        if (menuFrames == 60) SD::Core::GetInstance()->Quit();
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_TRUE(winterReached) << "the story never reached its winter";
    EXPECT_EQ(menuFrames, 60);
    EXPECT_TRUE(faults.empty()) << faults.size() << " frames, the first at " << faults.front();
}

}  // namespace
