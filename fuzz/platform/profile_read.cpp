// Arbitrary bytes read as a profile file: an int read is the leading digits held to an int (never
// wrapped), a string read never longer than its buffer allows; a repeat found in the text read
// once lies after the line of the one that counts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFile.h"
#include "platform/os/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::Write("profile", data, size);
    if (path.empty()) return 0;
    for (const char* section : {"Window", "Factory", "", "]"}) {
        for (const char* key : {"Width", "TotalObjects", "", "="}) {
            const platform::ProfileString text = platform::GetProfileString(section, key, "none", 16, path);
            if (text.value.size() > 15) std::abort();
            const int value = platform::GetProfileInt(section, key, 7, path);
            // The digits read, held to an int's ends: a value of the same sign as its text's.
            const std::string& v = text.value;
            if (text.found && !v.empty() && v[0] == '-' && value > 0) std::abort();
            if (text.found && !v.empty() && v[0] >= '1' && v[0] <= '9' && value < 0) std::abort();
        }
    }
    const platform::ProfileText once(std::string(reinterpret_cast<const char*>(data), size));
    for (const platform::ProfileText::Repeat& r : once.Repeats())
        if (r.firstLine < 1 || r.line <= r.firstLine) std::abort();
    return 0;
}
