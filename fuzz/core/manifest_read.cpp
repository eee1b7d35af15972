// Feeds arbitrary text to the manifest reader, as a file and line by line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Manifest.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::Write("manifest", data, size);
    if (path.empty()) return 0;
    std::vector<std::string> files;
    SD::ReadManifest(path, files);

    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(SD::kManifestLineLength - 1 < size ? SD::kManifestLineLength - 1 : size);
    line.push_back('\0');
    SD::StripLineComment(&line[0]);
    char* value = nullptr;
    SD::ParseManifestLine(&line[0], value);
    return 0;
}
