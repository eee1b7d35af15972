#pragma once
// What fails a run however far it went, noted beside the line that tells it: what a person made
// that the program could not keep (an editor's unsaved placements it could write nowhere as the
// game closed), and data the program needs that could not be read (its configuration's object
// manifest, a level's files, a sound bank). Noted on the main thread; a run starts by forgetting
// what an earlier one noted.
#include <string>

namespace SD {

// `what`: what was lost and why, as a person reads it.
void NoteDataLost(const std::string& what);
// `what`: the file and why, as a person reads it ("../Assets/Objects/Objects.man is missing").
void NoteNeededDataUnread(const std::string& what);
// Why what was noted fails the run, a loss before data unread, the first of its kind named:
// "lost: <what>" or "needed data could not be read: <what>", and " (and N more)" when there are;
// empty while nothing is noted.
std::string NotedFailure();
void ForgetNotedFailures();

}  // namespace SD
