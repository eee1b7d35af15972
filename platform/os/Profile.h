#pragma once
// Reading profile (INI) files: sections and keys match without regard to case, the first of
// duplicate sections or keys wins, lines starting with ';' are comments, white space around names
// and values is dropped, and a value in matching quotes loses them. A UTF-8 byte-order mark
// before the first line is skipped. The path functions open the file on every read and never
// hold it; a reader that asks for many settings reads the text once into a ProfileText.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform {

// What some text editors write before the first line of a UTF-8 file.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

struct ProfileString {
    std::string value;
    bool found = false;      // false: the default was returned
    bool truncated = false;  // the value was longer than the buffer and was cut
};

// A profile file's text, gone through once: every setting the rules above find.
class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(const std::string& text);

    // The value of `key` in `section` (its quotes dropped); false when either is missing.
    bool Find(const std::string& section, const std::string& key, std::string* value) const;

    // A section, or a key of the section that counts, written again: only the first counts.
    struct Repeat {
        std::string section;  // as written where it is repeated
        std::string key;      // empty for a whole section
        int line = 0;         // the repeat's line, counted from 1
        int firstLine = 0;    // the line of the one that counts
    };
    const std::vector<Repeat>& Repeats() const { return repeats_; }

private:
    struct Section {
        std::string name;  // as written
        int line = 0;
        std::map<std::string, std::pair<std::string, int>> values;  // lower-case key: value, line
    };
    std::map<std::string, Section> sections_;  // by lower-case name
    std::vector<Repeat> repeats_;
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
