// The world's intro in a real window (run by tools/window-check.sh under a virtual X server with
// the software OpenGL renderer), read back frame by frame on a clock the test moves: the title's
// words show at full brightness within the intro's first second, and no stretch of black lasts a
// second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/EngineCore.h"
#include "display/FrameMeasures.h"
#include "display/GameInWindow.h"
#include "display/RenderArea.h"
#include "tests/display/SdlSessionProbe.h"

namespace {

using qvdisplay::Frame;

constexpr double kFrame = 1.0 / 12.0;
// The title's words are drawn in white and gold, 160 of 255 at least where a small window scales
// them; a frame whose brightest channel stays under kDark shows nothing a person reads.
constexpr int kWords = 160;
constexpr int kDark = 40;

int Brightest(const Frame& frame) {
    const qvdisplay::Box area = displaytest::RenderArea(frame);
    int most = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, frame.height); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, frame.width); ++x)
            for (int c = 0; c < 3; ++c)
                most = std::max(most, int(frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4 + c]));
    return most;
}

class IntroDisplay : public displaytest::GameInWindow {};

TEST_F(IntroDisplay, TheTitleReadsWithinTheFirstSecondAndNoBlackLastsASecond) {
    qvtest::SetConfig(tree_, "FrameRateController", "limit_frame_rate", "false");
    double start = 0.0, seconds = -1.0, firstWords = -1.0, darkSince = -1.0, longestDark = 0.0, darkestWords = 255.0;
    int titleFrames = 0;
    SD::RunOptions options;
    options.maxFrames = 3000;
    options.afterFrame = [&](unsigned long) {
        bool entered = false;
        const std::string showing = displaytest::Showing(&entered);
        if (showing == "MainMenu" && entered) SD::GameStateManager_::ChangeLevel("World");
        if (showing == "World" && !entered) {
            // The intro's frames, timed on the game's clock from its first.
            if (seconds < 0.0) start = clock_.Now();
            seconds = clock_.Now() - start;
            const Frame shown{SdlSessionProbe::LastFrameWidth(*session_), SdlSessionProbe::LastFrameHeight(*session_),
                              SdlSessionProbe::LastFrame(*session_)};
            const int brightest = Brightest(shown);
            if (brightest >= kWords && firstWords < 0.0) firstWords = seconds;
            // The title's group is up from the first black's end for five seconds.
            if (seconds >= 1.0 && seconds <= 5.0) {
                ++titleFrames;
                darkestWords = std::min(darkestWords, double(brightest));
            }
            if (brightest < kDark) {
                // Dark since the frame before, which was not.
                if (darkSince < 0.0) darkSince = seconds - kFrame;
                longestDark = std::max(longestDark, seconds - darkSince);
            } else {
                darkSince = -1.0;
            }
        }
        if (showing == "World" && entered) SD::Core::GetInstance()->Quit();
        clock_.Advance(kFrame);
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    std::printf(
        "[ measured ] intro: the title's words from %.2f s, their brightness at least %.0f of 255 "
        "from 1 to 5 s; the longest black %.2f s\n",
        firstWords, darkestWords, longestDark);
    ASSERT_TRUE(summary.clean) << summary.error;
    ASSERT_GT(seconds, 25.0) << "the intro was not watched to its end";
    EXPECT_GE(firstWords, 0.0) << "the title never showed";
    EXPECT_LE(firstWords, 1.0) << "the title showed late";
    EXPECT_GT(titleFrames, 0);
    EXPECT_GE(darkestWords, kWords) << "the title faded while its group was up";
    EXPECT_LE(longestDark, 1.0) << "black lasted that long";
}

}  // namespace
