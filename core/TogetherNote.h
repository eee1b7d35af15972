#pragma once
// The note a write of several files together (FilesTogether.h) keeps beside the first of them
// while it goes on: "<first>.<token>.together", made only where no file of that name is and held
// locked by the writing process, so a note nobody holds is one a stopped write left. Its token
// names every file the write makes beside its targets ("<target>.<token>.new" for the new
// contents, "<target>.<token>.old" for the old ones while they are replaced), and what it says,
// a line at a time, tells how far the write went:
//   nothing            the note was just made, or made by the game before its notes said
//                      "writing", which left them empty while it wrote the new files: as "writing";
//   "writing"          the new files were being written; no target was touched;
//   "replacing" ...    every new file was written whole and flushed, and the targets were being
//                      replaced; a line for each target gives the serial numbers of its old file
//                      (0: it had none) and of its new one;
//   "undoing"          a target could not be replaced, and those replaced were being put back.
// A note that says anything else, or is no regular file of one name and of a note's size, cannot
// be read: what its write left is then judged by the files alone (core/StoppedWrite.h). A token is
// the writing process's number and a count ("4711-0"): a file of any other name is no note.
#include <cstddef>
#include <string>
#include <vector>

namespace SD::together {

// A target's old and new file, by their serial numbers on their disc (0: no file).
struct TargetFiles {
    unsigned long long oldFile = 0;
    unsigned long long newFile = 0;
};

struct NoteText {
    bool saidNothing = false;
    bool replacing = false;
    bool undoing = false;
    std::vector<TargetFiles> targets;
};

class Note {
public:
    Note() = default;
    ~Note();
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;

    // A new note beside `first`, locked by this process, saying "writing", of a token no file
    // beside `first` bears. False, with Failure() set, when none can be made.
    bool Make(const std::string& first);

    enum class Taken {
        kTaken,       // locked by this process, its text read (Text())
        kGone,        // nothing is there
        kHeld,        // another process holds it: a write under way there
        kUnreadable,  // Failure() says why: what stands there, its size or its text
    };
    // The note at `path` of a write of `files` files.
    Taken Take(const std::string& path, size_t files);
    const NoteText& Text() const { return text_; }

    // Adds `text` to the note and flushes it to the disc.
    bool Say(const std::string& text);
    // Removes the note, flushing its folder: the write it kept is over.
    bool Drop();

    const std::string& Token() const { return token_; }
    const std::string& Failure() const { return failure_; }

private:
    bool ReadText(size_t files);

    std::string path_;
    std::string token_;
    std::string failure_;
    NoteText text_;
    int fd_ = -1;
};

// The token of the note at `path`.
std::string TokenOf(const std::string& path);

// The names a write of token `token` gives the new and the old contents of `target`.
std::string NewFileOf(const std::string& target, const std::string& token);
std::string OldFileOf(const std::string& target, const std::string& token);

// The notes beside `first` of writes whose first file it was, in name order: the files named as
// one with a token.
std::vector<std::string> NotesBeside(const std::string& first);

// What "replacing" says of the targets: their old and new files, one line each.
std::string ReplacingText(const std::vector<TargetFiles>& targets);
constexpr const char* kUndoing = "undoing\n";

// The serial number of the file at `path` on its disc; 0 when nothing is there.
unsigned long long FileSerial(const std::string& path);

}  // namespace SD::together
