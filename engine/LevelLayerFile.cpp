/*
 * Loads a level file into layers, finds layers by name, saves them all back to one path and tears
 * them down. Loading goes, from the file or from a document already read, to
 * CreateNonexistentLayersFromDataMap. That makes one owned LevelLayer per "LevelLayer" child.
 */
#include "engine/LevelLayerFile.h"

#include "core/Logger.h"
#include "core/NeededData.h"
#include "engine/DataFileScope.h"
#include "engine/LevelLayer.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"

namespace SD {

LevelLayerFile::LevelLayerFile() = default;

LevelLayerFile::~LevelLayerFile() = default;

bool LevelLayerFile::LoadFromFile(const std::string& path) {
    std::unique_ptr<SuperialDataMap> map = SuperialDataMap::createFromFile(path.c_str());
    if (!map) {
        // Text that does not read as XML data is told by the reader, naming the file.
        const std::string why = WhyUnreadable(path);
        // An empty reason means no warning, but the load still fails.
        if (!why.empty())
            SD_WARNING(Debug::kLogData, "Level layer file [%s] %s; its layers are not loaded.", path.c_str(),
                       why.c_str());
        return false;
    }
    LoadFromDocument(*map, path);
    return true;
}

void LevelLayerFile::LoadFromDocument(const SuperialDataMap& document, const std::string& path) {
    SuperialValue* root = document.Top();
    if (!root || root->Tag() != "LevelLayers")
        SD_WARNING(Debug::kLogData, "Bad level file [%s].  Root node is not <LevelLayers>.", path.c_str());
    path_ = path;
    // Kept alive for the whole read, so version reports name this path.
    DataFileScope reading(path);
    CreateNonexistentLayersFromDataMap(&document);
}

void LevelLayerFile::CreateNonexistentLayersFromDataMap(const SuperialDataMap* map) {
    if (!map) {
        SD_WARNING(Debug::kLogData,
                   "Attempt to create level layers without any underlying data.  Did you forget to load a level file "
                   "first?");
        return;
    }
    SuperialValue* root = map->Top();
    // A root that is not a container creates nothing, silently.
    if (!root || !root->IsContainer()) return;
    for (SuperialValue* child = root->FirstChild(); child; child = child->Next()) {
        // Layers whose name is already held are skipped, so loading the same file twice creates
        // nothing twice.
        if (child->Tag() != "LevelLayer" || FindLayer(child->Name())) continue;
        std::unique_ptr<LevelLayer> layer = LevelLayer::createFromSuperialValue(child);
        layer->SetOwner(this);
        layers_.push_back(std::move(layer));
    }
}

LevelLayer* LevelLayerFile::FindLayer(const std::string& name) const {
    for (const auto& layer : layers_)
        if (layer->GetName() == name) return layer.get();
    return nullptr;
}

bool LevelLayerFile::Save() {
    SuperialDataMap map;
    SuperialValue* root = map.Top();
    root->SetTypeName("LevelLayers");
    root->MakeObject();
    for (const auto& layer : layers_) layer->Save(root);
    // A result of zero means the write failed.
    if (SuperialDataMap::WriteToFile(path_.c_str(), map) == 0) {
        SD_WARNING(Debug::kLogData, "Failed to save level layer file [%s]; the file on disk was left as it was.",
                   path_.c_str());
        return false;
    }
    return true;
}

bool LevelLayerFile::SaveAs(const std::string& path) {
    // The new path is kept even when the save then fails.
    path_ = path;
    return Save();
}

void LevelLayerFile::DestroyAllObjects() {
    for (const auto& layer : layers_) layer->DestroyObjects();
}

void LevelLayerFile::Unload() {
    // Objects go first, while the layers still hold their handles.
    DestroyAllObjects();
    layers_.clear();
}

}  // namespace SD
