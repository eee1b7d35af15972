#pragma once
// SIGINT and SIGTERM in the game executable. While the game starts (before its first frame) either
// ends the program at once: loading has no window to close and may take long. Once it runs, the
// first closes the game window, so the game leaves the way a closed window makes it leave
// (shutdown in order, variables saved, summary printed); a second one ends the program at once.
namespace QV {

// Their default action, whatever an earlier part of the program (the window's library) set.
void EndAtOnceOnQuitSignals();
// From the first frame on.
void InstallQuitSignals();

}  // namespace QV
