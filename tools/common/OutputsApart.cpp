#include "tools/common/OutputsApart.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Compared as the file system's entries (device and inode), so that two paths to one file, a
// link and its target, or two hard links are one.
bool SameEntry(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The output with its links resolved as far as it exists, then each folder holding it outwards:
// a folder reached through a link is found where the link leads.
std::vector<fs::path> OutputAndItsFolders(const std::string& output) {
    std::error_code ec;
    fs::path at = fs::weakly_canonical(fs::absolute(output, ec), ec);
    if (ec) at = fs::absolute(output, ec).lexically_normal();
    std::vector<fs::path> chain{at};
    while (at.has_relative_path()) {
        at = at.parent_path();
        chain.push_back(at);
    }
    return chain;
}

// Every file the folder holds, at any depth, as the tool reads it: links followed, each folder
// reached once (a link back up would otherwise never end).
void FilesReadFrom(const fs::path& folder, std::set<std::pair<dev_t, ino_t>>& seen, std::vector<fs::path>& files) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !seen.insert({status.st_dev, status.st_ino}).second) return;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec))
            FilesReadFrom(entry.path(), seen, files);
        else if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
}

}  // namespace

bool OutputsStandApart(const char* tool, const ToolInputs& inputs, const std::vector<std::string>& outputs) {
    for (const std::string& output : outputs) {
        for (const std::string& file : inputs.files) {
            if (!SameEntry(output, file)) continue;
            std::fprintf(stderr, "%s: %s is its input %s; nothing is written\n", tool, output.c_str(), file.c_str());
            return false;
        }
        const std::vector<fs::path> chain = OutputAndItsFolders(output);
        for (const std::string& folder : inputs.folders) {
            for (const fs::path& at : chain) {
                if (!SameEntry(at, folder)) continue;
                std::fprintf(stderr, "%s: %s lies in its input folder %s; nothing is written\n", tool, output.c_str(),
                             folder.c_str());
                return false;
            }
            // A file of the folder may be a link to one that lies anywhere, the output among them.
            std::set<std::pair<dev_t, ino_t>> seen;
            std::vector<fs::path> read;
            FilesReadFrom(folder, seen, read);
            for (const fs::path& file : read) {
                if (!SameEntry(output, file)) continue;
                std::fprintf(stderr, "%s: %s is its input %s, read from its input folder %s; nothing is written\n",
                             tool, output.c_str(), file.c_str(), folder.c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace tools
