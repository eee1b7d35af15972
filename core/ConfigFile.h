#pragma once
// The reader of ../Assets/Config/config.ini: typed reads from the current section. The file is
// read once, on the first question asked of it; a section or setting written twice is told then,
// naming the one that counts (the first). A value that does not read as its type is told once;
// ReportDamage tells, on one line naming the file, what the reads could not: lines that are no
// setting, names nothing reads, an empty or cut file. Text that does not read as the key's type
// keeps the key's default, and the line says so.
#include <optional>
#include <set>
#include <string>

#include "core/FilePath.h"
#include "core/NumberRule.h"
#include "platform/os/Profile.h"

namespace SD {

class ConfigFile {
public:
    static constexpr size_t kBufferSize = 255;
    // The shipped file is a few kilobytes: one hundreds of times larger is no settings file, and
    // is refused without being read further.
    static constexpr size_t kLargestFile = 1u << 20;

    ConfigFile();
    // A reader of another file (tests, tools).
    explicit ConfigFile(const std::string& fullPath);

    void SetSection(const std::string& section) { section_ = section; }
    const std::string& GetSection() const { return section_; }
    const std::string& GetFullPath() const { return fullPath_; }
    // False when the file is missing, cannot be read (a folder, no permission) or is too large:
    // every read then gives its default.
    bool IsReadable() const;
    // Why the file can give no setting ("is missing", "is a folder", "may not be read (permission
    // denied)", "is larger than N bytes", "holds no settings"); empty when it holds settings to
    // read.
    std::string WhyUnusable() const;

    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    // Whether the current section holds the key, whatever its value.
    bool Holds(const std::string& key) const;
    // Numbers go through the number rule: one that is infinite, not a number, beyond its type or
    // outside `range` is told once, naming the file, section, key and the value as written.
    int GetInt(const std::string& key, int defaultValue, const NumberRange& range = NumberRange::OfInt()) const;
    float GetFloat(const std::string& key, float defaultValue, const NumberRange& range = NumberRange::Any()) const;
    // 0 (what the key sets is off) or a number from `lowest` to `highest`; any other is told as
    // GetFloat tells it, and the default is kept.
    float GetFloatOffOrBetween(const std::string& key, float defaultValue, double lowest, double highest) const;
    // "true" or "false", in any case.
    bool GetBool(const std::string& key, bool defaultValue) const;
    // One of `count` lower-case `choices`, the key's text read in any case; other text is told
    // once and the default taken.
    std::string GetChoice(const std::string& key, const std::string& defaultValue, const char* const* choices,
                          size_t count) const;

    // Once every setting has been read: one line when a readable file is damaged (a line that
    // is no setting, section or comment; a section or setting nothing read; no setting at all;
    // a last line without its end), naming the file and the first such line. False when it is
    // sound or unreadable (told apart by IsReadable).
    bool ReportDamage() const;

private:
    // The file as its first reader found it.
    struct Contents {
        std::string why;  // empty when read
        std::string text;
        platform::ProfileText settings;
    };
    const Contents& Read() const;
    std::string ReadText(const std::string& key, const std::string& defaultValue) const;
    // The value's text as the file holds it; false when the key is absent.
    bool FindText(const std::string& key, std::string& text) const;
    // Once for each key: its value does not read as `what`; `used` says what is taken.
    void ReportValue(const std::string& key, const std::string& text, const char* what, const std::string& used) const;
    // `value` (read from `text`) under the number rule, for a field of `type`, told once for each
    // key.
    double CheckValue(const std::string& key, const std::string& text, double value, double defaultValue,
                      const NumberRange& range, const NumberRange& type) const;
    std::string section_;
    std::string fullPath_;
    mutable std::optional<Contents> contents_;
    // "section\nkey", lower case: every setting asked for, for ReportDamage.
    mutable std::set<std::string> asked_;
    mutable std::set<std::string> reportedValues_;
};

}  // namespace SD
