// The game's one start-up sequence: whatever else supplies a sound system, the one made at
// start-up carries the game's sound logic, and the particle effects' sounds reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/GameStartup.h"
#include "app/ParticleSoundBridge.h"
#include "core/EngineCore.h"
#include "platform/os/Clock.h"
#include "platform/window/Window.h"
#include "runtime/Window.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"
#include "game/systems/GameSoundLogic.h"
#include "graphics/photon/ParticleSounds.h"
#include "runtime/Registration.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/SoundSystemRegistration.h"
#include "tests/sound/system/SoundSystemProbes.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace {

TEST(GameStartup, TheSoundSystemCarriesTheGamesSoundLogicAndALaterSupplyIsRefused) {
    QV::RemoveParticleSounds();  // a whole-game run before leaves it installed
    Aperture::Photon::ParticleSounds* silent = &Aperture::Photon::GetParticleSounds();
    SD::Registrations registrations;
    QV::SupplyWholeGame(registrations);
    EXPECT_TRUE(qvtest::RegistrationsProbe::RefusedSupplies(registrations).empty());
    EXPECT_NE(&Aperture::Photon::GetParticleSounds(), silent) << "the particle effects' sounds are installed";

    // A layer supplying its own sound system after the sequence does not replace it.
    EXPECT_FALSE(
        registrations.SupplySystem("GhostEngine_", [] { return static_cast<SD::ISystem*>(nullptr); }, true, {}));
    ASSERT_EQ(qvtest::RegistrationsProbe::RefusedSupplies(registrations).size(), 1u);
    SD::SupplySoundSystem(registrations);
    EXPECT_EQ(qvtest::RegistrationsProbe::RefusedSupplies(registrations).size(), 1u)
        << "the same sound system again is no conflict";

    SD::Core core;
    SD::ISystem* made = registrations.AddSuppliedSystem(core, "GhostEngine_");
    ASSERT_EQ(made, SD::GhostEngine_::Existing());
    EXPECT_NE(dynamic_cast<QV::GameSoundLogic*>(qvtest::GhostProbe::GameSubsystem(*SD::GhostEngine_::Existing())),
              nullptr);
    QV::RemoveParticleSounds();
}

// The game names the program, so a config.ini that gives the window no name, or no config.ini
// at all, still opens a window titled with it; a name in config.ini wins.
TEST(GameStartup, TheWindowIsTitledQuorvantaUnlessConfigIniNamesIt) {
    struct Case {
        const char* label;
        std::function<void(const qvtest::TempTree&)> config;
        const char* title;
    } cases[] = {
        // Without config.ini the game does not start at all (it finds its data through it).
        {"config.ini without its window section",
         [](const qvtest::TempTree& t) {
             std::string text = t.Read("Assets/Config/config.ini");
             const size_t from = text.find("[Window]"), to = text.find("\n[", from + 1);
             text.erase(from, to == std::string::npos ? std::string::npos : to + 1 - from);
             t.Write("Assets/Config/config.ini", text);
         },
         "Quorvanta"},
        {"config.ini without a name",
         [](const qvtest::TempTree& t) {
             std::string text = t.Read("Assets/Config/config.ini");
             text.erase(text.find("Name=Quorvanta\n"), std::string("Name=Quorvanta\n").size());
             t.Write("Assets/Config/config.ini", text);
         },
         "Quorvanta"},
        {"config.ini naming it", [](const qvtest::TempTree& t) { qvtest::SetConfig(t, "Window", "Name", "Meadow"); },
         "Meadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        c.config(tree);
        platform::ManualClock clock;
        clock.SetStepPerRead(0.0005);
        platform::ScopedClock scoped(clock);
        QV::SupplyWholeGame(SD::StartupRegistrations());
        std::string title = "(no window)";
        SD::RunOptions options;
        options.maxFrames = 1;
        options.afterFrame = [&](unsigned long) { title = SD::Window_::GetInstance()->GetPlatformWindow()->Title(); };
        const SD::RunSummary summary = SD::RunProgram(options);
        EXPECT_TRUE(summary.clean) << summary.error;
        EXPECT_EQ(title, c.title);
    }
    QV::RemoveParticleSounds();
}

}  // namespace
