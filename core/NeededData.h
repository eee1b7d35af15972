#pragma once
// Reading the data the program needs, and why a file of it cannot be read, in words a person
// reads. A loader that cannot do without a file notes it as the run's failure
// (core/RunFailures.h).
#include <cstddef>
#include <string>

namespace SD {

// Why `path` cannot be read, in words ("is missing", "may not be read (permission denied)", "is a
// folder, not a file", "is a named pipe, not a regular file", "cannot be read (<the system's
// reason>)"); empty when it can be opened and read. Only a regular file is read: a named pipe, a
// device or a socket is refused without waiting on it.
std::string WhyUnreadable(const std::string& path);

// Reads the whole file into `text` through one opening, never more than `largest` bytes and one:
// empty when it was read, else why not, as WhyUnreadable words it, or "is larger than N bytes"
// (`text` then empty, and `larger` set when given). A file larger than any its reader takes costs
// no more than that to refuse.
std::string ReadFileOfAtMost(const std::string& path, size_t largest, std::string& text, bool* larger = nullptr);

}  // namespace SD
