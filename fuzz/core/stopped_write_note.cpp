// Feeds arbitrary bytes as the note of a write of two files stopped between its two renames, as
// the next load of a level finds it: the first file is the new one, the second the old one, the
// old first file and the new second file beside them. Whatever the note says, the next load
// leaves the two files as they are or makes them one whole pair, both old or both new, and every
// one of the four contents is still held by a file of theirs: no note made of guessed bytes
// matches the files, so none is followed further than what they hold bears it out.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "core/StoppedWrite.h"
#include "fuzz/FuzzFile.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/qv_fuzz_note_XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "");
    }();
    if (folder.empty()) return 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);
    const std::string first = folder + "/first", second = folder + "/second";
    if (!fuzzfile::WriteAt(first, "new first", 9) || !fuzzfile::WriteAt(second, "old second", 10) ||
        !fuzzfile::WriteAt(first + ".7-0.old", "old first", 9) ||
        !fuzzfile::WriteAt(second + ".7-0.new", "new second", 10) ||
        !fuzzfile::WriteAt(first + ".7-0.together", data, size))
        return 0;
    SD::FinishStoppedWrite({first, second});
    const std::string pair = Read(first) + "|" + Read(second);
    if (pair != "new first|old second" && pair != "new first|new second" && pair != "old first|old second")
        __builtin_trap();
    std::set<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename() != "first.7-0.together") held.insert(Read(entry.path().string()));
    for (const char* contents : {"new first", "old first", "new second", "old second"})
        if (held.count(contents) == 0) __builtin_trap();
    return 0;
}
