#pragma once
// A disc that fills: a file system of a few pages (in memory) mounted over a folder, seen only by
// a thread of its own that runs the writes under test, in a mount namespace of its own so that
// nothing of it reaches the machine's mounts or the test program's other threads. Mounting needs
// the power to mount (root, as the tests run in their container); without it nothing is run.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace qvtest {

// Runs `body` with a file system of `bytes` over `folder` (made when missing), on a thread of its
// own; false, with nothing run, where none can be mounted. The folder is as it was afterwards.
inline bool OnSmallDisc(const std::string& folder, size_t bytes, const std::function<void()>& body) {
    bool mounted = false;
    std::thread on([&] {
        mkdir(folder.c_str(), 0755);
        // The thread's own namespace, its mounts made private first: a mount shared with the
        // machine's would appear there too.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        const std::string size = "size=" + std::to_string(bytes);
        mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (!mounted) return;
        body();
        umount2(folder.c_str(), MNT_DETACH);
    });
    on.join();
    return mounted;
}

// Writes the file at `path` until its disc has no page left.
inline void FillTheDiscWith(const std::string& path) {
    std::FILE* filler = std::fopen(path.c_str(), "wb");
    if (!filler) return;
    const std::string page(4096, 'f');
    while (std::fwrite(page.data(), 1, page.size(), filler) == page.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
}

}  // namespace qvtest
