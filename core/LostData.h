#pragma once
// What a person made that the program could not keep (an editor's unsaved placements it could
// write nowhere as the game closed): each loser notes it beside its own line, and a run that
// noted any ends failed, naming the first. Noted on the main thread; a run starts by forgetting
// what an earlier one noted.
#include <string>
#include <vector>

namespace SD {

// `what`: what was lost and why, as a person reads it.
void NoteDataLost(const std::string& what);
// Everything noted since the last Forget, in the order noted.
const std::vector<std::string>& DataLost();
void ForgetDataLost();

}  // namespace SD
