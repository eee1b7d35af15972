#include "core/NeededData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/Files.h"

namespace SD {
namespace {

std::string InWords(int error) {
    if (error == ENOENT) return "is missing";
    if (error == EACCES) return "may not be read (permission denied)";
    if (error == EISDIR) return "is a folder, not a file";
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

}  // namespace

std::string WhyUnreadable(const std::string& path) {
    errno = 0;
    std::FILE* file = std::fopen(platform::NativePath(path).c_str(), "rb");
    if (!file) return InWords(errno);
    std::fgetc(file);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    return error ? InWords(error) : std::string();
}

std::string ReadFileOfAtMost(const std::string& path, size_t largest, std::string& text, bool* larger) {
    text.clear();
    if (larger) *larger = false;
    errno = 0;
    std::FILE* file = std::fopen(platform::NativePath(path).c_str(), "rb");
    if (!file) return InWords(errno);
    char chunk[16384];
    size_t got = 0;
    while (text.size() <= largest && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error) {
        text.clear();
        return InWords(error);
    }
    if (text.size() <= largest) return "";
    text.clear();
    if (larger) *larger = true;
    return "is larger than " + std::to_string(largest) + " bytes";
}

}  // namespace SD
