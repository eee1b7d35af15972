#include "core/PairByContents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace SD::together {
namespace {

bool Exists(const std::string& path) { return FileSerial(path) != 0; }

// Where one target's old and new contents are.
struct Found {
    std::string target, written, kept;
    std::string newAt;     // empty: nowhere
    std::string oldAt;     // empty: nowhere, or it had no file
    bool hadNone = false;  // it had no file before the write
};

// Finds where the contents of the target at `path` are; false, with `why`, where it holds neither
// its old nor its new ones.
bool Find(const std::string& path, const TargetFiles& numbers, bool undoing, const std::string& token, Found& found,
          std::string& why) {
    found.target = path;
    found.written = NewFileOf(path, token);
    found.kept = OldFileOf(path, token);
    const bool there = Exists(path), newBeside = Exists(found.written), oldBeside = Exists(found.kept);
    if (newBeside) {
        // Not yet moved over the target, which so holds its old contents, or nothing.
        if (there && oldBeside && !SameContents(found.kept, path)) {
            why = path + " holds neither " + found.kept + " nor " + found.written;
            return false;
        }
        found.newAt = found.written;
        found.oldAt = there ? path : oldBeside ? found.kept : "";
        found.hadNone = !there && !oldBeside;
        return true;
    }
    if (!there) {
        // The new one moved over it and then removed by a putting back: it had no file.
        found.oldAt = oldBeside ? found.kept : "";
        found.hadNone = !oldBeside;
        return true;
    }
    if (oldBeside) {
        // Its old contents are kept aside until every target is made whole: it holds the new ones.
        found.newAt = path;
        found.oldAt = found.kept;
        return true;
    }
    // Neither half beside it. While the targets were replaced that is a target replaced that had no
    // file, or one whose old contents went once every new file was in place; while they were put
    // back, one put back, unless its numbers say otherwise.
    const unsigned long long now = FileSerial(path);
    const bool holdsNew = !undoing || now == numbers.newFile || (now != numbers.oldFile && numbers.oldFile == 0);
    (holdsNew ? found.newAt : found.oldAt) = path;
    found.hadNone = holdsNew && numbers.oldFile == 0;
    return true;
}

// Moves `from` over `to`; adds to `why` what could not be.
void MoveOver(const std::string& from, const std::string& to, std::string& why) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return;
    why += (why.empty() ? "" : "; ") + from + " cannot be moved to " + to + " (" + std::strerror(errno) + ")";
}

}  // namespace

bool SameContents(const std::string& a, const std::string& b) {
    struct stat one {
    }, two{};
    if (lstat(a.c_str(), &one) != 0 || lstat(b.c_str(), &two) != 0) return false;
    if (one.st_dev == two.st_dev && one.st_ino == two.st_ino) return true;
    if (!S_ISREG(one.st_mode) || !S_ISREG(two.st_mode) || one.st_size != two.st_size) return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    char x[4096], y[4096];
    while (first && second) {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount() || std::memcmp(x, y, static_cast<size_t>(first.gcount())) != 0)
            return false;
    }
    return first.eof() && second.eof();
}

std::string PutWholeByContents(const std::vector<std::string>& paths, const NoteText& text, const std::string& token,
                               bool& putNew) {
    std::vector<Found> found(paths.size());
    std::string why, newLacks, oldLacks;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!Find(paths[i], text.targets[i], text.undoing, token, found[i], why)) return why;
        if (found[i].newAt.empty()) newLacks += (newLacks.empty() ? "" : ", ") + paths[i];
        if (found[i].oldAt.empty() && !found[i].hadNone) oldLacks += (oldLacks.empty() ? "" : ", ") + paths[i];
    }
    if (!newLacks.empty() && !oldLacks.empty())
        return "neither set is whole (the new contents of " + newLacks + " are gone, and the old ones of " + oldLacks +
               ")";
    putNew = text.undoing ? !oldLacks.empty() : newLacks.empty();
    for (const Found& one : found) {
        const std::string& from = putNew ? one.newAt : one.oldAt;
        if (from == one.target) continue;
        // What stands there is of the other set: back to its own name, unless that holds a copy.
        const std::string aside = putNew ? one.kept : one.written;
        if (Exists(one.target) && !Exists(aside)) MoveOver(one.target, aside, why);
        if (!from.empty() && why.empty()) MoveOver(from, one.target, why);
        if (!why.empty()) return why;
    }
    // A half that holds what its target now does is a copy of it.
    for (const Found& one : found)
        for (const std::string& half : {one.written, one.kept})
            if (SameContents(half, one.target)) unlink(half.c_str());
    return "";
}

std::vector<std::string> HalvesBeside(const std::vector<std::string>& paths, const std::string& token) {
    std::vector<std::string> halves;
    struct stat status {};
    for (const std::string& path : paths)
        for (const std::string& half : {NewFileOf(path, token), OldFileOf(path, token)})
            if (lstat(half.c_str(), &status) == 0) halves.push_back(half);
    return halves;
}

}  // namespace SD::together
