// Feeds arbitrary bytes to the persisted variable store as its file, as start-up loads it and the
// run's end saves it: a store read whole is saved back byte for byte, and one not read whole
// (damaged, or too large to be a store) is left as it was, the save refusing to write over it.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "core/ConfigVars.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::Write("vars", data, size);
    if (path.empty()) return 0;
    SD::ConfigVars vars;
    const bool whole = vars.Load(path);
    if (vars.Save(path) && !whole) __builtin_trap();
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();
    return 0;
}
