// Feeds arbitrary bytes to the configuration reader as config.ini: every kind of read of a few
// sections and keys, plain and held to a range (whatever the text, a ranged read is in its range),
// then the check of the whole file that start-up makes once the reads are done.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFile.h"
#include "core/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::Write("config", data, size);
    if (path.empty()) return 0;
    SD::ConfigFile config(path);
    for (const char* section : {"Window", "Graphics", "", "]"}) {
        config.SetSection(section);
        for (const char* key : {"Width", "fps", "Fullscreen", "", "="}) {
            config.GetString(key, "default");
            config.GetInt(key, 7);
            config.GetFloat(key, 2.5f);
            config.GetBool(key, true);
            const int size = config.GetInt(key, 7, SD::NumberRange::Between(1, 16384, SD::OutOfRange::kRefuse));
            const float rate = config.GetFloat(key, 60.0f, SD::NumberRange::Between(1, 1000));
            if (size < 1 || size > 16384 || !(rate >= 1.0f && rate <= 1000.0f)) std::abort();
            if (!std::isfinite(config.GetFloat(key, 2.5f))) std::abort();
            // A choice is one of its words or the default, whatever the text.
            const char* modes[] = {"true", "fake", "false"};
            const std::string mode = config.GetChoice(key, "false", modes, 3);
            if (mode != "true" && mode != "fake" && mode != "false") std::abort();
        }
    }
    config.WhyUnusable();
    config.ReportDamage();
    return 0;
}
