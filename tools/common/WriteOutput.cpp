/*
 * Runs one replacing write for a tool. A non-empty reason is a failure, printed with the tool and
 * path, and returns false; a folder left unflushed is only reported.
 */
#include "tools/common/WriteOutput.h"

#include <cstdio>

#include "platform/os/ReplacingWrite.h"

namespace tools {

bool WriteOutput(const char* tool, const std::string& path, const void* header, size_t headerSize, const void* body,
                 size_t bodySize) {
    std::string unflushed;
    const std::string why = platform::ReplaceFileWith(path, header, headerSize, body, bodySize, &unflushed);
    if (!why.empty()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.c_str(), why.c_str());
        return false;
    }
    // The file is already in place here, and only its folder's flush failed, so the result stays
    // true.
    if (!unflushed.empty())
        std::fprintf(stderr, "%s: %s is written, but %s\n", tool, path.c_str(),
                     platform::FolderNotFlushed(unflushed).c_str());
    return true;
}

}  // namespace tools
