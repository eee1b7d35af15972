/*
 * Reads one ini file lazily and serves typed values from the current section. Read loads and
 * parses the file on the first question and caches the result, including a failure, in contents_.
 * Every lookup records "section\nkey" in asked_, and ReportDamage compares the file's lines
 * against that set, so it belongs after all reads. Each key's bad value is reported at most once:
 * ReportValue and CheckValue share reportedValues_.
 */
#include "core/ConfigFile.h"

#include <cctype>
#include <cfloat>
#include <cstdio>

#include "core/Logger.h"
#include "core/NeededData.h"
#include "core/PrintableText.h"

namespace SD {
namespace {

// Casting to unsigned char keeps bytes above 0x7f from reaching tolower as negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// All-space text gives an empty string, because b reaches e before the second loop runs.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// "Video" and "Width" give "video\nwidth", the form asked_ holds and ReportDamage rebuilds from
// the file's lines.
std::string Key(const std::string& section, const std::string& key) { return Lower(section) + "\n" + Lower(key); }

// Bytes no text editor writes into a setting: control characters other than tab, and bytes
// that cannot be the start or middle of UTF-8.
bool IsStrayByte(unsigned char c) {
    // A carriage return counts as stray here, but ReportDamage strips a line-ending one before
    // calling this.
    return (c < 0x20 && c != '\t') || c == 0x7f || c == 0xc0 || c == 0xc1 || c >= 0xf5;
}

bool HasStrayBytes(const std::string& line) {
    for (unsigned char c : line)
        if (IsStrayByte(c)) return true;
    return false;
}

// One optional sign, then digits only: "+12" passes, while "-", "1.0" and " 12" fail, so callers
// trim first.
bool IsWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

// Only the joined full path of the FilePath is kept.
ConfigFile::ConfigFile() : fullPath_(FilePath("../Assets/Config", "config", "ini").fullPath) {}

ConfigFile::ConfigFile(const std::string& fullPath) : fullPath_(fullPath) {}

// contents_ is emplaced before reading, so a failed read is cached too: later calls return the
// same why without trying again.
const ConfigFile::Contents& ConfigFile::Read() const {
    if (contents_) return *contents_;
    contents_.emplace();
    contents_->why = ReadFileOfAtMost(fullPath_, kLargestFile, contents_->text);
    if (!contents_->why.empty()) return *contents_;
    // A text editor's UTF-8 byte-order mark is no part of the first line.
    if (contents_->text.compare(0, 3, platform::kByteOrderMark) == 0) contents_->text.erase(0, 3);
    contents_->settings = platform::ProfileText(contents_->text);
    // The Repeats warnings come once per reader, because this loop runs only on the first Read. An
    // empty key marks a whole section written twice.
    for (const platform::ProfileText::Repeat& r : contents_->settings.Repeats()) {
        if (r.key.empty())
            SD_WARNING(Debug::kLogData,
                       "%s: section [%s] is written again at line %d: the one at line %d counts, "
                       "and nothing of this one is read",
                       fullPath_.c_str(), Printable(r.section).c_str(), r.line, r.firstLine);
        else
            SD_WARNING(Debug::kLogData, "%s: [%s] %s is written again at line %d: the one at line %d counts",
                       fullPath_.c_str(), Printable(r.section).c_str(), Printable(r.key).c_str(), r.line, r.firstLine);
    }
    return *contents_;
}

bool ConfigFile::IsReadable() const { return Read().why.empty(); }

std::string ConfigFile::WhyUnusable() const {
    const Contents& contents = Read();
    if (!contents.why.empty()) return contents.why;
    // On the last line without '\n', end becomes the text's size, so at passes it and the loop
    // stops.
    for (size_t at = 0; at < contents.text.size();) {
        size_t end = contents.text.find('\n', at);
        if (end == std::string::npos) end = contents.text.size();
        const std::string t = Trim(contents.text.substr(at, end - at));
        at = end + 1;
        // Any line that is not blank, a comment or a header and holds '=' is enough: "a=1" under
        // any section returns "".
        if (!t.empty() && t[0] != ';' && t[0] != '[' && t.find('=') != std::string::npos) return "";
    }
    return "holds no settings";
}

std::string ConfigFile::ReadText(const std::string& key, const std::string& defaultValue) const {
    // The key is recorded even when absent, so ReportDamage counts its section as read.
    asked_.insert(Key(section_, key));
    std::string text;
    if (!Read().settings.Find(section_, key, &text)) text = defaultValue;
    // With kBufferSize 255, a value of 255 characters or more is cut to 254 and a warning is
    // logged; FindText cuts without a warning.
    if (text.size() >= kBufferSize) {
        text.resize(kBufferSize - 1);
        SD_WARNING(Debug::kLogData, "value of [%s] %s in %s is longer than %zu characters and was cut",
                   section_.c_str(), key.c_str(), fullPath_.c_str(), kBufferSize - 1);
    }
    return text;
}

bool ConfigFile::FindText(const std::string& key, std::string& text) const {
    asked_.insert(Key(section_, key));
    if (!Read().settings.Find(section_, key, &text)) return false;
    // What one read takes: a value is at most the buffer's length.
    if (text.size() >= kBufferSize) text.resize(kBufferSize - 1);
    return true;
}

void ConfigFile::ReportValue(const std::string& key, const std::string& text, const char* what,
                             const std::string& used) const {
    // insert() gives false for a key already reported, so each section and key is reported at most
    // once across all getters.
    if (!reportedValues_.insert(Key(section_, key)).second) return;
    SD_WARNING(Debug::kLogData, "%s: [%s] %s=%s is not %s; %s is used", fullPath_.c_str(), section_.c_str(),
               key.c_str(), Printable(text).c_str(), what, used.c_str());
}

bool ConfigFile::Holds(const std::string& key) const {
    std::string text;
    return FindText(key, text);
}

std::string ConfigFile::GetString(const std::string& key, const std::string& defaultValue) const {
    return ReadText(key, defaultValue);
}

double ConfigFile::CheckValue(const std::string& key, const std::string& text, double value, double defaultValue,
                              const NumberRange& range, const NumberRange& type) const {
    // first is false once this key has been reported, whether by ReportValue or by an earlier
    // CheckValue.
    const bool first = !reportedValues_.count(Key(section_, key));
    const CheckedNumber checked =
        CheckNumber(value, text, defaultValue, range, NumberPlace{fullPath_, "[" + section_ + "]", key}, first, type);
    // The key is marked only when the number rule changed the value.
    if (checked.changed) reportedValues_.insert(Key(section_, key));
    return checked.used;
}

int ConfigFile::GetInt(const std::string& key, int defaultValue, const NumberRange& range) const {
    std::string text;
    if (!FindText(key, text)) return defaultValue;
    double value = defaultValue;
    // Text that is no whole number ("nan", "12x0") means nothing: the key keeps its default.
    if (!IsWholeNumber(Trim(text))) {
        ReportValue(key, text, "a whole number", NumberText(defaultValue));
        return defaultValue;
    }
    ParseNumberText(text, value);  // the number as written, beyond an int or not
    return static_cast<int>(CheckValue(key, text, value, defaultValue, range, NumberRange::OfInt()));
}

float ConfigFile::GetFloat(const std::string& key, float defaultValue, const NumberRange& range) const {
    std::string text;
    if (!FindText(key, text)) return defaultValue;
    double value = defaultValue;
    // Text that is no number ("sixty", "6r.0") means nothing: the key keeps its default.
    if (!ParseNumberText(text, value)) {
        ReportValue(key, text, "a number", NumberText(defaultValue));
        return defaultValue;
    }
    // The float type range refuses anything beyond plus or minus FLT_MAX.
    const NumberRange ofFloat = NumberRange::Between(-FLT_MAX, FLT_MAX, OutOfRange::kRefuse);
    return static_cast<float>(CheckValue(key, text, value, defaultValue, range, ofFloat));
}

float ConfigFile::GetFloatOffOrBetween(const std::string& key, float defaultValue, double lowest,
                                       double highest) const {
    // The first read allows 0 to highest. A result of 0 is returned as off; otherwise the key is
    // read again with lowest applied. With lowest 10 and highest 60: "0" gives 0, "30" gives 30,
    // and "5" passes the first read but not the second.
    const float value = GetFloat(key, defaultValue, NumberRange::Between(0, highest, OutOfRange::kRefuse));
    return value == 0.0f ? value
                         : GetFloat(key, defaultValue, NumberRange::Between(lowest, highest, OutOfRange::kRefuse));
}

bool ConfigFile::GetBool(const std::string& key, bool defaultValue) const {
    // "TRUE" lowers to "true". Other text is reported as not "true or false" and the default is
    // kept.
    const char* choices[] = {"true", "false"};
    return GetChoice(key, defaultValue ? "true" : "false", choices, 2) == "true";
}

std::string ConfigFile::GetChoice(const std::string& key, const std::string& defaultValue, const char* const* choices,
                                  size_t count) const {
    std::string text;
    if (!FindText(key, text)) return defaultValue;
    const std::string value = Lower(Trim(text));
    std::string names;
    for (size_t i = 0; i < count; ++i) {
        if (value == choices[i]) return value;
        // Three choices give "a, b or c", and two give "a or b".
        names += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        names += choices[i];
    }
    ReportValue(key, text, names.c_str(), defaultValue);
    return defaultValue;
}

// number is 1 on the first line. damaged counts a line at most once and keeps only the first
// line's fault for the message.
bool ConfigFile::ReportDamage() const {
    if (!IsReadable()) return false;
    const std::string& text = Read().text;
    int first = 0, count = 0, settings = 0, number = 0;
    const char* fault = nullptr;
    int lastDamaged = 0;
    auto damaged = [&](const char* what) {
        if (lastDamaged == number) return;
        lastDamaged = number;
        if (count++ == 0) first = number, fault = what;
    };
    std::string section;
    bool inSection = false, sectionRead = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        const bool ended = end != std::string::npos;
        if (!ended) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Drops the carriage return of CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        // Only the last line can lack its '\n'. An empty file never enters the loop, so it ends as
        // "holds no settings".
        if (!ended) damaged("ends the file in the middle of a line");
        if (t.empty() || t[0] == ';') continue;
        if (HasStrayBytes(t)) {
            damaged("holds bytes no setting has");
        } else if (t[0] == '[') {
            const size_t close = t.find(']');
            // "[video" with no bracket still takes "video" as the section; the missing bracket is
            // reported below.
            section = Lower(Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            inSection = true;
            sectionRead = false;
            // The section is read if any asked key starts with its name and a newline.
            for (const std::string& asked : asked_) sectionRead = sectionRead || asked.rfind(section + "\n", 0) == 0;
            if (close == std::string::npos || Trim(t.substr(close + 1)).size() > 0)
                damaged("is not a section name in brackets");
            else if (!sectionRead)
                damaged("names a section nothing reads");
        } else if (t.find('=') == std::string::npos || Trim(t.substr(0, t.find('='))).empty()) {
            damaged("is not a setting, a section or a comment");
        } else if (!inSection) {
            damaged("comes before any section");
        } else {
            ++settings;
            // Only checked in a section something read, so an unread section is reported once at
            // its header, not at every setting.
            if (sectionRead && !asked_.count(section + "\n" + Lower(Trim(t.substr(0, t.find('='))))))
                damaged("names a setting nothing reads");
        }
    }
    // A sound file returns false, as an unreadable one does.
    if (count == 0 && settings > 0) return false;
    if (count == 0)
        SD_WARNING(Debug::kLogError, "%s holds no settings: every setting takes its default", fullPath_.c_str());
    else
        SD_WARNING(Debug::kLogError, "%s is damaged: line %d %s (%d line%s in all); what it held takes its default",
                   fullPath_.c_str(), first, fault, count, count == 1 ? "" : "s");
    return true;
}

}  // namespace SD
