#include "core/TogetherNote.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/Files.h"
#include "platform/os/ReplacingWrite.h"

namespace SD::together {
namespace {

constexpr const char* kNoteEnd = ".together";
constexpr const char* kWriting = "writing\n";
constexpr const char* kReplacing = "replacing\n";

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

// The most bytes a note of a write of `files` files holds: its three words, and two serial numbers
// of at most twenty digits for each file.
size_t LongestNote(size_t files) {
    return std::strlen(kWriting) + std::strlen(kReplacing) + std::strlen(kUndoing) + files * 42;
}

// Why a regular file of `status` is no note of a write of `files` files; empty when it may be.
std::string WhyNoNote(const struct stat& status, size_t files) {
    if (status.st_nlink > 1)
        return "it has " + std::to_string(status.st_nlink - 1) + " other name" + (status.st_nlink == 2 ? "" : "s") +
               " (hard links), which no note has";
    if (static_cast<unsigned long long>(status.st_size) > LongestNote(files))
        return "it holds " + std::to_string(status.st_size) + " bytes, more than a note of " + std::to_string(files) +
               " files does";
    return "";
}

// Whether `token` is one Note::Make gives: the process's number and a count, "<digits>-<digits>".
bool IsToken(const std::string& token) {
    const size_t dash = token.find('-');
    return dash != 0 && dash != std::string::npos && dash + 1 < token.size() &&
           token.find_first_not_of("0123456789") == dash &&
           token.find_first_not_of("0123456789", dash + 1) == std::string::npos;
}

// Whether a file beside `first` bears `token` in its name: one a stopped write of that token left
// there, kept where its note did not match the files, which a write taking the token would write
// over or take for its own.
bool NamedBeside(const std::string& first, const std::string& token) {
    const std::string mark = "." + token + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(platform::FolderOf(first), error))
        if (entry.path().filename().string().find(mark) != std::string::npos) return true;
    return false;
}

// A line "<old> <new>" of serial numbers.
bool ReadTargetLine(const std::string& line, TargetFiles& files) {
    const char* end = line.data() + line.size();
    const auto first = std::from_chars(line.data(), end, files.oldFile);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ') return false;
    const auto second = std::from_chars(first.ptr + 1, end, files.newFile);
    return second.ec == std::errc() && second.ptr == end;
}

}  // namespace

Note::~Note() {
    if (fd_ >= 0) close(fd_);
}

bool Note::Make(const std::string& first) {
    static std::atomic<unsigned long> made{0};
    for (int tries = 0; tries < 100; ++tries) {
        token_ = std::to_string(getpid()) + "-" + std::to_string(made++);
        if (NamedBeside(first, token_)) continue;
        path_ = NoteOf(first, token_);
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
        if (fd_ < 0) continue;
        // Another process finding the note before it is locked takes it for a stopped write's and
        // removes it: a new one is made.
        if (flock(fd_, LOCK_EX) == 0 && StillThere(fd_, path_)) {
            if (Say(kWriting)) return true;
            const std::string why = failure_;
            Drop();
            failure_ = why;
            return false;
        }
        close(fd_);
        fd_ = -1;
    }
    failure_ = std::strerror(errno ? errno : EEXIST);
    return false;
}

Note::Taken Note::Take(const std::string& path, size_t files) {
    path_ = path;
    token_ = TokenOf(path);
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0) {
        failure_ = std::strerror(errno);
        return errno == ENOENT ? Taken::kGone : Taken::kUnreadable;
    }
    if (!S_ISREG(named.st_mode)) {
        failure_ = "it is " + platform::NotARegularFile(path) + ", not a regular file";
        return Taken::kUnreadable;
    }
    failure_ = WhyNoNote(named, files);
    if (!failure_.empty()) return Taken::kUnreadable;
    // Not followed, and not waited on: what stands there may have changed since it was looked at.
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) {
        failure_ = std::strerror(errno);
        return errno == ENOENT ? Taken::kGone : Taken::kUnreadable;
    }
    const bool locked = flock(fd_, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    if (!locked || !StillThere(fd_, path)) {
        close(fd_);
        fd_ = -1;
        if (locked || error == EWOULDBLOCK) return lstat(path.c_str(), &named) == 0 ? Taken::kHeld : Taken::kGone;
        failure_ = std::strerror(error);
        return Taken::kUnreadable;
    }
    return ReadText(files) ? Taken::kTaken : Taken::kUnreadable;
}

bool Note::ReadText(size_t files) {
    text_ = NoteText();
    struct stat held {};
    if (fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode)) {
        failure_ = "it is no regular file";
        return false;
    }
    failure_ = WhyNoNote(held, files);
    if (!failure_.empty()) return false;
    // No further than a note's size, however the file grows meanwhile.
    std::string text(LongestNote(files) + 1, '\0');
    size_t have = 0;
    for (ssize_t got; have < text.size() && (got = pread(fd_, &text[have], text.size() - have, have)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure_ = std::strerror(errno);
            return false;
        }
        have += static_cast<size_t>(got);
    }
    text.resize(have);
    if (have > LongestNote(files)) {
        failure_ = "it holds more than a note of " + std::to_string(files) + " files does";
        return false;
    }
    if (text.empty()) {
        text_.saidNothing = true;
        return true;
    }
    if (text.back() != '\n') {
        failure_ = "its last line is cut short";
        return false;
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // A note made before the first line was written began at "replacing": it is read as one.
    size_t line = 0;
    if (lines[line] + "\n" == kWriting) ++line;
    if (line < lines.size() && lines[line] + "\n" == kReplacing) {
        text_.replacing = true;
        for (++line; line < lines.size(); ++line) {
            TargetFiles target;
            if (!ReadTargetLine(lines[line], target)) break;
            text_.targets.push_back(target);
        }
        if (line < lines.size() && lines[line] + "\n" == kUndoing) {
            text_.undoing = true;
            ++line;
        }
    }
    if (line == lines.size()) return true;
    failure_ = "its line " + std::to_string(line + 1) + " is no note's";
    return false;
}

bool Note::Say(const std::string& text) {
    failure_ = platform::WriteAndFlush(fd_, {text});
    return failure_.empty();
}

bool Note::Drop() {
    if (fd_ < 0) return false;
    if (unlink(path_.c_str()) != 0) {
        failure_ = std::strerror(errno);
        return false;
    }
    failure_ = platform::FlushFolderOf(path_);
    close(fd_);
    fd_ = -1;
    return failure_.empty();
}

std::string TokenOf(const std::string& path) {
    const std::string name = NameInFolder(path);
    const std::string stem = name.substr(0, name.size() - std::min(name.size(), std::strlen(kNoteEnd)));
    const size_t dot = stem.rfind('.');
    return dot == std::string::npos ? stem : stem.substr(dot + 1);
}

std::string NewFileOf(const std::string& target, const std::string& token) {
    return platform::NameBeside(target, "." + token + ".new");
}

std::string OldFileOf(const std::string& target, const std::string& token) {
    return platform::NameBeside(target, "." + token + ".old");
}

std::vector<std::string> NotesBeside(const std::string& first) {
    std::vector<std::string> notes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(platform::FolderOf(first), error)) {
        const std::string name = entry.path().filename().string();
        const size_t end = name.size() >= std::strlen(kNoteEnd) ? name.size() - std::strlen(kNoteEnd) : 0;
        if (end == 0 || name.compare(end, std::string::npos, kNoteEnd) != 0) continue;
        const size_t dot = name.rfind('.', end - 1);
        if (dot == std::string::npos || !IsToken(name.substr(dot + 1, end - dot - 1))) continue;
        const std::string note = NoteOf(first, name.substr(dot + 1, end - dot - 1));
        if (NameInFolder(note) == name) notes.push_back(note);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::string ReplacingText(const std::vector<TargetFiles>& targets) {
    std::string text = kReplacing;
    for (const TargetFiles& files : targets)
        text += std::to_string(files.oldFile) + " " + std::to_string(files.newFile) + "\n";
    return text;
}

unsigned long long FileSerial(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace SD::together
