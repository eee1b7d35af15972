#pragma once
// SIGINT (Ctrl-C), SIGTERM and SIGHUP (the terminal closed, a remote session dropped) in the game
// executable. While the game starts (before its first frame) any of them ends the program at once:
// loading has no window to close and may take long. Once it runs, the first closes the game
// window, so the game leaves the way a closed window makes it leave (shutdown in order, variables
// saved, the sound saved, summary printed), and stops a script that runs on instead of returning
// to the frame (engine/ScriptWatchdog.h). Output that has nowhere to go (its reader gone with the
// terminal, a pipe closed) and a limit on the size of a file never end the program: the write
// fails, with its reason. A second one (a double Ctrl-C, a supervisor that signals twice) gives
// what the run is saving kSecondsToSave more to be saved, and says so; a run not over by then, or
// a third signal, ends it where it stands, its last line naming what a person made that was not
// saved yet (core/DueSaves.h) as lost, removing what those saves were writing beside their
// targets, exit status 1 (with nothing lost, the signal's); what is saved but whose folder was not
// yet flushed is named saved, with where it lies. A hang-up ignored when the game
// started (nohup) is left ignored.
#include <string>

namespace QV {

// After a second quit signal, the seconds the run has to end before it is cut short.
constexpr unsigned kSecondsToSave = 5;

// Ends the program at once on any of them, whatever an earlier part of the program (the window's
// library) set, but for a whole file being replaced, which is let end first (core/WritesUnderWay.h);
// it notes whether the hang-up was ignored, before anything else sets it. SIGPIPE and SIGXFSZ are
// ignored from here on. `program` ("quorvanta", "level_resave") starts the lines said on a signal.
void EndAtOnceOnQuitSignals(const char* program);
// From the first frame on; SIGALRM, which bounds the time after a second signal, is caught from
// then on too, so that a caught SIGALRM tells that the run's handlers are in place.
void InstallQuitSignals();
// Once the run's summary is out, nothing of it is left to save or say: a quit signal from then on
// ends the program at once, with the run's exit status.
void QuitSignalsAfterTheRun(int exitStatus);
// The first quit signal the running game took ("SIGTERM"), empty while none came.
std::string QuitSignalTaken();
// The exit status of a run that signal stopped: 128 and its number, as a shell reports a command
// the signal ended (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP); 0 while none came.
int StoppedExitStatus();

}  // namespace QV
