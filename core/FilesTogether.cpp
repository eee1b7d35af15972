#include "core/FilesTogether.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "core/StoppedWrite.h"
#include "core/TogetherNote.h"
#include "platform/os/Files.h"
#include "platform/os/ReplacingWrite.h"

namespace SD {
namespace {

struct Replacement {
    std::unique_ptr<platform::ReplacingWrite> write;  // the new contents, beside the target until it replaces it
    std::string target;
    std::string kept;  // the target's old contents under a second name; empty when it had none
    together::TargetFiles files;
    bool replaced = false;
};

// Keeps the target's old contents under `kept`: a second link to them, or where the file system
// has none, a copy flushed to the disc. Empty, or why not.
std::string KeepOld(const std::string& target, const std::string& kept) {
    if (link(target.c_str(), kept.c_str()) == 0) return {};
    std::error_code error;
    if (!std::filesystem::copy_file(target, kept, std::filesystem::copy_options::none, error)) return error.message();
    const int fd = open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && fsync(fd) == 0;
    const int reason = errno;
    if (fd >= 0) close(fd);
    if (flushed) return {};
    unlink(kept.c_str());
    return std::strerror(reason);
}

// Flushes each folder of the targets once; empty, or the first reason one could not be.
std::string FlushFolders(const std::vector<Replacement>& steps) {
    std::set<std::string> flushed;
    for (const Replacement& step : steps) {
        if (!flushed.insert(platform::FolderOf(step.target)).second) continue;
        const std::string why = platform::FlushFolderOf(step.target);
        if (!why.empty()) return why;
    }
    return {};
}

// Puts back what was replaced, with the note saying so first, so that a stop on the way is undone
// by the next write; the names of what is put back go. True when every target is as it was;
// otherwise `why` gains what could not be put back and where its old contents are.
bool PutBack(std::vector<Replacement>& steps, together::Note& note, std::string& why) {
    note.Say(together::kUndoing);
    bool whole = true;
    for (Replacement& step : steps) {
        if (step.replaced) {
            const bool back = step.kept.empty() ? unlink(step.target.c_str()) == 0
                                                : std::rename(step.kept.c_str(), step.target.c_str()) == 0;
            if (!back) {
                why += "; " + step.target + " could not be put back (" + std::strerror(errno) + ")" +
                       (step.kept.empty() ? std::string() : ": its old contents are in " + step.kept);
                whole = false;
            }
        } else if (!step.kept.empty()) {
            unlink(step.kept.c_str());
        }
    }
    return whole;
}

}  // namespace

bool WriteFilesTogether(const std::vector<FileText>& files, std::string& why, bool* asTheyWere, std::string* unflushed,
                        const std::function<void()>& inPlace) {
    why.clear();
    if (asTheyWere) *asTheyWere = true;
    if (unflushed) unflushed->clear();
    if (files.empty()) return true;
    std::vector<std::string> paths;
    for (const FileText& file : files) paths.push_back(platform::NativePath(file.path));
    // What a stopped write of these files left is made whole first; where it cannot be, nothing is
    // written over it.
    why = FinishStoppedWrite(paths);
    if (!why.empty()) return false;

    std::vector<Replacement> steps(files.size());
    together::Note note;
    const auto fail = [&](size_t i, const std::string& reason) {
        why = files[i].path + " " + reason;
        // In the opposite order to the making, so that a stop on the way leaves what a stop while
        // they were made would (core/StoppedWrite.cpp judges the note by it).
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            if (!step->kept.empty()) unlink(step->kept.c_str());
            step->write.reset();
        }
        note.Drop();
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) steps[i].target = paths[i];
    if (!note.Make(paths[0])) {
        why = files[0].path + " cannot be written beside it (" + note.Failure() + ")";
        return false;
    }
    std::vector<together::TargetFiles> targetFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& step = steps[i];
        step.write =
            std::make_unique<platform::ReplacingWrite>(step.target, together::NewFileOf(step.target, note.Token()));
        if (!step.write->Write({files[i].text})) return fail(i, "cannot be replaced (" + step.write->Failure() + ")");
        step.files.newFile = together::FileSerial(step.write->Written());
        step.files.oldFile = together::FileSerial(step.target);
        if (step.files.oldFile != 0) {
            step.kept = together::OldFileOf(step.target, note.Token());
            const std::string reason = KeepOld(step.target, step.kept);
            if (!reason.empty()) {
                step.kept.clear();
                return fail(i, "cannot be kept aside while it is replaced (" + reason + ")");
            }
        }
        targetFiles.push_back(step.files);
    }
    // Every new file and every second name of an old one is on the disc before the note says the
    // targets are being replaced: a stop from then on finds all it needs.
    const std::string besideUnflushed = FlushFolders(steps);
    if (!besideUnflushed.empty()) return fail(0, "cannot be written beside it (" + besideUnflushed + ")");
    if (!note.Say(together::ReplacingText(targetFiles)))
        return fail(0, "cannot note its progress beside it (" + note.Failure() + ")");

    // Where no target had a file, there is nothing older to go back to: a target replaced whose
    // folder could not be flushed stays, and so do the others, told unflushed.
    const bool nothingOlder =
        std::all_of(steps.begin(), steps.end(), [](const Replacement& step) { return step.kept.empty(); });
    std::string notFlushed;
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& step = steps[i];
        const platform::ReplacingWrite::Replaced replaced =
            step.write->ReplaceTarget(i + 1 == files.size() ? inPlace : std::function<void()>());
        if (replaced == platform::ReplacingWrite::Replaced::kFlushed) {
            step.replaced = true;
            continue;
        }
        if (replaced == platform::ReplacingWrite::Replaced::kUnflushed && nothingOlder) {
            step.replaced = true;
            if (notFlushed.empty()) notFlushed = step.write->Failure();
            continue;
        }
        // Replaced, but not on the disc for sure: put back with the others, so that the files are
        // one whole set whichever way the disc keeps them.
        step.replaced = replaced == platform::ReplacingWrite::Replaced::kUnflushed;
        why = files[i].path +
              (step.replaced ? " cannot be flushed to the disc once replaced (" : " cannot be replaced (") +
              step.write->Failure() + ")";
        const bool whole = PutBack(steps, note, why);
        for (Replacement& other : steps) other.write.reset();
        if (asTheyWere) *asTheyWere = whole;
        // A target not put back keeps the note, so that the next write, or load, puts it back; so
        // does one whose putting back is not on the disc.
        if (whole && FlushFolders(steps).empty()) note.Drop();
        return false;
    }
    // Every target holds its new contents: the old ones go, then the note, which ends the write.
    for (const Replacement& step : steps)
        if (!step.kept.empty()) unlink(step.kept.c_str());
    note.Drop();
    if (unflushed) *unflushed = notFlushed;
    return true;
}

}  // namespace SD
