#include "core/StoppedWrite.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Logger.h"
#include "core/PairByContents.h"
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

// What in the files belies a note saying that no target was replaced; empty when they bear it
// out. Before any target is replaced the write makes, file after file, the new file and then the
// old one's second name, and on a failure removes them in the opposite order: so each old file
// beside a target is that target, and what is left is the first of them in that order. A note that
// says nothing may be one the game made before its notes said "writing", which removed them in the
// order they were made (`eitherEnd`): what is left is then a run of them, not always from the first.
std::string WhatBeliesUntouched(const std::vector<std::string>& paths, const std::string& token, bool eitherEnd) {
    std::vector<std::string> made;
    for (const std::string& path : paths) {
        const std::string kept = together::OldFileOf(path, token);
        if (Exists(kept) && !together::SameContents(kept, path)) return path + " is not the file kept as " + kept;
        made.push_back(together::NewFileOf(path, token));
        if (Exists(path)) made.push_back(kept);
    }
    size_t first = made.size(), last = 0;
    for (size_t i = 0; i < made.size(); ++i)
        if (Exists(made[i])) {
            first = std::min(first, i);
            last = i + 1;
        }
    for (size_t i = eitherEnd ? first : 0; i < last; ++i)
        if (!Exists(made[i])) return made[i] + " is gone while " + made[last - 1] + ", made after it, is there";
    return "";
}

// What in the files belies a note saying that the targets were being replaced; empty when they
// bear it out: each target is the file it was or the one written, an old file is kept beside one
// only where it had one, and a new file beside one is the one written.
std::string WhatBeliesReplacing(const std::vector<std::string>& paths, const together::NoteText& text,
                                const std::string& token) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const together::TargetFiles& numbers = text.targets[i];
        const unsigned long long now = together::FileSerial(paths[i]);
        const std::string written = together::NewFileOf(paths[i], token);
        const std::string kept = together::OldFileOf(paths[i], token);
        if (now != numbers.oldFile && now != numbers.newFile)
            return paths[i] + " is neither the file it numbers as the old one nor the one it numbers as the new one";
        if (numbers.oldFile == 0 && Exists(kept)) return kept + " is there, while it says " + paths[i] + " had no file";
        if (Exists(written) && together::FileSerial(written) != numbers.newFile)
            return written + " is not the file it numbers as the new one";
    }
    return "";
}

// Leaves every file the write of the note `notePath` left beside the files at `paths` where it
// is, and says so: the note cannot be read, or the files belie it (`how`). Where the write left
// nothing beside them the file named as its note is passed over, left as it is: it may be a user's.
std::string KeepHalves(together::Note& note, const std::string& notePath, const std::vector<std::string>& paths,
                       const std::string& how) {
    const std::string files = Listed(paths);
    const std::vector<std::string> halves = together::HalvesBeside(paths, note.Token());
    if (halves.empty()) {
        SD_WARNING(Debug::kLogNotice, "%s, beside %s, %s: it is left as it is, and nothing of a write is beside them.",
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

// Makes the files whole from what they hold, where the note says the targets were being replaced
// but its numbers do not match the files (`belied`); every half that is not a copy of a target is
// kept, and named.
std::string FinishByContents(together::Note& note, const std::string& notePath, const std::vector<std::string>& paths,
                             const std::string& belied) {
    bool putNew = false;
    const std::string why = together::PutWholeByContents(paths, note.Text(), note.Token(), putNew);
    if (!why.empty()) return KeepHalves(note, notePath, paths, "does not match them (" + belied + "), and " + why);
    for (const std::string& path : paths) platform::FlushFolderOf(path);
    note.Drop();
    const std::vector<std::string> halves = together::HalvesBeside(paths, note.Token());
    const std::string left = halves.empty() ? "nothing of that write is left beside them"
                                            : "what it left beside them of the " + std::string(putNew ? "old" : "new") +
                                                  " ones is kept (" + Listed(halves) + ")";
    SD_WARNING(Debug::kLogError,
               "Files %s were left part way through a write that was stopped, under a note that does not match them "
               "(%s): from what they hold, the %s ones are put in place, and %s.",
               Listed(paths).c_str(), belied.c_str(), putNew ? "new" : "old", left.c_str());
    return "";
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
        const std::string belied = WhatBeliesUntouched(paths, token, text.saidNothing);
        if (!belied.empty())
            return KeepHalves(note, notePath, paths,
                              (text.saidNothing ? "is empty, as a note is before any file is replaced, but "
                                                : "says no file was replaced, but ") +
                                  belied);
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
    // Numbers that do not match the files (the folder copied, the note damaged) leave what the
    // files hold to tell which is old and which new.
    const std::string belied = WhatBeliesReplacing(paths, text, token);
    if (!belied.empty()) return FinishByContents(note, notePath, paths, belied);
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
