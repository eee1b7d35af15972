#pragma once
// The program's entry routine: builds the engine in its fixed order, runs the main loop and
// tears everything down again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace SD {

class ConfigFile;

struct WindowSettings {
    std::string title;
    int width = 0;
    int height = 0;
    bool windowFullScreen = false;  // a frameless window covering the screen
    bool deviceFullScreen = false;  // the graphics device takes the screen
};

// Section "Window": "Name" is the title (`defaultTitle` when absent); "Fullscreen" "true" takes
// the screen, "fake" covers it with a window, "false" is a window of Width by Height (read in any
// case; other text is told and is a window).
WindowSettings ReadWindowSettings(ConfigFile& config, int screenWidth, int screenHeight,
                                  const std::string& defaultTitle);

// Where a run's frames take their time from.
enum class FrameClock {
    // The wall clock, each frame held to the configured rate: a player's game keeps pace with him.
    kWall,
    // One step of the configured rate each frame (1 / fps with the limit on, one simulation step
    // without), on the game's own clock, and no frame waits: a run no one watches does the same
    // in the same frames on any machine under any load, as fast as the machine allows.
    kSteps,
    // As kSteps, each frame also held to its step on the wall clock: the sound output plays by
    // the wall clock, and a run that saves it keeps pace with it where the machine can.
    kPacedSteps,
};

// A headless run stops when the game quits or after the given frames or seconds of the wall
// clock (0: no bound). `afterFrame`, when set, is called at the end of every frame with the frames
// run so far: a driver outside the game (a test, a benchmark) feeds it input and watches it
// through this.
struct RunOptions {
    unsigned long maxFrames = 0;
    double maxSeconds = 0.0;
    FrameClock clock = FrameClock::kWall;
    std::function<void(unsigned long frames)> afterFrame;
    // Developer keys (the level editor, reloads) on from the start; the configuration's flag is
    // never taken, so a run has them only when asked for here.
    bool developerKeys = false;
    // What the game's random numbers start from: a run with the same seed, frames and data
    // draws the same numbers. None: the wall clock's milliseconds, a new game each time.
    std::optional<uint32_t> seed;
};

struct RunSummary {
    unsigned long frames = 0;
    std::string state;  // the game state running when the loop ended
    unsigned long objectsAlive = 0;
    unsigned long objectsPeak = 0;  // the most objects alive at once
    unsigned long objectPool = 0;   // the pool's size (config.ini [Factory] "TotalObjects")
    unsigned long drawCalls = 0;    // recorded by the last frame drawn
    std::string sound;              // the sound system's report, empty without one
    std::string world;              // the game's account of its world at the end, empty without one
    bool clean = false;             // false when the loop ended with an exception
    std::string error;
    // The first script stopped for running on once the game was asked to end
    // (engine/ScriptWatchdog.h), empty when none was.
    std::string stoppedScript;
};

RunSummary RunProgram(const RunOptions& options);

}  // namespace SD
