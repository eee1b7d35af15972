/*
 * Owns every loaded level file through one global manager, which Initialize makes current and its
 * destructor clears. The static loaders add a file to that manager. Shutdown unloads each file,
 * destroying its objects, before deleting them all.
 */
#include "engine/LevelLayerManager.h"

#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "engine/GameObject.h"
#include "engine/LevelLayerFile.h"

namespace SD {
namespace {

LevelLayerManager* g_instance = nullptr;

}  // namespace

LevelLayerManager::LevelLayerManager() = default;

LevelLayerManager::~LevelLayerManager() {
    // Only the current manager clears the pointer; destroying another one leaves it set.
    if (g_instance == this) g_instance = nullptr;
}

LevelLayerManager* LevelLayerManager::GetInstance() { return g_instance; }

void LevelLayerManager::ReadConfig(ConfigFile& config) {
    config.SetSection("LevelData");
    GameObject::SetSupportAddingComponentsFromLevelFile(config.GetBool("SupportAddingComponentsFromLevelFile", true));
}

void LevelLayerManager::Initialize() { g_instance = this; }

void LevelLayerManager::Shutdown() {
    for (const auto& file : files_) file->Unload();
    files_.clear();
}

LevelLayerFile* LevelLayerManager::LoadLayerFile(const std::string& path) {
    if (!g_instance) {
        SD_WARNING(Debug::kLogData, "Failed to load level layer from [%s].", path.c_str());
        return nullptr;
    }
    auto& files = g_instance->files_;
    files.push_back(std::make_unique<LevelLayerFile>());
    LevelLayerFile* file = files.back().get();
    // The entry is added before loading and popped on failure, so a failed load leaves the list as
    // it was.
    if (file->LoadFromFile(path)) return file;
    // The file's own line said why.
    files.pop_back();
    return nullptr;
}

LevelLayerFile* LevelLayerManager::LoadLayerFile(const std::string& path, const SuperialDataMap& document) {
    if (!g_instance) {
        SD_WARNING(Debug::kLogData, "Failed to load level layer from [%s].", path.c_str());
        return nullptr;
    }
    g_instance->files_.push_back(std::make_unique<LevelLayerFile>());
    LevelLayerFile* file = g_instance->files_.back().get();
    // Once there is a manager, this load cannot fail.
    file->LoadFromDocument(document, path);
    return file;
}

}  // namespace SD
