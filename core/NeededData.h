#pragma once
// Data the program needs that could not be read (its configuration's object manifest, a level's
// files, a sound bank): each loader that finds such a file notes it beside its own line, and a
// run that noted any ends failed, naming the first, however long it went on. Noted on the main
// thread; a run starts by forgetting what an earlier one noted.
#include <string>
#include <vector>

namespace SD {

// `what`: the file and why, as a person reads it ("../Assets/Objects/Objects.man is missing").
void NoteNeededDataUnread(const std::string& what);
// Everything noted since the last Forget, in the order noted.
const std::vector<std::string>& NeededDataUnread();
void ForgetNeededDataUnread();

// Why `path` cannot be read, in words ("is missing", "may not be read (permission denied)", "is a
// folder, not a file", "cannot be read (<the system's reason>)"); empty when it can be opened
// and read.
std::string WhyUnreadable(const std::string& path);

// Reads the whole file into `text` through one opening, never more than `largest` bytes and one:
// empty when it was read, else why not, as WhyUnreadable words it, or "is larger than N bytes"
// (`text` then empty, and `larger` set when given). A file larger than any its reader takes costs
// no more than that to refuse.
std::string ReadFileOfAtMost(const std::string& path, size_t largest, std::string& text, bool* larger = nullptr);

}  // namespace SD
