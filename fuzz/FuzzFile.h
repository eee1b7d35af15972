#pragma once
// The file a fuzz target hands its loader: one temporary file a target, made on the first call and
// rewritten with each input, since those loaders read a path rather than bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzfile {

// Writes the input over the target's file (named from `stem`) and returns its path, or an empty
// path when the file cannot be written.
inline std::string Write(const char* stem, const uint8_t* data, size_t size) {
    static const std::string path = [stem] {
        std::string pattern = std::string("/tmp/qv_fuzz_") + stem + "_XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        return pattern;
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return {};
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

}  // namespace fuzzfile
