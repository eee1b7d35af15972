#pragma once
// Text read from a file as one line of the log shows it: every byte that is not printable text
// (a NUL, a control character, a byte of no whole UTF-8 character) written as \xNN, so that a
// line shows every byte and none of them ends or garbles it.
#include <cstddef>
#include <string>

namespace SD {

// The text, its bytes that are no printable character as \xNN; tabs and whole UTF-8 characters
// stay as they are. Past `longest` bytes it is cut, and says how many it left out (" ... and
// 1200 bytes more"): a line names a damaged record without printing the whole file.
std::string Printable(const std::string& text, size_t longest = std::string::npos);

}  // namespace SD
