// The session on a real display: full screen takes the display at its size, a machine without a
// sound card still plays, silent, saying why on one line of its own, and one display serves
// session after session.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdl/SdlSession.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Screen.h"
#include "platform/window/Window.h"
#include "support/CapturedLog.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"
#include "tests/display/SdlSessionProbe.h"

namespace {

using Probe = platform::TestProbe<platform::sdl::SdlSession>;

// SDL_AUDIODRIVER set for the life of the object, the earlier value put back after.
class AudioDriver {
public:
    explicit AudioDriver(const char* driver) {
        if (const char* was = std::getenv("SDL_AUDIODRIVER")) was_ = was;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (was_)
            setenv("SDL_AUDIODRIVER", was_->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> was_;
};

TEST(ScreenAndSoundDisplay, WithoutASoundCardTheSessionOpensSilentAndSaysWhy) {
    AudioDriver none("no-such-driver");
    std::string error;
    std::unique_ptr<platform::sdl::SdlSession> session = platform::sdl::SdlSession::Open(&error);
    ASSERT_TRUE(session) << error;
    EXPECT_NE(session->Silence().find("no sound card"), std::string::npos) << session->Silence();
    AudioDriver dummy("dummy");
    session.reset();
    session = platform::sdl::SdlSession::Open(&error);
    ASSERT_TRUE(session) << error;
    EXPECT_EQ(session->Silence(), "");
}

// The display checks open a session for each check, one after another on one display: every one
// opens, though the one before has just closed the display's last connection.
TEST(ScreenAndSoundDisplay, SessionAfterSessionOpensOnOneDisplay) {
    for (int i = 0; i < 20; ++i) {
        std::string error;
        std::unique_ptr<platform::sdl::SdlSession> session = platform::sdl::SdlSession::Open(&error);
        ASSERT_TRUE(session) << "session " << i << ": " << error;
    }
}

// The game in a window on a machine without a sound card, playing through the sound library SDL
// uses on Linux: its output holds the session's one line about the card and none of the
// library's own lines before it.
TEST(ScreenAndSoundDisplay, WithoutASoundCardTheGameSaysSoOnOneLineAlone) {
    AudioDriver alsa("alsa");
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    // Only its output is read here: the window system's libraries leave two blocks at exit that
    // the leak checker of a sanitized build reports without a name, whatever the sound does.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(QV_GAME_EXE) + " --window --frames 3";
    const auto [exitCode, output] = qvtest::RunCommand(command);
    EXPECT_EQ(exitCode, 0) << output;
    if (output.find("no sound card") == std::string::npos) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(output.find("ALSA lib"), std::string::npos) << output;
    EXPECT_EQ(qvtest::Occurrences(output, "no sound card"), 1u) << output;
}

TEST(ScreenAndSoundDisplay, AFullScreenWindowCoversTheDisplayAtItsSize) {
    AudioDriver dummy("dummy");
    std::string error;
    std::unique_ptr<platform::sdl::SdlSession> session = platform::sdl::SdlSession::Open(&error);
    ASSERT_TRUE(session) << error;
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    EXPECT_EQ(platform::ScreenWidth(), bounds.w);
    EXPECT_EQ(platform::ScreenHeight(), bounds.h);
    {
        platform::Window window("full", platform::style::kPopup, platform::style::kExTopmost, platform::ScreenWidth(),
                                platform::ScreenHeight());
        SDL_PumpEvents();
        int x = -1, y = -1, width = 0, height = 0;
        SDL_GetWindowPosition(Probe::SdlWindow(*session), &x, &y);
        SDL_GetWindowSize(Probe::SdlWindow(*session), &width, &height);
        EXPECT_EQ(x, bounds.x);
        EXPECT_EQ(y, bounds.y);
        EXPECT_EQ(width, bounds.w);
        EXPECT_EQ(height, bounds.h);
    }
    session.reset();
    EXPECT_EQ(platform::ScreenWidth(), platform::kDefaultScreenWidth) << "the headless screen put back";
}

}  // namespace
