// A newcomer who has read only the README plays the game in its window (run by
// tools/window-check.sh under a virtual X server with the software OpenGL renderer): into the
// world through the menu and the intro with a player's keys, then flying by the picture alone,
// the frames read back from the window (tests/display/PictureNewcomer.h); he knows nothing of
// where the gatherings are. He has a person's timing: he looks at a frame every quarter of a
// second of game time, his keys change a quarter of a second after the frame he chose them from
// and each choice is held a quarter of a second at least. The game runs on its own clock at 8
// and at 20 frames a second, so a frame is that much game time whatever drawing it costs. He
// collects the first gathering within a minute and a half of flight and reaches the ending
// within fifteen minutes of game time. Only the verdict reads the game: its story's stage and
// the final poem on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "game/components/SowlarSystem.h"
#include "tests/display/GameInWindow.h"
#include "tests/display/PictureNewcomer.h"
#include "tests/display/PlayInWindow.h"
#include "tests/display/SdlSessionProbe.h"
#include "tests/game/SowlarSystemProbe.h"

namespace {

using qvdisplay::Frame;

constexpr double kFirstWithin = 90.0;
constexpr double kEndingWithin = 15.0 * 60.0;
// A frame kept for a reviewer this often in flight.
constexpr double kKeepEvery = 30.0;

int Stage() { return QV::StageNumber(qvtest::SowlarSystemProbe::Stage(QV::SowlarSystem_::GetInstance())); }

class NewcomerByPicture : public displaytest::GameInWindow, public ::testing::WithParamInterface<int> {
protected:
    Frame Shown() const {
        return {SdlSessionProbe::LastFrameWidth(*session_), SdlSessionProbe::LastFrameHeight(*session_),
                SdlSessionProbe::LastFrame(*session_)};
    }
};

TEST_P(NewcomerByPicture, FindsTheFirstGatheringWithinAMinuteAndAHalfAndTheEndingWithinFifteenMinutes) {
    const int fps = GetParam();
    qvtest::SetConfig(tree_, "FrameRateController", "fps", std::to_string(fps));
    const auto wallStart = std::chrono::steady_clock::now();
    qvtest::StepScript script;
    script.limit = static_cast<unsigned long>(kEndingWithin * fps);
    script.steps = displaytest::IntoTheWorld();
    displaytest::PictureNewcomer person;
    displaytest::WindowKeys keys;
    // The choices read and not yet acted on, with the game time they are due.
    std::deque<std::pair<double, qvtest::HeldControls>> due;
    double flightStart = -1.0, lastRead = 0.0, lastActed = -1.0, firstAt = -1.0, endingAt = -1.0;
    double shortestHold = 1e9, lastKept = 0.0;
    std::vector<double> stageAt;
    const auto fly = [&](auto done) {
        return [&, done] {
            const double now = clock_.Now();
            if (flightStart < 0.0) flightStart = lastRead = lastKept = now;
            if (now - lastRead >= qvtest::kPersonsHoldSeconds - 1e-6) {
                due.emplace_back(now + qvtest::kPersonsReactionSeconds,
                                 person.Choose(Shown(), static_cast<float>(now - lastRead)));
                lastRead = now;
            }
            if (!due.empty() && now >= due.front().first - 1e-6 &&
                (lastActed < 0.0 || now - lastActed >= qvtest::kPersonsHoldSeconds - 1e-6)) {
                if (lastActed >= 0.0) shortestHold = std::min(shortestHold, now - lastActed);
                keys.Hold(due.front().second);
                due.pop_front();
                lastActed = now;
            }
            while (static_cast<int>(stageAt.size()) < Stage()) {
                stageAt.push_back(now - flightStart);
                std::printf("[ measured ] %d frames a second: gathering %zu after %.1f s of flight\n", fps,
                            stageAt.size(), stageAt.back());
                std::fflush(stdout);
            }
            if (now - lastKept >= kKeepEvery) {
                lastKept = now;
                const Frame shown = Shown();
                const std::string name = "newcomer-" + std::to_string(fps) + "fps-" +
                                         std::to_string(static_cast<int>(now - flightStart)) + "s";
                qvdisplay::KeepFrames({{name.c_str(), &shown}});
            }
            return done(now);
        };
    };
    script.steps.push_back({"the first gathering", fly([&](double now) {
                                firstAt = now - flightStart;
                                return Stage() >= 1;
                            })});
    script.steps.push_back({"the ending", fly([&](double now) {
                                endingAt = now;
                                return displaytest::FinalPoemShown();
                            })});
    SD::RunOptions options;
    options.maxFrames = static_cast<unsigned long>((kEndingWithin + 120.0) * fps);
    options.afterFrame = [&](unsigned long) {
        script.Advance();
        if (script.Finished() || !script.stuck.empty() || endingAt > kEndingWithin) {
            // The sound engine's threads wait on the clock to unload their banks as the program
            // ends: every reading moves it.
            SD::Core::GetInstance()->Quit();
        }
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    keys.Hold(qvtest::HeldControls());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::string stages;
    for (double at : stageAt) stages += " " + std::to_string(static_cast<int>(at));
    std::printf(
        "[ measured ] %d frames a second: the first gathering after %.1f s of flight, %zu gatherings (at%s s), the "
        "ending at %.1f s of game time, %.0f s of the wall clock\n",
        fps, firstAt, stageAt.size(), stages.c_str(), endingAt, wall);
    ASSERT_TRUE(summary.clean) << summary.error;
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Where() << " after " << stageAt.size() << " gatherings";
    EXPECT_LE(firstAt, kFirstWithin) << "the first gathering took longer than a minute and a half of flight";
    EXPECT_LE(endingAt, kEndingWithin) << "the ending took longer than fifteen minutes of game time";
    EXPECT_GE(shortestHold, qvtest::kPersonsHoldSeconds - 1e-6) << "a choice of keys was let go too soon";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, NewcomerByPicture, ::testing::Values(8, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "PerSecond";
                         });

}  // namespace
