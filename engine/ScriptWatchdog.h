#pragma once
// A script that never returns (a loop without end in an update function) holds the frame for
// ever, and with it the game's answer to being asked to end: the window is never pumped again.
// Once the game has been asked to end, the scripts may run a million instructions more between
// them (one count for every script that runs, not one each): the script running when they are
// spent is stopped, with an error its caller reports as any script's; the frame goes on and the
// game ends as asked. Scripts that return as they should are never cut short: the game ends
// within a frame or two, and the sample world's scripts run some 140 instructions a frame between
// them, far within that allowance. The first script stopped is remembered for the run's summary.
#include <string>

struct lua_State;

namespace SD {

// Counted on the script state's own thread in steps of this many instructions.
constexpr int kScriptInstructionsPerCheck = 10000;
// The instructions the scripts may run between them once the end has been asked for, counted
// again after each stop.
constexpr long kScriptInstructionsAfterEnd = 1000000;

// Safe to call from a signal handler (an atomic flag).
void AskScriptsToStop();
// Puts the watch on a script state; every thread the state makes inherits it.
void WatchScripts(lua_State* L);
// The first script stopped since the last Forget: "<script> line N, function 'Name'" (or "its
// main chunk"); empty when none was.
std::string StoppedScript();
// A run starts with no end asked for and no script stopped.
void ForgetScriptStops();

}  // namespace SD
