/*
 * Reads a file, or says in words why it cannot be read. Both public functions open through Open,
 * which asks the platform layer for a regular file only and words any failure. WhyUnreadable then
 * reads one byte; ReadFileOfAtMost reads by chunks up to a limit.
 */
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

// The file opened for reading, or null with why not in words in `why`.
std::FILE* Open(const std::string& path, std::string& why) {
    int error = 0;
    std::string notAFile;
    std::FILE* file = platform::OpenForReading(platform::NativePath(path), error, notAFile);
    // A null file with error zero means the platform found another kind of file, which it named in
    // notAFile.
    if (!file) why = error ? InWords(error) : "is " + notAFile + ", not a regular file";
    return file;
}

}  // namespace

std::string WhyUnreadable(const std::string& path) {
    std::string why;
    std::FILE* file = Open(path, why);
    if (!file) return why;
    // An open can succeed where a read fails; ferror tells that failure apart from an empty file's
    // end.
    std::fgetc(file);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    return error ? InWords(error) : std::string();
}

std::string ReadFileOfAtMost(const std::string& path, size_t largest, std::string& text, bool* larger) {
    text.clear();
    if (larger) *larger = false;
    std::string why;
    std::FILE* file = Open(path, why);
    if (!file) return why;
    // The loop stops once text passes largest, so a larger file costs at most one chunk beyond it.
    char chunk[16384];
    size_t got = 0;
    while (text.size() <= largest && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error) {
        text.clear();
        return InWords(error);
    }
    // A file of exactly largest bytes is taken.
    if (text.size() <= largest) return "";
    text.clear();
    if (larger) *larger = true;
    return "is larger than " + std::to_string(largest) + " bytes";
}

}  // namespace SD
