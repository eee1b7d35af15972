// The session on a real display: full screen takes the display at its size, and a machine
// without a sound card still plays, silent, saying why.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdl/SdlSession.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Screen.h"
#include "platform/window/Window.h"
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
