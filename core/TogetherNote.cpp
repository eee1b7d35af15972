#include "core/TogetherNote.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/os/ReplacingWrite.h"

namespace SD::together {
namespace {

constexpr const char* kNoteEnd = ".together";

std::string NoteOf(const std::string& first, const std::string& token) {
    return platform::NameBeside(first, "." + token + kNoteEnd);
}

std::string NameInFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the open file `fd` is still the one at `path`: a note is removed before its lock is let
// go, so a lock taken on a note already removed holds nothing.
bool StillThere(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

}  // namespace

Note::~Note() {
    if (fd_ >= 0) close(fd_);
}

bool Note::Make(const std::string& first) {
    static std::atomic<unsigned long> made{0};
    for (int tries = 0; tries < 100; ++tries) {
        token_ = std::to_string(getpid()) + "-" + std::to_string(made++);
        path_ = NoteOf(first, token_);
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
        if (fd_ < 0) continue;
        // Another process finding the note before it is locked takes it for a stopped write's and
        // removes it: a new one is made.
        if (flock(fd_, LOCK_EX) == 0 && StillThere(fd_, path_)) return true;
        close(fd_);
        fd_ = -1;
    }
    failure_ = std::strerror(errno ? errno : EEXIST);
    return false;
}

bool Note::Take(const std::string& path) {
    path_ = path;
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && StillThere(fd_, path)) {
        const std::string name = NameInFolder(path);
        const std::string stem = name.substr(0, name.size() - std::strlen(kNoteEnd));
        token_ = stem.substr(stem.rfind('.') + 1);
        return true;
    }
    close(fd_);
    fd_ = -1;
    return false;
}

bool Note::Say(const std::string& text) {
    failure_ = platform::WriteAndFlush(fd_, {text});
    return failure_.empty();
}

NoteText Note::Read() const {
    NoteText note;
    std::string text;
    char chunk[4096];
    ssize_t got;
    for (off_t at = 0; (got = pread(fd_, chunk, sizeof chunk, at)) > 0; at += got) text.append(chunk, got);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "replacing") {
            note.replacing = true;
        } else if (line + "\n" == kUndoing) {
            note.undoing = true;
        } else {
            TargetFiles files;
            std::istringstream numbers(line);
            if (numbers >> files.oldFile >> files.newFile) note.targets.push_back(files);
        }
    }
    return note;
}

bool Note::Drop() {
    if (unlink(path_.c_str()) != 0) {
        failure_ = std::strerror(errno);
        return false;
    }
    failure_ = platform::FlushFolderOf(path_);
    close(fd_);
    fd_ = -1;
    return failure_.empty();
}

std::string NewFileOf(const std::string& target, const std::string& token) {
    return platform::NameBeside(target, "." + token + ".new");
}

std::string OldFileOf(const std::string& target, const std::string& token) {
    return platform::NameBeside(target, "." + token + ".old");
}

std::vector<std::string> NotesBeside(const std::string& first) {
    const size_t slash = first.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : first.substr(0, slash + 1);
    std::vector<std::string> notes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const size_t end = name.size() >= std::strlen(kNoteEnd) ? name.size() - std::strlen(kNoteEnd) : 0;
        if (end == 0 || name.compare(end, std::string::npos, kNoteEnd) != 0) continue;
        const size_t dot = name.rfind('.', end - 1);
        if (dot == std::string::npos) continue;
        const std::string note = NoteOf(first, name.substr(dot + 1, end - dot - 1));
        if (NameInFolder(note) == name) notes.push_back(note);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::string ReplacingText(const std::vector<TargetFiles>& targets) {
    std::string text = "replacing\n";
    for (const TargetFiles& files : targets)
        text += std::to_string(files.oldFile) + " " + std::to_string(files.newFile) + "\n";
    return text;
}

unsigned long long FileSerial(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace SD::together
