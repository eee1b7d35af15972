/*
 * Builds a throwaway folder shaped like the install, copies sample data into it, and redirects
 * standard error to a file. The constructor makes a unique folder, creates bin, Assets and
 * Graphics, enters bin and points XDG_DATA_HOME at AppData. The destructor undoes those two
 * changes and then deletes the folder. CopySampleFolder walks the source tree and skips the
 * folders matched by the patterns that FoldersTheGameWrites reads from .gitignore. StderrCapture
 * swaps descriptor 2 for a file until Text is first called.
 */
#include "support/TempTree.h"

#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace qvtest {

TempTree::TempTree() {
    // mkdtemp fills in the trailing XXXXXX inside the string's own buffer, so after success the
    // pattern is the folder's name.
    std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/Assets");
    fs::create_directories(root_ + "/Graphics");
    // The old directory is saved before entering bin, so the destructor can go back to it.
    previousDir_ = fs::current_path().string();
    fs::current_path(root_ + "/bin");
    if (const char* home = std::getenv("XDG_DATA_HOME")) {
        hadDataHome_ = true;
        // The value is copied into a string before setenv runs, because setenv may reuse the
        // memory getenv pointed at.
        previousDataHome_ = home;
    }
    setenv("XDG_DATA_HOME", (root_ + "/AppData").c_str(), 1);
}

TempTree::~TempTree() {
    // The error_code overloads below report failure through ec instead of throwing, so the
    // destructor does not throw if the old directory is gone or the removal fails.
    std::error_code ec;
    if (hadDataHome_)
        setenv("XDG_DATA_HOME", previousDataHome_.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    fs::current_path(previousDir_, ec);
    fs::remove_all(root_, ec);
}

void TempTree::Write(const std::string& relative, const std::string& contents) const {
    fs::path p = fs::path(root_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
}

std::string TempTree::Read(const std::string& relative) const {
    std::ifstream in(fs::path(root_) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempTree::Exists(const std::string& relative) const { return fs::exists(fs::path(root_) / relative); }

std::string SourceDir() {
    const char* dir = std::getenv("QV_SOURCE_DIR");
    return dir ? dir : QV_DEFAULT_SOURCE_DIR;
}

namespace {

// The folders .gitignore lists under the sample data ("/Assets/Levels/*/save_*/"), as patterns
// of a path relative to the source tree.
std::vector<std::string> FoldersTheGameWrites() {
    std::vector<std::string> patterns;
    std::ifstream ignore(fs::path(SourceDir()) / ".gitignore");
    for (std::string line; std::getline(ignore, line);) {
        const bool sample = line.rfind("/Assets/", 0) == 0 || line.rfind("/Graphics/", 0) == 0;
        if (sample && line.back() == '/') patterns.push_back(line.substr(1, line.size() - 2));
    }
    return patterns;
}

}  // namespace

void CopySampleFolder(const TempTree& tree, const std::string& folder) {
    const std::vector<std::string> written = FoldersTheGameWrites();
    const fs::path source = SourceDir();
    const fs::path from = source / folder;
    fs::create_directories(tree.Path(folder));
    for (auto entry = fs::recursive_directory_iterator(from); entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = fs::relative(entry->path(), source).string();
        if (entry->is_directory()) {
            bool skip = false;
            for (const std::string& pattern : written)
                skip = skip || fnmatch(pattern.c_str(), relative.c_str(), FNM_PATHNAME) == 0;
            if (skip)
                entry.disable_recursion_pending();
            else
                fs::create_directories(tree.Path(relative));
        } else {
            // Existing files are overwritten, so copying again over the same tree succeeds.
            fs::copy_file(entry->path(), tree.Path(relative), fs::copy_options::overwrite_existing);
        }
    }
}

void CopySampleTree(const TempTree& tree) {
    for (const char* folder : {"Assets", "Graphics"}) CopySampleFolder(tree, folder);
}

StderrCapture::StderrCapture() {
    // Anything already buffered is flushed first, so it goes to the real standard error and not to
    // the file.
    std::fflush(stderr);
    path_ = (fs::temp_directory_path() /
             ("qvtest-stderr-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
                .string();
    savedFd_ = dup(2);
    FILE* f = std::fopen(path_.c_str(), "w");
    dup2(fileno(f), 2);
    // Descriptor 2 stays open on the file after dup2, so closing the stdio handle does not end the
    // capture.
    std::fclose(f);
}

std::string StderrCapture::Text() {
    // Only the first call restores descriptor 2 and closes the saved copy; later calls just read
    // the file again.
    if (!done_) {
        std::fflush(stderr);
        dup2(savedFd_, 2);
        close(savedFd_);
        done_ = true;
    }
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

StderrCapture::~StderrCapture() {
    // The destructor restores standard error even when Text was never called.
    Text();
    std::remove(path_.c_str());
}

}  // namespace qvtest
