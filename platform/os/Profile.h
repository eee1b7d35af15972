#pragma once
// Reading profile (INI) files: sections and keys match without
// regard to case, the first of duplicate sections or keys wins, lines starting with ';' are
// comments, white space around names and values is dropped, and a value in matching quotes
// loses them. A UTF-8 byte-order mark before the first line is skipped. The file is opened on
// every read and never held.
#include <cstddef>
#include <string>

namespace platform {

// What some text editors write before the first line of a UTF-8 file.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

struct ProfileString {
    std::string value;
    bool found = false;      // false: the default was returned
    bool truncated = false;  // the value was longer than the buffer and was cut
};

// bufferSize counts the terminating NUL of the caller's buffer: at most bufferSize - 1
// characters come back.
ProfileString GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               size_t bufferSize, const std::string& path);

// The leading decimal integer of the value (an optional sign, then digits; anything after is
// ignored; no digits gives 0), held to the range of an int; the default when the file, section or
// key is missing.
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& path);

}  // namespace platform
