/*
 * Reads a file of at most kLargestInput bytes as text and copies it into the byte vector,
 * returning the reason unchanged.
 */
#include "tools/common/ReadInput.h"

#include "core/NeededData.h"

namespace tools {

std::string ReadInput(const std::string& path, std::vector<unsigned char>& bytes) {
    std::string text;
    const std::string why = SD::ReadFileOfAtMost(path, kLargestInput, text);
    bytes.assign(text.begin(), text.end());
    return why;
}

}  // namespace tools
