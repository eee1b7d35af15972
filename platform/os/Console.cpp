/*
 * These are thin wrappers over POSIX descriptors. BindStream checks a descriptor's access mode
 * against a stdio mode string before it makes the stream's own descriptor a duplicate of it. The
 * other two functions open and close the controlling terminal.
 */
#include "platform/os/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform {

bool BindStream(int descriptor, std::FILE* stream, const char* mode) {
    if (!stream || !mode || !mode[0]) return false;
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) return false;
    const int access = flags & O_ACCMODE;
    const bool both = std::strchr(mode, '+') != nullptr;
    const bool reads = mode[0] == 'r' || both;
    const bool writes = mode[0] == 'w' || mode[0] == 'a' || both;
    if (!reads && !writes) return false;
    if (reads && access == O_WRONLY) return false;
    if (writes && access == O_RDONLY) return false;
    std::fflush(stream);
    // What the stream had read ahead belongs to the descriptor it leaves.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    // dup2 closes what the stream's descriptor number held and puts the copy at that same number,
    // so the FILE now works on the new target.
    if (dup2(descriptor, fileno(stream)) < 0) return false;
    std::clearerr(stream);
    return true;
}

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void CloseDescriptor(int descriptor) {
    if (descriptor >= 0) close(descriptor);
}

}  // namespace platform
