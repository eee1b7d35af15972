#include "app/TakeSave.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/FileUtil.h"
#include "platform/audio/OutputCapture.h"
#include "platform/os/ReplacingWrite.h"

namespace QV {

unsigned long SaveTheTake(const std::string& path, SD::DueSave& take, SD::RunSummary& summary) {
    namespace control = platform::audio::control;
    unsigned long told = 0;
    // Named with the file it is written into, which a run cut short while it is written removes.
    const std::string beside = control::WavFileBeside(path);
    take.Set("the sound take, to be saved as " + path, beside);
    std::error_code error;
    const std::string folder = std::filesystem::absolute(path, error).parent_path().string();
    const std::string where = "the sound take, saved as " + path + (error ? "" : " in " + folder);
    const unsigned long otherNames = SD::OtherNamesOf(path);
    std::string why;
    std::string unflushed;
    // From its rename on the take lies at its path, the older take gone: a run cut short while the
    // folder is flushed does not name it lost.
    if (control::SaveWav(path, control::CapturedFormat(), control::Captured(), &why, &unflushed, beside,
                         [&] { take.Landed(where); })) {
        const std::string kept = SD::OtherNamesKept(path, otherNames);
        if (!kept.empty()) std::fprintf(stderr, "quorvanta: %s\n", kept.c_str());
        told += kept.empty() ? 0 : 1;
    } else {
        std::fprintf(stderr, "quorvanta: could not save the sound as %s: %s\n", path.c_str(), why.c_str());
        if (summary.clean) summary.error = "the sound could not be saved as " + path + ": " + why;
        summary.clean = false;
    }
    // Saved: the file holds the take, though the disc did not confirm its name.
    if (!unflushed.empty()) {
        std::fprintf(stderr, "quorvanta: the sound is saved as %s, but %s\n", path.c_str(),
                     platform::FolderNotFlushed(unflushed).c_str());
        ++told;
    }
    take.Set("");
    return told;
}

}  // namespace QV
