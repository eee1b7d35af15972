#include "platform/os/FolderFlush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Seam.h"
#include "platform/os/Files.h"

namespace platform {
namespace {

class SystemFlusher : public FolderFlusher {
public:
    int Flush(int fd, const std::string&) override { return fsync(fd) == 0 ? 0 : errno; }
};

Seam<FolderFlusher> g_flusher{"platform::FolderFlusher"};

}  // namespace

bool SetFolderFlusher(FolderFlusher* flusher) { return g_flusher.Install(flusher); }
void RemoveFolderFlusher(FolderFlusher* flusher) { g_flusher.Remove(flusher); }

std::string FlushFolderOf(const std::string& path) {
    static SystemFlusher system;
    // A folder that cannot be opened for it, or a file system that flushes no folders, is passed
    // over: there is nothing more this process can do.
    const std::string folder = FolderOf(path);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "";
    const int error = g_flusher.InstalledOr(system).Flush(fd, folder);
    close(fd);
    return error == 0 || error == EINVAL ? "" : std::strerror(error);
}

}  // namespace platform
