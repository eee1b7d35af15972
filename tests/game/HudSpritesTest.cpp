// With the game's registration, the HUD's pieces show on their screen sprites: fades and sprite
// settings on pieces the test writes, and the widgets' state of the menus loaded from the sample
// files, whose sounds reach the sound engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "core/EngineCore.h"
#include "game/GameRegistration.h"
#include "game/hud/HudSystem.h"
#include "game/world/AudioLogic.h"
#include "platform/os/Clock.h"
#include "runtime/Registration.h"

namespace {

// One frame's time, the fixture's usual step.
constexpr float kFrameSeconds = 0.016f;

class GameHudSprites : public hudtest::HudFixture {
protected:
    GameHudSprites() : scoped(clock), core(SD::Core::CreateInstance()) {}
    void SetUp() override {
        SD::Registrations registrations;
        QV::SupplyGameClasses(registrations);
        Start(
            hudtest::Blueprint(
                "H/Fading", hudtest::SpriteXml("Play_Up", 0.0f) +
                                "<HudFade version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Float name=\"Fade In "
                                "Time\" value=\"1\"/><Float name=\"Fade Out Time\" value=\"1\"/><Float name=\"Sit "
                                "Duration\" value=\"1\"/><Boolean name=\"Begin On Creation\" value=\"1\"/></HudFade>") +
            hudtest::Blueprint("H/Bare"));
    }
    static SD::GameObject* Find(SD::GameObject* tree, const std::string& blueprint) {
        if (!tree || tree->GetBlueprintName() == blueprint) return tree;
        for (SD::GameObject* child : Children(tree))
            if (SD::GameObject* found = Find(child, blueprint)) return found;
        return nullptr;
    }
    SD::GameObject* OpenMenu(const char* hudFile) { return root = OpenHud(hudFile); }
    Aperture::UISprite* SpriteOf(const char* blueprint) {
        SD::GameObject* found = Find(root, blueprint);
        return found ? static_cast<Aperture::UISprite*>(found->GetComponent(SD::CID_UISprite)) : nullptr;
    }
    std::string Texture(const char* blueprint) {
        Aperture::UISprite* sprite = SpriteOf(blueprint);
        return sprite ? sprite->GetTexture() : "(no sprite)";
    }

    // Game time and the interpolators move with the frame.
    void Step(float dt) {
        clock.Advance(dt);
        SD::InterpolatorSystem::GetInstance().Update(dt);
        Frame(dt);
    }

    platform::ManualClock clock;
    platform::ScopedClock scoped;
    std::unique_ptr<SD::Core> core;
    SD::GameObject* root = nullptr;
};

// The sample menus, read from the game's own files.
class SampleMenuSprites : public GameHudSprites {
protected:
    SampleMenuSprites() { CopySampleAssets(); }
};

// Each button of the main menu shows the textures its own blueprint names: over while it has the
// focus, up while another has it, down while it is selected, with the menu's sound.
TEST_F(SampleMenuSprites, MainMenuButtonsShowTheirOwnUpOverAndDownTextures) {
    ASSERT_NE(OpenMenu("MainMenu"), nullptr);
    Frame();
    const QV::HudCollector& menu = *hud.FrontCollector();
    // A texture file as its sprite shows it: the name without folder or extension.
    const auto shown = [](const std::string& file) { return std::filesystem::path(file).stem().string(); };
    const auto buttonAt = [&menu](size_t i) { return dynamic_cast<const QV::Button*>(menu.Items()[i]); };
    int buttons = 0;
    for (size_t focus = 0; focus < menu.Items().size(); ++focus) {
        SCOPED_TRACE(focus);
        for (size_t i = 0; i < menu.Items().size(); ++i) {
            const QV::Button* button = buttonAt(i);
            if (!button) continue;
            const std::string expected = shown(i == focus ? button->overTexture : button->upTexture);
            EXPECT_EQ(hudtest::TextureOf(button->GetOwner()), expected) << button->GetOwner()->GetBlueprintName();
        }
        if (const QV::Button* focused = buttonAt(focus)) {
            ++buttons;
            // The button's own script would leave the menu; here the press only has to be seen.
            ASSERT_TRUE(lua.Run("function " + focused->onTrigger + "() end"));
            // A select waits out the cool-down of the one before: Return is pressed again, frame
            // by frame, until one is taken.
            sound.Forget();
            for (int presses = 0; sound.Events().empty() && presses < 60; ++presses) {
                keys.erase(SD::key_RETURN);
                Frame(kFrameSeconds);
                keys.insert(SD::key_RETURN);
                Frame(kFrameSeconds);
            }
            keys.erase(SD::key_RETURN);
            EXPECT_EQ(hudtest::TextureOf(focused->GetOwner()), shown(focused->downTexture));
            EXPECT_EQ(sound.Events(), std::vector<std::string>{"Play_FireflyMainMenu"});
        }
        Tap({SD::key_DOWN});
    }
    EXPECT_GT(buttons, 1) << "the main menu offers its buttons";
}

// The quit prompt's focused answer is framed at every moment: the frame's brightness pulses down
// to its dimmest and back while the answers stay opaque. Left moves the focus, frame and all, to
// "Yes".
TEST_F(SampleMenuSprites, TheQuitPromptFramesItsFocusAtEveryMomentAndLeftMovesItToYes) {
    ASSERT_NE(OpenMenu("PromptToQuit"), nullptr);
    SD::GameObject* frame = nullptr;
    float dimmest = 2.0f, brightest = 0.0f;
    // Two seconds hold a whole pulse (0.75 s each way) and more.
    for (int i = 0; i < 40; ++i) {
        Step(0.05f);
        frame = Find(root, QV::HudCollector::kFocusFrame);
        ASSERT_NE(frame, nullptr);
        const Aperture::Sprite* sprite = QV::SpriteOf(*frame);
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->GetOpacity(), 1.0f);
        dimmest = std::min(dimmest, sprite->GetTint().x);
        brightest = std::max(brightest, sprite->GetTint().x);
        EXPECT_FLOAT_EQ(SpriteOf("Hud/Button_QuitNo")->GetOpacity(), 1.0f);
    }
    EXPECT_NEAR(dimmest, QV::HudCollector::kDimmest, 0.03f);
    EXPECT_NEAR(brightest, 1.0f, 0.03f);
    EXPECT_EQ(Texture("Hud/Button_QuitNo"), "No_Over");
    EXPECT_EQ(frame->GetTransform().GetPos().x, Find(root, "Hud/Button_QuitNo")->GetTransform().GetPos().x);

    Tap({SD::key_LEFT});
    EXPECT_EQ(Texture("Hud/Button_QuitYes"), "Yes_Over");
    EXPECT_EQ(Texture("Hud/Button_QuitNo"), "No_Up");
    EXPECT_EQ(frame->GetTransform().GetPos().x, Find(root, "Hud/Button_QuitYes")->GetTransform().GetPos().x);
}

TEST_F(GameHudSprites, AFadeDrivesItsSpriteOpacity) {
    SD::GameObject* object = factory.CreateObject("H/Fading", nullptr);
    object->NameObject("Fading");
    object->Initialize(false);
    auto* sprite = static_cast<Aperture::UISprite*>(object->GetComponent(SD::CID_UISprite));
    ASSERT_NE(sprite, nullptr);
    std::vector<float> seen;
    for (int i = 0; i < 80 && Named("Fading"); ++i) {
        seen.push_back(sprite->GetOpacity());
        Step(0.1f);
    }
    // Shown from nothing, held, then gone again before the object goes.
    auto partly = [](float opacity) { return opacity > 0.05f && opacity < 0.95f; };
    auto in = std::find_if(seen.begin(), seen.end(), partly);
    ASSERT_NE(in, seen.end());
    auto full = std::find_if(in, seen.end(), [](float opacity) { return opacity > 0.99f; });
    ASSERT_NE(full, seen.end());
    EXPECT_NE(std::find_if(full, seen.end(), partly), seen.end());
}

TEST_F(GameHudSprites, ColourAndTextureReachTheSpriteAndAnObjectWithoutOneIsLeftAlone) {
    SD::GameObject* object = factory.CreateObject("H/Fading", nullptr);
    object->Initialize(false);
    auto* sprite = static_cast<Aperture::UISprite*>(object->GetComponent(SD::CID_UISprite));
    ASSERT_NE(sprite, nullptr);
    QV::SetSpriteColor(object, 0.25f, 0.5f, 0.75f);
    QV::SetSpriteTexture(object, "Hud/Play_Down.png");
    EXPECT_FLOAT_EQ(sprite->GetTint().x, 0.25f);
    EXPECT_FLOAT_EQ(sprite->GetTint().y, 0.5f);
    EXPECT_FLOAT_EQ(sprite->GetTint().z, 0.75f);
    EXPECT_EQ(sprite->GetTexture(), "Play_Down");

    SD::GameObject* bare = factory.CreateObject("H/Bare", nullptr);
    ASSERT_NE(bare, nullptr);
    QV::SetSpriteTexture(bare, "Play_Up");
    QV::SetSpriteOpacity(bare, 0.5f);
    QV::SetSpriteColor(bare, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(QV::GetSpriteOpacity(bare), 0.5f);
}

}  // namespace
