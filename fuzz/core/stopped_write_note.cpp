// Feeds arbitrary bytes as the note of a write of two files stopped between its two renames, as
// the next load of a level finds it: the first file is the new one, the second the old one, the
// old first file and the new second file beside them. Whatever the note says, the next load keeps
// the two files as they are and never removes the only copies of the old first file and of the
// new second one: no note made of guessed bytes matches the files, so none is followed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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
    const std::string first = folder + "/first", second = folder + "/second";
    const std::string oldFirst = first + ".7-0.old", newSecond = second + ".7-0.new";
    if (!fuzzfile::WriteAt(first, "new first", 9) || !fuzzfile::WriteAt(second, "old second", 10) ||
        !fuzzfile::WriteAt(oldFirst, "old first", 9) || !fuzzfile::WriteAt(newSecond, "new second", 10) ||
        !fuzzfile::WriteAt(first + ".7-0.together", data, size))
        return 0;
    SD::FinishStoppedWrite({first, second});
    if (Read(first) != "new first" || Read(second) != "old second" || Read(oldFirst) != "old first" ||
        Read(newSecond) != "new second")
        __builtin_trap();
    std::remove((first + ".7-0.together").c_str());
    return 0;
}
