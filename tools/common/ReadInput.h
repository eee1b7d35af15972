#pragma once
// How a tool reads an input file whole: quietly, the tool telling a failure in its own words on
// its own line, and only a regular file (a named pipe in an input's place is never waited on).
#include <cstddef>
#include <string>
#include <vector>

namespace tools {

// The largest input a tool reads; a larger one is refused, not read.
constexpr size_t kLargestInput = size_t(1) << 30;

// Reads the file at `path` into `bytes`. Empty when read; otherwise why not ("is missing", "is a
// named pipe, not a regular file", "is larger than 1073741824 bytes"), `bytes` then empty.
std::string ReadInput(const std::string& path, std::vector<unsigned char>& bytes);

}  // namespace tools
