#pragma once
// The whole-file writes under way in the process, for a quit signal that comes while the program
// starts (app/QuitSignals.h): it ends the program at once, unless a file is being replaced; then it
// ends it as the last such write ends, so that no write is cut between making its file beside the
// target and renaming it over the target (a normal map's "<map>.<process id>-<n>.tmp" left behind).
namespace SD {

// Held by a whole-file write (SD::WriteWholeFile) for as long as it runs.
class WholeFileWriting {
public:
    WholeFileWriting();
    // The last write under way to end raises the signal held meanwhile again, with its default
    // action.
    ~WholeFileWriting();
    WholeFileWriting(const WholeFileWriting&) = delete;
    WholeFileWriting& operator=(const WholeFileWriting&) = delete;
};

// For a signal handler: true when a whole-file write is under way, the signal then held until the
// last one ends; false, nothing held, when none is. Async-signal-safe.
bool HoldSignalUntilWritesEnd(int signal);

}  // namespace SD
