/*
 * Parses INI-style text once into sections keyed by lower-cased name, each keeping its lower-cased
 * keys with their value and line number. Only the first section of a name collects keys. Each
 * repeated section or key is recorded in repeats_ with both line numbers. The getters read and
 * parse the whole file again on every call through FindValue.
 */
#include "platform/os/Profile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The raw value of section/key in the file; false when the file, section or key is missing.
bool FindValue(const std::string& section, const std::string& key, const std::string& path, std::string* value) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ProfileText(text).Find(section, key, value);
}

}  // namespace

ProfileText::ProfileText(const std::string& text) {
    Section* counted = nullptr;  // the section the lines belong to, while it is the first of its name
    int number = 0;
    // Skips a leading byte order mark, then splits the text on '\n'. A last line without one still
    // counts, and blank and comment lines are numbered too.
    for (size_t at = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            // A header without ']' takes the rest of the line as its name.
            const std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            auto placed = sections_.emplace(Lower(name), Section{name, number, {}});
            // counted is null under a repeated header, so its keys are ignored up to the next new
            // section. Lines before any header are ignored the same way.
            counted = placed.second ? &placed.first->second : nullptr;
            if (!placed.second) repeats_.push_back({name, "", number, placed.first->second.line});
            continue;
        }
        if (!counted) continue;
        const size_t eq = t.find('=');
        const std::string name = Trim(eq == std::string::npos ? t : t.substr(0, eq));
        std::string v = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
        // Strips one pair of matching quotes: 'a b' becomes a b, while 'ab is kept whole.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        // The first value of a key wins; a later one is only recorded as a repeat.
        auto placed = counted->values.emplace(Lower(name), std::make_pair(v, number));
        if (!placed.second) repeats_.push_back({counted->name, name, number, placed.first->second.second});
    }
}

bool ProfileText::Find(const std::string& section, const std::string& key, std::string* value) const {
    const auto s = sections_.find(Lower(section));
    if (s == sections_.end()) return false;
    const auto k = s->second.values.find(Lower(key));
    if (k == s->second.values.end()) return false;
    *value = k->second.first;
    return true;
}

ProfileString GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               size_t bufferSize, const std::string& path) {
    ProfileString result;
    std::string value;
    result.found = FindValue(section, key, path, &value);
    if (!result.found) value = defaultValue;
    // One place is kept for a terminator. A bufferSize of 5 allows 4 characters, so "hello"
    // becomes "hell" with truncated set; a bufferSize of 0 gives an empty value.
    size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
    if (value.size() > limit) {
        value.resize(limit);
        result.truncated = true;
    }
    result.value = value;
    return result;
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& path) {
    std::string value;
    if (!FindValue(section, key, path, &value)) return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    // Digits beyond what an int holds stop at its end rather than wrapping round.
    const int64_t most = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t n = 0;
    // Parsing stops at the first non-digit: "12abc" gives 12, and "abc" gives 0 rather than the
    // default.
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i)
        n = std::min<int64_t>(most, n * 10 + (value[i] - '0'));
    return static_cast<int>(negative ? -n : n);
}

}  // namespace platform
