#pragma once
// The flush of a folder to the disc, which makes what was named, renamed or removed in it last
// through a power cut: the writes that replace files flush the folder after each rename, and a
// folder made is followed by a flush of the folder holding it. The flush itself goes through a
// seam (docs/seams.md) that only tests install, to fail it where a failing disc would.
#include <string>

namespace platform {

class FolderFlusher {
public:
    virtual ~FolderFlusher() = default;
    // Flushes the folder open as `fd`, which is at `folder`: 0 when done, otherwise the system's
    // error number.
    virtual int Flush(int fd, const std::string& folder) = 0;
};

// The first flusher installed stays until it removes itself; another, or null, is refused (false,
// and a line on standard error). The caller keeps ownership.
bool SetFolderFlusher(FolderFlusher* flusher);
void RemoveFolderFlusher(FolderFlusher* flusher);

// Flushes the folder holding the file (or folder) at `path` to the disc. Empty when done, or where
// the folder cannot be flushed at all (it cannot be opened, or its file system flushes no
// folders); otherwise the system's reason.
std::string FlushFolderOf(const std::string& path);

}  // namespace platform
