#include "core/StoppedWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/Logger.h"
#include "core/TogetherNote.h"
#include "platform/os/Files.h"
#include "platform/os/ReplacingWrite.h"

namespace SD {
namespace {

std::string Listed(const std::vector<std::string>& paths) {
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
    return text;
}

bool Exists(const std::string& path) { return together::FileSerial(path) != 0; }

// Moves `from` over `to`; adds to `why` what could not be.
void MoveOver(const std::string& from, const std::string& to, std::string& why) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return;
    why += (why.empty() ? "" : "; ") + from + " cannot be moved to " + to + " (" + std::strerror(errno) + ")";
}

// The new files over the targets: each was written whole and flushed before any target was
// replaced. Adds to `why` what could not be done.
void PutNewInPlace(const std::vector<std::string>& paths, const together::NoteText& text, const std::string& token,
                   std::string& why) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string written = together::NewFileOf(paths[i], token);
        if (together::FileSerial(paths[i]) == text.targets[i].newFile) continue;
        if (together::FileSerial(written) == text.targets[i].newFile)
            MoveOver(written, paths[i], why);
        else
            why += (why.empty() ? "" : "; ") + written + ", the new contents of " + paths[i] + ", is gone";
    }
    if (!why.empty()) return;
    for (const std::string& path : paths) unlink(together::OldFileOf(path, token).c_str());
}

// The old files back over the targets, as the write was doing when it stopped. Adds to `why`
// what could not be done.
void PutOldBack(const std::vector<std::string>& paths, const together::NoteText& text, const std::string& token,
                std::string& why) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string kept = together::OldFileOf(paths[i], token);
        const std::string written = together::NewFileOf(paths[i], token);
        if (text.targets[i].oldFile == 0) {
            // It had no file: the new one goes, whether it replaced nothing yet or stands there.
            if (!Exists(written) && unlink(paths[i].c_str()) != 0 && errno != ENOENT)
                why += (why.empty() ? "" : "; ") + paths[i] + " cannot be removed (" + std::strerror(errno) + ")";
        } else if (together::FileSerial(paths[i]) != text.targets[i].oldFile) {
            if (Exists(kept))
                MoveOver(kept, paths[i], why);
            else
                why += (why.empty() ? "" : "; ") + kept + ", the old contents of " + paths[i] + ", is gone";
        }
        unlink(written.c_str());
        unlink(kept.c_str());
    }
}

// The files a write of token `token` left beside the targets at `paths`, in order.
std::vector<std::string> HalvesBeside(const std::vector<std::string>& paths, const std::string& token) {
    std::vector<std::string> halves;
    struct stat status {};
    for (const std::string& path : paths)
        for (const std::string& half : {together::NewFileOf(path, token), together::OldFileOf(path, token)})
            if (lstat(half.c_str(), &status) == 0) halves.push_back(half);
    return halves;
}

// Whether the file at `kept` holds what the file at `target` does: it is the same file under a
// second name or, where the file system has no second names, a copy of the same bytes.
bool SameContents(const std::string& kept, const std::string& target) {
    struct stat a {
    }, b{};
    if (lstat(kept.c_str(), &a) != 0 || lstat(target.c_str(), &b) != 0) return false;
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size) return false;
    std::ifstream one(kept, std::ios::binary), two(target, std::ios::binary);
    char x[4096], y[4096];
    while (one && two) {
        one.read(x, sizeof x);
        two.read(y, sizeof y);
        if (one.gcount() != two.gcount() || std::memcmp(x, y, static_cast<size_t>(one.gcount())) != 0) return false;
    }
    return one.eof() && two.eof();
}

// What in the files belies a note saying that no target was replaced; empty when they bear it
// out. Before any target is replaced the write has made, file after file, the new file and then
// the old one's second name; what it removes on a failure goes in the opposite order. So each old
// file beside a target is that target, and up to the last file with a new one beside it, none lacks
// its new file, or its old one where the target is there.
std::string WhatBeliesUntouched(const std::vector<std::string>& paths, const std::string& token) {
    size_t last = 0;
    for (size_t i = 0; i < paths.size(); ++i)
        if (Exists(together::NewFileOf(paths[i], token))) last = i + 1;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string written = together::NewFileOf(paths[i], token);
        const std::string kept = together::OldFileOf(paths[i], token);
        if (Exists(kept) && !SameContents(kept, paths[i])) return paths[i] + " is not the file kept as " + kept;
        if (i + 1 >= last) continue;
        if (!Exists(written)) return written + " is gone while a later file's new one is there";
        if (Exists(paths[i]) && !Exists(kept)) return kept + " is gone while a later file's new one is there";
    }
    return "";
}

// Leaves every file the write of the note `notePath` left beside the files at `paths` where it
// is, and says so: the note cannot be read, or the files belie it (`how`). Empty where the write
// left nothing beside them: the note goes then, where it is one this process could take.
std::string KeepHalves(together::Note& note, const std::string& notePath, const std::vector<std::string>& paths,
                       const std::string& how) {
    const std::string files = Listed(paths);
    const std::vector<std::string> halves = HalvesBeside(paths, note.Token());
    if (halves.empty()) {
        if (!note.Drop())
            SD_WARNING(Debug::kLogNotice,
                       "%s, beside %s, %s: it is left as it is, and nothing of a write is beside them.",
                       notePath.c_str(), files.c_str(), how.c_str());
        return "";
    }
    const std::string why = "the note " + notePath + " of a stopped write of " + files + " " + how +
                            ": what that write left beside them is kept (" + Listed(halves) +
                            "), they are left as they are, some maybe old and some new, and they are not written "
                            "over until the note is removed";
    SD_WARNING(Debug::kLogError, "%s.", why.c_str());
    return why;
}

// Makes the files of one stopped write whole again; empty, or why they are not.
std::string FinishOne(const std::string& notePath, const std::vector<std::string>& paths) {
    const std::string files = Listed(paths);
    together::Note note;
    switch (note.Take(notePath, paths.size())) {
        case together::Note::Taken::kGone:
            return "";
        case together::Note::Taken::kHeld: {
            const std::string why = "a write of " + files + " is under way in another process (" + notePath + ")";
            SD_WARNING(Debug::kLogNotice, "%s.", why.c_str());
            return why;
        }
        case together::Note::Taken::kUnreadable:
            return KeepHalves(note, notePath, paths, "cannot be read (" + note.Failure() + ")");
        case together::Note::Taken::kTaken:
            break;
    }
    const together::NoteText& text = note.Text();
    const std::string& token = note.Token();
    if (!text.replacing) {
        // Stopped while it wrote the new files: no target was touched, unless the files say one was.
        const std::string belied = WhatBeliesUntouched(paths, token);
        if (!belied.empty()) return KeepHalves(note, notePath, paths, "says no file was replaced, but " + belied);
        for (const std::string& path : paths) {
            unlink(together::NewFileOf(path, token).c_str());
            unlink(together::OldFileOf(path, token).c_str());
        }
        note.Drop();
        SD_WARNING(Debug::kLogError,
                   "A write of %s was stopped before it replaced any of them: they are as they were, and what it "
                   "left beside them is removed.",
                   files.c_str());
        return "";
    }
    if (text.targets.size() != paths.size()) {
        const std::string why = notePath + " is the note of a stopped write of " + std::to_string(text.targets.size()) +
                                " files, not of " + files + ": it is left as it is";
        SD_WARNING(Debug::kLogError, "%s.", why.c_str());
        return why;
    }
    // Each target holds the old or the new file of that write, unless something else was put there
    // since: then the files are left as they are, and so is what the write left beside them.
    for (size_t i = 0; i < paths.size(); ++i) {
        const unsigned long long now = together::FileSerial(paths[i]);
        if (now == text.targets[i].oldFile || now == text.targets[i].newFile) continue;
        note.Drop();
        SD_WARNING(Debug::kLogError,
                   "Files %s were changed after a write of them was stopped part way: they are left as they are, and "
                   "what that write left beside them (\"*.%s.new\", \"*.%s.old\") stays there.",
                   files.c_str(), token.c_str(), token.c_str());
        return "";
    }
    // Every target holding its old file again while a new one is gone is a putting back that the
    // note could not be told of (its disc failing): the old ones are whole.
    bool allOld = true, newGone = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        allOld = allOld && together::FileSerial(paths[i]) == text.targets[i].oldFile;
        newGone = newGone || together::FileSerial(together::NewFileOf(paths[i], token)) != text.targets[i].newFile;
    }
    const bool undoing = text.undoing || (allOld && newGone);
    std::string why;
    if (undoing)
        PutOldBack(paths, text, token, why);
    else
        PutNewInPlace(paths, text, token, why);
    if (!why.empty()) {
        why = "files " + files + ", left part way through a write that was stopped, cannot be made whole: " + why +
              " (" + notePath + " is kept for the next try)";
        SD_WARNING(Debug::kLogError, "%s.", why.c_str());
        return why;
    }
    for (const std::string& path : paths) platform::FlushFolderOf(path);
    note.Drop();
    SD_WARNING(Debug::kLogError, "Files %s were left part way through a write that was stopped: %s.", files.c_str(),
               undoing ? "it was putting the old ones back after a failure, and they are all put back"
                       : "every new one had been written whole, and they are all put in place");
    return "";
}

}  // namespace

std::string FinishStoppedWrite(const std::vector<std::string>& given) {
    if (given.empty()) return "";
    std::vector<std::string> paths;
    for (const std::string& path : given) paths.push_back(platform::NativePath(path));
    std::string left;
    for (const std::string& note : together::NotesBeside(paths[0])) {
        const std::string why = FinishOne(note, paths);
        if (left.empty()) left = why;
    }
    return left;
}

}  // namespace SD
