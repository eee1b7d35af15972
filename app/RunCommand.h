#pragma once
// The command line of the headless game and its summary line.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Startup.h"

namespace QV {

struct Command {
    SD::RunOptions options;
    std::string wavPath;     // where the captured sound output is saved, empty for none
    bool window = false;     // play in a real window with sound and input instead of headless
    bool intoWorld = false;  // from the main menu into the world through its "Play", as a player goes
    bool console = false;    // the terminal it was started from is its console, whatever was redirected
    bool help = false;       // --help or -h: the usage is printed and nothing runs
    bool ok = true;
    std::string error;
};

// The options after the program's name, as the usage line and ./run's header show them.
constexpr const char* kUsage =
    "[--frames N | --seconds S] [--seed N] [--wav [FILE]] [--window] [--dev-keys] [--into-world] [--console]";
// What each option does, printed under the usage line for --help.
constexpr const char* kOptionsHelp =
    "  runs headless (no display, sound card or pad needed) unless --window is given; headless,\n"
    "  every frame is one frame step of game time (1/60 s at the shipped 60 frames a second),\n"
    "  run as fast as the machine allows (with --wav, at most as fast as the sound plays)\n"
    "  --frames N     ends the run after N frames\n"
    "  --seconds S    ends the run after S seconds of the wall clock\n"
    "  --seed N       starts the random numbers from N (0 to 4294967295); headless runs start from 1\n"
    "                 unless told, so a run of N frames ends the same every time; a window's from the clock\n"
    "  --wav [FILE]   also saves the sound output (default quorvanta.wav)\n"
    "  --window       plays in a window with sound, keys and pad\n"
    "  --dev-keys     turns the developer keys on (F2: the level editor)\n"
    "  --into-world   goes into the world through the main menu's \"Play\", pausing once after the intro\n"
    "  --console      makes the terminal it was started from its console, whatever was redirected\n";
// The seed of a headless run without --seed.
constexpr uint32_t kHeadlessSeed = 1;
// Where --wav without a file name saves the sound: the working directory (bin/ under ./run).
constexpr const char* kDefaultWavFile = "quorvanta.wav";

// "--frames N" (whole frames, 1 or more) or "--seconds S" (a finite decimal number above 0),
// "--seed N" (a whole number that 32 bits hold), "--wav [FILE]", "--window", "--dev-keys",
// "--into-world" and "--console", each at most once; "--help" (or "-h") anywhere asks for the
// usage alone; anything else is an error.
Command ParseCommand(const std::vector<std::string>& args);

// "quorvanta: <clean|N problems told|stopped by SIG[, N problems told]|failed>: frames N, state S,
// objects alive N (peak N of N), draw calls N[, <sound>][, <world>][, stopped by SIG][, a script
// that ran on was stopped: <where>][, error: E]": the peak is the most objects alive at once, out
// of the pool's size. A run that ended well is clean only when nothing was told amiss on its way
// and no signal stopped it (`stoppedBy`, its name); a failed one says the signal after the rest.
std::string SummaryLine(const SD::RunSummary& summary, unsigned long problemsTold, const std::string& stoppedBy = "");

}  // namespace QV
