#include "core/FilesTogether.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/Files.h"

namespace SD {
namespace {

namespace fs = std::filesystem;

// The name the old contents are kept under: taken only where no file of that name is, so no
// other process (or another save of this one) ever shares it.
std::atomic<unsigned> g_besideCounter{0};
constexpr int kNameAttempts = 1000;

std::string BesideName(const std::string& target) { return target + ".old" + std::to_string(++g_besideCounter); }

struct Replacement {
    std::string target;
    std::string written;  // the new contents, beside the target until it replaces it
    std::string kept;     // the target's old contents under a second name; empty when it had none
    bool replaced = false;
};

std::string Reason(int error) { return std::strerror(error); }

// Writes `text` to a new file beside `target`; empty, or why not.
std::string WriteBeside(const std::string& target, const std::string& text, std::string& written) {
    errno = 0;
    std::FILE* file = platform::CreateTemporaryBeside(target, written);
    if (!file) {
        const std::string why = "cannot be written beside it (" + Reason(errno ? errno : EEXIST) + ")";
        written.clear();
        return why;
    }
    const bool whole = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int error = errno;
    if (std::fclose(file) == 0 && whole) return {};
    std::remove(written.c_str());
    written.clear();
    return "could not be written whole beside it (" + Reason(error ? error : EIO) + ")";
}

// Keeps the target's old contents under a second name: a second link to them, or where the file
// system has none, a copy; empty, or why not.
std::string KeepOld(const std::string& target, std::string& kept) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        kept = BesideName(target);
        std::error_code error;
        fs::create_hard_link(target, kept, error);
        if (!error) return {};
        if (error == std::errc::file_exists) continue;
        error.clear();
        if (fs::copy_file(target, kept, fs::copy_options::none, error)) return {};
        if (error == std::errc::file_exists) continue;
        kept.clear();
        return "cannot be kept aside while it is replaced (" + error.message() + ")";
    }
    kept.clear();
    return "has no free name beside it";
}

// Puts back what was replaced; the names of what is put back go. Adds to `why` what could not be.
void PutBack(std::vector<Replacement>& steps, std::string& why) {
    for (Replacement& step : steps) {
        if (step.replaced) {
            const bool back = step.kept.empty() ? std::remove(step.target.c_str()) == 0
                                                : std::rename(step.kept.c_str(), step.target.c_str()) == 0;
            if (!back) {
                why += "; " + step.target + " could not be put back (" + Reason(errno) + ")" +
                       (step.kept.empty() ? std::string() : ": its old contents are in " + step.kept);
                continue;
            }
        } else if (!step.kept.empty()) {
            std::remove(step.kept.c_str());
        }
        if (!step.written.empty() && !step.replaced) std::remove(step.written.c_str());
    }
}

}  // namespace

bool WriteFilesTogether(const std::vector<FileText>& files, std::string& why) {
    why.clear();
    std::vector<Replacement> steps(files.size());
    auto fail = [&](size_t i, const std::string& reason) {
        why = files[i].path + " " + reason;
        PutBack(steps, why);
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& step = steps[i];
        step.target = platform::NativePath(files[i].path);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(step.target, error);
        const bool file = fs::is_regular_file(status);
        // A link or a device is not written through; a folder in a target's place is refused by
        // the replacing itself, once the targets before it have been replaced, which are then
        // put back.
        if (fs::exists(status) && !file && !fs::is_directory(status)) return fail(i, "is not a plain file");
        std::string reason = WriteBeside(step.target, files[i].text, step.written);
        if (reason.empty() && file) reason = KeepOld(step.target, step.kept);
        if (!reason.empty()) return fail(i, reason);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        Replacement& step = steps[i];
        if (std::rename(step.written.c_str(), step.target.c_str()) != 0)
            return fail(i, "cannot be replaced (" + Reason(errno) + ")");
        step.replaced = true;
    }
    for (const Replacement& step : steps)
        if (!step.kept.empty()) std::remove(step.kept.c_str());
    return true;
}

}  // namespace SD
