#pragma once
// How a tool writes an output and tells what came of it, each line on standard error starting
// with the tool's name.
#include <cstddef>
#include <string>

namespace tools {

// Replaces `path` whole with `header` then `body` (either may be empty) through the one replacing
// write (platform/os/ReplacingWrite.h). False, with "<tool>: cannot write <path>: <reason>", when
// the file could not be written: it is then as it was, nothing left beside it. A file replaced
// whose folder could not then be flushed to the disc is written, as the game takes such a save:
// true, with a line saying so.
bool WriteOutput(const char* tool, const std::string& path, const void* header, size_t headerSize, const void* body,
                 size_t bodySize);

}  // namespace tools
