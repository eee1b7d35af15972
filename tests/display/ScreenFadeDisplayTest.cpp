// The screen fades every front-end state shows in a real window (run by tools/window-check.sh
// under a virtual X server): a screen change goes through black, the one left darkening to it
// and the one coming brightening out of it, read back from the frames the window showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "display/SdlSessionProbe.h"
#include "support/StepScript.h"

namespace {

using displaytest::Showing;
using qvdisplay::Frame;

// A frame's state, whether it was leaving, coming in or running, and how bright its picture was
// (the mean of its channels over the render area, 0 to 255).
struct Seen {
    std::string state;
    uint32_t phase = 0;
    double brightness = 0.0;
};

double Brightness(const Frame& frame) {
    const qvdisplay::Colour mean = qvdisplay::MeanColour(frame, displaytest::RenderArea(frame));
    return (mean.r + mean.g + mean.b) / 3.0;
}

// The frames of one state in one phase, in order.
std::vector<double> During(const std::vector<Seen>& frames, const std::string& state, uint32_t phase) {
    std::vector<double> brightness;
    for (const Seen& seen : frames)
        if (seen.state == state && seen.phase == phase) brightness.push_back(seen.brightness);
    return brightness;
}

// Below this a frame reads as black (the window's black is 0; a fade's last step leaves a trace).
constexpr double kBlack = 4.0;

using ScreenFadeDisplay = displaytest::GameInWindow;

// The loading screen fades out to black, the main menu fades in from black to its full picture,
// and the menu fades out to black again when Play is chosen.
TEST_F(ScreenFadeDisplay, AScreenChangeFadesThroughBlack) {
    std::vector<Seen> frames;
    int menuFrames = 0;
    qvtest::StepScript script;
    script.steps = {
        {"the menu, come in", [] { return qvtest::Running() == "MainMenu"; }},
        {"the menu standing a second", [&] { return ++menuFrames == 60; }},
        {"Play chosen", displaytest::Tap(SDL_SCANCODE_RETURN)},
        {"the world", [] { return qvtest::Running() == "World"; }},
        {"done",
         [] {
             SD::Core::GetInstance()->Quit();
             return true;
         }},
    };
    SD::RunOptions options;
    options.maxFrames = 6000;
    options.afterFrame = [&](unsigned long) {
        SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
        if (states && states->GetCurrentLevel()) {
            const Frame shown{SdlSessionProbe::LastFrameWidth(*session_), SdlSessionProbe::LastFrameHeight(*session_),
                              SdlSessionProbe::LastFrame(*session_)};
            if (shown.width > 0)
                frames.push_back({states->GetCurrentLevel()->GetName(), states->GetPhase(), Brightness(shown)});
        }
        script.Advance();
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    ASSERT_TRUE(script.Finished()) << "stuck at: " << script.Where();
    EXPECT_TRUE(summary.clean) << summary.error;

    using Phase = SD::GameStateManager_;
    const std::vector<double> loading = During(frames, "LoadLevel", Phase::kRun);
    const std::vector<double> loadingLeaves = During(frames, "LoadLevel", Phase::kExit);
    const std::vector<double> menuComes = During(frames, "MainMenu", Phase::kEnter);
    const std::vector<double> menu = During(frames, "MainMenu", Phase::kRun);
    const std::vector<double> menuLeaves = During(frames, "MainMenu", Phase::kExit);
    ASSERT_FALSE(loading.empty());
    ASSERT_GE(loadingLeaves.size(), 10u) << "a second's fade out";
    ASSERT_GE(menuComes.size(), 10u) << "a second's fade in";
    ASSERT_FALSE(menu.empty());
    ASSERT_GE(menuLeaves.size(), 10u) << "a second's fade out";
    const double loadingScreen = loading.back(), menuScreen = menu.back();
    ASSERT_GT(loadingScreen, 4 * kBlack) << "the loading screen is a picture";
    ASSERT_GT(menuScreen, 4 * kBlack) << "the menu is a picture";

    // Out of the loading screen: darker as it goes, black at its end.
    EXPECT_GT(loadingLeaves.front(), loadingScreen / 2) << "the fade out starts from the loading screen";
    EXPECT_LT(loadingLeaves[loadingLeaves.size() / 2], loadingLeaves.front()) << "darker halfway";
    EXPECT_LT(loadingLeaves.back(), kBlack) << "black at the end of the loading screen";
    // Into the menu: from black, brighter as it comes, the menu's own picture at its end.
    EXPECT_LT(menuComes.front(), kBlack) << "the menu comes out of black";
    EXPECT_GT(menuComes[menuComes.size() / 2], menuComes.front()) << "brighter halfway";
    EXPECT_GT(menuComes.back(), menuScreen / 2) << "the menu's picture at the end of its fade in";
    // Out of the menu on Play: black at its end.
    EXPECT_GT(menuLeaves.front(), menuScreen / 2) << "the fade out starts from the menu";
    EXPECT_LT(menuLeaves.back(), kBlack) << "black at the end of the menu";
}

}  // namespace
