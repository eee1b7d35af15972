#pragma once
// The persisted variable store: named text values kept between runs in "config.var" in the
// program's application-data folder. The file is a sequence of records, each the name and the
// value text as NUL-terminated byte strings, with no header, count or padding. Start-up keeps the
// run's one store: it loads it before the systems are made and saves it after the main loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace SD {

struct ConfigVar {
    enum Flags : uint32_t {
        kSaved = 1,  // written back to the file
        kReadOnly = 2,
        kNeedsUnlock = 4,    // writable only while the store is unlocked
        kNoInitialText = 8,  // the initial text is not taken at creation
    };

    std::string name;
    uint32_t flags = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string value;
    std::string initialValue;  // the value text when the variable was created
};

class ConfigVars {
public:
    static constexpr const char* kFileName = "config.var";
    // The store holds a few short records: a file hundreds of times larger is no store of this
    // program, and is neither read beyond that size nor written over.
    static constexpr size_t kLargestFile = 1u << 20;

    // Reads the store at `path`. True when it was read whole. False when there is none; when it
    // cannot be read (a folder, no permission) or is larger than kLargestFile; or when it is
    // damaged: a name or a value without its closing NUL, a name without a value, a name held
    // twice. All but a missing store are told with the path and why, the file is left as it is
    // (Save will not write over it) and the records read whole before the damage are held, the
    // first of a name held twice. A name the store held before keeps its value.
    bool Load(const std::string& path);
    // Replaces the file only once the new contents are written in full: every saved variable, in
    // the order they were created. False, told with the reason, when it cannot be written; false,
    // and nothing written, for a file Load did not read whole.
    bool Save(const std::string& path);

    // The variable of that name; created from the text when absent. Flagged saved either way.
    ConfigVar& FindOrCreate(const std::string& name, const std::string& text);
    ConfigVar* Find(const std::string& name);
    bool IsWritable(const ConfigVar& var) const;
    // Sets the value text and its integer and float readings when the variable is writable.
    void SetValue(ConfigVar& var, const std::string& text) const;

    size_t Size() const { return vars_.size(); }
    void Clear();

private:
    // Name, NUL, value text, NUL for every variable flagged saved, in creation order.
    std::string SavedRecords() const;
    // Holds the records of a store's bytes; empty when every byte belongs to a whole record and
    // no name comes twice, else the first damage in words (and how many more there are).
    std::string ReadRecords(const std::string& bytes);

    // Kept in creation order so that the saved file is stable.
    std::vector<std::unique_ptr<ConfigVar>> vars_;
    std::unordered_map<std::string, ConfigVar*> byName_;
    bool unlocked_ = false;
    std::string refusedPath_;  // a file not read whole (unreadable, too large or damaged), kept as it is
};

// The path of "config.var" in the program's application-data folder, or nothing when that
// folder is unknown.
std::optional<std::string> ConfigVarsPath();

}  // namespace SD
