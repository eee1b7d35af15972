#include "core/FileUtil.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Logger.h"
#include "core/WritesUnderWay.h"
#include "platform/os/Files.h"
#include "platform/os/ReplacingWrite.h"

namespace SD {
namespace {

void ListFolder(const std::string& folder, const std::string& pattern, std::vector<FilePath>& files) {
    for (const platform::FoundFile& f : platform::FindFiles(folder + "/" + pattern)) {
        if (f.isDirectory) continue;
        std::string full = folder + "/" + f.name;
        // A path cut to the record's fields would name another file.
        if (full.size() >= FilePath::kFullPathSize) {
            SD_WARNING(Debug::kLogData, "Path too long for a file record, skipped: \"%s\"", full.c_str());
            continue;
        }
        files.emplace_back(full.c_str());
    }
    for (const platform::FoundFile& f : platform::FindFiles(folder + "/*")) {
        if (!f.isDirectory || f.name == "." || f.name == ".." || f.name == ".svn") continue;
        std::string sub = folder + "/" + f.name;
        // No file below a folder too long for the record can be listed; this also ends the
        // descent into a loop of linked folders.
        if (sub.size() >= FilePath::kFolderSize) {
            SD_WARNING(Debug::kLogData, "Folder path too long for a file record, not searched: \"%s\"", sub.c_str());
            continue;
        }
        ListFolder(sub, pattern, files);
    }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(platform::NativePath(path).c_str(), "rb");
    if (!file) {
        SD_WARNING(Debug::kLogData, "Failed to open file \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    unsigned char chunk[64 * 1024];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        SD_WARNING(Debug::kLogData, "Failed to read file \"%s\"", path.c_str());
        bytes.clear();
        return false;
    }
    return true;
}

unsigned long OtherNamesOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink < 2) return 0;
    return static_cast<unsigned long>(status.st_nlink - 1);
}

std::string OtherNamesKept(const std::string& path, unsigned long otherNames) {
    if (otherNames == 0) return "";
    return "\"" + path + "\" was replaced under this name only: its " + std::to_string(otherNames) + " other name" +
           (otherNames == 1 ? "" : "s") + " (hard links) keep" + (otherNames == 1 ? "s" : "") + " the old contents";
}

void TellOtherNamesKept(const std::string& path, unsigned long otherNames) {
    // The user's other names of the file now hold other contents than this one: told where the
    // run counts what it told, not only on standard error.
    if (otherNames > 0) SD_WARNING(Debug::kLogData, "%s", OtherNamesKept(path, otherNames).c_str());
}

bool WriteWholeFile(const std::string& path, const void* header, size_t headerSize, const void* body, size_t bodySize,
                    std::string* why) {
    // Told by the file asked for: the file written beside it is the replacing write's business.
    // A quit signal while the program starts waits for it (core/WritesUnderWay.h).
    const WholeFileWriting writing;
    const std::string native = platform::NativePath(path);
    const unsigned long otherNames = OtherNamesOf(native);
    std::string unflushed;
    const std::string reason = platform::ReplaceFileWith(native, header, headerSize, body, bodySize, &unflushed);
    if (!unflushed.empty())
        SD_WARNING(Debug::kLogData, "File \"%s\" is replaced, but %s.", path.c_str(),
                   platform::FolderNotFlushed(unflushed).c_str());
    if (reason.empty()) {
        TellOtherNamesKept(path, otherNames);
        return true;
    }
    SD_WARNING(Debug::kLogData, "Failed to write file \"%s\": %s", path.c_str(), reason.c_str());
    if (why) *why = reason;
    return false;
}

bool ListFilesRecursive(const std::string& folder, const std::string& pattern, std::vector<FilePath>& files) {
    files.clear();
    std::string root = folder;
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    ListFolder(root, pattern, files);
    return !files.empty();
}

}  // namespace SD
