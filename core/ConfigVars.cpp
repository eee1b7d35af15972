#include "core/ConfigVars.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "core/FileUtil.h"
#include "core/FolderMap.h"
#include "core/Logger.h"
#include "core/NeededData.h"
#include "core/PrintableText.h"
#include "platform/os/FolderFlush.h"

namespace SD {
namespace {

// A damaged record's name is shown cut to this many bytes: a file of random bytes may hold a
// "name" as long as the file.
constexpr size_t kShownNameBytes = 40;

// The C library's integer and float readings, saturated where they would not fit.
int32_t ToInt(const std::string& text) {
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

float ToFloat(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    const double limit = std::numeric_limits<float>::max();
    if (v > limit) return std::numeric_limits<float>::infinity();
    if (v < -limit) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

}  // namespace

std::string ConfigVars::ReadRecords(const std::string& bytes) {
    std::unordered_map<std::string, size_t> readAt;  // each name read, and the byte its record starts at
    std::string first;
    size_t more = 0;
    const auto damage = [&first, &more](std::string what) {
        if (first.empty())
            first = std::move(what);
        else
            ++more;
    };
    for (size_t at = 0; at < bytes.size();) {
        const size_t nameEnd = bytes.find('\0', at);
        const std::string name = bytes.substr(at, nameEnd == std::string::npos ? nameEnd : nameEnd - at);
        const auto record = [&name, at] {
            return "\"" + Printable(name, kShownNameBytes) + "\" at byte " + std::to_string(at);
        };
        if (nameEnd == std::string::npos) {
            damage("the name " + record() + " ends without its closing NUL");
            break;
        }
        const size_t valueEnd = bytes.find('\0', nameEnd + 1);
        if (nameEnd + 1 == bytes.size()) {
            damage("the variable " + record() + " has no value");
            break;
        }
        if (valueEnd == std::string::npos) {
            damage("the value of the variable " + record() + " ends without its closing NUL");
            break;
        }
        const auto [held, added] = readAt.emplace(name, at);
        if (added)
            FindOrCreate(name, bytes.substr(nameEnd + 1, valueEnd - nameEnd - 1));
        else
            damage("the variable " + record() + " is held again (first at byte " + std::to_string(held->second) +
                   "); the first value is read");
        at = valueEnd + 1;
    }
    if (more > 0) first += " (and " + std::to_string(more) + (more == 1 ? " more damage)" : " more damages)");
    return first;
}

bool ConfigVars::Load(const std::string& path) {
    std::string bytes;
    bool larger = false;
    const std::string why = ReadFileOfAtMost(path, kLargestFile, bytes, &larger);
    if (why.empty()) {
        const std::string damage = ReadRecords(bytes);
        if (damage.empty()) return true;
        // What the records after the damage hold, or a second value of a name, would be lost if
        // the store were written back from what was read.
        SD_WARNING(Debug::kLogError,
                   "%s is damaged: %s; the store is not written over, and the variables kept there stay as they are",
                   path.c_str(), damage.c_str());
        refusedPath_ = path;
        return false;
    }
    // None yet is a first run's store: the end of the run makes it.
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) return false;
    // A store that cannot be read is kept as it is: written over, the variables it holds would be lost.
    SD_WARNING(Debug::kLogError, "%s %s: %s", path.c_str(), why.c_str(),
               larger ? "it is no store of variables, and is neither read nor written over"
                      : "it is neither read nor written over, and the variables kept there stay as they are");
    refusedPath_ = path;
    return false;
}

std::string ConfigVars::SavedRecords() const {
    std::string records;
    for (const auto& var : vars_) {
        if (!(var->flags & ConfigVar::kSaved)) continue;
        records += var->name;
        records.push_back('\0');
        records += var->value;
        records.push_back('\0');
    }
    return records;
}

bool ConfigVars::Save(const std::string& path) {
    if (path == refusedPath_) return false;
    // The program's own folder is made at start-up; where that failed (a data folder the user may
    // not write), making it again gives the reason. A folder above it is not the program's to make.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A folder made lasts through a power cut only once the folder holding it is flushed.
    if (!folder.empty() && std::filesystem::create_directory(folder, ec))
        static_cast<void>(platform::FlushFolderOf(folder.string()));
    if (ec) {
        SD_WARNING(Debug::kLogData, "Failed to write file \"%s\": its folder cannot be made (%s)", path.c_str(),
                   ec.message().c_str());
        return false;
    }
    const std::string records = SavedRecords();
    return WriteWholeFile(path, nullptr, 0, records.data(), records.size());
}

ConfigVar& ConfigVars::FindOrCreate(const std::string& name, const std::string& text) {
    ConfigVar* var = Find(name);
    if (!var) {
        vars_.push_back(std::make_unique<ConfigVar>());
        var = vars_.back().get();
        var->name = name;
        SetValue(*var, text);
        if (!(var->flags & ConfigVar::kNoInitialText) && IsWritable(*var)) var->initialValue = var->value;
        byName_[name] = var;
    }
    var->flags |= ConfigVar::kSaved;
    return *var;
}

ConfigVar* ConfigVars::Find(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

bool ConfigVars::IsWritable(const ConfigVar& var) const {
    if (var.flags & ConfigVar::kReadOnly) return false;
    return unlocked_ || !(var.flags & ConfigVar::kNeedsUnlock);
}

void ConfigVars::SetValue(ConfigVar& var, const std::string& text) const {
    if (!IsWritable(var)) return;
    var.value = text;
    var.intValue = ToInt(text);
    var.floatValue = ToFloat(text);
}

void ConfigVars::Clear() {
    byName_.clear();
    vars_.clear();
}

std::optional<std::string> ConfigVarsPath() {
    const char* folder = FolderMap::GetInstance().Get("AppData");
    if (!folder) return std::nullopt;
    return std::string(folder) + "/" + ConfigVars::kFileName;
}

}  // namespace SD
