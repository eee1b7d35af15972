// The editor's level files: "LevelData.ld" (format version and the player's spawn point) and
// "objects.xml" (the template's layers, then "Main", then one layer per group) in
// "../Assets/Levels/<name>/", and the autosaves in time-stamped sub-folders.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "core/FileUtil.h"
#include "core/FilesTogether.h"
#include "core/Logger.h"
#include "core/NeededData.h"
#include "core/NumberRule.h"
#include "core/RunFailures.h"
#include "core/StoppedWrite.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/LevelLayer.h"
#include "engine/LevelLayerFile.h"
#include "engine/LevelLayerManager.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "game/editor/EditorScene.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelFileLosses.h"
#include "game/editor/ObjectLabel.h"
#include "game/editor/TweakableSystem.h"
#include "game/editor/WrittenAfresh.h"
#include "platform/os/Dialogs.h"
#include "platform/os/ReplacingWrite.h"
#include "runtime/GameStateManager.h"

namespace QV {
namespace {

constexpr int kDataVersion = 2;

std::string LevelFolder(const std::string& name) { return std::string(LevelEditor::kLevelsFolder) + name + "/"; }

std::vector<std::string> PathParts(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '/' || c == '\\')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// Creates the levels folder and every folder of the name below it; `made` (when given) gains
// those this call made, outermost first.
bool MakeLevelFolder(const std::string& name, std::vector<std::string>* made = nullptr) {
    std::string path = LevelEditor::kLevelsFolder;
    path.pop_back();
    std::vector<std::string> parts = PathParts(name);
    parts.insert(parts.begin(), "");
    for (const std::string& part : parts) {
        if (!part.empty()) path += "/" + part;
        const int result = SD::MakeDirectory(path.c_str());
        if (result > 1) {
            SD_WARNING(Debug::kLogData, "Cannot create the folder [%s].", path.c_str());
            return false;
        }
        if (result == 0 && made) made->push_back(path);
    }
    return true;
}

// Removes the folders a save made (`made`, outermost first) that still hold nothing: a save that
// failed leaves no empty level behind. A folder that was there before is the user's, and stays.
void RemoveMadeFolders(const std::vector<std::string>& made) {
    std::error_code ignored;
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) std::filesystem::remove(*folder, ignored);
}

// A number of the spawn point as the file holds it: the stream's six significant digits.
std::string SpawnText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

const char* const kPositionFields[] = {"position[0]", "position[1]", "position[2]"};
const char* const kAngleFields[] = {"angles[0]", "angles[1]", "angles[2]"};

// The line of three numbers the reader takes back as they stand: each number is first put
// through the rule the reader applies (`range`), so a value the reader would hold is held here,
// told in the reader's words, and an angle beyond a turn is written wrapped.
std::string SpawnLine(const SD::Vec3& v, const std::string& file, const char* const* fields,
                      const SD::NumberRange& range) {
    const float members[] = {v.x, v.y, v.z};
    std::string line;
    for (int i = 0; i < 3; ++i) {
        const float written = static_cast<float>(
            SD::CheckNumber(members[i], SpawnText(members[i]), 0.0, range, {file, "[spawn point]", fields[i]}).used);
        line += (i ? " " : "") + SpawnText(written);
    }
    return line + "\n";
}

struct LevelData {
    int version = 0;
    SD::Vec3 position;
    SD::Vec3 angles;
};

// The next word of the level data as a number held to `range` under the number rule (told on one
// line naming the file and the field; `value` keeps what it held when refused); false when the
// word is missing or no number at all.
bool ReadLevelNumber(std::istream& in, const std::string& file, const char* field, const SD::NumberRange& range,
                     float& value) {
    std::string word;
    double read = 0.0;
    if (!(in >> word) || !SD::ParseNumberText(word, read)) return false;
    value = static_cast<float>(SD::CheckNumber(read, word, value, range, {file, "[spawn point]", field}).used);
    return true;
}

// The spawn point's file is three short lines; more than this is no level data of this editor.
constexpr size_t kLargestLevelData = 64 * 1024;

// The bytes of the level data, read once and no further than the most it can hold; false (told
// when the file is there but too long or unreadable) when they cannot be had.
bool ReadLevelData(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::string text;
    bool larger = false;
    const std::string why = SD::ReadFileOfAtMost(path, kLargestLevelData, text, &larger);
    if (larger) {
        SD_WARNING(Debug::kLogData, "Level data [%s] is longer than %zu bytes: it is no level data and is not read.",
                   path.c_str(), kLargestLevelData);
        return false;
    }
    // A missing file is a level not yet saved; any other reason is told.
    if (!why.empty()) {
        if (why != "is missing") SD_WARNING(Debug::kLogData, "Level data [%s] %s.", path.c_str(), why.c_str());
        return false;
    }
    bytes.assign(text.begin(), text.end());
    // Nothing of a spawn point follows a NUL byte: the text ends there, and that is told.
    const auto nul = std::find(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
    if (nul != bytes.end()) {
        SD_WARNING(Debug::kLogData, "Level data [%s] holds a NUL byte at offset %zu: what follows it is not read.",
                   path.c_str(), static_cast<size_t>(nul - bytes.begin()));
        bytes.erase(nul, bytes.end());
    }
    return true;
}

bool ParseLevelData(const std::vector<unsigned char>& bytes, const std::string& file, LevelData* data) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // A version this code does not write reads as the first, which has no angles.
    float version = 1.0f;
    if (!ReadLevelNumber(in, file, "version", SD::NumberRange::Between(1, kDataVersion, SD::OutOfRange::kRefuse),
                         version))
        return false;
    data->version = static_cast<int>(version);
    data->position = SD::Vec3();
    data->angles = SD::Vec3();
    float* at[] = {&data->position.x, &data->position.y, &data->position.z};
    float* turned[] = {&data->angles.x, &data->angles.y, &data->angles.z};
    for (int i = 0; i < 3; ++i)
        if (!ReadLevelNumber(in, file, kPositionFields[i], SD::NumberRange::Position(), *at[i])) return false;
    if (data->version != kDataVersion) return true;
    for (int i = 0; i < 3; ++i)
        if (!ReadLevelNumber(in, file, kAngleFields[i], SD::NumberRange::Angle(), *turned[i])) return false;
    return true;
}

// What a level's file is told by, said within the level: its folder left out of the path.
std::string WithinTheFolder(const std::string& why, const std::string& folder) {
    return why.compare(0, folder.size(), folder) == 0 ? why.substr(folder.size()) : why;
}

std::string TimeStamp() {
    const platform::LocalTime t = platform::GetLocalTime();
    char text[64];
    std::snprintf(text, sizeof text, "save_%02d-%02d-%02d_%02d-%02d-%02d", t.month, t.day, t.year % 100, t.hour,
                  t.minute, t.second);
    return text;
}

// The most copies of one level kept in one second: editors and autosaves of one level in one
// second are a handful.
constexpr int kCopiesASecond = 100;

// A sub-folder of the level for a copy of it, made here so that it is this copy's alone: named by
// the second, and where that name is taken (another editor closed in the same second) by the
// second and a number. The copy's level name ("World_v6/save_..."); empty, with `why`, when no
// folder could be made.
std::string TakeCopyFolder(const std::string& level, std::string& why) {
    if (!MakeLevelFolder(level)) {
        why = "the folder of level " + level + " cannot be made";
        return "";
    }
    const std::string stamp = TimeStamp();
    for (int number = 1; number <= kCopiesASecond; ++number) {
        const std::string copy = level + "/" + stamp + (number == 1 ? "" : "_" + std::to_string(number));
        std::string path = LevelFolder(copy);
        path.pop_back();
        const int made = SD::MakeDirectory(path.c_str());
        if (made == 0) return copy;
        if (made > 1) {
            why = "the folder " + path + " cannot be made";
            return "";
        }
    }
    why = "the names of " + std::to_string(kCopiesASecond) + " copies of this second are taken";
    return "";
}

LevelFileSeen ReadSeen(const std::string& path) {
    LevelFileSeen seen;
    seen.why = SD::ReadFileOfAtMost(path, SD::SuperialDataMap::kLargestFile, seen.text);
    return seen;
}

LevelFilesSeen ReadLevelFiles(const std::string& folder) {
    return {ReadSeen(folder + "LevelData.ld"), ReadSeen(folder + "objects.xml")};
}

// An entry a save wrote, and the record it was written of.
using WrittenEntries = std::vector<std::pair<LevelObjectRecord*, const SD::SuperialValue*>>;

// The "LevelLayer" node of `records` under `root`: every loaded entry the designer has neither
// changed nor deleted as the file had it, and every other object that still exists as it is.
void AppendLayer(SD::SuperialValue* root, const std::string& name, LevelObjectRecords& records,
                 WrittenEntries& written) {
    SD::SuperialValue* objects = SD::LevelLayer::AppendEmptyLayer(root, name);
    if (!objects) return;
    for (LevelObjectRecord& record : records) {
        if (record.deleted) continue;
        SD::GameObject* object = record.handle.get();
        SD::SuperialValue* node = nullptr;
        if (record.entry && !(object && record.changed)) {
            node = SD::SuperialValue::AppendCopy(objects, *record.entry);
        } else if (object) {
            node = SD::SuperialValue::AppendChildWithTypeName(objects, "GameObject");
            if (node) SD::GameObject::SaveToLevelLayerFile(object, node, true);
        }
        if (node) written.emplace_back(&record, node);
    }
}

std::string BlueprintOf(const SD::SuperialValue& entry) {
    std::string name;
    entry.GetAttribute("blueprint", name);
    return name;
}

std::vector<std::string> TemplateLayerNames(const char* level) {
    std::vector<std::string> names;
    std::unique_ptr<SD::SuperialDataMap> document = SD::SuperialDataMap::createFromFile(LevelEditor::kTemplatePath);
    SD::SuperialValue* root = document ? document->Top() : nullptr;
    if (!root || root->Tag() != "LevelLayers" || !root->IsContainer()) {
        const std::string why = SD::WhyUnreadable(LevelEditor::kTemplatePath);
        SD_WARNING(Debug::kLogData,
                   "The template [%s] %s: levels cannot be saved, and the layers of level [%s] load as groups of "
                   "their own.",
                   LevelEditor::kTemplatePath, why.empty() ? "is not a level file" : why.c_str(), level);
        return names;
    }
    // Its layers go into every save as they are: a version the level loader would tell is told
    // here.
    SD::DataFileScope reading(LevelEditor::kTemplatePath);
    for (SD::SuperialValue* child = root->FirstChild(); child; child = child->Next()) {
        if (child->Tag() != "LevelLayer") continue;
        SD::LevelLayer::CheckVersion(*child);
        names.push_back(child->Name());
    }
    return names;
}

// Of `records`, those a save writes afresh though the file holds an entry for them (the designer
// changed them), each with what the save makes of its object; the maps made are kept in `made`.
void AddWrittenAfresh(const LevelObjectRecords& records, std::vector<std::unique_ptr<SD::SuperialDataMap>>& made,
                      std::vector<WrittenAfresh>& objects) {
    for (const LevelObjectRecord& record : records) {
        SD::GameObject* object = record.handle.get();
        if (record.deleted || !record.entry || !record.changed || !object) continue;
        made.push_back(std::make_unique<SD::SuperialDataMap>());
        SD::SuperialValue* node = made.back()->Top();
        node->SetTypeName("GameObject");
        node->MakeObject();
        SD::GameObject::SaveToLevelLayerFile(object, node, true);
        objects.push_back({PathOf(*record.entry), node});
    }
}

// Whether the factory makes components of the kind.
KindMade KindsOf(const SD::Factory_* factory) {
    return [factory](const std::string& kind) {
        SD::ComponentID id = SD::kUnsetComponentID;
        return factory && factory->FindComponentID(kind, &id);
    };
}

// The template written as Ctrl+T writes it, from an object made of it, into `into`; null when no
// object can be made of it (Ctrl+T writes nothing of it either).
const SD::SuperialValue* TemplateWrittenAfresh(SD::Factory_& factory, const std::string& name,
                                               SD::SuperialDataMap& into) {
    SD::GameObject* object = factory.CreateObject(name.c_str(), nullptr);
    if (!object) return nullptr;
    object->Initialize(false);
    SD::SuperialValue* node = into.Top();
    SD::GameObject::SaveAsBlueprint(node, object);
    factory.DestroyGameObject(object);
    return node;
}

}  // namespace

bool LevelEditor::IsAcceptableLevelName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ':') return false;
    }
    for (const std::string& part : PathParts(name))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

bool LevelEditor::SaveLevel(const char* name) {
    saveFailure_.clear();
    if (!name || !IsAcceptableLevelName(name)) {
        SD_WARNING(Debug::kLogData, "Level name [%s] is refused: it is empty or leaves the levels folder.",
                   name ? name : "(null)");
        saveFailure_ = "the name is refused";
        return false;
    }
    if (levelName_ == name && !saveRefusal_.empty()) {
        saveFailure_ = saveRefusal_;
        SD_WARNING(Debug::kLogError, "Level [%s] is not saved: %s.", name, saveRefusal_.c_str());
        return false;
    }
    // The template is read as data: its objects are copied into the file, never created.
    std::unique_ptr<SD::SuperialDataMap> document = SD::SuperialDataMap::createFromFile(kTemplatePath);
    SD::SuperialValue* root = document ? document->Top() : nullptr;
    if (!root || root->Tag() != "LevelLayers" || !root->IsContainer()) {
        SD_WARNING(Debug::kLogData, "Cannot save level [%s]: the template [%s] is missing or not a level file.", name,
                   kTemplatePath);
        saveFailure_ = std::string("the template ") + kTemplatePath + " is missing or not a level file";
        return false;
    }
    std::vector<std::string> madeFolders;
    if (!MakeLevelFolder(name, &madeFolders)) {
        RemoveMadeFolders(madeFolders);
        saveFailure_ = "its folder cannot be made";
        return false;
    }

    SD::Factory_* factory = SD::Factory_::GetInstance();
    SD::GameObject* player = factory ? factory->GetGameObject(std::string("Player")) : nullptr;
    SD::Vec3 position;
    SD::Vec3 angles;
    // Without a player the spawn point stored last is written.
    if (player && editorscene::PlayerReset(player, &position, &angles)) {
        spawnPosition_ = position;
        spawnAngles_ = angles;
    }

    const std::string folder = LevelFolder(name);
    const std::string objectsPath = folder + "objects.xml";
    TakeBarEdits();
    WrittenEntries written;
    {
        // A number the loader would hold is held as it is written, told by this file.
        SD::DataFileScope writing(objectsPath);
        AppendLayer(root, "Main", mainRecords_, written);
        for (auto& group : groups_) AppendLayer(root, group.first, group.second, written);
    }
    const std::string dataPath = folder + "LevelData.ld";
    const std::string data = std::to_string(kDataVersion) + "\n" +
                             SpawnLine(spawnPosition_, dataPath, kPositionFields, SD::NumberRange::Position()) +
                             SpawnLine(spawnAngles_, dataPath, kAngleFields, SD::NumberRange::Angle());
    const std::string objectsText = SD::SuperialDataMap::WriteToString(*document);
    // The two files are one level: either both are the new ones or both stay as they were.
    bool asTheyWere = true;
    std::string unflushed;
    // Once both files are in place the unsaved changes lie in them: a run cut short while their
    // folder is flushed names them saved there, not lost.
    bool landed = false;
    const auto inPlace = [&] {
        landed = HasUnsavedChanges();
        if (landed)
            unsavedDue_.Landed("the unsaved changes to level " + levelName_ + ", saved as level " + name + " in " +
                               folder);
    };
    if (!SD::WriteFilesTogether({{dataPath, data}, {objectsPath, objectsText}}, saveFailure_, &asTheyWere, &unflushed,
                                inPlace)) {
        // Put back after all: the changes are the editor's alone again.
        if (landed) unsavedDue_.Set("the unsaved changes to level " + levelName_);
        RemoveMadeFolders(madeFolders);
        SD_WARNING(Debug::kLogError, "Level [%s] is not saved%s: %s.", name,
                   asTheyWere ? ", its files left as they were" : "", saveFailure_.c_str());
        return false;
    }
    if (!unflushed.empty())
        SD_WARNING(Debug::kLogError, "Level [%s] is saved in %s, but %s.", name, folder.c_str(),
                   platform::FolderNotFlushed(unflushed).c_str());
    // The level itself saved (not a copy in a sub-folder): nothing is unsaved, and what it wrote is
    // each object's entry from here, as a load of it would give, so later changes count from it.
    if (levelName_ == name) {
        unsaved_ = false;
        filesSeen_ = {{data, ""}, {objectsText, ""}};
        // The entries of deleted objects were in the file read before: it goes.
        auto forgetDeleted = [](LevelObjectRecords& records) {
            for (LevelObjectRecord& record : records)
                if (record.deleted) record.entry = nullptr;
        };
        forgetDeleted(mainRecords_);
        for (auto& group : groups_) forgetDeleted(group.second);
        for (const auto& [record, entry] : written) {
            record->entry = entry;
            record->changed = false;
        }
        loadedObjects_ = std::move(document);
    }
    return true;
}

bool LevelEditor::LoadLevel(const char* name) {
    loadFailure_.clear();
    loadFailureTold_ = false;
    if (!name || !IsAcceptableLevelName(name)) {
        SD_WARNING(Debug::kLogData, "Level name [%s] is refused: it is empty or leaves the levels folder.",
                   name ? name : "(null)");
        loadFailure_ = std::string("level name [") + (name ? name : "(null)") + "] is refused";
        return false;
    }
    // Both files are read before anything the editor holds is changed, once what a stopped save
    // left of them is made one level again.
    const std::string folder = LevelFolder(name);
    const std::string dataPath = folder + "LevelData.ld";
    const std::string objectsPath = folder + "objects.xml";
    SD::FinishStoppedWrite({dataPath, objectsPath});
    // Read before the level is: a save by another writer landing meanwhile is taken for a change
    // since the load (the next Ctrl+S asks), never for what was loaded.
    const LevelFilesSeen onDisk = ReadLevelFiles(folder);
    LevelData data;
    std::unique_ptr<SD::SuperialDataMap> document;
    std::vector<unsigned char> bytes;
    if (!ReadLevelData(dataPath, bytes)) {
        const std::string why = SD::WhyUnreadable(dataPath);
        loadFailure_ = dataPath + " " + (why.empty() ? std::string("is longer than any level data") : why);
        // A level without either file is a new level: the next save makes its folder and files,
        // and until then nothing of it is on disc. A level with one of them is never taken for a
        // new one, so no save writes over what is there.
        if (why == "is missing" && SD::WhyUnreadable(objectsPath) == "is missing") {
            ClearLevel();
            levelName_ = name;
            spawnPosition_ = spawnAngles_ = SD::Vec3();
            saveRefusal_.clear();
            unsaved_ = false;
            filesSeen_ = onDisk;
            loadFailure_ = dataPath + " is missing (level " + name + " is new: the editor's Ctrl+S makes it)";
            SD_WARNING(Debug::kLogData, "Level [%s] is missing: [%s] is not there; the next save makes it.", name,
                       dataPath.c_str());
            return false;
        }
    } else if (!ParseLevelData(bytes, dataPath, &data)) {
        SD_WARNING(Debug::kLogData,
                   "Level data [%s] is malformed: a version and three numbers (and for version 2 three more) were "
                   "expected.",
                   dataPath.c_str());
        loadFailure_ = dataPath + " is malformed";
    } else {
        std::string refusal;
        document = SD::SuperialDataMap::createFromFile(objectsPath.c_str(), &refusal);
        if (!document) {
            // One line names the file and what is wrong with it (where its text stops reading as
            // XML, by row and column), and says that the level is not loaded.
            const std::string why = SD::WhyUnreadable(objectsPath);
            loadFailure_ = objectsPath + " " + (!why.empty() ? why : !refusal.empty() ? refusal : "cannot be read");
            SD_WARNING(Debug::kLogError, "Level [%s] cannot be loaded: %s", name, loadFailure_.c_str());
            loadFailureTold_ = true;
        }
    }
    if (!document) {
        if (!loadFailureTold_)
            SD_WARNING(Debug::kLogError, "Level [%s] cannot be loaded: %s", name, loadFailure_.c_str());
        loadFailureTold_ = true;
        // The level being edited stays as it was; another level lets go of it.
        if (levelName_ != name) {
            ClearLevel();
            levelName_ = name;
            spawnPosition_ = spawnAngles_ = SD::Vec3();
            unsaved_ = false;
        }
        saveRefusal_ = "it did not load (" + WithinTheFolder(loadFailure_, folder) + ")";
        return false;
    }
    ClearLevel();
    levelName_ = name;
    unsaved_ = false;
    // The objects are made from the document read above: the file is read once.
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile(objectsPath, *document);
    if (!file) {
        loadFailure_ = objectsPath + " holds no level layers";
        saveRefusal_ = "it did not load (" + WithinTheFolder(loadFailure_, folder) + ")";
        return false;
    }
    spawnPosition_ = data.position;
    spawnAngles_ = data.angles;
    // Every save copies the template's layers afresh; kept as groups they would be written a
    // second time by each save and grow with every load and save.
    const std::vector<std::string> templateLayers = TemplateLayerNames(name);
    std::vector<std::string> seen;
    const SD::SuperialValue* root = document->Top();
    for (const SD::SuperialValue* node = root && root->IsContainer() ? root->FirstChild() : nullptr; node;
         node = node->Next()) {
        if (node->Tag() != "LevelLayer") continue;
        const std::string& layerName = node->Name();
        // The file makes the objects of the first layer of each name only.
        const bool first = std::find(seen.begin(), seen.end(), layerName) == seen.end();
        seen.push_back(layerName);
        const SD::LevelLayer* layer = first ? file->FindLayer(layerName) : nullptr;
        const std::vector<SD::GameObjectHandle> none;
        const std::vector<SD::GameObjectHandle>& handles = layer ? layer->GetObjects() : none;
        if (first && std::find(templateLayers.begin(), templateLayers.end(), layerName) != templateLayers.end()) {
            AddLoadedLayer(layerName, handles, nullptr, templateRecords_);
            continue;
        }
        const size_t unmade = AddLoadedLayer(layerName, handles, SD::SuperialValue::FindChildByTag(node, "GameObjects"),
                                             layerName == "Main" ? mainRecords_ : GroupRecords(layerName));
        if (unmade > 0)
            SD_WARNING(Debug::kLogData,
                       "Level objects [%s]: %zu objects of layer [%s] could not be made; saving the level keeps them "
                       "as they are.",
                       objectsPath.c_str(), unmade, layerName.c_str());
    }
    loadedObjects_ = std::move(document);
    saveRefusal_.clear();
    filesSeen_ = onDisk;
    return true;
}

bool LevelEditor::LoadGameLevel(const char* name) {
    if (LoadLevel(name)) return true;
    if (!loadFailureTold_)
        SD_WARNING(Debug::kLogError, "Level [%s] cannot be loaded: %s", name ? name : "(null)", loadFailure_.c_str());
    SD::NoteNeededDataUnread(loadFailure_);
    return false;
}

size_t LevelEditor::AddLoadedLayer(const std::string& layer, const std::vector<SD::GameObjectHandle>& handles,
                                   const SD::SuperialValue* entries, LevelObjectRecords& records) {
    const SD::SuperialValue* entry = entries ? entries->FirstChild() : nullptr;
    size_t unmade = 0;
    auto keepUnmade = [&] {
        LevelObjectRecord record;
        record.entry = entry;
        record.removed = true;
        records.push_back(record);
        ++unmade;
        entry = entry->Next();
    };
    for (const SD::GameObjectHandle& handle : handles) {
        SD::GameObject* object = handle.get();
        if (!object) continue;
        // The layer made its objects in the order of its entries, passing over those it could
        // not make: the entries before this object's blueprint made none.
        while (entries && entry && BlueprintOf(*entry) != object->GetBlueprintName()) keepUnmade();
        LevelObjectRecord record;
        record.handle = handle;
        record.label = SD::SharedString(ObjectLabel(object));
        record.entry = entry;
        if (entry) entry = entry->Next();
        records.push_back(record);
        objectHandles_.push_back(handle);
        AddObjectButton(record, layer, ++buttonCounter_);
    }
    while (entries && entry) keepUnmade();
    return unmade;
}

void LevelEditor::NoteChanged(SD::GameObject* object) {
    LevelObjectRecord* record = FindRecord(object);
    if (!record) return;
    record->changed = true;
    unsaved_ = true;
}

void LevelEditor::TakeBarEdits() {
    TweakableSystem* tweakables = TweakableSystem::GetInstance();
    if (!tweakables) return;
    for (const SD::GameObjectHandle& edited : tweakables->TakeEdited()) NoteChanged(edited.get());
}

void LevelEditor::KeepUnsavedOnLeaving() {
    const SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
    const bool leaving = states && states->GetPhase() == SD::GameStateManager_::kExit;
    if (!leaving) {
        leavingNoted_ = false;
        return;
    }
    if (leavingNoted_) return;
    leavingNoted_ = true;
    KeepUnsaved("was left");
    // The level's objects go with the state: what the next state places is no part of it.
    DropRecords();
    unsaved_ = false;
    saveRefusal_ = kNothingLoaded;
}

void LevelEditor::KeepUnsaved(const char* how) {
    TakeBarEdits();
    if (!HasUnsavedChanges()) return;
    std::string why;
    const std::string copy = SaveCopy(why);
    if (!copy.empty()) {
        Notify("Unsaved changes kept in " + copy);
        SD_WARNING(Debug::kLogData, "Level [%s] %s with unsaved changes; they are kept in level [%s] (%s).",
                   levelName_.c_str(), how, copy.c_str(), LevelFolder(copy).c_str());
    } else {
        Notify("Unsaved changes to " + levelName_ + " could not be kept");
        SD_WARNING(Debug::kLogSevere,
                   "Level [%s] %s with unsaved changes, and they could not be kept in a copy in [%s]: %s.",
                   levelName_.c_str(), how, LevelFolder(levelName_).c_str(), why.c_str());
        SD::NoteDataLost("the unsaved changes to level " + levelName_ + ", which " + how + " (" + why + ")");
    }
    // They are in the copy (or told lost): the next ending has nothing of them to keep again.
    unsaved_ = false;
    unsavedDue_.Set("");
}

std::string LevelEditor::SaveCopy(std::string& why) {
    const std::string copy = TakeCopyFolder(levelName_, why);
    if (copy.empty()) return copy;
    if (SaveLevel(copy.c_str())) return copy;
    why = saveFailure_;
    // The folder taken for the copy holds nothing: a failed save leaves no file behind.
    std::error_code ignored;
    std::filesystem::remove(LevelFolder(copy), ignored);
    return "";
}

void LevelEditor::SaveHeldLevel(const std::string& level) {
    // A level that may not be saved is refused by the save itself, saying why.
    std::string why;
    const std::string lost = saveRefusal_.empty() ? WhatSavingWouldLose(level, why) : "";
    if (!MayWrite(lost, kSaveAgain,
                  "Level [" + level + "] is not saved yet: " + why + "; a second Ctrl+S saves it all the same."))
        return;
    Notify(SaveLevel(level.c_str()) ? "Saved " + level : "Could not save " + level + ": " + saveFailure_);
}

std::string LevelEditor::WhatSavingWouldLose(const std::string& level, std::string& why) const {
    const std::string folder = LevelFolder(level);
    const LevelFilesSeen now = ReadLevelFiles(folder);
    // The objects the designer changed are written afresh: what of their entries nothing reads is
    // named by the lines of the file they were read from.
    std::vector<std::unique_ptr<SD::SuperialDataMap>> made;
    std::vector<WrittenAfresh> afresh;
    if (level == levelName_) {
        AddWrittenAfresh(mainRecords_, made, afresh);
        for (const auto& group : groups_) AddWrittenAfresh(group.second, made, afresh);
    }
    std::vector<FileToReplace> files(2);
    files[0] = {"LevelData.ld", folder + "LevelData.ld", now.data != filesSeen_.data,
                now.data.why.empty() ? WhatALevelDataSaveWouldLose(now.data.text) : std::vector<LevelFileLoss>()};
    files[1] = {
        "objects.xml", folder + "objects.xml", now.objects != filesSeen_.objects,
        InFileOrder(now.objects.why.empty() ? WhatASaveWouldLose(now.objects.text) : std::vector<LevelFileLoss>(),
                    WhatWritingAfreshWouldDrop(filesSeen_.objects.text, afresh, KindsOf(SD::Factory_::GetInstance()),
                                               "the editor's save"))};
    return WhatReplacingWouldLose(files, {"Both level files", "since the editor loaded or saved it"}, why);
}

std::string LevelEditor::WhatRewritingWouldLose(std::string& why) const {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    std::vector<FileToReplace> files;
    std::vector<std::string> paths;
    const std::string writer = "Ctrl+T";
    for (const std::string& name : templates_) {
        const std::string path = factory ? factory->BlueprintFileOf(name) : std::string();
        // Several templates of one file: the file is looked at once, for all of them.
        if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
        paths.push_back(path);
        std::string now;
        const bool readable = SD::ReadFileOfAtMost(path, SD::SuperialDataMap::kLargestFile, now).empty();
        std::vector<LevelFileLoss> dropped;
        if (readable) {
            std::vector<std::unique_ptr<SD::SuperialDataMap>> made;
            std::vector<const SD::SuperialValue*> written;
            for (const std::string& other : templates_) {
                if (factory->BlueprintFileOf(other) != path) continue;
                made.push_back(std::make_unique<SD::SuperialDataMap>());
                if (const SD::SuperialValue* blueprint = TemplateWrittenAfresh(*factory, other, *made.back()))
                    written.push_back(blueprint);
            }
            dropped = InFileOrder(InFileOrder(WhatAWriteWouldDrop(now, writer), WhatANewDocumentWouldDrop(now, writer)),
                                  WhatRewritingBlueprintsWouldDrop(now, written, KindsOf(factory), writer));
        }
        files.push_back({std::filesystem::path(path).filename().string(), path,
                         !readable || now != factory->BlueprintTextOf(name), dropped});
    }
    return WhatReplacingWouldLose(files, {"Blueprint files", "since the game read or wrote it"}, why);
}

LevelObjectRecord* LevelEditor::FindRecord(const SD::GameObject* object) {
    if (!object) return nullptr;
    auto find = [object](LevelObjectRecords& records) -> LevelObjectRecord* {
        for (LevelObjectRecord& record : records)
            if (record.handle.get() == object) return &record;
        return nullptr;
    };
    if (LevelObjectRecord* found = find(mainRecords_)) return found;
    for (auto& group : groups_)
        if (LevelObjectRecord* found = find(group.second)) return found;
    return nullptr;
}

std::vector<std::string> LevelEditor::LevelNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(kLevelsFolder, error))
        if (item.is_directory(error) && std::filesystem::is_regular_file(item.path() / "objects.xml", error))
            names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void LevelEditor::AutoSave(float frameTime) {
    // A duration of 0 or below switches autosaving off.
    if (!(autoSaveDuration_ > 0.0f)) return;
    autoSaveCountdown_ -= frameTime;
    if (autoSaveCountdown_ >= 0.0f) return;
    autoSaveCountdown_ = autoSaveDuration_;
    std::string why;
    if (SaveCopy(why).empty())
        SD_WARNING(Debug::kLogError, "Level [%s] is not autosaved: %s.", levelName_.c_str(), why.c_str());
}

}  // namespace QV
