// Feeds arbitrary bytes to the bitmap reader as a file.
#include <string>

#include "core/Bitmap.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::Write("bmp_reader", data, size);
    if (path.empty()) return 0;
    SD::BmpImage image;
    if (SD::ReadBmpFile(image, path) && image.pixels.size() != size_t(image.width) * size_t(image.height) * 3)
        __builtin_trap();
    return 0;
}
