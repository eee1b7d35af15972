// Blueprint files: loading, lookup, reloading, and creating objects from them.
#include <algorithm>
#include <filesystem>

#include "core/Logger.h"
#include "core/Manifest.h"
#include "core/NeededData.h"
#include "core/MessageSystem.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/ObjectCreated.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"

namespace SD {

namespace {

std::string WithForwardSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A file's path as one place: "a/../b//c.xml" and "b/c.xml" name the same file.
std::string SamePlace(const std::string& path) {
    return std::filesystem::path(WithForwardSlashes(path)).lexically_normal().generic_string();
}

// The container that holds a file's blueprints: its first top-level node.
SuperialValue* BlueprintList(const SuperialDataMap* tree) {
    SuperialValue* top = tree ? tree->Top() : nullptr;
    return top && top->IsContainer() ? top : nullptr;
}

// Every blueprint name a loaded file lists, in file order.
std::vector<std::string> ListBlueprintNames(const SuperialDataMap& tree) {
    std::vector<std::string> names;
    for (SuperialValue* top = tree.Top(); top; top = top->Next()) {
        if (top->Tag() != "GameObjectBlueprints" || !top->IsContainer()) continue;
        for (SuperialValue* child = top->FirstChild(); child; child = child->Next()) {
            if (child->Tag() == "GameObjectBlueprint") names.push_back(WithForwardSlashes(child->Name()));
        }
    }
    return names;
}

// A blueprint file read whole, with the names it lists and its text; null when the file does not
// read or lists no blueprints, told on one line naming it, and `why` given why in words. A file a
// manifest lists is told naming the manifest beside it; one added alone, whose data does not read,
// is told by the reader.
std::unique_ptr<SuperialDataMap> ReadBlueprintFile(const std::string& path, const std::string& manifest,
                                                   std::vector<std::string>& names, std::string& text,
                                                   std::string& why) {
    const std::string file =
        "Blueprint file [" + path + "]" + (manifest.empty() ? std::string() : ", listed in " + manifest + ",");
    const auto tell = [&file, &why] {
        SD_WARNING(Debug::kLogData, "%s %s; its blueprints are not loaded.", file.c_str(), why.c_str());
    };
    why = WhyUnreadable(path);
    if (!why.empty()) {
        tell();
        return nullptr;
    }
    // The text is read before the tree: a change landing between the two reads is then taken for a
    // change since the read (a writer asks before writing over it), never for what was read.
    if (!ReadFileOfAtMost(path, SuperialDataMap::kLargestFile, text).empty()) text.clear();
    std::string refusal;
    std::unique_ptr<SuperialDataMap> tree =
        SuperialDataMap::createFromFile(path.c_str(), manifest.empty() ? nullptr : &refusal);
    if (!tree) {
        why = refusal.empty() ? std::string("is not readable XML data") : refusal;
        if (!manifest.empty()) tell();
        return nullptr;
    }
    names = ListBlueprintNames(*tree);
    if (names.empty()) {
        why = "lists no GameObjectBlueprints";
        if (manifest.empty())
            SD_WARNING(Debug::kLogData, "Failed to find any GameObjectBlueprints in [%s].", path.c_str());
        else
            tell();
        return nullptr;
    }
    return tree;
}

}  // namespace

void Factory_::FreeBlueprints() {
    for (BlueprintFile& file : blueprintFiles_) delete file.tree;
    blueprintFiles_.clear();
    unheldFiles_.clear();
    fastLookupMap_.clear();
    fastLookup_ = false;
}

void Factory_::AddBlueprint(const char* path) { HoldBlueprintFile(path); }

const Factory_::BlueprintFile* Factory_::HoldBlueprintFile(const char* path, const std::string& manifest) {
    // The game's manifest and the level editor's both list the templates the world places: a
    // file held already at the same place stays the one held, and is not read again, so each
    // blueprint has one node and a reload after a save (UpdateBlueprint) reaches every lookup.
    std::string place = path ? SamePlace(path) : std::string();
    for (const BlueprintFile& held : blueprintFiles_)
        if (held.place == place) return &held;
    std::vector<std::string> names;
    std::string text;
    std::string why;
    std::unique_ptr<SuperialDataMap> tree = ReadBlueprintFile(path ? path : "", manifest, names, text, why);
    if (!tree) {
        if (!manifest.empty()) unheldFiles_.push_back(UnheldFile{path ? path : "", manifest, why});
        return nullptr;
    }
    unheldFiles_.erase(std::remove_if(unheldFiles_.begin(), unheldFiles_.end(),
                                      [&place](const UnheldFile& file) { return SamePlace(file.path) == place; }),
                       unheldFiles_.end());
    if (fastLookup_) {
        fastLookup_ = false;
        SD_WARNING_IN_WINDOW(Debug::kLogData,
                             "Blueprint added.  Fast blueprint lookup is no longer available!  Use "
                             "G::Factory->RebuildFastBlueprintLookupMap() to re-enable it.  NOTE: This is a slow "
                             "operation!");
    }
    blueprintFiles_.push_back(BlueprintFile{tree.release(), std::move(names), path, std::move(place), std::move(text)});
    return &blueprintFiles_.back();
}

const Factory_::BlueprintFile* Factory_::FindBlueprintFile(const std::string& name) const {
    for (const BlueprintFile& file : blueprintFiles_) {
        if (std::find(file.names.begin(), file.names.end(), name) != file.names.end()) return &file;
    }
    return nullptr;
}

std::string Factory_::BlueprintFileOf(const std::string& name) const {
    const BlueprintFile* file = FindBlueprintFile(name);
    return file ? file->path : std::string();
}

std::string Factory_::BlueprintTextOf(const std::string& name) const {
    const BlueprintFile* file = FindBlueprintFile(name);
    return file ? file->text : std::string();
}

SuperialValue* Factory_::FindBlueprintNode(const BlueprintFile& file, const std::string& name) const {
    if (SuperialValue* list = BlueprintList(file.tree)) {
        if (SuperialValue* node = SuperialValue::FindChildByName(list, name)) return node;
    }
    SD_WARNING(Debug::kLogData,
               "Object File record has a Blueprint listed for a file in which it couldn't be found.  Requested "
               "Blueprint: [%s].  File in question: [%s].  If you get this error, _please_ bring it to Brannoc "
               "with steps to reproduce.  This should never happen.",
               name.c_str(), file.path.c_str());
    return nullptr;
}

SuperialValue* Factory_::GetBlueprint(const char* name) {
    if (!name) return nullptr;
    if (fastLookup_) {
        auto it = fastLookupMap_.find(name);
        return it == fastLookupMap_.end() ? nullptr : it->second;
    }
    const BlueprintFile* file = FindBlueprintFile(name);
    return file ? FindBlueprintNode(*file, name) : nullptr;
}

bool Factory_::UpdateBlueprint(const char* name) {
    if (fastLookup_) {
        fastLookup_ = false;
        SD_WARNING_IN_WINDOW(Debug::kLogData,
                             "Blueprint updated.  Fast blueprint lookup is no longer available!  Use "
                             "G::Factory->RebuildFastBlueprintLookupMap() to re-enable it.  NOTE: This is a slow "
                             "operation!");
    }
    if (!name) return false;
    const BlueprintFile* found = FindBlueprintFile(name);
    if (!found) return false;
    BlueprintFile& file = blueprintFiles_[static_cast<size_t>(found - blueprintFiles_.data())];
    // The loaded tree stays until its replacement has been read.
    // A save may have renamed, added or dropped blueprints: the file is found by what it lists now.
    std::vector<std::string> names;
    std::string text;
    std::string why;
    std::unique_ptr<SuperialDataMap> reloaded = ReadBlueprintFile(file.path, std::string(), names, text, why);
    if (!reloaded) {
        SD_WARNING(Debug::kLogData, "The loaded blueprints of [%s] are kept.", file.path.c_str());
        return false;
    }
    delete file.tree;
    file.tree = reloaded.release();
    file.names = std::move(names);
    file.text = std::move(text);
    return true;
}

bool Factory_::WriteBlueprint(GameObject* object, const char* name) {
    if (!object || !name || !*name) return false;
    const std::string blueprint = WithForwardSlashes(name);
    const BlueprintFile* file = FindBlueprintFile(blueprint);
    const std::string path = file ? file->path : objectPath_ + "/" + blueprint + ".xml";
    DataFileScope writing(path);
    SuperialDataMap map;
    SuperialValue* top = map.Top();
    top->SetTypeName("GameObjectBlueprints");
    const auto writeObject = [&] {
        const std::string ownName = object->GetBlueprintName();
        object->SetBlueprintName(blueprint);
        GameObject::SaveAsBlueprint(SuperialValue::AppendChild(top, kSuperialObject), object);
        object->SetBlueprintName(ownName);
    };
    SuperialValue* list = file ? BlueprintList(file->tree) : nullptr;
    bool written = false;
    for (SuperialValue* child = list ? list->FirstChild() : nullptr; child; child = child->Next()) {
        if (child->Tag() == "GameObjectBlueprint" && WithForwardSlashes(child->Name()) == blueprint && !written) {
            writeObject();
            written = true;
        } else {
            SuperialValue::AppendCopy(top, *child);
        }
    }
    if (!written) writeObject();
    if (SuperialDataMap::WriteToFile(path.c_str(), map) == 0) return false;
    // The objects made from now on are made from what was written.
    if (file) UpdateBlueprint(blueprint.c_str());
    return true;
}

void Factory_::RebuildFastBlueprintLookupMap() {
    fastLookupMap_.clear();
    fastLookupMap_.rehash(8);
    for (const BlueprintFile& file : blueprintFiles_) {
        SuperialValue* list = BlueprintList(file.tree);
        if (!list) continue;
        for (SuperialValue* child = list->FirstChild(); child; child = child->Next())
            fastLookupMap_[child->Name()] = child;
    }
    fastLookup_ = true;
}

void Factory_::LoadObjectManifest(const std::string& path, std::vector<std::string>* names, bool nameFlag,
                                  std::string* why) {
    std::vector<std::string> own;
    std::vector<std::string>& files = names ? *names : own;
    std::string damage;
    if (!ReadManifest(path, files, why, &damage)) return;
    if (why) *why = damage;
    if (std::find(manifestsRead_.begin(), manifestsRead_.end(), path) == manifestsRead_.end())
        manifestsRead_.push_back(path);
    for (std::string& entry : files) {
        // A file that holds nothing gives no name: the file added before it is another file.
        const BlueprintFile* held = HoldBlueprintFile(entry.c_str(), path);
        if (names && nameFlag) entry = held ? held->names.back() : std::string();
    }
}

std::string Factory_::WhyNotMade(const std::string& blueprint) const {
    if (pool_.GetLiveCount() >= pool_.GetCapacity())
        return "the object pool is full (" + std::to_string(pool_.GetCapacity()) +
               " objects, config.ini [Factory] \"TotalObjects\")";
    if (objectInFormat_ != "xml" || FindBlueprintFile(WithForwardSlashes(blueprint))) return std::string();
    const std::string unheld = UnheldFiles();
    return NoFileHolding() + " holds it" + (unheld.empty() ? std::string() : "; " + unheld);
}

std::string Factory_::NoFileHolding() const {
    if (manifestsRead_.empty()) return "no loaded blueprint file";
    std::string words = "no blueprint file listed in " + manifestsRead_.front();
    for (size_t i = 1; i < manifestsRead_.size(); ++i) words += " or " + manifestsRead_[i];
    return words;
}

std::string Factory_::UnheldFiles() const {
    if (unheldFiles_.empty()) return std::string();
    const UnheldFile& first = unheldFiles_.front();
    std::string words = first.path + ", listed in " + first.manifest + ", " + first.why;
    const size_t more = unheldFiles_.size() - 1;
    if (more > 0) words += " (and " + std::to_string(more) + (more == 1 ? " more file)" : " more files)");
    return words;
}

bool Factory_::EnterCreation(const std::string& name) {
    // Blueprints and hierarchy files name other blueprints as children; one that reaches
    // itself again, or nests too deep, would never end.
    if (std::find(creating_.begin(), creating_.end(), name) != creating_.end() ||
        creating_.size() >= static_cast<size_t>(kMaxBlueprintDepth)) {
        SD_WARNING(Debug::kLogData,
                   "Blueprint [%s] contains itself or nests more than %d deep; the object is not created.",
                   name.c_str(), kMaxBlueprintDepth);
        return false;
    }
    creating_.push_back(name);
    return true;
}

GameObject* Factory_::CreateObject(const char* blueprintName, GameObject* parent) {
    if (!blueprintName) return nullptr;
    const std::string name = WithForwardSlashes(blueprintName);
    return objectInFormat_ == "xml" ? CreateFromBlueprintName(name, parent) : CreateFromText(name, parent);
}

GameObject* Factory_::CreateFromBlueprintName(const std::string& name, GameObject* parent) {
    const BlueprintFile* file = FindBlueprintFile(name);
    if (!file) {
        // Asked for by code or data that names a blueprint no loaded file holds: said here, so
        // the missing name shows instead of an object that silently never appears. A level's
        // objects or a spawner ask for it again and again: the first time says it for all.
        if (FirstNote("unheld blueprint " + name)) {
            std::string none = NoFileHolding();
            none[0] = 'N';
            SD_WARNING(Debug::kLogData, "%s holds the Blueprint [%s]; no object of it is created (told once).",
                       none.c_str(), name.c_str());
        }
        return nullptr;
    }
    SuperialValue* node = FindBlueprintNode(*file, name);
    if (!node || !EnterCreation(name)) return nullptr;
    GameObject* object;
    {
        DataFileScope reading(file->path);
        object = CreateFromBlueprint(node, parent);
    }
    creating_.pop_back();
    if (object) {
        ObjectCreated message(object);
        Message_System::GetInstance()->SendMessage(message);
    }
    return object;
}

GameObject* Factory_::CreateFromBlueprint(SuperialValue* node, GameObject* parent) {
    GameObject* object = NewGameObject();
    if (!object) return nullptr;
    object->SetBlueprintName(node->Name());
    if (parent) parent->AttachChild(object);
    GameObject::SerializeIn(node, object, false);
    return object;
}

}  // namespace SD
