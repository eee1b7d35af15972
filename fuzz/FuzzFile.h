#pragma once
// The files a fuzz target hands its loaders, since those loaders read a path rather than bytes:
// a file at a path the target names, or one temporary file a target, made on the first call and
// rewritten with each input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzfile {

// Writes the bytes over the file at `path`; false when it cannot be opened.
inline bool WriteAt(const std::string& path, const void* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

// Writes the input over the target's file (named from `stem`) and returns its path, or an empty
// path when the file cannot be written.
inline std::string Write(const char* stem, const uint8_t* data, size_t size) {
    static const std::string path = [stem] {
        std::string pattern = std::string("/tmp/qv_fuzz_") + stem + "_XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        return pattern;
    }();
    return WriteAt(path, data, size) ? path : std::string();
}

}  // namespace fuzzfile
