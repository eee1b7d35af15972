#include "platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/FolderFlush.h"

namespace platform {

std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::FILE* OpenBytesAsFile(const void* data, size_t size) {
    return data ? fmemopen(const_cast<void*>(data), size, "r") : nullptr;
}

std::string FolderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos || end == 0) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

CreateDirectoryResult CreateDirectory(const std::string& given) {
    if (given.empty()) return CreateDirectoryResult::Failed;
    const std::string path = NativePath(given);
    if (mkdir(path.c_str(), 0755) == 0) {
        // The folder is made whether or not the flush takes: there is nothing more to do here
        // about a disc that fails it.
        static_cast<void>(FlushFolderOf(path));
        return CreateDirectoryResult::Created;
    }
    if (errno == EEXIST) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return CreateDirectoryResult::AlreadyExists;
    }
    return CreateDirectoryResult::Failed;
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<FoundFile> FindFiles(const std::string& pattern) {
    std::vector<FoundFile> found;
    size_t slash = pattern.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "." : NativePath(pattern.substr(0, slash));
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (folder.empty()) folder = "/";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!WildcardMatch(mask, name)) continue;
        struct stat st;
        bool isDir = stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back({name, isDir});
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    return found;
}

int MoveFileWithoutReplacing(const std::string& from, const std::string& to) {
    // One step that fails when the name is taken, so that no file written there meanwhile is lost;
    // where the file system cannot rename so, a second name is linked and the first removed.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    return unlink(from.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string> AppDataFolder() {
    std::string folder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg)
        folder = xdg;
    else if (home && *home)
        folder = std::string(home) + "/.local/share";
    else
        return std::nullopt;
    // The folder always exists where the program came from; a fresh account may lack it here.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

namespace {

// What a file of `mode` is when it is no regular file.
std::string KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}

}  // namespace

std::string NotARegularFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return "";
    return KindOf(status.st_mode);
}

std::FILE* OpenForReading(const std::string& path, int& error, std::string& notAFile) {
    error = 0;
    notAFile.clear();
    // Opened without waiting (a named pipe's open waits for a writer that may never come), then
    // what was opened is looked at: nothing can be put in its place between the look and the read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) error = errno;
    if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
    if (error == 0 && !S_ISREG(status.st_mode)) notAFile = KindOf(status.st_mode);
    if (error != 0 || !notAFile.empty()) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        error = errno;
        close(fd);
    }
    return file;
}

}  // namespace platform
